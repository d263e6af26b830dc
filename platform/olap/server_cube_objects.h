#pragma once
// Every object a server cube is made of on the server, and only here (server_cubes.md, "Objects"):
// its definition, hierarchy, fact and aggregation tables with their indexes, its write-back table and
// commit function, the grants that give them to the catalog's roles, and the dropping of what cubes no
// longer published left. Publishing (server_publish.cpp, server_tables.cpp) decides when each is
// made and sends the rows; the schema's migrations (server_schema.cpp) bring a cube of an earlier
// layout up to this one.
//
//   const CubeObjects objects(id, cube);
//   objects.makeDefinition(pg, bytes, context);
//   objects.makeHierarchy(pg, 0, rows, context);
//
// Every name is made from the cube's number and quoted as an identifier; nothing a person typed
// becomes part of a statement.

#include "olap/cube_data.h"
#include "olap/pg_connection.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vt::olap {

struct ServerCatalog;

// The schema of a catalog's cubes, "vantrel_catalog_<catalog>": made with the catalog by an
// administrator; only its publishers may create in it.
QString catalogSchema(int64_t catalog);
// A table of cube `id` of the catalog: "vantrel_catalog_<catalog>"."cube_<id>_<suffix>", quoted.
QByteArray cubeTableName(int64_t catalog, int64_t id, const QString& suffix);
// The same name worked out on the server, an SQL expression of the columns (or expressions)
// `catalog` and `id`, for a statement that finds the cube itself; `suffix` is the program's own.
QByteArray cubeTableNameExpression(const QByteArray& catalog, const QByteArray& id, const char* suffix);
// The cube's commit function, "vantrel_catalog_<catalog>"."cube_<id>_commit", with its argument
// types; it is called with every argument cast to its type, so no other function can answer.
QByteArray commitFunctionName(int64_t catalog, int64_t id);
QByteArray commitFunctionSignature(int64_t catalog, int64_t id);
// The call of the commit function, its seven arguments $1 ... $7 cast to their types.
QByteArray commitFunctionCall(int64_t catalog, int64_t id);
// The commit function of the same name that takes each entry's cell as its names (the names, each
// once, and a row of a two-dimensional int4 array per entry of their places among them, NULL after
// the last) and its method as whether it is an allocation, its eight arguments cast to their types;
// cubes published by earlier versions have only the one above, which programs of those versions call.
QByteArray commitByNamesSignature(int64_t catalog, int64_t id);
QByteArray commitByNamesCall(int64_t catalog, int64_t id);

// The order the facts are stored in: a time hierarchy first, then the others, the one of more
// leaves first. Partitions are ranges of the first two.
std::vector<int> factOrder(const CubeData& cube);
// The hierarchies after the first of the fact order with leaves enough for an index of their own
// column in each partition of the facts (a slice on one of their leaves is found through it), the
// widest first.
std::vector<int> indexedWideHierarchies(const CubeData& cube, const std::vector<int>& order);
// The widest of them (the one the choice of aggregations counts as found through an index); -1
// when none.
int indexedWideHierarchy(const CubeData& cube, const std::vector<int>& order);
// Whether hierarchy h's member columns are int2 (at most 32,767 members) rather than int4.
bool narrowMembers(const CubeData& cube, int h);

class CubeObjects {
public:
    CubeObjects(int64_t catalog, int64_t id, const CubeData& cube);
    int64_t id() const { return id_; }
    QByteArray table(const QString& suffix) const { return cubeTableName(catalog_, id_, suffix); }

    // The definition (the cube file without its facts) in a table of one row.
    void makeDefinition(PgConnection& pg, const QByteArray& definition, const QString& context) const;
    // Hierarchy h's table, filled from rows in COPY text form, and its statistics.
    void makeHierarchy(PgConnection& pg, int h, const QByteArray& rows, const QString& context) const;

    // Partition p of the facts ("facts_p<p>"; the facts' table itself for a cube without
    // hierarchies), with the check constraint that says which pairs of members it holds (empty:
    // none). Its rows then go in with the COPY statement `copyPartition` gives.
    QByteArray partition(size_t p) const;
    void makePartition(PgConnection& pg, size_t p, const QByteArray& check, const QString& context) const;
    QByteArray copyPartition(size_t p) const;
    // Once its rows are in: the block range index, the B-tree over every member column, the
    // statistics.
    void indexPartition(PgConnection& pg, size_t p, const QString& context) const;
    // The hierarchies whose columns have a B-tree of their own in each partition (and in the facts
    // summed by cell), and that index of partition p: made once the partition is committed, each on
    // whichever connection is free, as they take longer than the rest of the partition's indexes.
    const std::vector<int>& wideHierarchies() const { return wide_; }
    void indexWideColumn(PgConnection& pg, size_t p, int h, const QString& context) const;
    // Aggregation i ("a<i>"), its COPY statement, and once its `cells` rows (kept at `levels`) are
    // in, its indexes and statistics: a block range index when it is large, and where it keeps
    // every hierarchy at its leaves (the facts summed by their cells) the indexes of a partition.
    void makeAggregation(PgConnection& pg, size_t i, const QString& context) const;
    QByteArray copyAggregation(size_t i) const;
    void indexAggregation(PgConnection& pg, size_t i, const std::vector<int>& levels, int64_t cells, const QString& context) const;
    // The facts' table over its partitions.
    void joinPartitions(PgConnection& pg, size_t partitions, const QString& context) const;

    // The write-back table, the names of the cube's cells (what the commit function takes for a
    // cell; `cellNames`: cellNameRows of the cube) and the commit function, the one way writers add
    // to the table.
    void makeWriteback(PgConnection& pg, const QByteArray& cellNames, const QString& context) const;
    // Every table of the cube to the catalog's readers, the commit function to its writers.
    void grant(PgConnection& pg, const ServerCatalog& catalog, bool writeEnabled, const QString& context) const;

    // The condition a partition's check constraint holds for the pairs of the first two
    // hierarchies of the fact order from `from` up to `to` (-1: no bound).
    QByteArray partitionCheck(int64_t from, int64_t to) const;

private:
    QByteArray memberColumns() const;
    // Whether an aggregation kept at `levels` keeps every hierarchy at its deepest depth.
    bool keepsLeaves(const std::vector<int>& levels) const;
    // On a table of the facts or of their sums by cell (`name`: the prefix of its indexes' names):
    // the block range index of the first two hierarchies of the order; the B-tree of every member
    // column holding `figures`; the B-tree of a wide hierarchy's column.
    void rangeIndex(PgConnection& pg, const QByteArray& table, const QString& name, const QString& context) const;
    void cellIndexes(PgConnection& pg, const QByteArray& table, const QString& name, const QByteArray& figures, const QString& context) const;
    void wideColumnIndex(PgConnection& pg, const QByteArray& table, const QString& name, int h, const QString& context) const;
    int64_t catalog_;
    int64_t id_;
    const CubeData& cube_;
    std::vector<int> order_;
    int64_t secondMembers_ = 1;
    std::vector<int> wide_;  // the hierarchies after the first of the order wide enough for an index of their own
    std::vector<int> deepest_;  // per hierarchy, its members' deepest depth
};

// The definition of a published cube, as its readers read it.
std::shared_ptr<const CubeData> publishedDefinition(PgConnection& pg, int64_t catalog, int64_t id, const QString& context);

// The names a commit may give a cell of the cube by, in COPY text form: each member of the first
// hierarchy of a dimension (and its data member) with its hierarchy, each summed measure with -1.
QByteArray cellNameRows(const std::shared_ptr<const CubeData>& cube);
// The table of those names (cube_<id>_names) of cube `id`, made and filled, in a transaction of the
// caller's.
void makeCellNames(PgConnection& pg, int64_t catalog, int64_t id, const QByteArray& rows, const QString& context);
// The commit functions of cube `id` of `hierarchies` hierarchies (its write-back table and names
// made): made, or made again over ones of another form, as their owner (the catalog's publishers).
void makeCommitFunction(PgConnection& pg, int64_t catalog, int64_t id, int hierarchies, const QString& context);
// Lets `role` (the catalog's writers) call them.
void grantCommitFunctions(PgConnection& pg, int64_t catalog, int64_t id, const QString& role, const QString& context);

// Drops the tables and functions of the catalog's cubes that are no longer published (the one a
// publish or a removal just replaced, and any an earlier one could not drop, or that a publish cut
// off left), when no publish of the catalog is at work (it holds the catalog's turn). A table a
// reader still holds is left for the next time; nothing here raises.
void dropRetired(PgConnection& pg, const ServerCatalog& catalog);

}  // namespace vt::olap
