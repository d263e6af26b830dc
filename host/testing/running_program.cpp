/*
 * Starts the program in a home folder of its own for each test and gives the test its window, its
 * application and the messages it showed. SetUp only prepares the folder and the environment; a
 * test calls startProgram before it uses anything that needs `host` or `app`. Menu clicks and cell
 * lookups first wait for the window's own refresh timer and then act through a WindowUser.
 * TearDown takes things down in the reverse order, the home last.
 */
#include "host/testing/running_program.h"

#include "addin/shell_context.h"
#include "host/program.h"
#include "host/sheetview.h"
#include "registry/registry.h"
#include "sheet/geometry.h"
#include "ui/controls/treeview.h"
#include "runtime/testing/test_env.h"
#include "ui/event.h"
#include "ui/msgbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace vt::host::test {

// The condition is tested before the first wait and once more at the end, so success in the very
// last round still counts. The time limit is checked only between rounds, so a slow event handler
// can overrun it.
bool pumpUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        ui::flushDeferred();
        QThread::msleep(10);
    }
    return done();
}

FreshHome::FreshHome(const QString& home) : saved_(qgetenv("VANTREL_HOME")) {
    qputenv("VANTREL_HOME", home.toLocal8Bit());
    // Hives opened under the previous home are dropped, so the next access opens those of the new
    // one.
    reg::closeAllHives();
}

FreshHome::~FreshHome() {
    reg::closeAllHives();
    qputenv("VANTREL_HOME", saved_);
}

void RunningProgram::SetUp() {
    UiTest::SetUp();
    folder = testkit::freshFolder(QStringLiteral("program"));
    home = std::make_unique<FreshHome>(folder + QStringLiteral("/home"));
}

void RunningProgram::TearDown() {
    // The window goes first, while the shell state and the home it was started with still exist.
    // The shell state is global and would otherwise carry this test's store file into the next
    // test.
    host.reset();
    vtmain::shell() = vtmain::ShellState();
    UiTest::TearDown();
    home.reset();
}

void RunningProgram::startProgram() {
    setup = setUpHostProgram();
    EXPECT_TRUE(setup.problems.isEmpty()) << setup.problems.join(QStringLiteral("; ")).toStdString();
    host = wireHostProgram(setup);
    host->resize(1000, 700);
    // The first start names the application folder; the person reads it and presses OK.
    user().clearRecord();
    // The answer has to be queued before startHostProgram, which shows the box. It is queued only
    // when the setup was newly created, as no box would use it up otherwise.
    if (setup.created) user().answerMsgBox(ui::vbOK);
    startHostProgram(*host, setup);
    pumpEvents();
    app = host->application().shared_from_this();
    // The start's prompts are kept apart and the record is emptied, so newMessages later reports
    // only what the test itself caused.
    startPrompts = user().record();
    user().clearRecord();
}

void RunningProgram::waitForWindow() {
    auto* timer = host ? host->findChild<QTimer*>(QStringLiteral("refreshTimer"), Qt::FindDirectChildrenOnly) : nullptr;
    if (!timer || !timer->isActive()) {
        ADD_FAILURE() << "the window does not bring itself up to date";
        return;
    }
    // The window's own refresh is connected first: once the timer's next tick is seen, it has run.
    int ticks = 0;
    const QMetaObject::Connection seen = QObject::connect(timer, &QTimer::timeout, [&ticks] { ++ticks; });
    const bool refreshed = pumpUntil([&ticks] { return ticks > 0; }, 10000);
    // The lambda holds a reference to the local `ticks`, so the connection must end before this
    // method returns.
    QObject::disconnect(seen);
    if (!refreshed) ADD_FAILURE() << "the window did not bring itself up to date within 10 seconds";
}

bool RunningProgram::clickMenu(const QStringList& captions) {
    waitForWindow();
    const bool reached = atWindow().clickMenu(captions);
    pumpEvents();
    return reached;
}

QPoint RunningProgram::cellPoint(int row, int column) {
    waitForWindow();
    return atWindow().cellPoint(sheet::cellText(row, column, false, false));
}

// The first node with this text wins, so the text should be unique in the tree. On failure the
// test goes on with an empty key.
QString RunningProgram::keyOf(ui::TreeView* tree, const QString& text) {
    for (int i = 1; i <= tree->nodes().count(); ++i)
        if (tree->nodes().item(i)->text() == text) return tree->nodes().item(i)->key();
    ADD_FAILURE() << "no node " << text.toStdString();
    return QString();
}

void RunningProgram::typeCell(int row, int column, const QString& text) {
    atWindow().typeCell(sheet::cellText(row, column, false, false), text);
    pumpEvents();
}

// Keeps a mark into the growing record: with 2 boxes seen and 3 recorded, it returns the third and
// moves the mark to 3. A second call straight after returns nothing.
QStringList RunningProgram::newMessages() {
    QStringList out;
    const QList<ui::Prompt> boxes = ui::User::instance().prompts(ui::PromptKind::MessageBox);
    if (seenMessages_ > boxes.size()) seenMessages_ = 0;  // the record was cleared (a new start)
    for (qsizetype i = seenMessages_; i < boxes.size(); ++i) out << boxes[i].title + QStringLiteral(": ") + boxes[i].text;
    seenMessages_ = boxes.size();
    return out;
}

QString RunningProgram::storeFile() const { return vtmain::shell().storeFile; }

QString RunningProgram::applicationFile(const QString& name) const {
    return QFileInfo(storeFile()).path() + u'/' + name;
}

}  // namespace vt::host::test
