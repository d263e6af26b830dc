#pragma once
// OLAP servers as folders: a named server is the folder "olap-servers/<server>" under VANTREL_HOME
// (else ~/.local/share/vantrel), each sub-folder a catalog, each cube file in it a server cube.
// Server, catalog and cube names compare without regard to case.
//
//   publishCube("/apps/Sales.CUB", "Finance", "Budgets", true);   // fixtures and set-up
//   QString folder = serverFolder("FINANCE");                      // ".../olap-servers/Finance"

#include <QDateTime>
#include <QString>
#include <optional>

namespace vt::olap {

// The folder that holds the servers.
QString serversFolder();
// The folder of a named server, found without regard to case; empty when there is none (or the
// name is not a plain folder name).
QString serverFolder(const QString& server);

// What a cube file says of itself, read without loading the cube.
struct CubeFileInfo {
    QString cubeName;
    QString description;
    QDateTime created, updated;
    QString updatedBy;
    bool writeEnabled = false;
};
// Raises "The file <path> is not a cube file" for any other file.
CubeFileInfo readCubeFileInfo(const QString& path);

// Copies a built cube file into a catalog of a server (both made when missing) as "<cube>.cub",
// replacing a cube of that name, and sets its write-enabled flag. A write-enabled cube gets an empty
// write-back table unless `withWritebackTable` is false (a fixture for the missing-table case).
// Server and catalog names must be plain folder names. Answers the new file's path.
QString publishCube(const QString& cubeFile, const QString& server, const QString& catalog, bool writeEnabled,
                    bool withWritebackTable = true);

}  // namespace vt::olap
