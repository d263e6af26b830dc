/*
 * Checks the text, binary and temporary file functions against real files on disk. The file tests
 * work in a folder from `folder()`: `putBytes` lays down raw bytes or the code under test writes
 * them, and `bytesOf` reads the result back without going through that code. Failures are compared
 * as error numbers caught by `errorNumberOf`. The temporary file tests depend on the `TMPDIR`
 * variable instead, which one of them changes and restores for the whole process.
 */
#include "runtime/binaryfile.h"
#include "runtime/heldfiles.h"
#include "runtime/tempfiles.h"
#include "runtime/textfile.h"

#include "runtime/testing/expect_error.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vt;
using vt::testkit::errorNumberOf;

namespace {

QString folder() { return vt::testkit::freshFolder(QStringLiteral("textfile")); }

// Replaces the whole content of the file. A failed `ASSERT_TRUE` leaves only this helper, so the
// calling test carries on after it. The bytes are on disk once `f` is destroyed on return.
void putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The marker text keeps a file that cannot be opened apart from an empty one, which gives no
// bytes.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

// CR LF counts as one end, so "\n\r\n\r" splits into LF, CR LF and CR and gives three empty lines.
// An end after the last line adds no further line, and an empty file has none at all.
TEST(TextFile, LinesEndAtCrCrLfAndLf) {
    const QString path = folder() + "/lines.txt";
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"\r", {""}},
        {"\n\r\n\r", {"", "", ""}},
        {"", {}},
        {"last without end", {"last without end"}},
    };
    for (const Case& c : cases) {
        putBytes(path, c.bytes);
        EXPECT_EQ(readTextLines(path), c.lines) << c.bytes.toStdString();
    }
}

TEST(TextFile, ReadingPastTheEndIsError62) {
    const QString path = folder() + "/one.txt";
    putBytes(path, "only\r\n");
    TextReader in(path);
    EXPECT_FALSE(in.atEnd());
    EXPECT_EQ(in.readLine(), "only");
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(errorNumberOf([&] { in.readLine(); }), err::InputPastEndOfFile);
}

TEST(TextFile, LongFileAcrossReadChunksWithCrLfSplitAtChunkEdge) {
    // Lines of varying length so that CR LF pairs and multi-byte characters fall on the edges of
    // the reader's 64 KiB chunks.
    const QString path = folder() + "/long.txt";
    // The first CR falls on the last byte of the first chunk, its LF on the first byte of the next.
    QStringList expected{QString(65535, QChar(u'a'))};
    QByteArray bytes = QByteArray(65535, 'a') + "\r\n";
    for (int i = 0; i < 20000; ++i) {
        const QString line = QString::fromUtf8("\xC3\xA9") + QString::number(i) + QString(i % 7, QChar(u'x'));
        expected << line;
        bytes += line.toUtf8() + "\r\n";
    }
    putBytes(path, bytes);
    TextReader in(path);
    EXPECT_TRUE(in.isUtf8());
    QStringList got;
    while (!in.atEnd()) got << in.readLine();
    EXPECT_EQ(got, expected);
}

TEST(TextFile, CodePageFallbackDecidedForTheWholeFile) {
    // The only byte that is not UTF-8 comes after a valid UTF-8 line far into the file: every line
    // is then read as code page 1252.
    const QString path = folder() + "/ansi.txt";
    // The 100000 letters fill more than one chunk of 65536 bytes, so the first chunk alone passes
    // as UTF-8. A reader that decided from it would decode the E9 byte wrongly.
    QByteArray bytes = QByteArray(100000, 'a') + "\r\n" + "Caf\xE9\r\n";
    putBytes(path, bytes);
    const QStringList lines = readTextLines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], QString::fromUtf8("Caf\xC3\xA9"));
    // The literal is split because a hex escape takes every hex digit that follows it: without the
    // split, the C of "Caf" would join \xBF. The three leading bytes mark UTF-8 and must not show
    // up in the first line.
    putBytes(path, "\xEF\xBB\xBF" "Caf\xC3\xA9\r\n");
    EXPECT_EQ(readTextLines(path), QStringList{QString::fromUtf8("Caf\xC3\xA9")});
}

TEST(TextFile, WriteTruncatesAndEndsLinesWithCrLfInUtf8) {
    const QString path = folder() + "/out.txt";
    // The old text is longer than the new one, so leftover bytes would show if the file were not
    // truncated.
    putBytes(path, "old content that is longer than the new one");
    writeTextLines(path, {QString::fromUtf8("Caf\xC3\xA9"), ""});
    EXPECT_EQ(bytesOf(path), QByteArray("Caf\xC3\xA9\r\n\r\n"));
    appendTextLine(path, "x");
    appendTextLine(path + "-new", "y");  // append creates the file
    EXPECT_EQ(bytesOf(path), QByteArray("Caf\xC3\xA9\r\n\r\nx\r\n"));
    EXPECT_EQ(bytesOf(path + "-new"), QByteArray("y\r\n"));
    EXPECT_EQ(readTextFile(path), QString::fromUtf8("Caf\xC3\xA9\r\n\r\nx\r\n"));
}

TEST(TextFile, OpenErrors) {
    const QString dir = folder();
    putBytes(dir + "/there.txt", "x");
    EXPECT_EQ(errorNumberOf([&] { TextReader in(dir + "/missing.txt"); }), err::FileNotFound);
    EXPECT_EQ(errorNumberOf([&] { TextReader in(dir + "/nofolder/x.txt"); }), err::PathNotFound);
    EXPECT_EQ(errorNumberOf([&] { TextWriter out(dir + "/nofolder/x.txt"); }), err::PathNotFound);
    EXPECT_EQ(errorNumberOf([&] { appendTextLine(dir + "/nofolder/x.txt", "x"); }), err::PathNotFound);
    // Here a plain file stands where a folder is needed, which counts as a missing path.
    EXPECT_EQ(errorNumberOf([&] { TextWriter out(dir + "/there.txt/x.txt"); }), err::PathNotFound);
    EXPECT_EQ(errorNumberOf([&] { readTextFile(dir + "/missing.txt"); }), err::FileNotFound);
    EXPECT_EQ(errorNumberOf([&] { TextReader in(dir); }), err::PathFileAccessError);
    EXPECT_EQ(errorNumberOf([&] { TextWriter out(dir + "/a?b.txt"); }), err::BadFileName);
    EXPECT_EQ(errorNumberOf([&] { BinaryFile in(dir + "/missing.bin", BinaryFile::Read); }), err::FileNotFound);
    // A failed open for writing or appending must not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(dir + "/nofolder"));
}

TEST(TextFile, WritingAReadOnlyOrHeldFileIsError70) {
    const QString path = folder() + "/ro.txt";
    putBytes(path, "keep");
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_EQ(errorNumberOf([&] { TextWriter out(path); }), err::PermissionDenied);
    EXPECT_EQ(errorNumberOf([&] { writeBinaryFile(path, "x"); }), err::PermissionDenied);
    // The refusal has to come before truncation, so the old content is still there.
    EXPECT_EQ(bytesOf(path), QByteArray("keep"));
    // Write permission is given back so that the next refusal can only come from the hold.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    vt::FileHold hold(path);  // a file another component keeps open
    EXPECT_EQ(errorNumberOf([&] { appendTextLine(path, "x"); }), err::PermissionDenied);
    EXPECT_EQ(bytesOf(path), QByteArray("keep"));
}

TEST(TextFile, ExistingFileFoundWhateverTheCase) {
    const QString dir = folder();
    QDir(dir).mkdir("Sub");
    putBytes(dir + "/Sub/Sales.CUB", "x\r\n");
    EXPECT_EQ(readTextLines(dir + "/sub/sales.cub"), QStringList{"x"});
    // Writing reaches the existing file rather than making a second one.
    appendTextLine(dir + "/SUB/SALES.cub", "y");
    EXPECT_EQ(bytesOf(dir + "/Sub/Sales.CUB"), QByteArray("x\r\ny\r\n"));
    // A single entry, in its old spelling, shows that the append did not create a second file
    // beside it.
    EXPECT_EQ(QDir(dir + "/Sub").entryList(QDir::Files), QStringList{"Sales.CUB"});
    // A new file takes the spelling given, in the existing folder.
    writeTextLines(dir + "/SUB/New.txt", {"n"});
    EXPECT_TRUE(QFileInfo::exists(dir + "/Sub/New.txt"));
}

TEST(BinaryFile, WriteKeepsTheTailOfALongerFile) {
    const QString path = folder() + "/arch.bin";
    writeBinaryFile(path, QByteArray("0123456789"));
    {
        // Write mode starts at position 0 and does not truncate: "abc" replaces "012" and the
        // other seven bytes stay.
        BinaryFile out(path, BinaryFile::Write);
        EXPECT_EQ(out.position(), 0);
        out.write("abc");
        EXPECT_EQ(out.position(), 3);
        out.close();
    }
    EXPECT_EQ(bytesOf(path), QByteArray("abc3456789"));
}

TEST(BinaryFile, ReadKeepsPositionAndStopsAtTheEnd) {
    const QString path = folder() + "/r.bin";
    writeBinaryFile(path, QByteArray("\x01\x02\x03\x04\x05", 5));
    BinaryFile in(path, BinaryFile::Read);
    EXPECT_EQ(in.read(4), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(in.position(), 4);
    // Only one byte is left after the first four. Asking for two raises the error and consumes
    // nothing, so the last byte can still be read.
    EXPECT_EQ(errorNumberOf([&] { in.read(2); }), err::InputPastEndOfFile);
    EXPECT_EQ(in.position(), 4);
    EXPECT_EQ(in.read(1), QByteArray("\x05", 1));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(readBinaryFile(path).size(), 5);
}

TEST(TempFiles, NewFilesAreEmptyDistinctAndInTmpdir) {
    const QString a = newTempFile();
    const QString b = newTempFile();
    EXPECT_NE(a, b);
    for (const QString& p : {a, b}) {
        const QFileInfo info(p);
        EXPECT_TRUE(info.isFile()) << p.toStdString();
        EXPECT_EQ(info.size(), 0);
        EXPECT_EQ(info.absolutePath(), QFileInfo(qEnvironmentVariable("TMPDIR")).absoluteFilePath());
        EXPECT_TRUE(QRegularExpression("^vtt[0-9A-F]+\\.tmp$").match(info.fileName()).hasMatch())
            << info.fileName().toStdString();
    }
    // These files lie outside the test's own folder, so they are removed here.
    QFile::remove(a);
    QFile::remove(b);
}

TEST(TempFiles, MissingTemporaryFolderIsError76) {
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", (folder() + "/gone").toLocal8Bit());
    // The number is kept and compared only after `TMPDIR` is restored, so the changed value does
    // not outlast the call.
    const int number = errorNumberOf([] { newTempFile(); });
    qputenv("TMPDIR", saved);
    EXPECT_EQ(number, err::PathNotFound);
}
