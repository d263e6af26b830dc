#include "olap/server_cube.h"

#include "olap/cube_file.h"
#include "olap/fact_aggregates.h"
#include "olap/olap_error.h"
#include "runtime/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <charconv>
#include <exception>
#include <libpq-fe.h>
#include <thread>

namespace vt::olap {

namespace {

const QString kSchema = QStringLiteral("vantrel");

QByteArray n(qint64 v) { return QByteArray::number(v); }

QByteArray intArray(const std::vector<int>& values) {
    QByteArray out = "{";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += QByteArray::number(values[i]);
    }
    return out + '}';
}

QDateTime timeOf(const PgResult& r, int row, int column) {
    if (r.isNull(row, column)) return QDateTime();
    QDateTime t = QDateTime::fromString(r.text(row, column), Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC() : t;
}

bool hasCubeTable(PgConnection& pg) {
    const PgResult r = pg.exec("SELECT to_regclass('vantrel.cubes') IS NOT NULL",
                               QStringLiteral("The cubes of the OLAP server '%1' cannot be listed").arg(pg.server()));
    return r.rows() == 1 && r.text(0, 0) == QLatin1String("t");
}

const char* const kEntryColumns =
    "id, catalog, cube, description, updated_by, to_char(created AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
    "to_char(updated AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
    "to_char(published AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), write_enabled, facts, aggregate_depths, aggregate_sets";

ServerCubeEntry entryOf(const PgResult& r, int row) {
    ServerCubeEntry e;
    e.id = r.integer(row, 0);
    e.catalog = r.text(row, 1);
    e.cube = r.text(row, 2);
    e.description = r.text(row, 3);
    e.updatedBy = r.text(row, 4);
    e.created = timeOf(r, row, 5);
    e.updated = timeOf(r, row, 6);
    e.published = timeOf(r, row, 7);
    e.writeEnabled = r.text(row, 8) == QLatin1String("t");
    e.facts = r.integer(row, 9);
    if (!r.isNull(row, 10))
        for (const QString& d : r.text(row, 10).split(QLatin1Char(','), Qt::SkipEmptyParts)) e.aggregateDepths.push_back(d.toInt());
    if (!r.isNull(row, 11))
        for (const QString& m : r.text(row, 11).split(QLatin1Char(','), Qt::SkipEmptyParts)) e.aggregateSets.push_back(m.toLongLong());
    return e;
}

QByteArray sqlAggregate(AggregateFunction f) {
    switch (f) {
    case AggregateFunction::Min: return "min";
    case AggregateFunction::Max: return "max";
    case AggregateFunction::Count: return "count";
    default: return "sum";
    }
}

QByteArray tableName(const PgConnection& pg, int64_t id, const QString& suffix) {
    return pg.identifier(kSchema) + '.' + pg.identifier(QStringLiteral("cube_%1_%2").arg(id).arg(suffix));
}

// A number in COPY text form: the shortest text that reads back as the same double.
void appendNumber(QByteArray& out, double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr - buffer);
}

// Rows in PostgreSQL's binary COPY form: the server takes the numbers as they are, without reading
// them from text.
class BinaryRows {
public:
    explicit BinaryRows(QByteArray& out) : out_(out) {
        out_.append("PGCOPY\n\377\r\n\0", 11);
        put(qToBigEndian<qint32>(0));  // flags
        put(qToBigEndian<qint32>(0));  // no header extension
    }
    void row(int fields) { put(qToBigEndian<qint16>(static_cast<qint16>(fields))); }
    void int4(qint32 v) {
        put(qToBigEndian<qint32>(4));
        put(qToBigEndian(v));
    }
    void int8(qint64 v) {
        put(qToBigEndian<qint32>(8));
        put(qToBigEndian(v));
    }
    void float8(double v) {
        put(qToBigEndian<qint32>(8));
        put(qToBigEndian(std::bit_cast<quint64>(v)));
    }
    void null() { put(qToBigEndian<qint32>(-1)); }
    void end() { put(qToBigEndian<qint16>(-1)); }

private:
    template <typename T>
    void put(T bigEndian) {
        out_.append(reinterpret_cast<const char*>(&bigEndian), sizeof bigEndian);
    }
    QByteArray& out_;
};

}  // namespace

std::vector<ServerCubeEntry> listServerCubes(PgConnection& pg) {
    const PgActivity doing(QStringLiteral("Listing the cubes"));
    std::vector<ServerCubeEntry> out;
    if (!hasCubeTable(pg)) return out;
    const PgResult r = pg.exec(QByteArray("SELECT ") + kEntryColumns + " FROM vantrel.cubes ORDER BY lower(catalog), lower(cube)",
                               QStringLiteral("The cubes of the OLAP server '%1' cannot be listed").arg(pg.server()));
    for (int i = 0; i < r.rows(); ++i) out.push_back(entryOf(r, i));
    return out;
}

bool serverHasCatalog(PgConnection& pg, const QString& catalog) {
    if (!hasCubeTable(pg)) return false;
    const PgResult r = pg.exec("SELECT 1 FROM vantrel.cubes WHERE lower(catalog) = lower($1) LIMIT 1", {catalog},
                               QStringLiteral("The catalogs of the OLAP server '%1' cannot be listed").arg(pg.server()));
    return r.rows() > 0;
}

// ----- ServerCube -----

ServerCube::ServerCube(std::shared_ptr<PgConnection> pg, ServerCubeEntry entry, std::vector<DeepestLevel> deepest,
                       std::vector<QByteArray> functions)
    : pg_(std::move(pg)),
      entry_(std::move(entry)),
      hierarchies_(static_cast<int>(deepest.size())),
      deepest_(std::move(deepest)),
      functions_(std::move(functions)) {}

QByteArray ServerCube::table(const QString& suffix) const { return tableName(*pg_, entry_.id, suffix); }

std::vector<FactServer::Row> ServerCube::aggregate(const std::vector<Part>& parts) const {
    const QString context = QStringLiteral("The cells of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Reading the cells of cube %1").arg(entry_.cube));
    // The smallest aggregate table that serves: each hierarchy asked at a depth the table keeps
    // (the full table: down to one level above the leaves; a table "top<k>": hierarchy k at its top
    // level only); else the facts.
    bool fits = !entry_.aggregateDepths.empty();
    for (const Part& part : parts) {
        if (part.hierarchy < 0 || part.hierarchy >= static_cast<int>(entry_.aggregateDepths.size())) {
            fits = false;
            break;
        }
        const int kept = entry_.aggregateDepths[part.hierarchy];
        if (part.depth > kept || (part.dataOnly && part.depth >= kept)) fits = false;
    }
    int64_t set = -2;
    if (fits)
        for (int64_t candidate : entry_.aggregateSets) {
            bool serves = true;
            for (const Part& part : parts)
                if (part.hierarchy == candidate && (part.depth > 0 || part.dataOnly)) serves = false;
            if (serves) {
                set = candidate;
                break;
            }
        }
    const bool upper = set >= -1;
    const QString source = !upper ? QStringLiteral("facts") : set < 0 ? QStringLiteral("aggregate") : QStringLiteral("aggregate_top%1").arg(set);
    QByteArray select = "SELECT ";
    QByteArray from = " FROM " + table(source) + " f";
    QByteArray where;
    QStringList params;
    std::vector<bool> byMember(parts.size(), false);  // parts read as the facts' own members
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        if (part.hierarchy < 0 || part.hierarchy >= hierarchies_) raiseOlap(context);
        const DeepestLevel& deepest = deepest_[part.hierarchy];
        if (!upper && part.depth == deepest.depth && !part.ranks.empty()) {
            // Members of the deepest level asked by name: the facts hold them as they are, so no
            // join with the hierarchy is needed.
            std::vector<int> members;
            for (int rank : part.ranks)
                if (rank >= 0 && rank < static_cast<int>(deepest.members.size())) members.push_back(deepest.members[rank]);
            byMember[p] = true;
            const QByteArray column = "f.h" + n(part.hierarchy);
            select += column + ", ";
            params << QString::fromLatin1(intArray(members));
            where += (where.isEmpty() ? " WHERE " : " AND ") + column + " = ANY($" + n(params.size()) + "::int4[])";
            continue;
        }
        const QByteArray alias = "j" + n(static_cast<qint64>(p));
        const QByteArray rank = alias + ".r" + n(part.depth);
        select += rank + ", ";
        from += " JOIN " + table(QStringLiteral("h%1").arg(part.hierarchy)) + ' ' + alias + " ON " + alias +
                ".member = f.h" + n(part.hierarchy);
        where += (where.isEmpty() ? " WHERE " : " AND ") + rank + " IS NOT NULL";
        if (part.dataOnly) where += " AND " + alias + ".depth = " + n(part.depth);
        if (!part.ranks.empty()) {
            params << QString::fromLatin1(intArray(part.ranks));
            where += " AND " + rank + " = ANY($" + n(params.size()) + "::int4[])";
        }
    }
    if (upper) {
        // The aggregate table's rows carry their count of facts and of values.
        select += "sum(f.n)";
        for (size_t m = 0; m < functions_.size(); ++m) {
            const QByteArray c = "f.c" + n(static_cast<qint64>(m));
            const QByteArray v = "f.m" + n(static_cast<qint64>(m));
            const QByteArray f = functions_[m] == "count" ? QByteArray("sum") : functions_[m];
            select += ", " + f + '(' + (functions_[m] == "count" ? c : v) + "), sum(" + c + ')';
        }
    } else {
        select += "count(*)";
        for (size_t m = 0; m < functions_.size(); ++m)
            select += ", " + functions_[m] + "(f.m" + n(static_cast<qint64>(m)) + "), count(f.m" + n(static_cast<qint64>(m)) + ')';
    }
    QByteArray sql = select + from + where;
    if (!parts.empty()) {
        sql += " GROUP BY ";
        for (size_t p = 0; p < parts.size(); ++p) sql += (p ? ", " : "") + n(static_cast<qint64>(p + 1));
    }
    const PgResult r = pg_->exec(sql, params, context);
    std::vector<Row> rows;
    rows.reserve(r.rows());
    const int np = static_cast<int>(parts.size());
    for (int i = 0; i < r.rows(); ++i) {
        Row row;
        for (int p = 0; p < np; ++p) {
            const int value = static_cast<int>(r.integer(i, p));
            const auto& ranks = deepest_[parts[p].hierarchy].ranks;
            row.ranks.push_back(!byMember[p] ? value : value >= 0 && value < static_cast<int>(ranks.size()) ? ranks[value] : -1);
        }
        row.rows = r.integer(i, np);
        if (row.rows == 0) continue;
        for (size_t m = 0; m < functions_.size(); ++m) {
            const int c = np + 1 + 2 * static_cast<int>(m);
            row.counts.push_back(r.integer(i, c + 1));
            row.values.push_back(r.isNull(i, c) ? 0.0 : r.number(i, c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ServerCube::WritebackRow> ServerCube::writebackAfter(int64_t afterId, const QString& missing) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Reading the changes committed to cube %1").arg(entry_.cube));
    const PgResult t = pg_->exec("SELECT to_regclass($1) IS NOT NULL", {QString::fromUtf8(table(QStringLiteral("writeback")))}, context);
    if (t.rows() != 1 || t.text(0, 0) != QLatin1String("t")) raiseOlap(missing);
    const PgResult r = pg_->exec("SELECT id, tuple, method, value, user_name, written FROM " + table(QStringLiteral("writeback")) +
                                     " WHERE id > $1 ORDER BY id",
                                 {QString::number(afterId)}, context);
    std::vector<WritebackRow> out;
    for (int i = 0; i < r.rows(); ++i) {
        WritebackRow w;
        w.id = r.integer(i, 0);
        w.tuple = r.text(i, 1);
        w.method = r.text(i, 2);
        if (!r.isNull(i, 3)) w.value = r.number(i, 3);
        w.user = r.text(i, 4);
        w.written = r.text(i, 5);
        out.push_back(std::move(w));
    }
    return out;
}

void ServerCube::appendWriteback(const std::vector<WritebackRow>& rows, const QString& missing) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be saved on the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Committing changes to cube %1").arg(entry_.cube));
    const QByteArray wb = table(QStringLiteral("writeback"));
    const PgResult t = pg_->exec("SELECT to_regclass($1) IS NOT NULL", {QString::fromUtf8(wb)}, context);
    if (t.rows() != 1 || t.text(0, 0) != QLatin1String("t")) raiseOlap(missing);
    pg_->command("BEGIN", context);
    try {
        // Writers take turns, so entries are numbered in the order their transactions commit and a
        // reader that has seen an entry has seen every entry before it.
        pg_->command("LOCK TABLE " + wb + " IN EXCLUSIVE MODE", context);
        QByteArray data;
        for (const WritebackRow& w : rows) {
            auto field = [&](const QString& s) {
                QByteArray b = s.toUtf8();
                b.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
                data += b;
            };
            field(w.tuple);
            data += '\t';
            field(w.method);
            data += '\t';
            if (w.value)
                appendNumber(data, *w.value);
            else
                data += "\\N";
            data += '\t';
            field(w.user);
            data += '\t';
            field(w.written);
            data += '\n';
        }
        pg_->copyIn("COPY " + wb + " (tuple, method, value, user_name, written) FROM STDIN", data, context);
        pg_->command("COMMIT", context);
    } catch (...) {
        if (PQstatus(pg_->handle()) == CONNECTION_OK) PQclear(PQexec(pg_->handle(), "ROLLBACK"));
        throw;
    }
}

const ServerCube* serverCubeOf(const CubeData& data) { return dynamic_cast<const ServerCube*>(data.factServer.get()); }

// ----- opening -----

std::shared_ptr<const CubeData> openServerCube(const std::shared_ptr<PgConnection>& pg, const ServerCubeEntry& entry) {
    const QString context = QStringLiteral("The cube %1 cannot be read from the OLAP server '%2'").arg(entry.cube, pg->server());
    const PgActivity doing(QStringLiteral("Opening cube %1").arg(entry.cube));
    // Read again: the cube may have been published anew since it was listed.
    const PgResult r = pg->exec(QByteArray("SELECT ") + kEntryColumns + ", definition FROM vantrel.cubes WHERE id = $1",
                                {QString::number(entry.id)}, context);
    if (r.rows() != 1) raiseOlap(QStringLiteral("The cube '%1' does not exist in the catalog '%2'").arg(entry.cube, entry.catalog));
    const ServerCubeEntry current = entryOf(r, 0);
    // The definition is a cube file without facts; it is read through the cube file's own reader.
    const QByteArray definition = QByteArray::fromHex(r.bytes(0, 12).mid(2));
    QTemporaryDir dir;
    if (!dir.isValid()) raiseOlap(context);
    const QString path = dir.filePath(QStringLiteral("definition.cub"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(definition) != definition.size()) raiseOlap(context);
    }
    auto data = std::const_pointer_cast<CubeData>(CubeData::load(path));
    data->info.writeEnabled = current.writeEnabled;
    std::vector<QByteArray> functions;
    for (const MeasureDef& m : data->def.measures) functions.push_back(sqlAggregate(m.function));
    // Ranks are counted as publishing counts them: members in order, per depth.
    std::vector<ServerCube::DeepestLevel> deepest;
    for (const HierarchyData& h : data->hierarchies) {
        ServerCube::DeepestLevel& level = deepest.emplace_back();
        for (const MemberData& m : h.members) level.depth = std::max(level.depth, m.depth);
        level.ranks.assign(h.members.size(), -1);
        for (size_t m = 0; m < h.members.size(); ++m)
            if (h.members[m].depth == level.depth) {
                level.ranks[m] = static_cast<int>(level.members.size());
                level.members.push_back(static_cast<int>(m));
            }
    }
    data->factServer = std::make_shared<ServerCube>(pg, current, std::move(deepest), std::move(functions));
    return data;
}

std::optional<ServerCubeEntry> findServerCube(PgConnection& pg, const QString& catalog, const QString& cube) {
    const PgActivity doing(QStringLiteral("Looking up cube %1").arg(cube));
    if (!hasCubeTable(pg)) return std::nullopt;
    const PgResult r = pg.exec(QByteArray("SELECT ") + kEntryColumns +
                                   " FROM vantrel.cubes WHERE lower(catalog) = lower($1) AND lower(cube) = lower($2)",
                               {catalog, cube}, QStringLiteral("The cube %1 cannot be read from the OLAP server '%2'").arg(cube, pg.server()));
    if (r.rows() != 1) return std::nullopt;
    return entryOf(r, 0);
}

std::shared_ptr<const CubeData> openServerCube(const QString& server, const QString& catalog, const QString& cube) {
    auto pg = PgConnection::shared(server);
    const std::optional<ServerCubeEntry> entry = findServerCube(*pg, catalog, cube);
    if (!entry) raiseOlap(QStringLiteral("The cube '%1' does not exist in the catalog '%2'").arg(cube, catalog));
    return openServerCube(pg, *entry);
}

// ----- publishing -----

namespace {

void dropCubeTables(PgConnection& pg, int64_t id, const QString& context) {
    const PgResult r = pg.exec("SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                               "WHERE s.nspname = 'vantrel' AND c.relkind = 'r' AND c.relname LIKE $1",
                               {QStringLiteral("cube\\_%1\\_%").arg(id)}, context);
    for (int i = 0; i < r.rows(); ++i) pg.command("DROP TABLE " + pg.identifier(kSchema) + '.' + pg.identifier(r.text(i, 0)), context);
}

// The rows of an aggregate set in binary COPY form: its members, the facts it sums, and per
// measure its value and the facts with a value.
QByteArray aggregateRows(const CubeData& cube, const FactAggregates& aggregates, const AggregateSet& s) {
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    const int measures = static_cast<int>(cube.def.measures.size());
    std::vector<int> members(hierarchies);
    QByteArray data;
    data.reserve(static_cast<qsizetype>(s.cells()) * (2 + 8 * hierarchies + 12 + 24 * measures) + 32);
    BinaryRows rows(data);
    for (size_t i = 0; i < s.cells(); ++i) {
        aggregates.members(s, i, members);
        rows.row(hierarchies + 1 + 2 * measures);
        for (int h = 0; h < hierarchies; ++h) rows.int4(members[h]);
        rows.int8(s.facts[i]);
        for (int m = 0; m < measures; ++m) {
            const int64_t count = s.counts[i * measures + m];
            if (count == 0)
                rows.null();
            else if (cube.def.measures[m].function == AggregateFunction::Count)
                rows.float8(static_cast<double>(count));
            else
                rows.float8(s.values[i * measures + m]);
            rows.int8(count);
        }
    }
    rows.end();
    return data;
}

// Writes the aggregates worked out from the facts (`rows`: each set's rows in binary COPY form), a
// table each ("aggregate" for the full set, "aggregate_top<k>" for the set with hierarchy k at its
// top level). Answers the sets (-1 for the full one, else k), the smallest table first.
std::vector<int64_t> writeAggregates(PgConnection& pg, int64_t id, const CubeData& cube, const FactAggregates& aggregates,
                                     const std::vector<QByteArray>& rows, const QString& context) {
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    const int measures = static_cast<int>(cube.def.measures.size());
    std::vector<std::pair<int64_t, size_t>> made;
    for (size_t k = 0; k < aggregates.sets.size(); ++k) {
        const AggregateSet& s = aggregates.sets[k];
        const QByteArray t = tableName(pg, id, s.set < 0 ? QStringLiteral("aggregate") : QStringLiteral("aggregate_top%1").arg(s.set));
        QByteArray ddl = "CREATE TABLE " + t + '(';
        for (int h = 0; h < hierarchies; ++h) ddl += "h" + n(h) + " int4 NOT NULL, ";
        ddl += "n int8 NOT NULL";
        for (int m = 0; m < measures; ++m) ddl += ", m" + n(m) + " float8, c" + n(m) + " int8 NOT NULL";
        pg.command(ddl + ')', context);
        pg.copyIn("COPY " + t + " FROM STDIN WITH (FORMAT binary, FREEZE)", rows[k], context);
        pg.command("ANALYZE " + t, context);
        made.emplace_back(s.set, s.cells());
    }
    std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<int64_t> sets;
    for (const auto& [set, count] : made) sets.push_back(set);
    return sets;
}

}  // namespace

ServerCubeEntry publishToServer(const QString& cubeFile, const QString& server, const QString& catalog, bool writeEnabled) {
    if (catalog.trimmed().isEmpty()) raiseOlap(QStringLiteral("No catalog was named"));
    const auto cube = CubeData::load(cubeFile);
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("The cube %1 cannot be published to the OLAP server '%2'").arg(cube->def.name, pg->server());

    // The definition: the cube file without its facts.
    QByteArray definition;
    {
        QTemporaryDir dir;
        if (!dir.isValid()) raiseOlap(context);
        CubeData skeleton;  // the cube without its facts, which are not copied on the way
        skeleton.def = cube->def;
        skeleton.info = cube->info;
        skeleton.hierarchies = cube->hierarchies;
        skeleton.factMembers.assign(cube->hierarchies.size(), {});
        skeleton.factValues.assign(cube->def.measures.size(), {});
        skeleton.factPresent.assign(cube->def.measures.size(), {});
        skeleton.factCount = 0;
        const QString path = dir.filePath(QStringLiteral("definition.cub"));
        writeCubeFile(path, skeleton);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) raiseOlap(context);
        definition = f.readAll();
    }

    pg->command("BEGIN", context);
    try {
        // Publishers take turns (the first ones of a server make its schema).
        pg->command("SELECT pg_advisory_xact_lock(hashtext('vantrel publish'))", context);
        pg->command("CREATE SCHEMA IF NOT EXISTS vantrel", context);
        pg->command("CREATE TABLE IF NOT EXISTS vantrel.cubes(id bigserial PRIMARY KEY, catalog text NOT NULL, cube text NOT NULL, "
                    "description text, updated_by text, created timestamptz, updated timestamptz, "
                    "published timestamptz NOT NULL DEFAULT now(), write_enabled boolean NOT NULL, facts bigint NOT NULL, "
                    "aggregate_depths text, aggregate_sets text, definition bytea NOT NULL)",
                    context);
        pg->command("CREATE UNIQUE INDEX IF NOT EXISTS cubes_name ON vantrel.cubes(lower(catalog), lower(cube))", context);
        // Readers go on reading the cube being replaced until the commit.
        pg->command("LOCK TABLE vantrel.cubes IN SHARE ROW EXCLUSIVE MODE", context);
        const PgResult old = pg->exec("DELETE FROM vantrel.cubes WHERE lower(catalog) = lower($1) AND lower(cube) = lower($2) RETURNING id",
                                      {catalog, cube->def.name}, context);
        for (int i = 0; i < old.rows(); ++i) dropCubeTables(*pg, old.integer(i, 0), context);
        auto iso = [](const QDateTime& t) { return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString(); };
        const PgResult added = pg->execBinary(
            "INSERT INTO vantrel.cubes(catalog, cube, description, updated_by, created, updated, write_enabled, facts, definition) "
            "VALUES($1, $2, $3, $4, $5::timestamptz, $6::timestamptz, $7::boolean, $8::bigint, $9) RETURNING id",
            {catalog, cube->def.name, cube->info.description, cube->info.updatedBy, iso(cube->info.created), iso(cube->info.updated),
             writeEnabled ? QStringLiteral("true") : QStringLiteral("false"), QString::number(cube->factCount)},
            definition, context);
        const int64_t id = added.integer(0, 0);
        const int hierarchies = static_cast<int>(cube->hierarchies.size());
        const int measures = static_cast<int>(cube->def.measures.size());

        std::vector<int> aggregateDepths;  // per hierarchy: the depth the aggregate tables keep
        std::vector<std::vector<int>> aggregateOf;  // per hierarchy and member: the member kept for it
        // Members: a member's rank among the members of each depth at or above its own, so that the
        // facts under a member at depth d are those whose leaf has its rank in column r<d>.
        for (int h = 0; h < hierarchies; ++h) {
            const auto& members = cube->hierarchies[h].members;
            int depths = 1;
            for (const MemberData& m : members) depths = std::max(depths, m.depth + 1);
            const QByteArray t = tableName(*pg, id, QStringLiteral("h%1").arg(h));
            aggregateDepths.push_back(std::max(0, depths - 2));
            QByteArray ddl = "CREATE TABLE " + t + "(member int4 PRIMARY KEY, depth int4 NOT NULL, a int4 NOT NULL";
            for (int d = 0; d < depths; ++d) ddl += ", r" + n(d) + " int4";
            pg->command(ddl + ')', context);
            aggregateOf.emplace_back(members.size());
            std::vector<int> counter(depths, 0), rank(members.size(), 0);
            QByteArray data;
            for (size_t m = 0; m < members.size(); ++m) {
                rank[m] = counter[members[m].depth]++;
                std::vector<int> ranks(depths, -1);
                for (int a = static_cast<int>(m); a >= 0; a = members[a].parent) ranks[members[a].depth] = rank[a];
                int a = static_cast<int>(m);
                while (members[a].depth > aggregateDepths.back()) a = members[a].parent;
                aggregateOf.back()[m] = a;
                data += n(static_cast<qint64>(m)) + '\t' + n(members[m].depth) + '\t' + n(a);
                for (int r : ranks) data += '\t' + (r < 0 ? QByteArray("\\N") : n(r));
                data += '\n';
            }
            pg->copyIn("COPY " + t + " FROM STDIN", data, context);
        }

        // The aggregates are worked out while the server takes the facts.
        FactAggregates aggregates;
        std::vector<QByteArray> aggregateText;
        std::exception_ptr aggregating;
        std::thread aggregator([&] {
            try {
                aggregates = aggregateFacts(*cube, aggregateOf);
                for (const AggregateSet& s : aggregates.sets) aggregateText.push_back(aggregateRows(*cube, aggregates, s));
            } catch (...) {
                aggregating = std::current_exception();
            }
        });
        struct Join {
            std::thread& t;
            ~Join() {
                if (t.joinable()) t.join();
            }
        } join{aggregator};

        // Facts: the leaf member of each hierarchy and the value of each measure.
        const QByteArray facts = tableName(*pg, id, QStringLiteral("facts"));
        QByteArray ddl = "CREATE TABLE " + facts + '(';
        for (int h = 0; h < hierarchies; ++h) ddl += (h ? ", h" : "h") + n(h) + " int4 NOT NULL";
        for (int m = 0; m < measures; ++m) ddl += (hierarchies || m ? ", m" : "m") + n(m) + " float8";
        pg->command(ddl + ')', context);
        const QByteArray copy = "COPY " + facts + " FROM STDIN WITH (FORMAT binary, FREEZE)";
        pg_result* started = PQexec(pg->handle(), copy.constData());
        if (!started || PQresultStatus(started) != PGRES_COPY_IN) {
            PQclear(started);
            pg->copyIn(copy, QByteArray(), context);  // raises the server's reason
        }
        PQclear(started);
        QByteArray data;
        data.reserve(1 << 21);
        auto flush = [&] {
            if (!data.isEmpty() && PQputCopyData(pg->handle(), data.constData(), static_cast<int>(data.size())) != 1)
                pg->raiseUnreachable();
            data.resize(0);  // keeps the buffer
        };
        BinaryRows rows(data);
        for (int row = 0; row < cube->factCount; ++row) {
            rows.row(hierarchies + measures);
            for (int h = 0; h < hierarchies; ++h) rows.int4(cube->factMembers[h][row]);
            for (int m = 0; m < measures; ++m) {
                if (cube->factPresent[m][row])
                    rows.float8(cube->factValues[m][row]);
                else
                    rows.null();
            }
            if (data.size() >= (1 << 21)) flush();
        }
        rows.end();
        flush();
        if (PQputCopyEnd(pg->handle(), nullptr) != 1) pg->raiseUnreachable();
        bool copied = true;
        QString why;
        while (pg_result* r = PQgetResult(pg->handle())) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK) {
                copied = false;
                why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            }
            PQclear(r);
        }
        if (!copied) raiseOlap(context + QStringLiteral(": ") + why);

        // The facts aggregated one level above the leaves of every hierarchy (members above that
        // depth stay themselves), and that again without each hierarchy in turn: what the cells of
        // the upper levels are read from, as an OLAP server keeps aggregations.
        aggregator.join();
        if (aggregating) std::rethrow_exception(aggregating);
        const std::vector<int64_t> sets = writeAggregates(*pg, id, *cube, aggregates, aggregateText, context);
        if (!sets.empty()) {
            QStringList depths, masks;
            for (int d : aggregateDepths) depths << QString::number(d);
            for (int64_t m : sets) masks << QString::number(m);
            pg->exec("UPDATE vantrel.cubes SET aggregate_depths = $1, aggregate_sets = $2 WHERE id = $3",
                     {depths.join(QLatin1Char(',')), masks.join(QLatin1Char(',')), QString::number(id)}, context);
        }

        if (writeEnabled)
            pg->command("CREATE TABLE " + tableName(*pg, id, QStringLiteral("writeback")) +
                            "(id bigserial PRIMARY KEY, tuple text NOT NULL, method text NOT NULL, value float8, "
                            "user_name text, written text)",
                        context);
        pg->command("COMMIT", context);
        for (int h = 0; h < hierarchies; ++h) pg->command("ANALYZE " + tableName(*pg, id, QStringLiteral("h%1").arg(h)), context);
        pg->command("ANALYZE " + facts, context);

        const PgResult r = pg->exec(QByteArray("SELECT ") + kEntryColumns + " FROM vantrel.cubes WHERE id = $1", {QString::number(id)}, context);
        return entryOf(r, 0);
    } catch (...) {
        if (PQstatus(pg->handle()) == CONNECTION_OK) PQclear(PQexec(pg->handle(), "ROLLBACK"));
        throw;
    }
}

bool removeFromServer(const QString& server, const QString& catalog, const QString& cube) {
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("The cube %1 cannot be removed from the OLAP server '%2'").arg(cube, pg->server());
    if (!hasCubeTable(*pg)) return false;
    pg->command("BEGIN", context);
    try {
        pg->command("LOCK TABLE vantrel.cubes IN SHARE ROW EXCLUSIVE MODE", context);
        const PgResult old = pg->exec("DELETE FROM vantrel.cubes WHERE lower(catalog) = lower($1) AND lower(cube) = lower($2) RETURNING id",
                                      {catalog, cube}, context);
        for (int i = 0; i < old.rows(); ++i) dropCubeTables(*pg, old.integer(i, 0), context);
        pg->command("COMMIT", context);
        return old.rows() > 0;
    } catch (...) {
        if (PQstatus(pg->handle()) == CONNECTION_OK) PQclear(PQexec(pg->handle(), "ROLLBACK"));
        throw;
    }
}

}  // namespace vt::olap
