#pragma once
// The CREATE CUBE statement the cube builder writes, read into a cube definition.
//
//   CubeDef def = parseCreateCube("CREATE CUBE [Sales] (DIMENSION [Product], LEVEL [Item], "
//                                 "MEASURE [Amount] FUNCTION SUM)");

#include "olap/cube_schema.h"

namespace vt::olap {

// Raises the layer's error, naming the line and the text near the fault, for anything that is not
// a valid statement; the definition it returns has at least one dimension with levels and one
// measure, and unique names.
CubeDef parseCreateCube(const QString& statement);

}  // namespace vt::olap
