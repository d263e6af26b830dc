#pragma once
// frmProgress: the progress window of the wizard's long runs, with one to three bars and their
// captions. The caller sets the caption, NumberOfBars, the bar captions and TheControl, calls
// ShowForm, moves the bars (the control's BarToShow chooses one) and ends with HideForm, which
// keeps the finished bars on screen for about a second.

#include "ui/form.h"

#include <QPointer>
#include <QString>

namespace vt::ui {
class Label;
class ProgressBar;
}  // namespace vt::ui

namespace vt::dataimport {

class frmProgress : public ui::Form {
public:
    explicit frmProgress(ui::FormSet* set) : Form(set, QStringLiteral("frmProgress")) {}

    int NumberOfBars = 1;
    QString ProgBar1Caption, ProgBar2Caption, ProgBar3Caption;
    QPointer<QObject> TheControl;

    void ShowForm();
    void HideForm();

    ui::Ctl<ui::ProgressBar> prgBar1{this, "prgBar1"};
    ui::Ctl<ui::ProgressBar> prgBar2{this, "prgBar2"};
    ui::Ctl<ui::ProgressBar> prgBar3{this, "prgBar3"};
    ui::Ctl<ui::Label> lblBar1{this, "lblBar1"};
    ui::Ctl<ui::Label> lblBar2{this, "lblBar2"};
    ui::Ctl<ui::Label> lblBar3{this, "lblBar3"};

protected:
    void build() override;
    void Form_Load() override;

private:
    // Waits until the time of day passes the start (to the nearest second) plus secs, letting
    // events run; a wait across midnight ends all the same.
    void Pause(int secs);
};

}  // namespace vt::dataimport
