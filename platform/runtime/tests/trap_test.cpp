/*
 * Checks what happens when an error reaches a trap: the report is filled, the owner is closed, the
 * report is shown and the caller carries on. The fakes and the fixture write to one shared `log`,
 * so the order of entries shows the order of steps across the reporter and the forms. The
 * deliverable context outlives each test, which is why `SetUp` resets it and installs a reporter
 * provider that `TearDown` takes out again. Other tests cover the ways to handle an error without
 * a report.
 */
#include "runtime/deliverable.h"
#include "runtime/trap.h"

#include "runtime/testing/qt_printers.h"
#include "runtime/testing/fresh_start.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

// The context the test target gets from vt_deliverable_context() in CMakeLists.txt.
namespace vt::traptest {
vt::DeliverableContext& deliverable();
}

using namespace vt;
using vt::traptest::deliverable;

namespace {

// The report form's stand-in: records what it is handed and how it is shown.
class FakeReporter : public ErrorReporter {
public:
    // Holds a reference to the caller's list, which must outlive the reporter.
    explicit FakeReporter(QStringList& log) : log_(log) {}
    void setErrModName(const QString& v) override { log_ << "module=" + v; }
    void setErrProcName(const QString& v) override { log_ << "procedure=" + v; }
    void setVtErrDescription(const QString& v) override { log_ << "description=" + v; }
    void setVtErrNumber(int32_t v) override { log_ << "number=" + QString::number(v); }
    void setVtErrSource(const QString& v) override { log_ << "source=" + v; }
    void setVtErrLastDllError(int32_t v) override { log_ << "lastDll=" + QString::number(v); }
    void showModeless() override {
        // Raises before logging, so a refused attempt leaves no entry and the log shows only the
        // way the report was really shown.
        if (modalUp) raiseError(err::CantShowNonModal);
        log_ << "show modeless";
    }
    void showModal() override { log_ << "show modal"; }
    bool modalUp = false;

private:
    QStringList& log_;
};

// Stands for a form that owns the failing code. `closeAfterError` goes through `unload`, which a
// hosted control also calls, so both routes leave the same log entry.
class FakeForm : public ClosableOwner {
public:
    FakeForm(QString name, QStringList& log) : name_(std::move(name)), log_(log) {}
    void closeAfterError() override { unload(); }
    void unload() {
        loaded = false;
        log_ << "unload " + name_;
    }
    bool loaded = true;

private:
    QString name_;
    QStringList& log_;
};

// A user control closes the form that hosts it.
class FakeUserControl : public ClosableOwner {
public:
    explicit FakeUserControl(FakeForm& host) : host_(host) {}
    void closeAfterError() override { host_.unload(); }

private:
    // The host is not owned and has to outlive the control.
    FakeForm& host_;
};

class Trap : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears the trap count, the error-shown flag and the singletons left by an earlier test.
        vt::freshStartAll();
        // The report form is created by the first trap and kept.
        deliverable().setReporterProvider([this]() -> ErrorReporter* {
            if (!reporter) {
                reporter = std::make_unique<FakeReporter>(log);
                log << "report form created";
            }
            return reporter.get();
        });
    }
    // The provider captures `this`, and the fixture object is destroyed after each test, so it
    // must not stay in the context.
    void TearDown() override { deliverable().setReporterProvider(nullptr); }

    // Declared before `reporter` so that it is destroyed after it, since the reporter keeps a
    // reference to this list.
    QStringList log;
    std::unique_ptr<FakeReporter> reporter;
};

// Fails halfway through: 41 is set, then the error is raised, so the 99 is never assigned and the
// trap returns 41. The system error 2 set just before should appear in the report as "lastDll=2".
int32_t failingCount(QStringList& log) {
    return trapResult<int32_t>({deliverable(), "Counter.cls"}, "Public Function count() As Long", [&](int32_t& result) {
        result = 41;  // the result so far
        setLastSystemError(2);
        raiseError(err::SubscriptOutOfRange);
        result = 99;
    });
}

}  // namespace

TEST_F(Trap, ContextComesFromTheBuild) {
    EXPECT_EQ(deliverable().projectName(), "VtTrapTest");
    // The quotes inside the product name have to survive the way from the build settings into the
    // code.
    EXPECT_EQ(deliverable().info().productName, "Trap \"Test\"");
    EXPECT_EQ(deliverable().versionText(), "2.3.4");
    // Only the shape of the date is checked, because its value changes with the build.
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                    .match(deliverable().info().buildDate)
                    .hasMatch())
        << deliverable().info().buildDate.toStdString();
}

TEST_F(Trap, ClassMethodReportsClosesNothingAndReturnsThePartialResult) {
    EXPECT_EQ(failingCount(log), 41);
    // Comparing the whole list fixes the order as well: the form is created first, then all the
    // data is set, and showing comes last.
    EXPECT_EQ(log, QStringList({"report form created", "module=Counter.cls", "procedure=Public Function count() As Long",
                                "description=Subscript out of range", "number=9", "source=VtTrapTest", "lastDll=2",
                                "show modeless"}));
    EXPECT_TRUE(deliverable().errorShown());
    EXPECT_EQ(currentProjectName(), QString());  // the source is the project only while its code runs

    // A function that fails before setting its result returns the empty value.
    const QString text = trapResult<QString>({deliverable(), "m.bas"}, "Function f() As String",
                                             [](QString&) { raiseError(err::TypeMismatch); });
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(Trap, FormClosesItselfBeforeTheReportShows) {
    FakeForm form("frmWizard", log);
    const bool completed = trap({deliverable(), "frmWizard.frm", &form}, "Private Sub butNext_Click()",
                                [] { raiseError(1001, "Custom failure", "ZkZipLibrary"); });
    EXPECT_FALSE(completed);
    EXPECT_FALSE(form.loaded);
    const int unloaded = log.indexOf("unload frmWizard");
    // The unload must fall between the last value handed to the report and its showing.
    EXPECT_GT(unloaded, log.indexOf("lastDll=0"));
    EXPECT_LT(unloaded, log.indexOf("show modeless"));
    EXPECT_TRUE(log.contains("source=ZkZipLibrary"));  // a component's own source is kept
    EXPECT_TRUE(log.contains("number=1001"));
}

TEST_F(Trap, UserControlUnloadsItsHostForm) {
    FakeForm host("frmHost", log);
    FakeUserControl control(host);
    // The control is passed as the owner, yet it is the host form that must end up unloaded.
    trap({deliverable(), "VmHelpCtrl.ctl", &control}, "Private Sub butClose_Click()", [] { raiseError(err::ObjectNotSet); });
    EXPECT_FALSE(host.loaded);
    EXPECT_LT(log.indexOf("unload frmHost"), log.indexOf("show modeless"));
}

TEST_F(Trap, ModalWindowUpMakesTheReportModal) {
    // Asking for the reporter runs the provider, which fills the fixture's `reporter`. Without
    // this call the pointer would still be null on the next line.
    deliverable().reporter();  // created before the failure
    reporter->modalUp = true;
    trap({deliverable(), "m.bas"}, "Sub s()", [] { raiseError(err::DivisionByZero); });
    EXPECT_FALSE(log.contains("show modeless"));
    // The modeless attempt raises an error inside the report itself. The trap has to absorb it and
    // fall back to the modal form.
    EXPECT_EQ(log.last(), "show modal");
    EXPECT_TRUE(deliverable().errorShown());
}

TEST_F(Trap, SecondFailureReusesTheFormWithItsOwnData) {
    failingCount(log);
    log.clear();
    // The first failure left the system error at 2. With it set to 0, "lastDll=0" shows that the
    // second report does not repeat the first one's data.
    setLastSystemError(0);
    trap({deliverable(), "Other.cls"}, "Public Sub other()", [] { raiseError(err::FileNotFound); });
    EXPECT_FALSE(log.contains("report form created"));
    EXPECT_EQ(log, QStringList({"module=Other.cls", "procedure=Public Sub other()", "description=File not found",
                                "number=53", "source=VtTrapTest", "lastDll=0", "show modeless"}));
    EXPECT_EQ(deliverable().trapCount(), 2);
    EXPECT_EQ(deliverable().lastTrap()->number, 53);
}

TEST_F(Trap, ActivationAfterATrapIsSkippedOnce) {
    EXPECT_FALSE(deliverable().skipActivation());
    failingCount(log);
    // The first call after a trap answers true and clears the error-shown flag, so the second call
    // answers false again.
    EXPECT_TRUE(deliverable().skipActivation());
    EXPECT_FALSE(deliverable().errorShown());
    EXPECT_FALSE(deliverable().skipActivation());
}

TEST_F(Trap, CallerCarriesOnAfterATrappedCallee) {
    QStringList steps;
    const bool outer = trap({deliverable(), "Outer.cls"}, "Sub outer()", [&] {
        steps << "before";
        // The inner trap uses up the error, so the outer block runs to its end and returns true.
        // Only the inner failure is counted.
        trap({deliverable(), "Inner.cls"}, "Sub inner()", [] { raiseError(err::InvalidProcedureCall); });
        steps << "after";
    });
    EXPECT_TRUE(outer);
    EXPECT_EQ(steps, QStringList({"before", "after"}));
    EXPECT_EQ(deliverable().trapCount(), 1);
    EXPECT_EQ(deliverable().lastTrap()->moduleName, "Inner.cls");
}

TEST_F(Trap, IgnoredSilentAndLocallyHandledErrorsShowNoReport) {
    // The result holds the ignored error, and is empty when the block raised nothing.
    auto ignored = ignoreErrors([] { raiseError(err::FileNotFound); });
    ASSERT_TRUE(ignored.has_value());
    EXPECT_EQ(ignored->number(), err::FileNotFound);
    EXPECT_FALSE(ignoreErrors([] {}).has_value());

    bool reached = false;
    EXPECT_FALSE(silentTrap([&] {
        raiseError(err::ObjectNotSet);
        reached = true;
    }));
    EXPECT_FALSE(reached);

    int handled = 0;
    // An exception that is not a `VtError` reaches the handler as error 51, with its `what()` text
    // as the description.
    onError([] { throw std::runtime_error("disk exploded"); }, [&](const VtError& e) {
        handled = e.number();
        EXPECT_EQ(e.description(), "disk exploded");
    });
    EXPECT_EQ(handled, 51);

    // A local handler can pass the error on to the trap.
    trap({deliverable(), "m.bas"}, "Sub s()", [] {
        // The handler throws the error again, so it leaves `onError` and arrives at the
        // surrounding trap.
        onError([] { raiseError(err::FileNotFound); }, [](const VtError& e) { throw e; });
    });
    EXPECT_EQ(deliverable().lastTrap()->number, err::FileNotFound);
    // One trap and one report in all: the ignored, silent and locally handled errors above added
    // nothing.
    EXPECT_EQ(deliverable().trapCount(), 1);
    EXPECT_EQ(log.count("show modeless"), 1);
}

TEST_F(Trap, WithoutAReportFormTheOtherStepsStillRun) {
    // Replaces the provider from `SetUp`, so there is no form to fill or show. Closing the owner
    // and setting the flag must not depend on one.
    deliverable().setReporterProvider(nullptr);
    FakeForm form("frmX", log);
    trap({deliverable(), "frmX.frm", &form}, "Private Sub Form_Load()", [] { raiseError(err::TypeMismatch); });
    EXPECT_FALSE(form.loaded);
    EXPECT_TRUE(deliverable().errorShown());
}

TEST_F(Trap, SingletonsAreOncePerLibraryAndResetForTests) {
    struct ProgressState {
        bool shown = false;
    };
    deliverable().singleton<ProgressState>().shown = true;
    EXPECT_TRUE(deliverable().singleton<ProgressState>().shown);
    // Traps an error first so that the flag and the count have something to reset.
    failingCount(log);
    vt::freshStartAll();
    EXPECT_FALSE(deliverable().singleton<ProgressState>().shown);
    EXPECT_FALSE(deliverable().errorShown());
    EXPECT_EQ(deliverable().trapCount(), 0);
}
