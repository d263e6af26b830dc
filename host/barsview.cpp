/*
 * Mirrors the application's command bars into the window's menu bar and toolbars. refresh()
 * reduces the bars to a text and calls rebuild() only when that text differs from the one kept in
 * shown_. The actions made by rebuild() and fill() lead to run(), which hands the control to the
 * click callback and then refreshes. Menu contents are read again by fill() each time a menu
 * opens, so they are current even when no rebuild took place.
 */
#include "host/barsview.h"

#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

namespace vt::host {

using namespace vt::sheet;

BarsView::BarsView(QMainWindow& window, Application& app, Click click, Extend extend)
    : QObject(&window), window_(window), app_(app), click_(std::move(click)), extend_(std::move(extend)) {}

namespace {

// Writes each live control as a bracketed group and recurses into popups inside the group, so
// moving an item in or out of a popup changes the text. Hidden controls are written too, with
// their Visible flag. Check marks are left out: toolbars do not show them and fill() reads them
// when a menu opens.
void describe(QString& out, const std::shared_ptr<CommandBarControls>& controls) {
    for (const ControlRef& c : controls->list()) {
        if (!c->alive()) continue;
        out += QStringLiteral("[%1|%2|%3|%4|%5").arg(c->Caption()).arg(c->Visible()).arg(c->Enabled()).arg(c->BeginGroup()).arg(c->Type());
        if (c->Type() == msoControlPopup) describe(out, c->Controls());
        out += QLatin1Char(']');
    }
}

}  // namespace

QString BarsView::signature() const {
    QString out;
    for (const CommandBarRef& bar : app_.CommandBars()->list()) {
        if (!bar->alive() || !bar->Visible()) continue;
        out += QStringLiteral("{%1").arg(bar->Name());
        describe(out, bar->Controls());
        out += QLatin1Char('}');
    }
    return out;
}

void BarsView::refresh() {
    // Not while a menu is open: rebuilding would pull it away under the person's pointer.
    if (QApplication::activePopupWidget() || running_ > 0) return;
    const QString now = signature();
    if (now == shown_) return;
    shown_ = now;
    rebuild();
}

void BarsView::run(const ControlRef& control) {
    // What the click runs may wait for the person (a message, a dialog): the menu or toolbar that
    // delivered it stays until the click returns.
    {
        // Counts instead of flagging, because a click that waits in a dialog can let a second
        // click run inside it. The count then goes 1, 2, 1, 0: the inner refresh() sees 1 and
        // returns, the outer one sees 0 and may rebuild. The destructor lowers the count even when
        // the click throws, and the block ends before refresh(), which would otherwise always
        // return.
        struct Running {
            int& n;
            explicit Running(int& count) : n(++count) {}
            ~Running() { --n; }
        } running(running_);
        click_(control);
    }
    refresh();  // the bars as the click left them, their old widgets deleted once it is handled
}

void BarsView::fill(QMenu* menu, const ControlRef& popup) {
    menu->clear();
    // A popup that is gone leaves an empty menu, and extend_ is not called for it.
    if (!popup->alive()) return;
    for (const ControlRef& c : popup->Controls()->list()) {
        if (!c->alive() || !c->Visible()) continue;
        // The isEmpty() test keeps a separator from leading the menu when the controls before this
        // one are hidden.
        if (c->BeginGroup() && !menu->isEmpty()) menu->addSeparator();
        if (c->Type() == msoControlPopup) {
            QMenu* sub = menu->addMenu(c->Caption());
            sub->setEnabled(c->Enabled());
            // Submenus are filled only as they open; the lambda keeps its own copy of the
            // reference to the control.
            connect(sub, &QMenu::aboutToShow, this, [this, sub, c] { fill(sub, c); });
            continue;
        }
        QAction* a = menu->addAction(c->Caption());
        a->setEnabled(c->Enabled());
        if (c->isSwitch()) {
            a->setCheckable(true);
            a->setChecked(c->isChecked());
        }
        if (!c->TooltipText().isEmpty()) a->setToolTip(c->TooltipText());
        connect(a, &QAction::triggered, this, [this, c] { run(c); });
    }
    // Runs after every fill, for submenus too. The clear() at the top removes the added items
    // first, so they do not pile up.
    if (extend_) extend_(menu, popup);
}

void BarsView::rebuild() {
    QMenuBar* bar = window_.menuBar();
    bar->clear();
    // Deletion is deferred because a rebuild can start from run(), while an action of one of these
    // widgets is still emitting triggered.
    for (QMenu* m : menus_) m->deleteLater();
    menus_.clear();
    for (QToolBar* t : toolbars_) {
        window_.removeToolBar(t);
        t->deleteLater();
    }
    toolbars_.clear();
    const auto& bars = app_.CommandBars()->list();
    for (size_t i = 0; i < bars.size(); ++i) {
        const CommandBarRef& b = bars[i];
        if (!b->alive()) continue;
        // The position in the list decides, so a first bar that is no longer alive does not make
        // the second one the menu bar.
        if (i == 0) {
            for (const ControlRef& c : b->Controls()->list()) {
                if (!c->alive() || !c->Visible()) continue;
                if (c->Type() == msoControlPopup) {
                    QMenu* menu = bar->addMenu(c->Caption());
                    menus_ << menu;
                    menu->setEnabled(c->Enabled());
                    connect(menu, &QMenu::aboutToShow, this, [this, menu, c] { fill(menu, c); });
                    fill(menu, c);  // filled now too, so the items are there before the first look
                } else {
                    QAction* a = bar->addAction(c->Caption());
                    a->setEnabled(c->Enabled());
                    connect(a, &QAction::triggered, this, [this, c] { run(c); });
                }
            }
            continue;
        }
        if (!b->Visible()) continue;
        QToolBar* t = window_.addToolBar(b->Name());
        t->setObjectName(b->Name());
        toolbars_ << t;
        for (const ControlRef& c : b->Controls()->list()) {
            if (!c->alive() || !c->Visible()) continue;
            if (c->BeginGroup() && !t->actions().isEmpty()) t->addSeparator();
            if (c->Type() == msoControlPopup) {
                auto* button = new QToolButton(t);
                button->setText(c->Caption());
                button->setPopupMode(QToolButton::InstantPopup);
                // Owned by the button and so deleted with its toolbar, which is why it is not
                // added to menus_.
                auto* menu = new QMenu(button);
                connect(menu, &QMenu::aboutToShow, this, [this, menu, c] { fill(menu, c); });
                button->setMenu(menu);
                button->setEnabled(c->Enabled());
                t->addWidget(button);
                continue;
            }
            QAction* a = t->addAction(c->Caption());
            a->setEnabled(c->Enabled());
            if (!c->TooltipText().isEmpty()) a->setToolTip(c->TooltipText());
            connect(a, &QAction::triggered, this, [this, c] { run(c); });
        }
    }
}

}  // namespace vt::host
