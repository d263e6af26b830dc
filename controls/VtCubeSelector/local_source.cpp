// The local source (tab 1): a cube file picked with the drive, folder and file lists. cubeName is
// the folder's path, a separator and the chosen file's name (the folder path ending in the
// separator while no file is chosen).

#include "controls/VtCubeSelector/selector_private.h"
#include "controls/VtCubeSelector/vm_cube_selector_ctrl.h"
#include "runtime/drives.h"
#include "ui/controls/filelists.h"
#include "ui/controls/lists.h"
#include "ui/msgbox.h"

namespace vt::cubeselector {

void VmCubeSelectorCtrl::fillLocal() {
    // The file types, the first time only: afterwards an entry stays chosen.
    if (cmbInputFileTypes->listIndex() < 0) {
        cmbInputFileTypes->clear();
        cmbInputFileTypes->addItem(QStringLiteral("CUB Files (*.cub)"));
        cmbInputFileTypes->addItem(QStringLiteral("All Files (*.*)"));
        cmbInputFileTypes->setListIndex(0);
    }
    if (FileInput->listCount() > 0 && FileInput->listIndex() < 0) FileInput->setListIndex(0);
}

void VmCubeSelectorCtrl::cmbInputFileTypes_Click() {
    trap({deliverable(), kModule, this}, "Private Sub cmbInputFileTypes_Click()", [&] {
        // "CUB Files (*.cub)" gives the pattern "*.cub": the text inside the parentheses.
        const QString text = cmbInputFileTypes->text();
        const int open = static_cast<int>(text.indexOf(QLatin1Char('(')));
        if (open < 0) return;
        const QString part = text.mid(open);
        FileInput->setPattern(part.mid(1, part.size() - 2));
    });
}

void VmCubeSelectorCtrl::FileInput_Click() {
    trap({deliverable(), kModule, this}, "Private Sub FileInput_Click()", [&] {
        if (FileInput->listCount() > 0 && FileInput->listIndex() < 0) FileInput->setListIndex(0);
        const QString folder = DirInput->path();
        cubeName_ = folder + (folder.endsWith(kPathSeparator) ? QString() : kPathSeparator) + FileInput->fileName();
    });
}

void VmCubeSelectorCtrl::DirInput_Change() {
    trap({deliverable(), kModule, this}, "Private Sub DirInput_Change()", [&] {
        lastDrive_ = DriveInput->drive();
        FileInput->setPath(DirInput->path());
        setCurrentFolder(DirInput->path());
        FileInput_Click();
    });
}

void VmCubeSelectorCtrl::DriveInput_Change() {
    trap({deliverable(), kModule, this}, "Private Sub DriveInput_Change()", [&] {
        // The folder list follows the drive (to that drive's current folder), which runs the folder
        // step; a drive that cannot be read leaves the folder list where it was.
        if (!ignoreErrors([&] { DirInput->setPath(DriveInput->drive()); })) return;
        ui::MsgBox(QStringLiteral("The device cannot be accessed."), ui::vbOKOnly + ui::vbSystemModal + ui::vbMsgBoxSetForeground,
                   QStringLiteral("Error"));
        // Back to the drive the folder list last showed; before any folder was shown, to the drive
        // of the folder the list shows now.
        DriveInput->setDrive(lastDrive_.isEmpty() ? driveOf(DirInput->path()) : lastDrive_);
    });
}

}  // namespace vt::cubeselector
