#pragma once
// The ADO-style connection of the OLAP provider. Opening it with a connection string that holds
// CREATECUBE builds a local cube file: DATA SOURCE names the file, CREATECUBE defines the cube,
// INSERTINTO loads it from the database that the data source SOURCE_DSN names. Otherwise opening
// it opens what DATA SOURCE (else LOCATION) names:
//   - a cube file: its one cube (the catalog is not checked);
//   - a PostgreSQL server (server_cube.h) with INITIAL CATALOG: the cubes of that catalog, each
//     opened by name when a query's FROM or an UPDATE CUBE first names it (with both DATA SOURCE
//     and LOCATION, LOCATION names the cube, opened at once).
// USER ID is kept as the write-back user. An open connection holds its cube files (heldfiles.h).
//
// Write-back: BeginTrans starts a transaction; `Execute` of UPDATE CUBE (update_cube.h) and a cell
// set's Cell::setValue write into it (cube_writer.h), visible at once to every read on this
// connection. CommitTrans writes a server cube's pending entries into its write-back table on the
// server (visible to every connection at its next read); a local cube's writes cannot be committed
// and stay until RollbackTrans or Close. On a server cube, UPDATE CUBE outside a transaction commits at once.
// A commit whose answer was lost is looked up at the first read that brings new entries, and at the
// latest at the next commit before anything is sent again, so it lands and reads once. A server cube that was published again is replaced by the new one at the next
// query or commit, with the pending entries whose cells it has (takeNotices says so).
// Failures raise 0x80004005 with a plain description; reading a cell that needs itself raises
// 0x80040E21.
//
//   auto cn = std::make_shared<vt::olap::Connection>();
//   cn->Open("Location=Finance;Provider=MSOLAP.2;User ID=ann;Initial Catalog=Budgets", "", "", -1);
//   cn->BeginTrans();
//   cn->Execute("UPDATE CUBE [Budget]\r\n   SET ([Time].[1999], [Measures].[Amount]) = 1250.5\r\n"
//               "   USE_EQUAL_ALLOCATION");
//   cn->CommitTrans();

#include "olap/cube_data.h"
#include "olap/k_metadata.h"
#include "runtime/heldfiles.h"
#include "runtime/variant.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <span>
#include <vector>

namespace vt::olap {

class KCubeCore;
class Writeback;

// What `Execute` returns: an empty, closed record set.
class Recordset : public vt::Object {
public:
    int State() const { return 0; }
    void Close() {}
};

struct CellsetQuery;

// A cube an ADO connection has open.
struct AdoCube {
    QString name;
    QString path;
    bool server = false;  // a cube of a server catalog (not a cube file opened by its path)
    std::shared_ptr<const CubeData> data;
    std::shared_ptr<Writeback> writeback;  // committed entries and this connection's pending ones
    std::shared_ptr<KCubeCore> core;       // the cube as the cell sets read it
    FileHold hold;
    // The query texts cell sets were opened with, as read against this cube, the latest last: a
    // query opened again (after each write-back) is not read and resolved again.
    std::vector<std::pair<QString, std::shared_ptr<CellsetQuery>>> queries;
    // A server cube's: when the server was last asked whether it is still the cube published
    // under its name (milliseconds since the epoch).
    int64_t checkedAt = 0;
    uint64_t changesHeard = 0;  // the connection's count of cubes published or removed, when last asked
};

class Connection : public vt::Object {
public:
    Connection();
    ~Connection() override;

    // 0 closed, 1 open.
    int State() const { return open_ ? 1 : 0; }
    // Seconds a statement of a server cube may run before it is cancelled (kErrTimeout), and
    // seconds to connect to the server (then "cannot be reached: timeout expired"); 0: no limit.
    int CommandTimeout = 30;
    int ConnectionTimeout = 15;
    // Stored; they have no effect.
    int IsolationLevel = 4096;
    int Mode = 16;

    // Raises the layer's error (0x80004005) with a plain description when the provider is not ours,
    // the statements or the data are at fault, or the cube file or server cannot be opened; the
    // connection then stays closed. Raises when the connection is open already.
    void Open(const QString& connectionString, const QString& userId = QString(), const QString& password = QString(),
              int options = -1);
    // Discards uncommitted writes and releases the cubes and their files. Closing a closed
    // connection does nothing.
    void Close();

    // Starts a write-back transaction (answers its level, 1); a second one raises.
    int BeginTrans();
    // Server cubes: writes the pending entries into the cubes' write-back tables. A local cube file
    // raises "Local cube files cannot be written back". On failure the transaction stays open.
    void CommitTrans();
    // Discards the pending entries; raises when no transaction is open.
    void RollbackTrans();
    // Runs an UPDATE CUBE statement; anything else raises.
    std::shared_ptr<Recordset> Execute(const QString& commandText, Variant* recordsAffected = nullptr, int options = -1);

    // The cube of a connection to a cube file (or the one LOCATION named), null otherwise.
    std::shared_ptr<const CubeData> cube() const;
    const QString& cubePath() const;
    // `User ID` of the connection string.
    const QString& userId() const { return userId_; }
    bool inTransaction() const { return inTransaction_; }

    // The cell sets' side: the open cube of that name (opened on first use for a server
    // connection); raises when there is none.
    std::shared_ptr<AdoCube> cubeNamed(const QString& name);
    // The open cube and its query read before for this text (both null when none), moved to the
    // end of the cube's queries.
    std::pair<std::shared_ptr<AdoCube>, std::shared_ptr<CellsetQuery>> keptQuery(const QString& source);
    // Whether `cube` is still one of this connection's open cubes.
    bool holds(const std::shared_ptr<AdoCube>& cube) const;
    // Writes a cell of `cube` (Cell::setValue): equal allocation, inside the open transaction.
    void writeCell(const std::shared_ptr<AdoCube>& cube, std::span<const MemberId> cell, double value);

    // What the connection has to tell the person since last asked, each a plain sentence: a server
    // cube that was published again or removed (and what became of the pending changes), a commit
    // whose answer was lost found to have landed. Emptied by the call.
    QStringList takeNotices();
    // The committed entries of the open server cubes that name no cell of their cube: left out of
    // every value read.
    struct SkippedEntry {
        QString cube;
        int64_t id = 0;
        QString tuple, user;
        QDateTime written;
    };
    std::vector<SkippedEntry> skippedEntries() const;
    // The role this connection's server cubes are read and written as: the user the server records
    // with every entry committed. Empty without an open server cube.
    QString serverUser() const;

private:
    void requireOpen() const;
    std::shared_ptr<AdoCube> openCubeFile(const QString& path);
    void afterWrite(const std::shared_ptr<AdoCube>& cube, size_t pendingBefore);
    std::shared_ptr<AdoCube> openServer(const QString& name);
    std::shared_ptr<AdoCube> cubeNamed(const QString& name, bool askServer);
    std::shared_ptr<AdoCube> replaceGone(std::shared_ptr<AdoCube> cube);
    void commitPending(std::shared_ptr<AdoCube> cube);
    void commitOnce(const std::shared_ptr<AdoCube>& cube);
    QString landedNotice(const QString& cube, const QDateTime& sentAt) const;

    bool open_ = false;
    bool inTransaction_ = false;
    QString userId_;
    QString serverName_;
    QString catalogName_;  // a server connection's catalog
    std::vector<std::shared_ptr<AdoCube>> cubes_;
    QStringList notices_;
};

// Whether a provider name is this provider ("MSOLAP", "MSOLAP.1", "MSOLAP.2", any letter case).
bool isOurProvider(const QString& name);

}  // namespace vt::olap
