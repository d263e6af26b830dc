// The highlighted cube in the documentation window, the highlighted audit trail in its window, and
// the application's last autosave: its description and its restore into the store.

#include "controls/VtAppOrganizer/organizer_private.h"
#include "controls/VtAppOrganizer/organizer_windows.h"
#include "controls/VtAppOrganizer/vm_app_organizer_ctrl.h"

#include "common/excel_app.h"
#include "common/global.h"
#include "model/cube.h"
#include "runtime/files.h"
#include "ui/controls/listview.h"
#include "ui/controls/richtext.h"
#include "ui/latebound.h"

#include <QFile>

namespace vt::organizer {

using namespace vt::ui;

namespace {

const QString kAutosaveFile = QStringLiteral("Autosave.vtc");
const QString kLastAutosave = QStringLiteral("Last Autosave");

// Removes a temporary file on every way out.
struct TempFile {
    QString path;
    ~TempFile() {
        // Removing a file the command has already deleted is harmless: QFile::remove just returns
        // false.
        if (!path.isEmpty()) QFile::remove(path);
    }
};

}  // namespace

// Copies the highlighted cube out of the store into a temporary file, loads a Cube from it, and
// hands that object with the store path and Excel to the documentation control. Returns quietly
// unless a cube is highlighted.
void VmAppOrganizerCtrl::documentSelectedCube() {
    trap(site(this), "Public Sub documentSelectedCube()", [&] {
        if (!cubeSelected() || !lstItems->selectedItem()) return;
        // The guard exists before the extraction, so an error raised by extractItem or load still
        // removes the file.
        TempFile temp{common::getATempFileName(deliverable())};
        if (temp.path.isEmpty()) return;
        appStore_->extractItem(storePath_, lstItems->selectedItem()->text(), temp.path, kCubes);
        auto cube = std::make_shared<Cube>();
        cube->load(temp.path, false);
        // Deleted now because the modal show returns only when the window closes; left to the
        // guard, the file would stay that long.
        QFile::remove(temp.path);
        auto& window = forms(deliverable()).get<frmCubeDocument>();
        window.load();
        // VmDocumentationCtrl1 is null until build() has run, and its three properties must be set
        // before the modal show blocks.
        lateLet(window.VmDocumentationCtrl1, QStringLiteral("selectedApp"), Variant(storePath_));
        lateSet(window.VmDocumentationCtrl1, QStringLiteral("theCube"), Variant(cube));
        lateSet(window.VmDocumentationCtrl1, QStringLiteral("theXLapp"), Variant(common::excelApp(deliverable())));
        window.show(vbModal);
    });
}

void VmAppOrganizerCtrl::showSelectedAuditTrail() {
    trap(site(this), "Public Sub showSelectedAuditTrail()", [&] {
        // Without a highlighted audit trail the person is told where to find one.
        if (!auditSelected() || !lstItems->selectedItem()) {
            MsgBox(QStringLiteral("Highlight an audit trail under Audit Trails to see it.  Each data load and each commit of "
                                  "data entry changes leaves one there."),
                   kInform, QStringLiteral("Audit Trail"));
            return;
        }
        TempFile temp{common::getATempFileName(deliverable())};
        if (temp.path.isEmpty()) return;
        appStore_->extractItem(storePath_, lstItems->selectedItem()->text(), temp.path, kAuditTrails);
        auto& window = forms(deliverable()).get<frmAudit>();
        // The trail is read into the text box before the window is shown, so the file is not
        // needed while it is open.
        window.lblAudit->loadFile(temp.path);
        QFile::remove(temp.path);
        window.show(vbModal);
    });
}

QString VmAppOrganizerCtrl::getAutoSaveDescription() {
    return trapResult<QString>(site(this), "Public Function getAutoSaveDescription() As String", [&](QString& description) {
        const QString path = applicationDirectory() + kAutosaveFile;
        if (!fileExists(path)) return;
        // A file that cannot be read counts as no autosave.
        auto cube = std::make_shared<Cube>();
        // ignoreErrors returns true when the call raised, so a failed load leaves the description
        // unset. A cube named Sales gives "Sales", a space and its last-saved text.
        if (ignoreErrors([&] { cube->quickLoad(path, false); })) return;
        description = cube->name() + u' ' + cube->lastSaved();
    });
}

void VmAppOrganizerCtrl::restoreAutoSave() {
    trap(site(this), "Public Sub restoreAutoSave()", [&] {
        const QString path = applicationDirectory() + kAutosaveFile;
        if (!fileExists(path)) return;
        // Checked after the file: with no autosave the command ends quietly even without a store.
        if (!appStore_) raiseError(err::ObjectNotSet);
        // Read before the store changes, so that setApp can return to the type that was shown.
        const QString caption = selectedCaption();
        appStore_->addItem(storePath_, kLastAutosave, resolvePath(path), kCubes);
        setApp(storePath_, caption);
    });
}

}  // namespace vt::organizer
