/*
 * Writes a cube's facts and hierarchies into plain PostgreSQL tables, then builds and times SQL
 * that gives the same sums a cube grid shows. Tables and queries share the cube's member ordinals
 * as keys, so a result row names its cell directly. copyFacts has to come first, since indexFacts
 * indexes and analyses the table it makes; queries that join dimension tables need indexFacts too,
 * and upperOverSummary needs makeSummary run for a matching grid. The query builders only return
 * text, which time or timeOnNewConnection then runs and totals.
 */
#include "bench/server/bench_sql.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <libpq-fe.h>
#include <map>

namespace vt::bench::server {

namespace {

QByteArray n(qint64 v) { return QByteArray::number(v); }
const QString kContext = QStringLiteral("reference");

}  // namespace

BenchSql::BenchSql(olap::PgConnection& pg, const olap::CubeData& cube) : pg_(pg), cube_(cube) {}

// Formats all rows in memory before the clock starts, so the figure covers the COPY alone and not
// the text conversion or the table's creation.
double BenchSql::copyFacts() {
    const int hierarchies = static_cast<int>(cube_.hierarchies.size());
    const int measures = static_cast<int>(cube_.def.measures.size());
    QByteArray text;
    // A rough guess to limit regrowth, not a bound: 4 hierarchies and 2 measures reserve 6 * 4 + 8
    // * 2 = 40 bytes per fact.
    text.reserve(static_cast<qsizetype>(cube_.factCount) * (6 * hierarchies + 8 * measures));
    for (int r = 0; r < cube_.factCount; ++r) {
        for (int h = 0; h < hierarchies; ++h) text += n(cube_.factMembers[h][r]) + '\t';
        for (int m = 0; m < measures; ++m) {
            // 17 significant digits bring a double back unchanged, so sums can be compared with
            // the cube's; \N is how COPY's text format writes NULL.
            text += cube_.factPresent[m][r] ? QByteArray::number(cube_.factValues[m][r], 'g', 17) : QByteArray("\\N");
            // The last measure ends the row here and closes the column list below, so the cube
            // needs at least one measure.
            text += m + 1 < measures ? '\t' : '\n';
        }
    }
    pg_.command("DROP TABLE IF EXISTS bench_raw", kContext);
    QByteArray ddl = "CREATE TABLE bench_raw(";
    for (int h = 0; h < hierarchies; ++h) ddl += "h" + n(h) + " int4, ";
    for (int m = 0; m < measures; ++m) ddl += "m" + n(m) + (m + 1 < measures ? " float8, " : " float8)");
    pg_.command(ddl, kContext);
    const auto start = std::chrono::steady_clock::now();
    pg_.copyIn("COPY bench_raw FROM STDIN", text, kContext);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each dimension table has one row per member, of any depth, and a column l0, l1, ... per depth.
// Joining a fact on its member and grouping by l<depth> rolls it up to that level.
void BenchSql::indexFacts() {
    for (size_t h = 0; h < cube_.hierarchies.size(); ++h) {
        pg_.command("CREATE INDEX ON bench_raw(h" + n(static_cast<qint64>(h)) + ')', kContext);
        const auto& members = cube_.hierarchies[h].members;
        int depths = 1;
        // The deepest member sets the column count, so an unbalanced hierarchy still gets a column
        // for its longest branch.
        for (const olap::MemberData& m : members) depths = std::max(depths, m.depth + 1);
        const QByteArray t = "bench_d" + n(static_cast<qint64>(h));
        QByteArray ddl = "CREATE TABLE " + t + "(member int4 PRIMARY KEY";
        for (int d = 0; d < depths; ++d) ddl += ", l" + n(d) + " int4";
        pg_.command("DROP TABLE IF EXISTS " + t, kContext);
        pg_.command(ddl + ')', kContext);
        QByteArray data;
        for (size_t m = 0; m < members.size(); ++m) {
            data += n(static_cast<qint64>(m));
            for (int d = 0; d < depths; ++d) {
                const int a = ancestor(static_cast<int>(h), static_cast<int>(m), d);
                // Depths below the member itself are NULL: with three depths, a member at depth 1
                // gets its parent in l0, itself in l1 and NULL in l2.
                data += '\t' + (a < 0 ? QByteArray("\\N") : n(a));
            }
            data += '\n';
        }
        pg_.copyIn("COPY " + t + " FROM STDIN", data, kContext);
        pg_.command("ANALYZE " + t, kContext);
    }
    // Fresh tables have no planner statistics; gathering them now keeps the timed queries from
    // being planned on defaults.
    pg_.command("ANALYZE bench_raw", kContext);
}

double BenchSql::cubeBytes(int64_t id) {
    // The size already includes indexes, so relkind 'r' keeps them from being counted twice. The
    // underscores are escaped because a bare one matches any character: for id 1 the pattern would
    // also take in the tables of cube 12.
    const olap::PgResult r = pg_.exec("SELECT coalesce(sum(pg_total_relation_size(c.oid)), 0) FROM pg_class c JOIN pg_namespace s ON s.oid = "
                                      "c.relnamespace WHERE s.nspname ~ '^vantrel_catalog_[0-9]+$' AND c.relkind = 'r' AND c.relname LIKE $1",
                                      {QStringLiteral("cube\\_%1\\_%").arg(id)}, kContext);
    return r.number(0, 0);
}

// Counts whatever indexes exist at the time, so the answer is larger after indexFacts than
// straight after copyFacts.
double BenchSql::factBytes() { return pg_.exec("SELECT pg_total_relation_size('bench_raw')", kContext).number(0, 0); }

// Climbs the parents until the depth is reached; a member at that depth is its own ancestor. A
// member that stands above the depth gives -1.
int BenchSql::ancestor(int hierarchy, int member, int depth) const {
    const auto& members = cube_.hierarchies[hierarchy].members;
    int a = member;
    while (a >= 0 && members[a].depth > depth) a = members[a].parent;
    return a >= 0 && members[a].depth == depth ? a : -1;
}

// An empty vector gives "()", which PostgreSQL refuses after IN, so callers need at least one
// member.
QByteArray BenchSql::list(const std::vector<int>& members) const {
    QByteArray out;
    for (int m : members) out += (out.isEmpty() ? "" : ",") + n(m);
    return '(' + out + ')';
}

// Every hierarchy the grid leaves out must still be pinned to one root, or facts under its other
// roots would be added to the sums.
std::vector<std::pair<int, int>> BenchSql::defaults(const GridSpec& g) const {
    std::vector<std::pair<int, int>> out;
    for (int h = 0; h < static_cast<int>(cube_.hierarchies.size()); ++h)
        if (h != g.rowHierarchy && h != g.columnHierarchy && h != g.sliceHierarchy) out.emplace_back(h, cube_.hierarchies[h].roots.front());
    return out;
}

// Starts with AND, so it must follow a condition already in the WHERE clause. It names the d<h>
// aliases, so the query must also contain defaultJoins for the same grid.
QByteArray BenchSql::sliceCondition(const GridSpec& g, const QByteArray& alias) const {
    QByteArray out;
    if (g.sliceHierarchy >= 0)
        out += " AND " + alias + ".l" + n(g.sliceDepth) + " = " + n(sliceMember(cube_, g));
    for (const auto& [h, member] : defaults(g)) out += " AND d" + n(h) + ".l0 = " + n(member);
    return out;
}

QByteArray BenchSql::defaultJoins(const GridSpec& g) const {
    QByteArray out;
    for (const auto& [h, member] : defaults(g)) out += " JOIN bench_d" + n(h) + " d" + n(h) + " ON d" + n(h) + ".member = f.h" + n(h);
    return out;
}

// Matches members through the one column of rowDepth and of columnDepth, so each axis must hold
// members of a single depth; gridOverFacts takes mixed ones.
QByteArray BenchSql::upperOverFacts(const GridSpec& g) const {
    QByteArray sql = "SELECT r.l" + n(g.rowDepth) + ", c.l" + n(g.columnDepth) + ", sum(f.m0) FROM bench_raw f JOIN bench_d" + n(g.rowHierarchy) +
                     " r ON r.member = f.h" + n(g.rowHierarchy) + " JOIN bench_d" + n(g.columnHierarchy) + " c ON c.member = f.h" +
                     n(g.columnHierarchy);
    if (g.sliceHierarchy >= 0) sql += " JOIN bench_d" + n(g.sliceHierarchy) + " s ON s.member = f.h" + n(g.sliceHierarchy);
    sql += defaultJoins(g);
    sql += " WHERE r.l" + n(g.rowDepth) + " IN " + list(rowMembers(cube_, g)) + " AND c.l" + n(g.columnDepth) + " IN " +
           list(columnMembers(cube_, g)) + sliceCondition(g, "s") + " GROUP BY 1, 2";
    return sql;
}

void BenchSql::makeSummary(const GridSpec& g) {
    // With slices at depth 0 (years) and a kept depth of 2 (months), the table has a row per
    // month, from which any year can be summed.
    const int keep = g.summaryDepth >= 0 ? g.summaryDepth : g.sliceDepth;
    QByteArray sql = "CREATE TABLE bench_summary AS SELECT r.l" + n(g.rowDepth) + " AS a, c.l" + n(g.columnDepth) + " AS b";
    if (g.sliceHierarchy >= 0) sql += ", s.l" + n(keep) + " AS t";
    sql += ", sum(f.m0) AS m0 FROM bench_raw f JOIN bench_d" + n(g.rowHierarchy) + " r ON r.member = f.h" + n(g.rowHierarchy) + " JOIN bench_d" +
           n(g.columnHierarchy) + " c ON c.member = f.h" + n(g.columnHierarchy);
    if (g.sliceHierarchy >= 0) sql += " JOIN bench_d" + n(g.sliceHierarchy) + " s ON s.member = f.h" + n(g.sliceHierarchy);
    // "WHERE true" lets each default be added with AND, even when there are none. The grid's own
    // members and slice are not filtered on, so the table holds its levels whole.
    sql += defaultJoins(g) + " WHERE true";
    for (const auto& [h, member] : defaults(g)) sql += " AND d" + n(h) + ".l0 = " + n(member);
    sql += g.sliceHierarchy >= 0 ? " GROUP BY 1, 2, 3" : " GROUP BY 1, 2";
    pg_.command("DROP TABLE IF EXISTS bench_summary", kContext);
    pg_.command(sql, kContext);
    pg_.command("ANALYZE bench_summary", kContext);
}

QByteArray BenchSql::upperOverSummary(const GridSpec& g) const {
    QByteArray sql = "SELECT a, b, sum(m0) FROM bench_summary WHERE a IN " + list(rowMembers(cube_, g)) + " AND b IN " + list(columnMembers(cube_, g));
    if (g.sliceHierarchy >= 0) {
        const int keep = g.summaryDepth >= 0 ? g.summaryDepth : g.sliceDepth;
        const int slice = sliceMember(cube_, g);
        std::vector<int> kept;
        // Turns the slice into the kept members below it, such as a year into its months. When the
        // kept depth is the slice's own, only the slice itself remains.
        for (int m : membersAt(cube_, g.sliceHierarchy, keep))
            if (ancestor(g.sliceHierarchy, m, g.sliceDepth) == slice) kept.push_back(m);
        sql += " AND t IN " + list(kept);
    }
    return sql + " GROUP BY 1, 2";
}

// Compares the fact columns with the ordinals directly, without dimension tables, so the indexes
// on those columns can serve it. Facts carry leaf members, so rows and columns must be leaves.
QByteArray BenchSql::leafOverFacts(const GridSpec& g) const {
    QByteArray sql = "SELECT f.h" + n(g.rowHierarchy) + ", f.h" + n(g.columnHierarchy) + ", sum(f.m0) FROM bench_raw f WHERE f.h" + n(g.rowHierarchy) +
                     " IN " + list(rowMembers(cube_, g)) + " AND f.h" + n(g.columnHierarchy) + " IN " + list(columnMembers(cube_, g));
    if (g.sliceHierarchy >= 0) {
        // Members in hierarchy order: the slice's leaves are the ordinals of its subtree.
        const int slice = sliceMember(cube_, g);
        // subtreeEnd is one past the last descendant: slice 40 with subtreeEnd 53 reads BETWEEN 40
        // AND 52, while a leaf with subtreeEnd 41 becomes a plain equality.
        const int last = cube_.hierarchies[g.sliceHierarchy].members[slice].subtreeEnd - 1;
        sql += slice == last ? " AND f.h" + n(g.sliceHierarchy) + " = " + n(slice)
                             : " AND f.h" + n(g.sliceHierarchy) + " BETWEEN " + n(slice) + " AND " + n(last);
    }
    for (const auto& [h, member] : defaults(g))
        sql += " AND f.h" + n(h) + " BETWEEN " + n(member) + " AND " + n(cube_.hierarchies[h].members[member].subtreeEnd - 1);
    return sql + " GROUP BY 1, 2";
}

QByteArray BenchSql::gridOverFacts(const GridSpec& g) const {
    // One GROUP BY for each pair of depths the grid's members stand at, joined by UNION ALL.
    auto byDepth = [&](int h, const std::vector<int>& members) {
        // Rows at depths 0 and 2 against columns at depth 1 make two SELECTs. A member has one
        // depth, so no cell appears in two of them and UNION ALL needs no duplicate removal.
        std::map<int, std::vector<int>> out;
        for (int m : members) out[cube_.hierarchies[h].members[m].depth].push_back(m);
        return out;
    };
    const auto rows = byDepth(g.rowHierarchy, rowMembers(cube_, g)), columns = byDepth(g.columnHierarchy, columnMembers(cube_, g));
    QByteArray sql;
    for (const auto& [rd, rs] : rows)
        for (const auto& [cd, cs] : columns) {
            if (!sql.isEmpty()) sql += " UNION ALL ";
            sql += "SELECT r.l" + n(rd) + ", c.l" + n(cd) + ", sum(f.m0) FROM bench_raw f JOIN bench_d" + n(g.rowHierarchy) + " r ON r.member = f.h" +
                   n(g.rowHierarchy) + " JOIN bench_d" + n(g.columnHierarchy) + " c ON c.member = f.h" + n(g.columnHierarchy);
            if (g.sliceHierarchy >= 0) sql += " JOIN bench_d" + n(g.sliceHierarchy) + " s ON s.member = f.h" + n(g.sliceHierarchy);
            sql += defaultJoins(g) + " WHERE r.l" + n(rd) + " IN " + list(rs) + " AND c.l" + n(cd) + " IN " + list(cs) + sliceCondition(g, "s") +
                   " GROUP BY 1, 2";
        }
    return sql;
}

// Takes one leaf ordinal per hierarchy, in the cube's order. With no GROUP BY it answers one row
// even when no fact matches, its sum then NULL.
QByteArray BenchSql::cellOverFacts(const std::vector<int>& cell) const {
    QByteArray sql = "SELECT sum(m0) FROM bench_raw WHERE ";
    for (size_t h = 0; h < cell.size(); ++h) sql += (h ? " AND h" : "h") + n(static_cast<qint64>(h)) + " = " + n(cell[h]);
    return sql;
}

double BenchSql::time(const QByteArray& sql, double& total, GridCells* cells) {
    const auto start = std::chrono::steady_clock::now();
    const olap::PgResult r = pg_.exec(sql, kContext);
    // The clock stops before the rows are read, so adding up the total and filling the cells cost
    // the figure nothing.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total = 0;
    const int last = PQnfields(r.handle()) - 1;
    if (cells) cells->clear();
    for (int i = 0; i < r.rows(); ++i) {
        // A sum over nothing but missing values is NULL and counts as 0.
        const double v = r.isNull(i, last) ? 0 : r.number(i, last);
        total += v;
        // Cells need two key columns before the sum, so a one-column answer such as cellOverFacts'
        // leaves the map empty.
        if (cells && last >= 2) (*cells)[{static_cast<int>(r.integer(i, 0)), static_cast<int>(r.integer(i, 1))}] += v;
    }
    return seconds;
}

double BenchSql::timeOnNewConnection(const QString& server, const QByteArray& sql, double& total) {
    // The pointers collected below point into these byte arrays, so this vector must outlive the
    // connect call.
    const std::vector<std::pair<QByteArray, QByteArray>> target = olap::pgTargetKeywords(server);
    std::vector<const char*> k, v;
    for (const auto& [key, value] : target) {
        k.push_back(key.constData());
        v.push_back(value.constData());
    }
    // libpq finds the end of both arrays by a null entry.
    k.push_back(nullptr);
    v.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pg_conn* c = PQconnectdbParams(k.data(), v.data(), 0);
    pg_result* r = PQstatus(c) == CONNECTION_OK ? PQexec(c, sql.constData()) : nullptr;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool answered = r && PQresultStatus(r) == PGRES_TUPLES_OK;
    total = 0;
    if (answered) {
        const int last = PQnfields(r) - 1;
        for (int i = 0; i < PQntuples(r); ++i)
            if (!PQgetisnull(r, i, last)) total += std::strtod(PQgetvalue(r, i, last), nullptr);
    }
    // Both calls run on every path: PQclear accepts null, and a connection that failed must still
    // be released with PQfinish.
    PQclear(r);
    PQfinish(c);
    // A reference that did not answer is no figure.
    return answered ? seconds : INFINITY;
}

double BenchSql::insertRows(int rows) {
    // The temporary table lives as long as the session, and later calls add to its rows. It is
    // made before the clock starts.
    pg_.command("CREATE TEMP TABLE IF NOT EXISTS bench_entries(id bigserial, tuple text, method text, value float8, user_name text, written text)",
                kContext);
    QByteArray sql = "INSERT INTO bench_entries(tuple, method, value, user_name, written) VALUES ";
    // All rows go into one VALUES list, the index varying the product and the value: row 0 writes
    // P1_2_0 with 0, row 1 P1_2_1 with 1.
    for (int i = 0; i < rows; ++i)
        sql += (i ? ",('" : "('") + QByteArray("([Time].[2022].[2022Q1].[2022-01], [Product].[P1].[P1_2].[P1_2_") + n(i) +
               "], [Measures].[Amount])', 'USE_EQUAL_ALLOCATION', " + n(i) + ", 'bench', '2026-12-15T00:00:00')";
    const auto start = std::chrono::steady_clock::now();
    pg_.command(sql, kContext);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The cell holds one member ordinal per hierarchy and must lie within the grid on all of them; the
// first miss settles it.
bool BenchSql::GridFilter::has(const std::vector<int>& cell) const {
    for (size_t h = 0; h < within.size(); ++h)
        if (!within[h].empty() && !within[h][cell[h]]) return false;
    return true;
}

// Applies in memory the limits the SQL puts in its WHERE clause, so a cell can be tested without a
// query.
BenchSql::GridFilter BenchSql::gridFilter(const GridSpec& g) const {
    GridFilter f;
    f.within.resize(cube_.hierarchies.size());
    auto under = [&](int h, int depth, const std::vector<int>& tops) {
        auto& w = f.within[h];
        w.assign(cube_.hierarchies[h].members.size(), false);
        // Members above the depth have ancestor -1, which is not among the tops, so they stay
        // outside.
        for (size_t m = 0; m < w.size(); ++m)
            w[m] = std::find(tops.begin(), tops.end(), ancestor(h, static_cast<int>(m), depth)) != tops.end();
    };
    under(g.rowHierarchy, g.rowDepth, rowMembers(cube_, g));
    under(g.columnHierarchy, g.columnDepth, columnMembers(cube_, g));
    if (g.sliceHierarchy >= 0) under(g.sliceHierarchy, g.sliceDepth, {sliceMember(cube_, g)});
    for (const auto& [h, member] : defaults(g)) under(h, 0, {member});
    return f;
}

// bench_entries is not dropped here; being temporary, it goes when the session ends.
void BenchSql::dropTables() {
    pg_.command("DROP TABLE IF EXISTS bench_raw, bench_summary", kContext);
    for (size_t h = 0; h < cube_.hierarchies.size(); ++h) pg_.command("DROP TABLE IF EXISTS bench_d" + n(static_cast<qint64>(h)), kContext);
}

}  // namespace vt::bench::server
