/*
 * Shows one axis dimension's members as a tree that loads as it opens, and keeps three things in
 * step: the list of chosen members, the ticks or selection on the nodes, and the dimension's
 * member set. A tick or Ctrl-click goes through toggle to choiceChanged, which refreshes the
 * nodes, writes the member set when auto apply is on and then tells the host. bind must come
 * before apply, since it fills the lists and remembers the dimension. While updating_ is true the
 * click and check handlers do nothing, so changes made by code are not taken for the user's.
 */
#include "vendor/dim_tree.h"

#include "olap/k_metadata.h"
#include "ui/prompter.h"

#include <algorithm>
#include <QSet>
#include <deque>

namespace vt::vendor {

using namespace vt::olap;

namespace {

const QString kPlaceholder = QStringLiteral("\u0001");  // the key prefix of a node not loaded yet

QString folded(const QString& uniqueName) { return uniqueName.toCaseFolded(); }

// Tree order: the hierarchy's order, a parent-child parent's data member right after it.
long long treeRank(const KMemberRef& m) {
    const MemberId& id = m->id();
    switch (id.kind) {
    // Doubling the index leaves a free odd number for the data member: index 5 ranks 10, its data
    // member 11, and index 6 comes next with 12.
    case MemberId::Regular: return 2LL * id.index;
    case MemberId::Data: return 2LL * id.index + 1;
    case MemberId::Measure: return id.index;
    // The offset puts calculated members after regular ones as long as the hierarchy's indexes
    // stay below 500 million.
    case MemberId::Calculated: return 1000000000LL + id.index;
    }
    return 0;
}

// Every member below the given ones (children first, the data members included), in tree order.
std::vector<KMemberRef> below(const std::vector<KMemberRef>& tops, bool withTops) {
    std::vector<KMemberRef> out;
    std::deque<KMemberRef> queue(tops.begin(), tops.end());
    while (!queue.empty()) {
        const KMemberRef m = queue.front();
        queue.pop_front();
        out.push_back(m);
        const KMemberSetRef children = m->children();
        for (const KMemberRef& c : children->members()) queue.push_back(c);
    }
    // The queue began with the given members, so they are the first entries out and cutting that
    // many from the front removes exactly them.
    if (!withTops) out.erase(out.begin(), out.begin() + static_cast<long>(tops.size()));
    return out;
}

struct Method {
    const char* name;
    const char* caption;
};
// selectionMethod takes these names apart: the part after mnuSelect or mnuClear decides which
// members are meant, so a new entry needs one of those prefixes and an ending handled there.
// mnuSeparator matches no ending and does nothing.
const Method kMethods[] = {
    {"mnuSelectChildren", "Select Children"},       {"mnuSelectDescendants", "Select Descendants"},
    {"mnuSelectSiblings", "Select Siblings"},       {"mnuSelectLevel", "Select Level"},
    {"mnuSelectAll", "Select All"},                 {"mnuSeparator", "-"},
    {"mnuClearChildren", "Clear Children"},         {"mnuClearDescendants", "Clear Descendants"},
    {"mnuClearSiblings", "Clear Siblings"},         {"mnuClearLevel", "Clear Level"},
    {"mnuClearAll", "Clear All"},
};

QList<ui::MenuEntry> methodEntries() {
    QList<ui::MenuEntry> out;
    for (const Method& m : kMethods) {
        ui::MenuEntry e;
        e.name = QString::fromLatin1(m.name);
        e.caption = QString::fromLatin1(m.caption);
        out << e;
    }
    return out;
}

}  // namespace

void KDimTree::build() {
    add(tvwMembers, {0, 0, std::max(width(), 1200), std::max(height(), 1200)});
    tvwMembers->setCheckboxes(multiSelect_);
    tvwMembers->Expand = [this](ui::Node* n) { loadChildren(n); };
    tvwMembers->MouseDown = [this](int16_t, int16_t shift, float, float) { lastShift_ = shift; };
    tvwMembers->MouseUp = [this](int16_t button, int16_t, float x, float y) {
        if (button != ui::vbRightButton) return;
        if (ui::Node* n = tvwMembers->hitTest(x, y)) rightClick(memberOf(n));
    };
    tvwMembers->NodeClick = [this](ui::Node* n) {
        if (updating_) return;
        const KMemberRef m = memberOf(n);
        if (!m) return;
        if (pickerMode_) {
            picked_ = m;
            choiceChanged();
        } else if (multiSelect_ && (lastShift_ & ui::vbCtrlMask)) {
            const bool on = std::find(chosen_.begin(), chosen_.end(), m) == chosen_.end();
            toggle(m, on);
        }
    };
    tvwMembers->NodeCheck = [this](ui::Node* n) {
        if (updating_) return;
        if (const KMemberRef m = memberOf(n)) toggle(m, n->checked());
    };
}

void KDimTree::UserControl_Resize() { tvwMembers->move(0, 0, width(), height()); }

// Turning this off unticks the nodes but leaves chosen_ alone, so turning it on again brings the
// ticks back.
void KDimTree::setMultiSelect(bool on) {
    multiSelect_ = on;
    tvwMembers->setCheckboxes(on);
    showChoice();
}

void KDimTree::setAutoApply(bool on) {
    autoApply_ = on;
}

void KDimTree::setPickerMode(bool on) {
    pickerMode_ = on;
    showChoice();
}

KMemberRef KDimTree::memberOf(ui::Node* node) const {
    if (!node || node->key().startsWith(kPlaceholder)) return nullptr;
    return members_.value(folded(node->key()));
}

ui::Node* KDimTree::addNode(ui::Node* parent, const KMemberRef& member) {
    const QString key = member->uniqueName();
    ui::Node* n = tvwMembers->nodes().add(parent, parent ? ui::tvwChild : ui::tvwLast, key, member->caption());
    members_.insert(folded(key), member);
    n->setChecked(multiSelect_ && std::find(chosen_.begin(), chosen_.end(), member) != chosen_.end());
    // The empty child makes the node openable; opening it swaps the child for the real ones in
    // loadChildren.
    if (member->children()->count() > 0) tvwMembers->nodes().add(n, ui::tvwChild, kPlaceholder + key, QString());
    return n;
}

// Does its work once: after the placeholder is gone a further call returns at once, which lets
// nodeOf call it without checking.
void KDimTree::loadChildren(ui::Node* node) {
    ui::Node* first = node ? node->child() : nullptr;
    if (!first || !first->key().startsWith(kPlaceholder)) return;
    // The former value is restored rather than false because bind calls this, through nodeOf, with
    // the flag already raised.
    const bool was = updating_;
    updating_ = true;
    tvwMembers->nodes().remove(first);
    if (const KMemberRef m = memberOf(node)) {
        const KMemberSetRef children = m->children();
        for (const KMemberRef& c : children->members()) addNode(node, c);
    }
    updating_ = was;
}

// Finds shown members in the hash; for others it walks the bound dimension from its first level
// down, which may visit every member. It then opens the ancestors from the root downwards, because
// a node exists only after its parent's children are loaded.
ui::Node* KDimTree::nodeOf(const QString& uniqueName) {
    KMemberRef m = members_.value(folded(uniqueName));
    if (!m && bound_) {
        const KMemberSetRef roots = bound_->dimension()->defaultHierarchy()->levels().item(0)->members();
        for (const KMemberRef& c : below(roots->members(), true))
            if (folded(c->uniqueName()) == folded(uniqueName)) {
                m = c;
                break;
            }
    }
    if (!m) return nullptr;
    std::vector<KMemberRef> chain;
    for (KMemberRef a = m->parent(); a; a = a->parent()) chain.insert(chain.begin(), a);
    for (const KMemberRef& a : chain) {
        ui::Node* n = tvwMembers->nodes().find(a->uniqueName());
        if (!n) return nullptr;
        if (!n->expanded()) n->setExpanded(true);  // raises Expand, which loads the children
        loadChildren(n);
    }
    return tvwMembers->nodes().find(m->uniqueName());
}

void KDimTree::bind(const Variant& axisValue, int position) {
    const auto axis = axisValue.isObject() ? axisValue.objectAs<KAxis>() : nullptr;
    if (!axis) raiseError(err::TypeMismatch);
    // Looked up before anything is cleared, so a wrong position leaves the tree shown as it was.
    const KAxisDimensionRef dimension = axis->dimensions().item(position);
    updating_ = true;
    tvwMembers->nodes().clear();
    members_.clear();
    bound_ = dimension;
    const KMemberSetRef current = dimension->memberSet();
    // A copy, so edits here reach the command only through writeChoice.
    chosen_ = current ? current->members() : std::vector<KMemberRef>{};
    picked_ = chosen_.empty() ? nullptr : chosen_.front();
    const KMemberSetRef roots = dimension->dimension()->defaultHierarchy()->levels().item(0)->members();
    for (const KMemberRef& r : roots->members()) addNode(nullptr, r);
    // Called for its effect of opening the path to each chosen member; it needs bound_ and the top
    // nodes in place.
    for (const KMemberRef& m : chosen_) nodeOf(m->uniqueName());
    updating_ = false;
    showChoice();
}

void KDimTree::unbind() {
    updating_ = true;
    tvwMembers->nodes().clear();
    updating_ = false;
    members_.clear();
    chosen_.clear();
    picked_.reset();
    bound_.reset();
}

void KDimTree::showChoice() {
    const bool was = updating_;
    updating_ = true;
    for (auto it = members_.begin(); it != members_.end(); ++it)
        if (ui::Node* n = tvwMembers->nodes().find(it.value()->uniqueName()))
            n->setChecked(multiSelect_ && std::find(chosen_.begin(), chosen_.end(), it.value()) != chosen_.end());
    if (pickerMode_ && picked_)
        if (ui::Node* n = tvwMembers->nodes().find(picked_->uniqueName())) tvwMembers->setSelectedItem(n);
    updating_ = was;
}

std::vector<KMemberRef> KDimTree::inTreeOrder(std::vector<KMemberRef> members) const {
    std::stable_sort(members.begin(), members.end(), [](const KMemberRef& a, const KMemberRef& b) { return treeRank(a) < treeRank(b); });
    return members;
}

// The host is told last, so a callback that reads the command already finds the new member set
// when auto apply is on.
void KDimTree::choiceChanged() {
    showChoice();
    if (autoApply_) writeChoice(false);
    if (onChoiceChanged) onChoiceChanged();
}

void KDimTree::toggle(const KMemberRef& member, bool on) {
    const auto it = std::find(chosen_.begin(), chosen_.end(), member);
    if (on && it == chosen_.end()) chosen_.push_back(member);
    else if (!on && it != chosen_.end()) chosen_.erase(it);
    else return;
    choiceChanged();
}

void KDimTree::writeChoice(bool markOnlyWhenFirstChanges) {
    if (!bound_) return;
    const KMemberSetRef current = bound_->memberSet();
    std::vector<KMemberRef> members;
    if (pickerMode_ || !multiSelect_) {
        // With nothing picked, the first member of the current set is kept, so that writing does
        // not empty the set.
        if (picked_) members.push_back(picked_);
        else if (current && current->count() > 0) members.push_back(current->item(0));
    } else {
        members = inTreeOrder(chosen_);
    }
    const KMemberRef first = current && current->count() > 0 ? current->item(0) : nullptr;
    const KMemberRef newFirst = members.empty() ? nullptr : members.front();
    // With the first member unchanged the existing set is refilled in place and setMemberSet is
    // not called. For a current set {A, B}, choosing A and C refills it, while choosing only C
    // hands over a new set. members is a separate list, so clear cannot empty it.
    if (markOnlyWhenFirstChanges && current && first == newFirst) {
        current->clear();
        for (const KMemberRef& m : members) current->add(m);
        return;
    }
    bound_->setMemberSet(std::make_shared<KMemberSet>(members));
}

void KDimTree::apply() {
    if (!bound_) raiseError(err::InvalidProcedureCall, QStringLiteral("The dimension tree is not bound to a dimension."));
    writeChoice(true);
}

QStringList KDimTree::chosen() const {
    QStringList out;
    for (const KMemberRef& m : inTreeOrder(chosen_)) out << m->uniqueName();
    return out;
}

QString KDimTree::picked() const { return picked_ ? picked_->uniqueName() : QString(); }

bool KDimTree::rightClick(const KMemberRef& member) {
    if (!member) return false;
    const QList<ui::MenuEntry> entries = methodEntries();
    Variant cancel(false);
    // Raised before the multi-select test, so hosts get it in every mode. cancel is a local, so a
    // handler has to set it before returning.
    emit OnRightClickPopup(Variant(std::make_shared<KPopupMenu>(entries)), Variant(member), &cancel);
    if (cancel.toBool()) return true;
    if (multiSelect_) {
        const QString choice = ui::prompter().popupMenu(entries, tvwMembers->widget(), QPoint());
        if (!choice.isEmpty()) selectionMethod(choice, member);
    }
    return false;
}

void KDimTree::selectionMethod(const QString& entry, const KMemberRef& member) {
    std::vector<KMemberRef> targets;
    const bool select = entry.startsWith(QStringLiteral("mnuSelect"));
    // mnuSelect has 9 characters and mnuClear 8, so both mnuSelectLevel and mnuClearLevel leave
    // Level.
    const QString what = entry.mid(select ? 9 : 8);
    if (what == QLatin1String("Children")) {
        targets = member->children()->members();
    } else if (what == QLatin1String("Descendants")) {
        targets = below({member}, false);
    } else if (what == QLatin1String("Siblings")) {
        targets = member->siblings()->members();
    } else if (what == QLatin1String("Level")) {
        targets = member->level()->members()->members();
    } else if (what == QLatin1String("All")) {
        const KMemberSetRef roots = bound_->dimension()->defaultHierarchy()->levels().item(0)->members();
        targets = below(roots->members(), true);
    } else {
        return;
    }
    bool changed = false;
    for (const KMemberRef& m : targets) {
        const auto it = std::find(chosen_.begin(), chosen_.end(), m);
        if (select && it == chosen_.end()) {
            chosen_.push_back(m);
            changed = true;
        } else if (!select && it != chosen_.end()) {
            chosen_.erase(it);
            changed = true;
        }
    }
    // One notice for the whole batch, so clearing a level of 200 members writes and redraws once;
    // none when nothing changed.
    if (changed) choiceChanged();
}

}  // namespace vt::vendor
