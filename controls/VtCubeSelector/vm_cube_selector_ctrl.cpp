// The selector's interface: creation, the tab switch, the tab switches a host configures, the store
// path and the selection type.

#include "controls/VtCubeSelector/vm_cube_selector_ctrl.h"

#include "common/global.h"
#include "common/product_names.h"
#include "controls/VtCubeSelector/selection_type.h"
#include "controls/VtCubeSelector/selector_private.h"
#include "controls/VtStoreLoad/file_type.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/filelists.h"
#include "ui/controls/tabbed.h"
#include "ui/latebound.h"

namespace vt::cubeselector {

// Switches the selector between its four cube sources and keeps the selection type in step with
// the tab the user opens. Creation sets the type to a store cube, empties the selection values,
// makes a new connection object and disables tab 2. From then on tabCube_Click refills the opened
// source and sets selectionType_, while setSelectionType goes the other way, from a type to a tab.
// The enabled, visible and title switches all end in setTabFlag or setNATitle, which touch tabCube
// alone. Creation and setSelectedApp both give the store list its file name before asking it to
// draw.
void VmCubeSelectorCtrl::UserControl_Initialize() {
    trap({deliverable(), kModule, this}, "Private Sub UserControl_Initialize()", [&] {
        selectionType_ = SELECTION_TYPE_VT_CUBE;
        cubeName_.clear();
        serverName_.clear();
        providerName_.clear();
        catalogName_.clear();
        olapSession_ = std::make_shared<olap::KConnection>();
        tabCube->setTabEnabled(2, false);
        ui::lateLet(VmStoreLoadCtrl1, QStringLiteral("applicationFileName"), Variant(SelectedApp_));
        ui::lateCall(VmStoreLoadCtrl1, QStringLiteral("drawFiles"), {Variant(int32_t(ftype_models))});
    });
}

// Drops this control's share of the connection object. A caller that copied the shared pointer
// from olapSession() keeps the object alive until it lets go of its copy.
void VmCubeSelectorCtrl::closeConnections() {
    trap({deliverable(), kModule, this}, "Public Sub closeConnections()", [&] { olapSession_.reset(); });
}

// ----- the tab switch -----

void VmCubeSelectorCtrl::tabCube_Click(int16_t PreviousTab) {
    trap({deliverable(), kModule, this}, "Private Sub tabCube_Click(PreviousTab As Integer)", [&] {
        switch (tabCube->tab()) {
        case 0:
            fillPersonal();
            selectionType_ = SELECTION_TYPE_VT_CUBE;
            // Read after fillPersonal, so the name comes from the refilled list and replaces a
            // file path or server cube name left by another tab.
            cubeName_ = selectedStoreItem();
            break;
        case 1:
            fillLocal();
            FileInput_Click();
            selectionType_ = SELECTION_TYPE_LOCAL_CUB;
            break;
        case 2:
            // This tab has no list to take a name from, so cubeName_ keeps whatever the previous
            // source put there.
            selectionType_ = SELECTION_TYPE_PUBLISHED_VT_CUBE;
            break;
        case 3:
            fillServer();
            selectionType_ = SELECTION_TYPE_SERVER;
            break;
        default:
            break;
        }
    });
}

// ----- the tab switches -----

void VmCubeSelectorCtrl::setTabFlag(int tab, const char* procedure, void (ui::TabbedDialog::*set)(int, bool), bool aFlag) {
    // The setter arrives as a member pointer, so one body serves both setTabEnabled and
    // setTabVisible. The procedure text gives trap the name of the public method that was called.
    trap({deliverable(), kModule, this}, procedure, [&] { ((*tabCube).*set)(tab, aFlag); });
}

void VmCubeSelectorCtrl::personalVtTab_enabled(bool aFlag) {
    setTabFlag(0, "Public Sub personalVtTab_enabled(aFlag As Boolean)", &ui::TabbedDialog::setTabEnabled, aFlag);
}
void VmCubeSelectorCtrl::localTab_enabled(bool aFlag) {
    setTabFlag(1, "Public Sub localTab_enabled(aFlag As Boolean)", &ui::TabbedDialog::setTabEnabled, aFlag);
}
// Passing true undoes the disabling of tab 2 done at creation.
void VmCubeSelectorCtrl::publishedVtTab_enabled(bool aFlag) {
    setTabFlag(2, "Public Sub publishedVtTab_enabled(aFlag As Boolean)", &ui::TabbedDialog::setTabEnabled, aFlag);
}
void VmCubeSelectorCtrl::serverTab_enabled(bool aFlag) {
    setTabFlag(3, "Public Sub serverTab_enabled(aFlag As Boolean)", &ui::TabbedDialog::setTabEnabled, aFlag);
}
void VmCubeSelectorCtrl::personalVtTab_visible(bool aFlag) {
    setTabFlag(0, "Public Sub personalVtTab_visible(aFlag As Boolean)", &ui::TabbedDialog::setTabVisible, aFlag);
}
void VmCubeSelectorCtrl::localTab_visible(bool aFlag) {
    setTabFlag(1, "Public Sub localTab_visible(aFlag As Boolean)", &ui::TabbedDialog::setTabVisible, aFlag);
}
void VmCubeSelectorCtrl::publishedVtTab_visible(bool aFlag) {
    setTabFlag(2, "Public Sub publishedVtTab_visible(aFlag As Boolean)", &ui::TabbedDialog::setTabVisible, aFlag);
}
void VmCubeSelectorCtrl::serverTab_visible(bool aFlag) {
    setTabFlag(3, "Public Sub serverTab_visible(aFlag As Boolean)", &ui::TabbedDialog::setTabVisible, aFlag);
}

// A host that offers a source again after a call with true must also call the matching enabled
// switch, since the false branch restores the caption alone.
void VmCubeSelectorCtrl::setNATitle(int tab, const char* procedure, const QString& caption, bool aFlag) {
    trap({deliverable(), kModule, this}, procedure, [&] {
        if (aFlag) {
            tabCube->setTabCaption(tab, QStringLiteral("Not Applicable"));
            tabCube->setTabEnabled(tab, false);
        } else {
            tabCube->setTabCaption(tab, caption);
        }
    });
}

void VmCubeSelectorCtrl::localTab_NATitle(bool aFlag) {
    setNATitle(1, "Public Sub localTab_NATitle(aFlag As Boolean)", QStringLiteral("Local Cubes (CUB)"), aFlag);
}
void VmCubeSelectorCtrl::serverTab_NATitle(bool aFlag) {
    setNATitle(3, "Public Sub serverTab_NATitle(aFlag As Boolean)", common::kServerCubesCaption, aFlag);
}

// ----- the store path and the selection type -----

void VmCubeSelectorCtrl::setSelectedApp(const QString& anApp) {
    trap({deliverable(), kModule, this}, "Public Property Let SelectedApp(ByVal anApp As String)", [&] {
        SelectedApp_ = anApp;
        // The store file's folder: every part of the path but the last, each followed by the
        // separator.
        QStringList parts;
        const int count = common::splitLine(anApp, kPathSeparator, parts);
        QString folder;
        // The parts count from 1, so parts[count] is the file name the loop leaves out. A path of
        // three parts joins parts 1 and 2; a bare file name gives an empty folder, and the folder
        // list then stays where it is.
        for (int i = 1; i < count; ++i) folder += parts[i] + kPathSeparator;
        // Pointing the folder list there runs the folder step when the folder it shows changes; a
        // folder that cannot be shown (none, missing, on a drive that cannot be read) is passed over.
        if (!folder.isEmpty()) ignoreErrors([&] { DirInput->setPath(folder); });
        ui::lateLet(VmStoreLoadCtrl1, QStringLiteral("applicationFileName"), Variant(anApp));
        // Drawn after the folder list has moved, so that the first store cube, if there is one,
        // has the last word on cubeName_.
        ui::lateCall(VmStoreLoadCtrl1, QStringLiteral("drawFiles"), {Variant(int32_t(ftype_models))});
    });
}

void VmCubeSelectorCtrl::setSelectionType(int aType) {
    trap({deliverable(), kModule, this}, "Public Property Let selectionType(ByVal aType As eSelectionType)", [&] {
        selectionType_ = aType;
        // Types count from 1 and tabs from 0: SELECTION_TYPE_VT_CUBE is 1 and shows tab 0. This
        // relies on the types following the tab order, the same pairing that tabCube_Click spells
        // out case by case.
        tabCube->setTab(aType - 1);
    });
}

void VmCubeSelectorCtrl::HideRightSide(bool hide) {
    trap({deliverable(), kModule, this}, "Public Sub HideRightSide(hide As Boolean)", [&] {
        Frame1->setVisible(!hide);
        Image1->setVisible(!hide);
        Label2->setVisible(!hide);
    });
}

}  // namespace vt::cubeselector
