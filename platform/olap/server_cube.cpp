#include "olap/server_cube.h"

#include "olap/cube_file.h"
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

// The smallest aggregation that keeps every hierarchy asked at the depth asked or below; else
// the facts (-1), which keep every member as it is.
int servingTable(const ServerCubeEntry& entry, const std::vector<FactServer::Part>& parts) {
    for (size_t a = 0; a < entry.aggregations.size(); ++a) {
        bool serves = true;
        for (const FactServer::Part& part : parts) serves = serves && servesPart(entry.aggregations[a].levels, part.hierarchy, part.depth, part.dataOnly);
        if (serves) return static_cast<int>(a);
    }
    return -1;
}

// The aggregates a read selects after its member columns: the number of fact rows, and per
// measure its function over the values and their count.
QByteArray measureColumns(const std::vector<QByteArray>& functions, bool facts) {
    QByteArray select;
    if (!facts) {
        // The aggregation's rows carry their count of facts and of values.
        select += "sum(f.n)";
        for (size_t m = 0; m < functions.size(); ++m) {
            const QByteArray c = "f.c" + n(static_cast<qint64>(m));
            const QByteArray v = "f.m" + n(static_cast<qint64>(m));
            const QByteArray f = functions[m] == "count" ? QByteArray("sum") : functions[m];
            select += ", " + f + '(' + (functions[m] == "count" ? c : v) + "), sum(" + c + ')';
        }
    } else {
        select += "count(*)";
        for (size_t m = 0; m < functions.size(); ++m)
            select += ", " + functions[m] + "(f.m" + n(static_cast<qint64>(m)) + "), count(f.m" + n(static_cast<qint64>(m)) + ')';
    }
    return select;
}

// Reads a row's figures after its `np` member columns.
void readFigures(const PgResult& r, int i, int np, size_t measures, FactServer::Row& row) {
    row.rows = r.integer(i, np);
    for (size_t m = 0; m < measures; ++m) {
        const int c = np + 1 + 2 * static_cast<int>(m);
        row.counts.push_back(r.integer(i, c + 1));
        row.values.push_back(r.isNull(i, c) ? 0.0 : r.number(i, c));
    }
}

}  // namespace

PgResult ServerCube::readCells(const QByteArray& sql, const QStringList& params, const QString& context) const {
    try {
        return pg_->exec(sql, params, context);
    } catch (const VtError& e) {
        // Tables that went away: the cube was published again or removed, said in plain words.
        if (!stopsTheRead(e)) raiseIfGone();
        throw;
    }
}

std::vector<FactServer::Row> ServerCube::aggregateCells(const std::vector<Part>& parts, const std::vector<std::vector<int>>& cells) const {
    const QString context = QStringLiteral("The cells of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    for (const Part& part : parts)
        if (part.hierarchy < 0 || part.hierarchy >= hierarchies_) raiseOlap(context);
    const int table = servingTable(entry_, parts);
    const bool facts = table < 0;
    // Only where the table holds each part's members themselves is a cell a row of it; else the
    // members' product is read.
    for (const Part& part : parts) {
        const int kept = facts ? members_[part.hierarchy].deepest() : entry_.aggregations[table].levels[part.hierarchy];
        if (part.depth != kept || (part.dataOnly && !facts)) return FactServer::aggregateCells(parts, cells);
    }
    if (parts.empty() || cells.empty()) return FactServer::aggregateCells(parts, cells);
    const PgActivity doing(QStringLiteral("Reading the cells of cube %1").arg(entry_.cube));
    // The cells as columns of members, joined to the table: one index search each.
    std::vector<QByteArray> columns(parts.size(), "{");
    for (const std::vector<int>& cell : cells)
        for (size_t p = 0; p < parts.size(); ++p) {
            const std::vector<int>& atDepth = members_[parts[p].hierarchy].atDepth[parts[p].depth];
            const int rank = cell[p];
            if (columns[p].size() > 1) columns[p] += ',';
            columns[p] += n(rank >= 0 && rank < static_cast<int>(atDepth.size()) ? atDepth[rank] : -1);
        }
    QStringList params;
    QByteArray unnest = "unnest(", names = "c(", on;
    for (size_t p = 0; p < parts.size(); ++p) {
        params << QString::fromLatin1(columns[p] + '}');
        unnest += (p ? ", $" : "$") + n(params.size()) + "::int4[]";
        names += "a" + n(static_cast<qint64>(p)) + ", ";
        on += (p ? " AND f.h" : "f.h") + n(parts[p].hierarchy) + " = c.a" + n(static_cast<qint64>(p));
    }
    const QByteArray source = this->table(facts ? QStringLiteral("facts") : QStringLiteral("a%1").arg(table));
    const QByteArray sql = "SELECT c.i, " + measureColumns(functions_, facts) + " FROM " + unnest + ") WITH ORDINALITY AS " + names +
                           "i) JOIN " + source + " f ON " + on + " GROUP BY c.i";
    const PgResult r = readCells(sql, params, context);
    std::vector<Row> rows;
    rows.reserve(r.rows());
    for (int i = 0; i < r.rows(); ++i) {
        const int64_t at = r.integer(i, 0) - 1;
        if (at < 0 || at >= static_cast<int64_t>(cells.size())) continue;
        Row row;
        row.ranks = cells[at];
        readFigures(r, i, 1, functions_.size(), row);
        if (row.rows == 0) continue;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<FactServer::Row> ServerCube::aggregate(const std::vector<Part>& parts) const {
    const QString context = QStringLiteral("The cells of cube %1 cannot be read from the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Reading the cells of cube %1").arg(entry_.cube));
    for (const Part& part : parts)
        if (part.hierarchy < 0 || part.hierarchy >= hierarchies_) raiseOlap(context);
    const int table = servingTable(entry_, parts);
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
                // The facts' B-tree takes the members themselves, a search for each combination
                // (a few scattered members read much less so than by their ranges). An aggregation
                // has only its block range index: there, "+ 0" has the members looked up among the
                // rows the ranges leave, not one index search each.
                params << QString::fromLatin1(intArray(asked));
                condition((facts ? column : "(" + column + " + 0)") + " = ANY($" + n(params.size()) + "::int4[])");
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
    select += measureColumns(functions_, facts);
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
    const PgResult r = readCells(sql, params, context);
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
        readFigures(r, i, np, functions_.size(), row);
        if (row.rows == 0) continue;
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
    // Whether the table is there, and whether it keeps each allocation's "before" (a cube published
    // before it did has no such columns): asked once.
    if (keepsBefore_ == 0) {
        const PgResult t = pg_->exec("SELECT to_regclass($1) IS NOT NULL, EXISTS (SELECT 1 FROM pg_attribute "
                                     "WHERE attrelid = to_regclass($1) AND attname = 'before_known' AND NOT attisdropped)",
                                     {QString::fromUtf8(table(QStringLiteral("writeback")))}, context);
        if (t.rows() != 1 || t.text(0, 0) != QLatin1String("t")) {
            raiseIfGone();
            raiseOlap(missing);
        }
        keepsBefore_ = t.text(0, 1) == QLatin1String("t") ? 1 : -1;
    }
    const bool keepsBefore = keepsBefore_ > 0;
    PgResult r;
    try {
        r = pg_->exec(QByteArray("SELECT ") + kWritebackColumns + (keepsBefore ? ", before_value, before_known" : "") + " FROM " +
                          table(QStringLiteral("writeback")) + " WHERE id > $1 ORDER BY id",
                      {QString::number(afterId)}, context);
    } catch (const VtError& e) {
        if (stopsTheRead(e)) throw;
        raiseIfGone();
        throw;
    }
    std::vector<WritebackRow> out;
    for (int i = 0; i < r.rows(); ++i) {
        out.push_back(writebackRowOf(r, i));
        if (keepsBefore && r.text(i, 7) == QLatin1String("t"))
            out.back().before = r.isNull(i, 6) ? std::optional<double>() : std::optional<double>(r.number(i, 6));
    }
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

int64_t ServerCube::appendWriteback(const std::vector<WritebackRow>& rows, int64_t after, const QString& commitId, const QString& missing) const {
    const QString context = QStringLiteral("The write-back of cube %1 cannot be saved on the OLAP server '%2'").arg(entry_.cube, pg_->server());
    const PgActivity doing(QStringLiteral("Committing changes to cube %1").arg(entry_.cube));
    const QByteArray function = pg_->identifier(kSchema) + '.' + pg_->identifier(QStringLiteral("cube_%1_commit").arg(entry_.id));
    // The commit function takes the entries' "before" too, except on a cube published before it
    // did (four arguments).
    const PgResult t = pg_->exec("SELECT p.pronargs, has_function_privilege(p.oid, 'EXECUTE') FROM pg_proc p "
                                 "WHERE p.oid = to_regproc($1) AND to_regclass($2) IS NOT NULL",
                                 {QString::fromUtf8(function), QString::fromUtf8(table(QStringLiteral("writeback")))}, context);
    if (t.rows() != 1) {
        raiseIfGone();
        raiseOlap(missing);
    }
    if (t.text(0, 1) != QLatin1String("t")) raiseNoRight(*pg_, entry_.catalog, CatalogRight::Write);
    const bool takesBefore = t.integer(0, 0) == 7;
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
    QByteArray befores = "{", known = "{";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) {
            befores += ',';
            known += ',';
        }
        if (rows[i].before && *rows[i].before)
            appendNumber(befores, **rows[i].before);
        else
            befores += "NULL";
        known += rows[i].before ? 't' : 'f';
    }
    befores += '}';
    known += '}';
    // One statement, committed on its own: the server numbers the entries in commit order among
    // every writer and sets their user and time.
    try {
        const PgResult r =
            takesBefore ? pg_->exec("SELECT " + function + "($1, $2::text[], $3::text[], $4::float8[], $5::bigint, $6::float8[], $7::boolean[])",
                                    {commitId, textArray(tuples), textArray(methods), QString::fromLatin1(values),
                                     after == kSendAnyway ? QString() : QString::number(after),
                                     QString::fromLatin1(befores), QString::fromLatin1(known)},
                                    context)
                        : pg_->exec("SELECT " + function + "($1, $2::text[], $3::text[], $4::float8[])",
                                    {commitId, textArray(tuples), textArray(methods), QString::fromLatin1(values)}, context);
        return r.integer(0, 0);
    } catch (const VtError& e) {
        if (stopsTheRead(e)) throw;
        const QString state = pg_->lastSqlState();
        if (state == QLatin1String("42501")) raiseNoRight(*pg_, entry_.catalog, CatalogRight::Write);
        if (state == QLatin1String("VT002")) return kOthersCommittedSince;
        raiseIfGone();
        throw;
    }
}

QString ServerCube::writeRefusal() const {
    const QString function = QString::fromUtf8(pg_->identifier(kSchema) + '.' + pg_->identifier(QStringLiteral("cube_%1_commit").arg(entry_.id)));
    try {
        const PgResult may = pg_->exec("SELECT CASE WHEN to_regproc($1) IS NULL THEN true ELSE has_function_privilege(to_regproc($1), 'EXECUTE') END",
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

// The write-back table of a new cube, and the one way writers add to it: a function that runs as
// the catalog's publishers, so writers need no right on the table itself and cannot change or
// remove an entry. It sets each entry's user (the role that connected) and time (the server's
// clock), takes turns with the other writers, refuses a cube that was published again or removed,
// and writes a commit id once.
void makeWriteback(PgConnection& pg, int64_t id, const QString& context) {
    const QByteArray wb = tableName(pg, id, QStringLiteral("writeback"));
    pg.command("CREATE TABLE " + wb +
                   "(id bigserial PRIMARY KEY, commit_id text NOT NULL, tuple text NOT NULL, method text NOT NULL, value float8, "
                   "user_name text NOT NULL DEFAULT session_user, written timestamptz NOT NULL DEFAULT now(), "
                   "before_value float8, before_known boolean NOT NULL DEFAULT false)",
               context);
    pg.command("CREATE INDEX ON " + wb + "(commit_id)", context);
    const QByteArray function = pg.identifier(kSchema) + '.' + pg.identifier(QStringLiteral("cube_%1_commit").arg(id));
    pg.command(
        "CREATE FUNCTION " + function +
            "(p_commit text, p_tuples text[], p_methods text[], p_values float8[], p_after bigint, p_before float8[], p_known boolean[]) "
            "RETURNS bigint "
            "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$\n"
            "DECLARE\n"
            "  entries integer := coalesce(array_length(p_tuples, 1), 0);\n"
            "  landed bigint;\n"
            "  fresh boolean;\n"
            "BEGIN\n"
            "  IF coalesce(p_commit, '') = '' THEN\n"
            "    RAISE EXCEPTION 'a commit needs its id' USING ERRCODE = '22023';\n"
            "  END IF;\n"
            "  IF entries <> coalesce(array_length(p_methods, 1), 0) OR entries <> coalesce(array_length(p_values, 1), 0)\n"
            "     OR entries <> coalesce(array_length(p_before, 1), 0) OR entries <> coalesce(array_length(p_known, 1), 0) THEN\n"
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
            // What each allocation's cell held before it was worked out by the writer over the
            // entries up to p_after: kept only when no other commit landed since.
            "  fresh := p_after IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " + wb + " w WHERE w.id > p_after);\n"
            // A writer that would rather work them out again is told so, and nothing is written.
            "  IF NOT fresh AND p_after IS NOT NULL AND p_after >= 0 AND EXISTS (SELECT 1 FROM unnest(p_known) k WHERE k) THEN\n"
            "    RAISE EXCEPTION 'entries were committed since' USING ERRCODE = 'VT002';\n"
            "  END IF;\n"
            "  INSERT INTO " + wb + "(commit_id, tuple, method, value, user_name, written, before_value, before_known)\n"
            "    SELECT p_commit, e.tuple, e.method, e.value, session_user, now(),\n"
            "           CASE WHEN fresh AND e.known THEN e.before END, coalesce(fresh AND e.known, false)\n"
            "    FROM unnest(p_tuples, p_methods, p_values, p_before, p_known) WITH ORDINALITY AS e(tuple, method, value, before, known, n)\n"
            "    ORDER BY e.n;\n"
            "  RETURN entries;\n"
            "END\n"
            "$body$",
        context);
    pg.command("REVOKE ALL ON FUNCTION " + function + "(text, text[], text[], float8[], bigint, float8[], boolean[]) FROM PUBLIC", context);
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
        // By name: the one commit function of the cube, with the arguments its publish gave it.
        pg.command("GRANT EXECUTE ON FUNCTION " + pg.identifier(kSchema) + '.' + pg.identifier(QStringLiteral("cube_%1_commit").arg(id)) +
                       " TO " + pg.identifier(catalog.writeRole),
                   context);
}

// SQL that claims the cube number `id` (an expression) for the transaction it runs in: true when
// no other session holds it. A publish holds its number's claim until it ends.
QByteArray claimed(const QByteArray& id) {
    return "pg_try_advisory_xact_lock(hashtext('vantrel cube tables'), mod(" + id + ", 2147483647)::int4)";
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
            "AND NOT EXISTS (SELECT 1 FROM vantrel.cubes k WHERE k.id = substring(c.relname FROM '^cube_([0-9]+)_')::bigint) AND " +
                claimed("substring(c.relname FROM '^cube_([0-9]+)_')::bigint"),
            {catalog.publishRole}, context);
        for (int i = 0; i < tables.rows(); ++i) {
            try {
                // The facts' table takes its partitions with it.
                pg.command("DROP TABLE IF EXISTS " + pg.identifier(kSchema) + '.' + pg.identifier(tables.text(i, 0)) + " CASCADE", context);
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
                pg.command("DROP FUNCTION IF EXISTS " + pg.identifier(kSchema) + '.' + pg.identifier(functions.text(i, 0)), context);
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
    // The facts stay in the file: they stream from it to the server.
    const auto cube = loadCubeDefinition(cubeFile);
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
        const QString path = dir.filePath(QStringLiteral("definition.cub"));
        writeCubeFile(path, *cube);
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
        // The number is claimed for this transaction, so that the tables made for it on connections
        // of their own are not taken for what a publish that was cut off left behind (dropRetired).
        for (int tries = 0;; ++tries) {
            id = pg->exec("SELECT nextval('vantrel.cubes_id_seq')", context).integer(0, 0);
            if (pg->exec("SELECT " + claimed("$1::bigint"), {QString::number(id)}, context).text(0, 0) == QLatin1String("t")) break;
            if (tries == 8) raiseOlap(context + QStringLiteral(": no number for the cube could be claimed"));
        }
        const QByteArray definitionTable = tableName(*pg, id, QStringLiteral("definition"));
        pg->command("CREATE TABLE " + definitionTable + "(definition bytea NOT NULL)", context);
        pg->execBinary("INSERT INTO " + definitionTable + "(definition) VALUES($1)", {}, definition, context);
        // Members, facts and aggregations (server_tables.h).
        outcome.tables = writeCubeTables(*pg, id, *cube, cubeFile, options.progress, context, options.layout);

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
                  QString::number(outcome.tables.facts), QString(), tablesText(outcome.tables.aggregations, outcome.tables.partitionStarts)},
                 context);
        const PgResult r = pg->exec(QByteArray("SELECT ") + kEntryColumns + " FROM vantrel.cubes WHERE id = $1", {QString::number(id)}, context);
        outcome.entry = entryOf(r, 0);
        // Readers listening hear of it at the commit.
        pg->exec("SELECT pg_notify('vantrel_cubes', $1)", {QString::number(id)}, context);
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
        pg->exec("SELECT pg_notify('vantrel_cubes', $1)", {QString::number(old->id)}, context);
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
