// Archives that were cut short or damaged: the load stops with an error that names the file and
// the byte, never runs on or reports through the error trap, and leaves the cube cleared.

#include "archive_fixture.h"

#include <QDir>
#include <QRegularExpression>

namespace vt::modeltest {
namespace {

using ArchiveDamageTest = ArchiveTest;

// Loads the bytes into a cube that had a dimension, a description and a name before. Answers
// whether the load went through; when it did not, checks what the cube was left with.
bool loadsCleanly(const CubeRef& c, const QString& path) {
    try {
        c->load(path, false);
        return true;
    } catch (const VtError& e) {
        EXPECT_EQ(c->dimensionCount(), 0);
        EXPECT_EQ(c->name(), "");
        EXPECT_EQ(c->description(), "kept");
        EXPECT_EQ(c->calculatedCellCount(), 0);
        EXPECT_TRUE(e.description().contains(QStringLiteral("cannot be read"))) << e.description().toStdString();
        return false;
    }
}

CubeRef cubeWithAPast() {
    auto c = std::make_shared<Cube>();
    c->setName("Before");
    c->setDescription("kept");
    auto d = std::make_shared<Dimension>();
    d->setName("Old");
    c->addDimension(d);
    return c;
}

TEST_F(ArchiveDamageTest, AFileCutShortAnywhereIsRefusedWhole) {
    buildRichCube();
    const QByteArray whole = saved(cube);
    for (int n = 0; n < whole.size(); ++n) {
        const QString path = writeFile("cut.vtc", whole.left(n));
        const CubeRef c = cubeWithAPast();
        ASSERT_FALSE(loadsCleanly(c, path)) << "cut after " << n << " bytes";
        ASSERT_EQ(traps(), 0) << "cut after " << n << " bytes";
    }
    // The cube a load refused is still a working cube.
    const CubeRef c = cubeWithAPast();
    EXPECT_FALSE(loadsCleanly(c, writeFile("cut.vtc", whole.left(whole.size() / 2))));
    c->load(writeFile("whole.vtc", whole), false);
    EXPECT_EQ(c->dimensionCount(), 2);
    EXPECT_EQ(c->description(), "Monthly sales");
}

TEST_F(ArchiveDamageTest, TheErrorNamesTheFileAndTheByte) {
    buildGeography();
    const QByteArray whole = saved(cube);
    const QString path = writeFile("cut.vtc", whole.left(200));
    try {
        cube->load(path, false);
        ADD_FAILURE() << "no error";
    } catch (const VtError& e) {
        EXPECT_EQ(e.number(), err::InputPastEndOfFile);
        EXPECT_EQ(e.source(), "CArchive");
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("The cube archive \"%1\" cannot be read: ").arg(path)))
            << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QRegularExpression(QStringLiteral("at byte \\d+\\)\\.$"))))
            << e.description().toStdString();
    }
}

TEST_F(ArchiveDamageTest, ChangedBytesNeverBreakTheReader) {
    // Every byte of a small model set to a few other values: each file either loads or is refused
    // whole, and a loaded cube can be saved and cleared again.
    Geo g = buildGeography();
    g.paris->setPropertyValue("None", "x");
    auto cell = std::make_shared<CalculatedCell>();
    cell->setTheCube(cube);
    cell->setName("Rule");
    cell->checkSubCube(g.paris);
    cube->addCalculatedCell(cell);
    const QByteArray whole = saved(cube);
    int loaded = 0, refused = 0;
    for (int i = 0; i < whole.size(); ++i) {
        for (const char value : {'\x00', '\x01', '\x7f', '\xff'}) {
            if (whole[i] == value) continue;
            QByteArray changed = whole;
            changed[i] = value;
            const QString path = writeFile("changed.vtc", changed);
            const CubeRef c = cubeWithAPast();
            if (loadsCleanly(c, path)) {
                ++loaded;
                c->Save(fileNamed("resaved.vtc"), false);
                c->clear();
                ASSERT_EQ(c->dimensionCount(), 0) << "byte " << i << " set to " << int(value);
            } else {
                ++refused;
            }
            ASSERT_EQ(traps(), 0) << "byte " << i << " set to " << int(value);
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(ArchiveDamageTest, InputsThatOnceBrokeTheReaderAreHandled) {
    const QDir dir(QStringLiteral(VT_ARCHIVE_REGRESSIONS));
    const QStringList inputs = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : inputs) {
        SCOPED_TRACE(name.toStdString());
        const CubeRef c = cubeWithAPast();
        if (loadsCleanly(c, dir.filePath(name))) {
            c->Save(fileNamed("resaved.vtc"), false);
            c->clear();
        }
        EXPECT_EQ(traps(), 0);
    }
}

}  // namespace
}  // namespace vt::modeltest
