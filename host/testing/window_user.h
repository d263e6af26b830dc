#pragma once
// A person at the host window, for tests: the menu bar and the toolbars clicked, cells of the grid
// clicked, selected, typed into and double-clicked, the keys of the clipboard, Delete and Undo
// pressed, the grid's and the headers' context menus chosen from, the sheet and workbook tabs
// clicked. Everything enters as real input at the window (ui/realinput.h); what a person could not
// reach fails the test and says why, and the action returns false.
//
//     WindowUser person(*host);
//     person.clickMenu({"Va&ntrel", "&New", "&Cube..."});
//     person.typeCell("B5", "12");
//     person.select("A2:F10");
//     person.pasteText("B4", "99\r\n11\r\n");     // text copied in another program
//
// The window is brought up to date with the model before each action, as its timer would.

#include "host/hostwindow.h"
#include "sheet/fwd.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace vt::host::testing {

class WindowUser {
public:
    explicit WindowUser(HostWindow& window) : window_(window) {}

    // ---- bars
    // An entry of the menu bar by its captions, e.g. {"&File", "&Save"} (ampersands may be left out).
    bool clickMenu(const QStringList& captions);
    // The entries of a menu of the bar as a person sees them on opening it ("-" for a separator).
    QStringList menuEntries(const QStringList& captions);
    // A button of a toolbar (a visible command bar other than the menu bar) by its caption.
    bool clickToolbarButton(const QString& bar, const QString& caption);

    // ---- cells of the active sheet ("B5"; ranges "A2:F10"; areas "A2,C6,B6:B7")
    // The middle of a cell in the grid's viewport; a cell out of sight fails the test.
    QPoint cellPoint(const QString& cell);
    bool clickCell(const QString& cell);
    // Selects as a person does: a click on the first cell, Shift and a click on a range's last
    // cell, Ctrl and a click for each further area.
    bool select(const QString& ref);
    // Double-clicks a cell; whether a cell editor opened on it (no handler cancelled).
    bool doubleClickCell(const QString& cell);
    // Clicks the cell, types the text and presses Enter.
    bool typeCell(const QString& cell, const QString& text);
    // Selects and presses Ctrl+C, Ctrl+X, Delete; Ctrl+V with the cell clicked; Ctrl+Z.
    bool copy(const QString& ref);
    bool cut(const QString& ref);
    bool paste(const QString& topLeft);
    bool clear(const QString& ref);
    bool undo();
    // A key pressed at the grid, e.g. Ctrl+End to the sheet's last cell.
    bool pressKeys(int key, Qt::KeyboardModifiers mods);
    // Text copied in another program (rows by CR LF, cells by tabs) pasted at a cell.
    bool pasteText(const QString& topLeft, const QString& text);
    // A right click on a cell (selected first when it is not) and an entry of its context menu.
    bool contextMenu(const QString& cell, const QString& entry);
    // A right click on a row's or a column's header (the rows or columns of the selection) and an
    // entry of its menu.
    bool rowHeaderMenu(int row, const QString& entry);
    bool columnHeaderMenu(int column, const QString& entry);

    // File > New: the template of that name picked on the tab of its folder ("" for the first
    // tab) and OK clicked.
    bool newFromTemplate(const QString& folderTab, const QString& name);

    // ---- tabs
    bool switchSheet(const QString& name);
    bool switchWorkbook(const QString& name);
    // The workbook's tab clicked, then File > Close.
    bool closeWorkbook(const QString& name);

    HostWindow& window() { return window_; }

private:
    bool clickCellAt(int row, int column, Qt::KeyboardModifiers mods);
    // Right-clicks a point of a widget and chooses an entry of the menu that opens.
    bool chooseFromPopup(QWidget* w, QPoint at, const QString& entry);
    bool clickTab(QWidget* bar, const QString& name, const char* what);
    void refresh();
    // Runs a walk of ui/testing/menus.h, then lets the window catch up; what a person could not
    // reach fails the test and gives false.
    bool reached(const std::function<void()>& walk);
    HostWindow& window_;
};

// The host window over an application a test made, shown at a person's size without the
// program's start (no workbook is added, no add-in connected): the window a person works in.
std::unique_ptr<HostWindow> showHostWindow(const sheet::ApplicationRef& app);

// The host window of a fixture's application, shown when the test first acts at it and closed
// (close()) before the application goes.
class TestWindow {
public:
    WindowUser& at(const sheet::ApplicationRef& app);
    HostWindow* window() const { return window_.get(); }
    void close();

private:
    std::unique_ptr<HostWindow> window_;
    std::unique_ptr<WindowUser> user_;
};

}  // namespace vt::host::testing
