/*
 * Lays out, shows and hides a topmost progress window of up to three rows, each a caption over a
 * bar. ShowForm copies the public caption fields into the labels and resets the bars, so a field
 * changed later reaches the screen only at the next ShowForm. HideForm waits, hides the window and
 * drops the calling control, which must be set again before the next run.
 */
#include "frm_progress.h"

#include "import_private.h"

#include "runtime/clock.h"
#include "ui/controls/basic.h"
#include "ui/controls/ranges.h"
#include "ui/usercontrol.h"
#include "ui/windows.h"

#include <cmath>

namespace vt::dataimport {

using namespace vt::ui;

namespace {
TrapSite formSite(Form* f) { return TrapSite{deliverable(), "frmProgress", f}; }
}  // namespace

void frmProgress::build() {
    setBorderStyle(vbFixedDialog);
    setControlBox(false);
    resizeClient(5400, 2000);
    add(lblBar1, {120, 60, 5160, 255});
    add(prgBar1, {120, 330, 5160, 255});
    add(lblBar2, {120, 660, 5160, 255});
    add(prgBar2, {120, 930, 5160, 255});
    add(lblBar3, {120, 1260, 5160, 255});
    add(prgBar3, {120, 1530, 5160, 255});
}

void frmProgress::Form_Load() {
    trap(formSite(this), "Private Sub Form_Load()",
         [&] { SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
}

void frmProgress::ShowForm() {
    trap(formSite(this), "Public Sub ShowForm()", [&] {
        lblBar1->setCaption(ProgBar1Caption);
        lblBar2->setCaption(ProgBar2Caption);
        lblBar3->setCaption(ProgBar3Caption);
        prgBar1->setVisible(true);
        prgBar2->setVisible(NumberOfBars > 1);
        lblBar2->setVisible(NumberOfBars > 1);
        prgBar3->setVisible(NumberOfBars > 2);
        lblBar3->setVisible(NumberOfBars > 2);
        for (ProgressBar* b : {prgBar1.get(), prgBar2.get(), prgBar3.get()}) b->setValue(0);
        // Rows lie 600 apart, so the height grows by 600 a bar; any other count keeps the present
        // height.
        switch (NumberOfBars) {
        case 1: setHeight(1200); break;
        case 2: setHeight(1800); break;
        case 3: setHeight(2400); break;
        default: break;
        }
        auto* control = qobject_cast<UserControl*>(TheControl.data());
        show(vbModeless, control ? control->parentForm() : nullptr);
        doEvents();
    });
}

void frmProgress::HideForm() {
    trap(formSite(this), "Public Sub HideForm()", [&] {
        Pause(1);
        hide();
        TheControl = nullptr;
    });
}

void frmProgress::Pause(int secs) {
    // With secs = 1, a start at 100.4 ends at 101 and one at 100.6 ends at 102.
    const double target = std::round(secondsSinceMidnight()) + secs;
    double offset = 0;
    double last = secondsSinceMidnight();
    for (;;) {
        const double t = secondsSinceMidnight();
        // A start at 86399.7 gives the target 86401; after midnight t = 1 counts as 86401 and ends
        // the wait.
        if (t < last) offset += 86400;  // the day turned over
        last = t;
        if (t + offset >= target) break;
        doEvents();
    }
}

}  // namespace vt::dataimport
