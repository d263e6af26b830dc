// The person at the running program, for the tests that run vantrel as a process of its own
// (process_test.cpp). Built into a copy of the program (the target host_scripted_program: the
// program's own main and this file): once the program's event loop runs, the script that
// VT_PROGRAM_SCRIPT names is played at the window as a person plays it, with every question
// answered through the scripted user, which this copy links in place of the real dialogs (the
// program itself has none). The program then ends the way it ends for the person, through its own
// main.
//
// The script prints what the test reads on standard output: "script: <fact>" lines, a
// "script failure: ..." line for each step that could not be done, and "script: done" when it
// came to its end.
//
//   dataentry-exit   builds a cube (three dimensions, one member each), makes a data entry
//                    worksheet on it with the wizard's Next and Finish, then File > Exit, No
//   escaped-error    a toolbar of a stand-in add-in whose button's handler throws, and a form of
//                    it whose button's handler throws; each button clicked and the error report
//                    closed with its close box, then a cell typed into, then File > Exit, No
//   maximise-exit    the window maximised (as the window manager does), then File > Exit
//   window-state     prints whether the window started maximised, then File > Exit
//   dataentry-peer   another person entering data on a server cube's data entry workbook:
//                    File > Open of VT_PEER_WORKBOOK (the path typed in the file dialog), the
//                    "Data Entry" sheet's tab clicked, Data Entry > Enable Auto Update; then
//                    VT_PEER_ENTRY ("B6=25") typed, the figures of the cells VT_PEER_CELLS names
//                    ("B4,B5,B6") printed as "typed B6=25" lines; once the file "commit" appears in
//                    the folder VT_PEER_SIGNALS, Data Entry > Commit with its messages answered OK
//                    (VT_PEER_COMMIT_MESSAGES of them, else one; "asked ..." and
//                    "committed <cell>=<figure>" lines); once "refresh" appears
//                    there, VT_PEER_REFRESH_ENTRY typed (the sheet refreshes after an edit while Auto
//                    Update is on) and "refreshed <cell>=<figure>" lines; then File > Exit, No

#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_velmora_model.h"
#include "addin/shell_context.h"
#include "common/error_report.h"
#include "common/frm_error_hand.h"
#include "host/hostwindow.h"
#include "host/program.h"
#include "host/testing/cube_editor_steps.h"
#include "host/testing/window_user.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/treeview.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/shown_hook.h"
#include "ui/testing/layout_check.h"
#include "ui/testing/simulator.h"
#include "ui/testing/user.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <cstdio>
#include <stdexcept>

namespace vt::host {
namespace {

using ui::testing::Simulator;

int g_failures = 0;

void say(const QString& line) {
    std::printf("script: %s\n", qPrintable(line));
    std::fflush(stdout);
}

void failed(const QString& what) {
    ++g_failures;
    std::printf("script failure: %s\n", qPrintable(what));
    std::fflush(stdout);
}

// What a step of the window user or the simulator could not do (they report as test failures).
class FailureCounter : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (result.failed()) failed(QString::fromUtf8(result.message()));
    }
};

void pumpFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

HostWindow* hostWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* host = qobject_cast<HostWindow*>(w)) return host;
    return nullptr;
}

ui::FormSet& addinForms() { return ui::forms(vtmain::deliverable()); }

QString keyOf(ui::TreeView* tree, const QString& text) {
    for (int i = 1; i <= tree->nodes().count(); ++i)
        if (tree->nodes().item(i)->text() == text) return tree->nodes().item(i)->key();
    failed(QStringLiteral("no node ") + text);
    return QString();
}

// New > Cube: the name, three dimensions through the editor's button, one member each through the
// Add Member button, Next, Build Cube, Finish.
bool buildCube(testing::WindowUser& person) {
    ui::User& user = ui::User::instance();
    user.onModal(QStringLiteral("frmCubeName"), [](ui::Form& f) {
        Simulator dialog(f);
        dialog.type(QStringLiteral("edtCubeName"), QStringLiteral("Small"));
        dialog.click(QStringLiteral("butOK"));
    });
    if (!person.clickMenu({"Va&ntrel", "&New", "&Cube"})) return false;
    auto& cubeForm = addinForms().get<vtmain::frmVelmoraModel>();
    if (!cubeForm.visible()) {
        failed(QStringLiteral("New > Cube shows no cube wizard"));
        return false;
    }
    Simulator cube(cubeForm);
    cube.switchTab(QStringLiteral("SSTab1"), 1);
    const QStringList dimensions{QStringLiteral("Measures"), QStringLiteral("Region"), QStringLiteral("Product")};
    const QStringList members{QStringLiteral("Sales"), QStringLiteral("Europe"), QStringLiteral("Pears")};
    for (const QString& name : dimensions) testing::addDimensionWithTheEditorsButton(user, cube, name);
    auto* tree = cube.as<ui::TreeView>(QStringLiteral("VmCubeEditCtrl1.trvCube"));
    for (int i = 0; i < dimensions.size(); ++i) {
        cube.clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(tree, dimensions[i]));
        user.onModal(QStringLiteral("frmMember"), [name = members[i]](ui::Form& f) {
            Simulator dialog(f);
            dialog.key(QStringLiteral("edtMemberName"), 'A', ui::vbCtrlMask);
            dialog.type(QStringLiteral("edtMemberName"), name);
            dialog.click(QStringLiteral("butOK"));
            if (f.isLoaded() && f.visible()) dialog.click(QStringLiteral("butCancel"));
        });
        cube.click(QStringLiteral("butNewMember"));
    }
    cube.click(QStringLiteral("butNext"));
    user.answerMsgBox(ui::vbOK);  // "Created Successfully"
    cube.click(QStringLiteral("butBuild"));
    cube.click(QStringLiteral("butFinish"));
    if (cubeForm.isLoaded()) {
        failed(QStringLiteral("Finish left the cube wizard open"));
        return false;
    }
    say(QStringLiteral("cube built"));
    return true;
}

// New > Data Entry Worksheet: Next five times (the cube picked on its page), Finish.
bool makeDataEntryWorksheet(testing::WindowUser& person) {
    if (!person.clickMenu({"Va&ntrel", "&New", "Data &Entry Worksheet"})) return false;
    auto& entryForm = addinForms().get<vtmain::frmDataEntrySheet>();
    if (!entryForm.visible()) {
        failed(QStringLiteral("New > Data Entry Worksheet shows no wizard"));
        return false;
    }
    Simulator wizard(entryForm);
    for (int step = 1; step <= 5; ++step) {
        wizard.click(QStringLiteral("butNext"));
        if (step == 1) wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
    }
    wizard.click(QStringLiteral("butFinish"));
    if (entryForm.isLoaded()) {
        failed(QStringLiteral("Finish left the data entry wizard open"));
        return false;
    }
    say(QStringLiteral("data entry worksheet ") + person.window().application().ActiveWorkbook()->Name());
    return true;
}

// A form of the stand-in add-in whose button's handler fails.
class frmCheck : public ui::Form {
public:
    explicit frmCheck(ui::FormSet* set) : Form(set, QStringLiteral("frmCheck")) {}
    ui::Ctl<ui::CommandButton> butCheck{this, "butCheck"};

protected:
    void build() override {
        setCaption(QStringLiteral("Check"));
        resizeClient(3600, 1200);
        add(butCheck, {120, 120, 1815, 375})->setCaption(QStringLiteral("Check"));
        butCheck->Click = [] { throw std::runtime_error("The form could not check"); };
    }
};

ui::FormSet& checkForms() {
    static ui::FormSet forms(QStringLiteral("Checks"));
    return forms;
}

// A stand-in add-in's toolbar: a button whose handler fails with an error that is not the system's
// own, and one that shows the add-in's form; the person clicks the first.
void clickFailingButton(testing::WindowUser& person) {
    sheet::Application& app = person.window().application();
    auto bar = app.CommandBars()->Add(QStringLiteral("Checks"), true);
    auto button = bar->Controls()->Add(sheet::msoControlButton);
    button->setCaption(QStringLiteral("Check"));
    button->setBuiltInAction([] { throw std::runtime_error("The check could not be made"); }, false);
    auto formButton = bar->Controls()->Add(sheet::msoControlButton);
    formButton->setCaption(QStringLiteral("Check Form"));
    formButton->setBuiltInAction([] { checkForms().get<frmCheck>().show(); }, false);
    bar->setVisible(true);
    person.clickToolbarButton(QStringLiteral("Checks"), QStringLiteral("Check"));
    pumpFor(200);
}

// What the error report shows ("<what> error ..." lines), then its close box clicked.
void reportErrorForm(const QString& what) {
    common::frmErrorHand& report = common::errorReportForm(deliverable());
    if (!report.isLoaded() || !report.visible()) {
        say(what + QStringLiteral(" error not reported"));
        return;
    }
    say(what + QStringLiteral(" error report shown"));
    say(what + QStringLiteral(" error module ") + report.errModName);
    say(what + QStringLiteral(" error procedure ") + report.errProcName);
    say(what + QStringLiteral(" error description ") + report.VtErrDescription);
    say(what + QStringLiteral(" error number ") + QString::number(report.VtErrNumber));
    Simulator(report).close();
    pumpFor(100);
    say(what + (report.isLoaded() ? QStringLiteral(" error report still open") : QStringLiteral(" error report closed")));
}

// The stand-in add-in's form shown with its toolbar's second button, and its failing button clicked.
void clickFailingFormButton(testing::WindowUser& person) {
    person.clickToolbarButton(QStringLiteral("Checks"), QStringLiteral("Check Form"));
    frmCheck& form = checkForms().get<frmCheck>();
    if (!form.visible()) {
        failed(QStringLiteral("the check form is not shown"));
        return;
    }
    Simulator(form).click(QStringLiteral("butCheck"));
    pumpFor(200);
    say(form.isLoaded() ? QStringLiteral("check form still open") : QStringLiteral("check form closed"));
}

// The figures the person reads in the active sheet's cells, one "<stage> <cell>=<figure>" line each.
void sayFigures(HostWindow& host, const QString& stage, const QStringList& cells) {
    auto sheet = std::dynamic_pointer_cast<sheet::Worksheet>(host.application().ActiveSheet());
    if (!sheet) {
        failed(QStringLiteral("no worksheet is active"));
        return;
    }
    for (const QString& cell : cells) {
        const Variant v = sheet->Range(cell)->Value();
        say(stage + QLatin1Char(' ') + cell + QLatin1Char('=') + (v.isNumeric() ? QString::number(v.toDouble()) : v.toString()));
    }
}

// The messages shown since the last call, as "asked <text>" lines.
void sayAsked() {
    ui::User& user = ui::User::instance();
    for (const ui::Prompt& p : user.record())
        if (p.kind == ui::PromptKind::MessageBox) say(QStringLiteral("asked ") + p.text);
    user.clearRecord();
}

// Waits, the program going on meanwhile, until the test has the file appear; false after a long while.
bool waitForSignal(const QString& name) {
    const QString file = QDir(qEnvironmentVariable("VT_PEER_SIGNALS")).filePath(name);
    say(QStringLiteral("waiting for ") + name);
    QElapsedTimer clock;
    clock.start();
    while (!QFileInfo::exists(file)) {
        if (clock.elapsed() > 300000) {
            failed(QStringLiteral("no signal ") + name);
            return false;
        }
        pumpFor(50);
    }
    return true;
}

// "B6=25": the cell typed into, as a person types it.
bool typeEntry(testing::WindowUser& person, const QString& entry) {
    const QString cell = entry.section(u'=', 0, 0), value = entry.section(u'=', 1);
    if (cell.isEmpty() || !person.typeCell(cell, value)) {
        failed(QStringLiteral("could not type ") + entry);
        return false;
    }
    pumpFor(100);
    return true;
}

bool enterDataAsAPeer(testing::WindowUser& person) {
    ui::User& user = ui::User::instance();
    HostWindow& host = person.window();
    const QStringList cells = qEnvironmentVariable("VT_PEER_CELLS").split(u',', Qt::SkipEmptyParts);
    user.answerFile(qEnvironmentVariable("VT_PEER_WORKBOOK"));
    if (!person.clickMenu({"&File", "&Open..."}) || !person.switchSheet(QStringLiteral("Data Entry"))) return false;
    pumpFor(100);
    if (!host.application().CommandBars()->Item(1)->Controls()->find(QStringLiteral("Data Entry"))) {
        sayAsked();
        failed(QStringLiteral("the sheet is not in data entry mode"));
        return false;
    }
    if (!person.clickMenu({"Data Entry", "Enable Auto Update"})) return false;
    sayFigures(host, QStringLiteral("opened"), cells);
    if (!typeEntry(person, qEnvironmentVariable("VT_PEER_ENTRY"))) return false;
    sayFigures(host, QStringLiteral("typed"), cells);
    sayAsked();
    if (!waitForSignal(QStringLiteral("commit"))) return false;
    // The commit's messages, each answered OK (VT_PEER_COMMIT_MESSAGES of them, one when not set).
    const int messages = qEnvironmentVariableIsSet("VT_PEER_COMMIT_MESSAGES") ? qEnvironmentVariableIntValue("VT_PEER_COMMIT_MESSAGES") : 1;
    for (int i = 0; i < messages; ++i) user.answerMsgBox(ui::vbOK);
    if (!person.clickMenu({"Data Entry", "Commit"})) return false;
    pumpFor(100);
    sayAsked();
    sayFigures(host, QStringLiteral("committed"), cells);
    if (!waitForSignal(QStringLiteral("refresh"))) return false;
    if (!typeEntry(person, qEnvironmentVariable("VT_PEER_REFRESH_ENTRY"))) return false;
    sayAsked();
    sayFigures(host, QStringLiteral("refreshed"), cells);
    return true;
}

// File > Exit with No to every save question; the program then ends through its own main.
void leave(testing::WindowUser& person) {
    ui::User& user = ui::User::instance();
    for (int i = 0; i < 3; ++i) user.answerMsgBox(ui::vbNo);
    say(QStringLiteral("exit"));
    person.clickMenu({"&File", "E&xit"});
    for (const ui::Prompt& p : user.record())
        if (p.kind == ui::PromptKind::MessageBox) say(QStringLiteral("asked ") + p.text);
    if (!person.window().hasClosed()) failed(QStringLiteral("File > Exit left the program running"));
    say(g_failures == 0 ? QStringLiteral("done") : QStringLiteral("ended with failures"));
}

void play(const QString& script) {
    HostWindow* host = hostWindow();
    if (!host) {
        failed(QStringLiteral("the program shows no window"));
        QCoreApplication::exit(3);
        return;
    }
    testing::WindowUser person(*host);
    pumpFor(300);
    if (script == QLatin1String("dataentry-exit")) {
        if (!buildCube(person) || !makeDataEntryWorksheet(person)) {
            QCoreApplication::exit(3);
            return;
        }
    } else if (script == QLatin1String("escaped-error")) {
        clickFailingButton(person);
        reportErrorForm(QStringLiteral("toolbar"));
        clickFailingFormButton(person);
        reportErrorForm(QStringLiteral("form"));
        // The program goes on: the person types into a cell.
        person.typeCell(QStringLiteral("B2"), QStringLiteral("42"));
        pumpFor(100);
        if (auto sheet = std::dynamic_pointer_cast<sheet::Worksheet>(host->application().ActiveSheet()))
            say(QStringLiteral("B2 holds ") + sheet->Range(QStringLiteral("B2"))->Value().toString());
    } else if (script == QLatin1String("maximise-exit")) {
        // The window manager maximises the window at the person's request (its title bar button).
        host->windowHandle()->showMaximized();
        pumpFor(200);
        say(host->isMaximized() ? QStringLiteral("maximised") : QStringLiteral("not maximised"));
    } else if (script == QLatin1String("dataentry-peer")) {
        if (!enterDataAsAPeer(person)) say(QStringLiteral("data entry stopped"));
    } else if (script == QLatin1String("window-state")) {
        say(host->isMaximized() ? QStringLiteral("started maximised") : QStringLiteral("started normal"));
    } else {
        failed(QStringLiteral("no script ") + script);
        QCoreApplication::exit(3);
        return;
    }
    leave(person);
}

// The script starts once the program has started and waits for nothing: its window up to date on
// its own timer, no question or modal window open (the first start's message runs events while it
// waits for its answer, and the script must not start inside it).
void startWhenReady(const QString& script) {
    QTimer::singleShot(50, [script] {
        HostWindow* host = hostWindow();
        auto* timer = host ? host->findChild<QTimer*>(QStringLiteral("refreshTimer"), Qt::FindDirectChildrenOnly) : nullptr;
        if (!timer || !timer->isActive() || ui::openPrompts() > 0 || QApplication::activeModalWidget() ||
            QThread::currentThread()->loopLevel() != 1) {
            startWhenReady(script);
            return;
        }
        // A step that throws (the simulator does when a control cannot be reached) ends the run.
        try {
            play(script);
        } catch (const std::exception& e) {
            failed(QStringLiteral("the script stopped: ") + QString::fromLocal8Bit(e.what()));
            QCoreApplication::exit(3);
        }
    });
}

// Runs as the program makes its application object, before its first start: the script's
// answers to the first start's message, and the script once the event loop runs.
void prepare() {
    const QString script = qEnvironmentVariable("VT_PROGRAM_SCRIPT");
    if (script.isEmpty()) return;
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailureCounter);
    ui::User& user = ui::User::instance();
    user.setFailureHandler([](const QString& what) { failed(what); });
    ui::testing::LayoutCheck::instance().setReporter([](const QString& what) { failed(QStringLiteral("layout: ") + what); });
    ui::setWindowShownHook([](QWidget* w) { ui::testing::LayoutCheck::instance().check(w); });
    // The first start tells where the application folder is; the person presses OK.
    const QString home = qEnvironmentVariable("VANTREL_HOME");
    if (!QDir(home).exists() || QDir(home).isEmpty()) user.answerMsgBox(ui::vbOK);
    startWhenReady(script);
}

}  // namespace
}  // namespace vt::host

namespace {
void prepareScript() { vt::host::prepare(); }
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(prepareScript)
