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
#include "olap/definition_cache.h"
#include "olap/large_array.h"
#include "olap/pg_connection.h"
#include "olap/server_tables.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace vt::olap {

struct WritebackEntry;

// A cube as the server lists it.
struct ServerCubeEntry {
    int64_t id = 0;
    int64_t catalogId = 0;  // the catalog's number: its cubes' objects are in its schema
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
        LargeArray<int> depth, rank;            // the member's depth and its rank among the members of that depth
        LargeArray<int> end;                    // one past the last ordinal of its descendants
        LargeArray<uint8_t> holdsFacts;         // whether facts can name it (a leaf, or any member of a parent-child hierarchy)
        std::vector<std::vector<int>> atDepth;  // [depth][rank]: the member
        int defaultMember = 0;                  // the first top member
        int deepest() const { return static_cast<int>(atDepth.size()) - 1; }
    };
    // What reading needs of each hierarchy's members, worked out from the cube's definition.
    static std::vector<Members> membersOf(const CubeData& data);
    // `factOrder`: the hierarchies in the order the facts are stored in (server_cube_objects.h);
    // `keptAs`: the key its definition, and its committed entries, are kept under on this disk.
    ServerCube(std::shared_ptr<PgConnection> pg, ServerCubeEntry entry, std::vector<Members> members, std::vector<QByteArray> functions,
               const std::vector<int>& factOrder, DefinitionKey keptAs = {});
    Rows aggregate(const std::vector<Part>& parts) const override;
    Rows aggregateCells(const std::vector<Part>& parts, const std::vector<std::vector<int>>& cells) const override;

    const ServerCubeEntry& entry() const { return entry_; }
    const DefinitionKey& keptAs() const { return keptAs_; }
    // The write-back's table was seen when the cube was opened: reading the entries need not ask.
    void writebackFound() const { writebackSeen_ = true; }
    // The server keeps the number of the write-back's entries (cubes published by earlier versions
    // have their rows counted instead).
    void entriesCountedFound() const { entriesCounted_ = true; }
    // The committed entries kept on this disk, being read with the definition while the program
    // connected (definition_read_ahead.h), indexed for the cube, and what they hold, known before
    // they are indexed: the first reading of the entries takes them, waiting for the read to end
    // (what they hold first, to ask the server meanwhile); later ones find none.
    void setEntriesReadAhead(std::future<KeptEntriesRead> read, std::future<KeptEntriesCount> counted);
    std::optional<KeptEntriesCount> takeEntriesCountAhead() const;
    std::optional<KeptEntriesRead> takeEntriesReadAhead() const;
    PgConnection& connection() const { return *pg_; }
    // A table of the cube ("facts", "h0", "writeback", ...), quoted.
    QByteArray table(const QString& suffix) const;

    // Committed write-back rows after `afterId`, in the order they were committed; raises the
    // layer's error when the server cannot be read, and `missing` when the cube has no table.
    // `user` is the role that committed the entry and `written` the server's time (UTC), both set by
    // the server whatever the writer sent.
    // `before`, when known: what an allocation's cell held before it (its net change is its value
    // less that), recorded by the commit that wrote it.
    struct WritebackRow {
        int64_t id;
        QString tuple, method;
        std::optional<double> value;
        QString user;
        QDateTime written;
        std::optional<std::optional<double>> before = std::nullopt;
        // To commit: the unique names `tuple` is made of, in its order.
        std::vector<QString> names = {};
    };
    std::vector<WritebackRow> writebackAfter(int64_t afterId, const QString& missing) const;
    // Whether the write-back table holds exactly `rows` rows numbered up to `last`, the last of
    // them numbered `last`: entries kept from an earlier read are still the table's. False too when
    // the table cannot be read (the read after says why); raises only when the read was stopped
    // (cancelled, timed out, the server unreachable).
    // The rows after `last` come in the same statement, for the writebackAfter(last) that follows:
    // the next call of writebackAfter takes them, whatever it asks for.
    bool writebackHolds(int64_t rows, int64_t last) const;
    // Appends rows in one transaction, in commit order among every writer, under `commitId` (a
    // text the client chose, unique to this commit). A commit id the cube holds already writes
    // nothing: a commit sent again after its answer was lost lands once. Answers how many entries
    // the commit id holds, negative when they had landed before. Raises kErrNoAccess for a person
    // who may not write back, kErrCubeGone when the cube was published again or removed, and the
    // "cannot be reached" error when the outcome is not known.
    // The rows' `before` values were worked out over the cube's entries up to `after`. When other
    // commits landed since, nothing is written and kOthersCommittedSince is answered: the caller
    // works them out again, or sends them with `after` kSendAnyway, kept without them (readers
    // work them out).
    static constexpr int64_t kOthersCommittedSince = INT64_MIN;
    static constexpr int64_t kSendAnyway = -1;
    // When the rows were written right after the entry `after` (no other commit landed in between):
    // the number of the last one, and the user and time the server gave them all. The writer then
    // has every entry up to there without reading its own back; else `last` stays 0.
    struct CommitReceipt {
        int64_t last = 0;
        QString user;
        QDateTime written;  // UTC
    };
    int64_t appendWriteback(const std::vector<WritebackRow>& rows, int64_t after, const QString& commitId, const QString& missing,
                            CommitReceipt* receipt = nullptr) const;
    // Empty when the connected person may write back to the cube; else the plain words that say
    // the right is lacking and whom to ask.
    QString writeRefusal() const;
    // How many entries of the cube a commit id holds (0: the commit did not land).
    int64_t commitLanded(const QString& commitId) const;

    // After a failed statement: raises kErrNoAccess when the server refused it for want of the right
    // to read, and whether the cube is still the one published under its name: raises kErrCubeGone
    // saying that it was published again or removed when it is not.
    void raiseIfGone() const;
    // Whether a read found that the cube was published again or removed.
    bool gone() const { return gone_; }
    // The cube published under this one's name now: its number, 0 when there is none.
    int64_t currentId() const;

private:
    // Runs a read of cells; a failure because the cube's tables went away says so in plain words.
    PgResult readCells(const QByteArray& sql, const std::vector<std::vector<int32_t>>& params, const QString& context) const;
    // The same by a statement kept prepared, its parameters the members of one cell.
    PgResult readCells(const QByteArray& sql, const std::vector<int32_t>& members, const QString& context) const;
    std::shared_ptr<PgConnection> pg_;
    ServerCubeEntry entry_;
    DefinitionKey keptAs_;
    int hierarchies_;
    std::vector<Members> members_;       // per hierarchy
    int lead_ = -1, second_ = -1;       // the first two hierarchies of the fact order (partitions are their ranges)
    std::vector<QByteArray> functions_;  // per stored measure: the SQL aggregate
    std::vector<uint8_t> counting_;      // per stored measure: whether it counts (its figure is a count)
    mutable std::atomic<bool> gone_{false};
    // Whether the write-back table was found there (asked once).
    mutable std::atomic<bool> writebackSeen_{false};
    mutable std::atomic<bool> entriesCounted_{false};
    // How commits are sent, once the functions were found there and this account may call them:
    // 0 not asked yet (or asked again after a commit failed otherwise than by others' coming
    // first), 1 by names, 2 by tuples. The server checks the right at every call.
    mutable std::atomic<int> commitsBy_{0};
    // What was read ahead for a call to come: the kept entries, the rows after them.
    mutable std::mutex handOverMutex_;
    mutable std::future<KeptEntriesRead> entriesAhead_;
    mutable std::future<KeptEntriesCount> countedAhead_;
    mutable std::optional<std::pair<int64_t, std::vector<WritebackRow>>> rowsAfter_;
};

// The server cube behind a cube in memory, or null for a cube file.
const ServerCube* serverCubeOf(const CubeData& data);

// Opens a cube of a server: loads its definition and members; facts stay on the server. Raises
// "The OLAP server ... cannot be reached: ..." and "The cube '<c>' does not exist in the catalog '<k>'".
std::shared_ptr<const CubeData> openServerCube(const QString& server, const QString& catalog, const QString& cube);
// The same on a connection, the cube found by its catalog's and its own name in the statement that
// opens it (names compared without regard to case).
std::shared_ptr<const CubeData> openServerCube(const std::shared_ptr<PgConnection>& pg, const QString& catalog, const QString& cube);
// The same where a listing gave the cube's numbers: its row read by them, and by its names only
// where they no longer name that cube (published again or removed since it was listed).
std::shared_ptr<const CubeData> openServerCube(const std::shared_ptr<PgConnection>& pg, const QString& catalog, const QString& cube,
                                               int64_t listedCatalogId, int64_t listedId);
// The cube as listed (`entry`), read again as the server has it now.
std::shared_ptr<const CubeData> openServerCube(const std::shared_ptr<PgConnection>& pg, const ServerCubeEntry& entry);
// Opens the cube by its names as openServerCube(pg, catalog, cube) does; null where the server has no
// such cube (nor any cubes), which is not said.
std::shared_ptr<const CubeData> openServerCubeIfThere(const std::shared_ptr<PgConnection>& pg, const QString& catalog, const QString& cube);

// The cube of that catalog and name as the server lists it now (names compared without regard to
// case); nothing when there is none.
std::optional<ServerCubeEntry> findServerCube(PgConnection& pg, const QString& catalog, const QString& cube);

// Whether a catalog of that name has cubes on the server.
bool serverHasCatalog(PgConnection& pg, const QString& catalog);

// Puts a built cube file on a server in a catalog, under the cube's own name, replacing a cube of
// that name; one transaction, so readers see the old cube or the new one. The committed write-back
// of the cube it replaces is carried over (entries name members by name); entries the new cube
// cannot take are kept aside on the server (vantrel.kept_entries) and answered. Publishers of a
// catalog take turns: one waits for another, saying for whom (`say`), at most `waitSeconds`.
// `progress` is told how the work goes; `layout` shapes the tables (server_tables.h).
struct PublishOptions {
    bool writeEnabled = false;
    int waitSeconds = 600;
    std::function<void(const QString&)> say;
    PublishProgress progress;
    TableLayout layout;
};
struct KeptEntry {
    int64_t entry = 0;
    QString tuple, method;
    std::optional<double> value;
    QString user;
    QDateTime written;
    QString reason;
};
struct PublishOutcome {
    ServerCubeEntry entry;
    bool replaced = false;           // a cube of that name was there before
    int64_t carried = 0;             // its entries carried over
    std::vector<KeptEntry> kept;     // its entries kept aside
    CubeTables tables;               // what the cube's tables hold
};
PublishOutcome publishCube(const QString& cubeFile, const QString& server, const QString& catalog, const PublishOptions& options);
// The same with the options given one by one; `made`, when given, gets what the tables hold.
ServerCubeEntry publishToServer(const QString& cubeFile, const QString& server, const QString& catalog, bool writeEnabled,
                                const PublishProgress& progress = {}, CubeTables* made = nullptr, const TableLayout& layout = {});

// Removes a cube. A cube holding committed write-back entries is removed only with
// `withEntries`; otherwise nothing is removed and `entries` says how many it holds.
struct RemoveOptions {
    bool withEntries = false;
    int waitSeconds = 600;
    std::function<void(const QString&)> say;
};
struct RemoveOutcome {
    bool found = false;    // the catalog has a cube of that name
    bool removed = false;
    int64_t entries = 0;   // its committed write-back entries
};
RemoveOutcome removeCube(const QString& server, const QString& catalog, const QString& cube, const RemoveOptions& options);
// Removes a cube with its entries; false when there is none of that name.
bool removeFromServer(const QString& server, const QString& catalog, const QString& cube);

}  // namespace vt::olap
