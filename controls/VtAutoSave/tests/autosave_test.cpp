// The autosave control on a host form, on the runtime's manual clock: the settings and their
// defaults, the cadence counted from resumeTime, pausing, the file it writes, its size, and a tick
// with no cube.

#include "controls/VtAutoSave/autosave.h"
#include "controls/VtAutoSave/vt_auto_save_ctrl.h"

#include "common/registry.h"
#include "model/cube.h"
#include "registry/testing/fresh_registry.h"
#include "runtime/clock.h"
#include "runtime/testing/test_env.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/testing/ui_test.h"
#include "runtime/testing/fresh_start.h"
#include "runtime/testing/manual_clock.h"

#include <QFile>
#include <QFileInfo>

namespace vt::autosave {
namespace {

// Stands in for an application form: it creates the control through the factory by ProgID, and the
// tests then call its members by name, as a host does that is not linked to the class.
class frmSaveHost : public ui::Form {
public:
    explicit frmSaveHost(ui::FormSet* set) : Form(set, QStringLiteral("frmSaveHost")) {}
    // A QPointer turns null when the control is destroyed, so it does not dangle after the form
    // unloads.
    QPointer<ui::Control> saver;

protected:
    void build() override {
        resizeClient(3000, 3000);
        // The 2000 by 500 asked for here differs from the control's fixed 675 by 675, which is
        // what lets the size test see the resize handler work.
        saver = ui::createControl(*this, kProgId, QStringLiteral("VtAutoSaveCtrl1"), {0, 0, 2000, 500});
    }
};

class AutosaveTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        // The registry scope is opened before the base fixture and closed after it in TearDown, so
        // it spans everything that reads or writes preferences.
        registry_.emplace();
        UiTest::SetUp();
        registerControls();
        // Has to follow registerControls, which gives the library its error report; this puts an
        // empty provider in its place.
        deliverable().setReporterProvider({});
        vt::freshStart(deliverable());
        // The separator is part of the value, because the control appends "Autosave.vtc" to the
        // path as it stands.
        appDir = testkit::freshFolder(QStringLiteral("app")) + u'/';
        cube = std::make_shared<Cube>();
        cube->setName(QStringLiteral("Sales"));
    }
    void TearDown() override {
        forms.unloadAll();
        pumpEvents();
        UiTest::TearDown();
        registry_.reset();
    }
    // Starts the clock at hh:mm:ss.ms, then the control on the cube and the directory.
    VtAutoSaveCtrl* start(QTime at, bool withCube = true) {
        // The clock is set before resumeTime runs, since that call takes the zero of the count
        // from the current time.
        clock = &useManualClock(QDateTime(QDate(2001, 3, 3), at));
        frmSaveHost& f = forms.get<frmSaveHost>();
        f.load();
        f.show();
        if (withCube) ui::lateSet(f.saver, QStringLiteral("theCube"), Variant(cube));
        ui::lateLet(f.saver, QStringLiteral("appPath"), Variant(appDir));
        ui::lateCall(f.saver, QStringLiteral("resumeTime"));
        return qobject_cast<VtAutoSaveCtrl*>(f.saver.data());
    }
    void setPreference(const char* name, int32_t value) {
        // Key, value names and type "D" must match what the control's preference() reads, or the
        // tests would see the defaults.
        common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Preferences"), QString::fromLatin1(name),
                            QStringLiteral("D"), Variant(value));
    }
    // Runs the clock on in steps of the timer, answering whether the file was (re)written meanwhile.
    bool savedWithin(int64_t ms) {
        const QString file = appDir + QStringLiteral("Autosave.vtc");
        const QString before = QFile::exists(file) ? cube->lastSaved() : QStringLiteral("<none>");
        for (int64_t done = 0; done < ms; done += 500) {
            clock->advance(500);
            doEvents();
        }
        return QFile::exists(file) && cube->lastSaved() != before;
    }

    // Set by start and not owned here; it points at the clock object useManualClock returned.
    ManualClock* clock = nullptr;
    CubeRef cube;
    QString appDir;
    ui::FormSet forms{QStringLiteral("VtAutoSaveTests")};

private:
    std::optional<testkit::FreshRegistryScope> registry_;
};

TEST_F(AutosaveTest, WithoutSettingsTheCubeIsSavedEveryMinuteFromResume) {
    VtAutoSaveCtrl* saver = start(QTime(10, 0, 0, 400));  // 36000.4 rounds to 36000
    EXPECT_EQ(saver->interval(), 60);
    EXPECT_EQ(saver->timer()->interval(), 1000);
    // The first tick falls in second 36000 + 1 (elapsed 1): nothing; the minute brings the save.
    EXPECT_FALSE(savedWithin(58000));
    // The clock goes from 10:00:58.4 to 10:01:01.4. The tick at 10:01:00.4 floors to 36060, which
    // is 60 after the start, so the save falls there.
    EXPECT_TRUE(savedWithin(3000));
    const QString file = appDir + QStringLiteral("Autosave.vtc");
    auto back = std::make_shared<Cube>();
    back->quickLoad(file, false);
    EXPECT_EQ(back->name(), QStringLiteral("Sales"));
    EXPECT_EQ(back->lastSaved(), cube->lastSaved());
    EXPECT_TRUE(cube->lastSaved().startsWith(QStringLiteral("03/03/2001 10:01:0"))) << cube->lastSaved().toStdString();
    EXPECT_FALSE(savedWithin(30000));
    EXPECT_TRUE(savedWithin(31000));
    EXPECT_FALSE(deliverable().lastTrap());
}

TEST_F(AutosaveTest, TheSettingsAreReadAtResumeAndZeroCountsAsTheDefault) {
    setPreference("AutosaveFrequency", 300);
    setPreference("AutosaveCheckFrequency", 500);
    VtAutoSaveCtrl* saver = start(QTime(9, 0, 0));
    EXPECT_EQ(saver->interval(), 300);
    EXPECT_EQ(saver->timer()->interval(), 500);
    // A host's own interval is replaced at resume; 0 counts as the default instead of failing.
    saver->setInterval(7);
    setPreference("AutosaveFrequency", 0);
    setPreference("AutosaveCheckFrequency", 0);
    ui::lateCall(forms.get<frmSaveHost>().saver, QStringLiteral("resumeTime"));
    EXPECT_EQ(saver->interval(), 60);
    EXPECT_EQ(saver->timer()->interval(), 1000);
    EXPECT_TRUE(savedWithin(61000));
    EXPECT_FALSE(deliverable().lastTrap());
}

TEST_F(AutosaveTest, PauseStopsTheSavesAndResumeCountsAgain) {
    VtAutoSaveCtrl* saver = start(QTime(8, 0, 0));
    ui::lateCall(forms.get<frmSaveHost>().saver, QStringLiteral("pauseTimer"));
    EXPECT_FALSE(saver->timer()->enabled());
    // 130 seconds pass the marks at 08:01:00 and 08:02:00, where a running timer would have saved.
    EXPECT_FALSE(savedWithin(130000));
    ui::lateCall(forms.get<frmSaveHost>().saver, QStringLiteral("resumeTime"));
    // The count restarts at 08:02:10, second 28930. These 58 seconds run past 08:03:00 without a
    // save, and the next one comes at 08:03:10.
    EXPECT_FALSE(savedWithin(58000));
    EXPECT_TRUE(savedWithin(3000));
}

TEST_F(AutosaveTest, TheControlKeepsItsSizeAndATickWithoutACubeIsReported) {
    VtAutoSaveCtrl* saver = start(QTime(7, 0, 0), false);
    EXPECT_EQ(saver->width(), 675);
    EXPECT_EQ(saver->height(), 675);
    // The answer is ignored; the call is there to drive the ticks to the one at 60 seconds, where
    // the missing cube raises error 91.
    savedWithin(61000);
    ASSERT_TRUE(deliverable().lastTrap());
    EXPECT_EQ(deliverable().lastTrap()->moduleName, QStringLiteral("VmAutoSave"));
    EXPECT_EQ(deliverable().lastTrap()->number, 91);
    vt::freshStart(deliverable());
}

}  // namespace
}  // namespace vt::autosave
