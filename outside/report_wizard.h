#pragma once
// The report add-in's report wizard (stand-in): its macro "Vtconnect" shows it, modeless, over the
// spreadsheet. The person picks one of the application's cubes (the store "setSelectedApp" named)
// and a title; Finish lays the report out on the first sheet of the active workbook when nothing of
// the person's is in it, else of a new workbook (the title, the cube, and each dimension with its
// number of members), and adds the add-in's marker sheets, so that saving the workbook files it in
// the application as a formatted report. A report that cannot be made is told and leaves nothing.
//
//     auto& wizard = reportAddIn.wizard();   // after "Vtconnect"
//     wizard.visible();                       // true until Finish or Cancel

#include "outside/outside.h"
#include "sheet/fwd.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/form.h"

#include <QString>

namespace vt::outside {

class frmReportWizard : public ui::Form {
public:
    explicit frmReportWizard(ui::FormSet* set) : Form(set, QStringLiteral("frmReportWizard")) {}

    // Shows the wizard for the application store and the spreadsheet.
    void start(sheet::Application& app, const QString& storePath);

    ui::Ctl<ui::Label> lblCube{this, "lblCube"};
    ui::Ctl<ui::ListBox> lstCubes{this, "lstCubes"};
    ui::Ctl<ui::Label> lblTitle{this, "lblTitle"};
    ui::Ctl<ui::TextBox> txtTitle{this, "txtTitle"};
    ui::Ctl<ui::CommandButton> butFinish{this, "butFinish"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};

protected:
    void build() override;

private:
    void finish();

    sheet::Application* app_ = nullptr;
    QString store_;
};

}  // namespace vt::outside
