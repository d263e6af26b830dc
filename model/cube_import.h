#pragma once
// Building a cube model from a cube of an OLAP server or a local cube file (Cube::loadFromCube),
// and the recently used servers it keeps in the registry (HKCU "Software\Vantrel\Quillfold\Servers":
// "numServers" and "server1" ... "serverN", texts).
//
// The import reads the cube through the OLAP store library and adds a Dimension, Hierarchy, level
// and Member for every dimension, hierarchy, level and member it finds; member properties, measure
// settings and calculations are not read. With the dialog, frmLoadCube asks for a server or a cube
// file and a provider, then frmSelectCube for a catalog and a cube.

#include "model/model_types.h"
#include "olap/k_connection.h"

#include <QString>
#include <QStringList>

namespace vt::model {

// The connection of the import in progress (nothing between imports).
olap::KConnectionRef& importConnection();

// The recent servers as stored: values 1 to numServers, empty for a missing one.
QStringList recentServers();
// Moves `server` to the end of the list (each text kept once, its last occurrence, case mattering)
// and writes the list back; values numbered above the new count are left as they were.
void rememberServer(const QString& server);

// Records the server, connects importConnection to it or opens the cube file it names, and with
// showDialog shows frmSelectCube for pCube. A failure is told in a message and nothing else happens.
void loginToCube(const CubeRef& pCube, const QString& server, const QString& provider, bool showDialog);
// Adds the chosen cube's dimensions to pCube and raises its cubFileCreateFinished. An empty name
// takes the first catalog or cube; a name that matches none is told in a message and nothing is
// imported.
void createCubeFromCub(const CubeRef& pCube, const QString& cubeName, const QString& catalogName);
// "All" for "(All)", any other text unchanged.
QString createValidName(const QString& aName);

}  // namespace vt::model
