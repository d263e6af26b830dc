/*
 * Finds the real file behind a log path and judges whether a load may append to it. logTarget
 * first resolves the path through writtenPath and gives up when nothing could be made there; its
 * other tests then work on the resolved path, so a link or another spelling gets the same verdict
 * as the file itself. isApplicationFile judges by name first and reads the content only when the
 * name settles nothing.
 */
#include "log_target.h"

#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/paths.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace vt::dataimport {

namespace {

// More links than this in a row is a loop: nothing is opened through it.
constexpr int kMostLinks = 40;

}  // namespace

QString writtenPath(const QString& path) {
    PathLookup found;
    try {
        found = lookupPath(path);
    } catch (const VtError&) {
        return QString();
    }
    if (!found.folderExists || found.kind == PathKind::Folder) return QString();
    QString p = found.path;
    // Only the folder is made canonical, because canonicalFilePath gives an empty string for a
    // missing file. The last component is followed link by link instead: a link to a missing
    // /data/b.txt yields /data/b.txt on the second pass.
    for (int hop = 0; hop < kMostLinks; ++hop) {
        const QString folder = QFileInfo(parentFolder(p)).canonicalFilePath();
        if (folder.isEmpty()) return QString();
        p = joinPath(folder, lastComponent(p));
        const QFileInfo info(p);
        if (!info.isSymLink()) return info.isDir() ? QString() : p;
        p = info.symLinkTarget();
        if (p.isEmpty()) return QString();
    }
    return QString();
}

bool isApplicationFile(const QString& realPath) {
    static const QStringList kinds = {QStringLiteral("vts"), QStringLiteral("vtc"), QStringLiteral("cub"),
                                      QStringLiteral("vtf"), QStringLiteral("xls"), QStringLiteral("xlt"),
                                      QStringLiteral("xla"), QStringLiteral("vtt"), QStringLiteral("vtd"),
                                      QStringLiteral("ka3"), QStringLiteral("bus")};
    const QString name = lastComponent(realPath).toLower();
    if (kinds.contains(extensionOf(name))) return true;
    // The suffix comes after the extension, so "sales.vtf-journal" would slip past the list above.
    for (const char* sidecar : {"-journal", "-wal", "-shm"})
        if (name.endsWith(QLatin1String(sidecar))) return true;
    QFile file(realPath);
    if (!file.exists()) return false;
    // A file that cannot be read is not appended to either.
    if (!file.open(QIODevice::ReadOnly)) return true;
    // A zero byte in the first 4096 marks the file as not text; an empty file passes.
    return file.read(4096).contains('\0');
}

LogTarget logTarget(const QString& path, const QString& applicationFolder, const QString& inputFile) {
    LogTarget t;
    t.path = writtenPath(path);
    if (t.path.isEmpty()) return t;
    t.canBeMade = true;
    t.applicationFile = isApplicationFile(t.path);
    if (!inputFile.isEmpty()) {
        const QString input = writtenPath(inputFile);
        // Both stat calls need an existing file, so a log not yet made can match the input by path
        // alone.
        struct stat a {}, b {};
        // One file under two names (a hard link) is the same file too.
        t.inputFile = !input.isEmpty() && (input == t.path || (::stat(QFile::encodeName(input).constData(), &a) == 0 &&
                                                               ::stat(QFile::encodeName(t.path).constData(), &b) == 0 &&
                                                               a.st_dev == b.st_dev && a.st_ino == b.st_ino));
    }
    QString folder = applicationFolder.isEmpty() ? QString() : QFileInfo(toSlashes(applicationFolder)).canonicalFilePath();
    if (!folder.isEmpty()) {
        // The closing slash keeps /data/store2/log.txt from counting as inside /data/store.
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        t.inside = t.path.startsWith(folder);
    }
    return t;
}

}  // namespace vt::dataimport
