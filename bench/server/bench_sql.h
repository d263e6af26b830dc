#pragma once
// The server benchmark's references: what a person could do by hand with plain SQL on the same
// server, the same fact rows in a plain table ("bench_raw", an index on each member column once
// asked), dimension tables of their own ("bench_d<h>": each member's ancestor at every depth) and
// a summary table made for a grid ("bench_summary").
//
//   BenchSql sql(*pg, cube);
//   const double copy = sql.copyFacts();
//   sql.indexFacts();
//   double total = 0;
//   const double seconds = sql.time(sql.upperOverFacts(grid), total);

#include "bench/server/bench_shapes.h"
#include "olap/cube_data.h"
#include "olap/pg_connection.h"

#include <QByteArray>
#include <map>
#include <vector>

namespace vt::bench::server {

class BenchSql {
public:
    BenchSql(olap::PgConnection& pg, const olap::CubeData& cube);

    // A plain table of the facts made anew by a plain COPY of their rows in text; answers its seconds.
    double copyFacts();
    // An index on each member column of the plain table, the dimension tables, and statistics.
    void indexFacts();
    // Disk: of the published cube's tables with their indexes, of the plain table with its indexes.
    double cubeBytes(int64_t id);
    double factBytes();

    // The sums of a grid as one GROUP BY over the facts joined to the dimension tables.
    QByteArray upperOverFacts(const GridSpec& g) const;
    // A summary table made by hand for a grid (its levels, and the slice's hierarchy at the depth a
    // person keeps), and the grid's sums from it.
    void makeSummary(const GridSpec& g);
    QByteArray upperOverSummary(const GridSpec& g) const;
    // The sums of a grid of leaves from the indexed facts.
    QByteArray leafOverFacts(const GridSpec& g) const;
    // The sums of any grid (members of several levels on an axis too) as one GROUP BY over the
    // facts joined to the dimension tables for each pair of levels, joined by UNION ALL.
    QByteArray gridOverFacts(const GridSpec& g) const;
    // The sum of one leaf cell from the indexed facts.
    QByteArray cellOverFacts(const std::vector<int>& cell) const;
    // A grid's cells by their row and column member: the sum of the first measure.
    using GridCells = std::map<std::pair<int, int>, double>;
    // Runs a statement; answers its seconds and the sum of its last column over its rows, and with
    // `cells` the rows as cells (the first two columns the row and column member).
    double time(const QByteArray& sql, double& total, GridCells* cells = nullptr);
    // The same on a connection made for it (plain libpq, as a person's new session of psql makes
    // one): answers the seconds from connecting to the answer's last row, and its total as `time`.
    static double timeOnNewConnection(const QString& server, const QByteArray& sql, double& total);
    // One INSERT of `rows` rows of the write-back's shape; answers its seconds.
    double insertRows(int rows);
    // Which leaf cells lie within a grid: per hierarchy, whether each member does (empty: all).
    struct GridFilter {
        std::vector<std::vector<bool>> within;
        bool has(const std::vector<int>& cell) const;
    };
    GridFilter gridFilter(const GridSpec& g) const;
    void dropTables();

private:
    // The hierarchies a grid does not show, at their default member (the first at the top).
    std::vector<std::pair<int, int>> defaults(const GridSpec& g) const;
    int ancestor(int hierarchy, int member, int depth) const;
    QByteArray list(const std::vector<int>& members) const;
    QByteArray sliceCondition(const GridSpec& g, const QByteArray& alias) const;
    QByteArray defaultJoins(const GridSpec& g) const;
    olap::PgConnection& pg_;
    const olap::CubeData& cube_;
};

}  // namespace vt::bench::server
