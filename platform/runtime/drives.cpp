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
    bool ready = true;
    QString folder;  // its current folder
};

struct DriveTable {
    std::vector<Drive> drives;
    QString current;
};

QString cleanRoot(const QString& root) { return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(toSlashes(root))); }

bool contains(const QString& root, const QString& path) {
    if (root == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

void fill(DriveTable& t) {
    t.drives.clear();
    t.drives.push_back(Drive{QStringLiteral("/"), true, QStringLiteral("/")});
    const QString configured = qEnvironmentVariable("VANTREL_DRIVES");
    QStringList roots;
    for (const QString& r : configured.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString root = cleanRoot(r);
        if (root != QLatin1String("/") && QFileInfo(root).isDir() && !roots.contains(root)) roots << root;
    }
    roots.sort();
    for (const QString& r : roots) t.drives.push_back(Drive{r, true, r});
    t.current = driveOf(QDir::currentPath());
}

DriveTable& table() {
    static DriveTable t = [] {
        DriveTable init;
        init.drives.push_back(Drive{QStringLiteral("/"), true, QStringLiteral("/")});
        init.current = QStringLiteral("/");
        return init;
    }();
    static bool filled = false;
    if (!filled) {
        filled = true;
        fill(t);
    }
    return t;
}

Drive* find(const QString& root) {
    const QString clean = cleanRoot(root);
    for (Drive& d : table().drives)
        if (d.root == clean) return &d;
    return nullptr;
}

[[noreturn]] void unavailable() {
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
    QString best = QStringLiteral("/");
    for (const Drive& d : table().drives)
        if (d.root.size() > best.size() && contains(d.root, path)) best = d.root;
    return best;
}

bool isDriveReady(const QString& root) {
    const Drive* d = find(root);
    return d && d->ready;
}

void checkDriveReady(const QString& absolutePath) {
    const Drive* d = find(driveOf(absolutePath));
    if (d && !d->ready) unavailable();
}

QString currentDrive() { return table().current; }

void setCurrentDrive(const QString& root) {
    Drive* d = find(root);
    if (!d || !d->ready) unavailable();
    DriveTable& t = table();
    if (Drive* cur = find(t.current)) cur->folder = QDir::currentPath();
    if (!QFileInfo(d->folder).isDir()) d->folder = d->root;
    if (!QDir::setCurrent(d->folder)) {
        setLastSystemError(errno ? errno : ENOENT);
        unavailable();
    }
    t.current = d->root;
}

QString currentFolder() { return QDir::currentPath(); }

QString currentFolderOf(const QString& root) {
    Drive* d = find(root);
    if (!d || !d->ready) unavailable();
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
    if (d->root == table().current && !QDir::setCurrent(found.path)) {
        setLastSystemError(errno ? errno : ENOENT);
        raiseError(err::PathNotFound);
    }
}

void addDrive(const QString& root, bool ready) {
    const QString clean = cleanRoot(root);
    if (Drive* d = find(clean)) {
        d->ready = ready;
        return;
    }
    auto& drives = table().drives;
    auto at = drives.begin() + 1;
    while (at != drives.end() && at->root < clean) ++at;
    drives.insert(at, Drive{clean, ready, clean});
}

void setDriveReady(const QString& root, bool ready) {
    if (Drive* d = find(root)) d->ready = ready;
}

void resetDrives() { fill(table()); }

}  // namespace vt
