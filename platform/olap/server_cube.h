#pragma once
// Cubes on an OLAP server: a PostgreSQL database (pg_connection.h) that an administrator publishes
// built cubes to (tools/vtpublish) and that several people read and write back to at once.
// The mapping of catalogs and cubes to PostgreSQL objects is described in server_cubes.md.
//
//   publishToServer("/apps/Sales.CUB", "db.example.com", "Finance", true);
//   auto data = openServerCube("db.example.com", "Finance", "Sales");   // facts stay on the server
//
// Catalog and cube names are values (bound parameters), compared without regard to case; the
// tables of a cube are named from its number, and quoted as identifiers.

#include "olap/aggregate_plan.h"
#include "olap/cube_data.h"
#include "olap/pg_connection.h"
#include "olap/server_tables.h"

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace vt::olap {

struct WritebackEntry;

// A cube as the server lists it.
struct ServerCubeEntry {
    int64_t id = 0;
    QString catalog, cube;
    QString description, updatedBy;
    QDateTime created, updated, published;
    bool writeEnabled = false;
    int64_t facts = 0;
    // The aggregations kept beside the facts, the smallest first (table "a<i>" for the i-th).
    std::vector<Aggregation> aggregations;
    // Where the facts' partitions after the first start (CubeTables::partitionStarts).
    std::vector<int64_t> partitionStarts;
};

// Every cube of the server, by catalog then cube name (none on a server nothing was published to).
std::vector<ServerCubeEntry> listServerCubes(PgConnection& pg);

// The facts of one open server cube, aggregated by the server, and its committed write-back.
class ServerCube : public FactServer {
public:
    // What reading needs to know of a hierarchy's members, by ordinal (hierarchy order, in which a
    // member's descendants follow it).
    struct Members {
        std::vector<int> depth, rank;       // the member's depth and its rank among the members of that depth
        std::vector<int> end;               // one past the last ordinal of its descendants
        std::vector<uint8_t> holdsFacts;    // whether facts can name it (a leaf, or any member of a parent-child hierarchy)
        std::vector<std::vector<int>> atDepth;  // [depth][rank]: the member
        int deepest() const { return static_cast<int>(atDepth.size()) - 1; }
    };
    // `factOrder`: the hierarchies in the order the facts are stored in (server_tables.h).
    ServerCube(std::shared_ptr<PgConnection> pg, ServerCubeEntry entry, std::vector<Members> members, std::vector<QByteArray> functions,
               const std::vector<int>& factOrder);
    std::vector<Row> aggregate(const std::vector<Part>& parts) const override;

    const ServerCubeEntry& entry() const { return entry_; }
    PgConnection& connection() const { return *pg_; }
    // A table of the cube ("facts", "h0", "writeback", ...), quoted.
    QByteArray table(const QString& suffix) const;

    // Committed write-back rows after `afterId`, in the order they were committed; raises the
    // layer's error when the server cannot be read, and `missing` when the cube has no table.
    struct WritebackRow {
        int64_t id;
        QString tuple, method;
        std::optional<double> value;
        QString user, written;
    };
    std::vector<WritebackRow> writebackAfter(int64_t afterId, const QString& missing) const;
    // Appends rows in one transaction, in commit order among every writer.
    void appendWriteback(const std::vector<WritebackRow>& rows, const QString& missing) const;

private:
    std::shared_ptr<PgConnection> pg_;
    ServerCubeEntry entry_;
    int hierarchies_;
    std::vector<Members> members_;       // per hierarchy
    int lead_ = -1, second_ = -1;       // the first two hierarchies of the fact order (partitions are their ranges)
    std::vector<QByteArray> functions_;  // per stored measure: the SQL aggregate
};

// The server cube behind a cube in memory, or null for a cube file.
const ServerCube* serverCubeOf(const CubeData& data);

// Opens a cube of a server: loads its definition and members; facts stay on the server. Raises
// "The OLAP server ... cannot be reached: ..." and "The cube '<c>' does not exist in the catalog '<k>'".
std::shared_ptr<const CubeData> openServerCube(const QString& server, const QString& catalog, const QString& cube);
std::shared_ptr<const CubeData> openServerCube(const std::shared_ptr<PgConnection>& pg, const ServerCubeEntry& entry);

// Whether a catalog of that name has cubes on the server.
bool serverHasCatalog(PgConnection& pg, const QString& catalog);

// Puts a built cube file on a server in a catalog, under the cube's own name, replacing a cube of
// that name; one transaction, so readers see the old cube or the new one. Answers the entry;
// `progress` is told how the work goes. `made`, when given, gets what the tables hold.
ServerCubeEntry publishToServer(const QString& cubeFile, const QString& server, const QString& catalog, bool writeEnabled,
                                const PublishProgress& progress = {}, CubeTables* made = nullptr, const TableLayout& layout = {});
// Removes a cube; false when there is none of that name.
bool removeFromServer(const QString& server, const QString& catalog, const QString& cube);

}  // namespace vt::olap
