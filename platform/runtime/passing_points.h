#pragma once
// Named points of the operations that must leave their files whole wherever they stop or fail (a
// data entry commit, a load into a cube, each operation of the database layer): the operation says
// when it passes each point.
//
//   passPoint("commit", "committed");   // in the operation
//
// Passing a point tells the tests' watcher, when there is one (runtime/watcher.h: the program has
// none), which may stop the process there or raise an error the operation meets as any failure at
// that point.

#include <QString>

namespace vt {

void passPoint(const char* operation, const QString& point);

}  // namespace vt
