#pragma once
// The tables a server cube is published as (server_cubes.md describes them and why): its
// hierarchies, its facts stored in the order of their members and split into partitions by the
// first two hierarchies of that order, and the aggregations chosen for the cube's shape
// (aggregate_plan.h). The facts stream from the cube file: what publishing holds in memory is the
// aggregations' cells and a few hundred thousand facts at a time, however many facts the cube has.
//
//   const CubeTables t = writeCubeTables(pg, id, *definition, cubeFile, progress, context);  // inside a transaction

#include "olap/aggregate_plan.h"
#include "olap/cube_data.h"
#include "olap/pg_connection.h"
#include "olap/server_cube_objects.h"

#include <QString>
#include <functional>
#include <vector>

namespace vt::olap {

// Told what publishing does as it goes: a step ("Sorting and sending the facts") and how far it
// is (done of total, in the step's own units).
using PublishProgress = std::function<void(const QString& step, int64_t done, int64_t total)>;

// How the tables are laid out: the rows the aggregations may take together (a share of the facts),
// the facts a partition takes at most (about; a partition holds whole members of the first hierarchy) and
// the facts sorted and sent at a time (about).
struct TableLayout {
    double aggregationShare = 0.1;
    int64_t rowsPerPartition = 1 << 22;
    int64_t unitRows = 1 << 14;
    double sliceShare = 0.025;  // more, for the slices on leaves no index of the facts finds
};

struct CubeTables {
    int64_t facts = 0;
    // The facts' partitions after the first: the first pair of members each holds (the first
    // hierarchy of the fact order's member times the second's number of members plus its member).
    std::vector<int64_t> partitionStarts;
    std::vector<Aggregation> aggregations;  // the smallest first; aggregation i is table "a<i>"
    size_t aggregationBytes = 0;            // the memory their cells took while publishing
};

// Work done beside the facts on a connection of its own, acting as the publishing transaction's
// role, in transactions of its own: it tells `made` each table it makes, which is dropped should
// publishing fail.
using BesideFacts = std::function<void(PgConnection& own, const std::function<void(const QByteArray& table)>& made)>;

// Writes the tables of cube `id` of the catalog (server_cube_objects.h makes them) from a cube file whose
// definition is `definition`, the connection's open transaction acting as the catalog's publishers:
// the facts' partitions and the aggregations on connections of their own, the hierarchies and then
// `beside` on one more beside them, and the facts' table over the partitions in the transaction.
// Raises `context` with the server's reason.
CubeTables writeCubeTables(PgConnection& pg, int64_t catalog, int64_t id, const CubeData& definition, const QString& cubeFile,
                           const PublishProgress& progress, const QString& context, const TableLayout& layout = {},
                           const BesideFacts& beside = {});

// The aggregations and partitions as the cube's row lists them ("1.2.0:300;2.d.1:4500|52,1210":
// levels and rows, the smallest first, then the partitions' starts; -1 a hierarchy summed over, d
// one kept at its default member alone), and back; a text of any other form reads as none.
QString tablesText(const std::vector<Aggregation>& aggregations, const std::vector<int64_t>& partitionStarts);
void readTablesText(const QString& text, std::vector<Aggregation>& aggregations, std::vector<int64_t>& partitionStarts);

}  // namespace vt::olap
