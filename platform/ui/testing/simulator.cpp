#include "ui/testing/simulator.h"

#include "ui/controls/basic.h"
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
        // A control on the surface of a user control of the form.
        for (ControlBase* host : form_.controls())
            if (auto* h = dynamic_cast<ControlHost*>(host))
                for (ControlBase* k : h->hostedControls())
                    if (k->name().compare(name, Qt::CaseInsensitive) == 0 && k->index() == index) c = k;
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
    else
        fail(name, "is not a combo box or list box");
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
