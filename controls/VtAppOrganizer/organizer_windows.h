#pragma once
// The organizer's windows around other controls: frmCubeDocument hosts the cube documentation
// control (by ProgID) and closes on its result; frmAudit shows one audit trail, its text box and
// Close button kept at the window's edges by the form resizer (by ProgID).

#include "ui/form.h"

#include <QPointer>

namespace vt::ui {
class CommandButton;
class RichTextBox;
}  // namespace vt::ui

namespace vt::organizer {

inline const QString kDocumentationProgId = QStringLiteral("VmDocumentation.VmDocumentationCtrl");

class frmCubeDocument : public ui::Form {
public:
    explicit frmCubeDocument(ui::FormSet* set) : Form(set, QStringLiteral("frmCubeDocument")) {}
    QPointer<ui::Control> VmDocumentationCtrl1;

protected:
    void build() override;

private:
    void VmDocumentationCtrl1_wizardResult();
};

class frmAudit : public ui::Form {
public:
    explicit frmAudit(ui::FormSet* set) : Form(set, QStringLiteral("frmAudit")) {}
    ui::Ctl<ui::RichTextBox> lblAudit{this, "lblAudit"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};
    QPointer<ui::Control> VmSizerCtrl1;

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
};

}  // namespace vt::organizer
