#include "olap/server_cube.h"

#include "olap/cube_file.h"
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
    if (!r.isNull(row, 11)) readTablesText(r.text(row, 11), e.aggregations, e.partitionStarts);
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

QByteArray tableName(const PgConnection& pg, int64_t id, const QString& suffix) { return cubeTableName(pg, id, suffix); }

// A number in COPY text form: the shortest text that reads back as the same double.
void appendNumber(QByteArray& out, double v) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr - buffer);
}

}  // namespace

std::vector<ServerCubeEntry> listServerCubes(PgConnection& pg) {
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

ServerCube::ServerCube(std::shared_ptr<PgConnection> pg, ServerCubeEntry entry, std::vector<Members> members, std::vector<QByteArray> functions,
                       const std::vector<int>& factOrder)
    : pg_(std::move(pg)),
      entry_(std::move(entry)),
      hierarchies_(static_cast<int>(members.size())),
      members_(std::move(members)),
      lead_(factOrder.empty() ? -1 : factOrder[0]),
      second_(factOrder.size() < 2 ? -1 : factOrder[1]),
      functions_(std::move(functions)) {}

QByteArray ServerCube::table(const QString& suffix) const { return tableName(*pg_, entry_.id, suffix); }

namespace {

// Ordinal ranges [from, to] that cover what a read asks of a column, at most kMaxRanges of them:
// they let the server skip the partitions and block ranges of the facts that hold none of it.
constexpr size_t kMaxRanges = 8;

struct Ranges {
    std::vector<std::pair<int, int>> runs;
    bool exact = true;  // the runs hold nothing else the column can hold
};

// Merges runs that touch, then the closest ones until few enough are left.
void limitRuns(Ranges& r) {
    std::sort(r.runs.begin(), r.runs.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& run : r.runs) {
        if (!merged.empty() && run.first <= merged.back().second + 1) merged.back().second = std::max(merged.back().second, run.second);
        else merged.push_back(run);
    }
    while (merged.size() > kMaxRanges) {
        size_t closest = 0;
        for (size_t i = 1; i + 1 < merged.size(); ++i)
            if (merged[i + 1].first - merged[i].second < merged[closest + 1].first - merged[closest].second) closest = i;
        merged[closest].second = merged[closest + 1].second;
        merged.erase(merged.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
        r.exact = false;
    }
    r.runs = std::move(merged);
}

QByteArray rangeCondition(const QByteArray& column, const Ranges& r) {
    QByteArray out = "(";
    for (size_t i = 0; i < r.runs.size(); ++i) {
        if (i) out += " OR ";
        out += r.runs[i].first == r.runs[i].second ? column + " = " + n(r.runs[i].first)
                                                   : column + " BETWEEN " + n(r.runs[i].first) + " AND " + n(r.runs[i].second);
    }
    return out + ')';
}

}  // namespace

std::vector<FactServer::Row> ServerCube::aggregate(const std::vector<Part>& parts) const {
    const QString context = QStringLiteral("The cells of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    for (const Part& part : parts)
        if (part.hierarchy < 0 || part.hierarchy >= hierarchies_) raiseOlap(context);
    // The smallest aggregation that keeps every hierarchy asked at the depth asked or below; else
    // the facts, which keep every member as it is.
    int table = -1;
    for (size_t a = 0; a < entry_.aggregations.size() && table < 0; ++a) {
        bool serves = true;
        for (const Part& part : parts) serves = serves && servesPart(entry_.aggregations[a].levels, part.hierarchy, part.depth, part.dataOnly);
        if (serves) table = static_cast<int>(a);
    }
    const bool facts = table < 0;
    QByteArray select = "SELECT ";
    QByteArray source = this->table(facts ? QStringLiteral("facts") : QStringLiteral("a%1").arg(table));
    QByteArray from;  // the joins
    QByteArray where;
    QStringList params;
    auto condition = [&](const QByteArray& c) { where += (where.isEmpty() ? " WHERE " : " AND ") + c; };
    std::vector<bool> byMember(parts.size(), false);  // parts read as the table's own members
    // The ordinals the first two hierarchies of the fact order are narrowed to, for the partition.
    std::pair<int64_t, int64_t> leadSpan{0, -1}, secondSpan{0, -1};
    auto narrowed = [&](int hierarchy, const Ranges& r) {
        if (r.runs.empty()) return;
        if (hierarchy == lead_) leadSpan = {r.runs.front().first, r.runs.back().second};
        if (hierarchy == second_) secondSpan = {r.runs.front().first, r.runs.back().second};
    };
    for (size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        const Members& members = members_[part.hierarchy];
        const int kept = facts ? members.deepest() : entry_.aggregations[table].levels[part.hierarchy];
        const QByteArray column = "f.h" + n(part.hierarchy);
        if (part.depth == kept && (!part.dataOnly || facts)) {
            // The column holds the members of the depth asked (and members above it that hold
            // facts, whose rows the client leaves out): no join is needed.
            byMember[p] = true;
            select += column + ", ";
            if (part.ranks.empty()) continue;
            std::vector<int> asked;
            for (int rank : part.ranks)
                if (part.depth < static_cast<int>(members.atDepth.size()) && rank >= 0 && rank < static_cast<int>(members.atDepth[part.depth].size()))
                    asked.push_back(members.atDepth[part.depth][rank]);
            std::sort(asked.begin(), asked.end());
            Ranges r;
            for (size_t i = 0; i < asked.size(); ++i) {
                // A run goes on over members the column cannot hold.
                bool joins = !r.runs.empty();
                for (int x = joins ? r.runs.back().second + 1 : 0; joins && x < asked[i]; ++x)
                    joins = !(members.depth[x] == kept || (members.depth[x] < kept && members.holdsFacts[x]));
                if (joins) r.runs.back().second = asked[i];
                else r.runs.emplace_back(asked[i], asked[i]);
            }
            limitRuns(r);
            narrowed(part.hierarchy, r);
            if (r.runs.empty()) {
                condition("false");
                continue;
            }
            condition(rangeCondition(column, r));
            if (!r.exact) {
                // "+ 0": the members are looked up among the rows the ranges leave, not one index
                // search each.
                params << QString::fromLatin1(intArray(asked));
                condition("(" + column + " + 0) = ANY($" + n(params.size()) + "::int4[])");
            }
            continue;
        }
        const QByteArray alias = "j" + n(static_cast<qint64>(p));
        const QByteArray rank = alias + ".r" + n(part.depth);
        select += rank + ", ";
        from += " JOIN " + this->table(QStringLiteral("h%1").arg(part.hierarchy)) + ' ' + alias + " ON " + alias + ".member = " + column;
        condition(rank + " IS NOT NULL");
        if (part.dataOnly) condition(alias + ".depth = " + n(part.depth));
        if (!part.ranks.empty()) {
            params << QString::fromLatin1(intArray(part.ranks));
            condition(rank + " = ANY($" + n(params.size()) + "::int4[])");
            // The ordinals of the members asked and their descendants.
            Ranges r;
            for (int asked : part.ranks)
                if (part.depth < static_cast<int>(members.atDepth.size()) && asked >= 0 && asked < static_cast<int>(members.atDepth[part.depth].size())) {
                    const int m = members.atDepth[part.depth][asked];
                    r.runs.emplace_back(m, part.dataOnly ? m : members.end[m] - 1);
                }
            limitRuns(r);
            narrowed(part.hierarchy, r);
            if (!r.runs.empty()) condition(rangeCondition(column, r));
        }
    }
    if (!facts) {
        // The aggregation's rows carry their count of facts and of values.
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
    if (facts && lead_ >= 0 && !entry_.partitionStarts.empty()) {
        // A read within one partition reads it alone: the planner need not weigh the others.
        const int64_t seconds = second_ >= 0 ? static_cast<int64_t>(members_[second_].depth.size()) : 1;
        if (leadSpan.second < 0) leadSpan = {0, static_cast<int64_t>(members_[lead_].depth.size()) - 1};
        if (secondSpan.second < 0) secondSpan = {0, seconds - 1};
        const auto& starts = entry_.partitionStarts;
        auto partitionOf = [&](int64_t pair) { return std::upper_bound(starts.begin(), starts.end(), pair) - starts.begin(); };
        const auto first = partitionOf(leadSpan.first * seconds + secondSpan.first);
        if (first == partitionOf(leadSpan.second * seconds + secondSpan.second))
            source = this->table(QStringLiteral("facts_p%1").arg(first));
    }
    QByteArray sql = select + " FROM " + source + " f" + from + where;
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
            if (!byMember[p]) {
                row.ranks.push_back(value);
                continue;
            }
            // A member of the column: its rank when it is of the depth asked.
            const Members& members = members_[parts[p].hierarchy];
            const bool of = value >= 0 && value < static_cast<int>(members.depth.size()) && members.depth[value] == parts[p].depth;
            row.ranks.push_back(of ? members.rank[value] : -1);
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
    std::vector<ServerCube::Members> members;
    for (size_t hi = 0; hi < data->hierarchies.size(); ++hi) {
        const HierarchyData& h = data->hierarchies[hi];
        const bool parentChild = data->dimensionOf(static_cast<int>(hi)).parentChild;
        ServerCube::Members& info = members.emplace_back();
        const int count = static_cast<int>(h.members.size());
        info.depth.resize(count);
        info.rank.resize(count);
        info.end.resize(count);
        info.holdsFacts.resize(count);
        for (int m = 0; m < count; ++m) {
            const MemberData& md = h.members[m];
            if (static_cast<int>(info.atDepth.size()) <= md.depth) info.atDepth.resize(md.depth + 1);
            info.depth[m] = md.depth;
            info.rank[m] = static_cast<int>(info.atDepth[md.depth].size());
            info.atDepth[md.depth].push_back(m);
            info.end[m] = md.subtreeEnd;
            info.holdsFacts[m] = md.children.empty() || parentChild;
        }
        if (info.atDepth.empty()) info.atDepth.resize(1);
    }
    ServerCubeEntry opened = current;
    for (const Aggregation& a : current.aggregations)
        if (a.levels.size() != data->hierarchies.size()) opened.aggregations.clear();
    const std::vector<int> order = factOrder(*data);
    auto server = std::make_shared<ServerCube>(pg, opened, std::move(members), std::move(functions), order);
    if (!opened.partitionStarts.empty() && order.size() >= 2) {
        // The session learns the partitions and their indexes now, once, rather than on the first
        // reads of each (a plan over them all).
        pg->exec("EXPLAIN SELECT 1 FROM " + server->table(QStringLiteral("facts")) + " f WHERE f.h" + QByteArray::number(order[0]) +
                     " >= 0 AND f.h" + QByteArray::number(order[1]) + " >= 0",
                 context);
    }
    data->factServer = std::move(server);
    return data;
}

std::shared_ptr<const CubeData> openServerCube(const QString& server, const QString& catalog, const QString& cube) {
    auto pg = PgConnection::open(server);
    const QString missing = QStringLiteral("The cube '%1' does not exist in the catalog '%2'").arg(cube, catalog);
    if (!hasCubeTable(*pg)) raiseOlap(missing);
    const PgResult r = pg->exec(QByteArray("SELECT ") + kEntryColumns +
                                    " FROM vantrel.cubes WHERE lower(catalog) = lower($1) AND lower(cube) = lower($2)",
                                {catalog, cube}, QStringLiteral("The cube %1 cannot be read from the OLAP server '%2'").arg(cube, server));
    if (r.rows() != 1) raiseOlap(missing);
    return openServerCube(pg, entryOf(r, 0));
}

// ----- publishing -----

namespace {

void dropCubeTables(PgConnection& pg, int64_t id, const QString& context) {
    const PgResult r = pg.exec("SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                               "WHERE s.nspname = 'vantrel' AND c.relkind IN ('r', 'p') AND c.relname LIKE $1",
                               {QStringLiteral("cube\\_%1\\_%").arg(id)}, context);
    // A parent takes its partitions with it.
    for (int i = 0; i < r.rows(); ++i)
        pg.command("DROP TABLE IF EXISTS " + pg.identifier(kSchema) + '.' + pg.identifier(r.text(i, 0)) + " CASCADE", context);
}

}  // namespace

ServerCubeEntry publishToServer(const QString& cubeFile, const QString& server, const QString& catalog, bool writeEnabled,
                                const PublishProgress& progress, CubeTables* made, const TableLayout& layout) {
    if (catalog.trimmed().isEmpty()) raiseOlap(QStringLiteral("No catalog was named"));
    // The facts stay in the file: they stream from it to the server.
    const auto cube = loadCubeDefinition(cubeFile);
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("The cube %1 cannot be published to the OLAP server '%2'").arg(cube->def.name, pg->server());

    // The definition: the cube file without its facts.
    QByteArray definition;
    {
        QTemporaryDir dir;
        if (!dir.isValid()) raiseOlap(context);
        const QString path = dir.filePath(QStringLiteral("definition.cub"));
        writeCubeFile(path, *cube);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) raiseOlap(context);
        definition = f.readAll();
    }

    // The schema first, on its own: publishing makes tables on other connections too, which must
    // see it.
    pg->command("CREATE SCHEMA IF NOT EXISTS vantrel", context);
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
             writeEnabled ? QStringLiteral("true") : QStringLiteral("false"), QStringLiteral("0")},
            definition, context);
        const int64_t id = added.integer(0, 0);
        // Members, facts and aggregations (server_tables.h).
        const CubeTables tables = writeCubeTables(*pg, id, *cube, cubeFile, progress, context, layout);
        pg->exec("UPDATE vantrel.cubes SET facts = $1::bigint, aggregate_sets = $2 WHERE id = $3",
                 {QString::number(tables.facts), tablesText(tables.aggregations, tables.partitionStarts), QString::number(id)}, context);
        if (made) *made = tables;

        if (writeEnabled)
            pg->command("CREATE TABLE " + tableName(*pg, id, QStringLiteral("writeback")) +
                            "(id bigserial PRIMARY KEY, tuple text NOT NULL, method text NOT NULL, value float8, "
                            "user_name text, written text)",
                        context);
        pg->command("COMMIT", context);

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
