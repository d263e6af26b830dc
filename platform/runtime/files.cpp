/*
 * Resolves paths without regard to letter case and carries out file and folder operations on the
 * result. The public operations first get a PathLookup, which tells the on-disk spelling, the
 * kind, and whether the containing folder exists; they choose their error from it before touching
 * the disk. Failures go through fail(), which records a system code and raises the numbered error.
 * Checks and operations are separate steps, so the system calls' own results are still examined
 * afterwards.
 */
#include "runtime/files.h"

#include "runtime/drives.h"
#include "runtime/error.h"
#include "runtime/heldfiles.h"
#include "runtime/numtext.h"
#include "runtime/paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace vt {

namespace {

// Sets the code before raising, because the error object copies it on construction.
[[noreturn]] void fail(int32_t number, int systemError) {
    setLastSystemError(systemError);
    raiseError(number);
}

// stat() follows links: a link to a folder counts as a folder, and a dangling link as missing.
bool statPath(const QString& path, struct stat& st) {
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// Whatever is not a folder counts as a file, devices and pipes included.
PathKind kindOf(const struct stat& st) { return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File; }

bool isRoot(const QString& path) { return path == QLatin1String("/"); }

QString childPath(const QString& folder, const QString& name) {
    return isRoot(folder) ? folder + name : folder + QLatin1Char('/') + name;
}

// The entry of `folder` named `name` without regard to case: the first in sorted order, empty when
// none. (An exact match has been tried before.)
QString matchInFolder(const QString& folder, const QString& name) {
    const QString folded = foldCase(name);
    QStringList found;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QString& e : entries)
        if (foldCase(e) == folded) found << e;
    if (found.isEmpty()) return QString();
    // Folder listings come in no fixed order. Sorting makes the choice repeatable: with "Data" and
    // "DATA" on disk, "data" finds "DATA", as capitals sort first.
    std::sort(found.begin(), found.end());
    return found.first();
}

// lookupPath without the character check.
PathLookup lookupUnchecked(const QString& path) {
    QString p = toSlashes(path);
    if (!p.startsWith(QLatin1Char('/'))) p = QDir::currentPath() + QLatin1Char('/') + p;
    p = QDir::cleanPath(p);
    // Checked before looking at the disk, so that a path on an absent medium raises 68 instead of
    // passing for a missing file.
    checkDriveReady(p);

    struct stat st {};
    // An exact spelling is settled by one call, without listing folders.
    if (statPath(p, st)) return PathLookup{p, kindOf(st), true};

    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString done = QStringLiteral("/");
    // Walks down one component at a time, correcting the spelling on the way. With only "/data/in"
    // on disk, "/Data/In/a.txt" becomes "/data", "/data/in", then stops at the missing last part:
    // the result is "/data/in/a.txt", Missing, with folderExists true. If "in" were missing as
    // well, the result would be "/data/In/a.txt" with folderExists false.
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        QString next = childPath(done, parts[i]);
        bool exists = statPath(next, st);
        if (!exists) {
            const QString match = matchInFolder(done, parts[i]);
            if (!match.isEmpty()) {
                next = childPath(done, match);
                exists = statPath(next, st);
            }
        }
        if (!exists) {
            // From the first missing component on, the spelling given is kept, so a new file gets
            // the name the caller wrote.
            QString rest = parts.mid(i).join(QLatin1Char('/'));
            return PathLookup{childPath(done, rest), PathKind::Missing, last};
        }
        if (last) return PathLookup{next, kindOf(st), true};
        if (!S_ISDIR(st.st_mode)) {
            // a file where a folder is needed: the rest cannot exist
            return PathLookup{childPath(next, parts.mid(i + 1).join(QLatin1Char('/'))), PathKind::Missing, false};
        }
        done = next;
    }
    // Reached only when there are no components, that is for "/" itself.
    return PathLookup{done, PathKind::Folder, true};
}

// Looks at the owner's write bit alone, not at whether this process may write. A path that cannot
// be examined counts as not read-only.
bool readOnlyMode(const QString& path) {
    struct stat st {};
    return statPath(path, st) && (st.st_mode & S_IWUSR) == 0;
}

// Case-insensitive wildcard match of a name against one pattern ("*" any run, "?" one character).
bool wildcardMatch(const QString& name, const QString& pattern) {
    // starP is the last "*" met and starN the place in the name where the text after it is being
    // tried. On a mismatch that star takes one more character and matching resumes behind it. For
    // "abab" against "*ab", the first "ab" uses up the pattern with text left, so the star grows
    // to "ab" and the second "ab" matches. Characters are compared exactly; dirList() folds the
    // case of both sides first.
    int n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) ++p;
    // Leftover stars match an empty run; other leftovers mean the name is too short, as with "ab"
    // against "ab?".
    return p == pattern.size();
}

// ";" counts too, because it separates patterns: "a.txt;b.txt" has to go through the listing, not
// a lookup of one name.
bool hasWildcard(const QString& text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?')) || text.contains(QLatin1Char(';'));
}

bool hiddenName(const QString& name) {
    return name.startsWith(QLatin1Char('.')) && name != QLatin1String(".") && name != QLatin1String("..");
}

// The attributes only add folders and dot names to the result; plain files are listed whatever
// they are.
bool wanted(const QString& name, PathKind kind, int attributes) {
    if (kind == PathKind::Folder && !(attributes & dirFolders)) return false;
    if (hiddenName(name) && !(attributes & dirHidden)) return false;
    return true;
}

// Returns the bytes copied, or -1 when a read fails or a write takes less than it was given. The
// caller then reads errno for the reason.
int64_t copyBytes(QFile& from, QSaveFile& to) {
    char buffer[65536];
    int64_t total = 0;
    for (;;) {
        const qint64 got = from.read(buffer, sizeof buffer);
        if (got < 0) return -1;
        if (got == 0) return total;
        if (to.write(buffer, got) != got) return -1;
        total += got;
    }
}

// Some failures leave errno at 0; the fallback keeps the recorded code from looking like success.
int errorOr(int fallback) { return errno != 0 ? errno : fallback; }

}  // namespace

void checkPathCharacters(const QString& path, bool wildcardsInName) {
    if (path.isEmpty()) fail(err::BadFileName, EINVAL);
    int lastSep = -1;
    for (int i = path.size() - 1; i >= 0; --i)
        if (isPathSeparator(path[i])) {
            lastSep = i;
            break;
        }
    for (int i = 0; i < path.size(); ++i) {
        const char16_t u = path[i].unicode();
        bool refused = u < 32 || u == '<' || u == '>' || u == '"' || u == '|';
        if (u == '*' || u == '?') refused = !(wildcardsInName && i > lastSep);
        if (refused) fail(err::BadFileName, EINVAL);
    }
}

PathLookup lookupPath(const QString& path) {
    checkPathCharacters(path);
    return lookupUnchecked(path);
}

QString resolvePath(const QString& path) { return lookupPath(path).path; }

QString existingFileForReading(const QString& path) {
    const PathLookup found = lookupPath(path);
    // The folder is tested first, so a missing folder gives 76 and only a missing file in an
    // existing folder gives 53.
    if (!found.folderExists) fail(err::PathNotFound, ENOENT);
    if (found.kind == PathKind::Missing) fail(err::FileNotFound, ENOENT);
    if (found.kind == PathKind::Folder) fail(err::PathFileAccessError, EISDIR);
    return found.path;
}

QString fileForWriting(const QString& path) {
    const PathLookup found = lookupPath(path);
    if (!found.folderExists) fail(err::PathNotFound, ENOENT);
    if (found.kind == PathKind::Folder) fail(err::PathFileAccessError, EISDIR);
    // A missing file is no error here: its path comes back so that the caller can create it.
    if (found.kind == PathKind::File) {
        if (readOnlyMode(found.path)) fail(err::PermissionDenied, EACCES);
        if (isHeld(found.path)) fail(err::PermissionDenied, EBUSY);
    }
    return found.path;
}

// Errors from the lookup, such as a refused name or a drive that is not ready, also read as false.
bool fileExists(const QString& path) {
    try {
        return lookupPath(path).kind == PathKind::File;
    } catch (const VtError&) {
        return false;
    }
}

bool folderExists(const QString& path) {
    try {
        return lookupPath(path).kind == PathKind::Folder;
    } catch (const VtError&) {
        return false;
    }
}

QStringList dirList(const QString& pattern, int attributes) {
    QString p = pattern.isEmpty() ? QStringLiteral("*") : toSlashes(pattern);
    checkPathCharacters(p, true);
    QString name = lastComponent(p);
    QString folderText = p.left(p.size() - name.size());
    if (name.isEmpty()) name = QStringLiteral("*");
    if (folderText.isEmpty()) folderText = QStringLiteral(".");

    const PathLookup folder = lookupUnchecked(folderText);
    // A missing folder gives an empty list, but a drive that is not ready still raises 68 from the
    // lookup.
    if (folder.kind != PathKind::Folder) return {};

    if (!hasWildcard(name)) {
        const PathLookup entry = lookupUnchecked(childPath(folder.path, name));
        if (entry.kind == PathKind::Missing) return {};
        // The name is returned as spelled on disk, which may differ from the pattern in case.
        const QString onDisk = lastComponent(entry.path);
        return wanted(onDisk, entry.kind, attributes) ? QStringList{onDisk} : QStringList{};
    }

    QStringList patterns;
    for (const QString& part : name.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = trimSpaces(part);
        if (t.isEmpty()) continue;
        // "*.*" has to match names without a dot as well, so it becomes "*". A name made only of
        // ";" leaves no patterns and matches nothing.
        patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : foldCase(t));
    }
    auto matches = [&](const QString& entryName) {
        const QString folded = foldCase(entryName);
        return std::any_of(patterns.begin(), patterns.end(),
                           [&](const QString& pat) { return wildcardMatch(folded, pat); });
    };

    QStringList out;
    QDir dir(folder.path);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::NoSort);
    for (const QString& e : entries) {
        if (!matches(e)) continue;
        struct stat st {};
        if (!statPath(childPath(folder.path, e), st)) continue;  // a dangling link
        if (wanted(e, kindOf(st), attributes)) out << e;
    }
    // The listing above leaves out "." and "..", so they are added here when folders are wanted. A
    // drive's root gets neither; there driveOf() returns the folder itself.
    if ((attributes & dirFolders) && driveOf(folder.path) != folder.path) {
        for (const char* dot : {".", ".."})
            if (matches(dot)) out << dot;
    }
    // Names differing only in case are ordered by exact comparison, so the result does not depend
    // on the order of the listing.
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return out;
}

void makeFolder(const QString& path) {
    const PathLookup found = lookupPath(path);
    if (found.kind != PathKind::Missing) fail(err::PathFileAccessError, EEXIST);
    // Just the last component is created; missing parents are an error.
    if (!found.folderExists) fail(err::PathNotFound, ENOENT);
    if (::mkdir(QFile::encodeName(found.path).constData(), 0777) != 0) fail(err::PathFileAccessError, errorOr(EIO));
}

void deleteFile(const QString& path) {
    const PathLookup found = lookupPath(path);
    if (!found.folderExists) fail(err::PathNotFound, ENOENT);
    if (found.kind != PathKind::File) fail(err::FileNotFound, found.kind == PathKind::Folder ? EISDIR : ENOENT);
    if (isHeld(found.path)) fail(err::PathFileAccessError, EBUSY);
    // unlink() needs write access to the folder, not the file, so a read-only file would be
    // deleted without this check. Held and read-only files give 75 here, where fileForWriting()
    // gives 70.
    if (readOnlyMode(found.path)) fail(err::PathFileAccessError, EACCES);
    if (::unlink(QFile::encodeName(found.path).constData()) != 0) {
        const int e = errorOr(EIO);
        fail(e == ENOENT ? err::FileNotFound : err::PathFileAccessError, e);
    }
}

void renameFile(const QString& from, const QString& to) {
    const PathLookup source = lookupPath(from);
    if (!source.folderExists) fail(err::PathNotFound, ENOENT);
    if (source.kind == PathKind::Missing) fail(err::FileNotFound, ENOENT);
    const PathLookup target = lookupPath(to);
    if (!target.folderExists) fail(err::PathNotFound, ENOENT);
    // The target takes the spelling given for its last component.
    const QString targetPath = childPath(parentFolder(target.path), lastComponent(toSlashes(to)));
    if (target.kind != PathKind::Missing) {
        struct stat a {}, b {};
        // Allows a rename that changes only letter case. For "/d/a.txt" to "/d/A.txt" the lookup
        // finds the source itself as target, while targetPath keeps the new spelling. Device and
        // inode alone would also match a hard link elsewhere, so folder and name are compared too.
        const bool sameEntry = statPath(source.path, a) && statPath(target.path, b) && a.st_dev == b.st_dev &&
                               a.st_ino == b.st_ino && parentFolder(source.path) == parentFolder(target.path) &&
                               equalsNoCase(lastComponent(source.path), lastComponent(target.path));
        if (!sameEntry) fail(err::FileAlreadyExists, EEXIST);
        if (targetPath == source.path) return;
    }
    if (source.kind == PathKind::File && isHeld(source.path)) fail(err::PathFileAccessError, EBUSY);

    // rename() silently replaces an existing file, which is why an existing target has been
    // refused above.
    if (::rename(QFile::encodeName(source.path).constData(), QFile::encodeName(targetPath).constData()) == 0) return;
    const int e = errorOr(EIO);
    // A rename cannot cross file systems, so a file is copied and its source then removed. If
    // copyFile() raises, the source is still in place. A folder is not moved this way and ends in
    // 75 below.
    if (e == EXDEV && source.kind == PathKind::File) {
        copyFile(source.path, targetPath);
        if (::unlink(QFile::encodeName(source.path).constData()) != 0) {
            // The code is kept before the second unlink can change errno. Removing the copy leaves
            // just the source, as before the call.
            const int u = errorOr(EIO);
            ::unlink(QFile::encodeName(targetPath).constData());
            fail(err::PathFileAccessError, u);
        }
        return;
    }
    if (e == ENOENT) fail(err::FileNotFound, e);
    if (e == EEXIST || e == ENOTEMPTY) fail(err::FileAlreadyExists, e);
    fail(err::PathFileAccessError, e);
}

void copyFile(const QString& from, const QString& to) {
    const PathLookup source = lookupPath(from);
    if (!source.folderExists) fail(err::PathNotFound, ENOENT);
    if (source.kind != PathKind::File) fail(err::FileNotFound, source.kind == PathKind::Folder ? EISDIR : ENOENT);
    const PathLookup target = lookupPath(to);
    if (!target.folderExists) fail(err::PathNotFound, ENOENT);
    if (target.kind == PathKind::Folder) fail(err::PathFileAccessError, EISDIR);
    if (target.kind == PathKind::File) {
        if (isHeld(target.path)) fail(err::PermissionDenied, EBUSY);
        if (readOnlyMode(target.path)) fail(err::PermissionDenied, EACCES);
    }

    QFile in(source.path);
    errno = 0;
    if (!in.open(QIODevice::ReadOnly)) fail(err::PermissionDenied, errorOr(EACCES));
    QSaveFile out(target.path);
    // The new bytes go to a temporary file that takes the target's place on commit(), so a failed
    // copy leaves the old target whole. The fallback would write straight into the target and lose
    // that.
    out.setDirectWriteFallback(false);
    errno = 0;
    if (!out.open(QIODevice::WriteOnly)) fail(err::PermissionDenied, errorOr(EACCES));
    if (copyBytes(in, out) < 0) {
        // Taken before cancelWriting(), which may change errno.
        const int e = errorOr(EIO);
        out.cancelWriting();
        fail(e == ENOSPC ? 61 : err::PathFileAccessError, e);
    }
    if (!out.commit()) {
        const int e = errorOr(EIO);
        fail(e == ENOSPC ? 61 : err::PathFileAccessError, e);
    }
    // The replaced file does not take the source's permissions by itself, so they are copied last;
    // a read-only source gives a read-only copy.
    QFile::setPermissions(target.path, in.permissions());
}

bool isReadOnly(const QString& path) {
    const PathLookup found = lookupPath(path);
    if (found.kind == PathKind::Missing) fail(err::FileNotFound, ENOENT);
    return readOnlyMode(found.path);
}

void setReadOnly(const QString& path, bool readOnly) {
    const PathLookup found = lookupPath(path);
    if (found.kind == PathKind::Missing) fail(err::FileNotFound, ENOENT);
    struct stat st {};
    if (!statPath(found.path, st)) fail(err::FileNotFound, errorOr(ENOENT));
    // Setting clears the write bit for owner, group and others, while clearing gives it back to
    // the owner alone: 0664 becomes 0444, then 0644.
    const mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    // The mask drops the file type bits that stat() reports along with the permissions.
    if (::chmod(QFile::encodeName(found.path).constData(), mode & 07777) != 0)
        fail(err::PathFileAccessError, errorOr(EPERM));
}

}  // namespace vt
