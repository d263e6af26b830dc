/*
 * Works out where a test should click in an item view: on a part of a row, or on a spot without a
 * row. The points are in viewport coordinates and come from the same style options the view and
 * its delegate set up for painting.
 */
#include "ui/testing/item_points.h"

#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace vt::ui::testing {
namespace {

// The view's and the delegate's own option of a row, through their protected members.
struct ViewOption : QAbstractItemView {
    using QAbstractItemView::initViewItemOption;
};
struct DelegateOption : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};

QStyleOptionViewItem optionOf(QAbstractItemView* view, const QModelIndex& index) {
    QStyleOptionViewItem opt;
    (view->*(&ViewOption::initViewItemOption))(&opt);
    opt.rect = view->visualRect(index);
    // The delegate fills in the row's text and check state, which the style needs to place the
    // parts.
    if (auto* d = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(index))) (d->*(&DelegateOption::initStyleOption))(&opt, index);
    return opt;
}

}  // namespace

QPoint itemPoint(QAbstractItemView* view, const QModelIndex& index, ItemPart part) {
    // Scrolling comes first because the row's rectangle depends on the scroll position.
    view->scrollTo(index);
    const QStyleOptionViewItem opt = optionOf(view, index);
    const QRect r = opt.rect;
    QStyle* style = view->style();
    switch (part) {
    case ItemPart::CheckBox:
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view).center();
    case ItemPart::Branch: {
        const int indent = qobject_cast<QTreeView*>(view) ? qobject_cast<QTreeView*>(view)->indentation() : 0;
        // Half an indentation left of the row: with left 40 and indentation 20, x is 30.
        return {r.left() - indent / 2, r.center().y()};
    }
    case ItemPart::Text:
    default: {
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, view);
        // Aims at the middle of the words, not of the cell: a 60 pixel text in a 200 pixel area
        // gives an offset of 30.
        const int w = std::min(text.width(), std::max(4, opt.fontMetrics.horizontalAdvance(opt.text)));
        if (text.width() > 0) return {text.left() + std::max(1, w / 2), r.center().y()};
        return r.center();
    }
    }
}

QPoint emptyPoint(QAbstractItemView* view) {
    QWidget* port = view->viewport();
    const int step = 4;
    // Searches upwards from the bottom, where rows are least likely; (-1, -1) means every point
    // tried lay on an item.
    for (int y = port->height() - 3; y > 0; y -= step)
        for (int x : {port->width() / 2, port->width() - 6, 6}) {
            const QPoint p(x, y);
            if (!view->indexAt(p).isValid()) return p;
        }
    return {-1, -1};
}

}  // namespace vt::ui::testing
