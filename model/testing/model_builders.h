#pragma once
// Builders of small cube models for tests and benchmarks: a dimension in a cube, a hierarchy, a
// level, and members at the top of a level or under a parent (a caption only when one is given);
// a dimension with its hierarchy and levels at once; a whole cube of flat dimensions.
//
//   const CubeRef cube = modeltest::flatCube("Sales", {{"Measures", DIMENSION_TYPE_MEASURES, {"Sales", "Units"}},
//                                                      {"Product", DIMENSION_TYPE_CATEGORY, {"Apples", "Pears"}}});

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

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

// A dimension with one hierarchy of its own name holding levels of these names, top first; the
// levels.
inline QList<LevelRef> addDimensionWithLevels(const CubeRef& cube, const QString& name, int32_t type, const QStringList& levels) {
    const HierarchyRef h = addHierarchy(addDimension(cube, name, type), name);
    QList<LevelRef> out;
    for (const QString& l : levels) out << addLevel(h, l);
    return out;
}

// A dimension of a flat cube: one level, "<name>Level", whose members are all top members.
struct FlatDimension {
    QString name;
    int32_t type = DIMENSION_TYPE_CATEGORY;
    QStringList members;
};

// A cube of flat dimensions, in their order.
inline CubeRef flatCube(const QString& name, const std::vector<FlatDimension>& dimensions) {
    auto cube = std::make_shared<Cube>();
    cube->setName(name);
    for (const FlatDimension& d : dimensions) {
        const LevelRef l = addDimensionWithLevels(cube, d.name, d.type, {d.name + QStringLiteral("Level")}).front();
        for (const QString& m : d.members) addTop(l, m);
    }
    return cube;
}

}  // namespace vt::modeltest
