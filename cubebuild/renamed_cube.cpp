/*
 * Carries a cube's files and store item over from an old name to a new one. Paths are composed
 * from the store's folder and the cube name, so names that are not plain file names are turned
 * away first.
 */
#include "cubebuild/renamed_cube.h"

#include "appstore/application_store.h"
#include "runtime/files.h"
#include "runtime/paths.h"

#include <QStringList>

namespace vt {

namespace {

constexpr int32_t kCubesType = 1;

QString folderOf(const QString& storePath) { return parentFolder(storePath) + QLatin1Char('/'); }

}  // namespace

QStringList renamedCubeFiles(const QString& storePath, const QString& oldName) {
    QStringList files;
    if (!isPlainFileName(oldName)) return files;
    for (const char* ending : {".CUB", ".VTF"}) {
        const QString file = folderOf(storePath) + oldName + QString::fromLatin1(ending);
        if (fileExists(file)) files << resolvePath(file);
    }
    return files;
}

bool carryOverRenamedCube(const QString& storePath, const QString& oldName, const QString& newName) {
    if (oldName.compare(newName, Qt::CaseInsensitive) == 0 || !isPlainFileName(oldName) || !isPlainFileName(newName))
        return false;
    const QString dir = folderOf(storePath);
    const QString oldCub = dir + oldName + QStringLiteral(".CUB");
    const QString oldFact = dir + oldName + QStringLiteral(".VTF");
    const QString newFact = dir + newName + QStringLiteral(".VTF");
    bool carried = false;
    if (fileExists(oldCub)) {
        deleteFile(oldCub);
        carried = true;
    }
    // With a fact database already under the new name, both databases stay and this step does not
    // count as carried.
    if (fileExists(oldFact) && !fileExists(newFact)) {
        renameFile(oldFact, newFact);
        carried = true;
    }
    // The store item goes last, so an error raised by the file steps leaves it in place.
    applicationStore store;
    if (store.deleteItem(storePath, oldName, kCubesType)) carried = true;
    return carried;
}

}  // namespace vt
