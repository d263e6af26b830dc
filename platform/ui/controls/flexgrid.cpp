/*
 * Keeps the grid's texts and column widths in its own lists and mirrors them into a QTableWidget.
 * Changes of size or of the fixed counts go through rebuild, which brings the lists to rows_ by
 * cols_ before it touches the table; a single text or width is written to both sides directly. The
 * current cell is row_ and col_, set by code or by the user's moves in the table.
 */
#include "ui/controls/flexgrid.h"

#include "runtime/error.h"

#include <QHeaderView>
#include <QTableWidget>

namespace vt::ui {

namespace {
// Values run down three rows within each of three columns: the range gives the horizontal side and
// the remainder by 3 the vertical one. For 4, the range 3 to 5 means centre and 4 % 3 = 1 means
// middle; 7 is right and again middle.
Qt::Alignment alignOf(int a) {
    Qt::Alignment h = a <= 2 ? Qt::AlignLeft : a <= 5 ? Qt::AlignHCenter : Qt::AlignRight;
    const int v = a % 3;
    return h | (v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom);
}
}  // namespace

FlexGrid::FlexGrid(Form* form, const QString& name, int index) : Control(form, name, index) {
    table_ = new QTableWidget;
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWidget(table_);
    QObject::connect(table_, &QTableWidget::currentCellChanged, this, [this](int r, int c) {
        // Qt reports -1 when no cell is current, for instance once the table is emptied; the last
        // valid position is then kept.
        if (r >= 0) row_ = r;
        if (c >= 0) col_ = c;
    });
    rebuild();
}

// True for a printable character; keys that carry none, such as the arrows, give false.
bool FlexGrid::realKeyAction(int16_t, int16_t, QChar ch) { return !ch.isNull() && ch.isPrint(); }

// Growing adds empty texts and widths of -1, shrinking cuts from the end, so cells inside both
// sizes keep their text.
void FlexGrid::rebuild() {
    while (texts_.size() < rows_) texts_.append(QStringList());
    while (texts_.size() > rows_) texts_.removeLast();
    for (auto& r : texts_) {
        while (r.size() < cols_) r.append(QString());
        while (r.size() > cols_) r.removeLast();
    }
    while (widths_.size() < cols_) widths_.append(-1);
    while (widths_.size() > cols_) widths_.removeLast();
    table_->setRowCount(rows_);
    table_->setColumnCount(cols_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < cols_; ++c) {
            // Existing items are reused, which keeps the alignment set on them.
            auto* it = table_->item(r, c);
            if (!it) table_->setItem(r, c, it = new QTableWidgetItem);
            it->setText(texts_[r][c]);
            if (r < fixedRows_ || c < fixedCols_) it->setBackground(table_->palette().button());
        }
    for (int c = 0; c < cols_; ++c)
        if (widths_[c] >= 0) table_->setColumnWidth(c, toPixels(widths_[c]));
}

void FlexGrid::setRows(int n) {
    rows_ = std::max(0, n);
    // The fixed count and the current row are brought into range before rebuild reads them. Going
    // from 5 rows to 3 moves row_ from 4 to 2; with 0 rows row_ becomes 0, which is no valid cell,
    // so reading Text then raises 381.
    fixedRows_ = std::min(fixedRows_, rows_);
    row_ = std::min(row_, std::max(0, rows_ - 1));
    rebuild();
}

void FlexGrid::setCols(int n) {
    cols_ = std::max(0, n);
    fixedCols_ = std::min(fixedCols_, cols_);
    col_ = std::min(col_, std::max(0, cols_ - 1));
    rebuild();
}

void FlexGrid::setFixedRows(int n) {
    fixedRows_ = std::clamp(n, 0, rows_);
    rebuild();
}

void FlexGrid::setFixedCols(int n) {
    fixedCols_ = std::clamp(n, 0, cols_);
    rebuild();
}

void FlexGrid::setRow(int r) {
    // The fixed rows are valid here too; only the grid's own range counts.
    if (r < 0 || r >= rows_) raiseError(30009, QStringLiteral("Invalid Row value"));
    row_ = r;
}

void FlexGrid::setCol(int c) {
    if (c < 0 || c >= cols_) raiseError(30010, QStringLiteral("Invalid Col value"));
    col_ = c;
}

void FlexGrid::checkCell(int r, int c) const {
    if (r < 0 || r >= rows_) raiseError(381, QStringLiteral("Subscript out of range"));
    if (c < 0 || c >= cols_) raiseError(381, QStringLiteral("Subscript out of range"));
}

QString FlexGrid::textMatrix(int r, int c) const {
    checkCell(r, c);
    return texts_[r][c];
}

void FlexGrid::setTextMatrix(int r, int c, const QString& t) {
    checkCell(r, c);
    texts_[r][c] = t;
    if (auto* it = table_->item(r, c)) it->setText(t);
}

int FlexGrid::colWidth(int c) const {
    if (c < 0 || c >= cols_) raiseError(381, QStringLiteral("Subscript out of range"));
    // A width of -1 means none was set, and the table's present pixel width is converted instead.
    return widths_[c] >= 0 ? widths_[c] : toTwips(table_->columnWidth(c));
}

void FlexGrid::setColWidth(int c, int twips) {
    if (c < 0 || c >= cols_) raiseError(381, QStringLiteral("Subscript out of range"));
    // A negative width becomes 0 and not -1, so it still counts as set and rebuild applies it
    // again.
    widths_[c] = std::max(0, twips);
    table_->setColumnWidth(c, toPixels(widths_[c]));
}

void FlexGrid::setColAlignment(int c, int alignment) {
    if (c < 0 || c >= cols_) raiseError(381, QStringLiteral("Subscript out of range"));
    // Alignment is kept in the table's items and not in a list of its own, so this reaches the
    // rows present at the call.
    for (int r = 0; r < rows_; ++r)
        if (auto* it = table_->item(r, c)) it->setTextAlignment(alignOf(alignment));
}

void FlexGrid::setCellAlignment(int alignment) {
    // With no rows or no columns there is no item at the current position, and nothing happens.
    if (auto* it = table_->item(row_, col_)) it->setTextAlignment(alignOf(alignment));
}

void FlexGrid::clear() {
    // Row and column counts, widths and alignments stay; rebuild then carries the empty texts into
    // the table.
    for (auto& r : texts_)
        for (auto& t : r) t.clear();
    rebuild();
}

void FlexGrid::setRedraw(bool r) {
    redraw_ = r;
    table_->setUpdatesEnabled(r);
}

}  // namespace vt::ui
