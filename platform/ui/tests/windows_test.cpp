// Window calls on forms and controls, the host close link between processes, desktop services,
// and late binding by name and dispatch number.

#include "ui/controls/basic.h"
#include "ui/controls/treeview.h"
#include "ui/desktop.h"
#include "ui/form.h"
#include "ui/helpwindow.h"
#include "ui/latebound.h"
#include "ui/testing/menus.h"
#include "ui/testing/ui_test.h"
#include "ui/usercontrol.h"
#include "ui/windows.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/test_env.h"
#include "runtime/waiting.h"
#include "ui/testing/desktop_double.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextBrowser>
#include <QThread>
#include <atomic>
#include <thread>
#include <unistd.h>

using namespace vt::ui;
using vt::testkit::errorNumberOf;

namespace {

// The target of the late-bound calls. The class info ties dispatch numbers to member names, and
// AHostReachesItsUserControlLateBoundByNameAndNumber uses the same numbers, so the two must change
// together. The names must match the property, the invokable method and the signal declared below.
class VmHelpCtrl : public UserControl {
    Q_OBJECT
    Q_PROPERTY(int theWStep READ theWStep WRITE setTheWStep)
    Q_CLASSINFO("dispid 0x68030001", "theWStep")
    Q_CLASSINFO("dispid 0x68030002", "theWizard")
    Q_CLASSINFO("event 1", "wizardResult")
public:
    using UserControl::UserControl;
    int theWStep() const { return step_; }
    void setTheWStep(int s) { step_ = s; }
    // The answer includes step_, so a caller can tell that the call reached the same object whose
    // property it set: prefix "step " with step_ 3 gives "step 3".
    Q_INVOKABLE QString theWizard(const QString& prefix) { return prefix + QString::number(step_); }
    // The handler answers through the pointer while the signal is being emitted. `cancel` is a
    // local, so handlers must run directly and not queued, and the result is read after emit
    // returns. With no handler it stays false.
    void finish(int result) {
        vt::Variant cancel(false);
        emit wizardResult(result, &cancel);
        cancelled = cancel.toBool();
    }
    bool cancelled = false;
    // Counts nested calls as well, which is how the test sees the Resize that Resize itself
    // causes.
    int resizes = 0;

Q_SIGNALS:
    void wizardResult(int result, vt::Variant* Cancel);

protected:
    // Setting the width calls this again from inside. The nested call finds 450, which is not
    // below 450, so the recursion stops after one step.
    void UserControl_Resize() override {
        ++resizes;
        if (width() < 450) setWidth(450);  // a minimum size, set from inside Resize
    }

private:
    int step_ = 0;
};

class frmHost : public Form {
public:
    explicit frmHost(FormSet* set) : Form(set, "frmHost") {}
    Ctl<VmHelpCtrl> VmHelpCtrl1{this, "VmHelpCtrl1"};
    Ctl<TreeView> trvMembers{this, "trvMembers"};

protected:
    void build() override {
        // The late-bound test reads this width of 4800 back as "Width".
        add(VmHelpCtrl1, {0, 0, 4800, 600});
        // Kept low, so that forty nodes do not fit and the tree has something to scroll.
        add(trvMembers, {0, 600, 3000, 600});
    }
};

class WindowsTest : public vt::ui::testing::UiTest {
protected:
    FormSet forms{"VtWin"};
};

TEST_F(WindowsTest, TopmostLockAndStyleActOnTheFormAndAreRecorded) {
    auto& f = forms.get<frmHost>();
    f.show();
    const int32_t h = f.hWnd();
    // The two flags tell the call to leave position and size alone, so the zeros are not used.
    EXPECT_EQ(SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), 1);
    EXPECT_TRUE(isTopmost(h));
    EXPECT_EQ(LockWindowUpdate(f.trvMembers->hWnd()), 1);
    // Refused while the tree holds the lock, and the holder stays the same. Passing 0 afterwards
    // releases it.
    EXPECT_EQ(LockWindowUpdate(h), 0);  // one lock for the whole process
    EXPECT_EQ(lockedWindow(), f.trvMembers->hWnd());
    EXPECT_EQ(LockWindowUpdate(0), 1);
    EXPECT_EQ(lockedWindow(), 0);
    const int32_t style = GetWindowLongA(h, GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    // The new style is the old one with two bits cleared, so the other bits pass through
    // unchanged. The form's own properties must follow: no maximize button and no sizable border.
    SetWindowLongA(h, GWL_STYLE, style & ~(WS_THICKFRAME | WS_MAXIMIZEBOX));
    EXPECT_FALSE(f.maxButton());
    EXPECT_NE(f.borderStyle(), vbSizable);
    EXPECT_EQ(FindWindowA("ThunderRT6FormDC", f.caption()), h);
    // Seven window calls are made above, so this is a lower bound. The next line also needs the
    // log to start empty for this test.
    EXPECT_GE(windowCallLog().size(), 6);
    EXPECT_EQ(windowCallLog().first().call, "SetWindowPos");
}

TEST_F(WindowsTest, VScrollMessagesMoveTheTreeOneRowClamped) {
    auto& f = forms.get<frmHost>();
    f.show();
    for (int i = 0; i < 40; ++i) f.trvMembers->nodes().add(QString("k%1").arg(i), QString("node %1").arg(i));
    // Already at the top, so a step up must leave row 0 and not go below it. The two steps down
    // then end at row 2.
    SendMessageA(f.trvMembers->hWnd(), WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(f.trvMembers->topRow(), 0);
    SendMessageA(f.trvMembers->hWnd(), WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(f.trvMembers->hWnd(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(f.trvMembers->topRow(), 2);
}

TEST_F(WindowsTest, CursorAndUserNameComeFromTheInjectedValues) {
    setCursorPosForTests({100, 200});
    EXPECT_EQ(GetCursorPos(), QPoint(100, 200));
    // The injected values belong to the process and not to the fixture, so they are taken back for
    // the tests that follow.
    clearCursorPosForTests();
    setUserNameForTests("alice");
    EXPECT_EQ(GetUserNameA(), "alice");
    setUserNameForTests(QString());
    // The name now depends on the account running the test, so no more than its presence can be
    // checked.
    EXPECT_FALSE(GetUserNameA().isEmpty());
}

TEST_F(WindowsTest, ACloseRequestReachesTheHostOfAnotherProcessAndNothingElse) {
    // This process plays the host: it listens for its handle; a child process sends the request.
    const int32_t handle = static_cast<int32_t>(getpid());
    int requests = 0;
    ASSERT_TRUE(HostLink::listen(handle, [&] { ++requests; }, "/opt/host"));
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    // Runs this same test program again with just the sending test, which reads its target from
    // the environment variable set below.
    child.setArguments({"--gtest_filter=WindowsTest.SendCloseFromChild"});
    child.setProcessEnvironment([&] {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("VT_CLOSE_TARGET", QString::number(handle));
        return env;
    }());
    child.start();
    QElapsedTimer t;
    t.start();
    while (child.state() != QProcess::NotRunning && t.elapsed() < 20000) {
        // The request is served from this process's event loop, so the wait has to turn it. The
        // limit of 20 seconds keeps a stuck child from hanging the run.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    // Needed beside the exit code, because a child that skipped its test would also end with 0.
    EXPECT_EQ(requests, 1);
    HostLink::stop();
    // No host listens for an unrelated process's id: nothing happens.
    EXPECT_FALSE(HostLink::alive(handle + 100000));
    EXPECT_EQ(SendMessageA(handle + 100000, WM_CLOSE, 0, 0), 0);
}

// A close request that comes while a click's handler waits on something outside is served once the
// handler is over: not during the wait, nor while the handler goes on to show a message after it
// (a message box turns the events too). The requester waits for its answer meanwhile.
TEST_F(WindowsTest, ACloseRequestDuringAWaitIsServedOnceTheHandlerIsOver) {
    const int32_t handle = static_cast<int32_t>(getpid());
    bool handlerOver = false, servedInTheHandler = false;
    int requests = 0;
    ASSERT_TRUE(HostLink::listen(handle, [&] {
        ++requests;
        // Tells from inside the callback whether the handler below had finished when the request
        // was served.
        servedInTheHandler = !handlerOver;
    }));
    // Written by the requesting thread and read by this one, hence atomic. -1 stands for no answer
    // yet.
    std::atomic<int32_t> answer{-1};
    // Declared out here because the thread outlives the handler that starts it and is joined after
    // the wait.
    std::thread requester;
    // Posted and not called directly, so it runs from the event loop as the handler of a real
    // event does.
    vt::postCall(nullptr, [&] {  // the handler of an event
        vt::OutsideWork work;
        work.what = QStringLiteral("Waiting for the test");
        work.run = [&] {
            requester = std::thread([&] { answer = HostLink::requestClose(handle); });
            // Keeps the outside work going for a second after the request is sent, so that the
            // request arrives during the wait.
            QThread::msleep(1000);
        };
        vt::waitOutside(work);
        QElapsedTimer asMessage;
        // Half a second of turning the events stands in for the message box. A request served here
        // would find handlerOver still false.
        asMessage.start();
        while (asMessage.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        handlerOver = true;
    });
    QElapsedTimer t;
    t.start();
    while (answer == -1 && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // A std::thread that is still joinable when destroyed ends the program. The link is stopped
    // after the join, so the requester is not cut off while it waits.
    requester.join();
    HostLink::stop();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(servedInTheHandler);
}

TEST_F(WindowsTest, SendCloseFromChild) {
    // Set by the parent test alone. In an ordinary run it is missing and the test is skipped.
    const QByteArray target = qgetenv("VT_CLOSE_TARGET");
    if (target.isEmpty()) GTEST_SKIP() << "run by ACloseRequestReachesTheHostOfAnotherProcessAndNothingElse";
    const int32_t handle = target.toInt();
    EXPECT_TRUE(HostLink::alive(handle));
    EXPECT_EQ(HostLink::pathOf(handle), "/opt/host");
    // 1 means that a host took the request. The parent test gets 0 for a handle nobody listens on.
    EXPECT_EQ(SendMessageA(handle, WM_CLOSE, 0, 0), 1);
}

TEST_F(WindowsTest, CaptureHelpAddressAndMailAreRecordedOrFaked) {
    const QImage shot = captureScreen();
    EXPECT_EQ(shot.size(), QSize(1024, 768));
    const QString bmp = vt::testkit::freshFolder("shot") + "/screenShot.bmp";
    savePictureBmp(shot, bmp);
    QFile f(bmp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The two bytes that open a BMP file, so the picture was written in that format whatever its
    // name says.
    EXPECT_EQ(f.read(2), "BM");
    setScreenCaptureFailsForTests(true);
    EXPECT_NE(errorNumberOf([] { captureScreen(); }), 0);
    // Reset at once, since the flag would make later captures fail as well.
    setScreenCaptureFailsForTests(false);

    clearDesktopCallLog();
    // The part from " > main " on names a help window and is not part of the file. The recorded
    // path must come without it.
    HtmlHelpA(0, "/inst/Help/VtHelp.chm > main ", HH_HELP_CONTEXT, 2);
    ShellExecuteA(0, "open", "http://www.example.com", "", "", 1);
    ASSERT_EQ(desktopCallLog().size(), 2);
    EXPECT_EQ(desktopCallLog()[0].path, "/inst/Help/VtHelp.chm");
    EXPECT_EQ(desktopCallLog()[0].data, 2);
    EXPECT_EQ(desktopCallLog()[1].path, "http://www.example.com");

    // The help window opens only on a page that is there: the topic's page, else the index.
    const QString help = vt::testkit::freshFolder("help");
    QDir().mkpath(help + "/VtHelp");
    auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    // Each line maps a topic number to a page. gone.html is deliberately never written, so topic 2
    // is known but has no page.
    write(help + "/VtHelp/context.map", "1=contents.html\n2=gone.html\n");
    write(help + "/VtHelp/contents.html", "<p>Contents</p>");
    EXPECT_NE(HtmlHelpA(0, help + "/VtHelp.chm", HH_HELP_CONTEXT, 1), 0);
    EXPECT_EQ(HtmlHelpA(0, help + "/VtHelp.chm", HH_HELP_CONTEXT, 2), 0);   // its page is missing
    EXPECT_EQ(HtmlHelpA(0, help + "/VtHelp.chm", HH_DISPLAY_TOPIC, 0), 0);  // no index
    // The same call that gave 0 just above must now succeed, so a failed lookup may not be
    // remembered.
    write(help + "/VtHelp/index.html", "<p>Index</p>");
    EXPECT_NE(HtmlHelpA(0, help + "/VtHelp.chm", HH_DISPLAY_TOPIC, 0), 0);
    EXPECT_NE(HtmlHelpA(0, help + "/VtHelp.chm", HH_HELP_CONTEXT, 7), 0);   // unknown topic: the index
    EXPECT_EQ(HtmlHelpA(0, help + "/Other.chm", HH_HELP_CONTEXT, 1), 0);
    EXPECT_EQ(lastHelpPage(), help + "/Other/index.html");  // what was looked for

    // The pages show in the program's help window; Contents and Back move through them.
    write(help + "/VtHelp/contents.html", "<html><head><title>Contents</title></head><body><p>How to build a cube</p></body></html>");
    write(help + "/VtHelp/index.html", "<html><head><title>Index</title></head><body><p>Index</p></body></html>");
    ASSERT_NE(HtmlHelpA(0, help + "/VtHelp.chm", HH_HELP_CONTEXT, 1), 0);
    QWidget* window = helpWindowFor(help + "/VtHelp");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    auto* page = window->findChild<QTextBrowser*>("helpPage");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->toPlainText().contains("How to build a cube"));
    EXPECT_EQ(window->windowTitle(), "Contents");
    // The button leads to the index page, whose title is "Index". The page titled "Contents" is
    // the one that Back returns to.
    vt::ui::testing::clickButton(window, "Contents");
    EXPECT_EQ(window->windowTitle(), "Index");
    vt::ui::testing::clickButton(window, "Back");
    EXPECT_EQ(window->windowTitle(), "Contents");
    vt::ui::testing::clickButton(window, "Close");
    EXPECT_FALSE(window->isVisible());

    auto fake = std::make_shared<FakeMailService>();
    setMailService(fake);
    // The first message must be refused and not kept, so that `sent` holds one entry after the
    // second attempt.
    fake->sendFails = true;
    EXPECT_TRUE(mailService().signOn("Vantrel Tessivo Error"));
    EXPECT_FALSE(mailService().send({"support@example.com", "Vantrel Tessivo Error", "body", bmp, {}}));
    fake->sendFails = false;
    EXPECT_TRUE(mailService().send({"support@example.com", "Vantrel Tessivo Error", "body", bmp, {}}));
    ASSERT_EQ(fake->sent.size(), 1);
    // The attachment holds the bytes of the file saved above and not just its path.
    EXPECT_TRUE(fake->sent[0].attachmentBytes.startsWith("BM"));
    EXPECT_EQ(fake->lastUserName, "Vantrel Tessivo Error");
    // Takes the fake out again, so later tests do not send through it.
    setMailService(nullptr);
}

TEST_F(WindowsTest, AHostReachesItsUserControlLateBoundByNameAndNumber) {
    auto& f = forms.get<frmHost>();
    f.load();
    // Held as a plain QObject, so the calls below cannot use the class's C++ members and have to
    // go by name or number.
    QObject* ctl = f.VmHelpCtrl1;
    lateLet(ctl, "theWStep", 3);
    EXPECT_EQ(lateGetId(ctl, 0x68030001).toInt32(), 3);
    EXPECT_EQ(lateCallId(ctl, 0x68030002, {vt::Variant("step ")}).toString(), "step 3");
    EXPECT_EQ(errorNumberOf([&] { lateCall(ctl, "noSuchMember"); }), vt::err::NotSupported);
    EXPECT_EQ(lateGet(ctl, "Width").toInt32(), 4800);  // the extender
    int result = 0;
    ASSERT_TRUE(lateConnectId(ctl, 1, [&](QList<vt::Variant>& args) {
        result = args[0].toInt32();
        // Argument 1 is the signal's Cancel pointer. The value set here must get back to the
        // variant in finish(), or `cancelled` stays false.
        args[1] = vt::Variant(true);  // by reference
    }));
    f.VmHelpCtrl1->finish(7);
    EXPECT_EQ(result, 7);
    EXPECT_TRUE(f.VmHelpCtrl1->cancelled);
    // Laying out the form may already have caused some, so the count is compared with this one and
    // not with zero.
    const int before = f.VmHelpCtrl1->resizes;
    f.VmHelpCtrl1->setWidth(100);  // Resize sets it back: one nested Resize
    EXPECT_EQ(f.VmHelpCtrl1->width(), 450);
    // One for the change to 100 and one for the change back to 450.
    EXPECT_EQ(f.VmHelpCtrl1->resizes, before + 2);
}

}  // namespace

#include "windows_test.moc"
