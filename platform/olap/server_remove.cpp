/*
 * Removes a published cube from its catalog in one transaction, holding the same turn on the
 * catalog that publishing takes. The outcome tells how far it got: nothing found, found but held
 * back by write-back entries, or removed. A failure within the transaction is rolled back and
 * raised again.
 */
#include "olap/server_cube.h"

#include "olap/olap_error.h"
#include "olap/server_catalog.h"
#include "olap/server_cube_objects.h"
#include "olap/server_rows.h"
#include "olap/server_turns.h"

namespace vt::olap {

RemoveOutcome removeCube(const QString& server, const QString& catalog, const QString& cube, const RemoveOptions& options) {
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("The cube %1 cannot be removed from the OLAP server '%2'").arg(cube, pg->server());
    RemoveOutcome outcome;
    const std::optional<ServerCatalog> target = findCatalog(*pg, catalog, context);
    if (!target) return outcome;
    pg->command("SET application_name = 'vantrel publish'", context);
    const bool may = hasCatalogRight(*pg, *target, CatalogRight::Publish, context);
    // Without the right, a missing cube gives the same empty outcome as it does with the right;
    // the refusal is raised only for a cube that is there.
    if (!may) {
        if (publishedCube(*pg, *target, cube, context)) raiseNoRight(*pg, target->name, CatalogRight::Publish);
        return outcome;
    }
    const LockWait wait{options.waitSeconds, options.say};
    pg->exec(kMarkTurn, {QString::number(target->id)}, context);
    pg->command("BEGIN", context);
    try {
        pg->command("SET LOCAL ROLE " + PgConnection::identifier(target->publishRole), context);
        execWaiting(*pg, kTakeTurn, {QString::number(target->id), QStringLiteral("true")}, QStringLiteral("the catalog '%1'").arg(target->name),
                    wait, context);
        // Looked up only once the turn is held, as a publish that had it before may have replaced
        // the cube under another number.
        const std::optional<PublishedCube> old = publishedCube(*pg, *target, cube, context);
        if (!old) {
            pg->command("ROLLBACK", context);
            return outcome;
        }
        outcome.found = true;
        const QByteArray writeback = cubeTableName(target->id, old->id, QStringLiteral("writeback"));
        if (tableExists(*pg, writeback, context)) {
            // No commit lands while the entries are counted.
            execWaiting(*pg, "LOCK TABLE " + writeback + " IN EXCLUSIVE MODE", {},
                        QStringLiteral("the write-back of the cube %1 in the catalog '%2'").arg(cube, target->name), wait, context);
            outcome.entries = pg->exec("SELECT count(*) FROM " + writeback, context).integer(0, 0);
        }
        // With 3 entries and no withEntries, the caller gets found true, entries 3 and removed
        // false; the rollback releases the turn and the table's lock.
        if (outcome.entries > 0 && !options.withEntries) {
            pg->command("ROLLBACK", context);
            return outcome;
        }
        pg->exec(kRemoveCube, {QString::number(target->id), QString::number(old->id)}, context);
        // The server delivers this only at the commit, so a rollback leaves listeners untold.
        pg->exec("SELECT pg_notify('vantrel_cubes', $1)", {QString::number(old->id)}, context);
        pg->command("COMMIT", context);
        outcome.removed = true;
    } catch (...) {
        pg->rollback();
        throw;
    }
    dropRetired(*pg, *target);
    return outcome;
}

// Removes the cube however many write-back entries it holds; false means that the catalog or the
// cube was not there.
bool removeFromServer(const QString& server, const QString& catalog, const QString& cube) {
    RemoveOptions options;
    options.withEntries = true;
    return removeCube(server, catalog, cube, options).removed;
}

}  // namespace vt::olap

