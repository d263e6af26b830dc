#pragma once
// The host window: the program a person starts. It shows the open workbooks (a tab per workbook,
// the active sheet's grid, a tab per visible sheet), the command bars as menu bar and toolbars,
// a formula bar and the status bar, and turns the person's actions into the model's operations
// through the spreadsheet layer's user actions (sheet/user_actions.h), so every event follows.
//
// It registers itself as the spreadsheet host window (class "XLMAIN", titled Caption, handle the
// process id) and serves close requests from other processes (the restarter) as if the person
// closed the window.
//
// While an operation waits on a server, the window repaints and its status bar and cursor show what
// the code set, but nothing else of it runs: its refresh, a close request, a call it queued wait for
// the operation to end (runtime/waiting.h).
//
// Start (start()): the add-ins of the start-up entries are installed, the window is shown with
// Visible True (maximised when it was maximised as the host last ended), each COM add-in is connected (OnConnection, then OnStartupComplete), then
// "Book1" (or the files given) is opened. Close (closing the window, File > Exit, a close
// request): each workbook is closed in turn with the save question (Cancel stops the exit), then
// OnBeginShutdown and OnDisconnection(0) go to each connected add-in while the window is still
// visible, the host's state (with whether the window is maximised) is saved, and the window closes.

#include "sheet/clipboard.h"
#include "sheet/comaddin.h"
#include "sheet/fwd.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QLineEdit;
class QTabBar;
class QTimer;

namespace vt::sheet {
class UserActions;
}

namespace vt::host {

// The desktop's clipboard, for the spreadsheet's Cut, Copy and Paste.
class DesktopClipboard : public sheet::ClipboardService {
public:
    QString text() const override;
    void setText(const QString& text) override;
};

class BarsView;
class SheetView;
class NewDialog;
class AddInsDialog;
class ComAddInsDialog;

class HostWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit HostWindow(sheet::ApplicationRef app, QWidget* parent = nullptr);
    ~HostWindow() override;

    sheet::Application& application() { return *app_; }
    sheet::ComAddIns& comAddIns() { return addIns_; }
    sheet::UserActions& actions() { return *person_; }
    int32_t handle() const { return handle_; }

    // Starts the host: start-up add-ins, the window, the COM add-ins, then "Book1" or the files.
    void start(const QStringList& files = {});
    // Brings the window up to date with the model (also runs on a timer).
    void refresh();
    // Closes without the save question (unsaved changes are dropped): the screenshot run.
    void closeDiscarding();
    bool hasClosed() const { return closed_; }

    // The host's dialogs (File > New, Tools > Add-Ins, the COM add-ins dialog), opened without
    // blocking; the choice applies when the dialog is accepted.
    NewDialog* showNewDialog();
    AddInsDialog* showAddInsDialog();
    ComAddInsDialog* showComAddInsDialog();

    SheetView* grid() const { return grid_; }
    QTabBar* sheetTabs() const { return sheetTabs_; }
    QTabBar* workbookTabs() const { return bookTabs_; }
    QLabel* statusText() const { return status_; }
    QLineEdit* formulaBar() const { return formula_; }
    // The row holding the name box and the formula bar (View > Formula Bar shows and hides it).
    QWidget* formulaRow() const { return formulaRow_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void registerWindow();
    // File > New, File > Exit and the add-in dialogs of Tools act on this window while it lives.
    void installBuiltInActions();
    void releaseBuiltInActions();
    // The status bar's text and the cursor as the code set them.
    void showStatus();
    void refreshTabs();
    void refreshFormulaBar();
    void afterAction();

    sheet::ApplicationRef app_;
    std::unique_ptr<sheet::UserActions> person_;
    sheet::ComAddIns addIns_;
    int32_t handle_ = 0;
    bool started_ = false, closing_ = false, closed_ = false, refreshing_ = false, syncingTabs_ = false;
    BarsView* bars_ = nullptr;
    SheetView* grid_ = nullptr;
    QTabBar* sheetTabs_ = nullptr;
    QTabBar* bookTabs_ = nullptr;
    DesktopClipboard clipboard_;
    QWidget* formulaRow_ = nullptr;
    QLabel* nameBox_ = nullptr;
    QLineEdit* formula_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* timer_ = nullptr;
    QString shownBooks_, shownSheets_;
};

}  // namespace vt::host
