#pragma once
// frmLoadProgress: the small window that follows a cube or dimension being saved or loaded. It
// holds the bar prgMembers and the label lblInfo and stays above every other window. The library
// keeps one switch, progressShown, that the save and load operations set from their showProgress
// argument; while it is on, the archive records update the window (the helpers below), and while
// it is off they do not touch it.

#include "ui/controls/basic.h"
#include "ui/controls/ranges.h"
#include "ui/form.h"

#include <QString>

namespace vt {

class frmLoadProgress : public ui::Form {
public:
    explicit frmLoadProgress(ui::FormSet* set) : Form(set, QStringLiteral("frmLoadProgress")) {}

    ui::Ctl<ui::ProgressBar> prgMembers{this, "prgMembers"};
    ui::Ctl<ui::Label> lblInfo{this, "lblInfo"};

protected:
    void build() override;
    void Form_Load() override;
};

}  // namespace vt

namespace vt::model {

bool progressShown();
void setProgressShown(bool shown);
// The library's progress window (its default instance).
frmLoadProgress& loadProgress();

// Shows the window modeless with the bar at 0 of `maximum` (1 when maximum is below 1). With a
// modal window up, where no modeless window can show, the bar is kept without being seen.
void showLoadProgress(int maximum);
// Unloads the window when progressShown is on.
void closeLoadProgress();

// What the records do while progressShown is on (nothing otherwise).
void progressLabel(const QString& text, bool repaint);
void progressRange(double minimum, double maximum, double value, const QString& label);
void progressStep();             // the bar's value + 1
void progressStepWithinRange();  // value + 1 when the maximum is greater than value + 1

}  // namespace vt::model
