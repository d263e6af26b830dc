#pragma once
// Building a local cube file from the two statements and a fact database:
//   1. the statements are read (CREATE CUBE, INSERT INTO) and every calculation is checked;
//   2. the members of each hierarchy come from its table, row by row, as the query's columns name
//      them (so members without facts are there too);
//   3. the query runs on a read-only connection to the fact database; each row becomes one fact;
//   4. the cube is written to a new file beside the target, which then replaces the target.
// Any problem raises the layer's error with a description that names the statement part at fault;
// the target is then left as it was.

#include "olap/cube_data.h"

#include <QString>
#include <memory>

namespace vt::olap {

struct BuildRequest {
    QString cubePath;      // the file to create or replace
    QString factDatabase;  // the SQLite fact database the query runs in
    QString createCube;    // "CREATE CUBE [..] (..)"
    QString insertInto;    // "INSERT INTO [..] (..) SELECT .."
    QString userName;      // recorded as the cube's updated-by
};

// Builds the cube and returns it as it was written.
std::shared_ptr<const CubeData> buildCube(const BuildRequest& request);

}  // namespace vt::olap
