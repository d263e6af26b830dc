#pragma once
// frmViewAudit: the audit trail of a load, read from the application store (item type 10) and
// shown as text. The load gives it the store path and the item's name; ShowForm extracts the item
// into a temporary file, shows it and deletes the file. Close only hides the form.

#include "ui/form.h"

namespace vt::ui {
class CommandButton;
class RichTextBox;
}  // namespace vt::ui

namespace vt::dataimport {

class frmViewAudit : public ui::Form {
public:
    explicit frmViewAudit(ui::FormSet* set) : Form(set, QStringLiteral("frmViewAudit")) {}

    QString SelectedApp;
    QString AuditFile;
    void ShowForm();

    ui::Ctl<ui::RichTextBox> edtAudit{this, "edtAudit"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};

protected:
    void build() override;
    void Form_Load() override;
    void Form_Resize() override;
};

}  // namespace vt::dataimport
