#pragma once
// frmOverwrite: "Confirm Overwrite", asked by restore before it replaces an item that exists. The
// answer is 1 Yes, 0 No, 2 Yes To All; closing the window counts as No.

#include "ui/form.h"

#include <QString>
#include <cstdint>

namespace vt::ui {
class CommandButton;
class Image;
class Label;
}  // namespace vt::ui

namespace vt::organizer {

class frmOverwrite : public ui::Form {
public:
    explicit frmOverwrite(ui::FormSet* set) : Form(set, QStringLiteral("frmOverwrite")) {}

    QString theItemName;
    int16_t theAnswer = 0;
    void refreshLabel();

    ui::Ctl<ui::Image> Image1{this, "Image1"};
    ui::Ctl<ui::Label> Label1{this, "Label1"};
    ui::Ctl<ui::CommandButton> butYes{this, "butYes"};
    ui::Ctl<ui::CommandButton> butNo{this, "butNo"};
    ui::Ctl<ui::CommandButton> butYesAll{this, "butYesAll"};

protected:
    void build() override;
    void Form_Load() override;

private:
    void answer(int16_t value, const char* procedure);
};

}  // namespace vt::organizer
