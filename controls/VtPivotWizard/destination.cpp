// The last page's destination: the Excel version, the start row, the cube file of a cube that
// lives in a file, the destination workbook and worksheet, and the lookups of pivot fields by name.

#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"

#include "controls/VtPivotWizard/pivot_private.h"

#include "common/global.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "runtime/files.h"
#include "runtime/numtext.h"
#include "sheet/application.h"
#include "sheet/pivot.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"

#include <cmath>

namespace vt::pivotwizard {

using namespace vt::ui;

// Reduces the application's version text to one of two values: a "9" anywhere in it gives 9, and
// every other text gives 10. A version "9.0" is stored as 9, "12.0" as 10.
void VmPivotWizardCtrl::getXlVer() {
    trap(site(this), "Private Sub getXlVer()", [&] {
        xlVersion_ = xlApp_->Version().contains(QLatin1Char('9')) ? 9 : 10;
    });
}

// Parses the text, rounds it, checks the range and writes the rounded row back into the box, so
// "12.4" turns into "12". A text that is no number is refused and stays as typed.
bool VmPivotWizardCtrl::StartCellIsValid() {
    return trapResult<bool>(site(this), "Private Function StartCellIsValid() As Boolean", [&](bool& valid) {
        valid = true;
        TextBox* box = fraText(1);
        const std::optional<double> number = parseNumber(box->text());
        if (!number) {
            valid = false;
        } else if (std::abs(*number) >= 2147483647.5) {
            valid = false;  // beyond any row
        } else {
            // Only magnitudes below 2147483647.5 get here, so the rounded value fits a 32-bit
            // integer.
            const int32_t row = roundToInt32(*number);
            // The range is tested after rounding: 0.4 becomes 0 and is refused, 65536.4 becomes
            // 65536 and passes.
            if (row <= 0 || row > 65536) valid = false;
            box->setText(QString::number(row));
        }
        if (!valid) {
            showMessage(50014, QString(), QStringLiteral("Invalid row"), kCriticalStyle);
            box->setFocus();
            box->setSelLength(static_cast<int>(box->text().size()));
        }
    });
}

// Gives the cube file's path, and leaves it unset when the cube check fails, when the named file
// does not exist or when the source type is neither of the two handled here.
QString VmPivotWizardCtrl::CheckForCubFile() {
    return trapResult<QString>(site(this), "Private Function CheckForCubFile() As String", [&](QString& path) {
        switch (cubeSource_.sourceType) {
        case SELECTION_TYPE_VT_CUBE: {
            if (!checkForCubAndIac(cubeSource_.cubeName)) return;
            QStringList parts;
            const int n = common::splitLine(loadedCubePath_, QStringLiteral("/"), parts);
            // The number splitLine returns is used as the index of the last part; value() gives an
            // empty text for an index out of range.
            const QString last = parts.value(n);
            // Swaps the last four characters for ".cub": a nine-character name keeps its first
            // five. The max matters for names shorter than four characters, since left() with a
            // negative count returns the whole text.
            path = storeFolder() + last.left(std::max<int>(0, static_cast<int>(last.size()) - 4)) + QStringLiteral(".cub");
            return;
        }
        case SELECTION_TYPE_LOCAL_CUB:
            if (fileExists(cubeSource_.cubeName)) {
                path = cubeSource_.cubeName;
                return;
            }
            showMessage(50021, cubeSource_.cubeName, QStringLiteral("File required"), kCriticalStyle);
            return;
        default: return;
        }
    });
}

// Picks or creates the workbook and the worksheet for the table. aWs must come in empty: a sheet
// is added only while it is null, so a reference already set would be kept when no name matches.
void VmPivotWizardCtrl::SetUpExcel(sheet::WorkbookRef& aWb, sheet::WorksheetRef& aWs) {
    trap(site(this), "Private Sub SetUpExcel(aWb As Excel.Workbook, aWs As Excel.Worksheet)", [&] {
        aWb = xlApp_->ActiveWorkbook();
        if (!aWb) aWb = xlApp_->Workbooks()->Add();
        const QString entry = cboInsertSheet->list(cboInsertSheet->listIndex());
        auto sheets = aWb->Worksheets();
        // "New Sheet" stands for a sheet to be added, so no search is made for it, not even for a
        // worksheet that bears this name.
        if (entry != QStringLiteral("New Sheet")) {
            for (int i = 1; i <= sheets->Count(); ++i) {
                // Items count from 1. The cast gives null for an entry that is not a worksheet,
                // and such an entry is passed over.
                auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(sheets->Item(i));
                if (ws && ws->Name() == entry) {
                    aWs = ws;
                    break;
                }
            }
        }
        if (!aWs) {
            // The second argument is the sheet to add after, so the new worksheet goes behind the
            // last one.
            aWs = std::dynamic_pointer_cast<sheet::Worksheet>(sheets->Add(nullptr, sheets->Item(sheets->Count())));
            // A name from the list that no sheet bears any more is given to the new one; for "New
            // Sheet" the name Excel chose stays.
            if (entry != QStringLiteral("New Sheet")) aWs->setName(entry);
        }
    });
}

// Compares names exactly, letter case included, and stops at the first match.
bool VmPivotWizardCtrl::cubeFieldExists(const QString& aField, const sheet::PivotTableRef& aPVTable) {
    return trapResult<bool>(site(this), "Private Function cubeFieldExists(ByVal aField As String, aPVTable As Excel.PivotTable) As Boolean",
                            [&](bool& found) {
                                for (const auto& f : aPVTable->CubeFields()->list())
                                    if (f->Name() == aField) {
                                        found = true;
                                        return;
                                    }
                            });
}

// The same exact comparison as cubeFieldExists, over the table's pivot fields instead of its cube
// fields.
bool VmPivotWizardCtrl::pvFieldExists(const QString& aField, const sheet::PivotTableRef& aPVTable) {
    return trapResult<bool>(site(this), "Private Function pvFieldExists(ByVal aField As String, aPVTable As Excel.PivotTable) As Boolean",
                            [&](bool& found) {
                                for (const auto& f : aPVTable->PivotFields()->list())
                                    if (f->Name() == aField) {
                                        found = true;
                                        return;
                                    }
                            });
}

// aDepth counts from 0 but levelAt from 1, hence the + 1: depth 0 names the top level. Only the
// dimension's first hierarchy is used.
QString VmPivotWizardCtrl::getLevelName(const DimensionRef& aDim, int aDepth) {
    return trapResult<QString>(site(this), "Private Function getLevelName(aDim As Dimension, ByVal aDepth As Integer) As String",
                               [&](QString& r) {
                                   r = QStringLiteral("[") + aDim->name() + QStringLiteral("].[") +
                                       aDim->hierarchyAt(1)->levelAt(aDepth + 1)->name() + QStringLiteral("]");
                               });
}

}  // namespace vt::pivotwizard
