// Taking an edit of the grid: checking each changed cell, writing the accepted values into the cube
// and recording them in "deFact".

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/registry_keys.h"
#include "addin/shell_context.h"
#include "common/registry.h"
#include "common/wait_cursor.h"
#include "model/member.h"
#include "runtime/numtext.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/form.h"

#include <QHash>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace vt::vtmain {

using detail::deMessage;
using detail::kCrLf;

void showParentChangedForm();

namespace detail {

// The grid cells that the If sheet reports as changed, in cell order: its formulas showing a number,
// and those showing a text, which is what was typed into the grid (the cell is then refused).
//
// While the host calculates automatically, as data entry mode has it, the If sheet's formulas were
// recalculated before the change event and a full recalculation of every open workbook would give
// them the same values again: it is only made when the host calculates by hand.
std::vector<sheet::RangeRef> changedGridCells() {
    DataEntryState& de = dataEntry();
    if (shell().excelApp && shell().excelApp->Calculation() != sheet::xlCalculationAutomatic)
        shell().excelApp->CalculateFull();
    std::vector<sheet::RangeRef> out;
    const sheet::RangeRef used = de.ifSheet->UsedRange();
    const int top = used->Row(), left = used->Column();
    const int rows = static_cast<int>(used->rowCount()), cols = static_cast<int>(used->columnCount());
    const Variant block = used->Value();  // the whole block in one read
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const Variant& v = block.isArray() ? block.array().at(r + 1, c + 1) : block;
            if (!(v.isNumber() || (v.isString() && !v.toString().isEmpty()))) continue;
            if (!de.ifSheet->Cells(top + r, left + c)->HasFormula()) continue;
            out.push_back(de.deSheet->Cells(top + r, left + c));
        }
    return out;
}

// What the grid showed in a cell before the person typed there (the copy the drawing keeps).
void putBackShown(const sheet::RangeRef& cell) {
    const DataEntryState& de = dataEntry();
    if (!de.copySheet) return;
    IgnoreEvents ignoring;
    cell->setValue(de.copySheet->Cells(cell->Row(), cell->Column())->Value());
}

// What the grid showed in a cell before the person typed there, as a number.
double shownBefore(const sheet::RangeRef& cell) {
    const DataEntryState& de = dataEntry();
    double v = 0;
    if (de.copySheet) ignoreErrors([&] {
            const Variant shown = de.copySheet->Cells(cell->Row(), cell->Column())->Value();
            if (shown.isNumeric()) v = shown.toDouble();
        });
    return v;
}

}  // namespace detail

using detail::changedGridCells;
using detail::putBackShown;
using detail::shownBefore;

namespace {

// One changed cell that passed every check.
struct AcceptedEdit {
    sheet::RangeRef cell;
    int rPos = -1, cPos = -1;
    double newValue = 0, oldValue = 0;
    QString tuple, cellKey;
    QStringList rowElements, colElements;
    std::vector<olap::KMemberRef> tracked;  // its row, column and background members, for "deFact"
    bool parent = false;
};

// The background members of the sheet that the cube has (Coordinates rows 1 to S, column 2), with
// what they add to a cell's key, update tuple and model members, read once for an edit.
struct Background {
    std::vector<olap::KMemberRef> members;
    QString cellKey, tuple;
    bool readOnly = false;
    MemberCollection model;
};

void putBack(const sheet::RangeRef& cell, double value) { cell->setValue(Variant(value)); }

const QString kNotConnectedMessage = QStringLiteral(
    "This data entry sheet is not connected to its cube, so it cannot take figures.  Switch to another sheet and back "
    "to connect it again.");

// The first cube-model member with a member's caption.
void addModelMember(MemberCollection& list, const olap::KMemberRef& m, detail::ModelMembers& model) {
    if (dataEntry().serverCube) return;
    if (MemberRef found = model.of(m)) list.add(found);
}

void restoreScreen() {
    if (shell().excelApp) {
        ignoreErrors([] { shell().excelApp->setScreenUpdating(true); });
        ignoreErrors([] { shell().excelApp->setStatusBar(QString()); });
    }
    common::mouseNormal(deliverable());
}

}  // namespace

void refuseUnconnectedEdit(const sheet::WorksheetRef& grid, const sheet::WorksheetRef& ifSheet,
                           const sheet::WorksheetRef& copySheet, const sheet::RangeRef& target) {
    // The grid cells lie in the block the If sheet watches: only the changed cells inside it count.
    const sheet::RangeRef watched = ifSheet->UsedRange();
    const sheet::RangeRef changed =
        shell().excelApp ? shell().excelApp->Intersect({target, grid->Range(watched->Address())}) : nullptr;
    if (!changed) return;
    std::vector<sheet::RangeRef> refused;
    const long long count = changed->Count();
    for (long long i = 1; i <= count; ++i) {
        const sheet::RangeRef cell = changed->Cells(i);
        if (ifSheet->Cells(cell->Row(), cell->Column())->HasFormula()) refused.push_back(cell);
    }
    if (refused.empty()) return;
    {
        IgnoreEvents ignoring;
        for (const sheet::RangeRef& cell : refused)
            grid->Cells(cell->Row(), cell->Column())->setValue(copySheet->Cells(cell->Row(), cell->Column())->Value());
    }
    deMessage(kNotConnectedMessage, ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
}

QString getMemberName(const olap::KMemberRef& aMem) {
    const QStringList pieces = aMem->uniqueName().split(QLatin1Char('['));
    const QString last = pieces.isEmpty() ? QString() : pieces.last();
    return last.left(last.size() - 1);
}

namespace {

// What one edit looks up once for all its changed cells, and what it found on the way.
struct EditScope {
    int S = 0;  // background dimensions
    std::shared_ptr<detail::EditMemory> memory = detail::editMemory();
    detail::HiddenLinks& layout = memory->links;
    detail::ModelMembers& model = memory->model;
    detail::SessionMembers members;
    detail::PositionIndex positions;
    std::optional<Background> background;  // read at the first cell that changed
    bool calcRefused = false;
    std::optional<VtError> away;  // the server could not be reached or refused: the figures are kept
};

// What to do after one step of checking a cell.
enum class Step { Next, Skip, Stop };

// Without a session the figures are not taken: the cells show what they showed.
void refuseUnconnected() {
    DataEntryState& de = dataEntry();
    deMessage(QStringLiteral("This data entry sheet is not connected to the cube.  Another process may have the cube open"),
              ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
    if (de.ifSheet) ignoreErrors([&] {
            for (const sheet::RangeRef& c : changedGridCells()) putBackShown(c);
        });
}

void readBackground(EditScope& s) {
    DataEntryState& de = dataEntry();
    Background& b = s.background.emplace();
    for (int i = 1; i <= s.S; ++i) {
        const olap::KMemberRef m = s.members.of(deformat::cellText(de.coordSheet, i, 2));
        if (!m) continue;
        b.members.push_back(m);
        b.cellKey += m->uniqueName() + deformat::kMemberEnd;
        b.tuple += m->uniqueName() + QStringLiteral(",");
        if (detail::makesSliceReadOnly(m)) b.readOnly = true;
        addModelMember(b.model, m, s.model);
    }
}

// The typed figure and where its cell lies in the query result; a cell of no layout position is
// passed over, a text refused.
Step locateCell(const sheet::RangeRef& c, EditScope& s, AcceptedEdit& e) {
    DataEntryState& de = dataEntry();
    int hr = 0, hc = 0;
    if (!s.layout.find(c->Address(), hr, hc)) return Step::Skip;
    const Variant typed = c->Value();
    if (!(typed.isEmpty() || typed.isNumeric())) {
        deMessage(QStringLiteral("Please Enter A Numeric Value"), ui::vbOKOnly + ui::vbInformation, QStringLiteral("Error"));
        return Step::Skip;
    }
    e.cell = c;
    e.newValue = typed.isEmpty() ? 0.0 : typed.toDouble();
    const QString coordText = deformat::cellText(de.coordSheet, hr, hc);
    if (de.autoFit && !de.autoUpdate) ignoreErrors([&] { c->EntireColumn()->AutoFit(); });
    e.cellKey = coordText + deformat::kAxisSeparator;
    deformat::splitCoordinates(coordText, e.rowElements, e.colElements);
    s.positions.find(e.rowElements, e.colElements, e.rPos, e.cPos);
    return Step::Next;
}

// What the cell held before the edit, read from the cube. While the server cannot be reached, or
// refuses the person for a right taken away, the figure is taken all the same, over what the grid
// showed: it waits for the next commit.
Step readOldValue(AcceptedEdit& e, EditScope& s) {
    DataEntryState& de = dataEntry();
    Variant old;
    const std::optional<VtError> failure = ignoreErrors([&] { old = de.theCellset->Item(e.cPos, e.rPos)->Value(); });
    if (!failure) {
        e.oldValue = (old.isNull() || old.isEmpty() || !old.isNumeric()) ? 0.0 : old.toDouble();
        return Step::Next;
    }
    if (detail::keepsFigures(*failure)) {
        if (!s.away) s.away = failure;
        e.oldValue = shownBefore(e.cell);
        return Step::Next;
    }
    restoreScreen();
    // The figure was not taken: the cell shows what it showed before.
    putBackShown(e.cell);
    if (failure->number() != err::UserInterrupt)
        deMessage(detail::cubeFailureText(*failure), ui::vbOKOnly + ui::vbCritical, QStringLiteral("Error"));
    return Step::Stop;
}

// The cell's members: the update tuple, the members "deFact" tracks, whether it is a parent. A
// read-only slice refuses the figure.
Step addMembers(AcceptedEdit& e, EditScope& s, MemberCollection& memberList) {
    if (!s.background) readBackground(s);
    const Background& b = *s.background;
    e.cellKey += b.cellKey;
    e.tuple = b.tuple;
    memberList = b.model;
    if (b.readOnly) {
        deMessage(QStringLiteral("You cannot change values in this slice.  You have a parent member selected."),
                  ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
        putBack(e.cell, e.oldValue);
        return Step::Stop;
    }
    for (const QStringList* list : {&e.rowElements, &e.colElements})
        for (const QString& name : *list) {
            const olap::KMemberRef m = s.members.of(name);
            if (!m) continue;
            e.tuple += m->uniqueName() + QStringLiteral(",");
            addModelMember(memberList, m, s.model);
            e.tracked.push_back(m);
            if (m->isParent()) e.parent = true;
        }
    e.tuple.chop(1);
    e.tracked.insert(e.tracked.end(), b.members.begin(), b.members.end());
    return Step::Next;
}

// A calculated cell of a local cube gets its value back, told once; the other cells go on.
Step refuseCalculated(const AcceptedEdit& e, EditScope& s, const MemberCollection& memberList) {
    const DataEntryState& de = dataEntry();
    if (de.serverCube || !de.theCube || !de.theCube->isAffectedByCalcCells(memberList)) return Step::Next;
    if (!s.calcRefused)
        deMessage(QStringLiteral("You cannot change the value of calculated cells"), ui::vbOKOnly + ui::vbExclamation,
                  QStringLiteral("Error"));
    s.calcRefused = true;
    putBack(e.cell, e.oldValue);
    return Step::Skip;
}

// A parent cell is taken only with parent editing on; else the whole edit is undone.
Step checkParent(const AcceptedEdit& e, EditScope& s, const std::vector<sheet::RangeRef>& cells) {
    DataEntryState& de = dataEntry();
    if (!e.parent) return Step::Next;
    de.parentChanged = true;
    if (de.allowParentChanges) return Step::Next;
    deMessage(QStringLiteral("You must enable parent cell editing from the menu"), ui::vbOKOnly + ui::vbExclamation,
              QStringLiteral("Error"));
    restoreScreen();
    IgnoreEvents ignoring;
    if (silentTrap([] { shell().excelApp->Undo(); })) return Step::Stop;
    for (const sheet::RangeRef& other : cells) ignoreErrors([&] {
            int r = 0, k = 0;
            if (!s.layout.find(other->Address(), r, k)) return;
            QStringList re, ce;
            int rp = -1, cp = -1;
            deformat::splitCoordinates(deformat::cellText(de.coordSheet, r, k), re, ce);
            s.positions.find(re, ce, rp, cp);
            const Variant v = de.theCellset->Item(cp, rp)->Value();
            putBack(other, v.isNumeric() ? v.toDouble() : 0.0);
        });
    return Step::Stop;
}

// Checks one changed cell: Next when its figure is to be written (`e` filled), Skip when it is
// passed over, Stop when the whole edit ends.
Step checkCell(const sheet::RangeRef& c, EditScope& s, const std::vector<sheet::RangeRef>& cells, AcceptedEdit& e) {
    MemberCollection memberList;
    for (const auto& step : std::initializer_list<std::function<Step()>>{
             [&] { return locateCell(c, s, e); },
             [&] { return readOldValue(e, s); },
             [&] { return e.oldValue == e.newValue ? Step::Skip : Step::Next; },
             [&] { return addMembers(e, s, memberList); },
             [&] { return refuseCalculated(e, s, memberList); },
             [&] { return checkParent(e, s, cells); }})
        if (const Step done = step(); done != Step::Next) return done;
    return Step::Next;
}

// A figure typed in a parent cell of a local cube: kept for the refresh, the cell coloured, the
// person warned once.
void markParentFigure(const AcceptedEdit& e) {
    DataEntryState& de = dataEntry();
    if (!de.parentValues) de.parentValues.emplace();
    de.parentValues->insert(QStringLiteral("K") + e.cellKey, e.newValue);
    if (!de.parentWarningDone) {
        Variant show;
        common::fReadValue(QStringLiteral("HKCU"), kPreferencesKey, QStringLiteral("showParentWarning"), QStringLiteral("D"),
                           Variant(0), show);
        double n = 0;
        ignoreErrors([&] { n = show.toDouble(); });
        if (n == 0) showParentChangedForm();
        de.autoUpdate = false;
        de.parentWarningDone = true;
    }
    disableDEUPdateMenu();
    e.cell->Interior()->setColorIndex(de.changedParentColour);
    e.cell->Interior()->setPattern(1);
}

// Writes the figures into the cube and records each one written in "deFact", in one transaction of
// the tracking database; a figure the cube did not take gets the cell's value back.
void writeEdits(const std::vector<AcceptedEdit>& accepted) {
    const DataEntryState& de = dataEntry();
    detail::ChangeRecorder recorder;
    for (const AcceptedEdit& e : accepted) {
        if (e.parent && !de.serverCube) markParentFigure(e);
        if (postDataToCube(e.rPos, e.cPos, e.newValue, false, e.tuple))
            recorder.record(e.tracked, e.newValue, e.oldValue);
        else
            putBack(e.cell, e.oldValue);
    }
    recorder.finish();
}

}  // namespace

void dataValueChanged(const sheet::RangeRef&) {
    DataEntryState& de = dataEntry();
    SheetUpdating updating;
    // A sheet whose server could not be reached keeps the figures for when it connects.
    if (!de.theSession) return de.awayText.isEmpty() ? refuseUnconnected() : keepFiguresWhileAway();
    const std::vector<sheet::RangeRef> cells = changedGridCells();
    if (cells.empty()) return;
    EditScope scope;
    scope.S = deformat::detailsNumber(de.detailSheet, deformat::kSliceDims);
    scope.layout.beginEdit();
    // Every changed cell is checked before any value is written.
    std::vector<AcceptedEdit> accepted;
    for (const sheet::RangeRef& c : cells) {
        AcceptedEdit e;
        const Step step = checkCell(c, scope, cells, e);
        if (step == Step::Stop) return;
        if (step == Step::Next) accepted.push_back(std::move(e));
    }
    writeEdits(accepted);
    if (scope.away) {
        // The server went away or refused: the figures stay as typed (a refresh would read
        // nothing), and wait in the transaction and "deFact" for the next commit.
        restoreScreen();
        deMessage(detail::figuresKeptText(*scope.away), ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
    } else {
        refreshData();
    }
    // A figure typed is shown, as a spreadsheet widens a column for a number typed into it.
    detail::widenColumnsHidingFigures(cells);
}

void postDataToMDB(const QStringList& rowElements, const QStringList& colElements, double value, double oldValue) {
    DataEntryState& de = dataEntry();
    const int S = deformat::detailsNumber(de.detailSheet, deformat::kSliceDims);
    QStringList background;
    for (int i = 1; i <= S; ++i) background << deformat::cellText(de.coordSheet, i, 2);
    std::vector<olap::KMemberRef> members;
    for (const QStringList* list : std::initializer_list<const QStringList*>{&rowElements, &colElements, &background})
        for (const QString& name : *list)
            if (olap::KMemberRef m = de.theSession->memberByName(name)) members.push_back(m);
    detail::ChangeRecorder recorder;
    recorder.record(members, value, oldValue);
    recorder.finish();
}

bool postDataToCube(int rPos, int cPos, double value, bool doRefresh, const QString& serverTuple) {
    if (rPos == -1 || cPos == -1) return true;
    return WriteBackData(rPos, cPos, value, false, doRefresh, serverTuple, QString());
}

bool WriteBackData(int rPos, int cPos, double theValue, bool, bool doRefresh, const QString& serverTuple,
                   const QString& sliceCoord) {
    DataEntryState& de = dataEntry();
    QString savedQuery;
    if (!sliceCoord.isEmpty()) {
        savedQuery = de.theCommand->queryText();
        const olap::KAxisRef background = de.theCommand->axes().item(0);
        for (const QString& name : deformat::splitKey(sliceCoord)) {
            const olap::KMemberRef m = de.theSession->memberByName(name);
            if (!m) raiseError(err::ObjectNotSet);
            olap::KAxisDimensionRef target;
            for (const auto& ad : background->dimensions())
                if (ad->dimension()->uniqueName() == m->dimension()->uniqueName()) {
                    target = ad;
                    break;
                }
            if (!target) raiseError(err::ObjectNotSet);
            const olap::KMemberSetRef set = de.theSession->newMemberSet();
            set->add(m);
            target->setMemberSet(set);
        }
        if (de.theCommand->modified()) {
            de.theCommand->prepare();
            RunQuery(de.theCommand->queryText());
        }
    }
    bool ok = true;
    if (de.serverCube) {
        ok = postServerValue(serverTuple, theValue);
    } else if (CellSetIsWritable()) {
        ignoreErrors([&] {
            if (!de.transStarted) {
                de.adoConnection->BeginTrans();
                de.transStarted = true;
            }
            de.theCellset->Item(cPos, rPos)->setValue(Variant(theValue));
            if (RunQuery(de.theCommand->queryText()) && doRefresh) refreshData();
        });
    }
    if (!sliceCoord.isEmpty()) de.theCommand->setQueryText(savedQuery);
    return ok;
}

QString updateCubeStatement(const QString& cubeName, const QString& updateTuple, double theValue) {
    QString name = cubeName;
    const bool bracketed = name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'));
    bool ordinary = true;
    for (const QChar ch : name)
        if (!(ch.isLetterOrNumber() || ch == QLatin1Char(' ') || ch == QLatin1Char('_'))) ordinary = false;
    if (!bracketed && (!ordinary || name.trimmed() != name || name.isEmpty()))
        name = olap::bracketName(cubeName);
    const DataEntryState& de = dataEntry();
    QString text = QStringLiteral("UPDATE CUBE ") + name + kCrLf + QStringLiteral("   SET (") + updateTuple +
                   QStringLiteral(") = ") + numberToInvariantText(theValue) + kCrLf;
    if (de.useAllocation)
        text += de.useWeighted ? QStringLiteral("   USE_WEIGHTED_ALLOCATION BY") + kCrLf + QStringLiteral("      ") +
                                     de.weightExpression
                               : QStringLiteral("   USE_EQUAL_ALLOCATION");
    else
        text += de.useWeighted ? QStringLiteral("   USE_WEIGHTED_INCREMENT BY") + kCrLf + QStringLiteral("      ") +
                                     de.weightExpression
                               : QStringLiteral("   USE_EQUAL_INCREMENT");
    return text;
}

bool postServerValue(const QString& updateTuple, double theValue) {
    DataEntryState& de = dataEntry();
    const QString statement = updateCubeStatement(de.theSession->cube()->name(), updateTuple, theValue);
    std::optional<VtError> failure = ignoreErrors([&] { de.adoConnection->Execute(statement, nullptr, -1); });
    if (!failure) return true;
    deMessage(QStringLiteral("Unable to update cell") + kCrLf + kCrLf + failure->description(),
              ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
    return false;
}

}  // namespace vt::vtmain
