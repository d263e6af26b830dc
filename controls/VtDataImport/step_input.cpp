// Step 3: the choice of route (on the cube page) and, on the file route, the input file through a
// drive, folder and file list with a file type filter. CheckReportDetails brings the report
// route's objects in line with what has changed.

#include "vm_data_import_ctrl.h"

#include "delimited_text.h"
#include "import_private.h"

#include "runtime/drives.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "ui/controls/filelists.h"
#include "ui/controls/lists.h"


namespace vt::dataimport {

using namespace vt::ui;

void VmDataImportCtrl::optnFromFile_Click() {
    // importSource is 0 for the file route and 1 for the report route. CheckReportDetails tests it
    // to decide whether the report objects must be renewed.
    trap(site(this), "Private Sub optnFromFile_Click()", [&] { importSource = 0; });
}

void VmDataImportCtrl::optnFromReport_Click() {
    trap(site(this), "Private Sub optnFromReport_Click()", [&] { importSource = 1; });
}

void VmDataImportCtrl::setupStep3() {
    trap(site(this), "Private Sub setupStep3()", [&] {
        ShowHourglass();
        // A negative index means that no type has been chosen, as on the first visit. Later visits
        // keep the list and the user's choice.
        if (cmbInputFileTypes->listIndex() < 0) {
            cmbInputFileTypes->clear();
            cmbInputFileTypes->addItem(QStringLiteral("Comma Seperated Files (*.csv)"));
            cmbInputFileTypes->addItem(QStringLiteral("Text Files (*.txt)"));
            cmbInputFileTypes->addItem(QStringLiteral("All Files (*.*)"));
            cmbInputFileTypes->setListIndex(0);
        }
        if (FileInput->listCount() > 0 && FileInput->listIndex() < 0) FileInput->setListIndex(0);
        CheckReportDetails();
        UnShowHourglass();
    });
}

void VmDataImportCtrl::cmbInputFileTypes_Click() {
    trap(site(this), "Private Sub cmbInputFileTypes_Click()", [&] {
        const QString item = cmbInputFileTypes->text();
        // The pattern is whatever stands between the brackets of the item. For "Text Files
        // (*.txt)" the bracket is at index 11, the rest from 12 is "*.txt)", and chop removes the
        // closing bracket to leave "*.txt". An item must therefore end with its bracket.
        const qsizetype open = item.indexOf(QLatin1Char('('));
        if (open < 0) return;
        QString pattern = item.mid(open + 1);
        pattern.chop(1);
        FileInput->setPattern(pattern);
        // A new pattern gives a new list, so the first file is selected again if none is.
        FileInput_PathChange();
    });
}

void VmDataImportCtrl::FileInput_PathChange() {
    trap(site(this), "Private Sub FileInput_PathChange()", [&] {
        // With an empty list the index stays negative, which postProcessStep3 refuses.
        if (FileInput->listCount() > 0 && FileInput->listIndex() < 0) FileInput->setListIndex(0);
    });
}

void VmDataImportCtrl::DirInput_Change() {
    trap(site(this), "Private Sub DirInput_Change()", [&] {
        // Remembers the drive as the one to go back to. It is recorded on a folder change, so a
        // drive that could not be opened in DriveInput_Change does not replace it.
        savedDrive = DriveInput->drive();
        FileInput->setPath(DirInput->path());
        // Neither the current folder nor the drive box is needed to list the files, so a failure
        // in one of these two steps is ignored and does not hold up the other.
        ignoreErrors([&] { setCurrentFolder(DirInput->path()); });
        ignoreErrors([&] { DriveInput->setDrive(FileInput->path()); });
    });
}

void VmDataImportCtrl::DriveInput_Change() {
    trap(site(this), "Private Sub DriveInput_Change()", [&] {
        // ignoreErrors returns true when the call failed, for instance for a drive without a disk.
        // The drive box is then put back to the last drive whose folder was shown.
        if (ignoreErrors([&] { DirInput->setPath(DriveInput->drive()); })) {
            refuse(QStringLiteral("The device cannot be accessed."));
            DriveInput->setDrive(savedDrive);
        }
    });
}

void VmDataImportCtrl::postProcessStep3() {
    trap(site(this), "Private Sub postProcessStep3()", [&] {
        if (FileInput->listIndex() < 0) {
            refuse(QStringLiteral("Please select a file to import data from"));
            return;
        }
        QString folder = DirInput->path();
        // The root of a drive already ends with a slash, other folders usually do not: "C:/" stays
        // as it is and "C:/data" becomes "C:/data/".
        if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('/');
        const QString path = folder + FileInput->fileName();
        // A file that cannot be read, or holds nothing but blanks, is refused here.
        DelimitedReader reader(path, QString());
        if (!reader.open()) {
            refuse(QStringLiteral("The file could not be read:\r\r") + path + QStringLiteral("\r\r") + reader.error());
            return;
        }
        // Reading stops at the first line that holds data, so a large file is not read to its end
        // here.
        bool hasData = false;
        QString line;
        while (!hasData && reader.next(line)) hasData = holdsData(line);
        if (!hasData) {
            refuse(QStringLiteral("File does not contain any data"));
            return;
        }
        // Choosing the same path again keeps the line count, the format and the rules. A new path
        // sets inputFileChanged, which setupStep4File uses to drop old rules and which guessFormat
        // clears once it has set the options.
        if (path != inputFilePath) {
            inputFilePath = path;
            inputFileChanged = true;
            lineCountKnown = false;
        }
        stepAccepted = true;
    });
}

void VmDataImportCtrl::CheckReportDetails() {
    trap(site(this), "Private Sub CheckReportDetails()", [&] {
        FreezeExcel();
        ShowHourglass();
        // On the file route all the report work is marked as outdated, so a later switch to the
        // report route starts afresh.
        if (importSource == 0) rescanNeeded = reanalysisNeeded = reportSheetNeeded = true;
        ignoreErrors([&] {
            // This second reference keeps the old details alive while repDetails_ is replaced.
            ReportDetailsRef held = repDetails_;
            if (rescanNeeded) {
                sheet::RangeRef kept;
                // The range the user picked is the one thing carried over to the new details. It
                // has to be fetched before KillReportDetails, and it is taken only if it is still
                // a good range.
                if (held && IsGoodRange(held->ReportRangeOriginal)) kept = held->ReportRangeOriginal;
                KillReportDetails();
                repDetails_ = std::make_shared<clsReportDetails>();
                pendingNewMembers() = std::make_shared<NewMembersCollection>();
                // A null range means that nothing usable was picked, and the new object keeps its
                // own initial state.
                if (kept) repDetails_->ReportRangeOriginal = kept;
            } else if (reanalysisNeeded && held) {
                // Sheets cannot be deleted while the structure of their workbook is protected, so
                // protection is lifted first and put back after the last removal. The local copy
                // makes both tests agree even if the flag changes in between.
                const bool wasProtected = reportWorkbookProtected;
                if (wasProtected) UnProtectWorkBook(held->ReportWorkbook);
                RemoveSheet(held->DataSheet);
                held->DataSheet.reset();
                RemoveSheet(held->DataSheetHidden);
                held->DataSheetHidden.reset();
                RemoveSheet(held->DataSheetHidden2);
                held->DataSheetHidden2.reset();
                if (wasProtected) ProtectWorkBook(held->ReportWorkbook);
                // These ranges came from the earlier analysis and are dropped with its sheets. The
                // details object itself and its original range stay, unlike in the rescan branch.
                held->RecordsToProcessRange.reset();
                held->RecordsNOTToProcessRange.reset();
                held->CalculatedCellsRange.reset();
                TheReportSheet.reset();
            }
        });
        // Errors above are swallowed by ignoreErrors, so the hourglass and the frozen screen are
        // released after a failed clean-up too.
        UnShowHourglass();
        UnFreezeExcel();
    });
}

}  // namespace vt::dataimport
