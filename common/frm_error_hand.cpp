/*
 * Gathers what is known about a failure, asks the user what they were doing, and leaves a log
 * entry and, unless the report was mailed, a zip to send by hand. Loading comes first: it takes
 * the screen picture, reads the application folder and finds out whether mail works. Closing then
 * insists on a description, writes the log, packs the files and starts the restarter. Most steps
 * that can fail run inside ignoreErrors, so that one failure does not keep the later steps from
 * running.
 */
#include "common/frm_error_hand.h"

#include "common/registry.h"
#include "runtime/clock.h"
#include "runtime/drives.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/process.h"
#include "runtime/tempfiles.h"
#include "runtime/trap.h"
#include "tools/VtCompress/zk_zip_files.h"
#include "ui/desktop.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/windows.h"

#include <QApplication>
#include <QStyle>

namespace vt::common {

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be visible in this file only.
const QString kDefaultSupportMailbox = QStringLiteral("support@vantrel.example");

namespace {

const QString kDefaults = QStringLiteral("Software\\Vantrel\\Defaults");

}  // namespace

QString supportMailbox() {
    Variant value;
    fReadValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("SupportMailbox"), QStringLiteral("S"), Variant(QString()),
               value);
    // Trimming comes before the test, so a setting of nothing but spaces also falls back to the
    // default.
    const QString mailbox = value.toString().trimmed();
    return mailbox.isEmpty() ? kDefaultSupportMailbox : mailbox;
}

namespace {

QImage icon(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which).pixmap(32, 32).toImage();
}

}  // namespace

QString frmErrorHand::folderSetting(const QString& name) {
    Variant value;
    fReadValue(QStringLiteral("HKCU"), kDefaults, name, QStringLiteral("S"), Variant(QString()), value);
    QString dir = value.toString();
    // Callers append names straight to the result, so "C:/Vt" has to become "C:/Vt/". The empty
    // test must stay first, because back() needs at least one character.
    if (!dir.isEmpty() && !isPathSeparator(dir.back())) dir += QLatin1Char('/');
    return dir;
}

frmErrorHand::frmErrorHand(ui::FormSet* set) : Form(set, QStringLiteral("frmErrorHand")) {}

void frmErrorHand::build() {
    setCaption(QStringLiteral("Unexpected Error"));
    setBorderStyle(ui::vbFixedDialog);
    setStartUpPosition(ui::vbStartUpScreen);
    resizeClient(6600, 5220);

    add(Image2, {120, 120, 480, 480})->setPicture(icon(QStyle::SP_MessageBoxCritical));
    add(Label1, {780, 120, 5700, 660})
        ->setCaption(QStringLiteral("An unexpected application error has occurred. In order to correct the error, "
                                    "we need to restart Excel."));
    Label1->setWordWrap(true);
    add(lblWhatDoing, {120, 900, 6360, 450})
        ->setCaption(QStringLiteral("Please enter a description of what you where doing at the time of the error."));
    lblWhatDoing->setWordWrap(true);
    add(edtWhatDoing, {120, 1380, 6360, 1095});
    edtWhatDoing->setMultiLine(true);
    edtWhatDoing->setScrollBars(2);
    add(chkEmailStore, {120, 2580, 3600, 255})->setCaption(QStringLiteral("Attach supporting files"));
    // Both boxes start ticked, and makeReportZip tests for 1, so the files go along unless the
    // user clears a box.
    chkEmailStore->setValue(1);
    add(chkAttachScreen, {120, 2880, 3600, 255})->setCaption(QStringLiteral("Attach screen image"));
    chkAttachScreen->setValue(1);
    add(Image3, {120, 3240, 480, 480})->setPicture(icon(QStyle::SP_MessageBoxInformation));
    add(lblInfo, {780, 3240, 5700, 660})
        ->setCaption(QStringLiteral("Attaching supporting files will enable us to more easily reproduce and correct "
                                    "this error. These files do not contain any of the data you have stored in your "
                                    "cubes."));
    lblInfo->setWordWrap(true);
    add(butEMail, {120, 4020, 3120, 375})->setCaption(QStringLiteral("E-Mail Error Report to Vantrel"));
    add(butClose, {3360, 4020, 3120, 375})->setCaption(QStringLiteral("Close Excel"));
    add(Label2, {120, 4560, 6360, 450})
        ->setCaption(QStringLiteral("You will be given the opportunity to save any open workbooks before the restart."));
    Label2->setWordWrap(true);
    // Never seen: this control only holds the screen capture between taking it and saving it.
    add(Image1, {0, 0, 0, 0})->setVisible(false);

    butClose->Click = [this] { butClose_Click(); };
    butEMail->Click = [this] { butEMail_Click(); };
}

const DeliverableInfo& frmErrorHand::info() const {
    // Stands in until setDeliverable has been called; it is static because the function returns a
    // reference that must outlive the call.
    static const DeliverableInfo none;
    return deliverable_ ? deliverable_->info() : none;
}

QString frmErrorHand::title() const { return info().projectName; }

ErrorFacts frmErrorHand::facts() const {
    // The values are matched by position, so this order must follow the members of ErrorFacts.
    // Swapping two of the strings would still compile and put them under the wrong labels.
    return ErrorFacts{errModName, errProcName, VtErrDescription, VtErrNumber, VtErrSource, VtErrLastDllError};
}

QString frmErrorHand::screenShotPath() const { return appDir_ + QStringLiteral("Error Logs/screenShot.bmp"); }

// The check boxes matter beyond mail: even when disabled, their values still decide what
// makeReportZip attaches.
void frmErrorHand::enableMailGroup(bool enabled) {
    chkEmailStore->setEnabled(enabled);
    lblInfo->setEnabled(enabled);
    chkAttachScreen->setEnabled(enabled);
    Image3->setEnabled(enabled);
    butEMail->setEnabled(enabled);
}

void frmErrorHand::Form_Load() {
    ui::Screen::setMousePointer(ui::vbHourglass);
    // A picture that cannot be taken leaves the holder empty; the report goes on without it.
    ignoreErrors([&] { Image1->setPicture(ui::captureScreen()); });
    appDir_ = folderSetting(QStringLiteral("ApplicationDir"));
    // Without an application folder the capture stays in Image1 and no file is written.
    if (!appDir_.isEmpty()) {
        ignoreErrors([&] { makeFolder(appDir_ + QStringLiteral("Error Logs")); });
        if (!Image1->picture().isNull())
            ignoreErrors([&] { ui::savePictureBmp(Image1->picture(), screenShotPath()); });
    }
    ui::Screen::setMousePointer(ui::vbDefault);
    // Zero releases a drawing lock that the interrupted code may have left on, which could keep
    // windows from repainting.
    ui::LockWindowUpdate(0);
    butEMail->setDefault(true);

    ui::MailService& mail = ui::mailService();
    // This sign-on is only a probe: a success is signed off again at once, and a failure disables
    // the mail controls.
    if (!mail.signOn(QStringLiteral("Vantrel Tessivo Error"))) {
        enableMailGroup(false);
        return;
    }
    mail.signOff();
    enableMailGroup(true);
    reportMailed_ = false;
}

// Returns true after telling the user, so the caller simply leaves and the form stays open for
// another try.
bool frmErrorHand::descriptionMissing() {
    if (!edtWhatDoing->text().trimmed().isEmpty()) return false;
    ui::MsgBox(QStringLiteral("Please enter a brief description of what you were doing prior to this fatal error"),
               ui::vbOKOnly + ui::vbSystemModal + ui::vbMsgBoxSetForeground, title());
    return true;
}

QString frmErrorHand::newZipPath() {
    QString path = newTempFile();
    ignoreErrors([&] { deleteFile(path); });
    // Relies on the temporary name ending in a three-letter extension: "ab12.tmp" is cut to
    // "ab12." and becomes "ab12.zip".
    path.chop(3);
    return path + QStringLiteral("zip");
}

bool frmErrorHand::makeReportZip(const QString& zipPath, const QString& logPath) {
    ZkZipFiles zip;
    zip.setZipFileName(zipPath);
    // The store and the capture both lie under appDir_, so when that is empty only the log can be
    // packed, whatever the boxes say.
    if (chkEmailStore->value() == 1 && !appDir_.isEmpty()) zip.AddFile(appDir_ + QStringLiteral("Vantrel.vts"));
    if (chkAttachScreen->value() == 1 && !appDir_.isEmpty()) zip.AddFile(screenShotPath());
    if (!logPath.isEmpty()) zip.AddFile(logPath);
    zip.MakeZipFile();
    return fileExists(zipPath);
}

void frmErrorHand::butClose_Click() {
    if (descriptionMissing()) return;
    // Two settings name two places: the log, the kept zip and the restarter belong under
    // "Installed", the store and the screen capture under "ApplicationDir".
    const QString installDir = folderSetting(QStringLiteral("Installed"));
    appDir_ = folderSetting(QStringLiteral("ApplicationDir"));
    const QString logFolder = installDir + QStringLiteral("Error Logs");
    const QString logPath = installDir + QStringLiteral("Error Logs/VtError.log");
    const QString systemDir = installDir + QStringLiteral("System");

    // The log is the one record of the failure: its folder is made when it is missing.
    if (!folderExists(logFolder)) ignoreErrors([&] { makeFolder(logFolder); });
    // The entry is written before the zip is made, so that the packed log already includes this
    // failure.
    ignoreErrors([&] {
        appendToErrorLog(logPath, errorLogBlock(info(), facts(), edtWhatDoing->text(), now()));
    });

    if (!reportMailed_) {
        // newZipPath can raise; the outer guard drops the rest of the packing in that case and
        // still lets the restart go ahead.
        ignoreErrors([&] {
            const QString zipPath = newZipPath();
            ignoreErrors([&] { setCurrentFolder(systemDir); });
            const bool zipped = makeReportZip(zipPath, logPath);
            const QString kept = joinPath(logFolder, lastComponent(zipPath));
            // The rename is tried only when a zip exists, and the message below appears only if it
            // succeeded, so the user is not sent to a file that was never moved.
            const bool moved = zipped && !ignoreErrors([&] { renameFile(zipPath, kept); });
            // Deleted only after packing, since makeReportZip adds the capture from this path.
            ignoreErrors([&] { deleteFile(screenShotPath()); });
            if (moved)
                ui::MsgBox(QStringLiteral("Please email the file '") + kept + QStringLiteral("' to ") +
                               supportMailbox() + QStringLiteral(".\r\nIt will help us to more easily correct the "
                                                                "problem that caused this error"),
                           ui::vbOKOnly + ui::vbInformation + ui::vbSystemModal + ui::vbMsgBoxSetForeground,
                           QStringLiteral("Information"));
        });
    }

    // Reached even if logging or packing failed; the restarter is launched before the form
    // unloads.
    createProcess(joinPath(systemDir, QStringLiteral("VtRestart.exe")), QString(), systemDir);
    doEvents();
    unload();
}

}  // namespace vt::common
