/*
 * Checks four helpers with fixed input: cutting a line into fields, replacing characters, finding
 * a file and making a temporary one. The first two are judged by their results alone, with tables
 * for the edge cases and long strings for counts beyond 16 bits. The other two touch real files.
 * The last test also points an environment variable at a missing folder to force a failure, which
 * shows up in the deliverable context as a shown error and a recorded trap.
 */
#include "common/global.h"

#include "runtime/deliverable.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace vt::common;

TEST(SplitLine, FieldsStandAtOneToCount) {
    const struct {
        const char* line;
        const char* sep;
        QStringList fields;
    } cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b"}},
        {"", ",", {""}},
        {"no separator", ",", {"no separator"}},
        {"a::b::::c", "::", {"a", "b", "", "c"}},
        {"aXbxc", "x", {"aXb", "c"}},  // the separator is found with regard to case
        {"a,b", "", {"a,b"}},          // no separator to cut at: the whole line
    };
    for (const auto& c : cases) {
        // The leftovers prove that the call replaces the list. Slot 0 comes back empty and the
        // fields start at 1, so "a,b," returns 2 but leaves three elements: a separator at the end
        // opens no further field, while an empty line still counts as one.
        QStringList elements{"left", "over", "from", "before"};
        const int n = splitLine(c.line, c.sep, elements);
        EXPECT_EQ(n, c.fields.size()) << c.line;
        EXPECT_EQ(elements, QStringList{""} + c.fields) << c.line;
    }
}

TEST(SplitLine, MoreFieldsThanA16BitCount) {
    QStringList elements;
    // 40000 is above 32767, the largest signed 16-bit number. The list holds one element more than
    // the count because of the empty slot 0.
    const QString line = QString("x;").repeated(40000);
    EXPECT_EQ(splitLine(line, ";", elements), 40000);
    EXPECT_EQ(elements.size(), 40001);
}

TEST(RemoveIllegalChars, ReplacesEachIllegalCharacterByUnderscore) {
    EXPECT_EQ(removeIllegalChars("Sales (Q1) - 2000"), "Sales _Q1_ _ 2000");
    EXPECT_EQ(removeIllegalChars(""), "");
    // The broken bar takes two bytes in UTF-8 but is one QChar, so the 25 characters give 25
    // underscores.
    const QString illegal = QString::fromUtf8(".,;`':/\\*\xC2\xA6?&%$!-+=()[]{}\"");
    EXPECT_EQ(removeIllegalChars(illegal), QString(25, QChar(u'_')));
    const QString kept = QString::fromUtf8("Az09 _|#@^~<>\xC3\xA9\t");
    EXPECT_EQ(removeIllegalChars(kept), kept);
    EXPECT_EQ(removeIllegalChars(QString(40000, QChar(u'.'))).size(), 40000);
}

TEST(FileExists, FilesOnlyWhateverTheCase) {
    const QString dir = vt::testkit::freshFolder("exists");
    QFile f(dir + "/Sales.CUB");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(fileExists(dir + "/sales.cub"));
    EXPECT_FALSE(fileExists(dir));
    EXPECT_FALSE(fileExists(dir + "/other.cub"));
    EXPECT_FALSE(fileExists(""));
}

TEST(GetATempFileName, NewEmptyFilesAndTheTrapWhenNoneCanBeMade) {
    vt::DeliverableInfo info;
    info.projectName = "VtTest";
    vt::DeliverableContext deliverable(info);
    const QString a = getATempFileName(deliverable);
    const QString b = getATempFileName(deliverable);
    EXPECT_NE(a, b);
    for (const QString& p : {a, b}) {
        EXPECT_TRUE(QFileInfo(p).isFile()) << p.toStdString();
        EXPECT_EQ(QFileInfo(p).size(), 0);
        EXPECT_TRUE(QFileInfo(p).fileName().startsWith("vtt"));
        EXPECT_TRUE(p.endsWith(".tmp"));
        // The helper leaves a real file behind, so its caller has to remove it; the leftover check
        // below relies on this.
        QFile::remove(p);
    }
    EXPECT_EQ(vt::testkit::leftoverTempFiles(), QStringList());
    EXPECT_FALSE(deliverable.errorShown());

    const QByteArray saved = qgetenv("TMPDIR");
    // The folder "gone" is not created, so no file can be made in it.
    qputenv("TMPDIR", (vt::testkit::freshFolder("t") + "/gone").toLocal8Bit());
    const QString none = getATempFileName(deliverable);
    // Restored before the checks, because a failing ASSERT leaves the test at once.
    qputenv("TMPDIR", saved);
    EXPECT_EQ(none, "");
    EXPECT_TRUE(deliverable.errorShown());
    ASSERT_TRUE(deliverable.lastTrap().has_value());
    EXPECT_EQ(deliverable.lastTrap()->number, vt::err::PathNotFound);
    EXPECT_EQ(deliverable.lastTrap()->procedure, "Public Function getATempFileName() As String");
    EXPECT_EQ(deliverable.lastTrap()->source, "VtTest");
}
