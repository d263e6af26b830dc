// The host window: start and close with a COM add-in, what the window shows, the person's
// editing with the events the simulated person raises, the host's dialogs, close requests from
// another process, and the program's screenshot option without a display.

#include "host/hostdialogs.h"
#include "host/hostwindow.h"
#include "host/sheetview.h"
#include "runtime/dates.h"
#include "sheet/sheet.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/ui/user_prompts.h"
#include "sheet/workbookfile.h"
#include "sheet/testing/event_record.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "ui/testing/realinput.h"
#include "ui/testing/item_points.h"
#include "ui/testing/menus.h"
#include "ui/testing/ui_test.h"
#include "ui/windows.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QMenuBar>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QThread>
#include <thread>

namespace vt::host {
namespace {

using namespace vt::sheet;

// A COM add-in that records what the host calls, and what it found when connected: the window
// the way the add-in looks for it, and whether the application was visible.
class RecordingComAddIn : public ComAddIn {
public:
    // The caption is set to a text of the add-in's own before the lookup, so the window is found
    // by class and exact caption. The lookup runs inside the callback, so the window has to exist
    // and follow a caption change at once, before any workbook is open.
    void OnConnection(const ApplicationRef& app, int mode, const ObjectRef&, VariantArray&) override {
        calls << QStringLiteral("OnConnection(%1)").arg(mode);
        // The parameter hides the member of the same name, so this-> is needed. The reference is
        // kept because OnDisconnection is not given the application and reads its visibility from
        // here.
        this->app = app;
        visibleAtConnection = app->Visible();
        workbooksAtConnection = app->Workbooks()->Count();
        app->setCaption(QStringLiteral("Vantrel Tessivo"));
        window = ui::FindWindowA(QStringLiteral("XLMAIN"), app->Caption());
        // The temporary caption is taken back before returning, so that tests comparing the window
        // title with the application's caption do not see it.
        app->setCaption(QString());
    }
    void OnDisconnection(int mode, VariantArray&) override {
        // The number is the mode the host passes. The tests expect 0 when the host shuts down and
        // 1 when the person removes the add-in in the dialog.
        calls << QStringLiteral("OnDisconnection(%1)").arg(mode);
        // Reads the reference stored by OnConnection, so a disconnection must never come without a
        // connection before it.
        visibleAtDisconnection = app->Visible();
    }
    void OnStartupComplete(VariantArray&) override { calls << QStringLiteral("OnStartupComplete"); }
    void OnBeginShutdown(VariantArray&) override { calls << QStringLiteral("OnBeginShutdown"); }

    ApplicationRef app;
    QStringList calls;
    bool visibleAtConnection = false, visibleAtDisconnection = false;
    // Starts at -1 because 0 is a result the start test expects. A callback that never ran can
    // then be told from one that found no workbooks.
    int workbooksAtConnection = -1;
    int32_t window = 0;
};

// Cancels double clicks on one cell, as a handler of the add-in does.
class CancelDoubleClick : public ApplicationEvents {
public:
    // The address must be in the absolute form that Address() returns, such as $B$3. With "B3" the
    // comparison would never match and nothing would be cancelled.
    explicit CancelDoubleClick(QString address) : address_(std::move(address)) {}
    void SheetBeforeDoubleClick(const SheetRef&, const RangeRef& target, bool& cancel) override {
        // Only ever sets the flag to true. For other cells it is left as it came in, so a
        // cancellation made elsewhere is not undone.
        if (target->Address() == address_) cancel = true;
    }
    // Handles nothing until a test assigns an application to it, which lets the test choose the
    // moment from which double clicks are cancelled.
    WithEvents<Application> app{this};

private:
    QString address_;
};

// Gives each test a folder, an application and a host window of its own. The window is built but
// not started, so that a test can first lay out templates or choose the files to start with.
class HostTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The folder carries the name of the running test, which keeps the files of different
        // tests apart. It has to be set before newApp(), which builds its paths from it.
        folder = vt::testkit::freshFolder(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        app = newApp();
        host = std::make_unique<HostWindow>(app);
        addIn = std::make_shared<RecordingComAddIn>();
        // The factory hands out the same object at each call instead of a new one. When a test
        // disconnects the add-in and connects it again, both appear in one list of calls that the
        // fixture can read.
        host->comAddIns().add(QStringLiteral("VmTest.Recorder"), QStringLiteral("Recording add-in"), [this] { return addIn; });
    }
    void TearDown() override {
        // The window goes before the base class cleans up, while the application it was given
        // still exists. A test may have reset it already, and a second reset does nothing.
        host.reset();
        UiTest::TearDown();
    }
    // Makes an application with its event record switched on. Tests can call it again for a second
    // application without a window; that one is given the same settings file and templates path.
    ApplicationRef newApp() {
        ApplicationOptions options;
        options.settingsFile = folder + QStringLiteral("/sheethost.json");
        options.templatesPath = folder + QStringLiteral("/Templates");
        auto a = Application::create(options);
        sheet::eventRecord(*a).setEnabled(true);
        return a;
    }
    void start() {
        // A fixed size set before the start gives layout, clicks and pictures the same ground in
        // every run. The events are handled afterwards so that the window is laid out before the
        // first click.
        host->resize(900, 600);
        host->start();
        pumpEvents();
    }
    QStringList tabTexts(QTabBar* bar) {
        QStringList out;
        for (int i = 0; i < bar->count(); ++i) out << bar->tabText(i);
        return out;
    }
    QPoint cellCenter(int row, int column) {
        // Takes row and column counted from 1, as in the sheet, while the model counts from 0: B3
        // is (3, 2) here and index(2, 1) there. The point is in viewport coordinates, so clicks
        // must go to the viewport and not to the grid, whose headers would shift them.
        return host->grid()->visualRect(host->grid()->model()->index(row - 1, column - 1)).center();
    }
    // The person's mouse and keys at the window.
    void clickCell(int row, int column) { ui::input::click(host->grid()->viewport(), cellCenter(row, column)); }
    void doubleClickCell(int row, int column) { ui::input::doubleClick(host->grid()->viewport(), cellCenter(row, column)); }
    // Names the window and not a widget as the target. The same call fills a cell after
    // clickCell() and the formula bar after a click on it, so what was clicked before decides
    // where the text goes.
    void typeKeys(const QString& text) { ui::input::typeText(host.get(), text); }
    void press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        // Return and Escape carry the characters a keyboard sends with them, 13 and 27. The other
        // keys used here, such as Delete or Ctrl+V, are sent with empty text.
        const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : key == Qt::Key_Escape ? QString(QChar(27)) : QString();
        ui::input::key(host.get(), key, mods, text);
    }
    void clickMenu(const QStringList& captions) { ui::testing::clickMenuBar(host->menuBar(), captions); }
    // Ticks or clears the check box of a row of a list, with the mouse.
    static void clickCheckOf(QListWidget* list, int row) {
        // Aims at the check box itself, since a click on the text of a row selects the row without
        // changing its tick.
        const QPoint p = ui::testing::itemPoint(list, list->model()->index(row, 0), ui::testing::ItemPart::CheckBox);
        ui::input::click(list->viewport(), p);
    }
    static void clickRow(QListWidget* list, int row) {
        // Aims at the text, so that the row is selected and a check box, if it has one, stays as
        // it is.
        const QPoint p = ui::testing::itemPoint(list, list->model()->index(row, 0), ui::testing::ItemPart::Text);
        ui::input::click(list->viewport(), p);
    }

    QString folder;
    ApplicationRef app;
    // Declared after the application so that it would be destroyed before it, the order TearDown()
    // also keeps.
    std::unique_ptr<HostWindow> host;
    std::shared_ptr<RecordingComAddIn> addIn;
};

TEST_F(HostTest, StartConnectsTheAddInsWhileVisibleThenShowsBook1) {
    start();
    // Mode 1 stands for a connection made while the host starts. The dialog test sees mode 0 when
    // the person connects the add-in later.
    EXPECT_EQ(addIn->calls, QStringList({"OnConnection(1)", "OnStartupComplete"}));
    EXPECT_TRUE(addIn->visibleAtConnection);
    // No workbook yet at this point, although one exists once start() returns: the add-ins are
    // connected before Book1 is added.
    EXPECT_EQ(addIn->workbooksAtConnection, 0);
    EXPECT_NE(addIn->window, 0);
    EXPECT_EQ(addIn->window, host->handle());  // found by class "XLMAIN" and the caption read back
    EXPECT_EQ(host->windowTitle(), app->Caption());
    EXPECT_EQ(app->Workbooks()->Count(), 1);
    EXPECT_EQ(app->ActiveWorkbook()->Name(), QStringLiteral("Book1"));
    EXPECT_EQ(tabTexts(host->sheetTabs()), QStringList({"Sheet1", "Sheet2", "Sheet3"}));
    EXPECT_EQ(host->statusText()->text(), QStringLiteral("Ready"));
    app->setStatusBar(QStringLiteral("Loading cube"));
    // Code changed the application without any action at the window, so the test asks the window
    // to read the state again.
    host->refresh();
    EXPECT_EQ(host->statusText()->text(), QStringLiteral("Loading cube"));
}

TEST_F(HostTest, TheWindowShowsTabsMenusAndCells) {
    start();
    // The text lists a sheet, then its cells, each with a value and optional properties after the
    // bar. The hidden sheet stands between the two visible ones, so a tab bar that showed it, or
    // counted it, would give other texts than Report and Data.
    auto wb = buildWorkbook(*app, R"(
sheet Report
B2 12.5 | fmt=0.00 bold comment="Source: cube"
C4 | fill=3
D2 'text
sheet Hidden hidden
A1 x
sheet Data
A1 1
active Report
)");
    host->refresh();
    pumpEvents();
    const QImage shot = host->grab().toImage();
    // The pixel checks below read from this picture, so the test stops here when there is none.
    ASSERT_FALSE(shot.isNull());

    // The menu bar from bar 1 and the sheet tabs of the visible sheets.
    QStringList menus;
    for (QAction* a : host->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&Edit", "&View", "&Insert", "F&ormat", "&Tools", "&Data", "&Window", "&Help"}));
    EXPECT_TRUE(host->menuBar()->isVisible());
    EXPECT_TRUE(host->rect().contains(host->menuBar()->geometry()));
    EXPECT_EQ(tabTexts(host->sheetTabs()), QStringList({"Report", "Data"}));
    EXPECT_EQ(host->sheetTabs()->currentIndex(), 0);
    EXPECT_TRUE(host->sheetTabs()->isVisible());
    // Checks the far corner of the tab bar in window coordinates. A bar that counts as visible but
    // is laid out partly below or beside the window fails here.
    EXPECT_TRUE(host->rect().contains(host->sheetTabs()->mapTo(host.get(), host->sheetTabs()->rect().bottomRight())));
    // The workbook from the start stays open next to the one built here, so both have a tab.
    EXPECT_EQ(tabTexts(host->workbookTabs()), QStringList({"Book1", wb->Name()}));

    // The tab bar and the menu bar are drawn: their parts of the picture are not one plain colour.
    auto drawn = [&](QWidget* w) {
        // The picture is taken of the whole window, so the widget's place is converted to window
        // coordinates before its part is cut out.
        const QRect r(w->mapTo(host.get(), QPoint(0, 0)), w->size());
        const QImage part = shot.copy(r);
        QSet<QRgb> colours;
        // Every second pixel in both directions is enough to find text and borders and reads a
        // quarter of the pixels.
        for (int y = 0; y < part.height(); y += 2)
            for (int x = 0; x < part.width(); x += 2) colours.insert(part.pixel(x, y));
        // Asks for at least three colours, so that a plain background with a single line of
        // another colour does not pass for a drawn bar.
        return colours.size() > 2;
    };
    EXPECT_TRUE(drawn(host->sheetTabs()));
    EXPECT_TRUE(drawn(host->menuBar()));

    // Cells: texts through formats, fills in palette colours, comment text on hover.
    auto* model = host->grid()->model();
    // index(1, 1) is B2. Its value 12.5 goes through the format 0.00 and has to be shown as 12.50.
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("12.50"));
    EXPECT_EQ(model->index(1, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Source: cube"));
    // index(1, 3) is D2. The text offered for editing keeps the leading apostrophe that marks the
    // entry as text.
    EXPECT_EQ(model->index(1, 3).data(Qt::EditRole).toString(), QStringLiteral("'text"));
    // C4 has a fill but no value, so no text can cover the pixel at its centre. The point is moved
    // from viewport to window coordinates, because the picture shows the window.
    const QPoint filled = host->grid()->viewport()->mapTo(host.get(), cellCenter(4, 3));
    EXPECT_EQ(QColor(shot.pixel(filled)), QColor(Qt::red));
}

// Records the clicks of the controls it holds.
class ClickRecorder : public CommandBarButtonEvents {
public:
    // Notes the caption of the control that was clicked and leaves cancelDefault as it came in.
    void Click(const ControlRef& ctrl, bool& cancelDefault) override { clicks << ctrl->Caption(); }
    WithEvents<CommandBarControl> button{this};
    QStringList clicks;
};

TEST_F(HostTest, TheMenuBarAndToolbarsFollowTheCommandBars) {
    start();
    // An add-in puts a popup on bar 1 and a bar of its own.
    auto popup = app->CommandBars()->Item(1)->Controls()->Add(msoControlPopup, std::nullopt, Variant(), 8, true);
    // The popup was added before position 8, counted from 1. With nine menus on the bar that puts
    // it between Data and Window, which is index 7 in the list of actions checked below.
    popup->setCaption(QStringLiteral("&Vantrel"));
    auto item = popup->Controls()->Add(msoControlButton);
    item->setCaption(QStringLiteral("&Open Cube..."));
    auto bar = app->CommandBars()->Add(QStringLiteral("Data Entry"), true);
    auto commit = bar->Controls()->Add(msoControlButton);
    commit->setCaption(QStringLiteral("Commit"));
    ClickRecorder recorder;
    recorder.button = commit;
    // The command bars were changed by code, so the window has to build its menus and toolbars
    // again before they can be looked up.
    host->refresh();
    pumpEvents();
    QStringList menus;
    for (QAction* a : host->menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus.indexOf(QStringLiteral("&Vantrel")), 7);
    // The toolbar is found by its object name, which has to equal the name of the command bar.
    auto* toolbar = host->findChild<QToolBar*>(QStringLiteral("Data Entry"));
    ASSERT_TRUE(toolbar);
    ASSERT_EQ(toolbar->actions().size(), 1);
    EXPECT_EQ(toolbar->actions()[0]->text(), QStringLiteral("Commit"));
    QWidget* commitButton = toolbar->widgetForAction(toolbar->actions()[0]);
    ASSERT_TRUE(commitButton);
    // An empty text means that nothing keeps the mouse from reaching the button, so a click that
    // has no effect cannot be blamed on another widget lying over it.
    EXPECT_EQ(ui::input::obstacle(commitButton), QString());
    ui::input::click(commitButton, commitButton->rect().center());
    EXPECT_EQ(recorder.clicks, QStringList({"Commit"}));
    // Hidden and deleted again: the window follows.
    bar->setVisible(false);
    popup->Delete();
    host->refresh();
    // Widgets released with deleteLater() remain children of the window until this kind of event
    // is delivered, and ordinary event handling may leave it waiting. Delivering it here makes the
    // search below see only what is really left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(host->findChild<QToolBar*>(QStringLiteral("Data Entry")));
    menus.clear();
    for (QAction* a : host->menuBar()->actions()) menus << a->text();
    EXPECT_FALSE(menus.contains(QStringLiteral("&Vantrel")));
}

TEST_F(HostTest, EditingRaisesTheEventsOfTheSimulatedPerson) {
    // The same actions by the simulated person on an application of its own.
    auto twin = newApp();
    // This application has no host window, so the test itself gives it the prompts and a workbook.
    twin->setPrompts(&userPrompts());
    twin->Workbooks()->Add();
    CancelDoubleClick twinHandler(QStringLiteral("$B$3"));
    twinHandler.app = twin;
    // Drops what adding the workbook recorded. The record of the window's application is cleared
    // at the same stage, after its handler is attached, so both lists start level.
    sheet::eventRecord(*twin).clear();
    Person person(twin);
    person.select("B2");
    person.type("B2", "5");
    // Whether the simulated person got into the cell despite the handler is kept, as the event
    // list alone does not say whether an editor opened.
    const bool twinEdits = person.doubleClick("B3");
    person.doubleClick("C3");
    person.clear("B2");
    // This list is the standard for the window: the same steps done with mouse and keys must give
    // the same events in the same order.
    const QStringList expected = sheet::eventRecord(*twin).lines();

    start();
    CancelDoubleClick handler(QStringLiteral("$B$3"));
    handler.app = app;
    sheet::eventRecord(*app).clear();
    SheetView* grid = host->grid();
    clickCell(2, 2);
    typeKeys(QStringLiteral("5"));
    press(Qt::Key_Return);
    pumpEvents();
    EXPECT_EQ(app->ActiveSheet()->Parent()->Worksheets()->Count(), 3);
    EXPECT_EQ(grid->sheetModel().sheet()->Range("B2")->Value().toDouble(), 5.0);
    // A cancelled double click opens no editor; another does.
    clickCell(3, 2);
    doubleClickCell(3, 2);
    // The handler cancels on B3, so the grid has to agree with what the simulated person was told
    // there.
    EXPECT_EQ(grid->editing(), twinEdits);
    clickCell(3, 3);
    doubleClickCell(3, 3);
    EXPECT_TRUE(grid->editing());
    // Leaves the editor without an entry. The simulated person makes none in C3 either, so a
    // change event here would make the two records differ.
    press(Qt::Key_Escape);
    clickCell(2, 2);
    press(Qt::Key_Delete);
    pumpEvents();
    // Compares the complete lists, so a missing, doubled or reordered event fails as well as a
    // wrong one.
    EXPECT_EQ(sheet::eventRecord(*app).lines(), expected);
    EXPECT_TRUE(grid->sheetModel().sheet()->Range("B2")->Value().isEmpty());

    // A locked cell of a protected sheet refuses the person with the host's message.
    auto ws = std::dynamic_pointer_cast<Worksheet>(app->ActiveSheet());
    ws->Protect();
    // The answer is lined up before the keys are pressed, because the message box comes up while
    // they are being handled and would otherwise find no answer.
    user().answerMsgBox(1);
    typeKeys(QStringLiteral("7"));
    press(Qt::Key_Return);
    pumpEvents();  // the editor hands its text over after the key
    EXPECT_TRUE(ws->Range("B2")->Value().isEmpty());
    // Exactly one message in the whole test: the edits before the protection must not have asked
    // anything. On failure the last refusal is printed to show why the entry was turned down.
    ASSERT_EQ(user().record().size(), 1) << host->actions().lastRefusal().toStdString();
    EXPECT_EQ(user().record()[0].text, protectedCellMessage());
}

TEST_F(HostTest, TypedDatesAreDatesAndEnterMovesDown) {
    start();
    SheetView* grid = host->grid();
    auto ws = std::dynamic_pointer_cast<Worksheet>(app->ActiveSheet());
    // The first key opens the cell's editor, which takes the rest.
    const auto type = [&](const QString& text) {
        typeKeys(text);
        press(Qt::Key_Return);
    };
    clickCell(2, 2);
    // Typed as year-month-day but shown as day/month/year below, so the cell must hold a real date
    // and not the typed text. The leap day rules out a reading that accepts only ordinary dates.
    type(QStringLiteral("2024-02-29"));
    pumpEvents();  // the editor hands its text over after the key
    ASSERT_TRUE(ws->Range("B2")->Value().isDate());
    EXPECT_EQ(grid->model()->index(1, 1).data(Qt::DisplayRole).toString(), QStringLiteral("29/02/2024"));
    // Its editor (and the formula bar) holds the date as typed, so that taking it back keeps a date.
    EXPECT_EQ(grid->model()->index(1, 1).data(Qt::EditRole).toString(), QStringLiteral("29/02/2024"));
    // The entry moved the selection down, and the person's selection with it.
    EXPECT_EQ(grid->currentCellAddress(), QStringLiteral("B3"));
    // The grid's current cell and the application's selection are separate states, so both are
    // checked after Enter.
    EXPECT_EQ(ws->Range("B3")->Address(), app->Selection().objectAs<Range>()->Address());
    // Enter without an entry moves on as well; Shift+Enter moves up.
    press(Qt::Key_Return);
    EXPECT_EQ(grid->currentCellAddress(), QStringLiteral("B4"));
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(grid->currentCellAddress(), QStringLiteral("B3"));
    // A locale date with a time, and a number in a scientific format written by code.
    type(QStringLiteral("29/02/2024 18:00"));
    pumpEvents();
    ASSERT_TRUE(ws->Range("B3")->Value().isDate());
    EXPECT_EQ(grid->model()->index(2, 1).data(Qt::DisplayRole).toString(), QStringLiteral("29/02/2024 18:00:00"));
    // Enter has moved on to B4, so B3 is chosen again. Opening its editor and pressing Enter
    // without a change enters the shown text once more, and neither the date nor the time may get
    // lost on the way.
    clickCell(3, 2);
    doubleClickCell(3, 2);
    ASSERT_TRUE(grid->editing());
    press(Qt::Key_Return);
    pumpEvents();
    ASSERT_TRUE(ws->Range("B3")->Value().isDate());
    // The time is the fraction of a day: 18:00 is 18/24, so 0.75 is added to the serial number of
    // the date.
    EXPECT_DOUBLE_EQ(ws->Range("B3")->Value().toDate().serial, dateSerial(2024, 2, 29).serial + 0.75);
    ws->Range("C1")->setValue(12345.678);
    ws->Range("C1")->setNumberFormat(QStringLiteral("0.00E+00"));
    // 12345.678 is 1.2345678 times 10 to the 4th, which two decimals turn into 1.23E+04.
    EXPECT_EQ(grid->model()->index(0, 2).data(Qt::DisplayRole).toString(), QStringLiteral("1.23E+04"));
}

TEST_F(HostTest, SheetTabsAndTheFormulaBarActAsThePerson) {
    start();
    QTabBar* tabs = host->sheetTabs();
    // Tab indexes count from 0, so 2 is Sheet3.
    ui::input::click(tabs, tabs->tabRect(2).center());
    EXPECT_EQ(app->ActiveSheet()->Name(), QStringLiteral("Sheet3"));
    QLineEdit* bar = host->formulaBar();
    ui::input::click(bar, bar->rect().center());
    // Nothing was selected on Sheet3, so the entry lands in its active cell A1, where the formula
    // gives 3.
    typeKeys(QStringLiteral("=1+2"));
    press(Qt::Key_Return);
    auto ws = std::dynamic_pointer_cast<Worksheet>(app->ActiveSheet());
    EXPECT_EQ(ws->Range("A1")->Value().toDouble(), 3.0);
    EXPECT_TRUE(sheet::eventRecord(*app).lines().contains(QStringLiteral("Application.SheetChange(Sheet3, $A$1)")));
    // Code changes show without any action of the person.
    ws->Range("C2")->Select();
    ws->Range("C2")->setValue(QStringLiteral("from code"));
    ws->setName(QStringLiteral("Renamed"));
    app->setScreenUpdating(false);  // the window keeps what it showed
    // The sheet already has its new name in the application. While screen updating is off,
    // refresh() must leave the old tab texts alone and keep the central widget from painting.
    host->refresh();
    EXPECT_EQ(tabTexts(host->sheetTabs()), QStringList({"Sheet1", "Sheet2", "Sheet3"}));
    EXPECT_FALSE(host->centralWidget()->updatesEnabled());
    app->setScreenUpdating(true);
    // One refresh after updating is switched on again has to catch up with everything missed: the
    // name, the selected cell and its contents.
    host->refresh();
    EXPECT_EQ(tabTexts(host->sheetTabs()), QStringList({"Sheet1", "Sheet2", "Renamed"}));
    EXPECT_EQ(host->grid()->currentCellAddress(), QStringLiteral("C2"));
    EXPECT_EQ(host->formulaBar()->text(), QStringLiteral("from code"));
}

TEST_F(HostTest, ClosingAsksForEachWorkbookThenEndsTheAddInsWhileVisible) {
    start();
    clickCell(1, 1);
    // The entry leaves Book1 with unsaved changes, which is what the question at closing is about.
    typeKeys(QStringLiteral("changed"));
    press(Qt::Key_Return);
    pumpEvents();
    // Lined up before close(), which asks its question before it returns. Cancel must stop the
    // whole closing: the workbook stays open and the add-in hears nothing of it.
    user().answerMsgBox(vbCancel);
    host->close();
    EXPECT_FALSE(host->hasClosed());
    EXPECT_EQ(app->Workbooks()->Count(), 1);
    EXPECT_EQ(addIn->calls, QStringList({"OnConnection(1)", "OnStartupComplete"}));
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, saveChangesPrompt("Book1"));

    user().answerMsgBox(vbNo);
    host->close();
    EXPECT_TRUE(host->hasClosed());
    EXPECT_EQ(app->Workbooks()->Count(), 0);
    // The two calls of the first attempt would show up here if it had got as far as the add-ins.
    // The order matters too: the shutdown is announced before the disconnection.
    EXPECT_EQ(addIn->calls, QStringList({"OnConnection(1)", "OnStartupComplete", "OnBeginShutdown", "OnDisconnection(0)"}));
    // The add-in still saw a visible application when it was disconnected, while the next check
    // finds it hidden. The host therefore hides only after the add-ins have ended.
    EXPECT_TRUE(addIn->visibleAtDisconnection);
    EXPECT_FALSE(app->Visible());
    // An empty caption matches any title, so only the class decides. Closing does not remove the
    // window from the lookup; destroying it does, and the lookup then returns 0.
    EXPECT_EQ(ui::FindWindowA(QStringLiteral("XLMAIN"), QString()), host->handle());  // until the window goes
    host.reset();
    EXPECT_EQ(ui::FindWindowA(QStringLiteral("XLMAIN"), QString()), 0);
}

TEST_F(HostTest, ACloseRequestFromAnotherProcessClosesTheWindow) {
    start();
    // Read on this thread before the other one starts, so that the requester needs only the number
    // and never touches the window object.
    const int32_t handle = host->handle();
    int32_t answer = -1;
    // A second thread plays the other process. The request is answered by the window on this
    // thread, so this thread has to keep handling events instead of waiting for the requester
    // straight away.
    std::thread requester([&] { answer = ui::HostLink::requestClose(handle); });
    // Gives the window about 5 seconds, 500 rounds of 10 ms, and ends early once it has closed.
    for (int i = 0; i < 500 && !host->hasClosed(); ++i) {
        pumpEvents();
        QThread::msleep(10);
    }
    for (int i = 0; i < 100 && answer < 0; ++i) {
        pumpEvents();
        QThread::msleep(10);
    }
    requester.join();
    EXPECT_TRUE(host->hasClosed());
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(addIn->calls.back(), QStringLiteral("OnDisconnection(0)"));
}

TEST_F(HostTest, TheHostsDialogs) {
    // File > New offers the templates; a marker opens under its own name and raises WorkbookOpen.
    QDir().mkpath(folder + "/Templates/Vantrel");
    // Opening for writing is enough to create the file, and the temporary closes it again at the
    // end of the statement. The template stays empty.
    QFile(folder + "/Templates/Vantrel/1.Cube.xlt").open(QIODevice::WriteOnly);
    start();
    sheet::eventRecord(*app).clear();
    clickMenu({"&File", "&New..."});
    // The menu click returns while the dialog is still open, which is what lets the test go on and
    // work in it.
    auto* fileNew = host->findChild<NewDialog*>(QStringLiteral("dlgNew"));
    ASSERT_TRUE(fileNew);
    ASSERT_TRUE(fileNew->isVisible());
    // The template is on the tab of its folder.
    auto* tabs = fileNew->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    // Remains -1 when no tab has the folder's name, and the assertion after the loop then stops
    // the test before the index is used.
    int vantrelTab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == QStringLiteral("Vantrel")) vantrelTab = i;
    ASSERT_GE(vantrelTab, 0);
    ui::input::click(tabs->tabBar(), tabs->tabBar()->tabRect(vantrelTab).center());
    // Each folder's page is expected to be a list itself; any other widget gives a null pointer
    // and ends the test.
    auto* templates = qobject_cast<QListWidget*>(tabs->currentWidget());
    ASSERT_TRUE(templates);
    const auto found = templates->findItems(QStringLiteral("1.Cube.xlt"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    clickRow(templates, templates->row(found[0]));
    ui::testing::clickButton(fileNew, QStringLiteral("OK"));
    pumpEvents();
    EXPECT_EQ(app->ActiveWorkbook()->Name(), QStringLiteral("1.Cube.xlt"));
    EXPECT_TRUE(sheet::eventRecord(*app).lines().contains(QStringLiteral("Application.WorkbookOpen(1.Cube.xlt)")));

    // The COM add-ins dialog disconnects as the person removing the add-in, and connects again.
    clickMenu({"&Tools", "&COM Add-Ins..."});
    auto* com = host->findChild<ComAddInsDialog*>(QStringLiteral("dlgComAddIns"));
    ASSERT_TRUE(com);
    ASSERT_EQ(com->list()->count(), 1);
    EXPECT_EQ(com->list()->item(0)->text(), QStringLiteral("Recording add-in"));
    // Only the tick changes here. The disconnection is looked for after OK.
    clickCheckOf(com->list(), 0);
    EXPECT_EQ(com->list()->item(0)->checkState(), Qt::Unchecked);
    ui::testing::clickButton(com, QStringLiteral("OK"));
    pumpEvents();
    // Mode 1 marks a removal by the person, in contrast to the 0 that the add-in gets when the
    // host closes.
    EXPECT_EQ(addIn->calls.back(), QStringLiteral("OnDisconnection(1)"));
    EXPECT_FALSE(host->comAddIns().isConnected(QStringLiteral("VmTest.Recorder")));
    clickMenu({"&Tools", "&COM Add-Ins..."});
    // Looked up again for the second opening, because the pointer from the first may belong to a
    // dialog that is gone.
    com = host->findChild<ComAddInsDialog*>(QStringLiteral("dlgComAddIns"));
    ASSERT_TRUE(com);
    clickCheckOf(com->list(), 0);
    ui::testing::clickButton(com, QStringLiteral("OK"));
    pumpEvents();
    // Mode 0 tells a connection in the running host from the 1 of the start. It is also the last
    // call, so no OnStartupComplete follows it.
    EXPECT_EQ(addIn->calls.back(), QStringLiteral("OnConnection(0)"));

    // Tools > Add-Ins: a file chosen with Browse... joins the list marked, and OK installs it.
    const QString addInFile = folder + "/Report.xla";
    QFile(addInFile).open(QIODevice::WriteOnly);
    auto report = std::make_shared<RecordingAddIn>(QStringLiteral("Report Add-In"), QStringList{"Vtconnect"});
    // The implementation is tied to the file name, so the file on disk can be empty and still load
    // as this add-in.
    app->registerAddInImplementation(QStringLiteral("Report.xla"), report);
    clickMenu({"&Tools", "Add-&Ins..."});
    auto* addIns = host->findChild<AddInsDialog*>(QStringLiteral("dlgAddIns"));
    ASSERT_TRUE(addIns);
    user().answerFile(addInFile);
    ui::testing::clickButton(addIns, QStringLiteral("Browse..."));
    ASSERT_EQ(addIns->list()->count(), 1);
    // The list shows the title of the implementation, not the file name Report.xla.
    EXPECT_EQ(addIns->list()->item(0)->text(), QStringLiteral("Report Add-In"));
    EXPECT_EQ(addIns->list()->item(0)->checkState(), Qt::Checked);
    ui::testing::clickButton(addIns, QStringLiteral("OK"));
    pumpEvents();
    EXPECT_TRUE(app->AddIns()->Item(1)->Installed());
    // Marked in the list by Browse and installed by OK, the add-in must still have been loaded
    // just once.
    EXPECT_EQ(report->loads, 1);

    // File > Exit closes the window.
    clickMenu({"&File", "E&xit"});
    pumpEvents();
    EXPECT_TRUE(host->hasClosed());
}

// ---------------------------------------------------------------- files, clipboard, menus

TEST_F(HostTest, TextFilesOpenAsWorkbooksAndSaveAsWorkbookFiles) {
    // The file object is closed when the lambda returns, which writes its contents out before the
    // host opens the file. The result is the full path.
    auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // Covers a comma inside quotes, which must not split the field, and a date in a column that
    // otherwise holds numbers. The second file is separated by tabs and has plain line feeds
    // instead.
    const QByteArray sales = "Region,Units\r\n\"Europe, West\",5\r\nAsia,2024-02-29\r\n";
    const QString first = writeFile("sales.csv", sales);
    const QString second = writeFile("more.txt", "Month\tUnits\nJan\t007\n");
    // A file given on the command line, then one through File > Open.
    host->resize(900, 600);
    // With a file given at the start no empty Book1 is added, as the list of workbook tabs further
    // down shows.
    host->start({first});
    pumpEvents();
    EXPECT_EQ(app->ActiveWorkbook()->Name(), QStringLiteral("sales.csv"));
    user().answerFile(second);
    clickMenu({"&File", "&Open..."});
    pumpEvents();
    const auto opened = user().prompts(ui::PromptKind::OpenFile);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].filter.contains(QStringLiteral("*.csv;*.txt")));
    EXPECT_EQ(tabTexts(host->workbookTabs()), QStringList({"sales.csv", "more.txt"}));
    // The single sheet of a text file is named after the file without its extension.
    EXPECT_EQ(tabTexts(host->sheetTabs()), QStringList({"more"}));
    // This pointer is used again after the switch to the other workbook, so the grid must keep one
    // model and change what it shows.
    auto* model = host->grid()->model();
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Jan"));
    // The field 007 without an apostrophe is read as a number, so the zeros go.
    EXPECT_EQ(model->index(1, 1).data().toString(), QStringLiteral("7"));

    ui::input::click(host->workbookTabs(), host->workbookTabs()->tabRect(0).center());
    EXPECT_EQ(tabTexts(host->sheetTabs()), QStringList({"sales"}));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("Europe, West"));
    EXPECT_EQ(model->index(2, 1).data().toString(), QStringLiteral("29/02/2024"));  // not "#" signs
    // A change saved with File > Save goes into a workbook file the person names; the text stays.
    clickCell(2, 2);
    typeKeys(QStringLiteral("6"));
    press(Qt::Key_Return);
    pumpEvents();
    user().answerFile(folder + "/sales.xls");
    clickMenu({"&File", "&Save"});
    pumpEvents();
    const auto saved = user().prompts(ui::PromptKind::SaveFile);
    // Save has to ask for a name although the workbook already has a file, because that file is
    // text.
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].fileName, folder + "/sales.xls");
    EXPECT_EQ(app->ActiveWorkbook()->Name(), QStringLiteral("sales.xls"));
    // The tab changes its name in place: saving gives the open workbook a new name and does not
    // open a second one.
    EXPECT_EQ(tabTexts(host->workbookTabs()), QStringList({"sales.xls", "more.txt"}));
    EXPECT_TRUE(app->ActiveWorkbook()->Saved());
    QFile csv(first);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Compared byte for byte with what was written, so neither the new value nor changed line ends
    // may have reached the text file.
    EXPECT_EQ(csv.readAll(), sales);
    EXPECT_TRUE(QFile::exists(folder + "/sales.xls"));
}

TEST_F(HostTest, SaveAsGivesANameTypedWithoutAnExtensionTheWorkbookExtension) {
    start();
    clickCell(1, 1);
    typeKeys(QStringLiteral("5"));
    press(Qt::Key_Return);
    pumpEvents();
    user().answerFile(folder + "/budget");
    clickMenu({"&File", "Save &As..."});
    pumpEvents();
    ASSERT_EQ(user().prompts(ui::PromptKind::SaveFile).size(), 1);
    // The recorded answer already carries the extension, though the name given was only "budget".
    EXPECT_EQ(user().prompts(ui::PromptKind::SaveFile)[0].answer, folder + "/budget.xls");
    EXPECT_EQ(app->ActiveWorkbook()->Name(), QStringLiteral("budget.xls"));
    EXPECT_TRUE(QFile::exists(folder + "/budget.xls"));
    EXPECT_FALSE(QFile::exists(folder + "/budget"));
}

TEST_F(HostTest, CutCopyPasteAndClearWorkOnTheSelectionThroughTheClipboard) {
    start();
    auto ws = std::dynamic_pointer_cast<Worksheet>(app->ActiveSheet());
    ws->Range("A1")->setValue(1.23456);
    ws->Range("A1")->setNumberFormat(QStringLiteral("0.00"));
    // The apostrophe makes the entry text, so the zeros of 007 survive, and it is not part of the
    // value.
    ws->Range("B1")->setValue(QStringLiteral("'007"));
    ws->Range("A2")->setFormula(QStringLiteral("=A1*2"));
    host->refresh();
    SheetView* grid = host->grid();
    QClipboard* clipboard = QGuiApplication::clipboard();

    // Copy: the cells as other programs read them, as shown at any width.
    clickCell(1, 1);
    // A click with Shift extends the selection from A1 to this cell and makes it a block of two by
    // two.
    ui::input::click(grid->viewport(), cellCenter(2, 2), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(grid->selectionAddress(), QStringLiteral("$A$1:$B$2"));
    clickMenu({"&Edit", "&Copy"});
    // A1 is copied as shown, 1.23, while A2 is worked out from the full value: 1.23456 * 2 =
    // 2.46912. The empty B2 still gets its field after the tab, so each line has two.
    EXPECT_EQ(clipboard->text(), QStringLiteral("1.23\t007\n2.46912\t\n"));
    // Pasted back into a sheet of ours: the very contents, the formula moved with the cells.
    clickCell(1, 4);
    // Cleared after the click on D1, so that the selection made by that click is not in the list
    // compared below.
    sheet::eventRecord(*app).clear();
    press(Qt::Key_V, Qt::ControlModifier);
    // The full value, not the 1.23 of the clipboard text, shows that the paste took the cells
    // themselves.
    EXPECT_EQ(ws->Range("D1")->Value(), Variant(1.23456));
    EXPECT_EQ(ws->Range("E1")->Value(), Variant(QStringLiteral("007")));
    // Moved three columns to the right, the reference to A1 becomes D1.
    EXPECT_EQ(ws->Range("D2")->Formula(), Variant(QStringLiteral("=D1*2")));
    EXPECT_EQ(sheet::eventRecord(*app).lines("Application"), QStringList({"Application.SheetSelectionChange(Sheet1, $D$1:$E$2)",
                                                    "Application.SheetChange(Sheet1, $D$1:$E$2)"}));
    EXPECT_EQ(grid->selectionAddress(), QStringLiteral("$D$1:$E$2"));

    // Text from another program: each field as the person would type it.
    clipboard->setText(QStringLiteral("Region\tUnits\r\nEurope\t\"1,234.5\"\r\n"));
    clickCell(5, 1);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ws->Range("A5")->Value(), Variant(QStringLiteral("Region")));
    // Pasted from A5, the second field of the second line falls on B6.
    EXPECT_EQ(ws->Range("B6")->Value(), Variant(1234.5));

    // Cut (Ctrl+X) and Edit > Paste move the cells in one action, which Undo takes back whole.
    clickCell(6, 2);
    press(Qt::Key_X, Qt::ControlModifier);
    clickCell(8, 3);
    clickMenu({"&Edit", "&Paste"});
    EXPECT_TRUE(ws->Range("B6")->Value().isEmpty());
    EXPECT_EQ(ws->Range("C8")->Value(), Variant(1234.5));
    // The paste ends the cut, so the cells cannot be moved a second time.
    EXPECT_FALSE(app->CutCopyMode());
    // A single Undo has to bring back the source and empty the target, so the move must have been
    // recorded as one step.
    clickMenu({"&Edit", "&Undo"});
    EXPECT_EQ(ws->Range("B6")->Value(), Variant(1234.5));
    EXPECT_TRUE(ws->Range("C8")->Value().isEmpty());

    // Edit > Clear > Contents empties the selection and keeps its format.
    clickCell(1, 1);
    clickMenu({"&Edit", "Cle&ar", "&Contents"});
    EXPECT_TRUE(ws->Range("A1")->Value().isEmpty());
    EXPECT_EQ(ws->Range("A1")->NumberFormat(), Variant(QStringLiteral("0.00")));
    // A2 still holds =A1*2 and is calculated again with the emptied A1 counting as 0.
    EXPECT_EQ(ws->Range("A2")->Value(), Variant(0.0));

    // On a protected sheet a paste is refused with the host's message, like typing.
    ws->Protect();
    user().answerMsgBox(1);
    clickCell(1, 7);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(ws->Range("G1")->Value().isEmpty());
    // The earlier pastes, the cut and the clearing must have passed without a message, so the
    // refusal is the only one on record.
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, protectedCellMessage());
}

TEST_F(HostTest, TheViewInsertFormatAndDataMenusAct) {
    start();
    auto ws = std::dynamic_pointer_cast<Worksheet>(app->ActiveSheet());
    SheetView* grid = host->grid();
    EXPECT_EQ(ui::testing::menuEntries(host->menuBar(), {"&Edit"}),
              QStringList({"&Undo", "-", "Cu&t", "&Copy", "&Paste", "-", "Cle&ar"}));

    // View: the formula bar and the status bar come and go, the menu ticking them.
    EXPECT_EQ(ui::testing::menuEntries(host->menuBar(), {"&View"}), QStringList({"&Formula Bar", "&Status Bar"}));
    auto viewItem = [&](const QString& caption) {
        // View is the third menu, index 2 after File and Edit, so this depends on the order of the
        // menu bar.
        for (QAction* a : host->menuBar()->actions()[2]->menu()->actions())
            if (a->text() == caption) return a;
        // The cast gives both returns the same type, which the lambda needs for its result to be
        // deduced.
        return static_cast<QAction*>(nullptr);
    };
    EXPECT_TRUE(viewItem("&Formula Bar")->isChecked());
    clickMenu({"&View", "&Formula Bar"});
    clickMenu({"&View", "&Status Bar"});
    EXPECT_FALSE(host->formulaRow()->isVisible());
    EXPECT_FALSE(host->statusBar()->isVisible());
    ui::testing::menuEntries(host->menuBar(), {"&View"});  // opened again: the ticks follow
    EXPECT_FALSE(viewItem("&Formula Bar")->isChecked());
    clickMenu({"&View", "&Formula Bar"});
    clickMenu({"&View", "&Status Bar"});
    EXPECT_TRUE(host->formulaRow()->isVisible());
    EXPECT_TRUE(host->statusBar()->isVisible());

    // Insert: rows and columns at the selection, a worksheet before the active one.
    ws->Range("A1")->setValue(QStringLiteral("top"));
    ws->Range("A2")->setValue(2);
    host->refresh();
    clickCell(1, 1);
    clickMenu({"&Insert", "&Rows"});
    // The new row pushes "top" from A1 to A2, and the new column then pushes it to B2. The 2
    // travels along from A2 to B3, the cell formatted later on.
    EXPECT_EQ(ws->Range("A2")->Value(), Variant(QStringLiteral("top")));
    clickMenu({"&Insert", "&Columns"});
    EXPECT_EQ(ws->Range("B2")->Value(), Variant(QStringLiteral("top")));
    clickMenu({"&Insert", "&Worksheet"});
    EXPECT_EQ(tabTexts(host->sheetTabs()), QStringList({"Sheet4", "Sheet1", "Sheet2", "Sheet3"}));
    // The inserted sheet stands first and is active, so Sheet1 is now the second tab and has to be
    // chosen again.
    ui::input::click(host->sheetTabs(), host->sheetTabs()->tabRect(1).center());

    // Format: a number format, a column width, a row height, the sheet's name, each asked for.
    clickCell(3, 2);
    user().answerInputBox(QStringLiteral("0.00"));
    clickMenu({"F&ormat", "C&ells..."});
    // B3 holds the 2 that the insertions moved there.
    EXPECT_EQ(grid->model()->index(2, 1).data().toString(), QStringLiteral("2.00"));
    user().answerInputBox(QStringLiteral("20"));
    clickMenu({"F&ormat", "&Column", "&Width..."});
    EXPECT_EQ(ws->Range("B1")->ColumnWidth(), Variant(20.0));
    // The width is kept in the sheet's own unit and the header counts in pixels, so the expected
    // size goes through the grid's conversion. Section 1 is column B.
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(1), SheetView::columnPixels(20));
    user().answerInputBox(QStringLiteral("30"));
    clickMenu({"F&ormat", "&Row", "H&eight..."});
    EXPECT_EQ(ws->Range("A3")->RowHeight(), Variant(30.0));
    EXPECT_EQ(grid->verticalHeader()->sectionSize(2), SheetView::rowPixels(30));
    // Outside the allowed range of 0 to 409, so two answers are needed: one for the height and one
    // for the message refusing it. The row keeps its 30.
    user().answerInputBox(QStringLiteral("999"));
    user().answerMsgBox(1);
    clickMenu({"F&ormat", "&Row", "H&eight..."});
    EXPECT_EQ(user().record().back().text, QStringLiteral("Row height must be a number from 0 to 409."));
    EXPECT_EQ(ws->Range("A3")->RowHeight(), Variant(30.0));
    user().answerInputBox(QStringLiteral("Figures"));
    clickMenu({"F&ormat", "S&heet", "&Rename..."});
    EXPECT_EQ(tabTexts(host->sheetTabs()), QStringList({"Sheet4", "Figures", "Sheet2", "Sheet3"}));

    // Data: the block around the active cell sorted by its column, the heading kept.
    ws->Range("D1")->setValue(QStringLiteral("Month"));
    ws->Range("E1")->setValue(QStringLiteral("Units"));
    const QStringList months{"Jan", "Feb", "Mar"};
    const double units[] = {5, 12, 7};
    for (int i = 0; i < 3; ++i) {
        ws->Cells(i + 2, 4)->setValue(months[i]);
        ws->Cells(i + 2, 5)->setValue(units[i]);
    }
    host->refresh();
    // E3 is in the Units column, so the sort goes by 5, 12 and 7. Reading back the months shows
    // that whole rows move: descending gives Feb 12, Mar 7, Jan 5.
    clickCell(3, 5);
    clickMenu({"&Data", "Sort &Descending"});
    EXPECT_EQ(ws->Range("D1")->Value(), Variant(QStringLiteral("Month")));
    QStringList sorted;
    for (int r = 2; r <= 4; ++r) sorted << grid->model()->index(r - 1, 3).data().toString();
    EXPECT_EQ(sorted, QStringList({"Feb", "Mar", "Jan"}));
    clickMenu({"&Data", "Sort &Ascending"});
    sorted.clear();
    for (int r = 2; r <= 4; ++r) sorted << grid->model()->index(r - 1, 3).data().toString();
    EXPECT_EQ(sorted, QStringList({"Jan", "Mar", "Feb"}));
}

// ---------------------------------------------------------------- the program

TEST_F(HostTest, TheProgramDrawsItsWindowIntoAFileWithoutADisplay) {
    const QString home = folder + "/home";
    const QString book = folder + "/Shown.xls";
    {
        auto wb = buildWorkbook(*app, "sheet Figures\nA1 Shown in the picture\nsheet Notes\nA1 2");
        // The fixture's application only serves to write a workbook file. It is closed before the
        // program, which is a separate process, opens the file.
        wb->SaveAs(book);
        wb->Close(false);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The platform chosen for the test run is removed as well, or the program would inherit it and
    // not have to cope with a missing display itself.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Keeps the folders the program creates inside the test's own folder, where the last checks
    // look for them.
    env.insert(QStringLiteral("VANTREL_HOME"), home);
    QProcess program;
    program.setProcessEnvironment(env);

    // Without a screen and without the option, it says how to run it.
    program.start(QStringLiteral(VANTREL_PROGRAM), {});
    // Waits up to a minute. A program that hung instead of ending fails here and not at the exit
    // code.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_TRUE(program.readAllStandardError().contains("Xvfb"));

    const QString png = folder + "/window.png";
    program.start(QStringLiteral(VANTREL_PROGRAM), {"--screenshot", png, "--size", "800x500", book});
    ASSERT_TRUE(program.waitForFinished(120000));
    // The error output is read only when the check fails and then says why the program ended.
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(800, 500));
    // The first start set up the default application folder and the machine defaults.
    EXPECT_TRUE(QDir(home + "/VtApplications").exists());
    EXPECT_TRUE(QDir(home + "/Installation/Error Logs").exists());
}

TEST_F(HostTest, AScreenshotRunEndsAtAQuestionInsteadOfAnsweringIt) {
    // A file that is no workbook: opening it tells the person so, and nobody is there to read it.
    const QString book = folder + "/Broken.xls";
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written in a block of its own, so the file is closed and complete before the program
        // starts.
        f.write("not a workbook");
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("VANTREL_HOME"), folder + "/home");
    QProcess program;
    program.setProcessEnvironment(env);
    const QString png = folder + "/window.png";
    program.start(QStringLiteral(VANTREL_PROGRAM), {"--screenshot", png, book});
    // A run that stopped at the message box would never end by itself, so the limit of two minutes
    // is what turns that into a failure.
    ASSERT_TRUE(program.waitForFinished(120000)) << "the run waited for an answer";
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    // Differs from the 2 of a start without a screen, so a caller can tell a question that came up
    // from a missing display.
    EXPECT_EQ(program.exitCode(), 3) << errors.toStdString();
    EXPECT_TRUE(errors.contains("no screenshot: the program asked the message \"'Broken.xls'")) << errors.toStdString();
    // No picture may be left behind, since it would look like the result of a successful run.
    EXPECT_FALSE(QFile::exists(png));
}

}  // namespace
}  // namespace vt::host
