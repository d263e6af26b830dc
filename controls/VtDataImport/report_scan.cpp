// The first look at a report range: which cells hold numbers (data cells) and which hold text
// (candidate member cells), and which dimensions the texts name; then the list of dimensions that
// need a default member because the report does not show them in two cells or more.

#include "vm_data_import_ctrl.h"

#include "frm_pick_single_member.h"
#include "frm_progress.h"
#include "import_private.h"
#include "report_headers.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/member.h"
#include "runtime/clock.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/controls/ranges.h"

namespace vt::dataimport {

using namespace vt::ui;
using namespace report;

// Sorts the report's cells on a temporary copy of the sheet, maps the result back to the user's
// sheet by address, then looks up each member cell in the cube. It returns true only if at least
// one dimension was recognised.
bool VmDataImportCtrl::ScanReportRange() {
    bool result = false;
    // The inner lambda lets the many early exits return a plain bool. If an error cuts it short,
    // result keeps its initial false.
    trap(site(this), "Private Function ScanReportRange() As Boolean", [&] { result = [&]() -> bool {
        const sheet::WorksheetRef userSheet = repDetails_->ReportRangeOriginal->Worksheet();
        if (isSheetProtected(userSheet)) {
            refuse(QStringLiteral("The report worksheet appears to be protected. The wizard will not be able to work unless you unprotect this sheet."));
            return false;
        }
        if (isWorkbookProtected(userSheet->workbookRef())) {
            refuse(QStringLiteral("The report workbook appears to be protected. The wizard will not be able to work unless you unprotect this book."));
            return false;
        }
        // The protection checks come first so that a refusal leaves the screen and cursor
        // untouched.
        FreezeExcel();
        ShowHourglass();
        struct End {
            VmDataImportCtrl* c;
            ~End() {
                c->UnShowHourglass();
                c->UnFreezeExcel();
            }
        } end{this};

        // Formulas count by their results: the cells are sorted on a value-only copy, which
        // leaves the user's workbook as saved as it was.
        const sheet::WorkbookRef userBook = userSheet->workbookRef();
        // Read before the sheet is copied, because adding and removing a sheet marks the workbook
        // as changed.
        const bool wasSaved = userBook->Saved();
        struct KeepSaved {
            sheet::WorkbookRef book;
            bool saved;
            // Errors are swallowed because an exception leaving a destructor during unwinding
            // would end the program. This guard is declared after the other one and so runs before
            // it: the saved flag is back before the screen is released.
            ~KeepSaved() { ignoreErrors([&] { book->setSaved(saved); }); }
        } keepSaved{userBook, wasSaved};
        userSheet->Copy(nullptr, userSheet);
        // Excel makes a copied sheet the active one, and that is how the copy is found. No other
        // sheet may be activated between the two statements.
        const auto temporary = std::dynamic_pointer_cast<sheet::Worksheet>(excelApp()->ActiveSheet());
        const sheet::RangeRef values = RangeOnWorksheet(temporary, repDetails_->ReportRangeOriginal);
        values->Copy();
        // Pasting the values over their own cells replaces formulas by their results. Without it
        // the search for constants below would pass over every calculated figure.
        values->PasteSpecial(sheet::xlPasteValues);
        // Common way out once the copy exists: it reports, removes the copy, returns to the user's
        // sheet and ends copy mode. It returns false so that callers can pass its result straight
        // on.
        auto failed = [&](const QString& message) {
            refuse(message);
            RemoveSheet(temporary);
            ignoreErrors([&] { userSheet->Activate(); });
            excelApp()->setCutCopyMode(false);
            return false;
        };
        sheet::RangeRef numbers, texts;
        // Excel raises an error when no cell matches instead of giving an empty range. Ignoring it
        // leaves the range null, which the checks below report to the user.
        ignoreErrors([&] { numbers = values->SpecialCells(2, 1); });
        ignoreErrors([&] { texts = values->SpecialCells(2, 2); });
        // Numbers that label the figures by members' names (months, years) are member cells.
        if (const sheet::RangeRef labels = memberNumbers(cubeModel, numbers, texts)) {
            // Labels leave the numbers before they join the texts, so no cell is both data and
            // member. If every number was a label, the next check refuses the report.
            numbers = subtractRange(labels, numbers);
            texts = unite(texts, labels);
        }
        if (!numbers) return failed(QStringLiteral("The wizard could not find any data cells in the report range"));
        // The ranges kept for later must lie on the user's sheet, since the copy is about to be
        // removed.
        repDetails_->ReportDataCells = RangeOnWorksheet(userSheet, numbers);
        if (!texts) return failed(QStringLiteral("The wizard could not find any member cells in the report range"));
        repDetails_->ReportMemberCells = RangeOnWorksheet(userSheet, texts);
        // From here on the report range covers just the sorted cells, so blanks inside the user's
        // original selection are no longer part of it.
        repDetails_->ReportRange = unite(repDetails_->ReportDataCells, repDetails_->ReportMemberCells);
        excelApp()->setCutCopyMode(false);
        RemoveSheet(temporary);
        ignoreErrors([&] { userSheet->Activate(); });

        frmProgress& progress = ui::forms(deliverable()).get<frmProgress>();
        progress.NumberOfBars = 1;
        progress.ProgBar1Caption = QStringLiteral("Scan Progress");
        progress.setCaption(QStringLiteral("Scanning Report..."));
        progress.TheControl = this;
        progress.ShowForm();
        ProgressBar* bar = progress.prgBar1;
        bar->setMax(static_cast<double>(cellCount(repDetails_->ReportMemberCells)));
        bar->setValue(0);
        // The lookup fills ReportDims cell by cell, and anyMembersFound afterwards judges the scan
        // by that list alone.
        for (const sheet::RangeRef& cell : cellsOf(repDetails_->ReportMemberCells)) {
            GetCellDimensionDetails(cell);
            if (bar->value() < bar->max()) bar->setValue(bar->value() + 1);
        }
        bar->setValue(bar->max());
        progress.hide();
        doEvents();

        const bool found = anyMembersFound();
        if (!found) refuse(QStringLiteral("The wizard could not find any cells which correspond to members in the cube."));
        // A scan that recognised nothing leaves the flag set, so the scan counts as still to be
        // done.
        rescanNeeded = !found;
        return found;
    }(); });
    return result;
}

// One text can name members of several dimensions, and the cell then joins the area of each. A
// dimension gets its area with the first cell that names it, and later cells widen that area.
// SetMemRange relies on this too when it turns numbers into member cells.
void VmDataImportCtrl::GetCellDimensionDetails(const sheet::RangeRef& aCell) {
    trap(site(this), "Private Sub GetCellDimensionDetails(ByVal aCell As Excel.Range)", [&] {
        const MemberCollection members = membersNamedBy(cubeModel, aCell);
        for (const MemberRef& m : members) {
            const QString dimName = m->Dimension() ? m->Dimension()->name() : QString();
            if (const ReportDimensionAreaRef area = findArea(dimName)) {
                area->DimensionRange = unite(area->DimensionRange, aCell);
            } else {
                auto added = std::make_shared<clsReportDimensionArea>();
                added->DimensionName = dimName;
                added->DimensionRange = aCell;
                repDetails_->ReportDims.append(added);
            }
        }
    });
}

// True if a figure stands anywhere in the cell's row or column. A label in B5 with figures in
// C5:D9 qualifies through row 5; one in A1 does not, as neither row 1 nor column A holds a figure.
bool VmDataImportCtrl::labelsFigures(const sheet::RangeRef& cell) {
    const sheet::RangeRef figures = repDetails_ ? repDetails_->ReportDataCells : nullptr;
    if (!figures || !cell) return false;
    // The cell is carried to the figures' sheet because isect finds nothing across sheets.
    const sheet::RangeRef here = RangeOnWorksheet(figures->Worksheet(), cell);
    return isect(entireRowsOf(here), figures) || isect(entireColumnsOf(here), figures);
}

bool VmDataImportCtrl::anyMembersFound() { return repDetails_ && !repDetails_->ReportDims.isEmpty(); }

// The first area in list order that contains the cell decides, so a cell naming members of two
// dimensions reports the one found earlier. Empty text means no dimension. The cell must lie on
// the same sheet as the areas.
QString VmDataImportCtrl::CellDimension(const sheet::RangeRef& aCell) {
    if (!repDetails_) return QString();
    for (const ReportDimensionAreaRef& area : repDetails_->ReportDims)
        if (isect(area->DimensionRange, aCell)) return area->DimensionName;
    return QString();
}

// Lists the dimensions for which the report gives no sufficient member: those without a cell, and
// those with a single cell that labels no figure. The rows are gathered first and merged into the
// list control afterwards.
void VmDataImportCtrl::SetUpDefaultDimensionList() {
    trap(site(this), "Private Sub SetUpDefaultDimensionList()", [&] {
        struct Listed {
            QString name, member, fullName;
        };
        QList<Listed> listed;
        for (int i = 1; i <= cubeModel->dimensionCount(); ++i) {
            const DimensionRef dim = cubeModel->dimensionAt(i);
            const ReportDimensionAreaRef area = findArea(dim->name());
            // A dimension that the scan never met has no area and counts as zero cells, so it
            // passes both tests below and is listed without a member.
            const long long cells = area ? cellCount(area->DimensionRange) : 0;
            if (area && cells >= 2) continue;
            // One member cell that labels figures of its row or column (the one hotel of the
            // report the cube has, beside others it lacks) shows the dimension in the report.
            if (area && cells == 1 && labelsFigures(area->DimensionRange)) continue;
            Listed row{dim->name(), QString(), QString()};
            // A lone cell that labels no figure, such as a title above the report, still suggests
            // a default: its text is looked up as a caption and narrowed to this dimension. If
            // nothing fits, the row stays without a member for the user to fill.
            if (area && cells == 1) {
                const QString text = textOf(area->DimensionRange);
                const MemberCollection members = cubeModel->memberByCaption(text);
                if (!members.isEmpty()) {
                    const MemberRef picked = GetDimensionMember(members, dim->name());
                    if (picked) {
                        row.member = text;
                        row.fullName = picked->fullPathI();
                    }
                }
            }
            listed << row;
        }
        ListItems& items = lstDefaultMembers->listItems();
        for (const Listed& row : listed) {
            bool present = false;
            // Rows are matched by dimension name and existing ones are left as they are, so a
            // member already chosen survives another call. A caller that wants fresh rows has to
            // clear the list first, as SetMemRange does.
            for (int i = 1; i <= items.count() && !present; ++i) present = items.item(i)->text() == row.name;
            if (present) continue;
            ListItem* item = items.add(-1, QString(), row.name);
            if (!row.member.isEmpty()) {
                item->setSubItem(1, row.member);
                item->setSubItem(2, row.fullName);
            }
        }
        if (items.count() > 0) {
            // Focus can be refused, for instance while the list is hidden, and that must not stop
            // the button from being enabled.
            ignoreErrors([&] { lstDefaultMembers->setFocus(); });
            butDefaultMember->setEnabled(true);
        } else {
            butDefaultMember->setEnabled(false);
        }
    });
}

void VmDataImportCtrl::butDefaultMember_Click() {
    trap(site(this), "Private Sub butDefaultMember_Click()", [&] {
        ListItem* row = lstDefaultMembers->selectedItem();
        if (!row) return;
        const DimensionRef dim = GetDimObject(row->text());
        if (!dim) return;
        frmPickSingleMember& picker = ui::forms(deliverable()).get<frmPickSingleMember>();
        const std::optional<MemberRef> chosen = picker.pick(dim, false);
        // No answer and a null member both leave the row unchanged.
        if (!chosen || !*chosen) return;
        const MemberRef m = *chosen;
        row->setSubItem(1, m->caption());
        // Compared before the path is overwritten in the next statement. Choosing the same member
        // again therefore does not ask for a new report sheet.
        if (row->subItem(2) != m->fullPathI()) reportSheetNeeded = true;
        row->setSubItem(2, m->fullPathI());
    });
}

void VmDataImportCtrl::lstVwDefaultMembers_DblClick() {
    // A double click obeys the button's state, so it does nothing while the button is disabled.
    if (butDefaultMember->enabled()) butDefaultMember_Click();
}

}  // namespace vt::dataimport
