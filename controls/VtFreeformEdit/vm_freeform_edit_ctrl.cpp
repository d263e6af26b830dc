// VmFreeformEditCtrl: its state and interface, the hand-over of the cube, the two pages, the
// detail tabs and the calendar generation tab.

#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"

#include "common/excel_app.h"
#include "common/global.h"
#include "controls/VtFreeformEdit/freeform_private.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "sheet/application.h"
#include "sheet/worksheet.h"

namespace vt::freeform {

// Puts the control in its starting state: step 1, no cube opened, detail tabs hidden and Add
// Member disabled. Either hosted editor may be null, so each is tested before its properties are
// set by name.
void VmFreeformEditCtrl::UserControl_Initialize() {
    trap(ctrlSite(this), "Private Sub UserControl_Initialize()", [&] {
        if (VmDimEditCtrl1) {
            ui::lateLet(VmDimEditCtrl1, QStringLiteral("showBottomBorder"), false);
            ui::lateLet(VmDimEditCtrl1, QStringLiteral("showTopBorder"), false);
            ui::lateLet(VmDimEditCtrl1, QStringLiteral("freeFormMode"), true);
            ui::lateLet(VmDimEditCtrl1, QStringLiteral("enableLevels"), true);
        }
        if (VmCubeEditCtrl1) {
            ui::lateLet(VmCubeEditCtrl1, QStringLiteral("showBottomBorder"), false);
            ui::lateLet(VmCubeEditCtrl1, QStringLiteral("showTopBorder"), false);
        }
        // The loop relies on the detail tabs having consecutive numbers from TAB_ATTRIBUTES to
        // TAB_CALCULATIONS; a new detail tab must fall inside that range to be hidden here and in
        // SSTab1_Click.
        for (int tab = TAB_ATTRIBUTES; tab <= TAB_CALCULATIONS; ++tab) SSTab1->setTabVisible(tab, false);
        Q_EMIT disableButtons(false);
        cubeBuilt_ = false;
        step_ = 1;
        isTemplate_ = false;
        cubeOpened_ = false;
        butNewMember->setEnabled(false);
        appendImport_ = false;
        cancelImport_ = false;
        levelNamesOn_ = true;
        goingBack_ = 0;
    });
}

// Drops this control's references to the cube and to the objects the attributes tab was showing; a
// model object that others still hold lives on.
void VmFreeformEditCtrl::UserControl_Terminate() {
    cube_.reset();
    attrDim_.reset();
    attrHie_.reset();
    attrLevel_.reset();
    attrMember_.reset();
}

void VmFreeformEditCtrl::setIsTemplate(bool t) {
    trap(ctrlSite(this), "Public Property Let isTemplate(ByVal t As Boolean)", [&] {
        isTemplate_ = t;
        if (VmCubeEditCtrl1) ui::lateLet(VmCubeEditCtrl1, QStringLiteral("isTemplate"), t);
        if (VmDimEditCtrl1) ui::lateLet(VmDimEditCtrl1, QStringLiteral("isTemplate"), t);
    });
}

// Set this before theCube: setTheCube reads the flag to decide whether the name must be checked
// against the store.
void VmFreeformEditCtrl::setCubeOpened(bool opened) {
    trap(ctrlSite(this), "Public Property Let cubeOpened(ByVal opened As Boolean)", [&] {
        cubeOpened_ = opened;
        // Opening an existing cube clears the check box; passing false does not tick it again.
        if (opened) chkInitialize->setValue(0);
        if (VmCubeEditCtrl1) ui::lateLet(VmCubeEditCtrl1, QStringLiteral("cubeOpened"), opened);
    });
}

// Step 1 shows the main page and any other number shows the final page.
void VmFreeformEditCtrl::setTheStep(short step) {
    trap(ctrlSite(this), "Public Property Let theStep(ByVal aStep As Integer)", [&] {
        step_ = step;
        if (step == 1) {
            finalFrame->setVisible(false);
            mainFrame->setVisible(true);
            return;
        }
        // Name and description are read from the cube each time the page is shown, so a rename
        // made on the main page appears here. Without a cube both are empty.
        txtCubeName->setText(cube_ ? cube_->name() : QString());
        txtCubeName->setEnabled(false);
        txtCubeDesc->setText(cube_ ? cube_->description() : QString());
        finalFrame->setVisible(true);
        mainFrame->setVisible(false);
        finalFrame->zOrder(0);
        finalFrame->refresh();
    });
}

Variant VmFreeformEditCtrl::theCubeValue() const { return cube_ ? Variant(cube_) : Variant::nothing(); }

void VmFreeformEditCtrl::setTheCubeValue(const Variant& v) {
    // A value that is not an object clears the cube.
    setTheCube(v.isObject() ? v.objectAs<Cube>() : nullptr);
}

// Takes over the cube in a fixed order: the cube editor gets it first, because renameCube works
// through that editor; then the name is settled; the drawing comes last and so shows the final
// name.
void VmFreeformEditCtrl::setTheCube(const CubeRef& aCube) {
    trap(ctrlSite(this), "Public Property Set theCube(ByVal aCube As Cube)", [&] {
        cube_ = aCube;
        if (VmCubeEditCtrl1) {
            ui::lateSet(VmCubeEditCtrl1, QStringLiteral("theCube"), theCubeValue());
            ui::lateLet(VmCubeEditCtrl1, QStringLiteral("selectedApp"), selectedApp_);
            ui::lateLet(VmCubeEditCtrl1, QStringLiteral("cubeOpened"), cubeOpened_);
        }
        // With a null cube the editor has already been given Nothing; the remembered name stays
        // and nothing is drawn.
        if (!cube_) return;
        // A cube handed over again under the remembered name counts as opened. For example, once
        // the user has settled on "Sales", a second hand-over of "Sales" skips the name check,
        // which might otherwise find the cube's own saved copy.
        if (!openedCubeName_.isEmpty() && openedCubeName_ == cube_->name()) cubeOpened_ = true;
        openedCubeName_ = cube_->name();
        if (!cubeOpened_ && goingBack_ == 0) {
            // A new cube must not take the name of a cube of the store: the user names it until it
            // is free (without the cube editor there is no way to rename, so nothing is asked). A
            // user who gives no name (Cancel) is not asked again: the cube stays without a name.
            while (VmCubeEditCtrl1 && parentForm()->isLoaded() && validateCubeExistance()) {
                // The name is cleared before asking, so that Cancel leaves the cube unnamed
                // instead of keeping the taken name.
                cube_->setName(QString());
                ui::lateCall(VmCubeEditCtrl1, QStringLiteral("renameCube"));
                if (ui::lateGet(VmCubeEditCtrl1, QStringLiteral("renameCancelled")).toBool()) break;
            }
            // Remembers the name as it stands after the loop. It is empty after Cancel, and the
            // isEmpty test above keeps two unnamed cubes from being taken for the same one.
            openedCubeName_ = cube_->name();
        }
        if (VmCubeEditCtrl1) ui::lateCall(VmCubeEditCtrl1, QStringLiteral("drawCube"), {QString()});
    });
}

Variant VmFreeformEditCtrl::theXLAppValue() const {
    return excelApp() ? Variant(ObjectRef(excelApp())) : Variant::nothing();
}

void VmFreeformEditCtrl::setTheXLAppValue(const Variant& v) {
    trap(ctrlSite(this), "Public Property Set theXLApp(ByVal anApp As Object)", [&] {
        // excelApp() returns a reference, so this assignment replaces the stored application. The
        // shared helper is then updated to match, or released when there is none.
        excelApp() = v.isObject() ? v.objectAs<sheet::Application>() : nullptr;
        if (excelApp()) common::setExcelApp(deliverable(), excelApp());
        else common::releaseExcelApp(deliverable());
    });
}

bool VmFreeformEditCtrl::isSheetProtected(const Variant& aSheet) {
    return trapResult<bool>(ctrlSite(this), "Public Function isSheetProtected(aSheet As Worksheet) As Boolean",
                            [&](bool& result) {
                                auto sheet = aSheet.isObject() ? aSheet.objectAs<sheet::Worksheet>() : nullptr;
                                // Raised inside the trap, so a missing worksheet goes through the
                                // usual error handling and ProtectContents is not called on null.
                                if (!sheet) raiseError(91);
                                result = sheet->ProtectContents();
                            });
}

QString VmFreeformEditCtrl::getATempFileName() { return common::getATempFileName(deliverable()); }

void VmFreeformEditCtrl::hotTipSet() {
    trap(ctrlSite(this), "Public Sub hotTipSet()", [&] {
        // The cube editor keeps the help mode; until hotTipEnd, a click on its structure tree asks
        // the host for help.
        if (VmCubeEditCtrl1) ui::lateCall(VmCubeEditCtrl1, QStringLiteral("hotTipSet"));
    });
}

void VmFreeformEditCtrl::hotTipEnd() {
    trap(ctrlSite(this), "Public Sub hotTipEnd()", [&] {
        if (VmCubeEditCtrl1) ui::lateCall(VmCubeEditCtrl1, QStringLiteral("hotTipEnd"));
    });
}

// Splits line into elements and returns their count. "a,,b" gives "a", "" and "b", so 3; an empty
// line gives one empty element, so 1.
int VmFreeformEditCtrl::splitLine(QString line, const QString& seperator, QStringList& elements) {
    elements.clear();
    // An empty separator would be found at position 0 forever without shortening the line, so the
    // whole line is returned as one element.
    if (seperator.isEmpty()) {
        elements << line;
        return 1;
    }
    // The closing separator lets the loop treat the last field like the others. A line that
    // already ends with one gets no extra field: "a,b" and "a,b," both give 2.
    if (!line.endsWith(seperator)) line += seperator;
    int pos;
    while ((pos = line.indexOf(seperator)) >= 0) {
        elements << line.left(pos);
        line = line.mid(pos + seperator.size());
    }
    return static_cast<int>(elements.size());
}

// ---- tabs

void VmFreeformEditCtrl::openTab(int tab) {
    // Other detail tabs stay as they are, so several can be open at once, and the host is told to
    // disable its buttons on each call.
    SSTab1->setTabVisible(tab, true);
    SSTab1->setTab(tab);
    Q_EMIT disableButtons(true);
}

void VmFreeformEditCtrl::returnToDefinition(int tab) {
    trap(ctrlSite(this), "Private Sub btCubeDef_Click()", [&] {
        // Attributes are written back while their tab is still the current one; the tab is hidden
        // after Definition has been selected.
        if (tab == TAB_ATTRIBUTES) saveAttrInfo();
        SSTab1->setTab(TAB_DEFINITION);
        SSTab1->setTabVisible(tab, false);
        Q_EMIT disableButtons(false);
    });
}

void VmFreeformEditCtrl::SSTab1_Click(int PreviousTab) {
    trap(ctrlSite(this), "Private Sub SSTab1_Click(PreviousTab As Integer)", [&] {
        // Leaving the attributes tab by any tab click saves its values, whichever tab comes next.
        if (PreviousTab == TAB_ATTRIBUTES) saveAttrInfo();
        const int now = SSTab1->tab();
        // General and Definition close all detail tabs and give the host its buttons back; moving
        // between two detail tabs closes neither.
        if (now == TAB_GENERAL || now == TAB_DEFINITION) {
            for (int tab = TAB_ATTRIBUTES; tab <= TAB_CALCULATIONS; ++tab) SSTab1->setTabVisible(tab, false);
            Q_EMIT disableButtons(false);
        }
    });
}

void VmFreeformEditCtrl::openCalendarTab() {
    trap(ctrlSite(this), "Private Sub VmCubeEditCtrl1_calendarGeneration()", [&] {
        if (!cube_ || !VmCalendarCtrl1) return;
        // Positions count from 1, and just the first time dimension is considered.
        const DimensionRef time = cube_->timeDimensionAt(1);
        if (!time) {
            ui::MsgBox(QStringLiteral("The cube has no Time dimension. Please define one and try again."), kInfoStyle,
                       kErrorTitle);
            return;
        }
        const HierarchyRef first = time->hierarchyAt(1);
        // Members are looked for in the first hierarchy alone; if it is missing or empty, the tab
        // opens without a question.
        if (first && first->memberCount() > 0) {
            if (ui::MsgBox(QStringLiteral("Generating the calendar will overwrite the Time dimension. Would you like to continue?"),
                           kQuestionStyle, QStringLiteral("Generate")) != ui::vbYes)
                return;
        }
        // The calendar control gets its cube and dimension after the question is answered Yes, and
        // before its tab is shown. An earlier return leaves the tabs and the host's buttons
        // untouched.
        ui::lateSet(VmCalendarCtrl1, QStringLiteral("theCube"), Variant(cube_));
        ui::lateSet(VmCalendarCtrl1, QStringLiteral("theTimeDimension"), Variant(time));
        openTab(TAB_CALENDAR);
    });
}

void VmFreeformEditCtrl::VmCalendarCtrl1_wizardResult(bool result) {
    trap(ctrlSite(this), "Private Sub VmCalendarCtrl1_wizardResult(ByVal result As Boolean)", [&] {
        if (result && VmDimEditCtrl1 && cube_) {
            // The time dimension is looked up again after generation, not remembered from when the
            // tab opened; if there is none, the member tree is set to Nothing.
            const DimensionRef time = cube_->timeDimensionAt(1);
            ui::lateSet(VmDimEditCtrl1, QStringLiteral("Dimension"), time ? Variant(time) : Variant::nothing());
        }
        SSTab1->setTab(TAB_DEFINITION);
        SSTab1->setTabVisible(TAB_CALENDAR, false);
        Q_EMIT disableButtons(false);
        // A false result closes the tab in the same way but leaves both editors as they were.
        if (result) redrawCubeEditor();
    });
}

void VmFreeformEditCtrl::redrawCubeEditor() {
    if (!VmCubeEditCtrl1) return;
    // Setting the editor's own cube back on it is what triggers the redraw, so this depends on the
    // setter acting even when the object is unchanged.
    ui::lateSet(VmCubeEditCtrl1, QStringLiteral("theCube"), ui::lateGet(VmCubeEditCtrl1, QStringLiteral("theCube")));
}

void VmFreeformEditCtrl::tlbMain_ButtonClick(ui::ToolButton* Button) {
    trap(ctrlSite(this), "Private Sub tlbMain_ButtonClick(ByVal Button As MSComctlLib.Button)", [&] {
        // A null button gives an empty key, which matches neither command, so nothing happens.
        const QString key = Button ? Button->key() : QString();
        if (key == QLatin1String("SAVE")) saveToStore();
        else if (key == QLatin1String("CUBE")) buildCube();
    });
}

}  // namespace vt::freeform
