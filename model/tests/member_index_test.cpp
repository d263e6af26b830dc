// The hierarchy's member index: members found by full path without regard to case, whatever their
// names hold, and kept in step with every change of the tree.

#include "model/testing/model_fixture.h"

#include <QHash>

namespace vt::modeltest {
namespace {

using MemberIndexTest = ModelTest;

TEST_F(MemberIndexTest, PathsCompareWithoutRegardToCaseBeyondAscii) {
    auto d = addDimension(QStringLiteral("Places"));
    HierarchyRef h = addHierarchy(d, QStringLiteral("Places"));
    LevelRef top = addLevel(h, QStringLiteral("Top"));
    LevelRef below = addLevel(h, QStringLiteral("Below"));
    MemberRef etoile = addTop(top, QString::fromUtf8("\u00c9toile"));
    MemberRef delta = addChild(etoile, QString::fromUtf8("\u0394\u0388\u039b\u03a4\u0391"));
    MemberRef deseret = addTop(top, QString::fromUtf8("\U00010400x"));

    EXPECT_EQ(h->memberByName(QString::fromUtf8("[places].[\u00e9toile]")), etoile);
    EXPECT_EQ(h->memberByName(QString::fromUtf8("[PLACES].[\u00c9TOILE].[\u03b4\u03ad\u03bb\u03c4\u03b1]")), delta);
    EXPECT_EQ(below->memberByName(QString::fromUtf8("[Places].[\u00e9toile].[\u03b4\u03ad\u03bb\u03c4\u03b1]")), delta);
    EXPECT_EQ(h->memberByName(QString::fromUtf8("[Places].[\U00010428X]")), deseret);
    EXPECT_EQ(h->memberByName(QStringLiteral("[Places].[Etoile]")), nullptr);  // another letter
    EXPECT_EQ(top->memberByName(QString::fromUtf8("[Places].[\u00e9toile].[\u03b4\u03ad\u03bb\u03c4\u03b1]")), nullptr);
    EXPECT_EQ(traps(), 0);

    // A name that differs only in case is taken.
    MemberRef twin = newMember(QString::fromUtf8("\u00e9TOILE"));
    EXPECT_FALSE(top->addMember(twin));
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(top->memberCount(), 2);
}

TEST_F(MemberIndexTest, ANameHoldingTheSeparatorIsFoundByItsWholePath) {
    auto d = addDimension(QStringLiteral("Codes"));
    HierarchyRef h = addHierarchy(d, QStringLiteral("Codes"));
    LevelRef top = addLevel(h, QStringLiteral("Top"));
    addLevel(h, QStringLiteral("Below"));
    MemberRef odd = addTop(top, QStringLiteral("a].[b"));  // named before it has a dimension: kept as given
    EXPECT_EQ(odd->fullPathI(), "[Codes].[a].[b]");
    EXPECT_EQ(h->memberByName(QStringLiteral("[Codes].[A].[B]")), odd);

    // Another member whose path reads the same is refused, and stays where it was.
    MemberRef a = addTop(top, QStringLiteral("a"));
    MemberRef b = newMember(QStringLiteral("b"));
    b->setParent(a);
    EXPECT_EQ(lastTrapNumber(), err::DuplicateKey);
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(h->memberByName(QStringLiteral("[Codes].[a].[b]")), odd);
}

// Thousands of members added, then some deleted, renamed and moved: every member of the hierarchy
// is found under its path, in the hierarchy and on its level, and no other path finds anything.
TEST_F(MemberIndexTest, ThousandsOfMembersStayFoundThroughEveryChange) {
    auto d = addDimension(QStringLiteral("Big"));
    HierarchyRef h = addHierarchy(d, QStringLiteral("Big"));
    LevelRef tops = addLevel(h, QStringLiteral("L1"));
    addLevel(h, QStringLiteral("L2"));
    addLevel(h, QStringLiteral("L3"));
    std::vector<MemberRef> top, middle;
    for (int t = 0; t < 40; ++t) top.push_back(addTop(tops, QStringLiteral("T%1").arg(t)));
    for (int t = 0; t < 40; ++t)
        for (int c = 0; c < 50; ++c) {
            MemberRef m = addChild(top[t], QStringLiteral("T%1-%2").arg(t).arg(c));
            for (int g = 0; g < 3; ++g) addChild(m, QStringLiteral("T%1-%2-%3").arg(t).arg(c).arg(g));
            middle.push_back(m);
        }
    ASSERT_EQ(h->memberCount(), 40 + 2000 + 6000);

    QStringList gone;
    for (size_t i = 0; i < middle.size(); i += 7) {
        gone << middle[i]->fullPathI() << middle[i]->childAt(2)->fullPathI();
        h->deleteMember(middle[i]);
    }
    for (int t = 0; t < 40; t += 5) {
        gone << top[t]->fullPathI() << top[t]->childAt(2)->childAt(1)->fullPathI();
        top[t]->setName(QStringLiteral("Renamed %1").arg(t));
    }
    for (size_t i = 3; i < middle.size(); i += 11) {
        if (i % 7 == 0) continue;  // deleted above
        gone << middle[i]->fullPathI();
        middle[i]->setParent(top[(i + 17) % 40]);
    }
    EXPECT_EQ(traps(), 0);

    const int expected = 40 + 2000 + 6000 - 4 * static_cast<int>((middle.size() + 6) / 7);
    EXPECT_EQ(h->memberCount(), expected);
    int onLevels = 0;
    for (int i = 1; i <= h->levelCount(); ++i) onLevels += h->levelAt(i)->memberCount();
    EXPECT_EQ(onLevels, expected);
    QHash<QString, MemberRef> byPath;
    for (const MemberRef& m : h->members()) {
        const QString path = m->fullPathI();
        ASSERT_EQ(h->memberByName(path), m) << path.toStdString();
        ASSERT_EQ(h->memberByName(path.toUpper()), m) << path.toStdString();
        ASSERT_EQ(m->level()->memberByName(path), m) << path.toStdString();
        byPath.insert(path, m);
    }
    EXPECT_EQ(byPath.size(), expected);
    for (const QString& path : gone) {
        if (byPath.contains(path)) continue;
        EXPECT_EQ(h->memberByName(path), nullptr) << path.toStdString();
    }
}

TEST_F(MemberIndexTest, ADeletedMemberACallerStillHoldsKeepsItsLinks) {
    Geo g = buildGeography();
    g.h->deleteMember(g.france);
    EXPECT_EQ(g.paris->parent(), g.france);
    EXPECT_EQ(g.paris->level(), g.city);
    EXPECT_EQ(g.paris->Dimension(), g.dim);
    EXPECT_EQ(g.paris->fullPathI(), "[Geography].[Europe].[France].[Paris]");
    EXPECT_EQ(g.h->memberByName("[Geography].[Europe].[France].[Paris]"), nullptr);
    EXPECT_EQ(g.city->memberCount(), 1);
    EXPECT_EQ(traps(), 0);
}

}  // namespace
}  // namespace vt::modeltest
