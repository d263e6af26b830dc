/*
 * Writes a cube to disk from a timer tick when the seconds counted since the last resume divide
 * evenly by the cadence. A host hands over the cube and the folder and then calls resumeTime,
 * which sets the cadence, the tick length and the zero of the count; pauseTimer merely switches
 * the timer off. Cube, folder and zero sit in one Shared object of the library's context, so a
 * resume on one control restarts the count for the others too, while the cadence and the timer
 * belong to each control.
 */
#include "controls/VtAutoSave/vt_auto_save_ctrl.h"

#include "controls/VtAutoSave/autosave.h"

#include "common/error_report.h"
#include "common/registry.h"
#include "model/cube.h"
#include "runtime/clock.h"
#include "runtime/dates.h"
#include "runtime/files.h"
#include "runtime/numtext.h"
#include "runtime/trap.h"
#include "ui/controls/timer.h"
#include "ui/factory.h"
#include "ui/screen.h"

#include <cmath>

namespace vt::autosave {

using namespace vt::ui;

namespace {

TrapSite site(ClosableOwner* owner) { return TrapSite{deliverable(), "VmAutoSave", owner}; }

constexpr int kSize = 675;
// In seconds, whereas kDefaultCheck below is in milliseconds.
constexpr int32_t kDefaultInterval = 60;
constexpr int32_t kDefaultCheck = 1000;

// What every instance of the control shares.
struct Shared {
    CubeRef cube;
    QString appPath;
    // Second of the day at which the count began, as set by resumeTime.
    int32_t countStart = 0;
};
Shared& shared() { return deliverable().singleton<Shared>(); }

// A positive DWORD preference, or the default when it cannot be read or is not positive.
int32_t preference(const char* name, int32_t fallback) {
    Variant v;
    // A nonzero result means the read failed. Zero must not get through, because the tick divides
    // by the cadence: 300 comes back as 300, 0 as the fallback.
    if (common::fReadValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Preferences"), QString::fromLatin1(name),
                           QStringLiteral("D"), Variant(int32_t(0)), v) != 0 ||
        !v.isNumeric() || v.toDouble() <= 0)
        return fallback;
    return v.toInt32();
}

}  // namespace

void registerControls() {
    common::installErrorReport(deliverable());
    registerProgId(kProgId, [](ControlHost& host, const QString& name, Geom g, ControlBase* container, int index) -> Control* {
        return host.add<VtAutoSaveCtrl>(name, g, container, index);
    });
}

void VtAutoSaveCtrl::build() {
    TimerControl* t = add(Timer1);
    // No tick length is set until resumeTime. A tick before that would do nothing anyway, as
    // interval_ is still 0.
    t->setInterval(0);
    t->setEnabled(true);
    t->Timer = [this] { Timer1_Timer(); };
}

void VtAutoSaveCtrl::UserControl_Resize() {
    trap(site(this), "Private Sub UserControl_Resize()", [&] {
        // Each side is set only when it differs, so a resize raised by these calls finds 675 by
        // 675 and ends there.
        if (width() != kSize) setWidth(kSize);
        if (height() != kSize) setHeight(kSize);
    });
}

void VtAutoSaveCtrl::theCube(const Variant& aCube) {
    // A value that is not an object clears the cube; the next tick that is due then raises
    // ObjectNotSet.
    trap(site(this), "Public Property Set theCube(ByVal aCube As Cube)",
         [&] { shared().cube = aCube.isObject() ? aCube.objectAs<Cube>() : nullptr; });
}

void VtAutoSaveCtrl::appPath(const QString& aPath) {
    trap(site(this), "Public Property Let appPath(ByVal aPath As String)", [&] { shared().appPath = aPath; });
}

void VtAutoSaveCtrl::pauseTimer() {
    trap(site(this), "Public Sub pauseTimer()", [&] { Timer1->setEnabled(false); });
}

void VtAutoSaveCtrl::resumeTime() {
    trap(site(this), "Public Sub resumeTime()", [&] {
        interval_ = preference("AutosaveFrequency", kDefaultInterval);
        Timer1->setInterval(preference("AutosaveCheckFrequency", kDefaultCheck));
        shared().countStart = roundToInt32(secondsSinceMidnight());
        // Enabled last, so that no tick runs against the old cadence or the old zero.
        Timer1->setEnabled(true);
    });
}

void VtAutoSaveCtrl::Timer1_Timer() {
    trap(site(this), "Private Sub Timer1_Timer()", [&] {
        Shared& s = shared();
        // The start was rounded and the present is floored: a start at 36000.4 gives 36000, and
        // the tick at 36001.4 gives 36001, so elapsed is 1.
        const int32_t elapsed = static_cast<int32_t>(std::floor(secondsSinceMidnight())) - s.countStart;
        // The test for 0 or less comes first because setInterval accepts any number and a
        // remainder by zero is undefined.
        if (interval_ <= 0 || elapsed % interval_ != 0) return;
        if (!s.cube) raiseError(err::ObjectNotSet);
        Screen::setMousePointer(vbHourglass);
        // Stamped before the save, so the file carries its own save time.
        s.cube->setLastSaved(formatGeneralDate(now()).trimmed());
        // A folder that cannot be made or a save that fails loses this autosave only.
        ignoreErrors([&] { makeFolder(s.appPath); });
        // Wrapped apart from makeFolder, so a failure there still lets the save be tried, and a
        // failure here still lets the pointer be reset below.
        ignoreErrors([&] { s.cube->Save(s.appPath + QStringLiteral("Autosave.vtc"), false); });
        Screen::setMousePointer(vbDefault);
    });
}

}  // namespace vt::autosave
