#include "olap/server_cube.h"

#include "olap/cube_file.h"
#include "olap/definition_image.h"
#include "olap/k_cube_core.h"
#include "olap/olap_error.h"
#include "olap/server_catalog.h"
#include "olap/server_cube_objects.h"
#include "olap/server_rows.h"
#include "olap/server_turns.h"
#include "olap/writeback_store.h"

#include <future>
#include <map>

namespace vt::olap {

namespace {

// Carries the committed write-back of the cube being replaced over to the new one: entries whose
// cell the new cube has (its members and measure by unique name) are written there in their
// order, with their user, time and commit id; the others are kept aside in vantrel.kept_entries.
// The old table is locked first, so that no commit lands in it meanwhile.
void carryOver(PgConnection& pg, const std::shared_ptr<const CubeData>& cube, const ServerCatalog& catalog, const PublishedCube& old,
               int64_t id, bool writeEnabled, const LockWait& wait, PublishOutcome& outcome, const QString& context) {
    const QByteArray oldTable = cubeTableName(catalog.id, old.id, QStringLiteral("writeback"));
    if (!tableExists(pg, oldTable, context)) return;
    execWaiting(pg, "LOCK TABLE " + oldTable + " IN EXCLUSIVE MODE", {},
                QStringLiteral("the write-back of the cube %1 in the catalog '%2'").arg(cube->def.name, catalog.name), wait, context);
    const PgResult r = pg.execBinaryAnswer(QByteArray("SELECT ") + kWritebackColumns + " FROM " + oldTable + " ORDER BY id", {}, context);
    if (r.rows() == 0) return;
    std::shared_ptr<KCubeCore> core = KCubeCore::over(cube, QString());
    QStringList carried;
    std::map<QString, QStringList> kept;  // by reason
    for (int i = 0; i < r.rows(); ++i) {
        const ServerCube::WritebackRow w = writebackRowOf(r, i);
        KeptEntry e{w.id, w.tuple, w.method, w.value, w.user, w.written, QString()};
        WritebackEntry resolved;
        if (!writeEnabled)
            e.reason = QStringLiteral("the new cube is not write-enabled");
        else if (!e.value || !writebackEntryOf(*core, e.tuple, e.method, *e.value, resolved))
            e.reason = QStringLiteral("the new cube has no such cell");
        if (e.reason.isEmpty()) {
            carried << QString::number(e.entry);
            continue;
        }
        kept[e.reason] << QString::number(e.entry);
        outcome.kept.push_back(std::move(e));
    }
    if (!carried.isEmpty()) {
        pg.exec("INSERT INTO " + cubeTableName(catalog.id, id, QStringLiteral("writeback")) +
                    "(commit_id, tuple, method, value, user_name, written) "
                    "SELECT commit_id, tuple, method, value, user_name, written FROM " +
                    oldTable + " WHERE id = ANY($1::bigint[]) ORDER BY id",
                {QLatin1Char('{') + carried.join(QLatin1Char(',')) + QLatin1Char('}')}, context);
        outcome.carried = carried.size();
    }
    for (const auto& [reason, ids] : kept)
        pg.exec(kKeepEntries,
                {QString::number(catalog.id), QString::number(old.id), cube->def.name, QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}'),
                 reason},
                context);
}

}  // namespace

PublishOutcome publishCube(const QString& cubeFile, const QString& server, const QString& catalog, const PublishOptions& options) {
    if (catalog.trimmed().isEmpty()) raiseOlap(QStringLiteral("No catalog was named"));
    refuseControlCharacters(QStringLiteral("catalog"), catalog);
    auto step = [&](const QString& what) {
        if (options.progress) options.progress(what, 0, 0);
    };
    // The definition, the cube file without its facts, is made from the file while the cube is
    // read; the facts stay in the file: they stream from it to the server.
    std::shared_future<QByteArray> definition =
        std::async(std::launch::async, [cubeFile] { return definitionImage(cubeFile, QStringLiteral("The cube file %1 cannot be read").arg(cubeFile)); })
            .share();
    // The server is reached while the cube is read.
    std::future<std::shared_ptr<PgConnection>> connecting = std::async(std::launch::async, [server] { return PgConnection::open(server); });
    step(QStringLiteral("Reading the cube"));
    const auto cube = loadCubeDefinition(cubeFile);
    refuseControlCharacters(QStringLiteral("cube"), cube->def.name);
    const bool writeEnabled = options.writeEnabled;
    step(QStringLiteral("Taking the catalog's turn"));
    auto pg = connecting.get();
    const QString context = QStringLiteral("The cube %1 cannot be published to the OLAP server '%2'").arg(cube->def.name, pg->server());
    // Other publishers waiting for this one are told what it does.
    pg->command("SET application_name = 'vantrel publish'", context);
    const ServerCatalog target = makeCatalog(*pg, catalog, context);
    if (!hasCatalogRight(*pg, target, CatalogRight::Publish, context)) raiseNoRight(*pg, target.name, CatalogRight::Publish);
    const LockWait wait{options.waitSeconds, options.say};
    PublishOutcome outcome;

    int64_t id = 0;
    bool committing = false;
    // Those who wait for the turn are told since when this publish has it.
    pg->exec(kMarkTurn, {QString::number(target.id)}, context);
    pg->command("BEGIN", context);
    try {
        // Everything the publish makes belongs to the catalog's publishers, so that any of them can
        // replace or remove it; they take turns by locking the catalog's row, which no one else may.
        pg->command("SET LOCAL ROLE " + PgConnection::identifier(target.publishRole), context);
        execWaiting(*pg, kTakeTurn, {QString::number(target.id), QStringLiteral("true")}, QStringLiteral("the catalog '%1'").arg(target.name), wait,
                    context);
        // The cube it replaces stays published, and its tables readable, until the commit.
        const std::optional<PublishedCube> old = publishedCube(*pg, target, cube->def.name, context);
        outcome.replaced = old.has_value();
        // The number is the catalog's; the tables made for it on connections of their own are not
        // taken for what a publish that was cut off left behind (dropRetired) while this publish
        // holds the turn.
        id = pg->exec(kClaimCubeNumber, {QString::number(target.id)}, context).integer(0, 0);
        const CubeObjects objects(target.id, id, *cube);
        // The names of the write-back's cells are made from the cube while the definition is sent.
        std::future<QByteArray> cellNames;
        if (writeEnabled) cellNames = std::async(std::launch::async, [cube] { return cellNameRows(cube); });
        // Members, facts and aggregations (server_tables.h); beside the facts, on a connection of
        // its own, the definition and the write-back's objects.
        const BesideFacts beside = [&](PgConnection& own, const std::function<void(const QByteArray&)>& made) {
            // The definition holds every member and is compressed as the server stores it: lz4,
            // where the server has it, takes a fraction of the time of its default.
            own.command("BEGIN", context);
            if (own.exec("SELECT 1 FROM pg_settings WHERE name = 'default_toast_compression' AND 'lz4' = ANY(enumvals)", context).rows() == 1)
                own.command("SET LOCAL default_toast_compression = lz4", context);
            objects.makeDefinition(own, definition.get(), context);
            made(objects.table(QStringLiteral("definition")));
            own.command("COMMIT", context);
            if (writeEnabled) {
                own.command("BEGIN", context);
                objects.makeWriteback(own, cellNames.get(), context);
                made(objects.table(QStringLiteral("writeback")));
                made(objects.table(QStringLiteral("names")));
                made(objects.table(QStringLiteral("counted")));
                own.command("COMMIT", context);
            }
        };
        outcome.tables = writeCubeTables(*pg, target.id, id, *cube, cubeFile, options.progress, context, options.layout, beside);
        step(QStringLiteral("Publishing"));
        objects.grant(*pg, target, writeEnabled, context);
        // The team's committed entries move to the new cube; then the new cube takes the old one's
        // place under its name, all at the commit.
        if (old && old->writeEnabled) carryOver(*pg, cube, target, *old, id, writeEnabled, wait, outcome, context);
        if (old) pg->exec(kRemoveCube, {QString::number(target.id), QString::number(old->id)}, context);
        auto iso = [](const QDateTime& t) { return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString(); };
        pg->exec(kAddCube,
                 {QString::number(target.id), QString::number(id), cube->def.name, cube->info.description, cube->info.updatedBy,
                  iso(cube->info.created), iso(cube->info.updated), writeEnabled ? QStringLiteral("true") : QStringLiteral("false"),
                  QString::number(outcome.tables.facts), tablesText(outcome.tables.aggregations, outcome.tables.partitionStarts)},
                 context);
        const PgResult r = pg->execBinaryAnswer(QByteArray("SELECT ") + kEntryColumns + " FROM vantrel.cubes WHERE id = $1", {QString::number(id)}, context);
        outcome.entry = entryOf(r, 0);
        // Readers listening hear of it at the commit.
        pg->exec("SELECT pg_notify('vantrel_cubes', $1)", {QString::number(id)}, context);
        committing = true;
        pg->command("COMMIT", context);
    } catch (const VtError& e) {
        if (pg->connected()) {
            pg->rollback();
            throw;
        }
        // The connection went away. Had the COMMIT reached the server, the new cube is published:
        // asked on a new connection.
        if (!committing) throw;
        bool published = false;
        try {
            auto again = PgConnection::open(server);
            published = again->exec("SELECT 1 FROM vantrel.cubes WHERE id = $1", {QString::number(id)}, context).rows() == 1;
        } catch (const VtError&) {
            raiseOlap(e.number(), e.description() +
                                      QStringLiteral(" Whether the cube %1 was published is not known: list the cubes of the OLAP server "
                                                     "when it can be reached.")
                                          .arg(cube->def.name));
        }
        if (!published) throw;
        return outcome;
    } catch (...) {
        pg->rollback();
        throw;
    }
    // Published: what follows tidies up and cannot undo that.
    dropRetired(*pg, target);
    return outcome;
}

ServerCubeEntry publishToServer(const QString& cubeFile, const QString& server, const QString& catalog, bool writeEnabled,
                                const PublishProgress& progress, CubeTables* made, const TableLayout& layout) {
    PublishOptions options;
    options.writeEnabled = writeEnabled;
    options.progress = progress;
    options.layout = layout;
    PublishOutcome outcome = publishCube(cubeFile, server, catalog, options);
    if (made) *made = std::move(outcome.tables);
    return outcome.entry;
}

}  // namespace vt::olap

