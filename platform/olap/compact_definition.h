#pragma once
// A cube's definition without facts in a compact binary form of our own, for the definitions of
// server cubes kept on the person's disk (definition_cache.h): read back without SQLite and
// without a statement per row, each hierarchy's members as a few arrays and one block of texts.
//
//   const QByteArray bytes = compactDefinition(*data);      // data: a cube without its facts
//   std::shared_ptr<CubeData> again = readCompactDefinition(bytes);   // null: not a whole copy
//
// The form is checked whole (a mark, its version, its length and a digest of its bytes) before
// anything of it is read, and every number in it is checked against what it indexes: a damaged
// or foreign file reads as nothing, never as another cube.

#include "olap/cube_data.h"

#include <QByteArray>
#include <memory>

namespace vt::olap {

QByteArray compactDefinition(const CubeData& cube);
// The cube prepared as CubeData::load prepares one, with no facts; null when `bytes` is not a
// whole compact definition of this version.
std::shared_ptr<CubeData> readCompactDefinition(const QByteArray& bytes);

}  // namespace vt::olap
