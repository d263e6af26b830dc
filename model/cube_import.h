#pragma once
// Building a cube model from a cube of an OLAP server or a local cube file (Cube::loadFromCube);
// the server it reaches is remembered among the recent servers (recent_servers.h).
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
