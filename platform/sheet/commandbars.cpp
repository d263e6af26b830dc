/*
 * Holds the tree of command bars, controls and popup lists, and lets code look up, add, click,
 * delete and save its parts. CommandBars owns the bars; a bar or popup makes its control list on
 * first use, and the list owns its controls. Deleting clears an alive flag down the branch, and
 * the properties of bars and controls test that flag, so a reference kept elsewhere raises an
 * error. saveState writes what code added, with popup path and position, and loadState replays it,
 * so the built-in bars and menus must be there first.
 */
#include "sheet/commandbars.h"

#include "sheet/application.h"

#include <QJsonArray>

namespace vt::sheet {

// Works on copies because remove edits in place. Every ampersand goes, so "R&D" equals "rd".
bool sameCaption(const QString& a, const QString& b) {
    QString x = a, y = b;
    x.remove(QLatin1Char('&'));
    y.remove(QLatin1Char('&'));
    return x.compare(y, Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- controls collection

int CommandBarControls::Count() const {
    // owner_ is the popup this list belongs to. For a list directly on a bar it is empty, lock
    // gives null and the test is skipped.
    if (auto o = owner_.lock()) o->check();
    return static_cast<int>(items_.size());
}

ControlRef CommandBarControls::Item(int index) const {
    // Indexes start at 1: with three controls, 1 to 3 pass and 3 reads items_[2].
    if (index < 1 || index > Count()) raiseError(err::InvalidProcedureCall);
    return items_[index - 1];
}

// The first match in list order wins when captions repeat. Unlike Item, it does not test the owner
// and reports a miss with null.
ControlRef CommandBarControls::find(const QString& caption) const {
    for (const ControlRef& c : items_)
        if (sameCaption(c->Caption(), caption)) return c;
    return nullptr;
}

ControlRef CommandBarControls::Item(const QString& caption) const {
    if (auto o = owner_.lock()) o->check();
    auto c = find(caption);
    if (!c) raiseError(err::InvalidProcedureCall);
    return c;
}

ControlRef CommandBarControls::Add(int Type, std::optional<int> Id, const Variant& Parameter,
                                   std::optional<int> Before, bool Temporary) {
    if (auto o = owner_.lock()) o->check();
    if (Type != msoControlButton && Type != msoControlPopup)
        refuse(QStringLiteral("Controls of type %1 cannot be added.").arg(Type));
    int position = static_cast<int>(items_.size());
    if (Before) {
        // One past the end is allowed and appends: with three controls, Before may be 1 to 4, and
        // 4 gives position 3.
        if (*Before < 1 || *Before > static_cast<int>(items_.size()) + 1) raiseError(err::InvalidProcedureCall);
        position = *Before - 1;
    }
    auto c = std::make_shared<CommandBarControl>(app_, bar_, Type, Id.value_or(Type == msoControlPopup ? 30002 : 1),
                                                 Temporary);
    if (!Parameter.isEmpty()) c->setParameter(Parameter.toString());
    // A control added with a built-in id does what that item does.
    if (Id) {
        // findBuiltIn returns only buttons, so the id of a built-in popup brings over neither
        // caption nor action.
        if (auto b = app_->CommandBars()->findBuiltIn(*Id)) {
            c->setCaption(b->Caption());
            ControlRef original = b;
            // The action holds the original by shared pointer and runs its whole Execute, so a
            // click here also reaches the original's Click handlers, which may cancel its action.
            // If the original has been deleted, that call raises the stale error.
            c->setBuiltInAction([original]() { original->Execute(); }, true);
        }
    }
    // A plain pointer back to this list, which Delete uses to take the control out.
    c->setParentList(this);
    items_.insert(items_.begin() + position, c);
    return c;
}

// ---------------------------------------------------------------- control

CommandBarControl::CommandBarControl(Application* app, std::weak_ptr<CommandBar> bar, int type, int id, bool temporary)
    : app_(app), bar_(std::move(bar)), type_(type), id_(id), temporary_(temporary) {}

void CommandBarControl::check() const {
    if (!alive_) raiseStale();
}

// Makes a getter and setter pair that both test the alive flag first; BeginGroup, for example,
// yields BeginGroup and setBeginGroup.
#define VT_GETSET(Type, Name, field)           \
    Type CommandBarControl::Name() const {     \
        check();                               \
        return field;                          \
    }                                          \
    void CommandBarControl::set##Name(Type v) { \
        check();                               \
        field = v;                             \
    }
VT_GETSET(bool, Visible, visible_)
VT_GETSET(bool, Enabled, enabled_)
VT_GETSET(bool, BeginGroup, beginGroup_)
#undef VT_GETSET

QString CommandBarControl::Caption() const {
    check();
    return caption_;
}
void CommandBarControl::setCaption(const QString& c) {
    check();
    caption_ = c;
}
QString CommandBarControl::Tag() const {
    check();
    return tag_;
}
void CommandBarControl::setTag(const QString& t) {
    check();
    tag_ = t;
}
QString CommandBarControl::Parameter() const {
    check();
    return parameter_;
}
void CommandBarControl::setParameter(const QString& p) {
    check();
    parameter_ = p;
}
QString CommandBarControl::TooltipText() const {
    check();
    return tooltip_;
}
void CommandBarControl::setTooltipText(const QString& t) {
    check();
    tooltip_ = t;
}
QString CommandBarControl::OnAction() const {
    check();
    return onAction_;
}
void CommandBarControl::setOnAction(const QString& a) {
    check();
    onAction_ = a;
}
int CommandBarControl::Type() const {
    check();
    return type_;
}
int CommandBarControl::Id() const {
    check();
    return id_;
}
bool CommandBarControl::BuiltIn() const {
    check();
    return builtIn_;
}

// The child list is made on first request and then kept, so repeated calls return the same list.
// It holds this control only weakly, which avoids an ownership cycle. shared_from_this needs the
// control to be owned by a shared pointer already.
std::shared_ptr<CommandBarControls> CommandBarControl::Controls() const {
    check();
    if (type_ != msoControlPopup) raiseError(err::NotSupported);
    if (!children_) {
        auto self = const_cast<CommandBarControl*>(this)->shared_from_this();
        const_cast<CommandBarControl*>(this)->children_ = std::make_shared<CommandBarControls>(app_, bar_, self);
    }
    return children_;
}

// Marks this control and everything below it, but leaves the lists as they are; taking the control
// out of its parent list is up to the caller.
void CommandBarControl::markDeleted() {
    alive_ = false;
    if (children_)
        for (const ControlRef& c : children_->list()) c->markDeleted();
}

void CommandBarControl::Delete() {
    check();
    // parentList_ is null until setParentList is called, and then there is nothing to take out.
    if (parentList_) std::erase(parentList_->list(), shared_from_this());
    markDeleted();
}

// The flag matters beyond the action: findIn matches only built-in buttons, and saveList writes no
// record for a built-in control.
void CommandBarControl::setBuiltInAction(std::function<void()> action, bool builtIn) {
    action_ = std::move(action);
    builtIn_ = builtIn;
}

void CommandBarControl::Execute() {
    check();
    // Keeps the control in memory while handlers run, since one of them may delete it.
    auto self = shared_from_this();
    bool cancelDefault = false;
    // The handlers share one cancelDefault, passed by reference. A handler's failure is reported
    // to the application under the caption.
    events_.dispatch([&](CommandBarButtonEvents& s) { s.Click(self, cancelDefault); },
                     [&](const QString& what) { app_->containFailure(caption_ + QStringLiteral(".Click"), what); });
    // Reads caption_ directly because Caption would raise if a handler had just deleted the
    // control. The logged flag is the value left after the handlers ran.
    if (recordsEvents(*app_)) eventRaised(*app_, LoggedEvent{caption_, QStringLiteral("Click"), {}, cancelDefault});
    // alive_ is tested again because a Click handler may have deleted the control, and then its
    // action must not run.
    if (!cancelDefault && action_ && alive_) action_();
}

QJsonObject CommandBarControl::toJson() const {
    QJsonObject o{{"type", type_},       {"id", id_},           {"caption", caption_},      {"tag", tag_},
                  {"parameter", parameter_}, {"tooltip", tooltip_}, {"onAction", onAction_},
                  {"visible", visible_}, {"enabled", enabled_}, {"beginGroup", beginGroup_}};
    if (children_) {
        QJsonArray kids;
        // Temporary and built-in children are left out, at every depth, because toJson calls
        // itself for popups.
        for (const ControlRef& c : children_->list())
            if (!c->temporary() && !c->builtIn_) kids.append(c->toJson());
        o.insert(QStringLiteral("controls"), kids);
    }
    return o;
}

// Type and id are not read here: they are fixed at construction, so the caller passes them to Add
// first. Missing keys give empty texts, visible and enabled true, and beginGroup false.
void CommandBarControl::fromJson(const QJsonObject& o) {
    caption_ = o.value(QStringLiteral("caption")).toString();
    tag_ = o.value(QStringLiteral("tag")).toString();
    parameter_ = o.value(QStringLiteral("parameter")).toString();
    tooltip_ = o.value(QStringLiteral("tooltip")).toString();
    onAction_ = o.value(QStringLiteral("onAction")).toString();
    visible_ = o.value(QStringLiteral("visible")).toBool(true);
    enabled_ = o.value(QStringLiteral("enabled")).toBool(true);
    beginGroup_ = o.value(QStringLiteral("beginGroup")).toBool(false);
    if (type_ == msoControlPopup)
        for (const auto& k : o.value(QStringLiteral("controls")).toArray()) {
            const QJsonObject ko = k.toObject();
            // Children are appended in saved order, and each is filled before the next is added,
            // so nested popups are rebuilt depth first.
            auto c = Controls()->Add(ko.value(QStringLiteral("type")).toInt(1), ko.value(QStringLiteral("id")).toInt(1));
            c->fromJson(ko);
        }
}

// ---------------------------------------------------------------- bar

CommandBar::CommandBar(Application* app, QString name, bool builtIn, bool temporary)
    : app_(app), name_(std::move(name)), builtIn_(builtIn), temporary_(temporary) {}

void CommandBar::check() const {
    if (!alive_) raiseStale();
}
QString CommandBar::Name() const {
    check();
    return name_;
}
bool CommandBar::Visible() const {
    check();
    return visible_;
}
void CommandBar::setVisible(bool v) {
    check();
    visible_ = v;
}
bool CommandBar::BuiltIn() const {
    check();
    return builtIn_;
}

// The list gets an empty owner because no popup stands above it, so its own members have no
// control to test; the bar's state is tested here, when the list is fetched.
std::shared_ptr<CommandBarControls> CommandBar::Controls() const {
    check();
    if (!controls_)
        controls_ = std::make_shared<CommandBarControls>(
            app_, std::const_pointer_cast<CommandBar>(shared_from_this()), std::weak_ptr<CommandBarControl>());
    return controls_;
}

void CommandBar::markDeleted() {
    alive_ = false;
    if (controls_)
        for (const ControlRef& c : controls_->list()) c->markDeleted();
}

void CommandBar::Delete() {
    check();
    if (builtIn_) refuse(QStringLiteral("A built-in command bar cannot be deleted."));
    // A dead bar must not stay in bars_: Item and Add call Name on the bars they pass, and that
    // raises once a bar is deleted.
    app_->CommandBars()->remove(this);
    markDeleted();
}

// ---------------------------------------------------------------- bars

CommandBars::CommandBars(Application* app) : app_(app) {}

int CommandBars::Count() const { return static_cast<int>(bars_.size()); }

CommandBarRef CommandBars::Item(int index) const {
    if (index < 1 || index > Count()) raiseError(err::InvalidProcedureCall);
    return bars_[index - 1];
}

CommandBarRef CommandBars::Item(const QString& name) const {
    for (const CommandBarRef& b : bars_)
        if (b->Name().compare(name, Qt::CaseInsensitive) == 0) return b;
    raiseError(err::InvalidProcedureCall);
}

CommandBarRef CommandBars::Add(const QString& Name, bool Temporary) {
    // Names stay unique regardless of letter case, which lets Item by name stop at the first
    // match.
    for (const CommandBarRef& b : bars_)
        if (b->Name().compare(Name, Qt::CaseInsensitive) == 0)
            refuse(QStringLiteral("A command bar named '%1' already exists.").arg(Name));
    auto bar = std::make_shared<CommandBar>(app_, Name, false, Temporary);
    bars_.push_back(bar);
    return bar;
}

// Compares addresses, not names; a bar that is not in the list changes nothing.
void CommandBars::remove(const CommandBar* bar) {
    std::erase_if(bars_, [&](const CommandBarRef& b) { return b.get() == bar; });
}

namespace {
// Searches depth first in list order. A popup is never returned itself, even when its id matches;
// only its children are searched.
ControlRef findIn(const std::shared_ptr<CommandBarControls>& list, int id) {
    for (const ControlRef& c : list->list()) {
        // Must come before the property calls below, which raise for a deleted control.
        if (!c->alive()) continue;
        if (c->BuiltIn() && c->Id() == id && c->Type() == msoControlButton) return c;
        if (c->Type() == msoControlPopup)
            if (auto f = findIn(c->Controls(), id)) return f;
    }
    return nullptr;
}
}  // namespace

ControlRef CommandBars::findBuiltIn(int id) const {
    if (bars_.empty()) return nullptr;
    return findIn(bars_.front()->Controls(), id);
}

namespace {
void saveList(const std::shared_ptr<CommandBarControls>& list, const QStringList& path, QJsonArray& out) {
    int position = 0;
    for (const ControlRef& c : list->list()) {
        // Counts skipped controls too, so the position is the place in the full list: after two
        // built-in controls and a temporary one, an added button gets 4.
        ++position;
        if (c->temporary()) continue;
        if (c->BuiltIn()) {
            // A built-in popup is not saved itself but may hold added controls, so the search goes
            // on inside with its caption added to the path. An added popup needs no such step, as
            // toJson includes its children.
            if (c->Type() == msoControlPopup) saveList(c->Controls(), path + QStringList{c->Caption()}, out);
            continue;
        }
        QJsonObject o{{"path", QJsonArray::fromStringList(path)}, {"position", position}, {"control", c->toJson()}};
        out.append(o);
    }
}
}  // namespace

QJsonObject CommandBars::saveState() const {
    QJsonArray controls, bars;
    for (const CommandBarRef& b : bars_) {
        if (b->temporary()) continue;
        QJsonArray list;
        saveList(b->Controls(), {}, list);
        // A built-in bar gets no entry here, but controls added to it are still saved under its
        // name below.
        if (!b->BuiltIn()) bars.append(QJsonObject{{"name", b->Name()}, {"visible", b->Visible()}});
        if (!list.isEmpty()) controls.append(QJsonObject{{"bar", b->Name()}, {"controls", list}});
    }
    return QJsonObject{{"bars", bars}, {"controls", controls}};
}

void CommandBars::loadState(const QJsonObject& o) {
    // Bars come first so that the control entries below can find them by name. Add refuses a name
    // already in use, so a saved bar must not exist yet.
    for (const auto& v : o.value(QStringLiteral("bars")).toArray()) {
        const QJsonObject b = v.toObject();
        auto bar = Add(b.value(QStringLiteral("name")).toString());
        bar->setVisible(b.value(QStringLiteral("visible")).toBool(true));
    }
    for (const auto& v : o.value(QStringLiteral("controls")).toArray()) {
        const QJsonObject entry = v.toObject();
        CommandBarRef bar;
        for (const CommandBarRef& b : bars_)
            if (b->Name().compare(entry.value(QStringLiteral("bar")).toString(), Qt::CaseInsensitive) == 0) bar = b;
        if (!bar) continue;
        for (const auto& cv : entry.value(QStringLiteral("controls")).toArray()) {
            const QJsonObject co = cv.toObject();
            auto list = bar->Controls();
            bool found = true;
            // Walks down from the bar by popup caption; an empty path stays on the bar itself. If
            // a step is missing or is not a popup, only this record is skipped.
            for (const auto& p : co.value(QStringLiteral("path")).toArray()) {
                auto parent = list->find(p.toString());
                if (!parent || parent->Type() != msoControlPopup) {
                    found = false;
                    break;
                }
                list = parent->Controls();
            }
            if (!found) continue;
            const QJsonObject c = co.value(QStringLiteral("control")).toObject();
            // Without a saved position the control goes to the end. Records were written in list
            // order, so earlier ones are already in place when a later position is used.
            const int position = co.value(QStringLiteral("position")).toInt(list->Count() + 1);
            auto ctrl = list->Add(c.value(QStringLiteral("type")).toInt(1), c.value(QStringLiteral("id")).toInt(1),
                                  Variant(), std::min(position, list->Count() + 1), false);
            ctrl->fromJson(c);
        }
    }
}

void CommandBars::dropTemporary() {
    // A std::function rather than auto, so that the lambda can call itself for nested popups.
    std::function<void(const std::shared_ptr<CommandBarControls>&)> drop = [&](const auto& list) {
        std::vector<ControlRef> keep;
        for (const ControlRef& c : list->list()) {
            if (c->temporary()) {
                // Marked before it leaves the list, so a reference kept elsewhere raises the stale
                // error instead of acting on a detached control.
                c->markDeleted();
                continue;
            }
            if (c->Type() == msoControlPopup) drop(c->Controls());
            keep.push_back(c);
        }
        // Replaced only after the loop, because changing the list while walking it would
        // invalidate the iteration.
        list->list() = keep;
    };
    std::vector<CommandBarRef> bars;
    for (const CommandBarRef& b : bars_) {
        if (b->temporary()) {
            b->markDeleted();
            continue;
        }
        // A bar that stays may still hold temporary controls, so its tree is cleared too.
        drop(b->Controls());
        bars.push_back(b);
    }
    bars_ = bars;
}

}  // namespace vt::sheet
