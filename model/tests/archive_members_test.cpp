// Members through the archive: files an earlier writer made read back and save to the same bytes,
// an archive larger than what the reader holds at a time, and what a member read under its parent
// carries.

#include "archive_fixture.h"

#include <QDir>

namespace vt::modeltest {
namespace {

using ArchiveMembersTest = ArchiveTest;

// The archives kept with the archive reader's fuzz target, written by an earlier version of the
// writer: the cubes and the dimension they hold save to exactly the same bytes.
TEST_F(ArchiveMembersTest, FilesAnEarlierWriterMadeSaveToTheSameBytes) {
    const QDir seeds(QStringLiteral(VT_ARCHIVE_SEEDS));
    for (const char* name : {"example.vtc", "geo.vtc", "rich.vtc"}) {
        SCOPED_TRACE(name);
        const QByteArray before = bytesOf(seeds.filePath(QLatin1String(name)));
        ASSERT_FALSE(before.isEmpty());
        auto c = std::make_shared<Cube>();
        c->load(seeds.filePath(QLatin1String(name)), false);
        EXPECT_EQ(hex(saved(c)), hex(before));
    }
    auto c = std::make_shared<Cube>();
    auto d = std::make_shared<Dimension>();
    c->addDimension(d);
    d->load(seeds.filePath(QStringLiteral("geo.vtd")), false);
    d->Save(fileNamed("geo.vtd"), false);
    EXPECT_EQ(hex(bytesOf(fileNamed("geo.vtd"))), hex(bytesOf(seeds.filePath(QStringLiteral("geo.vtd")))));
    EXPECT_EQ(traps(), 0);
}

// Several megabytes, read a window at a time: texts and records fall across the window's edges.
TEST_F(ArchiveMembersTest, AnArchiveLargerThanTheReadersWindowReadsBackWhole) {
    auto d = addDimension(QStringLiteral("Products"));
    HierarchyRef h = addHierarchy(d, QStringLiteral("Products"));
    LevelRef groups = addLevel(h, QStringLiteral("Group"));
    addLevel(h, QStringLiteral("Item"));
    const QString note = QString(997, QLatin1Char('n'));
    for (int g = 0; g < 30; ++g) {
        MemberRef group = addTop(groups, QString::fromUtf8("Gr\u00fcppe %1").arg(g));
        for (int i = 0; i < 100; ++i) {
            MemberRef item = addChild(group, QString::fromUtf8("Item \u20ac%1-%2").arg(g).arg(i));
            item->setDescription(note + QString::number(i));
            if (i % 10 == 0) item->setCaption(QString::fromUtf8("\u5546\u54c1 %1").arg(i));  // written as UTF-8
        }
    }
    const QByteArray first = saved(cube, QStringLiteral("big.vtc"));
    ASSERT_GT(first.size(), 3 * (1 << 20));

    auto read = std::make_shared<Cube>();
    read->load(fileNamed(QStringLiteral("big.vtc")), false);
    const MemberRef item = read->memberByName(QString::fromUtf8("[Products].[Gr\u00fcppe 29].[Item \u20ac29-90]"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->description(), note + QStringLiteral("90"));
    EXPECT_EQ(item->caption(), QString::fromUtf8("\u5546\u54c1 90"));
    EXPECT_EQ(read->memberCount(), 3030);
    EXPECT_EQ(hex(saved(read, QStringLiteral("again.vtc"))), hex(first));
    EXPECT_EQ(traps(), 0);
}

// Children of several parents taking turns on their level, two levels deep, parents with names
// in and outside the code page: each member is read back under its own parent.
TEST_F(ArchiveMembersTest, ChildrenOfParentsThatTakeTurnsAreReadUnderTheirOwnParents) {
    auto d = addDimension(QStringLiteral("Products"));
    HierarchyRef h = addHierarchy(d, QStringLiteral("Products"));
    LevelRef groups = addLevel(h, QStringLiteral("Group"));
    addLevel(h, QStringLiteral("Family"));
    addLevel(h, QStringLiteral("Item"));
    const QStringList groupNames = {QStringLiteral("A"), QString::fromUtf8("\u00c9t\u00e9"), QString::fromUtf8("\u03a9mega"),
                                    QStringLiteral("A long group name that fills more than one block")};
    std::vector<MemberRef> tops, families;
    for (const QString& name : groupNames) tops.push_back(addTop(groups, name));
    for (int i = 0; i < 12; ++i) families.push_back(addChild(tops[i % tops.size()], QStringLiteral("F%1").arg(i)));
    for (int i = 0; i < 60; ++i) addChild(families[i % families.size()], QStringLiteral("I%1").arg(i));

    auto read = std::make_shared<Cube>();
    read->load(writeFile(QStringLiteral("turns.vtc"), saved(cube)), false);
    EXPECT_EQ(traps(), 0);
    EXPECT_EQ(read->memberCount(), 76);
    for (int i = 0; i < 60; ++i) {
        const int f = i % 12;
        const QString path = QStringLiteral("[Products].[%1].[F%2].[I%3]").arg(groupNames[f % 4]).arg(f).arg(i);
        const MemberRef item = read->memberByName(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        EXPECT_EQ(item->fullPathI(), path);
        EXPECT_EQ(item->level()->name(), "Item");
    }
}

// A member read under its parent gets the tag the parent setter gives a member on a level: the path
// it had before it had a parent. The text stays as read when names change later.
TEST_F(ArchiveMembersTest, AMemberReadUnderItsParentBearsTheTagTheParentSetterGives) {
    buildGeography();
    auto read = std::make_shared<Cube>();
    read->load(writeFile(QStringLiteral("geo.vtc"), saved(cube)), false);
    const MemberRef paris = read->memberByName(QStringLiteral("[Geography].[Europe].[France].[Paris]"));
    const MemberRef europe = read->memberByName(QStringLiteral("[Geography].[Europe]"));
    ASSERT_NE(paris, nullptr);
    ASSERT_NE(europe, nullptr);
    EXPECT_EQ(paris->tag(), "[Geography].[Paris]");
    EXPECT_EQ(europe->tag(), "");
    read->dimensionAt(1)->hierarchyAt(1)->setName(QStringLiteral("Geo"));
    paris->setName(QStringLiteral("Paname"));
    EXPECT_EQ(paris->fullPathI(), "[Geo].[Europe].[France].[Paname]");
    EXPECT_EQ(paris->tag(), "[Geography].[Paris]");
    paris->setTag(QStringLiteral("mine"));
    EXPECT_EQ(paris->tag(), "mine");
    EXPECT_EQ(traps(), 0);
}

}  // namespace
}  // namespace vt::modeltest
