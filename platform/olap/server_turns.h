#pragma once
// Waiting for a lock another session of the server holds: publishers of a catalog take turns, and
// a publish or a removal waits for a commit in progress on the cube it replaces (server_cubes.md,
// "Publishing").
//
//   execWaiting(pg, kTakeTurn, {id, "true"}, "the catalog 'Finance'", wait, context);

#include "olap/pg_connection.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vt::olap {

// How long to wait at most, and whom to tell for whom it waits.
struct LockWait {
    int seconds = 600;
    std::function<void(const QString&)> say;
};

// Runs a statement that may have to wait for a lock another session holds, as any statement runs
// (PgConnection::exec). After a second it says who holds the lock ("Waiting for ann (process
// 4242), who is publishing to the catalog 'Finance' since 10:42:07"; the time left out when the
// server does not tell it), again whenever that changes, and gives up after `wait.seconds` with the statement cancelled on the server: "Gave up
// after 30 s waiting for ann (process 4242), who is ...". `what` names what is waited for ("the
// catalog 'Finance'"). `say` is called on a thread of its own.
PgResult execWaiting(PgConnection& pg, const QByteArray& sql, const QStringList& params, const QString& what, const LockWait& wait,
                     const QString& context);

}  // namespace vt::olap
