/*
 * Runs the host side of a workbook session: its settings, the open workbooks and which of them is
 * active, recalculation, undo, macros and add-ins. create builds the parts in order and reads the
 * saved state; shutdown writes it back. When cells change, contentsChanged finds the formulas that
 * depend on them through an index by sheet and row, and calculateCell works each one off with a
 * list of its own in place of recursion. In manual mode the work is only marked as due.
 */
#include "sheet/application.h"

#include "runtime/waiting.h"
#include "runtime/watcher.h"
#include "sheet/commandbars.h"
#include "sheet/formula.h"
#include "sheet/hostsettings.h"
#include "sheet/range.h"
#include "sheet/startup_registry.h"
#include "sheet/workbook.h"
#include "sheet/workbookfile.h"
#include "sheet/worksheet.h"

#include <QCoreApplication>
#include <set>
#include <tuple>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace vt::sheet {

// Raises the host's refusal error and does not return; callers such as setCalculation rely on that
// to leave their state untouched.
void refuse(const QString& text) {
    if (text.isEmpty()) raiseError(errRefused);
    raiseError(errRefused, text);
}

void raiseStale() { raiseError(errObjectRequired); }

QString saveChangesPrompt(const QString& workbookName) {
    return QStringLiteral("Do you want to save the changes you made to '%1'?").arg(workbookName);
}
QString replaceFilePrompt(const QString& path) {
    return QStringLiteral("A file named '%1' already exists in this location. Do you want to replace it?")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}
QString sameNameAsOpenWorkbookMessage() {
    return QStringLiteral("You cannot save this workbook with the same name as another open workbook. Choose a different name, "
                          "or close the other workbook before saving.");
}
QString deleteSheetPrompt() {
    return QStringLiteral("The selected sheet will be permanently deleted. To delete it, click OK.");
}
QString protectedCellMessage() {
    return QStringLiteral("The cell or chart you are trying to change is protected and therefore read-only.");
}

QString LoggedEvent::text() const {
    QString s = source + QLatin1Char('.') + name + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    if (cancel) s += QStringLiteral(" Cancel");
    return s;
}

bool recordsEvents(const Application& app) {
    const Watcher* w = watcher();
    return w && w->recordsEvents(app);
}

void eventRaised(Application& app, const LoggedEvent& event) {
    if (Watcher* w = watcher()) w->eventRaised(app, event);
}

void settingSet(Application& app, const QString& setting, const QString& value) {
    if (Watcher* w = watcher()) w->settingSet(app, setting, value);
}

// ---------------------------------------------------------------- creation and settings

ApplicationRef Application::create(ApplicationOptions options) {
    ApplicationRef app(new Application());
    app->options_ = options;
    app->version_ = options.version;
    app->visible_ = options.visible;
    app->caption_ = options.caption;
    app->path_ = options.path.isEmpty() ? QCoreApplication::applicationDirPath() : options.path;
    app->templatesPath_ = options.templatesPath.isEmpty() ? vantrelHome() + QStringLiteral("/Templates")
                                                          : options.templatesPath;
    QString user = options.userName;
    if (user.isEmpty()) user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
    app->userName_ = user;
    app->settingsFile_ = options.settingsFile.isEmpty() ? vantrelHome() + QStringLiteral("/sheethost.json")
                                                        : options.settingsFile;
    app->startup_ = std::make_shared<RegistryStartupEntries>();
    app->workbooksObject_ = std::make_shared<class Workbooks>(app.get());
    app->addIns_ = std::make_shared<class AddIns>(app.get());
    app->commandBars_ = std::make_shared<class CommandBars>(app.get());
    app->commandBars_->buildBuiltIns();
    // Needs settingsFile_, the add-in list and the command bars, so it comes after all three; the
    // built-in bars are made first, so the saved state is applied on top of them.
    app->loadHostState();
    app->fileFormat_ = std::make_shared<OoxmlFileFormat>();  // workbook files (workbookfile.h)
    return app;
}

Application::~Application() {
    for (const WorkbookRef& wb : workbooks_) wb->markClosed();
}

// Missing keys do no harm: Qt gives an empty array, an empty object or false for them. The add-ins
// are only listed here; loadStartupAddIns loads those with a start-up entry.
void Application::loadHostState() {
    const QJsonObject s = readHostSettings(settingsFile_);
    for (const auto& v : s.value(QStringLiteral("addins")).toArray()) addIns_->restore(v.toString());
    commandBars_->loadState(s.value(QStringLiteral("commandbars")).toObject());
    windowMaximized_ = s.value(QStringLiteral("windowMaximized")).toBool();
}

void Application::shutdown() {
    commandBars_->dropTemporary();
    // The file is read again and only three keys are replaced, which keeps whatever else it holds.
    QJsonObject s = readHostSettings(settingsFile_);
    QJsonArray addins;
    for (const AddInRef& a : addIns_->items()) addins.append(a->FullName());
    s.insert(QStringLiteral("addins"), addins);
    s.insert(QStringLiteral("commandbars"), commandBars_->saveState());
    s.insert(QStringLiteral("windowMaximized"), windowMaximized_);
    writeHostSettings(settingsFile_, s);
}

QString Application::Caption() const {
    return caption_.isEmpty() ? QStringLiteral("Vantrel Sheets") : caption_;
}

void Application::setCaption(const QString& text) { caption_ = text; }

QString Application::TemplatesPath() const {
    QString p = QDir::toNativeSeparators(templatesPath_);
    if (!p.endsWith(QDir::separator())) p += QDir::separator();
    return p;
}

void Application::setScreenUpdating(bool v) {
    screenUpdating_ = v;
    record(QStringLiteral("ScreenUpdating"), v ? QStringLiteral("True") : QStringLiteral("False"));
}

void Application::setDisplayAlerts(bool v) {
    displayAlerts_ = v;
    record(QStringLiteral("DisplayAlerts"), v ? QStringLiteral("True") : QStringLiteral("False"));
}

void Application::setCursor(int v) {
    cursor_ = v;
    record(QStringLiteral("Cursor"), QString::number(v));
    if (statusWatcher_) statusWatcher_();
}

// Gives False while the host owns the status bar, and otherwise the program's text, so a value
// read here can be handed back to setStatusBar to restore the earlier state.
Variant Application::StatusBar() const {
    if (statusBarOwn_) return false;
    return statusBar_;
}

void Application::setStatusBar(const Variant& v) {
    // False, an empty value and an empty text all give the bar back to the host; other values,
    // True included, are stored as text.
    if ((v.isBool() && !v.toBool()) || v.isEmpty() || (v.isString() && v.toString().isEmpty())) {
        statusBarOwn_ = true;
        statusBar_.clear();
        record(QStringLiteral("StatusBar"), QStringLiteral("False"));
    } else {
        statusBarOwn_ = false;
        statusBar_ = v.toString();
        record(QStringLiteral("StatusBar"), statusBar_);
    }
    if (statusWatcher_) statusWatcher_();
}

QString Application::statusText() const {
    if (!statusBarOwn_) return statusBar_;
    // While the program waits on a server, what it waits for; never "Ready".
    const QString waiting = waitingFor();
    return waiting.isEmpty() ? hostStatusText() : waiting;
}

void Application::setCalculation(int mode) {
    if (mode != xlCalculationAutomatic && mode != xlCalculationManual && mode != xlCalculationSemiautomatic)
        refuse(QStringLiteral("Unable to set the Calculation property."));
    calculation_ = mode;
    record(QStringLiteral("Calculation"), QString::number(mode));
    // Leaving manual mode makes up for changes noted in calcDue_; without such changes, nothing is
    // calculated.
    if (mode != xlCalculationManual && calcDue_) recalculate(true);
}

void Application::setReferenceStyle(int style) {
    if (style != xlA1 && style != xlR1C1) refuse(QStringLiteral("Unable to set the ReferenceStyle property."));
    referenceStyle_ = style;
}

void Application::setCutCopyMode(bool v) {
    if (!v) setCopySource(nullptr);
}

// ---------------------------------------------------------------- workbooks, active objects

std::shared_ptr<class Workbooks> Application::Workbooks() { return workbooksObject_; }

WorkbookRef Application::ActiveWorkbook() const {
    auto wb = active_.lock();
    return wb && wb->alive() ? wb : nullptr;
}

SheetRef Application::ActiveSheet() const {
    auto wb = ActiveWorkbook();
    return wb ? wb->ActiveSheet() : nullptr;
}

ChartSheetRef Application::ActiveChart() const { return std::dynamic_pointer_cast<ChartSheet>(ActiveSheet()); }

// Gives Nothing without an active sheet, a range of all selected areas on a worksheet, and the
// sheet object itself otherwise, as on a chart sheet.
Variant Application::Selection() const {
    auto sh = ActiveSheet();
    if (!sh) return Variant::nothing();
    if (auto ws = std::dynamic_pointer_cast<Worksheet>(sh)) return Variant(vt::sheet::Range::make(ws, ws->selectionAreas()));
    return Variant(std::static_pointer_cast<Object>(sh));
}

namespace {
WorksheetRef activeWorksheet(const Application& app) {
    auto ws = std::dynamic_pointer_cast<Worksheet>(app.ActiveSheet());
    if (!ws) refuse(QStringLiteral("There is no active worksheet."));
    return ws;
}
}  // namespace

RangeRef Application::Cells(int row, int column) const { return activeWorksheet(*this)->Cells(row, column); }

RangeRef Application::Range(const QString& reference) const {
    const ParsedReference p = parseReference(reference);
    // Only a reference with a sheet name is looked up in the active workbook, whichever sheet is
    // active; a chart sheet of that name is refused like a missing one.
    if (p.sheetName.isEmpty()) return activeWorksheet(*this)->Range(reference);
    auto wb = ActiveWorkbook();
    if (!wb) refuse(QStringLiteral("There is no active workbook."));
    auto ws = std::dynamic_pointer_cast<Worksheet>(wb->findSheet(p.sheetName));
    if (!ws) refuse(QStringLiteral("Reference is not valid: %1").arg(reference));
    return vt::sheet::Range::make(ws, p.areas);
}

RangeRef Application::Rows(int row) const { return activeWorksheet(*this)->Rows(row); }
RangeRef Application::Columns(int column) const { return activeWorksheet(*this)->Columns(column); }

std::shared_ptr<class Sheets> Application::Charts() const {
    auto wb = ActiveWorkbook();
    if (!wb) refuse(QStringLiteral("There is no active workbook."));
    return wb->Charts();
}

void Application::activateWorkbook(const WorkbookRef& wb) {
    auto old = ActiveWorkbook();
    if (old == wb) return;
    // Changes before either event, so handlers already see the new workbook, or none when wb is
    // null.
    active_ = wb;
    if (old) raiseWorkbookDeactivate(old);
    // Asked after the Deactivate handlers, which may have closed the new workbook.
    if (wb && wb->alive()) raiseWorkbookActivate(wb);
}

void Application::workbookAdded(const WorkbookRef& wb) {
    workbooks_.append(wb);
    invalidateDependencies();
}

void Application::workbookRemoved(const WorkbookRef& wb) {
    workbooks_.removeAll(wb);
    if (active_.lock() == wb) active_.reset();
    if (copySource_ && copySource_->sheet()->workbook() == wb.get()) setCopySource(nullptr);
}

// ---------------------------------------------------------------- area algebra

WorksheetRef Application::sheetForAlgebra(const std::vector<RangeRef>& ranges) const {
    // Needs two ranges or more, none null, each passing check, and all on one sheet. Nulls are
    // looked for in all of them first because the later loops dereference each range.
    if (ranges.size() < 2) raiseError(err::InvalidProcedureCall);
    for (const RangeRef& r : ranges)
        if (!r) raiseError(err::InvalidProcedureCall);
    for (const RangeRef& r : ranges) r->check();
    const WorksheetRef& ws = ranges.front()->sheet();
    for (const RangeRef& r : ranges)
        if (r->sheet() != ws) refuse(QStringLiteral("The ranges are on different sheets."));
    return ws;
}

RangeRef Application::Intersect(std::initializer_list<RangeRef> ranges) const {
    return Intersect(std::vector<RangeRef>(ranges));
}

RangeRef Application::Intersect(const std::vector<RangeRef>& ranges) const {
    auto ws = sheetForAlgebra(ranges);
    AreaList acc = ranges.front()->areas();
    // Narrows step by step and stops once nothing is left. A1:C3 with B2:D4 leaves B2:C3; adding
    // E5 leaves nothing, and the result is null rather than an empty range.
    for (size_t i = 1; i < ranges.size() && !acc.empty(); ++i) acc = intersectAreas(acc, ranges[i]->areas());
    if (acc.empty()) return nullptr;
    return vt::sheet::Range::make(ws, acc);
}

RangeRef Application::Union(std::initializer_list<RangeRef> ranges) const {
    return Union(std::vector<RangeRef>(ranges));
}

RangeRef Application::Union(const std::vector<RangeRef>& ranges) const {
    auto ws = sheetForAlgebra(ranges);
    AreaList acc = ranges.front()->areas();
    for (size_t i = 1; i < ranges.size(); ++i)
        for (const Rect& r : ranges[i]->areas()) addDistinct(acc, r);
    return vt::sheet::Range::make(ws, acc);
}

// ---------------------------------------------------------------- calculation and undo

void Application::contentsChanged() {
    if (calculation_ == xlCalculationManual) {
        calcDue_ = true;
        return;
    }
    recalculate(false);
}

void Application::indexFormula(const WorksheetRef& host, int row, int column, const std::shared_ptr<Formula>& f) {
    for (const FormulaRef& ref : f->refs) {
        if (ref.sheetGone || ref.cellsGone) continue;
        // An unqualified reference reads the formula's own sheet; a qualified one whose sheet has
        // been destroyed locks to null and is skipped.
        const Worksheet* target = ref.qualified ? ref.sheet.lock().get() : host.get();
        if (!target) continue;
        SheetDependents& d = deps_[target];
        const Dependent dep{ref.rect, f, host, row, column};
        // References of up to 64 rows are entered once for each row, so A3:B5 goes under rows 3, 4
        // and 5. Taller ones, such as a whole column, go once into wide, which every lookup on
        // that sheet scans; this keeps a single formula from filling the index with thousands of
        // entries.
        if (ref.rect.rows() > 64) {
            d.wide.push_back(dep);
        } else {
            for (int r = ref.rect.r1; r <= ref.rect.r2; ++r) d.byRow[r].push_back(dep);
        }
    }
}

void Application::noteFormula(const WorksheetRef& host, int row, int column, const std::shared_ptr<Formula>& f) {
    // With a stale index there is nothing to add to, since rebuildDependencies will find this
    // formula anyway.
    if (!depsStale_) indexFormula(host, row, column, f);
}

void Application::rebuildDependencies() {
    deps_.clear();
    for (const WorkbookRef& wb : workbooks_)
        for (const SheetRef& sh : wb->sheetList())
            if (auto ws = std::dynamic_pointer_cast<Worksheet>(sh))
                for (const auto& [r, c] : ws->formulaCells())
                    if (Cell* cell = ws->cells().find(r, c); cell && cell->formula) indexFormula(ws, r, c, cell->formula);
    depsStale_ = false;
}

void Application::contentsChanged(const WorksheetRef& sheet, const AreaList& changed) {
    if (calculation_ == xlCalculationManual) {
        calcDue_ = true;
        return;
    }
    if (depsStale_) rebuildDependencies();
    struct Dirty {
        WorksheetRef ws;
        int row, column;
    };
    std::vector<Dirty> dirty;
    // A formula enters marked once and dirty once, which also ends the search on formulas that
    // refer to each other in a circle.
    std::set<const Formula*> marked;
    std::vector<std::pair<const Worksheet*, Rect>> work;
    // The formulas written now, then every formula that reads a changed cell, transitively.
    for (const Rect& r : changed) {
        work.emplace_back(sheet.get(), r);
        sheet->cells().forEach(r, [&](int row, int column, const Cell& cell) {
            if (cell.formula && marked.insert(cell.formula.get()).second) dirty.push_back({sheet, row, column});
        });
    }
    auto visit = [&](const Dependent& d, const Rect& rect) {
        // The row lists say nothing about columns, so the overlap is tested here in full.
        if (!d.rect.overlaps(rect)) return;
        auto f = d.formula.lock();
        auto host = d.host.lock();
        if (!f || !host || !host->alive() || marked.count(f.get())) return;
        const Cell* cell = host->cells().find(d.row, d.column);
        if (!cell || cell->formula != f) return;  // replaced since it was indexed
        marked.insert(f.get());
        dirty.push_back({host, d.row, d.column});
        work.emplace_back(host.get(), Rect::cell(d.row, d.column));
    };
    while (!work.empty()) {
        // Copied out, not referenced, because the pop and the pushes in visit would leave a
        // reference into work dangling. If B1 reads A1 and C1 reads B1, a change of A1 queues B1,
        // B1 queues C1, and C1 queues nothing, which ends the loop.
        const auto [target, rect] = work.back();
        work.pop_back();
        auto it = deps_.find(target);
        if (it == deps_.end()) continue;
        SheetDependents& d = it->second;
        for (const Dependent& dep : d.wide) visit(dep, rect);
        // A small area looks up its rows one by one; a tall one walks the rows that have entries
        // instead of probing, say, each row of a whole column.
        if (rect.rows() <= 64) {
            for (int r = rect.r1; r <= rect.r2; ++r)
                if (auto b = d.byRow.find(r); b != d.byRow.end())
                    for (const Dependent& dep : b->second) visit(dep, rect);
        } else {
            for (auto& [row, list] : d.byRow)
                if (row >= rect.r1 && row <= rect.r2)
                    for (const Dependent& dep : list) visit(dep, rect);
        }
    }
    if (dirty.empty()) return;
    // All stamps are zeroed before the first formula is calculated, so none of the dirty ones
    // still carries an earlier stamp when another reads it; dirty itself is in order of discovery,
    // not of dependence.
    for (const Dirty& d : dirty) d.ws->cells().find(d.row, d.column)->formula->stamp = 0;
    putOffSeen_.clear();
    putOffWaiting_.clear();
    // While this is set, calculateCell keeps the put-off sets, so they cover the whole pass and
    // not one cell. An error must clear it too, or later single calls of calculateCell would not
    // empty them.
    recalculating_ = true;
    try {
        for (const Dirty& d : dirty) calculateCell(d.ws, d.row, d.column);
    } catch (...) {
        recalculating_ = false;
        throw;
    }
    recalculating_ = false;
}

void Application::recalculate(bool) {
    ++calcStamp_;
    calcDue_ = false;
    putOffSeen_.clear();
    putOffWaiting_.clear();
    recalculating_ = true;
    // A copy, so the loop holds even if the list of open workbooks changes while formulas run.
    const auto books = workbooks_;
    try {
        for (const WorkbookRef& wb : books)
            for (const SheetRef& sh : wb->sheetList())
                if (auto ws = std::dynamic_pointer_cast<Worksheet>(sh)) ws->recalculate();
    } catch (...) {
        recalculating_ = false;
        throw;
    }
    recalculating_ = false;
}

void Application::putOff(const WorksheetRef& sheet, int row, int column) {
    // putOffSeen_ keeps every cell put off in this calculation, putOffWaiting_ just those not yet
    // calculated; the difference tells a cell still to come from one already done.
    const auto key = std::make_tuple(static_cast<const Worksheet*>(sheet.get()), row, column);
    if (putOffSeen_.insert(key).second) {
        ++deferrals_;
        putOff_.push_back({sheet, row, column});
        putOffWaiting_.insert(key);
    } else if (putOffWaiting_.count(key)) {
        ++deferrals_;  // still waiting its turn: whoever needs it is calculated again after it
    }
    // Otherwise it was put off and calculated already in this calculation and is needed again
    // before it is done: it lies on a circle, and its value stands.
}

void Application::calculateCell(const WorksheetRef& sheet, int row, int column) {
    // The cells this one needs are calculated without recursion. If evaluating A1 puts off B1, the
    // list becomes A1, B1; B1 is calculated and removed, then A1 is evaluated again, now with B1
    // done. A cell joins putOff_ at most once per calculation, so a circle also comes to an end.
    std::vector<PutOff> pending{{sheet, row, column}};
    if (!recalculating_) {  // each cell is put off once per calculation
        putOffSeen_.clear();
        putOffWaiting_.clear();
    }
    // Entries below base were there before this call and are left alone; only those added above it
    // are moved to pending.
    const size_t base = putOff_.size();
    while (!pending.empty()) {
        const PutOff p = pending.back();
        auto ws = p.sheet.lock();
        Cell* cell = ws && ws->alive() ? ws->cells().find(p.row, p.column) : nullptr;
        if (!cell || !cell->formula) {
            putOffWaiting_.erase({ws.get(), p.row, p.column});
            pending.pop_back();
            continue;
        }
        ws->evaluateCell(p.row, p.column, *cell);
        // Deeper cells first, then this one again.
        if (putOff_.size() > base) {
            pending.insert(pending.end(), putOff_.begin() + static_cast<std::ptrdiff_t>(base), putOff_.end());
            putOff_.resize(base);
            continue;
        }
        putOffWaiting_.erase({ws.get(), p.row, p.column});
        pending.pop_back();
    }
}

void Application::Calculate() { recalculate(false); }
void Application::CalculateFull() { recalculate(true); }

void Application::recordUndo(const WorksheetRef& sheet, const AreaList& target, std::vector<UndoCell> cells) {
    undo_.sheet = sheet;
    undo_.target = target;
    undo_.cells = std::move(cells);
}

void Application::Undo() {
    auto ws = undo_.sheet.lock();
    if (!ws || !ws->alive()) refuse(QStringLiteral("Can't undo."));
    // The record is moved out before the writing, so the same step cannot be undone twice.
    UndoRecord rec = std::move(undo_);
    undo_ = {};
    ws->writeContents(
        rec.target,
        [&]() {
            // Positions are gathered first because clearing cells during forEach would change the
            // store being walked.
            std::vector<std::pair<int, int>> stored;
            for (const Rect& r : rec.target)
                ws->cells().forEach(r, [&](int row, int column, const Cell&) { stored.emplace_back(row, column); });
            for (const auto& [row, column] : stored) ws->clearContentsAt(row, column);
            invalidateDependencies();
            for (const UndoCell& u : rec.cells) {
                // No earlier content means the cell was empty, and the clearing above has already
                // restored that.
                if (!u.before) continue;
                ws->cells().at(u.row, u.column) = *u.before;
                ws->noteFormula(u.row, u.column, u.before->formula != nullptr);
            }
        },
        false);
}

// ---------------------------------------------------------------- macros, add-ins, bars

Variant Application::Run(const QString& macro, const std::vector<Variant>& args) {
    QString file, name = macro;
    // The last exclamation mark parts file from macro, so one inside the file name does no harm:
    // 'Tools.xla'!Refresh gives file Tools.xla and macro Refresh.
    const qsizetype bang = macro.lastIndexOf(QLatin1Char('!'));
    if (bang >= 0) {
        file = macro.left(bang).remove(QLatin1Char('\''));
        name = macro.mid(bang + 1);
    }
    // Without a file name, the first loaded add-in in list order that has the macro runs it; with
    // one, just the file name is compared, not the folder.
    for (const AddInRef& a : addIns_->items()) {
        if (!a->loaded()) continue;
        if (!file.isEmpty() && a->Name().compare(QFileInfo(file).fileName(), Qt::CaseInsensitive) != 0) continue;
        if (a->implementation()->hasMacro(name)) return a->implementation()->runMacro(name, args);
    }
    refuse(QStringLiteral("The macro '%1' cannot be found.").arg(macro));
}

std::shared_ptr<class AddIns> Application::AddIns() { return addIns_; }
std::shared_ptr<class CommandBars> Application::CommandBars() { return commandBars_; }

std::shared_ptr<Dialog> Application::Dialogs(int which) {
    if (which != xlDialogSaveAs) raiseError(err::NotSupported);
    return std::make_shared<Dialog>(this, which);
}

StartupEntries& Application::startupEntries() { return *startup_; }

void Application::registerAddInImplementation(const QString& fileName, std::shared_ptr<AddInImplementation> impl) {
    // The key is the file name alone, case folded, so a file gets the same implementation from
    // whichever folder it is opened, and registering the same name again replaces the earlier one.
    implementations_.insert(QFileInfo(fileName).fileName().toCaseFolded(), std::move(impl));
}

std::shared_ptr<AddInImplementation> Application::addInImplementation(const QString& fileName) const {
    return implementations_.value(QFileInfo(fileName).fileName().toCaseFolded());
}


void Application::loadStartupAddIns() {
    for (const QString& name : startup_->names(version_)) {
        if (!name.startsWith(QLatin1String("OPEN"))) continue;
        QString v = startup_->value(version_, name);
        // The size test keeps a lone quotation mark from counting as both the opening and the
        // closing one.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) v = v.mid(1, v.size() - 2);
        if (v.trimmed().isEmpty()) continue;
        // Each entry has its own try, so one missing or refused add-in does not keep the rest from
        // loading.
        try {
            auto a = addIns_->Add(v);
            // Unlike setInstalled, this writes no entry; otherwise every start would add another
            // OPEN name.
            a->loadAtStart();
        } catch (const VtError& e) {
            containFailure(QStringLiteral("start-up add-in ") + v, e.description());
        }
    }
}

bool Dialog::Show() {
    auto wb = app_->ActiveWorkbook();
    // Without an active workbook there is nothing to save, so no dialog opens and the result is
    // false.
    if (!wb) return false;
    return wb->saveThroughDialog();
}

}  // namespace vt::sheet
