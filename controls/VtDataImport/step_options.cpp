// The load options of the last step of either route: the error log and what a bad record does,
// the audit file, how the data is written into the cube, and (file route) how many records to
// load. The two routes have twin controls that behave alike. An error log outside the application
// folder (one a profile named) is written only once the user has chosen it in this run of the
// wizard, and neither a file the application keeps nor the file being loaded ever is; the load
// asks for another file first (logFileAccepted).

#include "vm_data_import_ctrl.h"

#include "frm_view_audit.h"
#include "frm_view_error.h"
#include "import_private.h"
#include "log_target.h"

#include "ui/controls/basic.h"
#include "ui/controls/commondialog.h"
#include "ui/controls/lists.h"
#include "ui/msgbox.h"

#include <algorithm>

namespace vt::dataimport {

using namespace vt::ui;

// Shows the wizard's stored choices in the controls of one route. Handlers of these controls write
// the same fields back, so the order of the steps and the copies taken here matter.
void VmDataImportCtrl::setupOptions(bool reportRoute) {
    trap(site(this), reportRoute ? "Private Sub setupStep6()" : "Private Sub setupStep7()", [&] {
        ShowHourglass();
        // Ends the hourglass on each way out, including the early return of the report route and
        // an exception.
        struct End {
            VmDataImportCtrl* c;
            ~End() { c->UnShowHourglass(); }
        } end{this};
        const OptionControls o = optionControls(reportRoute);
        o.errorPath->setText(errorLogPath);
        o.errorPath->setToolTipText(errorLogPath);
        o.onError->setListIndex(onErrorChoice);
        o.errorLog->setValue(doErrorLog);
        errorLogClick(reportRoute);
        o.audit->setValue(doAuditLog);
        // Copied first because dataChoiceClick rewrites all four fields; read from the fields, a
        // later turn could see a flag that an earlier radio button had cleared.
        const bool flags[] = {initCube, overwriteData, appendData, reverseData};
        for (int i = 0; i < 4; ++i)
            if (flags[i]) o.data[i]->setValue(true);
        if (reportRoute) return;
        const int keep = recordsToProcess;
        chkProcessAll->setValue(processAll);
        chkProcessAll_Click();
        // With processAll 0 the handler above only enables the box and leaves its text, so the
        // kept count goes in here; with 1 the handler has written the full count.
        if (processAll == 0) edtRecords->setText(QString::number(keep));
    });
}

void VmDataImportCtrl::errorLogClick(bool reportRoute) {
    trap(site(this), reportRoute ? "Private Sub chkErrorReports_Click()" : "Private Sub chkErrorLog_Click()", [&] {
        const OptionControls o = optionControls(reportRoute);
        // Choice 0 ignores errors and must have a log, so clearing the tick is refused and the box
        // goes back to 1.
        if (o.errorLog->value() == 0 && onErrorChoice == 0) {
            refuse(QStringLiteral("You must specify an error log file when ignoring errors."));
            o.errorLog->setValue(1);
        }
        doErrorLog = o.errorLog->value();
        o.errorPath->setEnabled(doErrorLog == 1);
        o.browse->setEnabled(doErrorLog == 1);
    });
}

void VmDataImportCtrl::errorChoiceClick(bool reportRoute) {
    trap(site(this), reportRoute ? "Private Sub cmbErrorReports_Click()" : "Private Sub cmbError_Click()", [&] {
        const OptionControls o = optionControls(reportRoute);
        onErrorChoice = o.onError->listIndex();
        if (onErrorChoice == 0) o.errorLog->setValue(1);
    });
}

// Takes over what the user types without a check and without touching chosenLogPath_, so a newly
// typed path outside the application folder still has to be picked in the dialog of
// logFileAccepted.
void VmDataImportCtrl::errorLogChange(bool reportRoute) {
    trap(site(this), reportRoute ? "Private Sub edtErrorLogReports_Change()" : "Private Sub edtErrorLog_Change()", [&] {
        const OptionControls o = optionControls(reportRoute);
        errorLogPath = o.errorPath->text();
        o.errorPath->setToolTipText(errorLogPath);
    });
}

void VmDataImportCtrl::browseLog(bool reportRoute) {
    trap(site(this), reportRoute ? "Private Sub cmderrorReports_Click()" : "Private Sub butBrowse_Click()", [&] {
        const QString chosen = GetLogFile();
        // Empty stands for a cancel, for a name without a three-letter extension and for the
        // current file picked again; in all three the path shown stays.
        if (chosen.isEmpty()) return;
        const OptionControls o = optionControls(reportRoute);
        errorLogPath = chosen;
        o.errorPath->setText(chosen);
        o.errorPath->setToolTipText(chosen);
    });
}

// Looks only at the last four characters, in lower case: Sales.CUB gives .cub and is refused,
// Error.log passes. A name shorter than four characters is compared whole and passes.
bool VmDataImportCtrl::acceptableLogPath(const QString& path) {
    const QString ext = path.right(4).toLower();
    return !(ext == QLatin1String(".vts") || ext == QLatin1String(".vtc") || ext == QLatin1String(".cub") ||
             ext == QLatin1String(".vtf"));
}

std::optional<QString> VmDataImportCtrl::askLogFile() {
    cdlLogFile->setFilter(QStringLiteral("Log files (*.log)|*.log|Text (*.txt)|*.txt"));
    cdlLogFile->setDialogTitle(QStringLiteral("Select error log file..."));
    cdlLogFile->setFileName(errorLogPath);
    cdlLogFile->setCancelError(true);
    // CancelError goes back to false on return and also when another dialog error is thrown on.
    struct Restore {
        CommonDialog* d;
        ~Restore() { d->setCancelError(false); }
    } restore{cdlLogFile.get()};
    bool cancelled = false;
    onError([&] { cdlLogFile->showOpen(); },
            [&](const VtError& e) {
                if (e.number() != err::CancelSelected) throw e;
                cancelled = true;
            });
    if (cancelled) return std::nullopt;
    return cdlLogFile->fileName();
}

// Asks until a file is acceptable or the user gives up. The test for the file being loaded comes
// before the shortcut for the current path, so picking that file again cannot mark it as chosen.
QString VmDataImportCtrl::GetLogFile() {
    for (;;) {
        const std::optional<QString> name = askLogFile();
        if (!name) return QString();
        // The file being loaded would grow under the load as it is read.
        if (importSource == 0 && !name->isEmpty() && logTarget(*name, storeFolder, inputFilePath).inputFile) {
            refuse(QStringLiteral("This file is the file being loaded and cannot be its error log. Please select a different one."));
            continue;
        }
        // Chosen again, the current file is the user's choice too.
        if (*name == errorLogPath) {
            chosenLogPath_ = *name;
            return QString();
        }
        // The dot must be fourth from the end: Error.log passes, Error.text has a t there and ends
        // the question without a message. The length test also keeps the index from going below
        // zero.
        if (name->size() < 4 || name->at(name->size() - 4) != QLatin1Char('.')) return QString();
        // The store, cube and fact files are never written to as a log, in any letter case.
        if (!acceptableLogPath(*name)) {
            refuse(QStringLiteral("Not a valid file extension. Please select a different one."));
            continue;
        }
        // Nor any other file the application keeps, whatever its name or the links to it.
        if (logTarget(*name, storeFolder).applicationFile) {
            refuse(QStringLiteral("This file is one of the application's own files and cannot be an error log. Please "
                                  "select a different one."));
            continue;
        }
        chosenLogPath_ = *name;
        return *name;
    }
}

// Checks the path shown and, while it is refused, asks for another, which the next turn checks in
// full. The result stays false unless a path passes, so giving up means no.
bool VmDataImportCtrl::logFileAccepted(bool reportRoute) {
    bool accepted = false;
    trap(site(this), "Private Function logFileAccepted() As Boolean", [&] {
        const OptionControls o = optionControls(reportRoute);
        QString path = o.errorPath->text();
        for (;;) {
            const LogTarget target = logTarget(path, storeFolder, reportRoute ? QString() : inputFilePath);
            const bool chosen = !chosenLogPath_.isEmpty() && writtenPath(chosenLogPath_) == target.path;
            QString why;
            // The first reason that applies is the one shown. A choice by the user lifts only the
            // last one: a chosen file that cannot be made, belongs to the application or is being
            // loaded is still refused.
            if (!target.canBeMade)
                why = QStringLiteral("The error log file cannot be created :  \r\r");
            else if (target.applicationFile)
                why = QStringLiteral("The error log file is one of the application's own files :  \r\r");
            else if (target.inputFile)
                why = QStringLiteral("The error log file is the file being loaded :  \r\r");
            else if (!target.inside && !chosen)
                why = QStringLiteral("The error log file lies outside the application folder :  \r\r");
            if (why.isEmpty()) {
                accepted = true;
                return;
            }
            MsgBox(why + path + QStringLiteral("\r\rPlease select the error log file to use for this data load."),
                   kRefusalStyle, QStringLiteral("Error"));
            std::optional<QString> name;
            for (;;) {
                name = askLogFile();
                if (!name || name->isEmpty()) return;
                if (acceptableLogPath(*name)) break;
                refuse(QStringLiteral("Not a valid file extension. Please select a different one."));
            }
            // Recorded before the next check, so that a file outside the folder now counts as
            // chosen.
            chosenLogPath_ = *name;
            errorLogPath = *name;
            o.errorPath->setText(*name);
            o.errorPath->setToolTipText(*name);
            path = *name;
        }
    });
    return accepted;
}

// The number which runs from 0 to 3 and picks the procedure name, the radio button and the flag
// alike. The other three flags are cleared, so 2 can leave only appendData true.
void VmDataImportCtrl::dataChoiceClick(int which, bool reportRoute) {
    static const char* procedures[2][4] = {
        {"Private Sub radInitialize_Click()", "Private Sub radOverwrite_Click()", "Private Sub radAppend_Click()",
         "Private Sub radReverse_Click()"},
        {"Private Sub radInitializeReports_Click()", "Private Sub radOverwriteReports_Click()",
         "Private Sub radAppendReports_Click()", "Private Sub radReverseReports_Click()"}};
    trap(site(this), procedures[reportRoute ? 1 : 0][which], [&] {
        const OptionControls o = optionControls(reportRoute);
        bool* flags[] = {&initCube, &overwriteData, &appendData, &reverseData};
        for (int i = 0; i < 4; ++i) *flags[i] = i == which ? o.data[i]->value() : false;
    });
}

void VmDataImportCtrl::chkProcessAll_Click() {
    trap(site(this), "Private Sub chkProcessAll_Click()", [&] {
        processAll = chkProcessAll->value();
        const bool all = processAll == 1;
        lblNumToProcess->setEnabled(!all);
        edtRecords->setEnabled(!all);
        // With 101 lines and a heading row the text becomes 100; edtRecords_Change lowers it if
        // the start row leaves fewer.
        if (all) edtRecords->setText(QString::number(headerRow ? inputLineCount - 1 : inputLineCount));
    });
}

void VmDataImportCtrl::edtRecords_Change() {
    trap(site(this), "Private Sub edtRecords_Change()", [&] {
        const QString t = edtRecords->text().trimmed();
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (t.isEmpty() || !ok) return;
        // Rows count from 1. With 11 lines and start row 1 the limit is 11, less 1 for the heading
        // row, so 10; with start row 3 it is 9, as the heading is already left out.
        qlonglong most = inputLineCount - startRow + 1;
        if (headerRow && startRow == 1) --most;
        if (n > most) {
            // The new text raises its own change, and that run stores the count; this one must not
            // store the larger number.
            edtRecords->setText(QString::number(most));
            return;
        }
        // Parsed as 64 bits, so it is brought into int range before the cast: -3000000000 becomes
        // INT32_MIN instead of wrapping.
        recordsToProcess = static_cast<int>(std::clamp<qlonglong>(n, INT32_MIN, INT32_MAX));
    });
}

void VmDataImportCtrl::butViewAudit_Click() {
    trap(site(this), "Private Sub butViewAudit_Click()", [&] { ui::forms(deliverable()).get<frmViewAudit>().ShowForm(); });
}

void VmDataImportCtrl::butViewError_Click() {
    trap(site(this), "Private Sub butViewError_Click()", [&] { ui::forms(deliverable()).get<frmViewError>().show(vbModal); });
}

}  // namespace vt::dataimport
