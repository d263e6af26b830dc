/*
 * Answers path questions from one process-wide table of root folders, each with a remembered
 * folder. Lookups go through table(), which refills the vector when the environment value differs
 * from the last one read. driveOf() picks a root by comparing text alone, and readiness is a
 * separate look at the disk. For the current drive the process's working folder is what counts;
 * its stored folder is brought up to date when setCurrentDrive() leaves it.
 */
#include "runtime/drives.h"

#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/paths.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <vector>

namespace vt {

namespace {

struct Drive {
    QString root;
    QString folder;  // its current folder
    // Ready while its root folder is there: "/" always; a removable medium's mount point only while
    // the medium is in.
    bool ready() const { return root == QLatin1String("/") || QFileInfo(root).isDir(); }
};

struct DriveTable {
    std::vector<Drive> drives;
    QString current;
    QString configured;  // VANTREL_DRIVES as last read
};

QString cleanRoot(const QString& root) { return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(toSlashes(root))); }

// The slash added to the root keeps "/media/usb" from claiming "/media/usb2/x". "/" is handled
// apart because adding a slash to it would ask for "//".
bool contains(const QString& root, const QString& path) {
    if (root == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// The drives of VANTREL_DRIVES; a drive still named keeps its current folder.
void fill(DriveTable& t, const QString& configured) {
    std::vector<Drive> old;
    old.swap(t.drives);
    t.configured = configured;
    QStringList roots;
    for (const QString& r : configured.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString root = cleanRoot(r);
        // "/" is dropped here because it is put in front after sorting, and a root named twice
        // counts once: "/media/b:/:/media/a/:/media/b" gives "/", "/media/a", "/media/b".
        if (root != QLatin1String("/") && !roots.contains(root)) roots << root;
    }
    roots.sort();
    roots.prepend(QStringLiteral("/"));
    for (const QString& r : roots) {
        QString folder = r;
        for (const Drive& d : old)
            if (d.root == r) folder = d.folder;
        t.drives.push_back(Drive{r, folder});
    }
    t.current = QStringLiteral("/");
    // driveOf() calls table() again. That call does not fill a second time because t.configured
    // already holds the new value, so it must be set before this line.
    t.current = driveOf(QDir::currentPath());
}

// The table, read again whenever VANTREL_DRIVES changed.
DriveTable& table() {
    static DriveTable t = [] {
        DriveTable init;
        init.drives.push_back(Drive{QStringLiteral("/"), QStringLiteral("/")});
        init.current = QStringLiteral("/");
        init.configured = QStringLiteral("\n");  // no value read yet
        return init;
    }();
    if (const QString configured = qEnvironmentVariable("VANTREL_DRIVES"); configured != t.configured) fill(t, configured);
    return t;
}

Drive* find(const QString& root) {
    // The root is cleaned the same way as in fill(), so "/media/a/" finds "/media/a". A folder
    // inside a drive is not a root and gives null.
    const QString clean = cleanRoot(root);
    for (Drive& d : table().drives)
        if (d.root == clean) return &d;
    return nullptr;
}

[[noreturn]] void unavailable() {
    // The code must be set before raising, since the error object copies it when it is built.
    setLastSystemError(ENOMEDIUM);
    raiseError(err::DeviceUnavailable);
}

}  // namespace

QStringList driveRoots() {
    QStringList out;
    for (const Drive& d : table().drives) out << d.root;
    return out;
}

QString driveOf(const QString& absolutePath) {
    const QString path = toSlashes(absolutePath);
    // "/" is the answer when no longer root fits. With drives "/media" and "/media/usb",
    // "/media/usb/x" first gives "/media", then the longer "/media/usb".
    QString best = QStringLiteral("/");
    for (const Drive& d : table().drives)
        if (d.root.size() > best.size() && contains(d.root, path)) best = d.root;
    return best;
}

bool isDriveReady(const QString& root) {
    const Drive* d = find(root);
    return d && d->ready();
}

void checkDriveReady(const QString& absolutePath) {
    const Drive* d = find(driveOf(absolutePath));
    if (d && !d->ready()) unavailable();
}

QString currentDrive() { return table().current; }

void setCurrentDrive(const QString& root) {
    Drive* d = find(root);
    if (!d || !d->ready()) unavailable();
    DriveTable& t = table();
    // The working folder is saved for the drive being left, so coming back to it returns to the
    // same place.
    if (Drive* cur = find(t.current)) cur->folder = QDir::currentPath();
    // The remembered folder may have gone since, for instance with another medium in; the root is
    // then used instead.
    if (!QFileInfo(d->folder).isDir()) d->folder = d->root;
    if (!QDir::setCurrent(d->folder)) {
        setLastSystemError(errno ? errno : ENOENT);
        unavailable();
    }
    // Set only after the working folder has moved, so a failure above leaves the old drive
    // current.
    t.current = d->root;
}

QString currentFolder() { return QDir::currentPath(); }

QString currentFolderOf(const QString& root) {
    Drive* d = find(root);
    if (!d || !d->ready()) unavailable();
    if (d->root == table().current) return QDir::currentPath();
    return d->folder;
}

void setCurrentFolder(const QString& path) {
    const PathLookup found = lookupPath(path);
    if (found.kind != PathKind::Folder) {
        setLastSystemError(found.kind == PathKind::File ? ENOTDIR : ENOENT);
        raiseError(err::PathNotFound);
    }
    Drive* d = find(driveOf(found.path));
    if (!d) raiseError(err::PathNotFound);
    d->folder = found.path;
    // A folder on another drive is only remembered: with "/" current, choosing "/media/usb/x" on
    // drive "/media/usb" leaves the working folder alone until setCurrentDrive() goes there.
    if (d->root == table().current && !QDir::setCurrent(found.path)) {
        setLastSystemError(errno ? errno : ENOENT);
        raiseError(err::PathNotFound);
    }
}

}  // namespace vt
