/*
 * Turns a test's requests into mouse and key events at the host window, so that they take the same
 * way as a person's input. The usual path is to refresh the window, work out a point from the
 * widget's current geometry, check that nothing covers it, click, and refresh again. Menu walks
 * run through `reached`, which turns their exceptions into test failures. Failures are recorded
 * without stopping the test, so callers have to heed the returned false. Cell addresses count from
 * 1, while the grid's model and headers count from 0.
 */
#include "host/testing/window_user.h"

#include "host/hostwindow.h"
#include "host/sheetview.h"
#include "sheet/geometry.h"
#include "ui/realinput.h"
#include "ui/testing/captions.h"
#include "ui/testing/item_points.h"
#include "ui/testing/menus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace vt::host::testing {
namespace {

using ui::testing::entryByCaption;

// The obstacle's text is empty when the point is free. Otherwise it completes the sentence begun
// by `what`, as in "The cell B5 cannot be reached: it ...".
bool reachable(QWidget* w, QPoint p, const QString& what) {
    if (const QString why = ui::input::obstacle(w, p); !why.isEmpty()) {
        ADD_FAILURE() << QStringLiteral("%1 cannot be reached: it %2").arg(what, why).toStdString();
        return false;
    }
    return true;
}

}  // namespace

void WindowUser::refresh() {
    window_.refresh();
    ui::input::settle();  // the window lays out what changed
}

// Only std::logic_error is taken as "a person could not get there"; other exceptions pass through
// to the test. After such a failure the window is not refreshed.
bool WindowUser::reached(const std::function<void()>& walk) {
    try {
        walk();
    } catch (const std::logic_error& e) {
        ADD_FAILURE() << e.what();
        return false;
    }
    ui::input::settle();
    refresh();
    return true;
}

bool WindowUser::clickMenu(const QStringList& captions) {
    refresh();
    return reached([&] { ui::testing::clickMenuBar(window_.menuBar(), captions); });
}

QStringList WindowUser::menuEntries(const QStringList& captions) {
    refresh();
    QStringList entries;
    reached([&] { entries = ui::testing::menuEntries(window_.menuBar(), captions); });
    return entries;
}

bool WindowUser::clickToolbarButton(const QString& bar, const QString& caption) {
    refresh();
    for (QToolBar* t : window_.findChildren<QToolBar*>()) {
        if (t->objectName() != bar) continue;
        if (QAction* a = entryByCaption(t->actions(), caption)) {
            QWidget* b = t->widgetForAction(a);
            const QString what = QStringLiteral("The button \"%1\" of the toolbar \"%2\"").arg(caption, bar);
            // The click goes to the button's widget and not to the action, so a button that is
            // covered fails here although the action itself could still be triggered.
            if (!b || !reachable(b, b->rect().center(), what)) return false;
            ui::input::click(b, b->rect().center());
            refresh();
            return true;
        }
        ADD_FAILURE() << QStringLiteral("the toolbar \"%1\" has no button \"%2\"").arg(bar, caption).toStdString();
        // The first toolbar of that name decides; the search does not go on to another one.
        return false;
    }
    ADD_FAILURE() << QStringLiteral("no toolbar \"%1\" is shown").arg(bar).toStdString();
    return false;
}

// A range gives the middle of its first cell. Text that is no cell gives the point (0, 0), while a
// cell out of sight still gives its computed point; both record a failure.
QPoint WindowUser::cellPoint(const QString& cell) {
    refresh();
    const auto area = sheet::parseArea(cell);
    if (!area) {
        ADD_FAILURE() << "not a cell: " << cell.toStdString();
        return {};
    }
    SheetView* grid = window_.grid();
    // B5 is row 5, column 2 and so model index (4, 1).
    const QRect r = grid->visualRect(grid->model()->index(area->rect.r1 - 1, area->rect.c1 - 1));
    if (!grid->viewport()->rect().contains(r.center()))
        ADD_FAILURE() << "the cell " << cell.toStdString() << " is out of sight in the grid";
    return r.center();
}

bool WindowUser::clickCellAt(int row, int column, Qt::KeyboardModifiers mods) {
    refresh();
    SheetView* grid = window_.grid();
    const QRect r = grid->visualRect(grid->model()->index(row - 1, column - 1));
    const QString what = QStringLiteral("The cell %1").arg(sheet::cellText(row, column, false, false));
    // Checked before `reachable`, so that a cell that is merely scrolled away gets a message
    // saying so.
    if (!grid->viewport()->rect().contains(r.center())) {
        ADD_FAILURE() << what.toStdString() << " is out of sight in the grid";
        return false;
    }
    if (!reachable(grid->viewport(), r.center(), what)) return false;
    ui::input::click(grid->viewport(), r.center(), Qt::LeftButton, mods);
    refresh();
    return true;
}

bool WindowUser::clickCell(const QString& cell) {
    const auto area = sheet::parseArea(cell);
    if (!area) {
        ADD_FAILURE() << "not a cell: " << cell.toStdString();
        return false;
    }
    return clickCellAt(area->rect.r1, area->rect.c1, {});
}

// "A2,C6,B6:B7" becomes a plain click on A2, Ctrl and a click on C6, Ctrl and a click on B6, then
// Shift and a click on B7. The plain first click replaces the old selection. Parts are parsed one
// at a time, so a bad part is found only after the earlier ones have been clicked.
bool WindowUser::select(const QString& ref) {
    const QStringList parts = ref.split(QLatin1Char(','));
    for (int i = 0; i < parts.size(); ++i) {
        const auto area = sheet::parseArea(parts[i].trimmed());
        if (!area) {
            ADD_FAILURE() << "not a reference: " << ref.toStdString();
            return false;
        }
        const sheet::Rect& r = area->rect;
        if (!clickCellAt(r.r1, r.c1, i == 0 ? Qt::KeyboardModifiers() : Qt::ControlModifier)) return false;
        // A single cell has equal corners and needs no second click.
        if ((r.r2 != r.r1 || r.c2 != r.c1) && !clickCellAt(r.r2, r.c2, Qt::ShiftModifier)) return false;
    }
    return true;
}

// False has two meanings: no editor opened, which is a valid result, or the cell could not be
// reached, which also fails the test.
bool WindowUser::doubleClickCell(const QString& cell) {
    const QPoint p = cellPoint(cell);
    SheetView* grid = window_.grid();
    if (!reachable(grid->viewport(), p, QStringLiteral("The cell %1").arg(cell))) return false;
    ui::input::doubleClick(grid->viewport(), p);
    ui::input::settle();
    // Read before Escape is sent, since that key closes the editor and would hide the answer.
    const bool editing = grid->editing();
    // The person leaves the cell as it was.
    if (editing) ui::input::key(grid, Qt::Key_Escape);
    refresh();
    return editing;
}

bool WindowUser::typeCell(const QString& cell, const QString& text) {
    if (!clickCell(cell)) return false;
    ui::input::typeText(&window_, text);
    // Return carries the text "\r", as the key does on a real keyboard.
    ui::input::key(&window_, Qt::Key_Return, {}, QStringLiteral("\r"));
    refresh();
    return true;
}

bool WindowUser::pressKeys(int key, Qt::KeyboardModifiers mods) {
    refresh();  // the window as it now is: another workbook may have come since the last action
    window_.grid()->setFocus();  // the person's click before left the keyboard with the grid
    ui::input::key(&window_, key, mods);
    refresh();
    return true;
}

// In these shortcuts the key is pressed only if the selection worked; otherwise it would act on
// whatever was selected before.
bool WindowUser::copy(const QString& ref) { return select(ref) && pressKeys(Qt::Key_C, Qt::ControlModifier); }
bool WindowUser::cut(const QString& ref) { return select(ref) && pressKeys(Qt::Key_X, Qt::ControlModifier); }
bool WindowUser::paste(const QString& topLeft) { return clickCell(topLeft) && pressKeys(Qt::Key_V, Qt::ControlModifier); }
bool WindowUser::clear(const QString& ref) { return select(ref) && pressKeys(Qt::Key_Delete, {}); }
bool WindowUser::undo() { return pressKeys(Qt::Key_Z, Qt::ControlModifier); }

bool WindowUser::pasteText(const QString& topLeft, const QString& text) {
    // This replaces the text on the application's clipboard, and it stays there after the paste.
    QGuiApplication::clipboard()->setText(text);
    return paste(topLeft);
}

// A timer looks for the popup every 5 ms, because the right click may not return until the menu
// has closed. `looking` turns false once a menu has been dealt with, whether or not the entry
// could be chosen, and `chosen` tells the two apart.
bool WindowUser::chooseFromPopup(QWidget* w, QPoint at, const QString& entry) {
    // The menu runs its own event loop inside the right click: the choice is made from there.
    QString problem;
    bool chosen = false, looking = true;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || !looking) return;
        looking = false;
        // Stopped before any input goes to the menu, since that input may run events and let the
        // timer fire again.
        timer.stop();
        QAction* found = entryByCaption(menu->actions(), entry);
        if (!found || !found->isEnabled()) {
            problem = found ? QStringLiteral("the entry \"%1\" is disabled").arg(entry)
                            : QStringLiteral("the context menu has no entry \"%1\"").arg(entry);
            // Without this the menu would stay open and its event loop would keep the right click
            // from returning.
            ui::input::key(menu, Qt::Key_Escape);
            return;
        }
        const QPoint c = menu->actionGeometry(found).center();
        // The pointer moves onto the entry first, as a real mouse would, so the menu makes it the
        // current one before the click.
        ui::input::mouseMove(menu, c);
        ui::input::click(menu, c);
        chosen = true;
    });
    timer.start();
    ui::input::click(w, at, Qt::RightButton);
    // Covers a menu that appears only after the click has returned. With none after two seconds,
    // `looking` is still true and the failure below says so.
    ui::input::waitFor([&] { return !looking; }, 2000);
    timer.stop();
    ui::input::settle();
    refresh();
    if (looking) problem = QStringLiteral("the right click opened no menu");
    if (!problem.isEmpty()) ADD_FAILURE() << problem.toStdString();
    return chosen;
}

bool WindowUser::contextMenu(const QString& cell, const QString& entry) {
    const auto area = sheet::parseArea(cell);
    if (!area) {
        ADD_FAILURE() << "not a cell: " << cell.toStdString();
        return false;
    }
    SheetView* grid = window_.grid();
    const QModelIndex index = grid->model()->index(area->rect.r1 - 1, area->rect.c1 - 1);
    // A cell that is already selected is not clicked, because a plain click would shrink a larger
    // selection to that one cell and the menu would then act on less.
    if (!grid->selectionModel()->isSelected(index) && !clickCell(cell)) return false;
    const QPoint p = cellPoint(cell);
    if (!reachable(grid->viewport(), p, QStringLiteral("The cell %1").arg(cell))) return false;
    return chooseFromPopup(grid->viewport(), p, entry);
}

bool WindowUser::rowHeaderMenu(int row, const QString& entry) {
    refresh();
    QHeaderView* h = window_.grid()->verticalHeader();
    // The middle of the row's section: if row 3 starts at 40 and is 20 high, y is 50. Header
    // sections count from 0, hence row - 1.
    const QPoint p(h->width() / 2, h->sectionViewportPosition(row - 1) + h->sectionSize(row - 1) / 2);
    if (!reachable(h->viewport(), p, QStringLiteral("The header of row %1").arg(row))) return false;
    return chooseFromPopup(h->viewport(), p, entry);
}

bool WindowUser::columnHeaderMenu(int column, const QString& entry) {
    refresh();
    QHeaderView* h = window_.grid()->horizontalHeader();
    // The same sum as for rows with the axes swapped: the middle along the column's width, and
    // half the header's height.
    const QPoint p(h->sectionViewportPosition(column - 1) + h->sectionSize(column - 1) / 2, h->height() / 2);
    if (!reachable(h->viewport(), p, QStringLiteral("The header of column %1").arg(sheet::columnLetters(column))))
        return false;
    return chooseFromPopup(h->viewport(), p, entry);
}

// `what` serves only for the messages. A widget that is no tab bar casts to null, skips the loop
// and ends in the "no tab" failure.
bool WindowUser::clickTab(QWidget* w, const QString& name, const char* what) {
    refresh();
    auto* bar = qobject_cast<QTabBar*>(w);
    for (int i = 0; bar && i < bar->count(); ++i) {
        if (bar->tabText(i) != name) continue;
        // The tab that is already current counts as success without a click, so it need not be
        // reachable.
        if (bar->currentIndex() == i) return true;
        const QPoint p = bar->tabRect(i).center();
        if (!reachable(bar, p, QStringLiteral("The %1 tab \"%2\"").arg(QString::fromLatin1(what), name))) return false;
        ui::input::click(bar, p);
        refresh();
        return true;
    }
    ADD_FAILURE() << "no " << what << " tab \"" << name.toStdString() << "\" is shown";
    return false;
}

bool WindowUser::newFromTemplate(const QString& folderTab, const QString& name) {
    if (!clickMenu({QStringLiteral("File"), QStringLiteral("New...")})) return false;
    auto* dialog = window_.findChild<QDialog*>(QStringLiteral("dlgNew"));
    // The dialog is found by object name once the menu walk is over, so this relies on File > New
    // returning while the dialog is still open.
    if (!dialog || !ui::input::waitFor([dialog] { return dialog->isVisible(); })) {
        ADD_FAILURE() << "File > New opened no dialog";
        return false;
    }
    auto* tabs = dialog->findChild<QTabWidget*>();
    // An empty folder name starts at the first tab; any other name must be found, or -1 leads to
    // the failure below.
    int tab = folderTab.isEmpty() ? 0 : -1;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        if (tabs->tabText(i) == folderTab) tab = i;
    if (!tabs || tab < 0) {
        ADD_FAILURE() << "the New dialog has no tab \"" << folderTab.toStdString() << "\"";
        return false;
    }
    const QPoint tabPoint = tabs->tabBar()->tabRect(tab).center();
    if (!reachable(tabs->tabBar(), tabPoint, QStringLiteral("The tab \"%1\"").arg(folderTab))) return false;
    ui::input::click(tabs->tabBar(), tabPoint);
    // Read only after the tab was clicked, since the current page is the one whose list is
    // searched. A page that is no list is treated as offering nothing.
    auto* list = qobject_cast<QListWidget*>(tabs->currentWidget());
    const auto found = list ? list->findItems(name, Qt::MatchExactly) : QList<QListWidgetItem*>();
    if (found.isEmpty()) {
        ADD_FAILURE() << "the New dialog offers no \"" << name.toStdString() << "\"";
        return false;
    }
    const QPoint p = ui::testing::itemPoint(list, list->indexFromItem(found.front()), ui::testing::ItemPart::Text);
    if (!reachable(list->viewport(), p, QStringLiteral("The entry \"%1\"").arg(name))) return false;
    ui::input::click(list->viewport(), p);
    // The click on OK goes through `reached`, so a button that cannot be clicked becomes a failure
    // and false, not an exception.
    return reached([&] { ui::testing::clickButton(dialog, QStringLiteral("OK")); });
}

bool WindowUser::switchSheet(const QString& name) { return clickTab(window_.sheetTabs(), name, "sheet"); }
bool WindowUser::switchWorkbook(const QString& name) { return clickTab(window_.workbookTabs(), name, "workbook"); }

bool WindowUser::closeWorkbook(const QString& name) {
    // File > Close acts on the active workbook, so it must not run if the switch failed. A
    // workbook with unsaved changes asks about them, and the test has to queue that answer
    // beforehand.
    return switchWorkbook(name) && clickMenu({QStringLiteral("File"), QStringLiteral("Close")});
}

std::unique_ptr<HostWindow> showHostWindow(const sheet::ApplicationRef& app) {
    auto w = std::make_unique<HostWindow>(app);
    w->resize(1000, 700);
    w->show();
    w->refresh();
    ui::input::settle();
    return w;
}

// The application matters only on the first call. Later calls return the same user at the same
// window, whichever application is passed, until close() is called.
WindowUser& TestWindow::at(const sheet::ApplicationRef& app) {
    if (!window_) {
        window_ = showHostWindow(app);
        user_ = std::make_unique<WindowUser>(*window_);
    }
    return *user_;
}

void TestWindow::close() {
    // The user holds a reference to the window and therefore goes first.
    user_.reset();
    window_.reset();
    ui::input::settle();
}

}  // namespace vt::host::testing
