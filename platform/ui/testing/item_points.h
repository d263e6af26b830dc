#pragma once
// Where a person clicks on a row of an item view: its text, the branch arrow that opens it, or its
// check box; and an empty spot of the view below or beside the rows.

#include <QModelIndex>
#include <QPoint>

class QAbstractItemView;

namespace vt::ui::testing {

enum class ItemPart { Text, Branch, CheckBox };

// A point of the row in the view's viewport; the view scrolls the row into sight first, as a
// person would with the scroll bar.
QPoint itemPoint(QAbstractItemView* view, const QModelIndex& index, ItemPart part);
// A point of the viewport where no row is drawn, or (-1, -1) when the rows fill it.
QPoint emptyPoint(QAbstractItemView* view);

}  // namespace vt::ui::testing
