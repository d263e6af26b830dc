#pragma once
// The zoom forms: a larger cube editor (frmBigCubeEditor) and a larger dimension editor
// (frmBigDimEditor) over the very model objects of the freeform editor, so that every change made
// in them is a change of the cube itself. Neither handles its editor's events. The opener sets
// theCube (theDimension), shows the form modally and redraws its own editor afterwards.

#include "model/model_types.h"
#include "ui/controls/basic.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::freeform {

class frmBigCubeEditor : public ui::Form {
public:
    explicit frmBigCubeEditor(ui::FormSet* set) : Form(set, QStringLiteral("frmBigCubeEditor")) {}
    CubeRef theCube;
    QPointer<ui::Control> VmCubeEditbig;
    QPointer<ui::Control> VmSizerCtrl1;
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Resize() override;
};

class frmBigDimEditor : public ui::Form {
public:
    explicit frmBigDimEditor(ui::FormSet* set) : Form(set, QStringLiteral("frmBigDimEditor")) {}
    DimensionRef theDimension;
    QPointer<ui::Control> VmDimEditbig;
    QPointer<ui::Control> VmSizerCtrl1;
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};

protected:
    void build() override;
    void Form_Activate() override;
    void Form_Resize() override;
};

// Creates a control by its ProgID on a form; nullptr when its library is not installed.
ui::Control* createOptional(ui::Form& form, const QString& progId, const QString& name, ui::Geom g);

}  // namespace vt::freeform
