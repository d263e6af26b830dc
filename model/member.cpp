#include "model/member.h"

#include "model/model_private.h"

#include <algorithm>

namespace vt {

using model::keyOf;
using model::markChanged;
using model::requireObject;

namespace model {

void appendDescendants(const MemberRef& theMem, std::vector<MemberRef>& out) {
    // Depth first without recursion, so that deep parent-child trees cannot exhaust the stack.
    struct Frame {
        Member* member;
        int next;
    };
    std::vector<Frame> stack{{theMem.get(), 1}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next > top.member->childCount()) {
            stack.pop_back();
            continue;
        }
        MemberRef child = top.member->childList().item(top.next++);
        out.push_back(child);
        if (child->childCount() > 0) {
            if (std::any_of(stack.begin(), stack.end(), [&](const Frame& f) { return f.member == child.get(); }))
                raiseError(err::InvalidProcedureCall, QStringLiteral("The member tree loops at %1").arg(child->name()));
            stack.push_back({child.get(), 1});
        }
    }
}

}  // namespace model

Member::Member() = default;
Member::~Member() = default;

void Member::setChildList(MemberCollection v) {
    childList_ = std::move(v);
    markChanged();
}

void Member::deletePropertyValue(const QString& propertyName) {
    for (int i = 1; i <= propertyValues_.count(); ++i) {
        const PropertyRef p = propertyValues_.item(i)->theProperty();
        if (p && p->name() == propertyName) {
            propertyValues_.remove(i);
            break;
        }
    }
    markChanged();
}

QString Member::composePath(bool withHierarchy, const QString& hierarchyName, bool captions) const {
    // The members from this one up to the top; the text is sized once and filled top down.
    std::vector<const Member*> chain;
    chain.reserve(8);
    qsizetype length = withHierarchy ? hierarchyName.size() + 3 : 0;
    for (const Member* m = this; m; m = m->parent_.lock().get()) {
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
    text.chop(1);
    return text;
}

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

QString Member::getPropertyValue(const QString& propertyName) const {
    for (const auto& v : propertyValues_) {
        const PropertyRef p = v->theProperty();
        if (p && p->name() == propertyName) return v->theValue();
    }
    return QString();
}

void Member::setOrder(int32_t v) {
    order_ = v;
    markChanged();
}

void Member::setFormat(const QString& v) {
    format_ = v;
    markChanged();
}

void Member::setHidden(bool v) {
    hidden_ = v;
    markChanged();
}

void Member::setMeasureFunction(int32_t v) {
    measureFunction_ = v;
    markChanged();
}

void Member::setMeasureNumericType(int32_t v) {
    measureNumericType_ = v;
    markChanged();
}

void Member::setReadOnly(bool v) {
    readOnly_ = v;
    markChanged();
}

MemberRef Member::childAt(int Index) {
    MODEL_TRAP_BEGIN
    if (Index > childList_.count()) return nullptr;
    return childList_.item(Index);
    MODEL_TRAP_END(nullptr)
}

MemberRef Member::childByCaption(const QString& aCaption) const {
    for (const auto& c : childList_)
        if (c->caption() == aCaption) return c;
    return nullptr;
}

void Member::setDimension(const DimensionRef& v) {
    dimension_ = v;
    markChanged();
}

void Member::setExpanded(bool v) {
    expanded_ = v;
    markChanged();
}

void Member::setLevel(const LevelRef& v) {
    level_ = v;
    markChanged();
}

void Member::setPropertyValue(const QString& propertyName, const QString& propertyValue) {
    MODEL_TRAP_BEGIN
    for (const auto& v : propertyValues_) {
        const PropertyRef p = v->theProperty();
        if (p && p->name() == propertyName) {
            v->setTheValue(propertyValue);
            markChanged();
            return;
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
            propertyValues_.add(value);
            break;
        }
    }
    markChanged();
    MODEL_TRAP_END()
}

void Member::setCommandExpression(const QString& v) {
    commandExpression_ = v;
    markChanged();
}

void Member::setCommandExpressionDefinition(const QString& v) {
    commandExpressionDefinition_ = v;
    markChanged();
}

void Member::setCaption(const QString& v) {
    caption_ = v;
    markChanged();
}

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

std::vector<MemberRef> Member::subtree() {
    std::vector<MemberRef> list{shared_from_this()};
    model::appendDescendants(list.front(), list);
    return list;
}

void Member::AddChild(const MemberRef& child) { addChildBelow(child, fullPathI()); }

void Member::addChildBelow(const MemberRef& child, const QString& ownPath) {
    requireObject(child);
    const QString key = keyOf(ownPath + QLatin1String(".[") + child->name() + QLatin1Char(']'));
    if (const MemberRef* present = childList_.find(key)) {
        if (*present != child)
            raiseError(err::DuplicateKey, QStringLiteral("%1 already has a member named %2").arg(ownPath, child->name()));
    } else {
        childList_.add(child, key);
    }
    markChanged();
}

void Member::deleteChild(const MemberRef& whatChild) {
    if (whatChild) {
        const QString path = whatChild->fullPathI();
        const int at = childList_.indexOf(keyOf(path));
        if (at > 0 && childList_.item(at)->fullPathI() == path) {
            childList_.remove(at);
        } else {
            for (int i = 1; i <= childList_.count(); ++i) {
                if (childList_.item(i)->fullPathI() == path) {
                    childList_.remove(i);
                    break;
                }
            }
        }
    }
    markChanged();
}

int Member::realDepth() const {
    int d = 1;
    for (MemberRef p = parent(); p; p = p->parent()) {
        if (++d > 1000000) raiseError(err::InvalidProcedureCall);  // a parent chain that loops
    }
    return d;
}

void Member::validateLevel(const HierarchyRef& thehierarchy) {
    requireObject(thehierarchy);
    const int depth = realDepth();
    try {
        if (thehierarchy->levelCount() < depth) {
            auto added = std::make_shared<vt::level>();
            added->setName(QStringLiteral("Level %1").arg(depth));
            thehierarchy->addLevel(added);
        }
        if (LevelRef target = thehierarchy->levelAt(depth)) target->addMember(shared_from_this());
    } catch (...) {
    }
    level_ = thehierarchy->levelAt(depth);
}

}  // namespace vt
