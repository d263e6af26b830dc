#pragma once
// Named points of the operations that must leave their files whole wherever they stop or fail (a
// data entry commit, a load into a cube, each operation of the database layer): the operation says
// when it passes each point. The watchers put in place are told (the program has none); one may
// stop the process there, or raise an error, which the operation meets as any failure at that
// point.
//
//   passPoint("commit", "committed");   // in the operation

#include <QString>

namespace vt {

class PointWatcher {
public:
    virtual ~PointWatcher() = default;
    virtual void passed(const QString& operation, const QString& point) = 0;
};

void passPoint(const char* operation, const QString& point);
// Puts a watcher in place (not owned) and takes it away again.
void addPointWatcher(PointWatcher* watcher);
void removePointWatcher(PointWatcher* watcher);

}  // namespace vt
