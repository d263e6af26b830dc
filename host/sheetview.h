#pragma once
// The grid of the host window: the active sheet's cells as the model shows them (texts through
// number formats and column widths, fills, font colours, bold, italic, alignment, comment marks
// with their text on hover), and the person's actions on it, each run through the spreadsheet
// layer's user actions (sheet/user_actions.h), so that every event follows as from that person.

#include "sheet/fwd.h"

#include <QAbstractTableModel>
#include <QTableView>
#include <map>
#include <functional>
#include <memory>

namespace vt::sheet {
class UserActions;
}
namespace vt::ui {
struct MenuEntry;
}

namespace vt::host {

class SheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Roles {
        CommentRole = Qt::UserRole + 1,
        PageFieldRole,  // the cell shows a pivot table's page field member, with its drop-down button
    };
    explicit SheetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setSheet(sheet::WorksheetRef sheet);
    const sheet::WorksheetRef& sheet() const { return sheet_; }
    // The person who types into cells (setData).
    void setPerson(sheet::UserActions* person) { person_ = person; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void personActed();

private:
    bool live() const;
    sheet::WorksheetRef sheet_;
    sheet::UserActions* person_ = nullptr;
};

class SheetView : public QTableView {
    Q_OBJECT
public:
    SheetView(sheet::Application& app, sheet::UserActions& person, QWidget* parent = nullptr);
    SheetModel& sheetModel() { return model_; }
    // Shows this sheet (or nothing) and brings sizes and the selection up to date.
    void showSheet(const sheet::WorksheetRef& sheet);
    // Called after each of the person's actions, so the window follows at once.
    std::function<void()> afterAction;
    // The selection as an address text ("$A$1:$B$2,$D$4"), or "" when nothing is selected.
    QString selectionAddress() const;
    QString currentCellAddress() const;
    // Lets go of the person and the window (the window is going away): nothing acts any more.
    void detach();
    // A cell editor is open.
    bool editing() const { return state() == QAbstractItemView::EditingState; }
    // Column width in characters and row height in points, as pixels on the screen.
    static int columnPixels(double characters);
    static int rowPixels(double points);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Enter ends an entry and moves to the cell below (Shift+Enter above), as in a spreadsheet.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A click on a page field's drop-down button opens its list.
    void mousePressEvent(QMouseEvent* event) override;

private:
    void syncSizes();
    void syncSelection();
    void headerMenu(Qt::Orientation orientation, const QPoint& at);
    // The context menu of a cell of a pivot table (its member's detail, Refresh Data); false for a
    // cell outside every table.
    bool pivotMenu(int row, int column, QList<ui::MenuEntry>& entries, std::map<QString, std::function<void()>>& actions);
    void done();
    void moveAfterEntry(bool up);
    // The drop-down list of a pivot table's page field, below its cell: the member chosen there
    // becomes the field's, and the table shows its figures. False for a cell of no page field.
    bool pageList(int row, int column);
    sheet::Application& app_;
    sheet::UserActions* person_;
    SheetModel model_;
    bool syncing_ = false;
    std::map<int, double> shownHeights_;
};

}  // namespace vt::host
