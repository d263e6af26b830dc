/*
 * Implements what sheets do for their callers: naming, visibility, activation and deletion in the
 * common base, then comments with their shapes, and the worksheet's cells, formats, protection and
 * formulas. A content write passes through writeContents, which tests pivot tables and protection,
 * runs the caller's change, drops blank cells, then settles undo and announces the change. Reading
 * a value evaluates its formula on demand, with SheetEnv resolving the sheets it names. Cells, the
 * index of formula positions, comments and size tables are kept in step, so a structural edit has
 * to move them in a fixed order. Sheets hold their workbook weakly, hence the staleness checks at
 * the entry points.
 */
#include "sheet/worksheet.h"

#include "sheet/application.h"
#include "sheet/display.h"
#include "sheet/formula.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"

namespace vt::sheet {

// ---------------------------------------------------------------- Sheet

Sheet::Sheet(const WorkbookRef& wb, QString name) : wb_(wb), name_(std::move(name)) {}

// A sheet is stale in any of three cases: it was marked deleted, its workbook object is gone, or
// the workbook is no longer alive. Once this passes, the workbook can be locked without a null
// test.
void Sheet::check() const {
    auto wb = wb_.lock();
    if (!alive_ || !wb || !wb->alive()) raiseStale();
}

// Gives null once the workbook object is gone, so code that may run without a prior check() has to
// test the result.
Application* Sheet::app() const {
    auto wb = wb_.lock();
    return wb ? wb->application() : nullptr;
}

// Works on a deleted sheet too, as it makes no check: "Book1!Data" normally, "!Data" when the
// workbook object is gone.
QString Sheet::qualifiedName() const {
    auto wb = wb_.lock();
    return (wb ? wb->nameDirect() : QString()) + QLatin1Char('!') + name_;
}

QString Sheet::Name() const {
    check();
    return name_;
}

void Sheet::setName(const QString& name) {
    check();
    // An unchanged name returns before the protection test, so assigning the same name succeeds
    // even when the workbook structure is protected.
    if (name == name_) return;
    auto wb = workbookRef();
    wb->requireStructureUnprotected();
    // The limits are inclusive: 31 characters pass, 32 are refused.
    if (name.isEmpty() || name.size() > 31)
        refuse(QStringLiteral("A sheet name must have 1 to 31 characters."));
    for (QChar c : QStringLiteral(":\\/?*[]"))
        if (name.contains(c)) refuse(QStringLiteral("A sheet name cannot contain %1.").arg(c));
    // The lookup may return this very sheet, which is no conflict; only a match on another sheet
    // stops the rename.
    auto other = wb->findSheet(name);
    if (other && other.get() != this)
        refuse(QStringLiteral("Cannot rename a sheet to the same name as another sheet."));
    name_ = name;
    wb->setSaved(false);
}

WorkbookRef Sheet::Parent() const {
    check();
    return wb_.lock();
}

int Sheet::Index() const {
    check();
    // indexOf counts from 0, callers count from 1, so the first sheet has index 1.
    return workbook()->indexOf(this) + 1;
}

int Sheet::Visible() const {
    check();
    return visible_;
}

namespace {
// The visible sheet that takes over from one going away: the next on the right, else on the left.
SheetRef neighbourVisible(const Workbook& wb, const Sheet* leaving) {
    const auto& list = wb.sheetList();
    const int i = wb.indexOf(leaving);
    // Nearest sheet first. alive() is tested before Visible(), which raises for a dead sheet. With
    // A, B, C, D where B is leaving and C is hidden, the scan skips C and returns D.
    for (int k = i + 1; k < list.size(); ++k)
        if (list[k]->alive() && list[k]->Visible() == xlSheetVisible) return list[k];
    for (int k = i - 1; k >= 0; --k)
        if (list[k]->alive() && list[k]->Visible() == xlSheetVisible) return list[k];
    // Null means that no other sheet is visible; hiding or deleting a visible sheet is then
    // refused.
    return nullptr;
}
}  // namespace

void Sheet::setVisible(const Variant& v) {
    check();
    int nv;
    // Booleans choose between visible and plainly hidden; the very hidden state can be set only by
    // number.
    if (v.isBool()) nv = v.toBool() ? xlSheetVisible : xlSheetHidden;
    else if (v.isNumber()) nv = v.toInt32();
    else refuse(QStringLiteral("Unable to set the Visible property."));
    // 1 is accepted as another way to say visible, and turned into the constant so that visible_
    // holds nothing but the three states tested next.
    if (nv == 1) nv = xlSheetVisible;
    if (nv != xlSheetVisible && nv != xlSheetHidden && nv != xlSheetVeryHidden)
        refuse(QStringLiteral("Unable to set the Visible property."));
    if (nv == visible_) return;
    auto wb = workbookRef();
    wb->requireStructureUnprotected();
    SheetRef takeOver;
    // A successor is needed only when a visible sheet disappears; going from hidden to very hidden
    // skips this. It is found before any field changes, so a refusal leaves the sheet as it was.
    if (nv != xlSheetVisible && visible_ == xlSheetVisible) {
        takeOver = neighbourVisible(*wb, this);
        if (!takeOver) refuse(QStringLiteral("A workbook must contain at least one visible sheet."));
    }
    visible_ = nv;
    wb->setSaved(false);
    // Runs after visible_ has changed, and only if the hidden sheet was the active one, so the
    // workbook does not stay on a sheet nobody can see.
    if (takeOver && wb->ActiveSheet().get() == this) wb->activateSheet(takeOver);
}

void Sheet::Activate() {
    check();
    if (visible_ != xlSheetVisible) refuse(QStringLiteral("Activate method of %1 class failed").arg(typeName()));
    workbook()->activateSheet(shared_from_this());
}

// Stricter than Activate(): the sheet's workbook must also be the active workbook, whereas
// Activate() works in any workbook.
void Sheet::Select() {
    check();
    if (app()->ActiveWorkbook().get() != workbook())
        refuse(QStringLiteral("Select method of %1 class failed").arg(typeName()));
    Activate();
}

void Sheet::Delete() {
    check();
    auto wb = workbookRef();
    Application* a = app();
    wb->requireStructureUnprotected();
    // Chosen while the sheet still has a position in the list, since the search starts from that
    // position.
    SheetRef takeOver = neighbourVisible(*wb, this);
    if (visible_ == xlSheetVisible && !takeOver)
        refuse(QStringLiteral("A workbook must contain at least one visible sheet."));
    if (a->DisplayAlerts()) {
        // With alerts on and nobody to ask, the deletion is refused rather than carried out
        // unconfirmed. Code that wants no question turns DisplayAlerts off.
        if (!a->prompts()) refuse(QStringLiteral("No one can confirm deleting '%1'.").arg(name_));
        const int answer = a->prompts()->messageBox(deleteSheetPrompt(), vbOKCancel | vbExclamation,
                                                    QString::fromLatin1(kHostTitle));
        if (answer != vbOK && answer != vbYes) return;
    }
    // Keeps this object alive after the workbook's list lets go of it; the steps after the removal
    // still use its members.
    auto self = shared_from_this();
    const bool wasActive = wb->ActiveSheet() == self;
    const bool bookActive = a->ActiveWorkbook() == wb;
    // The leaving sheet is announced while it is still part of the workbook, so whoever reacts to
    // it finds a usable sheet.
    if (wasActive && bookActive) a->raiseSheetActivation(self, nullptr);
    // Code reacting to the activation change may have deleted this sheet itself; the work is then
    // already done and must not run twice.
    if (!alive_) return;
    const QString oldName = name_;
    // Removed before the formulas are walked, so the walk covers the sheets that remain in the
    // open workbooks and not the one going away.
    wb->removeSheet(self);
    // Formulas that point into the sheet show #REF! from now on (no formula points at a chart).
    if (auto self = std::dynamic_pointer_cast<Worksheet>(shared_from_this()))
        for (const WorkbookRef& book : a->workbookList())
            for (const SheetRef& s : book->sheetList())
                if (auto ws = std::dynamic_pointer_cast<Worksheet>(s))
                    for (const auto& [r, c] : ws->formulaCells())
                        if (Cell* cell = ws->cells().find(r, c))
                            markSheetDeleted(*cell->formula, ws.get(), self.get(), oldName);
    // Comes after the formula walk. From here on check() raises for every reference to this sheet
    // that code still holds.
    markDeleted();
    a->invalidateDependencies();
    wb->setSaved(false);
    if (wasActive) {
        wb->setActiveSheetDirect(takeOver);
        // Only the arriving sheet is announced here, as the leaving one was announced before the
        // removal.
        if (bookActive && takeOver) a->raiseSheetActivation(nullptr, takeOver);
    }
    a->contentsChanged();
}

// ---------------------------------------------------------------- Shape, Shapes, Comment

void Shape::check() const {
    // Tests the shape's own flag only. Comment::markDeleted() passes a deletion on to the shape,
    // so a shape kept by code goes stale together with its comment.
    if (!alive_) raiseStale();
}
QString Shape::Name() const {
    check();
    return name_;
}
double Shape::Width() const {
    check();
    return width_;
}
void Shape::setWidth(double w) {
    check();
    width_ = w;
}
double Shape::Height() const {
    check();
    return height_;
}
void Shape::setHeight(double h) {
    check();
    height_ = h;
}

int Shapes::Count() const {
    sheet_->check();
    return static_cast<int>(sheet_->shapeList().size());
}

// Counts from 1: Item(1) is the first entry of the sheet's list, while 0 and Count() + 1 raise a
// subscript error.
ShapeRef Shapes::Item(int index) const {
    sheet_->check();
    const auto& list = sheet_->shapeList();
    if (index < 1 || index > static_cast<int>(list.size())) raiseError(err::SubscriptOutOfRange);
    return list[index - 1];
}

// A comment goes stale on its own deletion or with its sheet. After this check sheet_.lock() gives
// a live sheet, which the methods below use without a null test.
void Comment::check() const {
    auto s = sheet_.lock();
    if (!alive_ || !s || !s->alive()) raiseStale();
}

QString Comment::Text() const {
    check();
    return text_;
}

QString Comment::Text(const QString& text) {
    check();
    // Comments count as drawing objects, so contents protection alone does not stop a change of
    // text.
    sheet_.lock()->requireDrawingUnprotected();
    text_ = text;
    sheet_.lock()->workbook()->setSaved(false);
    return text_;
}

bool Comment::Visible() const {
    check();
    return visible_;
}

void Comment::setVisible(bool v) {
    check();
    visible_ = v;
}

ShapeRef Comment::Shape() const {
    check();
    return shape_;
}

// Built afresh from the stored position, which applyStructuralEdit() updates, so the result
// follows the comment when its cell moves.
RangeRef Comment::Parent() const {
    check();
    return vt::sheet::Range::make(sheet_.lock(), {Rect::cell(row_, column_)});
}

// Goes through the sheet, so that the position entry, the shape in the list and the alive flags
// are dropped together.
void Comment::Delete() {
    check();
    auto s = sheet_.lock();
    s->requireDrawingUnprotected();
    s->removeComment(std::static_pointer_cast<Comment>(s->commentAt(row_, column_)));
}

void Comment::markDeleted() {
    alive_ = false;
    if (shape_) shape_->markDeleted();
}

// Text, visibility and position are copied, but the shape is supplied by the caller, so resizing
// the copy's box leaves the original's alone.
std::shared_ptr<Comment> Comment::cloneFor(std::weak_ptr<Worksheet> sheet, ShapeRef shape) const {
    auto c = std::make_shared<Comment>(std::move(sheet), text_, std::move(shape));
    c->visible_ = visible_;
    c->row_ = row_;
    c->column_ = column_;
    return c;
}

// ---------------------------------------------------------------- formulas' view of the sheets

namespace {

// Gives formulas their view of the sheets, seen from one host sheet: unqualified names are looked
// up in the host's workbook, and references are printed with only as much qualification as the
// host needs.
class SheetEnv : public FormulaEnv {
public:
    explicit SheetEnv(Worksheet& host) : host_(host) {}

    // "[Book1]Data" is split into book "Book1" and sheet "Data" and searched among the open
    // workbooks, ignoring case in the book name. A missing bracket, an unknown book or a sheet
    // that is not a worksheet gives null.
    std::shared_ptr<Worksheet> findSheet(const QString& name) override {
        if (name.startsWith(QLatin1Char('['))) {
            const qsizetype close = name.indexOf(QLatin1Char(']'));
            if (close < 0) return nullptr;
            const QString book = name.mid(1, close - 1), sheet = name.mid(close + 1);
            for (const WorkbookRef& wb : host_.app()->workbookList())
                if (wb->nameDirect().compare(book, Qt::CaseInsensitive) == 0)
                    return std::dynamic_pointer_cast<Worksheet>(wb->findSheet(sheet));
            return nullptr;
        }
        return std::dynamic_pointer_cast<Worksheet>(host_.workbook()->findSheet(name));
    }
    // The reverse of findSheet(): a target in the host's workbook prints as its plain name, one in
    // another workbook as "[Book2]Data". A target whose workbook is gone also prints plainly.
    QString qualifierOf(const Worksheet* target) override {
        if (target->workbook() == host_.workbook() || !target->workbook()) return target->nameDirect();
        return QLatin1Char('[') + target->workbook()->nameDirect() + QLatin1Char(']') + target->nameDirect();
    }
    bool isAlive(const Worksheet* target) override { return target->alive() && target->workbook() && target->workbook()->alive(); }
    Variant valueAt(Worksheet* sheet, int row, int column) override { return sheet->valueAt(row, column); }
    // Each formula cell met is brought up to date before its value is handed on, so functions over
    // a range see current results just as single references do.
    void forEachValue(Worksheet* sheet, const Rect& r, const std::function<void(const Variant&)>& f) override {
        sheet->cells().forEach(r, [&](int row, int column, Cell& cell) {
            if (cell.formula) sheet->evaluateCell(row, column, cell);
            f(cell.value);
        });
    }

private:
    Worksheet& host_;
};

// Moves the entries of a row or column table to new keys; entries for which the mapping gives
// nothing are dropped. The result is built in a separate map because keys may overlap: when a row
// is inserted at 3, entry 3 becomes 4 and 4 becomes 5, and moving in place would overwrite the old
// 4 before it was read.
template <class T>
void shiftKeys(std::map<int, T>& m, const std::function<std::optional<int>(int)>& to) {
    std::map<int, T> out;
    for (auto& [k, v] : m)
        if (auto n = to(k)) out[*n] = v;
    m = std::move(out);
}

}  // namespace

// ---------------------------------------------------------------- Worksheet

Worksheet::Worksheet(const WorkbookRef& wb, QString name) : Sheet(wb, std::move(name)) {}
Worksheet::~Worksheet() = default;

// Created on first use and then kept. It refers back to this sheet, which owns it, so the
// reference holds as long as the environment does.
FormulaEnv& Worksheet::formulaEnv() {
    if (!env_) env_ = std::make_unique<SheetEnv>(*this);
    return *env_;
}

RangeRef Worksheet::Cells() const {
    check();
    return vt::sheet::Range::make(self(), {Rect{1, 1, kMaxRows, kMaxColumns}});
}

RangeRef Worksheet::Cells(int row, int column) const {
    check();
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        refuse(QStringLiteral("The cell (%1, %2) is outside the sheet.").arg(row).arg(column));
    return vt::sheet::Range::make(self(), {Rect::cell(row, column)});
}

RangeRef Worksheet::Range(const QString& reference) const {
    check();
    const ParsedReference p = parseReference(reference);
    // A qualified reference is accepted if it names this sheet, in any letter case; one that names
    // another sheet is refused rather than redirected.
    if (!p.sheetName.isEmpty() && p.sheetName.compare(name_, Qt::CaseInsensitive) != 0)
        refuse(QStringLiteral("The reference %1 is not on sheet %2.").arg(reference, name_));
    return vt::sheet::Range::make(self(), p.areas);
}

RangeRef Worksheet::Range(const RangeRef& cell1, const RangeRef& cell2) const {
    check();
    if (!cell1 || !cell2) raiseError(err::InvalidProcedureCall);
    if (cell1->sheet().get() != this || cell2->sheet().get() != this)
        refuse(QStringLiteral("The cells are not on sheet %1.").arg(name_));
    // Only the first area of each argument counts, and the corners may come in any order: C5 and
    // A2 give rows 2 to 5 and columns 1 to 3, that is A2:C5.
    const Rect& a = cell1->areas().front();
    const Rect& b = cell2->areas().front();
    return vt::sheet::Range::make(self(), {Rect{std::min(a.r1, b.r1), std::min(a.c1, b.c1), std::max(a.r2, b.r2),
                                     std::max(a.c2, b.c2)}});
}

// Without an index the rows are the whole grid, the same rectangle as Cells().
RangeRef Worksheet::Rows() const { return Cells(); }

RangeRef Worksheet::Rows(int row) const {
    check();
    if (row < 1 || row > kMaxRows) refuse(QStringLiteral("Row %1 is outside the sheet.").arg(row));
    return vt::sheet::Range::make(self(), {Rect{row, 1, row, kMaxColumns}});
}

RangeRef Worksheet::Columns() const { return Cells(); }

RangeRef Worksheet::Columns(int column) const {
    check();
    if (column < 1 || column > kMaxColumns) refuse(QStringLiteral("Column %1 is outside the sheet.").arg(column));
    return vt::sheet::Range::make(self(), {Rect{1, column, kMaxRows, column}});
}

RangeRef Worksheet::UsedRange() const {
    check();
    // Comments count as used, even on cells that hold nothing: cells in B2:C4 and a comment on E1
    // give B1:E4. A sheet with neither gives A1, so callers always get a range.
    auto e = cells_.extent();
    for (const auto& [pos, c] : comments_) {
        if (!e) e = Rect::cell(pos.first, pos.second);
        e->r1 = std::min(e->r1, pos.first);
        e->r2 = std::max(e->r2, pos.first);
        e->c1 = std::min(e->c1, pos.second);
        e->c2 = std::max(e->c2, pos.second);
    }
    return vt::sheet::Range::make(self(), {e.value_or(Rect::cell(1, 1))});
}

std::shared_ptr<class Shapes> Worksheet::Shapes() const {
    check();
    return std::make_shared<class Shapes>(self());
}

void Worksheet::Copy(const SheetRef& Before, const SheetRef& After) {
    check();
    Application* a = app();
    WorkbookRef target;
    int position = 0;
    // Before wins when both are given and takes that sheet's own position; After takes the next
    // one. With neither, the copy goes into a new workbook.
    if (Before) {
        Before->check();
        target = Before->workbookRef();
        position = target->indexOf(Before.get());
    } else if (After) {
        After->check();
        target = After->workbookRef();
        position = target->indexOf(After.get()) + 1;
    }
    const bool newBook = !target;
    if (newBook) target = std::make_shared<Workbook>(a, QStringLiteral("Book%1").arg(a->nextBookNumber()));
    target->requireStructureUnprotected();
    // The name is kept when it is free in the target, which includes every copy into a new
    // workbook; copyName() is asked only on a clash.
    const QString name = target->findSheet(name_) ? target->copyName(name_) : name_;
    auto copy = std::make_shared<Worksheet>(target, name);
    // Filled before it is inserted, so the target workbook never lists a half-copied sheet.
    copy->copyContentsFrom(*this);
    a->invalidateDependencies();
    target->insertSheet(copy, position);
    target->setSaved(false);
    if (newBook) {
        // The new workbook gets its active sheet before it is added and activated, so those calls
        // already find a sheet in it.
        target->setActiveSheetDirect(copy);
        a->workbookAdded(target);
        a->activateWorkbook(target);
    } else {
        target->activateSheet(copy);
    }
    a->contentsChanged();
}

void Worksheet::copyContentsFrom(Worksheet& source) {
    // The style table is copied whole, so the style numbers in the cells and in the row and column
    // tables keep their meaning without being translated.
    styles_ = source.styles_;
    columnWidths_ = source.columnWidths_;
    rowHeights_ = source.rowHeights_;
    rowStyles_ = source.rowStyles_;
    columnStyles_ = source.columnStyles_;
    auto from = source.self();
    auto to = self();
    source.cells_.forEach(Rect{1, 1, kMaxRows, kMaxColumns}, [&](int r, int c, const Cell& cell) {
        Cell& dst = cells_.at(r, c);
        // The plain assignment leaves both cells sharing one formula object. The copy made next is
        // essential, because structural edits adjust formulas in place and would otherwise change
        // the source sheet's formula too.
        dst = cell;
        if (cell.formula) {
            dst.formula = copyFormula(*cell.formula, from, to);
            formulaCells_.insert({r, c});
        }
    });
    // Comments in the order of their shapes, each with a shape of its own.
    for (const ShapeRef& shape : source.shapes_) {
        // The comment map is ordered by position and the shape list by creation, so each shape
        // looks up its comment to keep Shapes.Item() in the source's order. The names are numbered
        // afresh by this sheet's counter.
        for (const auto& [pos, comment] : source.comments_) {
            if (comment->Shape() != shape) continue;
            auto s = std::make_shared<class Shape>(QStringLiteral("Comment %1").arg(++shapeCounter_), shape->Width(),
                                                   shape->Height());
            shapes_.push_back(s);
            comments_[pos] = comment->cloneFor(std::static_pointer_cast<Worksheet>(to), s);
        }
    }
    // The hash travels with the flags, so the copy is protected alike and opens with the same
    // password.
    protectContents_ = source.protectContents_;
    protectDrawing_ = source.protectDrawing_;
    protectScenarios_ = source.protectScenarios_;
    uiOnly_ = source.uiOnly_;
    passwordHash_ = source.passwordHash_;
}

void Worksheet::markDeleted() {
    Sheet::markDeleted();
    // A pending copy must not go on pointing at a deleted sheet. app() is tested because the
    // workbook may already be gone.
    if (app() && app()->copySource() && app()->copySource()->sheet().get() == this) app()->setCopySource(nullptr);
}

// ---- protection

void Worksheet::Protect(const QString& Password, bool DrawingObjects, bool Contents, bool Scenarios,
                        bool UserInterfaceOnly) {
    check();
    const uint16_t h = passwordHash(Password);
    // On a protected sheet the same password changes nothing: the call returns and the new options
    // are ignored. To change them, unprotect the sheet first.
    if (protectContents_ || protectDrawing_ || protectScenarios_) {
        if (h != passwordHash_) refuse(QStringLiteral("The sheet is already protected with another password."));
        return;
    }
    protectContents_ = Contents;
    protectDrawing_ = DrawingObjects;
    protectScenarios_ = Scenarios;
    uiOnly_ = UserInterfaceOnly;
    passwordHash_ = h;
}

void Worksheet::Unprotect(const QString& Password) {
    check();
    // An unprotected sheet accepts the call with whatever password is given.
    if (!protectContents_ && !protectDrawing_ && !protectScenarios_) return;
    if (passwordHash(Password) != passwordHash_) refuse(QStringLiteral("The password you supplied is not correct."));
    protectContents_ = protectDrawing_ = protectScenarios_ = uiOnly_ = false;
    passwordHash_ = 0;
}

bool Worksheet::ProtectContents() const {
    check();
    return protectContents_;
}

bool Worksheet::ProtectDrawingObjects() const {
    check();
    return protectDrawing_;
}

bool Worksheet::ProtectScenarios() const {
    check();
    return protectScenarios_;
}

// Sets the saved state without asking for a password, since only the hash is available. uiOnly_ is
// left as it stands.
void Worksheet::restoreProtection(bool contents, bool drawing, bool scenarios, uint16_t hash) {
    protectContents_ = contents;
    protectDrawing_ = drawing;
    protectScenarios_ = scenarios;
    passwordHash_ = hash;
}

// True on an unprotected sheet. On a protected one it holds only if protection was set for the
// user interface alone and no person is acting at the moment; a person's own edit is then still
// stopped.
bool Worksheet::codeMayWrite() const { return !protectContents_ || (uiOnly_ && !app()->personActing()); }

void Worksheet::requireContentsUnprotected() const {
    if (!codeMayWrite()) refuse(protectedCellMessage());
}

void Worksheet::requireDrawingUnprotected() const {
    // The same exception as in codeMayWrite(), applied to the drawing flag instead of the contents
    // flag.
    if (protectDrawing_ && !(uiOnly_ && !app()->personActing())) refuse(protectedCellMessage());
}

// Walks every position, not just stored cells, because an empty cell is locked or unlocked too,
// through its row, its column or the default style. The first locked one refuses the whole
// request.
void Worksheet::requireUnlocked(const AreaList& areas) const {
    if (codeMayWrite()) return;
    for (const Rect& r : areas)
        for (int row = r.r1; row <= r.r2; ++row)
            for (int col = r.c1; col <= r.c2; ++col)
                if (styleAt(row, col).locked) refuse(protectedCellMessage());
}

// ---- formats and sizes

const Style& Worksheet::styleAt(int row, int column) const {
    // The order decides which format wins: the cell's own, then the row's, then the column's, then
    // style 0. cellForWrite() has to follow the same order.
    if (const Cell* c = cells_.find(row, column)) return styles_.at(c->style);
    auto r = rowStyles_.find(row);
    if (r != rowStyles_.end()) return styles_.at(r->second);
    auto c = columnStyles_.find(column);
    if (c != columnStyles_.end()) return styles_.at(c->second);
    return styles_.at(0);
}

// A new cell takes over the style that styleAt() showed for its position. Without this, writing
// into an empty cell of a formatted row or column would reset its look.
Cell& Worksheet::cellForWrite(int row, int column) {
    if (Cell* c = cells_.find(row, column)) return *c;
    uint32_t style = 0;
    auto r = rowStyles_.find(row);
    if (r != rowStyles_.end()) style = r->second;
    else if (auto c = columnStyles_.find(column); c != columnStyles_.end()) style = c->second;
    Cell& cell = cells_.at(row, column);
    cell.style = style;
    return cell;
}

double Worksheet::columnWidth(int column) const {
    auto it = columnWidths_.find(column);
    return it == columnWidths_.end() ? kStandardColumnWidth : it->second;
}

// Stores the width only; protection and the workbook's saved flag are left to the caller.
void Worksheet::setColumnWidthDirect(int column, double width) { columnWidths_[column] = width; }

double Worksheet::rowHeight(int row) const {
    auto it = rowHeights_.find(row);
    return it == rowHeights_.end() ? kStandardRowHeight : it->second;
}

void Worksheet::setRowHeightDirect(int row, double height) { rowHeights_[row] = height; }

void Worksheet::changeStyle(const AreaList& areas, const std::function<void(Style&)>& change) {
    check();
    requireContentsUnprotected();
    // Styles are shared by number, so the change is made on a copy and interned. Altering the
    // table entry itself would restyle every other cell with that number.
    auto restyle = [&](uint32_t id) {
        Style s = styles_.at(id);
        change(s);
        return styles_.intern(s);
    };
    for (const Rect& r : areas) {
        // Whole columns are formatted through one entry each plus the cells already stored, rather
        // than by creating a cell for every row.
        if (r.wholeColumns()) {
            for (int c = r.c1; c <= r.c2; ++c) columnStyles_[c] = restyle(columnStyles_.count(c) ? columnStyles_[c] : 0);
            for (auto& [row, id] : rowStyles_) id = restyle(id);
            cells_.forEach(r, [&](int, int, Cell& cell) { cell.style = restyle(cell.style); });
        } else if (r.wholeRows()) {
            for (int row = r.r1; row <= r.r2; ++row) rowStyles_[row] = restyle(rowStyles_.count(row) ? rowStyles_[row] : 0);
            cells_.forEach(r, [&](int, int, Cell& cell) { cell.style = restyle(cell.style); });
        } else {
            for (int row = r.r1; row <= r.r2; ++row)
                for (int col = r.c1; col <= r.c2; ++col) {
                    // A smaller area has no table of its own, so each position needs a cell to
                    // carry the style.
                    Cell& cell = cellForWrite(row, col);
                    cell.style = restyle(cell.style);
                    // A cell left blank after the change is dropped again, so formatting does not
                    // pile up empty entries.
                    if (cell.isBlank()) cells_.erase(row, col);
                }
        }
    }
    workbook()->setSaved(false);
}

// ---- values and texts

Variant Worksheet::valueAt(int row, int column) {
    Cell* c = cells_.find(row, column);
    if (!c) return Variant();
    // Evaluated on demand; a result already current for this calculation is returned at once. A
    // formula that is busy or put off gives the value it last held.
    if (c->formula) evaluateCell(row, column, *c);
    return c->value;
}

// Formats the stored value without evaluating the formula first. The column width takes part, so
// the same value can show differently in a narrower column.
QString Worksheet::textAt(int row, int column) {
    const Cell* c = cells_.find(row, column);
    if (!c) return QString();
    return displayText(c->value, styles_.at(c->style).numberFormat, columnWidth(column));
}

QString Worksheet::formulaTextAt(int row, int column) {
    const Cell* c = cells_.find(row, column);
    if (!c) return QString();
    // Printed from the parsed formula rather than from the text once entered, so moved references
    // and renamed sheets appear as they are now.
    if (c->formula) return printFormula(*c->formula, formulaEnv());
    const Variant& v = c->value;
    if (v.isEmpty()) return QString();
    if (v.isBool()) return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.isError()) return errorText(v.toErrorValue().code);
    if (v.isNumber()) return formulaNumberText(v.toDouble());
    // Dates come back as their serial number, not in their displayed form.
    if (v.isDate()) return formulaNumberText(v.toDate().serial);
    return v.toString();
}

// ---- writing contents

void Worksheet::writeContents(const AreaList& target, const std::function<void()>& mutate, bool checkLocked) {
    check();
    requireOutsidePivotTables(*this, target);
    Application* a = app();
    const bool person = a->personActing();
    // With checkLocked, a protected sheet still accepts writes that touch only unlocked cells;
    // without it, protection refuses the write whatever the cells' formats.
    if (checkLocked) requireUnlocked(target);
    else if (!codeMayWrite()) refuse(protectedCellMessage());
    // Only a person's edits can be undone. The stored cells are copied before the change;
    // positions that were empty are not listed, but the target handed to recordUndo() covers them.
    std::vector<Application::UndoCell> before;
    if (person)
        for (const Rect& r : target)
            cells_.forEach(r, [&](int row, int col, const Cell& cell) { before.push_back({row, col, cell}); });
    // Comes after all the tests, so a refused write has changed nothing.
    mutate();
    // Blank cells are collected first and erased afterwards, because erasing during forEach would
    // change the storage being walked.
    std::vector<std::pair<int, int>> blanks;
    for (const Rect& r : target)
        cells_.forEach(r, [&](int row, int col, const Cell& cell) {
            if (cell.isBlank()) blanks.emplace_back(row, col);
        });
    for (const auto& [row, col] : blanks) cells_.erase(row, col);
    workbook()->setSaved(false);
    if (person) a->recordUndo(self(), target, std::move(before));
    else a->clearUndo();
    a->contentsChanged(self(), target);
    // Announced last, when cells, undo and calculation have settled, since handlers may read the
    // sheet or write to it again.
    a->raiseSheetChange(self(), vt::sheet::Range::make(self(), target));
}

// Empties the cell but leaves it and its style in place, and creates none where there was none.
void Worksheet::clearContentsAt(int row, int column) {
    if (Cell* c = cells_.find(row, column)) {
        c->value = Variant();
        c->formula.reset();
        c->prefix = false;
    }
    noteFormula(row, column, false);
}

void Worksheet::putValue(int row, int column, const Variant& v, int dr, int dc) {
    if (v.isArray()) raiseError(err::TypeMismatch);
    if (v.isObject()) {
        // An object must be a range, and its value is written in its place. If that value is an
        // array, the nested call raises a type mismatch.
        auto r = v.objectAs<class Range>();
        if (!r) raiseError(err::TypeMismatch);
        putValue(row, column, r->Value(), dr, dc);
        return;
    }
    // Empty and Null both clear the contents; the cell's format stays.
    if (v.isEmpty() || v.isNull()) {
        clearContentsAt(row, column);
        return;
    }
    if (v.isString()) {
        const uint32_t styleId = cells_.find(row, column) ? cells_.find(row, column)->style : 0;
        const bool textFormat = styleAt(row, column).numberFormat == QLatin1String("@");
        (void)styleId;
        // A person's typed date is a date; code writing the same text keeps the text.
        const bool person = app() && app()->personActing();
        // Text is read as if typed, so it may turn out to be a formula, a number, a date or
        // nothing at all. The "@" format is passed along because it affects how the text is taken.
        const TypedEntry e = parseTypedEntry(v.toString(), textFormat, person);
        if (e.kind == TypedEntry::Clear) {
            clearContentsAt(row, column);
            return;
        }
        if (e.kind == TypedEntry::Formula) {
            putFormula(row, column, e.formulaText, nullptr, dr, dc);
            return;
        }
        Cell& cell = cellForWrite(row, column);
        cell.value = e.value;
        cell.formula.reset();
        cell.prefix = e.prefix;
        // An entry typed with a percent sign brings the "0%" format along only where the cell
        // still has General; a format chosen earlier is kept.
        if (e.percent && styles_.at(cell.style).numberFormat == QLatin1String("General")) {
            Style s = styles_.at(cell.style);
            s.numberFormat = QStringLiteral("0%");
            cell.style = styles_.intern(s);
        }
        // As in a spreadsheet, a shown column widens to show a typed date rather than "#" signs.
        if (const double width = columnWidth(column); person && e.value.isDate() && width > 0) {
            // For example, a date of 10 characters in a column of width 8.43: 10 exceeds 8, so the
            // width becomes 10. The 1e-9 keeps a width a hair under a whole number from being
            // rounded down by one. Width 0 is excluded above, so a hidden column stays hidden.
            const qsizetype shown = displayTextUnlimited(e.value, styles_.at(cell.style).numberFormat).size();
            if (shown > std::floor(width + 1e-9)) setColumnWidthDirect(column, static_cast<double>(shown));
        }
        noteFormula(row, column, false);
        return;
    }
    Cell& cell = cellForWrite(row, column);
    cell.formula.reset();
    cell.prefix = false;
    // Booleans, errors and dates keep their type; every number is stored as a double, whatever its
    // type on arrival.
    if (v.isBool() || v.isError() || v.isDate()) cell.value = v;
    else if (v.isNumber()) cell.value = v.toDouble();
    else cell.value = v.toString();
    noteFormula(row, column, false);
}

void Worksheet::putFormula(int row, int column, const QString& text, const Variant* cached, int dr, int dc) {
    // Parsed before the cell is touched, so text that cannot be parsed leaves the old contents in
    // place.
    auto f = parseFormula(text, formulaEnv());
    // The offsets move relative references, as when one formula fills a range. With dr 2 and dc 1,
    // "=A1+$B$1" refers to B3 and still to $B$1. Whole columns have no row to shift, and whole
    // rows no column.
    if (dr || dc) {
        for (FormulaRef& r : f->refs) {
            if (!r.absR1 && !r.rect.wholeColumns()) r.rect.r1 += dr;
            if (!r.absR2 && !r.rect.wholeColumns()) r.rect.r2 += dr;
            if (!r.absC1 && !r.rect.wholeRows()) r.rect.c1 += dc;
            if (!r.absC2 && !r.rect.wholeRows()) r.rect.c2 += dc;
            // Keeps a single-cell reference one cell in size, by taking the second corner from the
            // first.
            if (!r.isRange) r.rect.r2 = r.rect.r1, r.rect.c2 = r.rect.c1;
            // A shift past the edge makes the reference invalid instead of wrapping: A1 with dr -1
            // lands on row 0.
            if (r.rect.r1 < 1 || r.rect.c1 < 1 || r.rect.r2 > kMaxRows || r.rect.c2 > kMaxColumns) r.cellsGone = true;
        }
    }
    Cell& cell = cellForWrite(row, column);
    cell.formula = f;
    cell.prefix = false;
    if (cached) {
        // A supplied result is kept as the cell's value. If the formula uses an unknown function,
        // the flag makes evaluateCell() keep that result for good, as it could not be computed
        // again.
        cell.value = *cached;
        f->keepCachedResult = f->unknownFunction;
    } else {
        cell.value = Variant();
    }
    noteFormula(row, column, true);
    app()->noteFormula(self(), row, column, f);
    // Under manual calculation a new formula is still calculated once, since it has no result to
    // show yet.
    if (!cached && app()->Calculation() == xlCalculationManual) app()->calculateCell(self(), row, column);
}

// ---- formulas

void Worksheet::noteFormula(int row, int column, bool has) {
    // formulaCells_ lets recalculation and edits visit formulas without walking all cells, so each
    // change that adds or removes a formula must be noted here.
    if (has) formulaCells_.insert({row, column});
    else formulaCells_.erase({row, column});
}

void Worksheet::rebuildFormulaIndex() {
    formulaCells_.clear();
    cells_.forEach(Rect{1, 1, kMaxRows, kMaxColumns}, [&](int r, int c, const Cell& cell) {
        if (cell.formula) formulaCells_.insert({r, c});
    });
}

void Worksheet::evaluateCell(int row, int column, Cell& cell) {
    Formula& f = *cell.formula;
    const uint64_t stamp = app()->calcStamp();
    // A matching stamp means the result is current. A busy formula has been reached through its
    // own references; returning here ends the circle with the value it last held.
    if (f.stamp == stamp || f.busy) return;
    // When a source sheet is gone or the result is to be kept, the last value stays, and the stamp
    // spares the test until the next calculation.
    if (f.keepCachedResult || !formulaSourcesAlive(f, formulaEnv())) {
        f.stamp = stamp;
        return;
    }
    Application* a = app();
    // Long chains of references recurse through here, so beyond the limit the cell is queued
    // instead of exhausting the stack. It gets no stamp and remains due.
    if (a->calcDepth() >= Application::kMaxCalcDepth) {
        a->putOff(self(), row, column);
        return;
    }
    // Compared again after evaluation: if the count rose from 4 to 5, some cell underneath was put
    // off and this result rests on an old value. It is stored but not stamped, so it will be
    // computed again.
    const uint64_t deferredBefore = a->deferrals();
    f.busy = true;
    ++a->calcDepth();
    // Holds the formula while it runs, as evaluation may replace or clear the cell, and later
    // serves to recognise it.
    auto keep = cell.formula;
    Variant v;
    try {
        v = evaluateFormula(f, this, formulaEnv());
    } catch (...) {
        // Depth and busy flag must be restored on failure as well; a formula left busy would be
        // skipped from then on.
        --a->calcDepth();
        f.busy = false;
        throw;
    }
    --a->calcDepth();
    f.busy = false;
    if (a->deferrals() == deferredBefore) f.stamp = stamp;  // else it used a value still to come
    // Looked up again because the cell may have moved or gone during evaluation. The result is
    // stored only if the same formula is still there.
    if (Cell* c = cells_.find(row, column); c && c->formula == keep) c->value = v;
}

void Worksheet::recalculate() {
    if (!alive_) return;
    // A copy, since calculating may add or remove formulas and so change the index during the
    // loop.
    const auto positions = formulaCells_;
    const WorksheetRef me = self();
    for (const auto& [r, c] : positions) app()->calculateCell(me, r, c);
}

void Worksheet::applyStructuralEdit(const StructuralEdit& edit) {
    // The recorded dependencies go by the old positions, so they are dropped before anything
    // moves.
    app()->invalidateDependencies();
    followStructuralEdit(*this, edit);  // pivot tables and chart objects move with their cells
    cells_.apply(edit);
    // Collected in a new map so that a comment moving into a cell does not displace one that has
    // yet to move.
    std::map<std::pair<int, int>, CommentRef> moved;
    for (auto& [pos, comment] : comments_) {
        if (auto to = edit.mapCell(pos.first, pos.second)) {
            comment->setCell(to->first, to->second);
            moved[*to] = comment;
        } else {
            // The shape leaves the list before the comment is marked deleted, because Shape()
            // raises on a deleted comment.
            std::erase(shapes_, comment->Shape());
            comment->markDeleted();
        }
    }
    comments_ = std::move(moved);
    const bool rowEdit = edit.kind == StructuralEdit::DeleteShiftUp || edit.kind == StructuralEdit::InsertShiftDown;
    // Heights and row styles move only when entire rows do; shifting part of a row leaves them
    // where they are.
    if (rowEdit && edit.region.wholeRows()) {
        auto to = [&](int row) -> std::optional<int> {
            // Whole rows move as one, so the cell in column 1 tells where the row goes, or that it
            // is deleted.
            auto m = edit.mapCell(row, 1);
            return m ? std::optional<int>(m->first) : std::nullopt;
        };
        shiftKeys(rowHeights_, to);
        shiftKeys(rowStyles_, to);
    }
    if (!rowEdit && edit.region.wholeColumns()) {
        auto to = [&](int col) -> std::optional<int> {
            auto m = edit.mapCell(1, col);
            return m ? std::optional<int>(m->second) : std::nullopt;
        };
        shiftKeys(columnWidths_, to);
        shiftKeys(columnStyles_, to);
    }
    // Formulas on the other sheets of all open workbooks may point here. This sheet is left out,
    // because its index still lists the positions from before the move.
    for (const WorkbookRef& wb : app()->workbookList())
        for (const SheetRef& s : wb->sheetList())
            if (auto ws = std::dynamic_pointer_cast<Worksheet>(s); ws && ws.get() != this)
                for (const auto& [r, c] : ws->formulaCells())
                    if (Cell* cell = ws->cells().find(r, c)) adjustFormula(*cell->formula, ws.get(), this, edit);
    // Must come before the last loop: that loop uses each found cell without a null test, which
    // holds only while the index matches the moved cells.
    rebuildFormulaIndex();
    for (const auto& [r, c] : formulaCells_) adjustFormula(*cells_.find(r, c)->formula, this, this, edit);
}

// ---- comments

CommentRef Worksheet::commentAt(int row, int column) const {
    auto it = comments_.find({row, column});
    return it == comments_.end() ? nullptr : it->second;
}

CommentRef Worksheet::addComment(int row, int column, const QString& text) {
    check();
    requireDrawingUnprotected();
    // A cell holds at most one comment; a second is refused, not merged or replaced.
    if (commentAt(row, column)) refuse(QStringLiteral("The cell already has a comment."));
    auto shape = std::make_shared<class Shape>(QStringLiteral("Comment %1").arg(++shapeCounter_), kCommentWidth,
                                               kCommentHeight);
    auto c = std::make_shared<class Comment>(std::static_pointer_cast<Worksheet>(self()), text, shape);
    c->setCell(row, column);
    shapes_.push_back(shape);
    // Recorded in both places: the shape list gives the order for Shapes, the map finds the
    // comment by its cell. removeComment() undoes both.
    comments_[{row, column}] = c;
    workbook()->setSaved(false);
    return c;
}

// Makes no protection test of its own; Comment::Delete() does that before calling. Null is
// ignored.
void Worksheet::removeComment(const CommentRef& c) {
    if (!c) return;
    comments_.erase({c->row(), c->column()});
    // Has to precede markDeleted(), after which Shape() would raise.
    std::erase(shapes_, c->Shape());
    c->markDeleted();
    workbook()->setSaved(false);
}

}  // namespace vt::sheet
