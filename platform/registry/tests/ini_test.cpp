/*
 * Checks the INI reader and writer against small files whose exact bytes each test chooses. Reads
 * are compared as values, writes byte by byte, so that line ends, spacing and encoding count as
 * well. Each test works in a folder from freshFolder.
 */
#include "registry/ini.h"

#include "runtime/testing/expect_error.h"
#include "runtime/testing/test_env.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vt;
using vt::testkit::errorNumberOf;

namespace {

// The QFile closes as it goes out of scope, so the bytes are on file before the caller uses the
// path.
QString iniWith(const QByteArray& bytes) {
    const QString path = vt::testkit::freshFolder(QStringLiteral("ini")) + QStringLiteral("/settings.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// The marker text tells a missing file from an empty one.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Mixes CRLF and LF line ends, and repeats a section name in other case to show which of the two
// is read.
const QByteArray kSample =
    "; settings\r\n"
    "[Paths]\r\n"
    "  Data = /srv/data  \r\n"
    "Quoted=\"  padded  \"\r\n"
    ";Data=commented out\r\n"
    "Count=12abc\r\n"
    "Word=abc\r\n"
    "\r\n"
    "[Other]\n"
    "Data=other\n"
    "[paths]\n"
    "Data=second section of the same name\n";

}  // namespace

TEST(Ini, ReadsWithoutRegardToCase) {
    const QString ini = iniWith(kSample);
    EXPECT_EQ(ini::readString(ini, "PATHS", "data", "dflt"), "/srv/data");
    EXPECT_EQ(ini::readString(ini, "Paths", "Quoted", ""), "  padded  ");
    EXPECT_EQ(ini::readString(ini, "Other", "Data", ""), "other");
    EXPECT_EQ(ini::readString(ini, "Paths", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini::readString(ini, "NoSection", "Data", "dflt"), "dflt");
    EXPECT_EQ(ini::readString(ini + "-missing", "Paths", "Data", "dflt"), "dflt");
    // Leading digits count and the rest is dropped: "12abc" gives 12, "abc" gives 0. The default
    // is for a missing key only.
    EXPECT_EQ(ini::readInt(ini, "Paths", "Count"), 12);
    EXPECT_EQ(ini::readInt(ini, "Paths", "Word"), 0);
    EXPECT_EQ(ini::readInt(ini, "Paths", "Missing", 7), 7);
    // Comment and blank lines are left out, outer blanks and quotes are stripped, and the second
    // [paths] section is not merged in.
    EXPECT_EQ(ini::readSection(ini, "paths"),
              QStringList({"Data=/srv/data", "Quoted=  padded  ", "Count=12abc", "Word=abc"}));
    EXPECT_EQ(ini::readSection(ini, "none"), QStringList());
}

TEST(Ini, ReadStringKeepsAtMost254Characters) {
    const QString ini = iniWith("[s]\r\nk=" + QByteArray(300, 'x') + "\r\n");
    EXPECT_EQ(ini::readString(ini, "s", "k", "").size(), 254);
}

TEST(Ini, CodePageFileIsRead) {
    // A lone E9 byte is not valid UTF-8, so it has to be read by code page.
    const QString ini = iniWith("[S]\r\nName=Caf\xE9\r\n");
    EXPECT_EQ(ini::readString(ini, "s", "name", ""), QString::fromUtf8("Caf\xC3\xA9"));
}

TEST(Ini, WritesReplaceAddAndKeepTheRest) {
    const QString ini = iniWith("[A]\r\nx=1\r\n\r\n[B]\nKey=old\ny=2\n");
    ini::writeString(ini, "b", "KEY", "new");
    ini::writeString(ini, "A", "z", QString::fromUtf8("\xC3\xA9"));
    ini::writeString(ini, "C", "w", "");  // an empty value writes "w="
    // "z" lands before the blank line that ends [A], "Key" keeps its first spelling, LF line ends
    // become CRLF, and the new section follows a blank line.
    EXPECT_EQ(bytesOf(ini), QByteArray("[A]\r\nx=1\r\nz=\xC3\xA9\r\n\r\n[B]\r\nKey=new\r\ny=2\r\n\r\n[C]\r\nw=\r\n"));
    EXPECT_EQ(ini::readString(ini, "C", "w", "dflt"), "");
}

TEST(Ini, WriteCreatesTheFileButNotItsFolder) {
    const QString dir = vt::testkit::freshFolder(QStringLiteral("ini"));
    ini::writeString(dir + "/new.ini", "S", "k", "v");
    EXPECT_EQ(bytesOf(dir + "/new.ini"), QByteArray("[S]\r\nk=v\r\n"));
    EXPECT_EQ(errorNumberOf([&] { ini::writeString(dir + "/gone/new.ini", "S", "k", "v"); }), err::PathNotFound);
}
