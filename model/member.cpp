/*
 * Ties members of a dimension's tree to their parents, children, levels and dimension, and
 * composes paths, tags and names from those links. The parent and level links have two forms: a
 * raw pointer with a flag while a list holds the member, or a weak reference in Extras, so a
 * change to one form has to settle the other. Const getters reach Extras through extrasPtr() and
 * fall back to a default, while writers that need storage call extras(), which allocates on first
 * use. Paths and depth climb through pathParent(), but subtrees follow the child lists down, and
 * the two can disagree for a child listed under one member that names another as its parent.
 */
#include "model/member.h"

#include "model/member_extras.h"
#include "model/member_index.h"
#include "model/model_private.h"

#include <algorithm>

namespace vt {

using model::markChanged;
using model::requireObject;

namespace model {

// Appends each child before its own descendants and leaves theMem itself out. If a loop is found
// the error leaves out partly filled.
void appendDescendants(const MemberRef& theMem, std::vector<MemberRef>& out) {
    // Depth first without recursion, so that deep parent-child trees cannot exhaust the stack.
    struct Frame {
        const Member* member;
        int next;
    };
    // theMem may be an element of out, as it is when subtree() calls, so its pointer is taken
    // here, before the first push_back can move the elements.
    std::vector<Frame> stack{{theMem.get(), 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const MemberList& children = top.member->childList();
        if (top.next >= children.count()) {
            stack.pop_back();
            continue;
        }
        // The position advances before the push below, because growing the stack can move the
        // frames and leave top dangling.
        const MemberRef& child = children.entries()[top.next++];
        out.push_back(child);
        if (child->childCount() > 0) {
            // Only the members on the stack, the ancestors of this child, can close a loop. A
            // member without children cannot, so leaves skip the search.
            if (std::any_of(stack.begin(), stack.end(), [&](const Frame& f) { return f.member == child.get(); }))
                raiseError(err::InvalidProcedureCall, QStringLiteral("The member tree loops at %1").arg(child->name()));
            stack.push_back({child.get(), 0});
        }
    }
}

const QString& defaultMemberFormat() {
    static const QString format = QStringLiteral("#.#");
    return format;
}

}  // namespace model

namespace {

// A shared null text, so that getters returning a reference have something lasting to refer to
// when a member has no Extras.
const QString& noText() {
    static const QString none;
    return none;
}

const MemberList& noMembers() {
    static const MemberList none;
    return none;
}

}  // namespace

Member::Member() = default;

// up_ is a raw pointer and parentIsUp_ makes parent() and pathParent() follow it, so both must be
// cleared before this member's memory goes. A child linked to another member is left alone.
Member::~Member() {
    // Children that outlive this member have no parent any more.
    if (!childrenIfAny()) return;
    for (const MemberRef& c : childrenIfAny()->entries()) {
        if (c->up_ != this) continue;
        c->up_ = nullptr;
        c->parentIsUp_ = false;
    }
}

// Defined here, where Extras is a complete type: the unique_ptr in Node needs that to destroy it,
// and the header only declares Extras.
Member::Node::Node() = default;
Member::Node::~Node() = default;

// Allocates the node and the Extras when absent, so calling it merely to read would cost memory on
// each member asked.
Member::Extras& Member::extras() {
    if (!node_) node_ = std::make_unique<Node>();
    if (!node_->extras) node_->extras = std::make_unique<Extras>();
    return *node_->extras;
}

// Makes the node but no Extras, so a member that only has children pays for the list alone.
MemberList& Member::childEntries() {
    if (!node_) node_ = std::make_unique<Node>();
    return node_->children;
}

const QString& Member::nameBeforeRename() const { return extrasPtr() ? extrasPtr()->nameBeforeRename : noText(); }

void Member::setNameBeforeRename(const QString& v) {
    // Without Extras the text already reads as empty, so there is nothing to store.
    if (!extrasPtr() && v.isEmpty()) return;
    extras().nameBeforeRename = v;
}

// A tag from the reader is composed on demand: hierarchy name "Geo" and member "Paris" give
// "[Geo].[Paris]". Only a null hierarchy name drops the first part, giving "[Paris]"; an empty but
// non-null one still gives "[].[Paris]".
QString Member::tag() const {
    if (tagFromReader_ && home_) {
        const QString& hierarchyName = home_->loadedHierarchyName();
        return hierarchyName.isNull() ? QLatin1Char('[') + name_ + QLatin1Char(']')
                                      : QLatin1Char('[') + hierarchyName + QLatin1String("].[") + name_ + QLatin1Char(']');
    }
    return extrasPtr() ? extrasPtr()->tag : QString();
}

void Member::setTag(const QString& v) {
    // Cleared before the early return, so that setting an empty tag also replaces the composed
    // one.
    tagFromReader_ = false;
    if (!extrasPtr() && v.isEmpty()) return;
    extras().tag = v;
}

void Member::keepTag() {
    if (!tagFromReader_) return;
    // The text must be taken while the flag is still set, since tag() composes it only then, and
    // before the name or home level changes.
    const QString text = tag();
    tagFromReader_ = false;
    extras().tag = text;
}

const MemberList& Member::childList() const { return childrenIfAny() ? *childrenIfAny() : noMembers(); }

// Replaces the list in two passes: the old children are released first, then the new ones linked.
// A child in both lists passes through a weak parent reference and comes out directly linked
// again.
void Member::setChildList(const MemberCollection& v) {
    MODEL_TRAP_BEGIN
    std::vector<MemberRef> kept;
    // Moving the entries out keeps the old children alive while their links are rewritten.
    if (childrenIfAny()) kept = std::move(childrenIfAny()->entries());
    for (const MemberRef& c : kept) {
        if (c->up_ != this) continue;
        c->up_ = nullptr;
        if (c->parentIsUp_) {
            c->parentIsUp_ = false;
            // A released child still names this member as its parent, now through the weak
            // reference.
            c->extras().parent = shared_from_this();
        }
    }
    childEntries().entries().clear();
    for (const MemberRef& c : v) {
        if (!c) continue;
        childEntries().entries().push_back(c);
        // Unlisting with keepParent leaves the former parent as the child's named parent, so the
        // test below fails for such a child: it is listed here while its path still runs through
        // the other member.
        if (c->up_ && c->up_ != this) c->up_->unlistChild(c.get(), true);
        c->up_ = this;
        if (c->pathParent() == this) {
            c->parentIsUp_ = true;
            // The direct link now answers for the parent, so the weak copy is dropped.
            if (c->extrasPtr()) c->extrasPtr()->parent.reset();
        }
    }
    markChanged();
    MODEL_TRAP_END()
}

// Removes the first value whose property has this name; positions start at 1. The model is marked
// changed even when nothing matched.
void Member::deletePropertyValue(const QString& propertyName) {
    if (extrasPtr()) {
        MemberPropertyCollection& values = extrasPtr()->propertyValues;
        for (int i = 1; i <= values.count(); ++i) {
            const PropertyRef p = values.item(i)->theProperty();
            if (p && p->name() == propertyName) {
                values.remove(i);
                break;
            }
        }
    }
    markChanged();
}

// The pointer is not kept alive by this call: the reference taken by lock() ends with the return,
// so something else must own the parent while the result is used.
const Member* Member::pathParent() const {
    if (parentIsUp_) return up_;
    return extrasPtr() ? extrasPtr()->parent.lock().get() : nullptr;
}

QString Member::composePath(bool withHierarchy, const QString& hierarchyName, bool captions) const {
    // The members from this one up to the top; the text is sized once and filled top down.
    std::vector<const Member*> chain;
    chain.reserve(8);
    // Each part takes three characters beyond its name: two brackets and a dot. "Geo" with
    // "France" and "Paris" reserves 6 + 9 + 8 = 23, and dropping the last dot leaves the 22 of
    // "[Geo].[France].[Paris]".
    qsizetype length = withHierarchy ? hierarchyName.size() + 3 : 0;
    for (const Member* m = this; m; m = m->pathParent()) {
        if (chain.size() > 1000000) raiseError(err::InvalidProcedureCall);  // a parent chain that loops
        chain.push_back(m);
        length += (captions && !m->caption_.isEmpty() ? m->caption_ : m->name_).size() + 3;
    }
    QString text;
    text.reserve(length);
    if (withHierarchy) {
        text += QLatin1Char('[');
        text += hierarchyName;
        text += QLatin1String("].");
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Member* m = *it;
        text += QLatin1Char('[');
        text += captions && !m->caption_.isEmpty() ? m->caption_ : m->name_;
        text += QLatin1String("].");
    }
    // The chain holds at least this member, so there is a trailing dot to drop.
    text.chop(1);
    return text;
}

// Without a level, or with a level that has no hierarchy, the path starts at the top member
// instead of "[hierarchy]".
QString Member::fullPathI() const {
    LevelRef l = level();
    HierarchyRef h = l ? l->Hierarchy() : nullptr;
    return h ? composePath(true, h->name(), false) : composePath(false, QString(), false);
}

QString Member::displayPath(bool captions) {
    DimensionRef d = Dimension();
    requireObject(d);
    LevelRef l = level();
    if (l && d->hierarchyCount() > 1) {
        HierarchyRef h = l->Hierarchy();
        requireObject(h);
        return composePath(true, h->name(), captions);
    }
    return composePath(false, QString(), captions);
}

QString Member::fullPath() {
    MODEL_TRAP_BEGIN
    return displayPath(false);
    MODEL_TRAP_END(QString())
}

QString Member::fullCaption() {
    MODEL_TRAP_BEGIN
    return displayPath(true);
    MODEL_TRAP_END(QString())
}

// A missing value and a stored empty one both read as empty text.
QString Member::getPropertyValue(const QString& propertyName) const {
    if (!extrasPtr()) return QString();
    for (const auto& v : extrasPtr()->propertyValues) {
        const PropertyRef p = v->theProperty();
        if (p && p->name() == propertyName) return v->theValue();
    }
    return QString();
}

void Member::setOrder(int32_t v) {
    order_ = v;
    markChanged();
}

// hasFormat separates a format that was set, even to an empty text, from an Extras made for some
// other field, which still reads as "#.#".
const QString& Member::format() const {
    return extrasPtr() && extrasPtr()->hasFormat ? extrasPtr()->format : model::defaultMemberFormat();
}

void Member::setFormat(const QString& v) {
    // The default is stored only when Extras exists, where it may have to overwrite an earlier
    // format. Otherwise leaving it out reads the same and saves the allocation.
    if (extrasPtr() || v != model::defaultMemberFormat()) {
        extras().format = v;
        extras().hasFormat = true;
    }
    markChanged();
}

void Member::setHidden(bool v) {
    hidden_ = v;
    markChanged();
}

int32_t Member::measureFunction() const { return extrasPtr() ? extrasPtr()->measureFunction : FUNCTION_SUM; }

void Member::setMeasureFunction(int32_t v) {
    // Sum is what a member without Extras reports, so it needs storing only where an earlier
    // function may have to be overwritten.
    if (extrasPtr() || v != FUNCTION_SUM) extras().measureFunction = v;
    markChanged();
}

int32_t Member::measureNumericType() const { return extrasPtr() ? extrasPtr()->measureNumericType : DBTYPE_R8; }

void Member::setMeasureNumericType(int32_t v) {
    if (extrasPtr() || v != DBTYPE_R8) extras().measureNumericType = v;
    markChanged();
}

void Member::setReadOnly(bool v) {
    readOnly_ = v;
    markChanged();
}

MemberRef Member::childAt(int Index) {
    MODEL_TRAP_BEGIN
    if (Index > childCount()) return nullptr;
    return childList().item(Index);
    MODEL_TRAP_END(nullptr)
}

// Compares with caption(), so a child without a stored caption is found by its name. The first
// match in list order wins.
MemberRef Member::childByCaption(const QString& aCaption) const {
    for (const auto& c : childList())
        if (c->caption() == aCaption) return c;
    return nullptr;
}

DimensionRef Member::levelDimension() const {
    if (!home_) return nullptr;
    const HierarchyRef h = home_->Hierarchy();
    return h ? h->Dimension() : nullptr;
}

DimensionRef Member::Dimension() const {
    // setDimension makes Extras before it sets this flag, hence no null check. The result is null
    // when null was set or the dimension no longer exists.
    if (dimensionKept_) return extrasPtr()->dimension.lock();
    return levelDimension();
}

// A dimension equal to the one from the home level is not stored but followed through the level. A
// different one is kept apart, and so is null on a member whose level has a dimension, because
// otherwise Dimension() would go on answering with the level's.
void Member::setDimension(const DimensionRef& v) {
    if (home_ && levelDimension() == v) {
        dimensionKept_ = false;
        if (extrasPtr()) extrasPtr()->dimension.reset();
    } else if (v || dimensionKept_ || home_) {
        extras().dimension = v;
        dimensionKept_ = true;
    }
    markChanged();
}

void Member::setExpanded(bool v) {
    expanded_ = v;
    markChanged();
}

LevelRef Member::level() const {
    if (levelIsHome_) return home_->shared_from_this();
    return extrasPtr() ? extrasPtr()->level.lock() : nullptr;
}

// Changes only which level the member names; home_ and the level's member list stay as they are. A
// level other than home_ is held weakly.
void Member::setLevel(const LevelRef& v) {
    if (v && v.get() == home_) {
        levelIsHome_ = true;
        if (extrasPtr()) extrasPtr()->level.reset();
    } else {
        levelIsHome_ = false;
        if (v)
            extras().level = v;
        else if (extrasPtr())
            extrasPtr()->level.reset();
    }
    markChanged();
}

// Takes a shared reference from the direct link or the weak one. The weak one yields null once the
// parent is gone.
MemberRef Member::parent() const {
    if (parentIsUp_) return up_->shared_from_this();
    return extrasPtr() ? extrasPtr()->parent.lock() : nullptr;
}

// Overwrites the value already stored for the property, and only otherwise needs a level, whose
// properties are searched by name. When the level has no such property no value is stored.
void Member::setPropertyValue(const QString& propertyName, const QString& propertyValue) {
    MODEL_TRAP_BEGIN
    if (extrasPtr()) {
        for (const auto& v : extrasPtr()->propertyValues) {
            const PropertyRef p = v->theProperty();
            if (p && p->name() == propertyName) {
                v->setTheValue(propertyValue);
                markChanged();
                return;
            }
        }
    }
    LevelRef l = level();
    requireObject(l);
    for (int i = 1; i <= l->propertyCount(); ++i) {
        PropertyRef p = l->propertyAt(i);
        if (p && p->name() == propertyName) {
            auto value = std::make_shared<memberProperty>();
            value->setTheProperty(p);
            value->setTheValue(propertyValue);
            extras().propertyValues.add(value);
            break;
        }
    }
    markChanged();
    MODEL_TRAP_END()
}

// Makes Extras even if the caller only reads; getPropertyValue() looks up a value without that
// cost.
MemberPropertyCollection& Member::propertyValues() { return extras().propertyValues; }

const QString& Member::commandExpression() const { return extrasPtr() ? extrasPtr()->commandExpression : noText(); }

void Member::setCommandExpression(const QString& v) {
    if (extrasPtr() || !v.isEmpty()) extras().commandExpression = v;
    markChanged();
}

const QString& Member::commandExpressionDefinition() const {
    return extrasPtr() ? extrasPtr()->commandExpressionDefinition : noText();
}

void Member::setCommandExpressionDefinition(const QString& v) {
    if (extrasPtr() || !v.isEmpty()) extras().commandExpressionDefinition = v;
    markChanged();
}

void Member::setCaption(const QString& v) {
    caption_ = v;
    markChanged();
}

// Names the member by its level rather than its ancestors: dimension "Store", level "City" and
// member "Paris" give "[Store].[City].[Paris]". With two or more hierarchies the hierarchy name
// follows the dimension, and a measures dimension omits its own name. Two members of the same name
// on one level therefore get the same text.
QString Member::olapName() {
    MODEL_TRAP_BEGIN
    DimensionRef d = Dimension();
    requireObject(d);
    LevelRef l = level();
    requireObject(l);
    QString text;
    if (d->dimensionType() != DIMENSION_TYPE_MEASURES) text += QLatin1Char('[') + d->name() + QLatin1String("].");
    if (d->hierarchyCount() >= 2) {
        HierarchyRef h = l->Hierarchy();
        requireObject(h);
        text += QLatin1Char('[') + h->name() + QLatin1String("].");
    }
    text += QLatin1Char('[') + l->name() + QLatin1String("].");
    text += QLatin1Char('[') + name_ + QLatin1Char(']');
    return text;
    MODEL_TRAP_END(QString())
}

// ----- documentation -----

const QString& Member::guideLine() const { return extrasPtr() ? extrasPtr()->guideLine : noText(); }

void Member::setGuideLine(const QString& v) {
    if (extrasPtr() || !v.isEmpty()) extras().guideLine = v;
    markChanged();
}

const QString& Member::description() const { return extrasPtr() ? extrasPtr()->description : noText(); }

void Member::setDescription(const QString& v) {
    if (extrasPtr() || !v.isEmpty()) extras().description = v;
    markChanged();
}

const QString& Member::logo() const { return extrasPtr() ? extrasPtr()->logo : noText(); }

void Member::setLogo(const QString& v) {
    if (extrasPtr() || !v.isEmpty()) extras().logo = v;
    markChanged();
}

void Member::addAttachment(const QString& FileName) {
    extras().attachments.add(FileName);
    markChanged();
}

void Member::deleteAttachment(const QString& attachmentName) {
    if (extrasPtr()) model::removeFirstText(extrasPtr()->attachments, attachmentName);
    markChanged();
}

QString Member::attachmentAt(int Index) {
    MODEL_TRAP_BEGIN
    static const TextCollection none;
    // The empty collection stands in for missing Extras, so item() treats an index the same way in
    // both cases.
    return (extrasPtr() ? extrasPtr()->attachments : none).item(Index);
    MODEL_TRAP_END(QString())
}

int Member::attachmentCount() const { return extrasPtr() ? extrasPtr()->attachments.count() : 0; }

TextCollection& Member::attachments() { return extras().attachments; }

// ----- children -----

std::vector<MemberRef> Member::subtree() {
    std::vector<MemberRef> list{shared_from_this()};
    model::appendDescendants(list.front(), list);
    return list;
}

// A filed parent's stored hash is current, so one step is enough. An unfiled parent's is not, and
// the hash is then worked out upwards until a filed ancestor or the top member is reached.
uint64_t Member::computePathHash() const {
    const Member* p = pathParent();
    if (!p) return model::topPath(name_);
    return model::childPath(p->filed_ ? p->pathHash_ : p->computePathHash(), name_);
}

// The name check runs before anything is linked, so a refusal leaves both members as they were.
void Member::AddChild(const MemberRef& child) {
    requireObject(child);
    // Another child already listed under the path the child would have here.
    for (const MemberRef& c : childList()) {
        if (c == child) {
            markChanged();
            return;
        }
        // Siblings that name this member as parent share its path, so comparing names is enough. A
        // child listed here under another parent has a different path and needs the full
        // comparison.
        if (c->pathParent() == this ? model::sameText(c->name_, child->name_.constData(), child->name_.size())
                                    : c->fullPathI() == fullPathI() + QLatin1String(".[") + child->name_ + QLatin1Char(']'))
            raiseError(err::DuplicateKey, QStringLiteral("%1 already has a member named %2").arg(fullPathI(), child->name()));
    }
    listChild(child);
    markChanged();
}

void Member::listChild(const MemberRef& child) {
    // Leaves the old list first, since a child has only one up_. The former parent stays the named
    // one, through the weak reference.
    if (child->up_ && child->up_ != this) child->up_->unlistChild(child.get(), true);
    if (child->up_ == this) return;
    // Grown by half as much again, not doubled: a family's list ends near its size.
    std::vector<MemberRef>& list = childEntries().entries();
    // Requests capacities of 2, 3, 4, 6, 9, 13 and so on. Sizes below 2 need their own case,
    // because half of 1 rounds down to 0 and the list would not grow.
    if (list.size() == list.capacity()) list.reserve(list.size() < 2 ? 2 : list.size() + list.size() / 2);
    list.push_back(child);
    child->up_ = this;
    // Being listed does not make this member the named parent: until the flag is set, pathParent()
    // answers from Extras.
    child->parentIsUp_ = false;
}

// The link is cleared only if the child was in this list and points back here. Without keepParent
// a direct parent link is dropped and no weak one takes its place.
void Member::unlistChild(Member* child, bool keepParent) {
    if (!childrenIfAny() || !childrenIfAny()->remove(child)) return;
    if (child->up_ != this) return;
    child->up_ = nullptr;
    if (child->parentIsUp_) {
        child->parentIsUp_ = false;
        if (keepParent) child->extras().parent = weak_from_this();
    }
}

void Member::deleteChild(const MemberRef& whatChild) {
    if (whatChild && childrenIfAny()) {
        if (whatChild->up_ == this) {
            unlistChild(whatChild.get(), true);
        } else {
            // The given object is not linked here, so the listed child with the same full path is
            // looked for instead.
            const QString path = whatChild->fullPathI();
            for (const MemberRef& c : childrenIfAny()->entries()) {
                if (c->fullPathI() == path) {
                    unlistChild(c.get(), true);
                    break;
                }
            }
        }
    }
    markChanged();
}

// A top member has depth 1 and its child 2. The count climbs the same parents as composePath(), so
// it equals the number of member names in the path.
int Member::realDepth() const {
    int d = 1;
    for (const Member* p = pathParent(); p; p = p->pathParent()) {
        if (++d > 1000000) raiseError(err::InvalidProcedureCall);  // a parent chain that loops
    }
    return d;
}

void Member::validateLevel(const HierarchyRef& thehierarchy) {
    requireObject(thehierarchy);
    const int depth = realDepth();
    try {
        // At most one level is added per call: a member at depth 3 in a hierarchy of two levels
        // adds "Level 3".
        if (thehierarchy->levelCount() < depth) {
            auto added = std::make_shared<vt::level>();
            added->setName(QStringLiteral("Level %1").arg(depth));
            thehierarchy->addLevel(added);
        }
        // An error from adding the level or placing the member is swallowed, and the code below
        // then records the level from the state that was reached.
        if (LevelRef target = thehierarchy->levelAt(depth)) target->addMember(shared_from_this());
    } catch (...) {
    }
    const LevelRef placed = thehierarchy->levelAt(depth);
    // The null test matters: with no level found and no home level the pointers would be equal,
    // and level() would then follow a null home_.
    if (placed.get() == home_ && placed) {
        levelIsHome_ = true;
        if (extrasPtr()) extrasPtr()->level.reset();
    } else {
        levelIsHome_ = false;
        if (placed)
            extras().level = placed;
        else if (extrasPtr())
            extrasPtr()->level.reset();
    }
}

}  // namespace vt
