/*
 * Lets the user settle on a data directory by drive list, folder list or typed path. The three
 * controls feed one another: a new drive sets the folder list, the folder list sets the text box,
 * and OK reads only the text box. The process's current folder follows the selection and serves as
 * the base for a name typed without a path. CurrentDirectory changes only at the end of a
 * successful OK, so each early return leaves the caller's proposal intact.
 */
#include "addin/frm_get_app_dir.h"

#include "addin/shell_context.h"
#include "runtime/drives.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/trap.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

#include <QDir>

namespace vt::vtmain {

namespace {

constexpr const char* kModule = "frmGetAppDir.frm";
// The form itself is topmost, so its message boxes need these flags to appear above it.
constexpr int kInFront = ui::vbSystemModal + ui::vbMsgBoxSetForeground;
const QString kTwoLines = QStringLiteral("\r\r");

// An absolute form of a path as the file layer finds it (relative paths against the current folder).
QString absolute(const QString& path) { return resolvePath(QDir(currentFolder()).absoluteFilePath(toSlashes(path))); }

}  // namespace

void frmGetAppDir::build() {
    setCaption(QStringLiteral("Select Application Directory"));
    setBorderStyle(ui::vbFixedDialog);
    setMinButton(false);
    setMaxButton(false);
    setStartUpPosition(ui::vbStartUpScreen);
    resizeClient(4215, 5175);
    add(lblInfo, {120, 120, 3975, 480})->setWordWrap(true);
    add(Frame1, {120, 600, 3975, 3975});
    add(Drive1, {120, 240, 3735, 315}, Frame1);
    add(Dir1, {120, 600, 3735, 2790}, Frame1);
    add(txtPath, {120, 3480, 3735, 375}, Frame1);
    add(cmdOk, {2520, 4680, 1575, 375})->setCaption(QStringLiteral("&OK"));

    Drive1->Change = [this] { Drive1_Change(); };
    Dir1->Change = [this] { Dir1_Change(); };
    txtPath->Change = [this] { txtPath_Change(); };
    cmdOk->Click = [this] { cmdOk_Click(); };
}

void frmGetAppDir::Form_Load() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Load()", [&] {
        lblInfo->setCaption(QStringLiteral("To use Vantrel Tessivo please specify a directory to store all your data in."));
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    });
}

// Sets up the lists from the proposal, then blocks in the modal show. A blank proposal leaves the
// drive and folder lists as they are.
void frmGetAppDir::ShowForm() {
    trap({deliverable(), kModule, this}, "Public Sub ShowForm()", [&] {
        if (!CurrentDirectory.trimmed().isEmpty()) {
            const QString proposed = QDir(currentFolder()).absoluteFilePath(toSlashes(CurrentDirectory));
            Drive1->setDrive(driveOf(proposed));
            lastDrive_ = Drive1->drive();
            // Setting the path fails when the proposed folder does not exist; the list then opens
            // at the nearest existing folder above it.
            if (ignoreErrors([&] { Dir1->setPath(CurrentDirectory); })) Dir1->setPath(shortenDir(proposed));
        }
        lastDrive_ = Drive1->drive();
        // Filled in last because the Change handlers of both lists write to this box. A proposed
        // folder that does not exist yet therefore still appears in full.
        txtPath->setText(CurrentDirectory);
        show(ui::vbModal);
    });
}

// Climbs one parent at a time until a folder exists. If only C:\Data exists, C:\Data\New\Sub is
// tried first, then C:\Data\New, and C:\Data is returned. When there is no parent left, or a root
// is its own parent, the drive of the original path is returned, which also ends the loop.
QString frmGetAppDir::shortenDir(const QString& dir) {
    QString shorter = dir;
    while (!DirExists(shorter)) {
        const QString parent = parentFolder(shorter);
        if (parent.isEmpty() || parent == shorter) return driveOf(dir);
        shorter = parent;
    }
    return shorter;
}

void frmGetAppDir::Drive1_Change() {
    trap({deliverable(), kModule, this}, "Private Sub Drive1_Change()", [&] {
        const QString drive = Drive1->drive();
        onError(
            [&] {
                // This step comes first because it raises the error for a drive that cannot be
                // read. The text box, lastDrive_ and the current drive are then still unchanged.
                Dir1->setPath(drive);
                txtPath->setText(Dir1->path());
                lastDrive_ = drive;
                setCurrentDrive(drive);
            },
            [&](const VtError&) {
                ui::MsgBox(drive + QStringLiteral(" is not accessible."), ui::vbExclamation + ui::vbOKOnly + kInFront,
                           QStringLiteral("Invalid Drive"));
                // lastDrive_ is updated only after a successful change, so this returns the list
                // to the last drive that worked.
                Drive1->setDrive(lastDrive_);
            });
    });
}

void frmGetAppDir::Dir1_Change() {
    trap({deliverable(), kModule, this}, "Private Sub Dir1_Change()", [&] {
        txtPath->setText(Dir1->path());
        // Makes the picked folder the base for a single name typed afterwards.
        setCurrentFolder(Dir1->path());
    });
}

void frmGetAppDir::txtPath_Change() {
    // The tooltip shows the whole path when it is wider than the box.
    trap({deliverable(), kModule, this}, "Private Sub txtPath_Change()",
         [&] { txtPath->setToolTipText(txtPath->text()); });
}

void frmGetAppDir::cmdOk_Click() {
    trap({deliverable(), kModule, this}, "Private Sub cmdOk_Click()", [&] {
        const QString invalid = QStringLiteral("Invalid Directory");
        if (txtPath->text().trimmed().isEmpty()) {
            ui::MsgBox(QStringLiteral("No directory has been selected."), ui::vbOKOnly + kInFront, invalid);
            return;
        }
        // dodgyDirectory: a path the file layer cannot even list.
        QStringList listed;
        // Sorts the input three ways: an error means an unusable path, an empty list leads to the
        // branch that creates a folder, and any entry leads to the checks for an existing path.
        if (ignoreErrors([&] {
                checkPathCharacters(txtPath->text());
                listed = dirList(txtPath->text(), dirFolders);
            })) {
            ui::MsgBox(QStringLiteral("The specified path contains invalid characters. Please try again."),
                       ui::vbOKOnly + kInFront, invalid);
            return;
        }
        if (!listed.isEmpty()) {
            const QString path = absolute(txtPath->text());
            // The listing can match a file too, so a match alone does not prove that the path is a
            // directory.
            if (!DirExists(path)) {
                ui::MsgBox(QStringLiteral("The specified path is a file, not a directory. Please choose another one"),
                           ui::vbOKOnly + kInFront, invalid);
                return;
            }
            if (isReadOnly(path)) {
                ui::MsgBox(QStringLiteral("The selected path is read only. Please choose another one"),
                           ui::vbOKOnly + kInFront, invalid);
                return;
            }
            // The folder is entered and then read back, so the question shows the full path as the
            // system holds it. This happens before the user answers, so No leaves the current
            // folder changed.
            setCurrentFolder(path);
            const QString current = currentFolderOf(driveOf(path));
            if (ui::MsgBox(QStringLiteral("You have chosen the following directory to store your application data: ") +
                               kTwoLines + current + kTwoLines + QStringLiteral("Continue?"),
                           ui::vbYesNo + ui::vbQuestion + kInFront, QStringLiteral("Confirm Directory")) == ui::vbNo)
                return;
            // The folder the user confirmed, in full (a relative name would move with the current folder).
            txtPath->setText(current);
        } else {
            // realDirectory: a single name is a new folder in the current one.
            const QString typed = txtPath->text();
            const bool hasSeparator = typed.contains(QLatin1Char('\\')) || typed.contains(QLatin1Char('/')) ||
                                      typed.contains(QLatin1Char(':'));
            // With C:\Work as the current folder, typing Sales becomes C:\Work\Sales. Text
            // containing a slash, backslash or colon is kept as typed.
            if (!hasSeparator) txtPath->setText(joinPath(currentFolder(), typed));
            if (ui::MsgBox(QStringLiteral("You have chosen the following directory to store your application data: ") +
                               kTwoLines + txtPath->text() + kTwoLines +
                               QStringLiteral("This directory will be created. Continue?"),
                           ui::vbYesNo + ui::vbQuestion + kInFront, QStringLiteral("Confirm Directory")) == ui::vbNo)
                return;
            if (ignoreErrors([&] { makeFolder(txtPath->text()); })) {
                ui::MsgBox(QStringLiteral("Cannot create the specified directory. Check for invalid characters and try again"),
                           ui::vbOKOnly + kInFront, QStringLiteral("Create directory"));
                return;
            }
            txtPath->setText(absolute(txtPath->text()));
        }
        // Copied before unload, since the caller reads this field once ShowForm returns.
        CurrentDirectory = txtPath->text();
        unload();
    });
}

void frmGetAppDir::Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) {
    trap({deliverable(), kModule, this}, "Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)", [&] {
        // Only the close box asks here; the unload after OK passes straight through, its directory
        // being confirmed already. Setting Cancel to 1 keeps the dialog open.
        if (UnloadMode != ui::vbFormControlMenu) return;
        if (ui::MsgBox(QStringLiteral("The following directory will be used to store your application data:") + kTwoLines +
                           CurrentDirectory + kTwoLines + QStringLiteral("Continue?"),
                       ui::vbOKCancel + ui::vbQuestion + kInFront, QStringLiteral("Confirm Directory")) == ui::vbCancelButton)
            Cancel = 1;
    });
}

}  // namespace vt::vtmain
