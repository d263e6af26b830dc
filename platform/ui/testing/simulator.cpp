#include "ui/testing/simulator.h"

#include "ui/controls/basic.h"
#include "ui/controls/filelists.h"
#include "ui/controls/lists.h"
#include "ui/drag.h"
#include "ui/event.h"
#include "runtime/clock.h"

#include <QCoreApplication>
#include <stdexcept>

namespace vt::ui::testing {

void Simulator::fail(const QString& name, const char* what) {
    throw std::logic_error(QStringLiteral("%1.%2 %3").arg(form_.name(), name, QString::fromLatin1(what)).toStdString());
}

ControlBase* Simulator::find(const QString& name, int index) {
    ControlBase* c = form_.control(name, index);
    if (!c) {
        // A control on the surface of a user control of the form, or of a user control hosted in
        // one: the nearest surface that has it.
        QList<ControlBase*> level = form_.controls();
        while (!c && !level.isEmpty()) {
            QList<ControlBase*> next;
            for (ControlBase* host : level)
                if (auto* h = dynamic_cast<ControlHost*>(host))
                    for (ControlBase* k : h->hostedControls()) {
                        if (k->name().compare(name, Qt::CaseInsensitive) == 0 && k->index() == index) c = k;
                        next << k;
                    }
            level = next;
        }
    }
    if (!c) fail(name, "does not exist");
    return c;
}

Control* Simulator::actionable(const QString& name, int index) {
    auto* c = qobject_cast<Control*>(find(name, index));
    if (!c) fail(name, "is not a visible control");
    if (!form_.visible()) fail(name, "is on a form that is not shown");
    for (Control* x = c; x; x = qobject_cast<Control*>(x->container())) {
        if (!x->visible()) fail(name, "is hidden");
        if (!x->enabled()) fail(name, "is disabled");
    }
    if (!form_.enabled()) fail(name, "is on a disabled form");
    return c;
}

void Simulator::click(const QString& name, int index) { actionable(name, index)->userClick(); }
void Simulator::dblClick(const QString& name, int index) { actionable(name, index)->userDblClick(); }
void Simulator::mouseDown(const QString& name, int16_t button, float x, float y, int index) {
    actionable(name, index)->userMouseDown(button, 0, x, y);
}
void Simulator::mouseUp(const QString& name, int16_t button, float x, float y, int index) {
    actionable(name, index)->userMouseUp(button, 0, x, y);
}
void Simulator::mouseMove(const QString& name, int16_t button, float x, float y, int index) {
    actionable(name, index)->userMouseMove(button, 0, x, y);
}
void Simulator::focus(const QString& name, int index) { actionable(name, index)->setFocus(); }

void Simulator::type(const QString& name, const QString& text, int index) {
    Control* c = actionable(name, index);
    c->setFocus();
    if (auto* t = qobject_cast<TextBox*>(c))
        t->userType(text);
    else if (auto* cb = qobject_cast<ComboBox*>(c))
        cb->userType(text);
    else
        fail(name, "takes no typing");
}

void Simulator::key(const QString& name, int16_t keyCode, int16_t shift, int index) {
    Control* c = actionable(name, index);
    if (c->takesFocus()) c->setFocus();
    c->userKey(keyCode, shift);
}

void Simulator::tick(const QString& name, bool on, int index) {
    auto* c = qobject_cast<CheckBox*>(actionable(name, index));
    if (!c) fail(name, "is not a check box");
    if ((c->value() == 1) != on) c->userClick();
}

void Simulator::choose(const QString& name, int index) {
    auto* o = qobject_cast<OptionButton*>(actionable(name, index));
    if (!o) fail(name, "is not an option button");
    o->userClick();
}

void Simulator::pick(const QString& name, int listIndex, int index) {
    Control* c = actionable(name, index);
    if (auto* cb = qobject_cast<ComboBox*>(c))
        cb->userPick(listIndex);
    else if (auto* lb = qobject_cast<ListBox*>(c))
        lb->userClickItem(listIndex, 0);
    else if (auto* dl = qobject_cast<DriveListBox*>(c))
        dl->userPick(listIndex);
    else if (auto* fl = qobject_cast<FileListBox*>(c))
        fl->userClickItem(listIndex);
    else
        fail(name, "is not a combo box, list box, drive list or file list");
}

void Simulator::pick(const QString& name, const QString& text, int index) {
    Control* c = actionable(name, index);
    int n = -1;
    if (auto* cb = qobject_cast<ComboBox*>(c)) {
        for (int i = 0; i < cb->listCount(); ++i)
            if (cb->list(i) == text) n = i;
    } else if (auto* lb = qobject_cast<ListBox*>(c)) {
        for (int i = 0; i < lb->listCount(); ++i)
            if (lb->list(i) == text) n = i;
    } else if (auto* dl = qobject_cast<DriveListBox*>(c)) {
        n = static_cast<int>(dl->list().indexOf(text));
    } else if (auto* fl = qobject_cast<FileListBox*>(c)) {
        for (int i = 0; i < fl->listCount(); ++i)
            if (fl->list(i) == text) n = i;
    }
    if (n < 0) fail(name, "has no such entry");
    pick(name, n, index);
}

void Simulator::close() {
    if (!form_.isLoaded()) throw std::logic_error("closing a form that is not loaded");
    form_.userClose();
}

void Simulator::resize(int width, int height) {
    if (!form_.visible()) fail(QStringLiteral("(form)"), "is not shown");
    form_.windowResizedByUser(toPixels(width - (form_.width() - form_.scaleWidth())),
                              toPixels(height - (form_.height() - form_.scaleHeight())));
}

void Simulator::activate() {
    if (!form_.visible()) fail(QStringLiteral("(form)"), "is not shown");
    Activation::activate(&form_);
}

void Simulator::activateSpreadsheet() { Activation::activateExternal(); }

void Simulator::pump() {
    vt::doEvents();
    QCoreApplication::processEvents();
    if (DispatchScope::depth() == 0) flushDeferred();
}

}  // namespace vt::ui::testing

// ----- the richer controls -----

#include "ui/controls/bars.h"
#include "ui/controls/listview.h"
#include "ui/controls/ranges.h"
#include "ui/controls/tabbed.h"
#include "ui/controls/treeview.h"

namespace vt::ui::testing {

void Simulator::clickNode(const QString& tree, const QString& key, int16_t button) {
    auto* t = qobject_cast<TreeView*>(actionable(tree, -1));
    if (!t) fail(tree, "is not a tree view");
    Node* n = key.isEmpty() ? nullptr : t->nodes().find(key);
    if (!key.isEmpty() && !n) fail(tree, "has no such node");
    if (n)
        t->userPressNode(n, button);
    else
        t->userPressEmpty(button);
}

void Simulator::expandNode(const QString& tree, const QString& key, bool expand) {
    auto* t = qobject_cast<TreeView*>(actionable(tree, -1));
    if (!t) fail(tree, "is not a tree view");
    Node* n = t->nodes().find(key);
    if (!n) fail(tree, "has no such node");
    if (n->expanded() != expand) t->userToggleNode(n);
}

void Simulator::tickNode(const QString& tree, const QString& key, bool on) {
    auto* t = qobject_cast<TreeView*>(actionable(tree, -1));
    if (!t || !t->checkboxes()) fail(tree, "shows no check boxes");
    Node* n = t->nodes().find(key);
    if (!n) fail(tree, "has no such node");
    if (n->checked() != on) t->userTickNode(n);
}

namespace {
ListItem* listItem(ListView* l, const QString& key) {
    if (key.startsWith(QLatin1Char('#'))) {
        const int i = key.mid(1).toInt();
        return i >= 1 && i <= l->listItems().count() ? l->listItems().item(i) : nullptr;
    }
    return l->listItems().find(key);
}
}  // namespace

void Simulator::clickItem(const QString& list, const QString& key, int16_t button) {
    auto* l = qobject_cast<ListView*>(actionable(list, -1));
    if (!l) fail(list, "is not a list view");
    ListItem* i = listItem(l, key);
    if (!i) fail(list, "has no such item");
    l->userClickItem(i, button);
}

void Simulator::dblClickItem(const QString& list, const QString& key) {
    auto* l = qobject_cast<ListView*>(actionable(list, -1));
    if (!l) fail(list, "is not a list view");
    ListItem* i = listItem(l, key);
    if (!i) fail(list, "has no such item");
    l->userDblClickItem(i);
}

void Simulator::tickItem(const QString& list, const QString& key, bool on) {
    auto* l = qobject_cast<ListView*>(actionable(list, -1));
    if (!l || !l->checkboxes()) fail(list, "shows no check boxes");
    ListItem* i = listItem(l, key);
    if (!i) fail(list, "has no such item");
    if (i->checked() != on) l->userTickItem(i);
}

void Simulator::switchTab(const QString& name, int tab) {
    auto* t = qobject_cast<TabbedDialog*>(actionable(name, -1));
    if (!t) fail(name, "is not a tabbed dialog");
    if (!t->tabEnabled(tab) || !t->tabVisible(tab)) fail(name, "has that tab hidden or disabled");
    t->userSwitchTab(tab);
}

void Simulator::clickToolButton(const QString& toolbar, const QString& key) {
    auto* t = qobject_cast<Toolbar*>(actionable(toolbar, -1));
    if (!t) fail(toolbar, "is not a toolbar");
    ToolButton* b = t->button(key);
    if (!b->visible() || !b->enabled()) fail(toolbar, "has that button hidden or disabled");
    t->userClickButton(b);
}

void Simulator::upDown(const QString& name, bool up) {
    auto* u = qobject_cast<UpDown*>(actionable(name, -1));
    if (!u) fail(name, "is not an up-down");
    if (up)
        u->userUp();
    else
        u->userDown();
}

void Simulator::scroll(const QString& name, int lines) {
    auto* s = qobject_cast<ScrollBar*>(actionable(name, -1));
    if (!s) fail(name, "is not a scroll bar");
    s->userLines(lines);
}

void Simulator::drag(const QString& from, const QString& fromKey, const QString& to, const QString& toKey) {
    Control* src = actionable(from, -1);
    Control* dst = actionable(to, -1);
    // The pointer goes down on the source (its node or item), moves, and is released on the target.
    QPointF a(0, 0), b(0, 0);
    if (auto* t = qobject_cast<TreeView*>(src); t && !fromKey.isEmpty()) a = t->pointOf(t->nodes().item(fromKey));
    if (auto* l = qobject_cast<ListView*>(src); l && !fromKey.isEmpty()) a = l->pointOf(listItem(l, fromKey));
    if (auto* t = qobject_cast<TreeView*>(dst); t && !toKey.isEmpty()) b = t->pointOf(t->nodes().item(toKey));
    if (auto* l = qobject_cast<ListView*>(dst); l && !toKey.isEmpty()) b = l->pointOf(listItem(l, toKey));
    src->userMouseDown(vbLeftButton, 0, static_cast<float>(a.x()), static_cast<float>(a.y()));
    src->userMouseMove(vbLeftButton, 0, static_cast<float>(a.x()) + 200, static_cast<float>(a.y()) + 200);
    if (DragManager::active()) {
        DragManager::over(dst, static_cast<float>(b.x()), static_cast<float>(b.y()));
        DragManager::over(dst, static_cast<float>(b.x()), static_cast<float>(b.y()));
        DragManager::drop(dst, static_cast<float>(b.x()), static_cast<float>(b.y()));
    }
    src->userMouseUp(vbLeftButton, 0, static_cast<float>(a.x()), static_cast<float>(a.y()));
}

}  // namespace vt::ui::testing
