#pragma once
// VtAutoSaveCtrl: saves the cube it was given, whole, to "<appPath>Autosave.vtc" whenever a tick of
// its timer falls in a second whose distance from the last resumeTime is a whole multiple of
// `interval` seconds. resumeTime reads the cadence ("AutosaveFrequency", seconds, default 60) and
// the timer's interval ("AutosaveCheckFrequency", milliseconds, default 1000) from the user's
// preferences; a value of 0 or less counts as the default. The cube, the directory and the start
// of the count are shared by every instance of the control. A save that fails is lost silently
// and the next one is tried on the cadence; the old file stays whole.

#include "model/model_types.h"
#include "runtime/variant.h"
#include "ui/controls/timer.h"
#include "ui/usercontrol.h"

#include <QString>
#include <cstdint>

namespace vt::autosave {

class VtAutoSaveCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmAutoSave.VtAutoSaveCtrl")
    Q_PROPERTY(int interval READ interval WRITE setInterval)
public:
    using UserControl::UserControl;

    int interval() const { return interval_; }
    void setInterval(int v) { interval_ = v; }
    // Write-only: the cube to save (shared by every instance).
    Q_INVOKABLE void theCube(const vt::Variant& aCube);
    // Write-only: the directory text, used as given (shared by every instance).
    Q_INVOKABLE void appPath(const QString& aPath);
    Q_INVOKABLE void pauseTimer();
    Q_INVOKABLE void resumeTime();

    ui::TimerControl* timer() const { return Timer1; }

protected:
    void build() override;
    void UserControl_Resize() override;

private:
    void Timer1_Timer();

    ui::Ctl<ui::TimerControl> Timer1{this, "Timer1"};
    int32_t interval_ = 0;
};

}  // namespace vt::autosave
