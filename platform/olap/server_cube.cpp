#include "olap/server_cube.h"

#include "olap/cube_file.h"
#include "olap/fact_aggregates.h"
#include "olap/k_cube_core.h"
#include "olap/olap_error.h"
#include "olap/server_catalog.h"
#include "olap/writeback_store.h"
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
#include <map>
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
    PgResult r;
    try {
        r = pg_->exec(sql, params, context);
    } catch (const VtError& e) {
        // Tables that went away: the cube was published again or removed, said in plain words.
        if (!stopsTheRead(e)) raiseIfGone();
        throw;
    }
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

namespace {

// The columns of a write-back row as writebackRowOf reads them.
const char* const kWritebackColumns = "id, tuple, method, value, user_name, (extract(epoch FROM written) * 1000)::bigint";

ServerCube::WritebackRow writebackRowOf(const PgResult& r, int i) {
    ServerCube::WritebackRow w;
    w.id = r.integer(i, 0);
    w.tuple = r.text(i, 1);
    w.method = r.text(i, 2);
    if (!r.isNull(i, 3)) w.value = r.number(i, 3);
    w.user = r.text(i, 4);
    if (!r.isNull(i, 5)) w.written = QDateTime::fromMSecsSinceEpoch(r.integer(i, 5), Qt::UTC);
    return w;
}

}  // namespace

std::vector<ServerCube::WritebackRow> ServerCube::writebackAfter(int64_t afterId, const QString& missing) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Reading the changes committed to cube %1").arg(entry_.cube));
    const PgResult t = pg_->exec("SELECT to_regclass($1) IS NOT NULL", {QString::fromUtf8(table(QStringLiteral("writeback")))}, context);
    if (t.rows() != 1 || t.text(0, 0) != QLatin1String("t")) {
        raiseIfGone();
        raiseOlap(missing);
    }
    PgResult r;
    try {
        r = pg_->exec(QByteArray("SELECT ") + kWritebackColumns + " FROM " + table(QStringLiteral("writeback")) + " WHERE id > $1 ORDER BY id",
                      {QString::number(afterId)}, context);
    } catch (const VtError& e) {
        if (stopsTheRead(e)) throw;
        raiseIfGone();
        throw;
    }
    std::vector<WritebackRow> out;
    for (int i = 0; i < r.rows(); ++i) out.push_back(writebackRowOf(r, i));
    return out;
}

namespace {

// A text[] literal: every element quoted, with its quotes and backslashes escaped.
QString textArray(const std::vector<QString>& values) {
    QString out = QStringLiteral("{");
    for (size_t i = 0; i < values.size(); ++i) {
        QString v = values[i];
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        out += (i ? QStringLiteral(",\"") : QStringLiteral("\"")) + v + QLatin1Char('"');
    }
    return out + QLatin1Char('}');
}

}  // namespace

int64_t ServerCube::appendWriteback(const std::vector<WritebackRow>& rows, const QString& commitId, const QString& missing) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be saved on the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Committing changes to cube %1").arg(entry_.cube));
    const QByteArray function = pg_->identifier(kSchema) + '.' + pg_->identifier(QStringLiteral("cube_%1_commit").arg(entry_.id));
    const PgResult t = pg_->exec("SELECT to_regprocedure($1) IS NOT NULL, to_regclass($2) IS NOT NULL",
                                 {QString::fromUtf8(function) + QStringLiteral("(text, text[], text[], float8[])"),
                                  QString::fromUtf8(table(QStringLiteral("writeback")))},
                                 context);
    if (t.rows() != 1 || t.text(0, 0) != QLatin1String("t") || t.text(0, 1) != QLatin1String("t")) {
        raiseIfGone();
        raiseOlap(missing);
    }
    const PgResult may = pg_->exec("SELECT has_function_privilege($1, 'EXECUTE')",
                                   {QString::fromUtf8(function) + QStringLiteral("(text, text[], text[], float8[])")}, context);
    if (may.rows() != 1 || may.text(0, 0) != QLatin1String("t")) raiseNoRight(*pg_, entry_.catalog, CatalogRight::Write);
    std::vector<QString> tuples, methods;
    QByteArray values = "{";
    for (size_t i = 0; i < rows.size(); ++i) {
        tuples.push_back(rows[i].tuple);
        methods.push_back(rows[i].method);
        if (i) values += ',';
        if (rows[i].value)
            appendNumber(values, *rows[i].value);
        else
            values += "NULL";
    }
    values += '}';
    // One statement, committed on its own: the server numbers the entries in commit order among
    // every writer and sets their user and time.
    try {
        const PgResult r = pg_->exec("SELECT " + function + "($1, $2::text[], $3::text[], $4::float8[])",
                                     {commitId, textArray(tuples), textArray(methods), QString::fromLatin1(values)}, context);
        return r.integer(0, 0);
    } catch (const VtError& e) {
        if (stopsTheRead(e)) throw;
        const QString state = pg_->lastSqlState();
        if (state == QLatin1String("42501")) raiseNoRight(*pg_, entry_.catalog, CatalogRight::Write);
        raiseIfGone();
        throw;
    }
}

QString ServerCube::writeRefusal() const {
    const QString function = QString::fromUtf8(pg_->identifier(kSchema) + '.' + pg_->identifier(QStringLiteral("cube_%1_commit").arg(entry_.id))) +
                             QStringLiteral("(text, text[], text[], float8[])");
    try {
        const PgResult may = pg_->exec("SELECT CASE WHEN to_regprocedure($1) IS NULL THEN true ELSE has_function_privilege($1, 'EXECUTE') END",
                                       {function}, QStringLiteral("write-back"));
        if (may.rows() == 1 && may.text(0, 0) == QLatin1String("t")) return QString();
        raiseNoRight(*pg_, entry_.catalog, CatalogRight::Write);
    } catch (const VtError& e) {
        if (e.number() == kErrNoAccess) return e.description();
    }
    return QString();
}

int64_t ServerCube::commitLanded(const QString& commitId) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    try {
        const PgResult r = pg_->exec("SELECT count(*) FROM " + table(QStringLiteral("writeback")) + " WHERE commit_id = $1", {commitId}, context);
        return r.integer(0, 0);
    } catch (const VtError& e) {
        if (stopsTheRead(e)) throw;
        raiseIfGone();
        throw;
    }
}

int64_t ServerCube::currentId() const {
    const PgResult r = pg_->exec("SELECT k.id FROM vantrel.cubes k JOIN vantrel.catalogs c ON c.id = k.catalog_id "
                                 "WHERE lower(c.name) = lower($1) AND lower(k.cube) = lower($2)",
                                 {entry_.catalog, entry_.cube},
                                 QStringLiteral("The cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server()));
    return r.rows() == 1 ? r.integer(0, 0) : 0;
}

void ServerCube::raiseIfGone() const {
    const int64_t now = currentId();
    if (now == entry_.id) return;
    gone_ = true;
    raiseOlap(kErrCubeGone, now ? QStringLiteral("The cube %1 was published again on the OLAP server '%2' after you opened it.").arg(entry_.cube, pg_->server())
                                : QStringLiteral("The cube %1 was removed from the OLAP server '%2' after you opened it.").arg(entry_.cube, pg_->server()));
}

const ServerCube* serverCubeOf(const CubeData& data) { return dynamic_cast<const ServerCube*>(data.factServer.get()); }

// ----- opening -----

std::shared_ptr<const CubeData> openServerCube(const std::shared_ptr<PgConnection>& pg, const ServerCubeEntry& entry) {
    const QString context = QStringLiteral("The cube %1 cannot be read from the OLAP server '%2'").arg(entry.cube, pg->server());
    const PgActivity doing(QStringLiteral("Opening cube %1").arg(entry.cube));
    // Read again: the cube may have been published anew since it was listed.
    const PgResult r = pg->exec(QByteArray("SELECT ") + kEntryColumns + " FROM vantrel.cubes WHERE id = $1", {QString::number(entry.id)}, context);
    if (r.rows() != 1) raiseOlap(QStringLiteral("The cube '%1' does not exist in the catalog '%2'").arg(entry.cube, entry.catalog));
    const ServerCubeEntry current = entryOf(r, 0);
    // Only the catalog's readers may read its cubes: told so in plain words.
    const QByteArray definitionTable = tableName(*pg, current.id, QStringLiteral("definition"));
    const PgResult may = pg->exec("SELECT CASE WHEN to_regclass($1) IS NULL THEN NULL ELSE has_table_privilege($1, 'SELECT') END",
                                  {QString::fromUtf8(definitionTable)}, context);
    if (may.rows() != 1 || may.isNull(0, 0)) raiseOlap(QStringLiteral("The cube '%1' does not exist in the catalog '%2'").arg(entry.cube, entry.catalog));
    if (may.text(0, 0) != QLatin1String("t")) raiseNoRight(*pg, current.catalog, CatalogRight::Read);
    const PgResult d = pg->exec("SELECT definition FROM " + definitionTable, context);
    if (d.rows() != 1) raiseOlap(context);
    // The definition is a cube file without facts; it is read through the cube file's own reader.
    const QByteArray definition = QByteArray::fromHex(d.bytes(0, 0).mid(2));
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
                                   " FROM vantrel.cubes k WHERE catalog_id = (SELECT c.id FROM vantrel.catalogs c WHERE lower(c.name) = lower($1)) "
                                   "AND lower(cube) = lower($2)",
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

// The write-back table of a new cube, and the one way writers add to it: a function that runs as
// the catalog's publishers, so writers need no right on the table itself and cannot change or
// remove an entry. It sets each entry's user (the role that connected) and time (the server's
// clock), takes turns with the other writers, refuses a cube that was published again or removed,
// and writes a commit id once.
void makeWriteback(PgConnection& pg, int64_t id, const QString& context) {
    const QByteArray wb = tableName(pg, id, QStringLiteral("writeback"));
    pg.command("CREATE TABLE " + wb +
                   "(id bigserial PRIMARY KEY, commit_id text NOT NULL, tuple text NOT NULL, method text NOT NULL, value float8, "
                   "user_name text NOT NULL DEFAULT session_user, written timestamptz NOT NULL DEFAULT now())",
               context);
    pg.command("CREATE INDEX ON " + wb + "(commit_id)", context);
    const QByteArray function = pg.identifier(kSchema) + '.' + pg.identifier(QStringLiteral("cube_%1_commit").arg(id));
    pg.command(
        "CREATE FUNCTION " + function +
            "(p_commit text, p_tuples text[], p_methods text[], p_values float8[]) RETURNS bigint "
            "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$\n"
            "DECLARE\n"
            "  entries integer := coalesce(array_length(p_tuples, 1), 0);\n"
            "  landed bigint;\n"
            "BEGIN\n"
            "  IF coalesce(p_commit, '') = '' THEN\n"
            "    RAISE EXCEPTION 'a commit needs its id' USING ERRCODE = '22023';\n"
            "  END IF;\n"
            "  IF entries <> coalesce(array_length(p_methods, 1), 0) OR entries <> coalesce(array_length(p_values, 1), 0) THEN\n"
            "    RAISE EXCEPTION 'the entries of a commit do not match' USING ERRCODE = '22023';\n"
            "  END IF;\n"
            "  LOCK TABLE " + wb + " IN EXCLUSIVE MODE;\n"
            "  IF NOT EXISTS (SELECT 1 FROM vantrel.cubes WHERE id = " + n(id) + ") THEN\n"
            "    RAISE EXCEPTION 'the cube was published again or removed' USING ERRCODE = 'VT001';\n"
            "  END IF;\n"
            "  SELECT count(*) INTO landed FROM " + wb + " w WHERE w.commit_id = p_commit;\n"
            "  IF landed > 0 THEN\n"
            "    RETURN -landed;\n"
            "  END IF;\n"
            "  IF EXISTS (SELECT 1 FROM unnest(p_methods) m WHERE m IS NULL OR m NOT IN ('ALLOCATION', 'INCREMENT')) THEN\n"
            "    RAISE EXCEPTION 'unknown write-back method' USING ERRCODE = '22023';\n"
            "  END IF;\n"
            "  INSERT INTO " + wb + "(commit_id, tuple, method, value, user_name, written)\n"
            "    SELECT p_commit, e.tuple, e.method, e.value, session_user, now()\n"
            "    FROM unnest(p_tuples, p_methods, p_values) WITH ORDINALITY AS e(tuple, method, value, n) ORDER BY e.n;\n"
            "  RETURN entries;\n"
            "END\n"
            "$body$",
        context);
    pg.command("REVOKE ALL ON FUNCTION " + function + "(text, text[], text[], float8[]) FROM PUBLIC", context);
}

// Grants every table of a new cube to the catalog's readers and its commit function to its
// writers, whatever tables the publish made.
void grantCube(PgConnection& pg, int64_t id, const ServerCatalog& catalog, bool writeEnabled, const QString& context) {
    const PgResult r = pg.exec("SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                               "WHERE s.nspname = 'vantrel' AND c.relkind IN ('r', 'p', 'v', 'm') AND c.relname LIKE $1",
                               {QStringLiteral("cube\\_%1\\_%").arg(id)}, context);
    for (int i = 0; i < r.rows(); ++i)
        pg.command("GRANT SELECT ON " + pg.identifier(kSchema) + '.' + pg.identifier(r.text(i, 0)) + " TO " + pg.identifier(catalog.readRole),
                   context);
    if (writeEnabled)
        pg.command("GRANT EXECUTE ON FUNCTION " + pg.identifier(kSchema) + '.' + pg.identifier(QStringLiteral("cube_%1_commit").arg(id)) +
                       "(text, text[], text[], float8[]) TO " + pg.identifier(catalog.writeRole),
                   context);
}

// Drops the tables and functions of the catalog's cubes that are no longer published (the one a
// publish or a removal just replaced, and any an earlier one could not drop). A table a reader
// still holds is left for the next time; nothing here can fail the publish that committed.
void dropRetired(PgConnection& pg, const ServerCatalog& catalog) {
    const QString context = QStringLiteral("retired tables");
    try {
        pg.command("SET lock_timeout = '2s'", context);
        pg.command("SET ROLE " + pg.identifier(catalog.publishRole), context);
        const PgResult tables = pg.exec(
            "SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
            "WHERE s.nspname = 'vantrel' AND c.relkind = 'r' AND pg_get_userbyid(c.relowner) = $1 AND c.relname ~ '^cube_[0-9]+_' "
            "AND NOT EXISTS (SELECT 1 FROM vantrel.cubes k WHERE k.id = substring(c.relname FROM '^cube_([0-9]+)_')::bigint)",
            {catalog.publishRole}, context);
        for (int i = 0; i < tables.rows(); ++i) {
            try {
                pg.command("DROP TABLE IF EXISTS " + pg.identifier(kSchema) + '.' + pg.identifier(tables.text(i, 0)), context);
            } catch (const VtError&) {
                // Held by a reader: dropped by a later publish.
            }
        }
        const PgResult functions = pg.exec(
            "SELECT p.proname FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace "
            "WHERE s.nspname = 'vantrel' AND pg_get_userbyid(p.proowner) = $1 AND p.proname ~ '^cube_[0-9]+_commit$' "
            "AND NOT EXISTS (SELECT 1 FROM vantrel.cubes k WHERE k.id = substring(p.proname FROM '^cube_([0-9]+)_')::bigint)",
            {catalog.publishRole}, context);
        for (int i = 0; i < functions.rows(); ++i) {
            try {
                pg.command("DROP FUNCTION IF EXISTS " + pg.identifier(kSchema) + '.' + pg.identifier(functions.text(i, 0)) +
                               "(text, text[], text[], float8[])",
                           context);
            } catch (const VtError&) {
            }
        }
        pg.command("RESET ROLE", context);
        pg.command("RESET lock_timeout", context);
    } catch (const VtError&) {
        // The connection went away after the commit: what is left is dropped next time.
    }
}

// The cube published under a name in a catalog: its number and whether it takes write-back.
struct PublishedCube {
    int64_t id = 0;
    bool writeEnabled = false;
};
std::optional<PublishedCube> publishedCube(PgConnection& pg, const ServerCatalog& catalog, const QString& cube, const QString& context) {
    const PgResult r = pg.exec("SELECT id, write_enabled FROM vantrel.cubes WHERE catalog_id = $1 AND lower(cube) = lower($2)",
                               {QString::number(catalog.id), cube}, context);
    if (r.rows() != 1) return std::nullopt;
    return PublishedCube{r.integer(0, 0), r.text(0, 1) == QLatin1String("t")};
}

bool tableExists(PgConnection& pg, const QByteArray& table, const QString& context) {
    const PgResult r = pg.exec("SELECT to_regclass($1) IS NOT NULL", {QString::fromUtf8(table)}, context);
    return r.rows() == 1 && r.text(0, 0) == QLatin1String("t");
}

// Carries the committed write-back of the cube being replaced over to the new one: entries whose
// cell the new cube has (its members and measure by unique name) are written there in their
// order, with their user, time and commit id; the others are kept aside in vantrel.kept_entries.
// The old table is locked first, so that no commit lands in it meanwhile.
void carryOver(PgConnection& pg, const std::shared_ptr<const CubeData>& cube, const ServerCatalog& catalog, const PublishedCube& old,
               int64_t id, bool writeEnabled, const LockWait& wait, PublishOutcome& outcome, const QString& context) {
    const QByteArray oldTable = tableName(pg, old.id, QStringLiteral("writeback"));
    if (!tableExists(pg, oldTable, context)) return;
    execWaiting(pg, "LOCK TABLE " + oldTable + " IN EXCLUSIVE MODE", {},
                QStringLiteral("the write-back of the cube %1 in the catalog '%2'").arg(cube->def.name, catalog.name), wait, context);
    const PgResult r = pg.exec(QByteArray("SELECT ") + kWritebackColumns + " FROM " + oldTable + " ORDER BY id", context);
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
        pg.exec("INSERT INTO " + tableName(pg, id, QStringLiteral("writeback")) +
                    "(commit_id, tuple, method, value, user_name, written) "
                    "SELECT commit_id, tuple, method, value, user_name, written FROM " +
                    oldTable + " WHERE id = ANY($1::bigint[]) ORDER BY id",
                {QLatin1Char('{') + carried.join(QLatin1Char(',')) + QLatin1Char('}')}, context);
        outcome.carried = carried.size();
    }
    for (const auto& [reason, ids] : kept)
        pg.exec("INSERT INTO vantrel.kept_entries(catalog_id, catalog, cube, entry, commit_id, tuple, method, value, user_name, written, reason) "
                "SELECT $1::integer, $2, $3, id, commit_id, tuple, method, value, user_name, written, $4 FROM " +
                    oldTable + " WHERE id = ANY($5::bigint[]) ORDER BY id",
                {QString::number(catalog.id), catalog.name, cube->def.name, reason, QLatin1Char('{') + ids.join(QLatin1Char(',')) + QLatin1Char('}')},
                context);
}

}  // namespace

PublishOutcome publishCube(const QString& cubeFile, const QString& server, const QString& catalog, const PublishOptions& options) {
    if (catalog.trimmed().isEmpty()) raiseOlap(QStringLiteral("No catalog was named"));
    refuseControlCharacters(QStringLiteral("catalog"), catalog);
    const auto cube = CubeData::load(cubeFile);
    refuseControlCharacters(QStringLiteral("cube"), cube->def.name);
    const bool writeEnabled = options.writeEnabled;
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("The cube %1 cannot be published to the OLAP server '%2'").arg(cube->def.name, pg->server());
    // Other publishers waiting for this one are told what it does.
    pg->command("SET application_name = 'vantrel publish'", context);
    const ServerCatalog target = makeCatalog(*pg, catalog, context);
    if (!hasCatalogRight(*pg, target, CatalogRight::Publish, context)) raiseNoRight(*pg, target.name, CatalogRight::Publish);
    const LockWait wait{options.waitSeconds, options.say};
    PublishOutcome outcome;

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

    int64_t id = 0;
    bool committing = false;
    pg->command("BEGIN", context);
    try {
        // Everything the publish makes belongs to the catalog's publishers, so that any of them can
        // replace or remove it; they take turns by locking the catalog's row, which no one else may.
        pg->command("SET LOCAL ROLE " + pg->identifier(target.publishRole), context);
        execWaiting(*pg, "SELECT 1 FROM vantrel.catalogs WHERE id = $1 FOR UPDATE", {QString::number(target.id)},
                    QStringLiteral("the catalog '%1'").arg(target.name), wait, context);
        // The cube it replaces stays published, and its tables readable, until the commit.
        const std::optional<PublishedCube> old = publishedCube(*pg, target, cube->def.name, context);
        outcome.replaced = old.has_value();
        id = pg->exec("SELECT nextval('vantrel.cubes_id_seq')", context).integer(0, 0);
        const QByteArray definitionTable = tableName(*pg, id, QStringLiteral("definition"));
        pg->command("CREATE TABLE " + definitionTable + "(definition bytea NOT NULL)", context);
        pg->execBinary("INSERT INTO " + definitionTable + "(definition) VALUES($1)", {}, definition, context);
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
        QString aggregateDepthsText, aggregateSetsText;  // null: none
        if (!sets.empty()) {
            QStringList depths, masks;
            for (int d : aggregateDepths) depths << QString::number(d);
            for (int64_t m : sets) masks << QString::number(m);
            aggregateDepthsText = depths.join(QLatin1Char(','));
            aggregateSetsText = masks.join(QLatin1Char(','));
        }
        for (int h = 0; h < hierarchies; ++h) pg->command("ANALYZE " + tableName(*pg, id, QStringLiteral("h%1").arg(h)), context);
        pg->command("ANALYZE " + facts, context);

        if (writeEnabled) makeWriteback(*pg, id, context);
        grantCube(*pg, id, target, writeEnabled, context);
        // The team's committed entries move to the new cube; then the new cube takes the old one's
        // place under its name, all at the commit.
        if (old && old->writeEnabled) carryOver(*pg, cube, target, *old, id, writeEnabled, wait, outcome, context);
        if (old) pg->exec("DELETE FROM vantrel.cubes WHERE id = $1", {QString::number(old->id)}, context);
        auto iso = [](const QDateTime& t) { return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString(); };
        pg->exec("INSERT INTO vantrel.cubes(id, catalog_id, catalog, cube, description, updated_by, created, updated, write_enabled, facts, "
                 "aggregate_depths, aggregate_sets) "
                 "VALUES($1::bigint, $2::integer, $3, $4, $5, $6, $7::timestamptz, $8::timestamptz, $9::boolean, $10::bigint, $11, $12)",
                 {QString::number(id), QString::number(target.id), target.name, cube->def.name, cube->info.description, cube->info.updatedBy,
                  iso(cube->info.created), iso(cube->info.updated), writeEnabled ? QStringLiteral("true") : QStringLiteral("false"),
                  QString::number(cube->factCount), aggregateDepthsText, aggregateSetsText},
                 context);
        const PgResult r = pg->exec(QByteArray("SELECT ") + kEntryColumns + " FROM vantrel.cubes WHERE id = $1", {QString::number(id)}, context);
        outcome.entry = entryOf(r, 0);
        committing = true;
        pg->command("COMMIT", context);
    } catch (const VtError& e) {
        if (PQstatus(pg->handle()) == CONNECTION_OK) {
            PQclear(PQexec(pg->handle(), "ROLLBACK"));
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
        if (PQstatus(pg->handle()) == CONNECTION_OK) PQclear(PQexec(pg->handle(), "ROLLBACK"));
        throw;
    }
    // Published: what follows tidies up and cannot undo that.
    dropRetired(*pg, target);
    return outcome;
}

ServerCubeEntry publishToServer(const QString& cubeFile, const QString& server, const QString& catalog, bool writeEnabled) {
    PublishOptions options;
    options.writeEnabled = writeEnabled;
    return publishCube(cubeFile, server, catalog, options).entry;
}

RemoveOutcome removeCube(const QString& server, const QString& catalog, const QString& cube, const RemoveOptions& options) {
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("The cube %1 cannot be removed from the OLAP server '%2'").arg(cube, pg->server());
    RemoveOutcome outcome;
    const std::optional<ServerCatalog> target = findCatalog(*pg, catalog, context);
    if (!target) return outcome;
    pg->command("SET application_name = 'vantrel publish'", context);
    const bool may = hasCatalogRight(*pg, *target, CatalogRight::Publish, context);
    if (!may) {
        if (publishedCube(*pg, *target, cube, context)) raiseNoRight(*pg, target->name, CatalogRight::Publish);
        return outcome;
    }
    const LockWait wait{options.waitSeconds, options.say};
    pg->command("BEGIN", context);
    try {
        pg->command("SET LOCAL ROLE " + pg->identifier(target->publishRole), context);
        execWaiting(*pg, "SELECT 1 FROM vantrel.catalogs WHERE id = $1 FOR UPDATE", {QString::number(target->id)},
                    QStringLiteral("the catalog '%1'").arg(target->name), wait, context);
        const std::optional<PublishedCube> old = publishedCube(*pg, *target, cube, context);
        if (!old) {
            pg->command("ROLLBACK", context);
            return outcome;
        }
        outcome.found = true;
        const QByteArray writeback = tableName(*pg, old->id, QStringLiteral("writeback"));
        if (tableExists(*pg, writeback, context)) {
            // No commit lands while the entries are counted.
            execWaiting(*pg, "LOCK TABLE " + writeback + " IN EXCLUSIVE MODE", {},
                        QStringLiteral("the write-back of the cube %1 in the catalog '%2'").arg(cube, target->name), wait, context);
            outcome.entries = pg->exec("SELECT count(*) FROM " + writeback, context).integer(0, 0);
        }
        if (outcome.entries > 0 && !options.withEntries) {
            pg->command("ROLLBACK", context);
            return outcome;
        }
        pg->exec("DELETE FROM vantrel.cubes WHERE id = $1", {QString::number(old->id)}, context);
        pg->command("COMMIT", context);
        outcome.removed = true;
    } catch (...) {
        if (PQstatus(pg->handle()) == CONNECTION_OK) PQclear(PQexec(pg->handle(), "ROLLBACK"));
        throw;
    }
    dropRetired(*pg, *target);
    return outcome;
}

bool removeFromServer(const QString& server, const QString& catalog, const QString& cube) {
    RemoveOptions options;
    options.withEntries = true;
    return removeCube(server, catalog, cube, options).removed;
}

}  // namespace vt::olap
