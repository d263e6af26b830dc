/*
 * Works menus and buttons by their captions through simulated mouse and keyboard input, and throws
 * std::logic_error with a readable sentence when a step cannot be done. clickMenuBar opens the
 * chain of menus with openDownTo and clicks the last entry. menuEntries opens the last menu as
 * well, reads it and closes all popups again. Clicks go through clickAt, which first asks whether
 * something is in the way.
 */
#include "ui/testing/menus.h"

#include "ui/testing/captions.h"

#include "ui/realinput.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <stdexcept>

namespace vt::ui::testing {
namespace {

[[noreturn]] void fail(const QString& what) { throw std::logic_error(what.toStdString()); }

// p is in the coordinates of w. An empty answer from obstacle means the click can go ahead;
// otherwise its words finish the sentence of the error.
void clickAt(QWidget* w, QPoint p, const QString& what) {
    if (const QString why = input::obstacle(w, p); !why.isEmpty()) fail(QStringLiteral("%1 cannot be clicked: it %2").arg(what, why));
    input::click(w, p);
}

// Opens the menus down to the last caption's menu and returns it (the last entry not clicked).
QMenu* openDownTo(QMenuBar* bar, const QStringList& captions, QAction** last) {
    if (!bar || captions.isEmpty()) fail(QStringLiteral("no menu to open"));
    QAction* top = entryByCaption(bar->actions(), captions[0]);
    if (!top) fail(QStringLiteral("the menu bar has no entry \"%1\"").arg(captions[0]));
    if (!top->isEnabled()) fail(QStringLiteral("the menu \"%1\" is disabled").arg(captions[0]));
    // A single caption names an entry of the bar itself: null is returned, and the caller clicks
    // it on the bar.
    if (captions.size() == 1) {
        *last = top;
        return nullptr;
    }
    QMenu* menu = top->menu();
    if (!menu) fail(QStringLiteral("\"%1\" opens no menu").arg(captions[0]));
    // Clicking the title of a menu that is already open would close it.
    if (!menu->isVisible()) clickAt(bar, bar->actionGeometry(top).center(), QStringLiteral("The menu \"%1\"").arg(captions[0]));
    if (!input::waitFor([menu] { return menu->isVisible(); })) fail(QStringLiteral("the menu \"%1\" did not open").arg(captions[0]));
    // Only the captions between the first and the last are opened here: for "File", "Export", "As
    // text" the loop runs once, for "Export".
    for (int i = 1; i + 1 < captions.size(); ++i) {
        QAction* a = entryByCaption(menu->actions(), captions[i]);
        if (!a) fail(QStringLiteral("the menu \"%1\" has no entry \"%2\"").arg(captions[i - 1], captions[i]));
        if (!a->isEnabled()) fail(QStringLiteral("the entry \"%1\" is disabled").arg(captions[i]));
        QMenu* sub = a->menu();
        if (!sub) fail(QStringLiteral("\"%1\" opens no menu").arg(captions[i]));
        const QPoint c = menu->actionGeometry(a).center();
        // Resting the mouse on the entry may open the sub-menu by itself, so the click follows
        // only if it is still closed.
        input::mouseMove(menu, c);
        if (!sub->isVisible()) clickAt(menu, c, QStringLiteral("The entry \"%1\"").arg(captions[i]));
        if (!input::waitFor([sub] { return sub->isVisible(); })) fail(QStringLiteral("the menu \"%1\" did not open").arg(captions[i]));
        menu = sub;
    }
    QAction* a = entryByCaption(menu->actions(), captions.last());
    if (!a) fail(QStringLiteral("the menu \"%1\" has no entry \"%2\"").arg(captions[captions.size() - 2], captions.last()));
    *last = a;
    return menu;
}

}  // namespace

void clickMenuBar(QMenuBar* bar, const QStringList& captions) {
    QAction* last = nullptr;
    QMenu* menu = openDownTo(bar, captions, &last);
    // openDownTo leaves it to its caller to see whether the last entry is enabled.
    if (!last->isEnabled()) fail(QStringLiteral("the entry \"%1\" is disabled").arg(captions.last()));
    if (!menu) {
        clickAt(bar, bar->actionGeometry(last).center(), QStringLiteral("The menu bar entry \"%1\"").arg(captions.last()));
        return;
    }
    const QPoint c = menu->actionGeometry(last).center();
    input::mouseMove(menu, c);
    clickAt(menu, c, QStringLiteral("The entry \"%1\"").arg(captions.last()));
    input::settle();
}

QStringList menuEntries(QMenuBar* bar, const QStringList& captions) {
    QStringList path = captions;
    path << QString();
    QMenu* menu = nullptr;
    {
        // Open down to the menu itself.
        QAction* top = entryByCaption(bar->actions(), captions[0]);
        if (!top || !top->menu()) fail(QStringLiteral("the menu bar has no menu \"%1\"").arg(captions[0]));
        menu = top->menu();
        if (!menu->isVisible()) clickAt(bar, bar->actionGeometry(top).center(), QStringLiteral("The menu \"%1\"").arg(captions[0]));
        input::waitFor([menu] { return menu->isVisible(); });
        // Runs to the last caption, unlike the loop in openDownTo, because here each caption names
        // a menu to open.
        for (int i = 1; i < captions.size(); ++i) {
            QAction* a = entryByCaption(menu->actions(), captions[i]);
            if (!a || !a->menu()) fail(QStringLiteral("the menu \"%1\" has no sub-menu \"%2\"").arg(captions[i - 1], captions[i]));
            const QPoint c = menu->actionGeometry(a).center();
            input::mouseMove(menu, c);
            QMenu* sub = a->menu();
            if (!sub->isVisible()) clickAt(menu, c, QStringLiteral("The entry \"%1\"").arg(captions[i]));
            input::waitFor([sub] { return sub->isVisible(); });
            menu = sub;
        }
    }
    QStringList out;
    // Entries come in menu order with their raw text, including any "&" and shortcut after a tab;
    // hidden ones are left out.
    for (QAction* a : menu->actions())
        if (a->isVisible()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Closed again, as a person who only looked.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        // Escape closes the innermost menu and the loop goes on with the one that opened it. A
        // popup still active after the key is closed directly, so that the loop does not hang on
        // it.
        input::key(popup, Qt::Key_Escape);
        if (QApplication::activePopupWidget() == popup) popup->close();
    }
    return out;
}

void clickButton(QWidget* window, const QString& text) {
    // The first visible button with this caption is clicked, wherever it sits in the window.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->isVisible() && sameCaption(b->text(), text)) {
            clickAt(b, b->rect().center(), QStringLiteral("The button \"%1\"").arg(text));
            return;
        }
    fail(QStringLiteral("\"%1\" has no button \"%2\"").arg(window->windowTitle(), text));
}

}  // namespace vt::ui::testing
