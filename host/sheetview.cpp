/*
 * Shows a worksheet in a Qt table and turns mouse, keyboard and menu input into calls on the
 * person's UserActions. For display, showSheet hands the sheet to the model, whose data() reads
 * cells on demand, then copies sizes and selection into the view. Input runs the other way: a
 * handler calls the person, then done() runs afterAction so the window can follow. syncing_ keeps
 * the two apart, so a selection the view copies from the sheet is not reported back as the
 * person's. Qt counts rows and columns from 0 and the sheet from 1, hence the shifts by one.
 * detach() ends the traffic by clearing the person and the callback.
 */
#include "host/sheetview.h"

#include "host/chartview.h"
#include "runtime/dates.h"
#include "sheet/application.h"
#include "sheet/constants.h"
#include "sheet/commandbars.h"
#include "sheet/geometry.h"
#include "sheet/pivot.h"
#include "sheet/palette.h"
#include "sheet/user_actions.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/prompter.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace vt::host {

using namespace vt::sheet;

namespace {

// An index without a palette entry gives an invalid QColor, which data() turns into an empty
// QVariant so that the view's own colours apply.
QColor colorOf(int index) {
    const auto rgb = paletteColor(index);
    return rgb ? QColor::fromRgb(*rgb) : QColor();
}

// The drop-down button of a page field's cell: a square at its right end.
QRect pageButtonRect(const QRect& cell) {
    // A cell 100 wide and 20 high gives a side of 18, starting 81 pixels from its left edge and
    // one below its top. Very small cells give 0, never a negative size. Painting and the hit test
    // in mousePressEvent both use this rectangle, so they cannot drift apart.
    const int side = std::max(0, std::min(cell.height(), cell.width()) - 2);
    return QRect(cell.right() - side, cell.top() + 1, side, side);
}

// Paints each cell with its own fill, the selection as a light shade over it, a frame round the
// active cell and the comment mark in the corner of cells that have a comment.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(QTableView* view) : QStyledItemDelegate(view), view_(view) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem plain(option);
        const bool selected = plain.state & QStyle::State_Selected;
        // Without these flags the base class paints the cell's own fill and font colour instead of
        // the style's highlight and focus frame; the selection is then laid over the result.
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QStyledItemDelegate::paint(painter, plain, index);
        const QRect r = option.rect;
        painter->save();
        // The shade is mostly transparent (alpha 40 of 255), so fills stay visible. The active
        // cell gets no shade, only its frame.
        if (selected && view_->currentIndex() != index) painter->fillRect(r, QColor(0, 0, 128, 40));
        if (view_->currentIndex() == index) {
            painter->setPen(QPen(Qt::black, 2));
            // The rectangle is drawn in by a pixel so that the two-pixel pen stays inside the cell
            // and leaves no traces on its neighbours.
            painter->drawRect(r.adjusted(1, 1, -1, -1));
        }
        if (index.data(SheetModel::PageFieldRole).toBool()) {
            // The drop-down button at the right end of a page field's cell.
            const QRect button = pageButtonRect(r);
            QStyleOptionButton frame;
            frame.rect = button;
            frame.state = QStyle::State_Enabled | QStyle::State_Raised;
            view_->style()->drawControl(QStyle::CE_PushButtonBevel, &frame, painter, view_);
            QStyleOption arrow;
            arrow.rect = button.adjusted(3, 3, -3, -3);
            arrow.state = QStyle::State_Enabled;
            arrow.palette = view_->palette();
            view_->style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, view_);
        }
        // The test is for null, not empty: data() returns an empty QVariant for a cell without a
        // comment, while a comment whose text is empty but not null still gets its mark.
        if (!index.data(SheetModel::CommentRole).toString().isNull()) {
            const QPolygon mark({QPoint(r.right() - 5, r.top()), QPoint(r.right(), r.top()), QPoint(r.right(), r.top() + 5)});
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(Qt::red));
            painter->drawPolygon(mark);
        }
        painter->restore();
    }

private:
    QTableView* view_;
};

}  // namespace

// ---------------------------------------------------------------- SheetModel

void SheetModel::setSheet(WorksheetRef sheet) {
    // The reset makes the view drop its indexes and ask for the counts again, which a swap of the
    // whole sheet needs. The old reference is released only between the two calls.
    beginResetModel();
    sheet_ = std::move(sheet);
    endResetModel();
}

// A sheet or its workbook can die while the model still holds the reference. data() and setData()
// then do nothing, but the row and column counts test only the reference, so the grid keeps its
// extent.
bool SheetModel::live() const { return sheet_ && sheet_->alive() && sheet_->workbook() && sheet_->workbook()->alive(); }

// Cells have no children, so a valid parent has no rows; without a sheet the grid is empty.
int SheetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() || !sheet_ ? 0 : kMaxRows; }
int SheetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() || !sheet_ ? 0 : kMaxColumns; }

// Answers from the sheet at the moment of asking and caches nothing. Roles not handled here return
// an empty QVariant, which leaves the choice to Qt's defaults.
QVariant SheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !live()) return {};
    const int row = index.row() + 1, column = index.column() + 1;
    Worksheet& ws = *sheet_;
    switch (role) {
    case Qt::DisplayRole:
        return ws.textAt(row, column);
    case Qt::EditRole: {
        const Cell* cell = ws.cells().find(row, column);
        // A date is edited as a person types one, so that taking the entry back keeps it a date.
        if (cell && !cell->formula && cell->value.isDate()) return formatGeneralDate(cell->value.toDate());
        // The prefix is stored apart from the text, so it is put back for editing: a prefixed cell
        // holding 007 opens as '007, and accepting it unchanged types the apostrophe again.
        const QString text = ws.formulaTextAt(row, column);
        return cell && cell->prefix ? QStringLiteral("'") + text : text;
    }
    case Qt::TextAlignmentRole: {
        const Style& s = ws.styleAt(row, column);
        // An explicit left, centre or right setting wins. Otherwise the value decides: numbers and
        // dates go right, truth values and errors to the centre, and text and empty cells keep
        // this left default.
        int horizontal = Qt::AlignLeft;
        if (s.horizontalAlignment == xlRight) horizontal = Qt::AlignRight;
        else if (s.horizontalAlignment == xlCenter) horizontal = Qt::AlignHCenter;
        else if (s.horizontalAlignment == xlLeft) horizontal = Qt::AlignLeft;
        else if (const Cell* cell = ws.cells().find(row, column)) {
            if (cell->value.isNumber() || cell->value.isDate()) horizontal = Qt::AlignRight;
            else if (cell->value.isBool() || cell->value.isError()) horizontal = Qt::AlignHCenter;
        }
        return QVariant::fromValue(Qt::Alignment(horizontal) | Qt::AlignBottom);
    }
    case Qt::BackgroundRole: {
        const Style& s = ws.styleAt(row, column);
        // Without a pattern the cell has no fill, whatever its colour index says.
        if (s.pattern == xlNone) return {};
        const QColor c = colorOf(s.interiorColorIndex);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor c = colorOf(ws.styleAt(row, column).fontColorIndex);
        return c.isValid() ? QVariant(c) : QVariant();
    }
    case Qt::FontRole: {
        const Style& s = ws.styleAt(row, column);
        if (!s.bold && !s.italic) return {};
        // Only bold and italic are set; the delegate resolves this font against the view's, so
        // family and size still come from there.
        QFont f;
        f.setBold(s.bold);
        f.setItalic(s.italic);
        return f;
    }
    // The delegate asks for this role whenever it paints a cell, so the lookup runs often and
    // should stay cheap.
    case PageFieldRole:
        return pivotPageAt(ws, row, column).has_value();
    case Qt::ToolTipRole:
    case CommentRole:
        if (const CommentRef c = ws.commentAt(row, column)) return c->Text();
        return {};
    default:
        return {};
    }
}

// The entry goes to the person as if typed, with the cell given by address, and personActed leads
// to SheetView::done(). No dataChanged is emitted: the repaint comes from showSheet. True means
// that the text was handed over, not that the cell accepted it.
bool SheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !live() || !person_) return false;
    person_->type(cellText(index.row() + 1, index.column() + 1, false, false), value.toString());
    emit personActed();
    return true;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    return orientation == Qt::Horizontal ? columnLetters(section + 1) : QString::number(section + 1);
}

// Every valid cell counts as editable here; what becomes of an entry is settled later, in the
// person's type().
Qt::ItemFlags SheetModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable : Qt::NoItemFlags;
}

// ---------------------------------------------------------------- SheetView

SheetView::SheetView(Application& app, UserActions& person, QWidget* parent)
    : QTableView(parent), app_(app), person_(&person) {
    setObjectName(QStringLiteral("grid"));
    model_.setPerson(person_);
    setModel(&model_);
    // A view does not own its delegate, so the delegate is made a child of the view and dies with
    // it.
    setItemDelegate(new CellDelegate(this));
    // These triggers all arrive at edit(), where a double click goes to the person before an
    // editor opens.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);  // a number too wide for its column shows "#" signs, as the model says
    horizontalHeader()->setDefaultSectionSize(columnPixels(kStandardColumnWidth));
    // Qt's default minimum would keep a column of width 0 visible; with 0 allowed, hidden columns
    // and rows can vanish.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(rowPixels(kStandardRowHeight));
    // Fixed mode stops dragging with the mouse but not resizeSection(), through which syncSizes
    // applies the sheet's own sizes.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // No pointer is kept: showSheet finds the overlay again among the viewport's children.
    new ChartOverlay(app, this);  // charts over the grid (chartview.h)
    connect(&model_, &SheetModel::personActed, this, [this] { done(); });
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { headerMenu(Qt::Horizontal, at); });
    connect(verticalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { headerMenu(Qt::Vertical, at); });
}

// Seven pixels a character and five for padding: 8.43 characters give 64.01, rounded to 64. Zero
// or less returns 0 without the padding, so a hidden column takes no space.
int SheetView::columnPixels(double characters) {
    if (characters <= 0) return 0;
    return static_cast<int>(std::lround(characters * 7.0 + 5.0));
}

// Points are 1/72 inch and pixels are taken as 1/96, hence 4/3: 12.75 points become 17 pixels.
int SheetView::rowPixels(double points) { return points <= 0 ? 0 : static_cast<int>(std::lround(points * 4.0 / 3.0)); }

// May be called again for the sheet already shown: the model is then not reset, and only charts,
// sizes, selection and painting are brought up to date. A null sheet empties the grid and stops
// there, since syncSizes needs a sheet.
void SheetView::showSheet(const WorksheetRef& sheet) {
    if (auto* charts = viewport()->findChild<ChartOverlay*>()) charts->refresh();
    // Covers the reset, so that a selection change it causes is not taken for the person's.
    syncing_ = true;
    if (model_.sheet() != sheet) {
        model_.setSheet(sheet);
        shownHeights_.clear();
    }
    syncing_ = false;
    if (!sheet) return;
    syncSizes();
    syncSelection();
    // The model never emits dataChanged, so this repaint is what brings changed cell contents to
    // the screen.
    viewport()->update();
}

// Sizes are compared before resizing, as each resizeSection makes the header lay itself out again.
// All columns are walked, but for rows only those with a height of their own, now or at the last
// call.
void SheetView::syncSizes() {
    const WorksheetRef& ws = model_.sheet();
    QHeaderView* columns = horizontalHeader();
    for (int c = 1; c <= kMaxColumns; ++c) {
        const int px = columnPixels(ws->columnWidth(c));
        if (columns->sectionSize(c - 1) != px) columns->resizeSection(c - 1, px);
    }
    // Rows: those set now, and those set before that went back to the standard height.
    QHeaderView* rows = verticalHeader();
    // If row 5 had its own height last time and is missing from the map now, nothing in the map
    // would reset it; shownHeights_ remembers it, so it returns to the standard height.
    const std::map<int, double>& heights = ws->rowHeightMap();
    for (const auto& [r, h] : shownHeights_)
        if (!heights.count(r)) rows->resizeSection(r - 1, rowPixels(kStandardRowHeight));
    for (const auto& [r, h] : heights)
        if (r >= 1 && r <= kMaxRows && rows->sectionSize(r - 1) != rowPixels(h)) rows->resizeSection(r - 1, rowPixels(h));
    shownHeights_ = heights;
}

// Each Qt range becomes one area, shifted by one: rows 0 to 1 and columns 0 to 1 become $A$1:$B$2.
QString SheetView::selectionAddress() const {
    AreaList areas;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        areas.push_back(Rect{r.top() + 1, r.left() + 1, r.bottom() + 1, r.right() + 1});
    return areas.empty() ? QString() : areasAddress(areas);
}

QString SheetView::currentCellAddress() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? cellText(i.row() + 1, i.column() + 1, false, false) : QString();
}

void SheetView::syncSelection() {
    const WorksheetRef& ws = model_.sheet();
    if (!ws || !ws->alive()) return;
    // Comparing addresses first leaves the view alone when it already shows the sheet's selection,
    // as after the person's own click, and so avoids a needless scroll.
    const QString wanted = areasAddress(ws->selectionAreas());
    if (selectionAddress() == wanted) return;
    syncing_ = true;
    QItemSelection selection;
    for (const Rect& r : ws->selectionAreas())
        selection.select(model_.index(r.r1 - 1, r.c1 - 1), model_.index(r.r2 - 1, r.c2 - 1));
    const auto [row, column] = ws->activeCell();
    // NoUpdate moves the current cell without touching the selection; the next call then replaces
    // the selection as a whole, so several areas survive. With a selecting flag here, the active
    // cell alone would be selected in between.
    selectionModel()->setCurrentIndex(model_.index(row - 1, column - 1), QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    scrollTo(model_.index(row - 1, column - 1));
    syncing_ = false;
}

void SheetView::done() {
    if (afterAction) afterAction();
}

// The model holds its own copy of the person, so both must be cleared, or an editor still open
// could type through the old pointer.
void SheetView::detach() {
    person_ = nullptr;
    model_.setPerson(nullptr);
    afterAction = nullptr;
}

// Qt's own handling comes first so that the shades are repainted. Changes made while syncing come
// from the sheet and are not sent back, and an empty selection is not passed on.
void SheetView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    if (syncing_ || !model_.sheet() || !person_) return;
    const QString address = selectionAddress();
    if (address.isEmpty()) return;
    person_->select(address);
    done();
}

bool SheetView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!person_) return false;
    if (trigger == QAbstractItemView::DoubleClicked && index.isValid()) {
        // The person's double click runs before any editor opens, and its result says whether to
        // edit at all. done() follows before the current cell is compared, because the view may
        // learn of a moved active cell only through it.
        const bool editing = person_->doubleClick(cellText(index.row() + 1, index.column() + 1, false, false));
        done();
        // A handler that moved the active cell elsewhere leaves no editor behind on the cell
        // clicked: it would stay open over a cell that is no longer current.
        if (!editing || currentIndex() != index) return false;
    }
    return QTableView::edit(index, trigger, event);
}

void SheetView::keyPressEvent(QKeyEvent* event) {
    // While an editor is open these keys belong to its text: Delete must remove a character there,
    // not clear the selected cells.
    if (model_.sheet() && person_ && state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Delete) {
            person_->clear(selectionAddress());
            done();
            return;
        }
        if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
            if (event->matches(QKeySequence::Cut)) person_->cut(selectionAddress());
            else person_->copy(selectionAddress());
            done();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            person_->pasteClipboard(selectionAddress());
            done();
            return;
        }
        if (event->matches(QKeySequence::Undo)) {
            person_->undo();
            done();
            return;
        }
        // With no editor open, Enter only moves, in the same way as after an entry.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            moveAfterEntry(event->modifiers() & Qt::ShiftModifier);
            return;
        }
        // Alt+Down opens a page field's list, as on a drop-down.
        if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier && currentIndex().isValid() &&
            pageList(currentIndex().row() + 1, currentIndex().column() + 1))
            return;
        if (event->key() == Qt::Key_F9) {
            // Calculate is called on the application directly, not through the person, so the
            // scope is held around it. It lasts until the return and therefore covers done() as
            // well.
            Application::PersonScope scope(app_);
            app_.Calculate();
            done();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void SheetView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The delegate ends an entry by Enter with SubmitModelCache (after handing the text over).
    const bool entered = hint == QAbstractItemDelegate::SubmitModelCache;
    // The editor is closed before the move, so the current cell changes in a view that is no
    // longer editing. The person is tested afterwards because handing over the text ran
    // afterAction, which may have led to detach().
    QTableView::closeEditor(editor, hint);
    if (entered && person_ && model_.sheet())
        moveAfterEntry(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier);
}

void SheetView::moveAfterEntry(bool up) {
    const QModelIndex at = currentIndex();
    if (!at.isValid()) return;
    // Clamping keeps the move on the sheet: Shift+Enter in row index 0 gives -1, then 0, and the
    // next test returns without a selection change. A valid current index implies at least one
    // row, so the bounds are in order.
    const int row = std::clamp(at.row() + (up ? -1 : 1), 0, model_.rowCount() - 1);
    if (row == at.row()) return;
    // The new current cell becomes the selection, which the person's selection change follows.
    setCurrentIndex(model_.index(row, at.column()));
}

void SheetView::contextMenuEvent(QContextMenuEvent* event) {
    if (!model_.sheet() || !person_) return;
    // A menu opened from the keyboard has no meaningful mouse position, so it applies to the
    // current cell and opens at its centre.
    const QModelIndex at = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    const QPoint where = event->reason() == QContextMenuEvent::Mouse ? event->pos() : visualRect(at).center();
    QList<ui::MenuEntry> entries;
    std::map<QString, std::function<void()>> actions;
    if (!at.isValid() || !pivotMenu(at.row() + 1, at.column() + 1, entries, actions)) {
        // The address is taken before the menu opens and copied into the action, so the cells
        // cleared are those selected at that moment.
        const QString address = selectionAddress();
        entries.append(ui::MenuEntry{QStringLiteral("mnuClearContents"), QStringLiteral("Clear Contents")});
        actions[entries.back().name] = [this, address] { person_->clear(address); };
    }
    const QString chosen = ui::prompter().popupMenu(entries, viewport(), where);
    // Entries and actions share their names, so a name without an action, such as the separator's,
    // does nothing. The person is tested again because detach() may have run while the menu was
    // open.
    if (const auto action = actions.find(chosen); action != actions.end() && person_) {
        action->second();
        done();
    }
}

void SheetView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex at = indexAt(event->pos());
    if (event->button() == Qt::LeftButton && at.isValid() && model_.sheet() && person_ &&
        at.data(SheetModel::PageFieldRole).toBool() && pageButtonRect(visualRect(at)).contains(event->pos())) {
        const int row = at.row() + 1, column = at.column() + 1;
        // The field's cell becomes active before its list opens, but an already active cell is not
        // selected again. Returning without the base call keeps Qt from starting a selection or an
        // editor with this press.
        if (model_.sheet()->activeCell() != std::pair{row, column}) {
            person_->select(cellText(row, column, false, false));
            done();
        }
        pageList(row, column);
        return;
    }
    QTableView::mousePressEvent(event);
}

// True means the cell belongs to a page field and the input is used up, even if reading the
// choices failed or the list was dismissed. Callers must have checked the sheet and the person.
bool SheetView::pageList(int row, int column) {
    Worksheet& ws = *model_.sheet();
    const auto page = pivotPageAt(ws, row, column);
    if (!page) return false;
    const PivotTableRef table = page->first;
    const int field = page->second;
    std::vector<PivotPageChoice> choices;
    if (!person_->perform([&] { choices = table->pageChoices(field); })) {
        done();
        return true;
    }
    const QString current = table->layout().fields[field].currentPage;
    QList<ui::MenuEntry> entries;
    // Each level of depth adds three spaces. A single & would mark a shortcut letter, so it is
    // doubled (R&D becomes R&&D), and a caption of just "-" would make a separator, so it gets a
    // space in front.
    for (const PivotPageChoice& choice : choices) {
        // Entries are named by the members' unique names ("(All)" for the field's whole).
        QString caption = QString(choice.indent * 3, QLatin1Char(' ')) + choice.caption;
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        if (caption == QLatin1String("-")) caption = QStringLiteral(" -");
        ui::MenuEntry entry{choice.uniqueName.isEmpty() ? QStringLiteral("(All)") : choice.uniqueName, caption};
        entry.checked = choice.uniqueName == current;
        entries.append(entry);
    }
    const QRect cell = visualRect(model_.index(row - 1, column - 1));
    const QString chosen = ui::prompter().popupMenu(entries, viewport(), cell.bottomLeft());
    if (chosen.isEmpty() || !person_) return true;
    // The whole field has an empty unique name, but an empty result already means that nothing was
    // chosen. "(All)" stands in for it in the menu and is turned back here.
    const QString member = chosen == QLatin1String("(All)") ? QString() : chosen;
    // Choosing the member already shown leaves the table alone, though done() still runs.
    if (member != current) person_->perform([&] { table->setCurrentPage(field, member); });
    done();
    return true;
}

// Fills both containers and returns true for a cell in a drawn table; on false they are untouched,
// and the caller adds its own entry.
bool SheetView::pivotMenu(int row, int column, QList<ui::MenuEntry>& entries, std::map<QString, std::function<void()>>& actions) {
    Worksheet& ws = *model_.sheet();
    bool inTable = false;
    for (const PivotTableRef& t : ws.pivotTableList())
        if (t->drawing().cellsDrawn && t->drawing().area.contains(row, column)) inTable = true;
    if (!inTable) return false;
    // The commands act on the cell the person points at, as the Data menu's do on the active cell.
    if (ws.activeCell() != std::pair{row, column}) {
        person_->select(cellText(row, column, false, false));
        done();
    }
    std::optional<PivotItemCell> item;
    // The lookup runs inside perform() and passes its result out through item. If it fails or
    // finds no member, item stays empty and the detail commands are left out.
    person_->perform([&] {
        if (const auto found = pivotItemAt(ws, row, column)) item = found->second;
    });
    // The Data menu's own commands.
    auto command = [&](const QString& name, const QString& caption, int id, bool enabled) {
        const ControlRef control = app_.CommandBars()->findBuiltIn(id);
        if (!control) return;
        entries.append(ui::MenuEntry{name, caption, enabled});
        // The stored action outlives this function, so it copies the control and captures no local
        // by reference.
        actions[name] = [this, control] { person_->click(control); };
    };
    if (item) {
        command(QStringLiteral("mnuShowDetail"), QStringLiteral("Show &Detail"), builtin::DataShowDetail,
                item->hasDetail && !item->showsDetail);
        // A nested member can be hidden under its parent even when it shows no detail itself:
        // indent 1 enables this, while indent 0 needs open detail.
        command(QStringLiteral("mnuHideDetail"), QStringLiteral("&Hide Detail"), builtin::DataHideDetail,
                item->showsDetail || item->indent > 0);
        entries.append(ui::MenuEntry{QStringLiteral("mnuPivotSeparator"), QStringLiteral("-")});
    }
    command(QStringLiteral("mnuRefreshData"), QStringLiteral("&Refresh Data"), builtin::DataRefresh, true);
    return true;
}

// The commands act on the selected address; the position only places the menu. exec() blocks until
// the menu closes, so the menu can live on the stack and the chosen action runs before this
// returns.
void SheetView::headerMenu(Qt::Orientation orientation, const QPoint& at) {
    if (!model_.sheet() || !person_) return;
    const QString address = selectionAddress();
    if (address.isEmpty()) return;
    QMenu menu(this);
    if (orientation == Qt::Vertical) {
        menu.addAction(QStringLiteral("&Insert"), this, [this, address] { person_->insertRows(address), done(); });
        menu.addAction(QStringLiteral("&Delete"), this, [this, address] { person_->deleteRows(address), done(); });
        menu.exec(verticalHeader()->mapToGlobal(at));
    } else {
        menu.addAction(QStringLiteral("&Insert"), this, [this, address] { person_->insertColumns(address), done(); });
        menu.addAction(QStringLiteral("&Delete"), this, [this, address] { person_->deleteColumns(address), done(); });
        menu.exec(horizontalHeader()->mapToGlobal(at));
    }
}

}  // namespace vt::host
