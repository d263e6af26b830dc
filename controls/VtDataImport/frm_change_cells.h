#pragma once
// The two windows of the corrections on "Report Data".
//
// frmChangeMember: another member for a member cell. The caller sets Dimension, CurrentMember,
// CurrentMemberCaption and theCube and calls ShowForm (modal); Result tells whether a member was
// picked with "Change &Member" and confirmed with OK, NewMemCaption and NewMemPath give it, and
// AllCases whether "Apply to all cells with this value" was chosen.
//
// frmChangeDataCellInfo: other co-ordinates for a data cell. The caller sets theCube, TheControl
// and CellInformation and calls ShowForm (modal); each row is one co-ordinate (dimension, member
// caption, path, name); "Change member" (or a double click on a row) picks another member of the
// row's dimension, refused for a member the load is still to create. Result is True when a row
// changed and the user pressed OK; CellInformation then holds the changed co-ordinates.

#include "report_types.h"

#include "model/model_types.h"
#include "ui/form.h"

#include <QPointer>

namespace vt::ui {
class CommandButton;
class Frame;
class Label;
class ListView;
class OptionButton;
}  // namespace vt::ui

namespace vt::dataimport {

class VmDataImportCtrl;

class frmChangeMember : public ui::Form {
public:
    explicit frmChangeMember(ui::FormSet* set) : Form(set, QStringLiteral("frmChangeMember")) {}

    QString Dimension, CurrentMember, CurrentMemberCaption;
    CubeRef theCube;
    bool Result = false;
    QString NewMemCaption, NewMemPath;
    bool AllCases() const;
    void ShowForm();

    ui::Ctl<ui::Frame> fraCellDetails{this, "fraCellDetails"};
    ui::Ctl<ui::Label> lblThisDimension{this, "lblThisDimension"};
    ui::Ctl<ui::Label> lblThisMember{this, "lblThisMember"};
    ui::Ctl<ui::Frame> fraApplyTo{this, "fraApplyTo"};
    ui::Ctl<ui::OptionButton> optnThisCellOnly{this, "optnThisCellOnly"};
    ui::Ctl<ui::OptionButton> optnAllCells{this, "optnAllCells"};
    ui::Ctl<ui::CommandButton> cmdChangeMember{this, "cmdChangeMember"};
    ui::Ctl<ui::CommandButton> cmdOK{this, "cmdOK"};
    ui::Ctl<ui::CommandButton> cmdCancel{this, "cmdCancel"};

protected:
    void build() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;

private:
    void cmdChangeMember_Click();
    bool changed_ = false;
    bool thisCellOnly_ = true;
};

class frmChangeDataCellInfo : public ui::Form {
public:
    explicit frmChangeDataCellInfo(ui::FormSet* set) : Form(set, QStringLiteral("frmChangeDataCellInfo")) {}

    CubeRef theCube;
    QPointer<VmDataImportCtrl> TheControl;
    cellInfo CellInformation;
    bool Result = false;
    void ShowForm();

    ui::Ctl<ui::Frame> fraCoordinates{this, "fraCoordinates"};
    ui::Ctl<ui::ListView> lstVwDimensions{this, "lstVwDimensions"};
    ui::Ctl<ui::CommandButton> cmdChangeMember{this, "cmdChangeMember"};
    ui::Ctl<ui::CommandButton> cmdOK{this, "cmdOK"};
    ui::Ctl<ui::CommandButton> cmdCancel{this, "cmdCancel"};

protected:
    void build() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;

private:
    void cmdChangeMember_Click();
    bool changed_ = false;
};

}  // namespace vt::dataimport
