// The delimited file reader: splitting a record into fields, records over several lines, line
// ends and the encodings of input files.

#include "delimited_text.h"

#include "runtime/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace vt::dataimport {
namespace {

// Also checks, on each call, that the returned count agrees with the list.
QStringList split(const QString& line, const QString& seps = QStringLiteral(","), bool consecutive = false,
                  const QString& quote = QStringLiteral("\"")) {
    QStringList fields;
    const int n = splitLineMulti(line, seps, fields, quote, consecutive);
    EXPECT_EQ(n, fields.size());
    return fields;
}

TEST(SplitLineMulti, SeparatorsEmptyFieldsAndConsecutiveSeparators) {
    struct Case {
        QString line;
        QString seps;
        bool consecutive;
        QStringList fields;
    };
    // With consecutive set, empty fields are dropped at the start, in the middle and at the end,
    // so an empty line gives no field at all; without it an empty line gives one empty field.
    const Case cases[] = {
        {"a,b,c", ",", false, {"a", "b", "c"}},
        {"a,b,", ",", false, {"a", "b", ""}},
        {"a,b,", ",", true, {"a", "b"}},
        {",a", ",", false, {"", "a"}},
        {",a", ",", true, {"a"}},
        {"a,,b", ",", false, {"a", "", "b"}},
        {"a,,b", ",", true, {"a", "b"}},
        {"", ",", false, {""}},
        {"", ",", true, {}},
        {"a;b,c", ";,", false, {"a", "b", "c"}},
        // A character given twice closes the field and then an empty one.
        {"a,b", ",,", false, {"a", "", "b", ""}},
        {"a,b", ",,", true, {"a", "b"}},
        {"x|y#z", "|#", false, {"x", "y", "z"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.line, c.seps, c.consecutive), c.fields) << c.line.toStdString();
}

TEST(SplitLineMulti, QualifiersProtectSeparatorsAndDoubledQualifiersStandForOne) {
    EXPECT_EQ(split(QStringLiteral("\"x,y\",z")), QStringList({"x,y", "z"}));
    // A qualifier may open in the middle of a field: the comma between c and d is kept and both
    // marks are dropped.
    EXPECT_EQ(split(QStringLiteral("ab\"c,d\"e")), QStringList({"abc,de"}));
    EXPECT_EQ(split(QStringLiteral("\"a\"\"b\"")), QStringList({"a\"b"}));
    EXPECT_EQ(split(QStringLiteral("\"\",x")), QStringList({"", "x"}));
    EXPECT_EQ(split(QStringLiteral("\"\"\"\"")), QStringList({"\""}));
    EXPECT_EQ(split(QStringLiteral("'it''s',2"), QStringLiteral(","), false, QStringLiteral("'")), QStringList({"it's", "2"}));
    // A line break inside a qualified field is part of it.
    EXPECT_EQ(split(QStringLiteral("\"two\r\nlines\",3")), QStringList({"two\r\nlines", "3"}));
    // A qualifier never closed loses the open field.
    EXPECT_EQ(split(QStringLiteral("a,\"b,c")), QStringList({"a"}));
    // The qualifier is tested first: as a separator it never separates.
    EXPECT_EQ(split(QStringLiteral("a\"b\"c"), QStringLiteral(",\""), false), QStringList({"abc"}));
}

TEST(SplitLineMulti, WithoutSeparatorsOrQualifier) {
    // Without separators the line is one field and its qualifiers stay in the text, although a
    // qualifier is given.
    EXPECT_EQ(split(QStringLiteral("\"a\",b"), QString()), QStringList({"\"a\",b"}));
    // Without a qualifier the marks are plain text, so the comma between them separates.
    EXPECT_EQ(split(QStringLiteral("\"a,b\""), QStringLiteral(","), false, QString()), QStringList({"\"a", "b\""}));
}

class FileTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes) {
        const QString path = testkit::freshFolder(QStringLiteral("input")) + QStringLiteral("/data.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QStringList records(const QString& path, const QString& qualifier = QStringLiteral("\"")) {
        QStringList out;
        // The limit of 100 is above the record count of each file read here, so it does not cut
        // the result.
        EXPECT_TRUE(readRecords(path, qualifier, 100, out));
        return out;
    }
};

TEST_F(FileTest, RecordsFollowLineEndsAndQualifiedLineBreaks) {
    const QString path = write("a,b\r\n\"multi\r\nline\",c\nlast,\"x\ny\"");
    // The records keep their qualifiers and inner line breaks, for the field split to resolve
    // later. The three end in CRLF, in LF and at the end of the file.
    EXPECT_EQ(records(path), QStringList({"a,b", "\"multi\r\nline\",c", "last,\"x\ny\""}));
    const FileScan scan = scanFile(path, QStringLiteral("\""));
    EXPECT_EQ(scan.records, 3);
    EXPECT_EQ(scan.unbalancedAt, 0);
    // Without a qualifier every line is a record of its own.
    EXPECT_EQ(scanFile(path, QString()).records, 5);
    // A final line end makes no empty record.
    EXPECT_EQ(records(write("a\r\nb\r\n")), QStringList({"a", "b"}));
}

TEST_F(FileTest, AnUnclosedQualifierIsReportedWithTheLineWhereItOpened) {
    const QString path = write("h1,h2\r\nok,1\r\nbad,\"2\r\nmore,3\r\n");
    const FileScan scan = scanFile(path, QStringLiteral("\""));
    EXPECT_TRUE(scan.opened);
    // The mark opens on the third line and runs to the end of the file; the line of opening is
    // reported, not the last. 0 means balanced.
    EXPECT_EQ(scan.unbalancedAt, 3);
    EXPECT_EQ(scanFile(path, QStringLiteral("'")).unbalancedAt, 0);
}

TEST_F(FileTest, Utf8WithOrWithoutByteOrderMarkAndWindows1252) {
    const QString expected = QStringLiteral("Caf\u00e9,\u20ac5,M\u00fcller");
    // The literals are split because a hex escape takes in each hex digit that follows it: without
    // the break the 5 would join the AC before it.
    EXPECT_EQ(records(write("\xEF\xBB\xBF" "Caf\xC3\xA9,\xE2\x82\xAC" "5,M\xC3\xBCller\r\n")), QStringList({expected}));
    EXPECT_EQ(records(write("Caf\xC3\xA9,\xE2\x82\xAC" "5,M\xC3\xBCller\n")), QStringList({expected}));
    // E9 followed by a comma is not valid UTF-8, so the bytes are read as Windows-1252, where 80
    // is the euro sign.
    EXPECT_EQ(records(write("Caf\xE9,\x80" "5,M\xFCller\r\n")), QStringList({expected}));
}

TEST_F(FileTest, MissingFileAndBlankFiles) {
    QStringList out;
    QString error;
    EXPECT_FALSE(readRecords(QDir::tempPath() + QStringLiteral("/no-such-input.csv"), QString(), 5, out, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(scanFile(QDir::tempPath() + QStringLiteral("/no-such-input.csv"), QString()).opened);
    EXPECT_FALSE(scanFile(write(""), QString()).hasData);
    // Spaces and line ends are no data, but a tab, as in the next case, is.
    EXPECT_FALSE(scanFile(write("   \r\n  \r\n"), QString()).hasData);
    EXPECT_TRUE(scanFile(write("  \r\n\t\r\n"), QString()).hasData);
}

TEST(LooksNumeric, NumbersWithSignsBlanksAndSeparators) {
    // Blanks around the number, a sign and grouping commas are allowed.
    for (const char* t : {"12", " -3.5 ", "+7", "1,234.5", "0"}) EXPECT_TRUE(looksNumeric(QString::fromLatin1(t))) << t;
    for (const char* t : {"", "  ", "abc", "12a", "Sales"}) EXPECT_FALSE(looksNumeric(QString::fromLatin1(t))) << t;
}

}  // namespace
}  // namespace vt::dataimport
