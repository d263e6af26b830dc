// Finish: the pivot table over the chosen cube, at the chosen cell of the chosen worksheet, with
// its totals, format, optional chart and the workbook's marker sheet.

#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"

#include "controls/VtPivotWizard/fm_wait.h"
#include "controls/VtPivotWizard/pivot_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "olap/connection_string.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "sheet/application.h"
#include "sheet/chart.h"
#include "sheet/constants.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace vt::pivotwizard {

using namespace vt::ui;

namespace {
// markPivotWorkbook compares sheet names with this exact text, so changing it would give workbooks
// that are already marked a second marker sheet.
const QString kMarkerSheet = QStringLiteral("Vantrel Pivot");
// Starts with a semicolon because both forms of the connection string end in a bare value before
// it is appended.
const QString kCacheTail = QStringLiteral(";Client Cache Size=25;Auto Synch Period=10000");
}  // namespace

// An application cube is named by modelCube_, a local file or server cube by the session. The
// result is empty when the matching object is not loaded.
QString VmPivotWizardCtrl::pivotCubeName() const {
    if (cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE) return modelCube_ ? modelCube_->name() : QString();
    return olapSession_ ? olapSession_->cube()->name() : QString();
}

QString VmPivotWizardCtrl::connectionString(const QString& localCubePath) const {
    using olap::connectionValue;
    if (cubeSource_.sourceType == SELECTION_TYPE_SERVER)
        return QStringLiteral("OLEDB;Provider=") + connectionValue(cubeSource_.providerId) + QStringLiteral(";Location=") +
               connectionValue(cubeSource_.cubeName) + QStringLiteral(";Data Source=") + connectionValue(cubeSource_.serverName) +
               QStringLiteral(";Initial Catalog=") + connectionValue(cubeSource_.catalogName) + kCacheTail;
    // GetCube read the catalog name of an application cube out of its cube file. A local cube file
    // has no such record, so the cube's own name is used.
    const QString catalog = cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE ? cubeSource_.localCatalogName : pivotCubeName();
    return QStringLiteral("OLEDB;Provider=MSOLAP.2;Data Source=") + connectionValue(localCubePath) +
           QStringLiteral(";Initial Catalog=") + connectionValue(catalog) + kCacheTail;
}

// Opens the run's cube file on first demand and keeps the session until endPivotRun. The path is
// set for application cubes alone, so other sources get a null session, and so does a file that
// fails to open.
olap::KSessionRef VmPivotWizardCtrl::pivotCube() {
    if (!pivotCube_ && !pivotCubePath_.isEmpty())
        ignoreErrors([&] {
            const olap::KCubeRef cube = openCubeFile(pivotCubePath_)->catalogs().item(0)->cubes().find(cubeSource_.localCubeName);
            if (cube) pivotCube_ = cube->session();
        });
    return pivotCube_;
}

// Does nothing while no progress window is up, so a step may call it without checking.
void VmPivotWizardCtrl::progressStep() {
    if (wait_) wait_->PrgWait->setValue(wait_->PrgWait->value() + 1);
}

// Refused checks, success and a handled failure in makePivot all lead on to endPivotRun, which
// takes down the progress window and restores the pointer and screen updating.
bool VmPivotWizardCtrl::CreatePivot() {
    return trapResult<bool>(site(this), "Private Function CreatePivot() As Boolean", [&](bool& result) {
        PivotRun run;
        getXlVer();
        Screen::setMousePointer(vbHourglass);
        xlApp_->setScreenUpdating(false);
        if (pivotCanBeMade(run)) {
            silentFailure_ = false;  // set while a failure ends the run without a message
            onError([&] { result = makePivot(run); },
                    [&](const VtError& e) {
                        result = false;
                        // CreatePivotTable and Format run with silentFailure_ set. If either
                        // throws, the flag is still true here and the run ends without a message.
                        if (silentFailure_) return;
                        MsgBox(QString::number(e.number()) + QStringLiteral(" : ") + messageText(e.number(), QString(), e.description()),
                               kExclamationStyle, QStringLiteral("PivotTable error"));
                    });
        }
        endPivotRun(run);
    });
}

// Fills the run as it checks: the start cell entry and the cube file come first, so a refusal
// there happens before SetUpExcel is asked for a workbook and sheet.
bool VmPivotWizardCtrl::pivotCanBeMade(PivotRun& run) {
    if (!StartCellIsValid()) return false;
    if (cubeSource_.sourceType != SELECTION_TYPE_SERVER) {
        run.localCube = CheckForCubFile();
        if (run.localCube.isEmpty()) return false;
        // Lets pivotCube() open the file during this run; endPivotRun clears it again.
        if (cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE) pivotCubePath_ = run.localCube;
    }
    SetUpExcel(run.wb, run.ws);
    if (!run.ws) return false;  // SetUpExcel has reported its failure
    if (isSheetProtected(run.ws).toBool()) {
        showMessage(50024, QString(), QStringLiteral("Protected sheet"));
        return false;
    }
    // Column letters and row number are joined into one address: "C" and "5" give C5.
    run.startCell = run.ws->Range(cboAZ->text() + fraText(1)->text());
    if (run.ws->PivotTables()->Count() > 0) {
        showMessage(50015, QString(), QStringLiteral("PivotTable exists"));
        return false;
    }
    return true;
}

// The order matters: the table must exist before the chart and fields, fields need their
// orientation before subtotals are hidden, and data fields must be placed before they can be
// formatted.
bool VmPivotWizardCtrl::makePivot(PivotRun& run) {
    showPivotProgress();
    const QString tableName = addPivotTable(run);
    progressStep();
    if (chkDisplay(1)->value() == 1) addPivotChart(run);
    run.table = run.ws->PivotTables()->Item(tableName);
    run.table->setRowGrand(chkRowGrand->value() == 1);
    run.table->setColumnGrand(chkColumnsGrand->value() == 1);
    silentFailure_ = true;
    run.ws->PivotTables()->Item(tableName)->Format(sheet::xlTable4);
    silentFailure_ = false;
    progressStep();

    placeDimensions(run.table, 1, sheet::xlPageField, 0);
    placeDimensions(run.table, 3, sheet::xlColumnField, 2);
    placeDimensions(run.table, 2, sheet::xlRowField, 1);
    // Chooses fields by orientation, so it has to follow the three placements above.
    hideSubtotals(run.table);
    // Manual update keeps Excel from recalculating the table after every data field; turning it
    // off again brings the table up to date once.
    run.table->setManualUpdate(true);
    placeDataFields(run.table);
    run.table->setManualUpdate(false);
    if (chkDps->value() == 1) setDecimalPlaces(run.table);
    run.ws->Columns()->AutoFit();
    markPivotWorkbook(run.wb, run.ws);
    run.ws->Activate();
    // Fills the bar whatever number of steps was really counted.
    wait_->PrgWait->setValue(wait_->PrgWait->max());
    return true;
}

void VmPivotWizardCtrl::showPivotProgress() {
    wait_ = &forms(deliverable()).get<FmWait>();
    wait_->load();
    wait_->setHeight(wait_->frmWait->height() + 400);
    // Wide enough to hold the frame at its place, borders included.
    wait_->setWidth(wait_->frmWait->width() + 2 * wait_->frmWait->left() + wait_->width() - wait_->scaleWidth());
    const bool model = cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE;
    const int dims = model ? modelCube_->dimensionCount() : olapSession_->dimensions().count();
    // One step per dimension and per checked member, plus one: 4 dimensions and 10 members give
    // 15.
    wait_->PrgWait->setMax(dims + checkedMemberCount(VmDimEditMembers) + 1);
    wait_->PrgWait->setValue(0);
    // Modeless, so that the call returns and the run goes on behind the window.
    wait_->show(vbModeless);
}

// Describes the source on the cache first, since CreatePivotTable queries it, and returns the
// table name by which makePivot finds the table again.
QString VmPivotWizardCtrl::addPivotTable(PivotRun& run) {
    const bool model = cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE;
    run.ws->Select();
    run.cache = run.wb->PivotCaches()->Add(sheet::xlExternal);
    const QString tableName = QStringLiteral("Table ") + pivotCubeName();
    run.cache->setConnection(sheet::arrayOf(connectionString(run.localCube)));
    run.cache->setCommandType(sheet::xlCmdCube);
    // An application cube is addressed by the name it has inside its cube file, which need not be
    // the model's name.
    run.cache->setCommandText(sheet::arrayOf(model ? cubeSource_.localCubeName : pivotCubeName()));
    silentFailure_ = true;
    run.cache->CreatePivotTable(run.startCell, tableName);
    silentFailure_ = false;
    return tableName;
}

// Excel builds a new chart from the selection, so the start cell inside the table is selected
// first; the chart is then moved from its own sheet into the worksheet.
void VmPivotWizardCtrl::addPivotChart(const PivotRun& run) {
    run.startCell->Select();
    xlApp_->Charts()->Add();
    sheet::ChartRef chart = xlApp_->ActiveChart()->Location(sheet::xlLocationAsObject, run.ws->Name());
    auto holder = std::dynamic_pointer_cast<sheet::ChartObject>(chart->Parent());
    if (holder && holder->Parent() == run.ws) return;
    // Placed on the workbook's first sheet: moved beside the table.
    auto first = std::dynamic_pointer_cast<sheet::Worksheet>(run.wb->Worksheets()->Item(1));
    for (const sheet::ChartObjectRef& o : first->ChartObjects()->list()) {
        // Compares the chart object itself, so other charts already on that sheet stay where they
        // are.
        if (o->Chart() != chart) continue;
        o->Cut();
        run.ws->Select();
        // Two rows down and two columns right of the start cell: C5 gives E7.
        run.ws->Paste(run.startCell->Offset(2, 2));
        break;
    }
}

void VmPivotWizardCtrl::hideSubtotals(const sheet::PivotTableRef& table) {
    if (chkColumnSubs->value() == 1 && chkRowSubs->value() == 1) return;
    // Excel takes a field's subtotals as twelve flags counted from 1; all false removes every
    // subtotal.
    VariantArray none(1, 12);
    for (int i = 1; i <= 12; ++i) none.at(i) = Variant(false);
    for (const sheet::PivotFieldRef& f : table->PivotFields()->list()) {
        const int o = f->Orientation();
        if (o == sheet::xlRowField) {
            if (chkRowSubs->value() != 1) f->setSubtotals(Variant(none));
        } else if (o == sheet::xlColumnField) {
            if (chkColumnSubs->value() != 1) f->setSubtotals(Variant(none));
        }
    }
}

void VmPivotWizardCtrl::setDecimalPlaces(const sheet::PivotTableRef& table) {
    const int n = lblDps->caption().toInt();
    QString format = QStringLiteral("0");
    // The first pass adds the point with its digit: 2 places give "0.00", and 0 places leave "0".
    for (int k = 1; k <= n; ++k) format += k == 1 ? QStringLiteral(".0") : QStringLiteral("0");
    // Errors are dropped field by field, so one that refuses the format does not stop the rest.
    for (const sheet::PivotFieldRef& f : table->DataFields()->list()) ignoreErrors([&] { f->setNumberFormat(format); });
}

// Adds the marker once per workbook. Excel activates an added sheet, which is why makePivot
// activates the pivot's worksheet after this call.
void VmPivotWizardCtrl::markPivotWorkbook(const sheet::WorkbookRef& wb, const sheet::WorksheetRef& ws) {
    auto sheets = wb->Worksheets();
    for (int i = 1; i <= sheets->Count(); ++i)
        if (sheets->Item(i)->Name() == kMarkerSheet) return;
    sheet::SheetRef marker = sheets->Add(nullptr, ws);
    marker->setName(kMarkerSheet);
    // A very hidden sheet is not offered in Excel's Unhide dialog; code alone can show it.
    marker->setVisible(Variant(int32_t(sheet::xlSheetVeryHidden)));
}

void VmPivotWizardCtrl::endPivotRun(PivotRun& run) {
    if (wait_) {
        wait_->unload();
        wait_ = nullptr;
    }
    // Path and session go together: with either left behind, pivotCube() could serve this run's
    // cube to the next one.
    pivotCubePath_.clear();
    pivotCube_.reset();
    run.table.reset();
    run.cache.reset();
    run.startCell.reset();
    run.ws.reset();
    run.wb.reset();
    Screen::setMousePointer(vbDefault);
    xlApp_->setScreenUpdating(true);
}

}  // namespace vt::pivotwizard
