#pragma once
// The fixture of the cube model's tests: a fresh cube, builders for small trees, and what the
// library's error trap reported.

#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/model_library.h"
#include "model/property.h"
#include "model/testing/model_builders.h"
#include "runtime/deliverable.h"
#include "runtime/testing/qt_printers.h"
#include "ui/testing/ui_test.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace vt::modeltest {

class ModelTest : public vt::ui::testing::UiTest {
protected:
    CubeRef cube = std::make_shared<Cube>();

    DimensionRef addDimension(const QString& name, int32_t type = DIMENSION_TYPE_CATEGORY) {
        return modeltest::addDimension(cube, name, type);
    }
    static HierarchyRef addHierarchy(const DimensionRef& d, const QString& name) { return modeltest::addHierarchy(d, name); }
    static LevelRef addLevel(const HierarchyRef& h, const QString& name) { return modeltest::addLevel(h, name); }
    static MemberRef newMember(const QString& name, const QString& caption = QString()) {
        return modeltest::newMember(name, caption);
    }
    static MemberRef addTop(const LevelRef& l, const QString& name, const QString& caption = QString()) {
        return modeltest::addTop(l, name, caption);
    }
    static MemberRef addChild(const MemberRef& parent, const QString& name, const QString& caption = QString()) {
        return modeltest::addChild(parent, name, caption);
    }

    // Geography / Geography with the levels Continent, Country, City:
    // Europe > France > Paris, Lyon; Europe > Germany > Berlin; Asia.
    struct Geo {
        DimensionRef dim;
        HierarchyRef h;
        LevelRef continent, country, city;
        MemberRef europe, france, paris, lyon, germany, berlin, asia;
    };
    Geo buildGeography() {
        Geo g;
        g.dim = addDimension(QStringLiteral("Geography"));
        g.h = addHierarchy(g.dim, QStringLiteral("Geography"));
        g.continent = addLevel(g.h, QStringLiteral("Continent"));
        g.country = addLevel(g.h, QStringLiteral("Country"));
        g.city = addLevel(g.h, QStringLiteral("City"));
        g.europe = addTop(g.continent, QStringLiteral("Europe"));
        g.france = addChild(g.europe, QStringLiteral("France"));
        g.paris = addChild(g.france, QStringLiteral("Paris"));
        g.lyon = addChild(g.france, QStringLiteral("Lyon"));
        g.germany = addChild(g.europe, QStringLiteral("Germany"));
        g.berlin = addChild(g.germany, QStringLiteral("Berlin"));
        g.asia = addTop(g.continent, QStringLiteral("Asia"));
        return g;
    }

    static DeliverableContext& library() { return model::deliverable(); }
    // The number of failures the library's error trap has reported so far.
    static int traps() { return library().trapCount(); }
    static int lastTrapNumber() { return library().lastTrap() ? library().lastTrap()->number : 0; }

    // The names of a member collection, in order.
    static QStringList namesOf(const MemberCollection& list) {
        QStringList names;
        for (const auto& m : list) names << m->name();
        return names;
    }
    // The keys of a collection, in order.
    template <class T>
    static QStringList keysOf(const BasicCollection<T>& list) {
        QStringList keys;
        for (int i = 1; i <= list.count(); ++i) keys << list.keyAt(i);
        return keys;
    }
};

}  // namespace vt::modeltest
