#pragma once
// frmAddItem: the modal dialog through which the cube structure editor adds dimensions (each with
// a first hierarchy "Hierarchy1" and a first level "Level1") and levels (below the selected
// hierarchy's lowest level). It checks the typed name, changes the model, inserts the new nodes
// into the editor's tree itself and hands each new object to the editor, whose events tell the
// host. It stays open for the next item until Close or Escape.
//
// The opener sets addWhat (0 dimensions, 2 levels), theControl, theCube and theTree, then shows
// it modally. For dimensions the type list forces the measures dimension first and a time
// dimension second; after that the user chooses.

#include "model/model_types.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/lists.h"
#include "ui/controls/treeview.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::cubeedit {

class VmCubeEditCtrl;

// What the dialog adds.
enum eAddWhat : int16_t { ADD_DIMENSION = 0, ADD_LEVEL = 2 };

class frmAddItem : public ui::Form {
public:
    explicit frmAddItem(ui::FormSet* set) : Form(set, QStringLiteral("frmAddItem")) {}

    int16_t addWhat = ADD_DIMENSION;
    QPointer<VmCubeEditCtrl> theControl;
    CubeRef theCube;
    QPointer<ui::TreeView> theTree;

    ui::Ctl<ui::Label> lblItemName{this, "lblItemName"};
    ui::Ctl<ui::TextBox> edtItemName{this, "edtItemName"};
    ui::Ctl<ui::Label> lblDimType{this, "lblDimType"};
    ui::Ctl<ui::ComboBox> cmbDimType{this, "cmbDimType"};
    ui::Ctl<ui::Label> lblDim{this, "lblDim"};
    ui::Ctl<ui::Label> lblOther{this, "lblOther"};
    ui::Ctl<ui::Image> imgHelp{this, "imgHelp"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;

private:
    void showDimTypes();
    void cmbDimType_Click();
    void cmbDimType_Change();
    void butOK_Click();
    void butClose_Click();
    void addDimension(const QString& name);
    void addLevel(const QString& name);
};

}  // namespace vt::cubeedit
