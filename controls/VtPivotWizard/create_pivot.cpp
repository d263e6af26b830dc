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
const QString kMarkerSheet = QStringLiteral("Vantrel Pivot");
const QString kCacheTail = QStringLiteral(";Client Cache Size=25;Auto Synch Period=10000");
}  // namespace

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
    const QString catalog = cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE ? cubeSource_.localCatalogName : pivotCubeName();
    return QStringLiteral("OLEDB;Provider=MSOLAP.2;Data Source=") + connectionValue(localCubePath) +
           QStringLiteral(";Initial Catalog=") + connectionValue(catalog) + kCacheTail;
}

olap::KSessionRef VmPivotWizardCtrl::pivotCube() {
    if (!pivotCube_ && !pivotCubePath_.isEmpty())
        ignoreErrors([&] {
            const olap::KCubeRef cube = openCubeFile(pivotCubePath_)->catalogs().item(0)->cubes().find(cubeSource_.localCubeName);
            if (cube) pivotCube_ = cube->session();
        });
    return pivotCube_;
}

void VmPivotWizardCtrl::progressStep() {
    if (wait_) wait_->PrgWait->setValue(wait_->PrgWait->value() + 1);
}

bool VmPivotWizardCtrl::CreatePivot() {
    return trapResult<bool>(site(this), "Private Function CreatePivot() As Boolean", [&](bool& result) {
        sheet::WorkbookRef wb;
        sheet::WorksheetRef ws;
        sheet::RangeRef startCell;
        sheet::PivotCacheRef cache;
        sheet::PivotTableRef table;
        auto exitSteps = [&] {
            if (wait_) {
                wait_->unload();
                wait_ = nullptr;
            }
            pivotCubePath_.clear();
            pivotCube_.reset();
            table.reset();
            cache.reset();
            startCell.reset();
            ws.reset();
            wb.reset();
            Screen::setMousePointer(vbDefault);
            xlApp_->setScreenUpdating(true);
        };

        getXlVer();
        Screen::setMousePointer(vbHourglass);
        xlApp_->setScreenUpdating(false);
        if (!StartCellIsValid()) return exitSteps();
        QString localCube;
        if (cubeSource_.sourceType != SELECTION_TYPE_SERVER) {
            localCube = CheckForCubFile();
            if (localCube.isEmpty()) return exitSteps();
            if (cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE) pivotCubePath_ = localCube;
        }
        SetUpExcel(wb, ws);
        if (!ws) return exitSteps();  // SetUpExcel has reported its failure
        if (isSheetProtected(ws).toBool()) {
            showMessage(50024, QString(), QStringLiteral("Protected sheet"));
            return exitSteps();
        }
        startCell = ws->Range(cboAZ->text() + fraText(1)->text());
        if (ws->PivotTables()->Count() > 0) {
            showMessage(50015, QString(), QStringLiteral("PivotTable exists"));
            return exitSteps();
        }

        silentFailure_ = false;  // set while a failure ends the run without a message
        onError(
            [&] {
                // The progress window.
                wait_ = &forms(deliverable()).get<FmWait>();
                wait_->load();
                wait_->setHeight(wait_->frmWait->height() + 400);
                // Wide enough to hold the frame at its place, borders included.
                wait_->setWidth(wait_->frmWait->width() + 2 * wait_->frmWait->left() + wait_->width() - wait_->scaleWidth());
                const bool model = cubeSource_.sourceType == SELECTION_TYPE_VT_CUBE;
                const int dims = model ? modelCube_->dimensionCount() : olapSession_->dimensions().count();
                wait_->PrgWait->setMax(dims + checkedMemberCount(VmDimEditMembers) + 1);
                wait_->PrgWait->setValue(0);
                wait_->show(vbModeless);

                ws->Select();
                cache = wb->PivotCaches()->Add(sheet::xlExternal);
                const QString tableName = QStringLiteral("Table ") + pivotCubeName();
                cache->setConnection(sheet::arrayOf(connectionString(localCube)));
                cache->setCommandType(sheet::xlCmdCube);
                cache->setCommandText(sheet::arrayOf(model ? cubeSource_.localCubeName : pivotCubeName()));
                silentFailure_ = true;
                cache->CreatePivotTable(startCell, tableName);
                silentFailure_ = false;
                progressStep();

                if (chkDisplay(1)->value() == 1) {
                    startCell->Select();
                    xlApp_->Charts()->Add();
                    sheet::ChartRef chart = xlApp_->ActiveChart()->Location(sheet::xlLocationAsObject, ws->Name());
                    auto holder = std::dynamic_pointer_cast<sheet::ChartObject>(chart->Parent());
                    if (!holder || holder->Parent() != ws) {
                        auto first = std::dynamic_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(1));
                        for (const sheet::ChartObjectRef& o : first->ChartObjects()->list()) {
                            if (o->Chart() != chart) continue;
                            o->Cut();
                            ws->Select();
                            ws->Paste(startCell->Offset(2, 2));
                            break;
                        }
                    }
                }

                table = ws->PivotTables()->Item(tableName);
                table->setRowGrand(chkRowGrand->value() == 1);
                table->setColumnGrand(chkColumnsGrand->value() == 1);
                silentFailure_ = true;
                ws->PivotTables()->Item(tableName)->Format(sheet::xlTable4);
                silentFailure_ = false;
                progressStep();

                placeDimensions(table, 1, sheet::xlPageField, 0);
                placeDimensions(table, 3, sheet::xlColumnField, 2);
                placeDimensions(table, 2, sheet::xlRowField, 1);

                if (chkColumnSubs->value() != 1 || chkRowSubs->value() != 1) {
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

                table->setManualUpdate(true);
                placeDataFields(table);
                table->setManualUpdate(false);

                if (chkDps->value() == 1) {
                    const int n = lblDps->caption().toInt();
                    QString format = QStringLiteral("0");
                    for (int k = 1; k <= n; ++k) format += k == 1 ? QStringLiteral(".0") : QStringLiteral("0");
                    for (const sheet::PivotFieldRef& f : table->DataFields()->list())
                        ignoreErrors([&] { f->setNumberFormat(format); });
                }
                result = true;

                ws->Columns()->AutoFit();
                auto sheets = wb->Worksheets();
                bool marked = false;
                for (int i = 1; i <= sheets->Count() && !marked; ++i) marked = sheets->Item(i)->Name() == kMarkerSheet;
                if (!marked) {
                    sheet::SheetRef marker = sheets->Add(nullptr, ws);
                    marker->setName(kMarkerSheet);
                    marker->setVisible(Variant(int32_t(sheet::xlSheetVeryHidden)));
                }
                ws->Activate();
                wait_->PrgWait->setValue(wait_->PrgWait->max());
            },
            [&](const VtError& e) {
                result = false;
                if (silentFailure_) return;
                MsgBox(QString::number(e.number()) + QStringLiteral(" : ") + messageText(e.number(), QString(), e.description()),
                       kExclamationStyle, QStringLiteral("PivotTable error"));
            });
        exitSteps();
    });
}

}  // namespace vt::pivotwizard
