#include "olap/server_cube.h"

#include "olap/cube_file.h"
#include "olap/definition_cache.h"
#include "olap/definition_read_ahead.h"
#include "olap/large_array.h"
#include "olap/olap_error.h"
#include "olap/server_catalog.h"
#include "olap/server_cube_objects.h"
#include "olap/server_rows.h"
#include "olap/server_schema.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

namespace vt::olap {

namespace {

bool hasCubeTable(PgConnection& pg) {
    const PgResult r = pg.exec("SELECT to_regclass('vantrel.cubes') IS NOT NULL",
                               QStringLiteral("The cubes of the OLAP server '%1' cannot be listed").arg(pg.server()));
    return r.rows() == 1 && r.text(0, 0) == QLatin1String("t");
}

// Whether the failure of the last statement was the cubes' table (or schema) not being there.
bool noCubeTable(PgConnection& pg) { return pg.lastSqlState() == QLatin1String("42P01") || pg.lastSqlState() == QLatin1String("3F000"); }

// The rows of a statement on the cubes' table, in binary; nothing on a server without it. Outside a
// transaction the statement is asked outright, a server without the table (or schema) answering
// with that failure: asking first whether the table is there cost a new server process another
// statement, about a millisecond. Inside one the program asks first, so that no failure aborts
// the person's transaction.
std::optional<PgResult> readCubeRows(PgConnection& pg, const QByteArray& statement, const QStringList& params, const QString& context) {
    if (pg.idle()) {
        try {
            return pg.execBinaryAnswer(statement, params, context);
        } catch (const VtError&) {
            if (noCubeTable(pg)) return std::nullopt;
            throw;
        }
    }
    if (!hasCubeTable(pg)) return std::nullopt;
    return pg.execBinaryAnswer(statement, params, context);
}

QByteArray sqlAggregate(AggregateFunction f) {
    switch (f) {
    case AggregateFunction::Min: return "min";
    case AggregateFunction::Max: return "max";
    case AggregateFunction::Count: return "count";
    default: return "sum";
    }
}

}  // namespace

std::vector<ServerCubeEntry> listServerCubes(PgConnection& pg) {
    const PgActivity doing(QStringLiteral("Listing the cubes"));
    std::vector<ServerCubeEntry> out;
    // Put in order here: sorting by the catalogs' names on the server cost a new server process
    // a millisecond of a fresh program's opening.
    const std::optional<PgResult> read = readCubeRows(pg, QByteArray("SELECT ") + kEntryColumns + " FROM vantrel.cubes", {},
                                                      QStringLiteral("The cubes of the OLAP server '%1' cannot be listed").arg(pg.server()));
    if (!read) return out;
    const PgResult& r = *read;
    std::vector<std::pair<std::pair<QString, QString>, ServerCubeEntry>> named;
    named.reserve(size_t(r.rows()));
    for (int i = 0; i < r.rows(); ++i) {
        ServerCubeEntry e = entryOf(r, i);
        named.push_back({{e.catalog.toLower(), e.cube.toLower()}, std::move(e)});
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [name, e] : named) out.push_back(std::move(e));
    return out;
}

bool serverHasCatalog(PgConnection& pg, const QString& catalog) {
    const std::optional<PgResult> r =
        readCubeRows(pg, "SELECT 1 FROM vantrel.cubes k JOIN vantrel.catalogs c ON c.id = k.catalog_id WHERE lower(c.name) = lower($1) LIMIT 1",
                     {catalog}, QStringLiteral("The catalogs of the OLAP server '%1' cannot be listed").arg(pg.server()));
    return r && r->rows() > 0;
}

namespace {

// What opening needs of the catalog, asked at once: a new server process pays for each statement
// and for each table it first reads. The cube's row (read again when it was listed: it may have
// been published anew since), with the version of the server's layout (a server of another
// version holds cubes laid out otherwise), whether this account may read the cube (only the
// catalog's readers may: told so in plain words), the definition's table and whether the
// write-back's table is there, and whether the server keeps the number of its entries (a cube
// published by an earlier version does not). `definition`, `writeback` and `counted` are the
// tables' names as the statement has them.
QByteArray openingColumns(const QByteArray& definition, const QByteArray& writeback, const QByteArray& counted) {
    return ", (SELECT coalesce(max(version), 0) FROM vantrel.schema_version), "
           "CASE WHEN to_regclass(" + definition + ") IS NULL THEN NULL ELSE has_table_privilege(" + definition + ", 'SELECT') END, "
           "to_regclass(" + definition + ")::oid::int8, current_database(), to_regclass(" + writeback + ") IS NOT NULL, to_regclass(" + counted +
           ") IS NOT NULL ";
}

// The row found by its names: the tables' names worked out on the server from its numbers.
QByteArray openingByName() {
    return openingColumns("t.definition", "t.writeback", "t.counted") + "FROM vantrel.cubes, LATERAL (SELECT " +
           cubeTableNameExpression("catalog_id", "id", "definition") + " AS definition, " + cubeTableNameExpression("catalog_id", "id", "writeback") +
           " AS writeback, " + cubeTableNameExpression("catalog_id", "id", "counted") + " AS counted) t ";
}

// The row of a cube whose numbers are known ($1 its own): the tables' names are sent with them
// ($2 to $4; see tableParameters), the server working out none (a new server process took 0.35 ms
// more to plan the names' making than the row's reading).
QByteArray openingById() { return openingColumns("$2::text", "$3::text", "$4::text") + "FROM vantrel.cubes WHERE id = $1"; }

QStringList tableParameters(int64_t catalogId, int64_t id) {
    return {QString::number(id), QString::fromUtf8(cubeTableName(catalogId, id, QStringLiteral("definition"))),
            QString::fromUtf8(cubeTableName(catalogId, id, QStringLiteral("writeback"))),
            QString::fromUtf8(cubeTableName(catalogId, id, QStringLiteral("counted")))};
}

// The cube's row as opening reads it (`statement`: what follows the row's columns, openingByName
// and the row to read, or openingById); raises "does not exist" (or that the server's layout is of
// another version) when there is none, and that the account may not read it.
// No such cube: said so, or where `none` is given, set there.
void noSuchCube(const QString& catalog, const QString& cube, bool* none) {
    if (!none) raiseOlap(QStringLiteral("The cube '%1' does not exist in the catalog '%2'").arg(cube, catalog));
    *none = true;
}

ServerCubeEntry openingRow(PgConnection& pg, const QByteArray& statement, const QStringList& params, const QString& catalog, const QString& cube,
                           const QString& context, PgResult& r, bool* none = nullptr) {
    const auto missing = [&] {
        noSuchCube(catalog, cube, none);
        return ServerCubeEntry{};
    };
    try {
        r = pg.execBinaryAnswer(QByteArray("SELECT ") + kEntryColumns + statement, params, context);
    } catch (const VtError& e) {
        if (stopsTheRead(e)) throw;
        // Outside a transaction a server without cubes says so by the statement's failure (asking
        // first cost a new server process a statement more).
        if (noCubeTable(pg) && pg.idle() && !hasCubeTable(pg)) return missing();
        // A server of an earlier layout has not all of what the statement reads: said so.
        requireCurrentSchema(pg, context);
        throw;
    }
    const int extra = kEntryFieldCount;
    if (r.rows() != 1 || r.integer(0, extra) != kServerSchemaVersion) {
        requireCurrentSchema(pg, context);
        return missing();
    }
    const ServerCubeEntry current = entryOf(r, 0);
    if (r.isNull(0, extra + 1)) return missing();
    if (!r.boolean(0, extra + 1)) raiseNoRight(pg, current.catalog, CatalogRight::Read);
    return current;
}

std::shared_ptr<const CubeData> openFromRow(const std::shared_ptr<PgConnection>& pg, const PgResult& r, const ServerCubeEntry& current,
                                           const QString& context) {
    const int extra = kEntryFieldCount;
    const QByteArray definitionTable = cubeTableName(current.catalogId, current.id, QStringLiteral("definition"));
    // The definition is a cube file without facts, read through the cube file's own reader. It is
    // sent once: a cube opened before is read from the compact copy this account kept of it.
    const DefinitionKey key{pg->server(), r.text(0, extra + 3), current.catalog, current.cube, current.id,
                            current.published.toString(Qt::ISODateWithMs) + QLatin1Char(' ') + current.updated.toString(Qt::ISODateWithMs),
                            r.integer(0, extra + 2)};
    const bool writebackThere = r.boolean(0, extra + 4);
    const bool entriesCounted = r.boolean(0, extra + 5);
    std::shared_ptr<CubeData> data;
    std::vector<ServerCube::Members> members;
    std::future<KeptEntriesRead> entries;
    std::future<KeptEntriesCount> counted;
    if (std::optional<ReadAhead> ahead = takeReadAhead(key)) {
        data = std::move(ahead->data);
        members = std::move(ahead->members);
        entries = std::move(ahead->entries);
        counted = std::move(ahead->counted);
    } else {
        data = keptDefinition(key);
    }
    if (!data) {
        // Not kept, or kept damaged on this disk: the server's is read and kept anew.
        const PgResult d = pg->execBinaryAnswer("SELECT definition FROM " + definitionTable, {}, context);
        if (d.rows() != 1 || d.isNull(0, 0)) raiseOlap(context);
        const QByteArray definition = d.bytes(0, 0);
        QTemporaryDir dir;
        if (!dir.isValid()) raiseOlap(context);
        const QString path = dir.filePath(QStringLiteral("definition.cub"));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(definition) != definition.size()) raiseOlap(context);
        }
        data = loadCubeDefinition(path);
        keepDefinition(key, *data);
    }
    if (members.empty()) members = ServerCube::membersOf(*data);
    data->info.writeEnabled = current.writeEnabled;
    std::vector<QByteArray> functions;
    for (const MeasureDef& m : data->def.measures) functions.push_back(sqlAggregate(m.function));
    ServerCubeEntry opened = current;
    for (const Aggregation& a : current.aggregations)
        if (a.levels.size() != data->hierarchies.size()) opened.aggregations.clear();
    const std::vector<int> order = factOrder(*data);
    auto server = std::make_shared<ServerCube>(pg, opened, std::move(members), std::move(functions), order, key);
    if (writebackThere) server->writebackFound();
    if (entriesCounted) server->entriesCountedFound();
    if (entries.valid()) server->setEntriesReadAhead(std::move(entries), std::move(counted));
    data->factServer = std::move(server);
    return data;
}

}  // namespace

std::shared_ptr<const CubeData> openServerCube(const std::shared_ptr<PgConnection>& pg, const ServerCubeEntry& entry) {
    const QString context = QStringLiteral("The cube %1 cannot be read from the OLAP server '%2'").arg(entry.cube, pg->server());
    const PgActivity doing(QStringLiteral("Opening cube %1").arg(entry.cube));
    PgResult r;
    const ServerCubeEntry current = openingRow(*pg, openingById(), tableParameters(entry.catalogId, entry.id), entry.catalog, entry.cube, context, r);
    if (current.catalogId != entry.catalogId)
        raiseOlap(QStringLiteral("The cube '%1' does not exist in the catalog '%2'").arg(entry.cube, entry.catalog));
    return openFromRow(pg, r, current, context);
}

std::shared_ptr<const CubeData> openServerCube(const std::shared_ptr<PgConnection>& pg, const QString& catalog, const QString& cube) {
    return openServerCube(pg, catalog, cube, 0, 0);
}

namespace {

// The cube of those names (by its numbers first, where a listing gave them); null where there is
// none and `none` is given (it is then set), else "does not exist" is said.
std::shared_ptr<const CubeData> openNamed(const std::shared_ptr<PgConnection>& pg, const QString& catalog, const QString& cube, int64_t listedCatalogId,
                                          int64_t listedId, bool* none) {
    const QString context = QStringLiteral("The cube %1 cannot be read from the OLAP server '%2'").arg(cube, pg->server());
    const PgActivity doing(QStringLiteral("Opening cube %1").arg(cube));
    // The definition kept of a cube of that name is read while the server finds the cube.
    const DefinitionReadAhead ahead(pg->server(), catalog, cube);
    // Inside a transaction no statement may fail: whether the server has cubes is asked first.
    if (!pg->idle() && !hasCubeTable(*pg)) {
        noSuchCube(catalog, cube, none);
        return nullptr;
    }
    PgResult r;
    if (listedId > 0) {
        bool gone = false;
        const ServerCubeEntry current = openingRow(*pg, openingById(), tableParameters(listedCatalogId, listedId), catalog, cube, context, r, &gone);
        // Still the cube of those names: opened. Else (published again or removed since it was
        // listed) it is looked for by its names.
        if (!gone && current.catalogId == listedCatalogId && current.catalog.compare(catalog, Qt::CaseInsensitive) == 0 &&
            current.cube.compare(cube, Qt::CaseInsensitive) == 0)
            return openFromRow(pg, r, current, context);
    }
    const ServerCubeEntry current =
        openingRow(*pg, openingByName() + "WHERE catalog_id = (SELECT c.id FROM vantrel.catalogs c WHERE lower(c.name) = lower($1)) AND lower(cube) = lower($2)",
                   {catalog, cube}, catalog, cube, context, r, none);
    if (none && *none) return nullptr;
    return openFromRow(pg, r, current, context);
}

}  // namespace

std::shared_ptr<const CubeData> openServerCube(const std::shared_ptr<PgConnection>& pg, const QString& catalog, const QString& cube,
                                               int64_t listedCatalogId, int64_t listedId) {
    return openNamed(pg, catalog, cube, listedCatalogId, listedId, nullptr);
}

std::shared_ptr<const CubeData> openServerCubeIfThere(const std::shared_ptr<PgConnection>& pg, const QString& catalog, const QString& cube) {
    bool none = false;
    return openNamed(pg, catalog, cube, 0, 0, &none);
}

std::optional<ServerCubeEntry> findServerCube(PgConnection& pg, const QString& catalog, const QString& cube) {
    const PgActivity doing(QStringLiteral("Looking up cube %1").arg(cube));
    const std::optional<PgResult> r = readCubeRows(pg,
                                                   QByteArray("SELECT ") + kEntryColumns +
                                                       " FROM vantrel.cubes k WHERE catalog_id = (SELECT c.id FROM vantrel.catalogs c WHERE lower(c.name) = "
                                                       "lower($1)) AND lower(cube) = lower($2)",
                                                   {catalog, cube}, QStringLiteral("The cube %1 cannot be read from the OLAP server '%2'").arg(cube, pg.server()));
    if (!r || r->rows() != 1) return std::nullopt;
    return entryOf(*r, 0);
}

std::shared_ptr<const CubeData> openServerCube(const QString& server, const QString& catalog, const QString& cube) {
    return openServerCube(PgConnection::shared(server), catalog, cube);
}

}  // namespace vt::olap
