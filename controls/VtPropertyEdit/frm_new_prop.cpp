/*
 * Turns each name reported by the hosted input box into a property of the level held in
 * editorState(). The form creates the box and wires its two events, fills in its texts on
 * activation, then checks each entered name, adds the property and has theControl redraw and
 * announce it. The level and the grid to resize come from the state shared by the library's
 * editors, while theControl belongs to this form and is cleared on cancel and on unload.
 */
#include "controls/VtPropertyEdit/frm_new_prop.h"

#include "controls/VtInput/input_library.h"
#include "controls/VtPropertyEdit/property_edit.h"
#include "controls/VtPropertyEdit/vm_property_edit_ctrl.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/property.h"
#include "runtime/trap.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/windows.h"

namespace vt::propertyedit {
namespace {

const char* const kModule = "frmNewProp";

// Whether a level of the hierarchy (or the level alone, when it has none) has a property named
// like one of the names, without regard to letter case (the key rule of the level's collection).
bool nameTaken(const LevelRef& lev, const QStringList& names) {
    // Collecting the whole hierarchy makes a name unique across its levels: Postcode on City also
    // blocks Postcode on Country. Levels and properties are both counted from 1.
    QList<LevelRef> levels;
    if (const HierarchyRef h = lev->Hierarchy())
        for (int i = 1; i <= h->levelCount(); ++i) levels << h->levelAt(i);
    else
        levels << lev;
    for (const LevelRef& l : levels)
        for (int j = 1; j <= l->propertyCount(); ++j)
            for (const QString& n : names)
                if (l->propertyAt(j)->name().compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

void frmNewProp::build() {
    setCaption(QStringLiteral("New Property"));
    setBorderStyle(ui::vbFixedDialog);
    setControlBox(false);
    setMinButton(false);
    setMaxButton(false);
    setShowInTaskbar(false);
    setStartUpPosition(ui::vbStartUpOwner);
    resizeClient(5520, 2040);
    // The factory must know the input box's ProgID before createControl asks for it.
    input::registerControls();
    VmInputCtrl1 = ui::createControl(*this, input::kInputProgId, QStringLiteral("VmInputCtrl1"), {0, 0, 5520, 2040});
    ui::lateConnect(VmInputCtrl1, QStringLiteral("valueEntered"),
                    [this](QList<Variant>& a) { VmInputCtrl1_valueEntered(a.value(0).toString()); });
    ui::lateConnect(VmInputCtrl1, QStringLiteral("cancelled"), [this](QList<Variant>&) { VmInputCtrl1_cancelled(); });
}

void frmNewProp::Form_Activate() {
    trap({deliverable(), kModule, this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        // With SWP_NOMOVE and SWP_NOSIZE the four zeros are ignored, so the call changes the
        // stacking order alone.
        ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
        ui::lateLet(VmInputCtrl1, QStringLiteral("inputCaption"), QStringLiteral("Property Name"));
        ui::lateLet(VmInputCtrl1, QStringLiteral("formTitle"), QStringLiteral("Add A New Property"));
        ui::lateLet(VmInputCtrl1, QStringLiteral("defaultValue"), QStringLiteral("New Property"));
    });
}

void frmNewProp::Form_Unload(int16_t& Cancel) {
    trap({deliverable(), kModule, this}, "Private Sub Form_Unload(Cancel As Integer)", [&] { theControl = nullptr; });
}

void frmNewProp::VmInputCtrl1_valueEntered(const QString& theValue) {
    trap({deliverable(), kModule, this}, "Private Sub VmInputCtrl1_valueEntered(ByVal theValue As String)", [&] {
        const LevelRef lev = editorState().level;
        // An empty name makes no property (a column without a heading nobody could reach).
        if (!lev || theValue.isEmpty()) return;
        // The property is built before the check because setName may alter the text: Area-km is
        // stored as Area_km and must clash with an existing Area_km. A refused property never
        // reaches the level and is released on return.
        auto prop = std::make_shared<Property>();
        prop->setName(theValue);
        // The caption keeps the text as typed, such as Area (km2), and heads the column.
        prop->setCaption(theValue);
        // The typed name and the name the model stores (forbidden characters replaced) both count.
        if (nameTaken(lev, {theValue, prop->name()})) {
            ui::MsgBox(theValue + QStringLiteral(" already exists as a property"),
                       ui::vbOKOnly + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Error"));
            return;
        }
        // The property joins the level first so that drawLevel() includes its column, and the
        // redraw comes before addedProp() so that listeners find the grid up to date.
        lev->addProperty(prop);
        if (theControl) {
            theControl->drawLevel();
            theControl->addedProp(Variant(PropertyRef(prop)));
        }
        // Passing 1, 1 makes the first value cell current after sizing, where the grid has one.
        autosizeGridColumns(editorState().dialogGrid, 1, 1);
    });
}

void frmNewProp::VmInputCtrl1_cancelled() {
    trap({deliverable(), kModule, this}, "Private Sub VmInputCtrl1_cancelled()", [&] {
        theControl = nullptr;
        unload();
    });
}

}  // namespace vt::propertyedit
