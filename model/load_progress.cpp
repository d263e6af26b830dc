/*
 * Builds the progress window and gives the save and load code helpers to drive it. Most helpers
 * return at once while the shared switch is off, without touching the window; showLoadProgress
 * does not test it, so its caller must.
 */
#include "model/load_progress.h"

#include "model/model_library.h"
#include "runtime/deliverable.h"
#include "ui/windows.h"

namespace vt {

void frmLoadProgress::build() {
    setBorderStyle(ui::vbFixedDialog);
    setControlBox(false);
    setShowInTaskbar(false);
    setStartUpPosition(ui::vbStartUpScreen);
    resizeClient(4680, 930);
    // The width 4440 with 120 on either side fills the client width of 4680.
    add(lblInfo, {120, 120, 4440, 255});
    add(prgMembers, {120, 480, 4440, 300});
}

void frmLoadProgress::Form_Load() {
    // The two flags make the call ignore the zero position and size, so only the stacking order
    // changes.
    ui::SetWindowPos(hWnd(), ui::HWND_TOPMOST, 0, 0, 0, 0, ui::SWP_NOMOVE | ui::SWP_NOSIZE);
}

}  // namespace vt

namespace vt::model {

namespace {
// The switch, found once and remembered until the library drops its singletons (the records ask
// for it once a member).
struct ProgressState;
ProgressState* knownState = nullptr;

struct ProgressState {
    bool shown = false;
    ProgressState() = default;
    ProgressState(const ProgressState&) = delete;
    ProgressState& operator=(const ProgressState&) = delete;
    ~ProgressState() {
        // Clears the cached pointer, so a later call to state looks the singleton up again instead
        // of using a destroyed one.
        if (knownState == this) knownState = nullptr;
    }
};

ProgressState& state() {
    if (!knownState) knownState = &deliverable().singleton<ProgressState>();
    return *knownState;
}
}  // namespace

bool progressShown() { return state().shown; }
void setProgressShown(bool shown) { state().shown = shown; }

frmLoadProgress& loadProgress() { return ui::forms(deliverable()).get<frmLoadProgress>(); }

void showLoadProgress(int maximum) {
    frmLoadProgress& f = loadProgress();
    try {
        f.show(ui::vbModeless);
    } catch (const VtError& e) {
        // Only the refusal to show beside a modal window is tolerated; other errors go on to the
        // caller.
        if (e.number() != err::CantShowNonModal) throw;
    }
    // The value is reset before the maximum, so one left from a longer run does not exceed a
    // smaller new maximum.
    f.prgMembers->setValue(0);
    f.prgMembers->setMax(maximum >= 1 ? maximum : 1);
}

void closeLoadProgress() {
    if (!progressShown()) return;
    ui::FormSet& set = ui::forms(deliverable());
    // Checking has first means get is called only for a window the set already holds.
    if (set.has<frmLoadProgress>()) set.get<frmLoadProgress>().unload();
}

void progressLabel(const QString& text, bool repaint) {
    if (!progressShown()) return;
    frmLoadProgress& f = loadProgress();
    f.lblInfo->setCaption(text);
    if (repaint) f.refresh();
}

void progressRange(double minimum, double maximum, double value, const QString& label) {
    if (!progressShown()) return;
    frmLoadProgress& f = loadProgress();
    f.prgMembers->setMin(minimum);
    f.prgMembers->setMax(maximum);
    f.prgMembers->setValue(value);
    f.lblInfo->setCaption(label);
    f.refresh();
}

void progressStep() {
    if (!progressShown()) return;
    ui::ProgressBar* bar = loadProgress().prgMembers;
    bar->setValue(bar->value() + 1);
}

void progressStepWithinRange() {
    if (!progressShown()) return;
    ui::ProgressBar* bar = loadProgress().prgMembers;
    // Stops one short of the maximum: with a maximum of 10, a value of 8 moves to 9 and then stays
    // there.
    if (bar->max() > bar->value() + 1) bar->setValue(bar->value() + 1);
}

}  // namespace vt::model
