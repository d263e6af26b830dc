/*
 * Shows a menu as a popup and runs the entry that gets picked. The menu's own Click runs first so
 * that its handler can set captions and states; the tree below it is then flattened depth first,
 * and the name the prompter returns is matched back to a menu.
 */
#include "ui/controls/menu.h"

#include "ui/form.h"
#include "ui/prompter.h"

#include <QCursor>

namespace vt::ui {

Menu::Menu(Form* form, const QString& name, int index) : ControlBase(form, name, index) {}

QList<Menu*> Menu::entries() const {
    QList<Menu*> r;
    if (!host()) return r;
    for (ControlBase* c : host()->hostedControls())
        if (auto* m = qobject_cast<Menu*>(c); m && m->container() == this) r.append(m);
    return r;
}

QString Menu::entryName() const { return index() >= 0 ? QStringLiteral("%1(%2)").arg(name()).arg(index()) : name(); }

namespace {
void collect(Menu* m, int depth, QList<MenuEntry>& out, QList<Menu*>& menus) {
    for (Menu* e : m->entries()) {
        out.append({e->entryName(), e->caption(), e->enabled(), e->visible(), e->checked(), depth});
        menus.append(e);
        collect(e, depth + 1, out, menus);
    }
}
}  // namespace

void Form::popupMenu(Menu* menu, int flags, float x, float y) {
    if (!menu) return;
    // A Click handler may delete or detach the menu, so the guard is tested before the entries are
    // read.
    QPointer<Menu> guard(menu);
    menu->Click();  // the builder
    if (!guard || menu->detached()) return;
    QList<MenuEntry> entries;
    QList<Menu*> menus;
    collect(menu, 0, entries, menus);
    // With a negative x or y the popup opens at the pointer, relative to the client area.
    const QPoint at = (x >= 0 && y >= 0) ? QPoint(toPixels(static_cast<int>(x)), toPixels(static_cast<int>(y)))
                                         : (clientArea() ? clientArea()->mapFromGlobal(QCursor::pos()) : QPoint());
    const QString chosen = prompter().popupMenu(entries, clientArea(), at);
    if (chosen.isEmpty()) return;
    for (Menu* m : menus)
        if (m->entryName() == chosen) {
            m->Click();
            return;
        }
}

}  // namespace vt::ui
