#pragma once
// Builders of small cube models for tests: a dimension in a cube, a hierarchy, a level, and
// members at the top of a level or under a parent (a caption only when one is given).

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

#include <QString>
#include <memory>

namespace vt::modeltest {

inline DimensionRef addDimension(const CubeRef& cube, const QString& name, int32_t type = DIMENSION_TYPE_CATEGORY) {
    auto d = std::make_shared<Dimension>();
    d->setName(name);
    d->setDimensionType(type);
    cube->addDimension(d);
    return d;
}

inline HierarchyRef addHierarchy(const DimensionRef& d, const QString& name) {
    auto h = std::make_shared<Hierarchy>();
    h->setName(name);
    d->addHierarchy(h);
    return h;
}

inline LevelRef addLevel(const HierarchyRef& h, const QString& name) {
    auto l = std::make_shared<level>();
    l->setName(name);
    h->addLevel(l);
    return l;
}

inline MemberRef newMember(const QString& name, const QString& caption = QString()) {
    auto m = std::make_shared<Member>();
    m->setName(name);
    if (!caption.isNull()) m->setCaption(caption);
    return m;
}

inline MemberRef addTop(const LevelRef& l, const QString& name, const QString& caption = QString()) {
    MemberRef m = newMember(name, caption);
    l->addMember(m);
    return m;
}

inline MemberRef addChild(const MemberRef& parent, const QString& name, const QString& caption = QString()) {
    MemberRef m = newMember(name, caption);
    m->setParent(parent);
    return m;
}

}  // namespace vt::modeltest
