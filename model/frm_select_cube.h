#pragma once
// frmSelectCube: the second window of building a cube model from an OLAP cube: the catalogs of the
// connection in a tree under "All Databases", their cubes in a list with their details, four view
// buttons and OK, which builds the chosen cube into the cube model and unloads the window.

#include "model/model_types.h"
#include "ui/controls/basic.h"
#include "ui/controls/imagelist.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/form.h"

namespace vt {

class frmSelectCube : public ui::Form {
public:
    explicit frmSelectCube(ui::FormSet* set) : Form(set, QStringLiteral("frmSelectCube")) {}

    void setCube(const CubeRef& cube) { cube_ = cube; }

    ui::Ctl<ui::TreeView> trvCatalogs{this, "trvCatalogs"};
    ui::Ctl<ui::ListView> lstCubes{this, "lstCubes"};
    ui::CtlArray<ui::CommandButton> butView{this, "butView"};
    ui::Ctl<ui::CommandButton> Command1{this, "Command1"};
    ui::Ctl<ui::ImageList> imlPictures{this, "imlPictures"};

protected:
    void build() override;
    void Form_Load() override;

private:
    void trvCatalogs_NodeClick(ui::Node* node);
    void fillCubes();
    void butView_Click(int Index);
    void Command1_Click();
    CubeRef cube_;
};

}  // namespace vt
