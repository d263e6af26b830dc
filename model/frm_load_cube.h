#pragma once
// frmLoadCube: the first window of building a cube model from an OLAP cube. The user chooses a
// recent server (or types one) or a local cube file, and a provider; OK logs in and, when that
// works, shows frmSelectCube. The window unloads after OK whatever the login did.

#include "model/model_types.h"
#include "ui/controls/basic.h"
#include "ui/controls/commondialog.h"
#include "ui/controls/lists.h"
#include "ui/form.h"

namespace vt {

class frmLoadCube : public ui::Form {
public:
    explicit frmLoadCube(ui::FormSet* set) : Form(set, QStringLiteral("frmLoadCube")) {}

    void setCube(const CubeRef& cube) { cube_ = cube; }

    ui::Ctl<ui::OptionButton> radServer{this, "radServer"};
    ui::Ctl<ui::OptionButton> radCub{this, "radCub"};
    ui::Ctl<ui::ComboBox> cmbServer{this, "cmbServer"};
    ui::Ctl<ui::Label> lblProvider{this, "lblProvider"};
    ui::Ctl<ui::ComboBox> cmbProviders{this, "cmbProviders"};
    ui::Ctl<ui::TextBox> edtFileName{this, "edtFileName"};
    ui::Ctl<ui::CommandButton> butBrowseFile{this, "butBrowseFile"};
    ui::Ctl<ui::CommandButton> butOK{this, "butOK"};
    ui::Ctl<ui::CommonDialog> dlgCubFile{this, "dlgCubFile"};

protected:
    void build() override;
    void Form_Load() override;

private:
    void butBrowseFile_Click();
    void butOK_Click();
    CubeRef cube_;
};

}  // namespace vt
