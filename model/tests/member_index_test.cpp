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

// Parents renamed again and again under long names, each time dropping the path the index kept for
// them and keeping a new one, until the dropped paths are cleared out: every child is found under
// its parent's last name only, in any case, and a child added afterwards too.
TEST_F(MemberIndexTest, ChildrenAreFoundUnderTheirParentsLastNameThroughManyRenames) {
    auto d = addDimension(QStringLiteral("Renamed"));
    HierarchyRef h = addHierarchy(d, QStringLiteral("Renamed"));
    LevelRef tops = addLevel(h, QStringLiteral("Top"));
    addLevel(h, QStringLiteral("Middle"));
    addLevel(h, QStringLiteral("Leaf"));
    std::vector<MemberRef> parents, leaves;
    for (int t = 0; t < 4; ++t) {
        MemberRef top = addTop(tops, QStringLiteral("Top %1").arg(t));
        for (int p = 0; p < 25; ++p) {
            parents.push_back(addChild(top, QStringLiteral("Parent %1-%2").arg(t).arg(p)));
            for (int c = 0; c < 8; ++c) leaves.push_back(addChild(parents.back(), QStringLiteral("Leaf %1-%2-%3").arg(t).arg(p).arg(c)));
        }
    }
    const QString longName = QStringLiteral("x").repeated(200);
    QStringList before;
    for (int round = 0; round < 40; ++round)
        for (size_t p = 0; p < parents.size(); ++p) {
            if (round == 39 && p % 3 == 0) before << leaves[p * 8 + 5]->fullPathI();
            parents[p]->setName(QStringLiteral("P%1 r%2 %3").arg(p).arg(round).arg(longName));
            // Looked up at once, before another child of the renamed parent is filed.
            ASSERT_EQ(h->memberByName(leaves[p * 8 + round % 8]->fullPathI().toUpper()), leaves[p * 8 + round % 8]);
        }
    MemberRef late = addChild(parents[7], QStringLiteral("Late"));
    EXPECT_EQ(traps(), 0);
    for (const MemberRef& m : leaves) ASSERT_EQ(h->memberByName(m->fullPathI().toLower()), m) << m->fullPathI().toStdString();
    EXPECT_EQ(h->memberByName(late->fullPathI()), late);
    for (const QString& path : before) EXPECT_EQ(h->memberByName(path), nullptr) << path.toStdString();
    // A leaf moved to another parent is found under that parent only.
    const QString old = leaves[3]->fullPathI();
    leaves[3]->setParent(parents[90]);
    EXPECT_EQ(h->memberByName(old), nullptr);
    EXPECT_EQ(h->memberByName(leaves[3]->fullPathI()), leaves[3]);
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
