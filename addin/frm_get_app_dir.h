#pragma once
// frmGetAppDir: the application directory dialog of the first-run setup. The caller proposes a
// directory in CurrentDirectory and calls ShowForm, which shows the dialog modally and returns
// once the user has settled on a directory; CurrentDirectory then holds it. The user picks a drive
// and a folder or types a path; OK validates it, asks for confirmation and creates a new folder
// (one level). There is no Cancel: closing the window, once confirmed, keeps the directory the
// dialog was given.

#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/filelists.h"
#include "ui/form.h"

#include <QString>

namespace vt::vtmain {

class frmGetAppDir : public ui::Form {
public:
    explicit frmGetAppDir(ui::FormSet* set) : Form(set, QStringLiteral("frmGetAppDir")) {}

    ui::Ctl<ui::Label> lblInfo{this, "lblInfo"};
    ui::Ctl<ui::Frame> Frame1{this, "Frame1"};
    ui::Ctl<ui::DriveListBox> Drive1{this, "Drive1"};
    ui::Ctl<ui::DirListBox> Dir1{this, "Dir1"};
    ui::Ctl<ui::TextBox> txtPath{this, "txtPath"};
    ui::Ctl<ui::CommandButton> cmdOk{this, "cmdOk"};

    // The proposed directory, replaced by the accepted one when the user confirms with OK.
    QString CurrentDirectory;
    // Prepares the controls from CurrentDirectory and shows the form modally; returns when the
    // form has been unloaded.
    void ShowForm();

protected:
    void build() override;
    void Form_Load() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;

private:
    void Drive1_Change();
    void Dir1_Change();
    void txtPath_Change();
    void cmdOk_Click();
    // The nearest existing folder above a missing one.
    QString shortenDir(const QString& dir);
    QString lastDrive_;
};

}  // namespace vt::vtmain
