/*
 * Provides the two enlarged editor forms and the helper that creates controls whose library may be
 * missing. Each form makes its editor and a sizer in build, and on activation gives the editor the
 * cube or dimension, so the opener has to set that before show. A control that could not be
 * created stays null and is tested before use; without its editor a form still opens and can be
 * closed.
 */
#include "controls/VtFreeformEdit/frm_zoom.h"

#include "controls/VtFreeformEdit/freeform_private.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "runtime/error.h"
#include "ui/factory.h"
#include "ui/latebound.h"

namespace vt::freeform {
namespace {

const QString kSizer = QStringLiteral("VmSizer.VmSizerCtrl");

// A null sizer means that its library is absent; the form then keeps the positions given in build.
void handToSizer(ui::Form& form, QObject* sizer) {
    if (sizer) ui::lateSet(sizer, QStringLiteral("theControls"), ui::fromQObject(&form));
}

}  // namespace

ui::Control* createOptional(ui::Form& form, const QString& progId, const QString& name, ui::Geom g) {
    try {
        return ui::createControl(form, progId, name, g);
    } catch (const VtError& e) {
        // Error 429 is Visual Basic's "ActiveX component can't create object" and is taken as a
        // missing library. Other errors are passed on, so a failure inside an installed control is
        // not mistaken for an absent one.
        if (e.number() != 429) throw;
        return nullptr;
    }
}

void frmBigCubeEditor::build() {
    setCaption(QStringLiteral("Cube Editor"));
    setBorderStyle(ui::vbSizable);
    resizeClient(9600, 7200);
    add(butClose, {8280, 6720, 1215, 375})->setCaption(QStringLiteral("Close"));
    butClose->setTag(QStringLiteral("RB"));
    // Unloading ends the modal show, after which the opener goes on to redraw its own editor.
    butClose->Click = [this] { unload(); };
    VmCubeEditbig = createOptional(*this, QStringLiteral("VmCubeEdit.VmCubeEditCtrl"), QStringLiteral("VmCubeEditbig"),
                                   {120, 120, 9360, 6480});
    if (VmCubeEditbig) VmCubeEditbig->setTag(QStringLiteral("LTRB"));
    VmSizerCtrl1 = createOptional(*this, kSizer, QStringLiteral("VmSizerCtrl1"), {120, 6720, 450, 450});
}

void frmBigCubeEditor::Form_Activate() {
    trap({deliverable(), "frmBigCubeEditor", this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        handToSizer(*this, VmSizerCtrl1);
        if (!VmCubeEditbig) return;
        ui::lateLet(VmCubeEditbig, QStringLiteral("showBottomBorder"), false);
        ui::lateLet(VmCubeEditbig, QStringLiteral("showTopBorder"), false);
        // This form is itself the zoomed view, so its editor must not offer a further zoom.
        ui::lateLet(VmCubeEditbig, QStringLiteral("enableZoom"), false);
        // The editor works on the opener's cube object, not on a copy. A null theCube is passed as
        // Nothing, so that the property is still set and does not keep an earlier cube.
        ui::lateSet(VmCubeEditbig, QStringLiteral("theCube"), theCube ? Variant(theCube) : Variant::nothing());
    });
}

void frmBigCubeEditor::Form_Resize() {
    trap({deliverable(), "frmBigCubeEditor", this}, "Private Sub Form_Resize()", [&] {
        if (VmSizerCtrl1) ui::lateCall(VmSizerCtrl1, QStringLiteral("doResize"));
    });
}

void frmBigDimEditor::build() {
    setCaption(QStringLiteral("Edit Dimension"));
    setBorderStyle(ui::vbSizable);
    resizeClient(9600, 7200);
    add(butClose, {8280, 6720, 1215, 375})->setCaption(QStringLiteral("Close"));
    butClose->setTag(QStringLiteral("RB"));
    butClose->Click = [this] { unload(); };
    VmDimEditbig = createOptional(*this, kDimEditProgId, QStringLiteral("VmDimEditbig"), {120, 120, 9360, 6480});
    if (VmDimEditbig) VmDimEditbig->setTag(QStringLiteral("LTRB"));
    VmSizerCtrl1 = createOptional(*this, kSizer, QStringLiteral("VmSizerCtrl1"), {120, 6720, 450, 450});
}

void frmBigDimEditor::Form_Activate() {
    trap({deliverable(), "frmBigDimEditor", this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        handToSizer(*this, VmSizerCtrl1);
        if (!VmDimEditbig) return;
        ui::lateLet(VmDimEditbig, QStringLiteral("showBottomBorder"), false);
        ui::lateLet(VmDimEditbig, QStringLiteral("showTopBorder"), false);
        // As with the cube, the shared dimension object itself is handed over, and null goes out
        // as Nothing.
        ui::lateSet(VmDimEditbig, QStringLiteral("Dimension"), theDimension ? Variant(theDimension) : Variant::nothing());
    });
}

void frmBigDimEditor::Form_Resize() {
    trap({deliverable(), "frmBigDimEditor", this}, "Private Sub Form_Resize()", [&] {
        if (VmSizerCtrl1) ui::lateCall(VmSizerCtrl1, QStringLiteral("doResize"));
    });
}

}  // namespace vt::freeform
