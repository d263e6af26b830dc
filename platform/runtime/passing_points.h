#pragma once
// Named points of the operations that must leave their files whole wherever they stop or fail (a
// data entry commit, a load into a cube, each operation of the database layer): the operation says
// when it passes each point.
//
//   passPoint("commit", "committed");   // in the operation
//
// In the program passing a point does nothing. The tests watch the points (to stop the process
// there, or to raise an error the operation meets as any failure at that point): their library
// runtime/testing/point_watch.cpp defines passPoint again, and the linker takes that definition
// for every program that links it. The program's definition is a weak symbol for that reason.

#include <QString>

namespace vt {

void passPoint(const char* operation, const QString& point);

}  // namespace vt
