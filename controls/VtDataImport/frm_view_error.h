#pragma once
// frmViewError: the error log of the last load, shown scrolled to its end with its path under it.
// errorFile (set by the load) survives an unload; a log that is no longer there is reported and
// the viewer opens empty.

#include "ui/form.h"

namespace vt::ui {
class CommandButton;
class Label;
class RichTextBox;
}  // namespace vt::ui

namespace vt::dataimport {

class frmViewError : public ui::Form {
public:
    explicit frmViewError(ui::FormSet* set) : Form(set, QStringLiteral("frmViewError")) {}

    QString errorFile;

    ui::Ctl<ui::RichTextBox> edtError{this, "edtError"};
    ui::Ctl<ui::Label> lblPath{this, "lblPath"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};

protected:
    void build() override;
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Resize() override;
};

}  // namespace vt::dataimport
