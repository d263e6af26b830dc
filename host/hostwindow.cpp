/*
 * Keeps a Qt main window and the spreadsheet model in step. Input from tabs, formula bar, menus
 * and dialogs goes to the model through the user actions object, and afterAction() then redraws
 * from the model, so the widgets are a copy and the model decides. The same refresh runs on a
 * timer, which picks up changes made by code. A few flags guard against re-entry: one while
 * refreshing, one while tabs are rebuilt, one while closing and one once closed. The constructor
 * builds the widgets, start() registers and shows the window and starts the timer, and
 * closeEvent() runs the shutdown in a fixed order.
 */
#include "host/hostwindow.h"

#include "host/barsview.h"
#include "host/hostdialogs.h"
#include "host/sheetview.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/user_actions.h"
#include "sheet/ui/user_prompts.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/waiting.h"
#include "ui/form.h"
#include "ui/windows.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace vt::host {

using namespace vt::sheet;

namespace {
constexpr int kWindowMenuId = 30009;  // "&Window": the open workbooks are listed after its items
}

QString DesktopClipboard::text() const { return QGuiApplication::clipboard()->text(); }
void DesktopClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

// The initialisers read app_ and not the parameter, which has been moved from by then. It works
// because app_ is declared before person_ and addIns_ in the class, so keep that declaration
// order.
HostWindow::HostWindow(ApplicationRef app, QWidget* parent)
    : QMainWindow(parent), app_(std::move(app)), person_(std::make_unique<UserActions>(app_)), addIns_(app_) {
    setObjectName(QStringLiteral("XLMAIN"));
    app_->setPrompts(&userPrompts());
    // The application now points at a member of this window, so the destructor has to take the
    // pointer back before the member goes.
    app_->setClipboard(&clipboard_);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bookTabs_ = new QTabBar(central);
    bookTabs_->setObjectName(QStringLiteral("workbookTabs"));
    bookTabs_->setDocumentMode(true);
    bookTabs_->setExpanding(false);
    layout->addWidget(bookTabs_);

    formulaRow_ = new QWidget(central);
    formulaRow_->setObjectName(QStringLiteral("formulaRow"));
    auto* formulaRow = new QHBoxLayout(formulaRow_);
    formulaRow->setContentsMargins(2, 2, 2, 2);
    nameBox_ = new QLabel(formulaRow_);
    nameBox_->setObjectName(QStringLiteral("nameBox"));
    nameBox_->setMinimumWidth(70);
    formula_ = new QLineEdit(formulaRow_);
    formula_->setObjectName(QStringLiteral("formulaBar"));
    formulaRow->addWidget(nameBox_);
    formulaRow->addWidget(formula_, 1);
    layout->addWidget(formulaRow_);

    grid_ = new SheetView(*app_, *person_, central);
    // The grid reports back through this hook after an action of its own, so tabs, bars and
    // formula bar follow it as they do for the window's own actions.
    grid_->afterAction = [this] { afterAction(); };
    layout->addWidget(grid_, 1);

    sheetTabs_ = new QTabBar(central);
    sheetTabs_->setObjectName(QStringLiteral("sheetTabs"));
    sheetTabs_->setShape(QTabBar::TriangularSouth);
    sheetTabs_->setExpanding(false);
    layout->addWidget(sheetTabs_);
    setCentralWidget(central);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusText"));
    statusBar()->addWidget(status_, 1);

    bars_ = new BarsView(
        *this, *app_, [this](const ControlRef& c) { person_->click(c), afterAction(); },
        [this](QMenu* menu, const ControlRef& popup) {
            // The callback is given popups of the command bars; others than the Window menu stay
            // as they are.
            if (popup->Id() != kWindowMenuId) return;
            const auto& books = app_->workbookList();
            if (books.isEmpty()) return;
            menu->addSeparator();
            for (int i = 0; i < books.size(); ++i) {
                const QString name = books[i]->nameDirect();
                // The number is a 1-based position with the mnemonic on its first digit: the first
                // workbook, if named Book1, reads "&1 Book1". The name is filled in last, so a
                // percent sign in it is not taken for a placeholder.
                QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
                a->setCheckable(true);
                a->setChecked(app_->ActiveWorkbook() == books[i]);
                // The name is captured by value and not the index or the list, because workbooks
                // may have been opened or closed by the time the item is chosen.
                connect(a, &QAction::triggered, this, [this, name] { person_->switchWorkbook(name), afterAction(); });
            }
        });

    connect(bookTabs_, &QTabBar::currentChanged, this, [this](int i) {
        // The signal also fires when refreshTabs() rebuilds the bar, and with -1 when the last tab
        // goes. Without this test a redraw would be carried out as if the person had switched
        // workbooks.
        if (syncingTabs_ || i < 0) return;
        person_->switchWorkbook(bookTabs_->tabText(i));
        afterAction();
    });
    connect(sheetTabs_, &QTabBar::currentChanged, this, [this](int i) {
        if (syncingTabs_ || i < 0) return;
        person_->switchSheet(sheetTabs_->tabText(i));
        afterAction();
    });
    connect(formula_, &QLineEdit::returnPressed, this, [this] {
        const QString cell = grid_->currentCellAddress();
        // Return does nothing when there is no current cell or the grid shows no sheet.
        if (cell.isEmpty() || !grid_->sheetModel().sheet()) return;
        person_->type(cell, formula_->text());
        // Focus leaves the formula bar before the refresh, because refreshFormulaBar() does not
        // touch the text while the bar has focus. In the other order the typed text would stay
        // instead of what the cell now holds.
        grid_->setFocus();
        afterAction();
    });

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("refreshTimer"));
    timer_->setInterval(250);
    // In the middle of an operation that waits on a server the tick only shows the status (what the
    // program waits for); the status bar and the cursor also follow the code that sets them
    // (showStatus).
    connect(timer_, &QTimer::timeout, this, [this] {
        if (eventsTurnInAWait())
            showStatus();
        else
            refresh();
    });
    app_->setStatusWatcher([this] { showStatus(); });
    resize(1000, 680);
    installBuiltInActions();
}

HostWindow::~HostWindow() {
    // The timer stops first, so that no tick reaches a window that is being taken apart.
    timer_->stop();
    releaseBuiltInActions();
    grid_->detach();
    // Set before the add-ins are disconnected: whatever they do then, refresh() and showStatus()
    // return at once and leave the widgets alone.
    closed_ = true;
    // The handle is still 0 when start() was not called, and then there is no registration to
    // undo.
    if (handle_) {
        ui::WindowTable::unregisterWindow(handle_);
        ui::HostLink::stop();
    }
    // Ended without the close sequence (a test tearing down): the add-ins go quietly.
    addIns_.disconnectAll(ext_dm_HostShutdown);
    app_->setStatusWatcher({});
    // Prompts and clipboard are cleared if they are still the ones set here; a replacement
    // installed by someone else since then stays.
    if (app_->prompts() == &userPrompts()) app_->setPrompts(nullptr);
    if (&app_->clipboard() == &clipboard_) app_->setClipboard(nullptr);
}

void HostWindow::registerWindow() {
    // The process id is the handle asked for; the one kept is what registerWindow() answers below.
    handle_ = static_cast<int32_t>(QCoreApplication::applicationPid());
    ui::WindowEntry entry;
    entry.widget = this;
    entry.windowClass = QStringLiteral("XLMAIN");
    // The caption is read from the application at each request, so it is current even between two
    // refreshes.
    entry.text = [app = app_] { return app->Caption(); };
    // WM_CLOSE takes the same path as the person's close box, save questions included. Other
    // messages are ignored, and the answer is 0 in either case.
    entry.message = [this](int32_t msg, int32_t, int32_t) -> int32_t {
        if (msg == ui::WM_CLOSE) close();
        return 0;
    };
    entry.show = [this](int32_t how) {
        if (how == ui::SW_HIDE) hide();
        else if (how == ui::SW_MINIMIZE || how == ui::SW_SHOWMINIMIZED) showMinimized();
        else if (how == ui::SW_SHOWMAXIMIZED) showMaximized();
        else showNormal();
    };
    handle_ = ui::WindowTable::registerWindow(entry, handle_);
    ui::HostLink::listen(handle_, [this] { close(); }, app_->Path());
}

void HostWindow::installBuiltInActions() {
    auto bars = app_->CommandBars();
    if (auto c = bars->findBuiltIn(builtin::FileExit)) c->setBuiltInAction([this] { close(); });
    if (auto c = bars->findBuiltIn(builtin::FileNew)) c->setBuiltInAction([this] { showNewDialog(); });
    if (auto c = bars->findBuiltIn(builtin::ToolsAddIns)) c->setBuiltInAction([this] { showAddInsDialog(); });
    if (auto c = bars->findBuiltIn(builtin::ToolsComAddIns)) c->setBuiltInAction([this] { showComAddInsDialog(); });
}

void HostWindow::releaseBuiltInActions() {
    // The application may outlive the window: its commands no longer reach it.
    auto bars = app_->CommandBars();
    // File > New falls back to a plain new workbook without the dialog. The action holds a bare
    // pointer, so it does not itself keep the application alive.
    if (auto c = bars->findBuiltIn(builtin::FileNew)) c->setBuiltInAction([app = app_.get()] { app->Workbooks()->Add(); });
    for (int id : {builtin::FileExit, builtin::ToolsAddIns, builtin::ToolsComAddIns})
        if (auto c = bars->findBuiltIn(id)) c->setBuiltInAction({});
}

void HostWindow::start(const QStringList& files) {
    // A second call is ignored, as it would register the window and connect the add-ins again.
    if (started_) return;
    started_ = true;
    registerWindow();
    app_->loadStartupAddIns();
    app_->setVisible(true);
    setWindowTitle(app_->Caption());
    if (app_->windowMaximized()) showMaximized();
    else show();
    addIns_.connectAll();
    addIns_.startupComplete();
    if (files.isEmpty()) {
        // Opening goes through perform() as a person's action does, here and for each file given.
        person_->perform([this] { app_->Workbooks()->Add(); });
    } else {
        for (const QString& f : files) person_->perform([&] { app_->Workbooks()->Open(f); });
    }
    refresh();
    // The timer starts last, so no tick refreshes the window while start-up is still under way.
    timer_->start();
}

void HostWindow::afterAction() { refresh(); }

void HostWindow::refresh() {
    // Reading the model or showing a sheet may lead back here; the inner call returns and the
    // outer one finishes the work.
    if (refreshing_ || closed_) return;
    refreshing_ = true;
    setWindowTitle(app_->Caption());
    showStatus();
    // While code holds screen updating off, the window keeps what it showed.
    QWidget* central = centralWidget();
    // Set on a change only, since Qt repaints the whole widget when updates are switched on, and
    // this runs four times a second. Title, status text and cursor above follow the model even
    // while updating is off.
    if (central->updatesEnabled() != app_->ScreenUpdating()) central->setUpdatesEnabled(app_->ScreenUpdating());
    if (app_->ScreenUpdating()) {
        formulaRow_->setVisible(app_->DisplayFormulaBar());
        statusBar()->setVisible(app_->DisplayStatusBar());
        bars_->refresh();
        // However narrow a person makes the window, it shows every menu of its menu bar.
        if (const int need = menuBar()->sizeHint().width(); minimumWidth() != need) setMinimumWidth(need);
        refreshTabs();
        // The cast gives null when no sheet is active or the active one is not a worksheet, and
        // the grid is told so. It comes before the formula bar, which reads the grid's current
        // cell.
        grid_->showSheet(std::dynamic_pointer_cast<Worksheet>(app_->ActiveSheet()));
        refreshFormulaBar();
    }
    refreshing_ = false;
}

// Kept apart from refresh() because it also runs in the middle of a wait, from the timer and from
// the status watcher, when the rest of the window must not be touched.
void HostWindow::showStatus() {
    if (closed_) return;
    status_->setText(app_->statusText());
    switch (app_->Cursor()) {
    case xlWait: setCursor(Qt::WaitCursor); break;
    case xlIBeam: setCursor(Qt::IBeamCursor); break;
    case xlNorthwestArrow: setCursor(Qt::ArrowCursor); break;
    default: unsetCursor(); break;
    }
}

void HostWindow::refreshTabs() {
    // Stays set until both bars are done, so the currentChanged signals raised by removing, adding
    // and selecting tabs do not switch anything in the model.
    syncingTabs_ = true;
    const auto& books = app_->workbookList();
    const WorkbookRef active = app_->ActiveWorkbook();
    QStringList bookNames;
    int activeBook = -1;
    for (int i = 0; i < books.size(); ++i) {
        bookNames << books[i]->nameDirect();
        if (books[i] == active) activeBook = i;
    }
    const QString booksNow = bookNames.join(QLatin1Char('\n'));
    // The joined names serve as a fingerprint: Book1 and Book2 give "Book1", a newline, "Book2".
    // Adding, closing, renaming or reordering changes it and rebuilds the tabs; otherwise they are
    // left alone, which avoids flicker at each tick.
    if (booksNow != shownBooks_) {
        while (bookTabs_->count()) bookTabs_->removeTab(0);
        for (const QString& n : bookNames) bookTabs_->addTab(n);
        shownBooks_ = booksNow;
    }
    bookTabs_->setCurrentIndex(activeBook);

    QStringList sheetNames;
    int activeSheet = -1;
    if (active) {
        const SheetRef current = active->ActiveSheet();
        for (const SheetRef& s : active->sheetList()) {
            if (s->Visible() != xlSheetVisible) continue;
            // The index counts visible sheets, as the tabs do. With sheets A, B and C, where B is
            // hidden and C is active, the list holds one name when C is reached, so C gets tab 1
            // and not its sheet position 2.
            if (s == current) activeSheet = static_cast<int>(sheetNames.size());
            sheetNames << s->nameDirect();
        }
    }
    const QString sheetsNow = sheetNames.join(QLatin1Char('\n'));
    if (sheetsNow != shownSheets_) {
        while (sheetTabs_->count()) sheetTabs_->removeTab(0);
        for (const QString& n : sheetNames) sheetTabs_->addTab(n);
        shownSheets_ = sheetsNow;
    }
    sheetTabs_->setCurrentIndex(activeSheet);
    syncingTabs_ = false;
}

void HostWindow::refreshFormulaBar() {
    const QString cell = grid_->currentCellAddress();
    nameBox_->setText(cell);
    // While the person is typing here, a timer tick must not overwrite the text; the name box
    // above is still updated.
    if (formula_->hasFocus()) return;
    const QModelIndex i = grid_->currentIndex();
    formula_->setText(i.isValid() ? grid_->sheetModel().data(i, Qt::EditRole).toString() : QString());
}

bool HostWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) ui::Activation::activateExternal();
    return QMainWindow::event(e);
}

void HostWindow::closeDiscarding() {
    // Alerts go off before close(), because close() runs closeEvent() at once and the workbooks
    // are closed in there.
    app_->setDisplayAlerts(false);
    close();
}

void HostWindow::closeEvent(QCloseEvent* event) {
    // The shutdown has already run, so a further close event is simply accepted.
    if (closed_) {
        event->accept();
        return;
    }
    // The save question lets events through, so a second close request can arrive while the first
    // is still asking. It is dropped and the first one decides.
    if (closing_) {
        event->ignore();
        return;
    }
    // Not in the middle of an operation that waits on a server (the window system's close box
    // before the wait window shows): once it is over.
    if (eventsTurnInAWait()) {
        // This event is refused and a new close() is queued for the end of the wait, which then
        // starts again from the top.
        event->ignore();
        afterWaiting(this, [this] { close(); });
        return;
    }
    closing_ = true;
    // The add-ins' open windows first: one holding unsaved work may ask, and Cancel stops the exit.
    bool mayClose = true;
    // perform() has run the call by the time it returns, so mayClose holds the answer on the next
    // line.
    person_->perform([&] { mayClose = ui::shownFormsMayClose(); });
    if (!mayClose) {
        closing_ = false;
        event->ignore();
        refresh();
        return;
    }
    // Each workbook in turn, with the save question; Cancel (or a refusal) stops the exit.
    while (!app_->workbookList().isEmpty()) {
        WorkbookRef wb = app_->ActiveWorkbook();
        // With no active workbook the first in the list is taken, so the loop still moves on.
        if (!wb) wb = app_->workbookList().front();
        person_->perform([&] { wb->Close(); });
        // A workbook still alive after Close() means the person cancelled or the close was
        // refused. Those closed before it stay closed: with A and B open, cancelling at B leaves
        // only B.
        if (wb->alive()) {
            closing_ = false;
            event->ignore();
            refresh();
            return;
        }
    }
    // The add-ins end while the window is still visible.
    addIns_.beginShutdown();
    addIns_.disconnectAll(ext_dm_HostShutdown);
    // Recorded before shutdown(), which saves the host's state; start() reads it at the next run
    // to choose how to show the window.
    app_->setWindowMaximized(isMaximized());
    app_->shutdown();
    app_->setVisible(false);
    timer_->stop();
    closed_ = true;
    closing_ = false;
    event->accept();
}

// ---------------------------------------------------------------- dialogs

NewDialog* HostWindow::showNewDialog() {
    auto* d = new NewDialog(app_->TemplatesPath(), this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    // Connected to accepted, so cancelling creates nothing. The two add-in dialogs below use
    // finished instead and refresh however they are closed.
    connect(d, &QDialog::accepted, this, [this, d] {
        // The dialog finishes closing first: what a template starts may open windows and wait for
        // the person, and the closed dialog may be deleted meanwhile.
        postCall(this, [this, path = d->chosen()] {
            // An empty path means no template was chosen, and a plain workbook is added.
            if (path.isEmpty()) person_->perform([this] { app_->Workbooks()->Add(); });
            else person_->fileNewFromTemplate(path);
            afterAction();
        });
    });
    d->open();
    // open() returns without waiting, so the caller gets a live dialog, but the pointer is good
    // only until the dialog closes and deletes itself.
    return d;
}

AddInsDialog* HostWindow::showAddInsDialog() {
    auto* d = new AddInsDialog(*app_, *person_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QDialog::finished, this, [this] { afterAction(); });
    d->open();
    return d;
}

ComAddInsDialog* HostWindow::showComAddInsDialog() {
    auto* d = new ComAddInsDialog(addIns_, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QDialog::finished, this, [this] { afterAction(); });
    d->open();
    return d;
}

}  // namespace vt::host
