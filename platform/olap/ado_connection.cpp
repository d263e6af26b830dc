#include "olap/ado_connection.h"

#include "olap/connection_string.h"
#include "olap/cube_builder.h"
#include "olap/cube_writer.h"
#include "olap/data_source.h"
#include "olap/definition_read_ahead.h"
#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/olap_error.h"
#include "olap/pg_connection.h"
#include "olap/server_cube.h"
#include "olap/update_cube.h"
#include "olap/writeback.h"
#include "olap/writeback_store.h"
#include "registry/registry.h"
#include "runtime/files.h"
#include "runtime/passing_points.h"

#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <optional>
#include <utility>

namespace vt::olap {

namespace {

// After a commit: the entries are on the server; when it cannot be read back at once, the next
// read brings them.
void ignoreSyncFailure(KCubeCore& core, Writeback& writeback) {
    try {
        syncWriteback(core, writeback, true);
    } catch (const VtError&) {
        writeback.syncedAt = 0;
    }
}

QString valueText(double v) { return QString::number(v, 'g', 15); }

}  // namespace

bool isOurProvider(const QString& name) {
    for (const char* ours : {"MSOLAP", "MSOLAP.1", "MSOLAP.2"})
        if (name.trimmed().compare(QLatin1String(ours), Qt::CaseInsensitive) == 0) return true;
    return false;
}

Connection::Connection() = default;
Connection::~Connection() = default;

std::shared_ptr<AdoCube> Connection::openCubeFile(const QString& path) {
    auto cube = std::make_shared<AdoCube>();
    cube->data = CubeData::load(path);
    cube->path = path;
    cube->name = cube->data->def.name;
    cube->hold = FileHold(path);
    cube->core = KCubeCore::over(cube->data, path);
    cube->writeback = loadWriteback(*cube->core);
    cube->core->setWriteback(cube->writeback);
    return cube;
}

void Connection::Open(const QString& connectionString, const QString& userId, const QString& password, int options) {
    Q_UNUSED(password);
    Q_UNUSED(options);
    if (open_) raiseOlap(QStringLiteral("The connection is already open"));
    passPoint("olap", QStringLiteral("Open"));
    const ConnectionString cs = ConnectionString::parse(connectionString);
    const QString provider = cs.value(QStringLiteral("PROVIDER"));
    if (!isOurProvider(provider)) raiseOlap(QStringLiteral("Provider %1 is not installed").arg(provider));
    const PgLimits limits(CommandTimeout, ConnectionTimeout);

    const QString dataSource = cs.value(QStringLiteral("DATA SOURCE"));
    const QString location = cs.value(QStringLiteral("LOCATION"));
    const QString target = dataSource.isEmpty() ? location : dataSource;
    if (target.isEmpty()) raiseOlap(QStringLiteral("The connection string names no cube file (DATA SOURCE)"));

    std::vector<std::shared_ptr<AdoCube>> cubes;
    QString serverName, catalogName;
    std::optional<DefinitionReadAhead> ahead;
    if (cs.contains(QStringLiteral("CREATECUBE"))) {
        const QString path = resolvePath(target);
        if (!cs.contains(QStringLiteral("INSERTINTO")))
            raiseOlap(QStringLiteral("The connection string has CREATECUBE but no INSERTINTO"));
        if (isHeld(path)) raiseOlap(QStringLiteral("The cube file %1 is in use by another process").arg(path));
        BuildRequest request;
        request.cubePath = path;
        request.factDatabase = resolvePath(dataSourceDatabase(cs.value(QStringLiteral("SOURCE_DSN"))));
        request.createCube = cs.value(QStringLiteral("CREATECUBE"));
        request.insertInto = cs.value(QStringLiteral("INSERTINTO"));
        request.userName = reg::logonName();
        auto cube = std::make_shared<AdoCube>();
        cube->data = buildCube(request);
        cube->path = path;
        cube->name = cube->data->def.name;
        cube->hold = FileHold(path);
        cube->core = KCubeCore::over(cube->data, path);
        cube->writeback = std::make_shared<Writeback>();
        cube->core->setWriteback(cube->writeback);
        cubes.push_back(std::move(cube));
    } else if (const QString path = resolvePath(target); QFileInfo(path).isFile()) {
        cubes.push_back(openCubeFile(path));
    } else if (!target.contains(QLatin1Char('/')) && !target.endsWith(QStringLiteral(".cub"), Qt::CaseInsensitive)) {
        // A server: the catalog must be on it.
        catalogName = cs.value(QStringLiteral("INITIAL CATALOG"));
        if (catalogName.isEmpty()) raiseOlap(QStringLiteral("The connection string names no catalog (Initial Catalog)"));
        // A cube named too is opened below: its kept definition is read while the program connects.
        if (!dataSource.isEmpty() && !location.isEmpty()) ahead.emplace(target, catalogName, location);
        const auto pg = PgConnection::shared(target);
        if (!serverHasCatalog(*pg, catalogName))
            raiseOlap(QStringLiteral("The catalog '%1' does not exist on the OLAP server '%2'").arg(catalogName, target));
        serverName = target;
    } else {
        CubeData::load(path);  // raises what is wrong with the path
        raiseOlap(QStringLiteral("The cube file %1 cannot be opened").arg(path));
    }

    open_ = true;
    cubes_ = std::move(cubes);
    serverName_ = serverName;
    catalogName_ = catalogName;
    inTransaction_ = false;
    userId_ = cs.contains(QStringLiteral("USER ID")) ? cs.value(QStringLiteral("USER ID")) : userId;
    if (!serverName_.isEmpty() && !dataSource.isEmpty() && !location.isEmpty()) {
        try {
            cubeNamed(location);
        } catch (...) {
            Close();
            throw;
        }
    }
}

void Connection::Close() {
    cubes_.clear();
    open_ = false;
    inTransaction_ = false;
    serverName_.clear();
    catalogName_.clear();
}

void Connection::requireOpen() const {
    if (!open_) raiseOlap(QStringLiteral("The connection is closed"));
}

std::shared_ptr<const CubeData> Connection::cube() const { return cubes_.empty() ? nullptr : cubes_.front()->data; }

const QString& Connection::cubePath() const {
    static const QString none;
    return cubes_.empty() ? none : cubes_.front()->path;
}

std::shared_ptr<AdoCube> Connection::openServer(const QString& name) {
    auto cube = std::make_shared<AdoCube>();
    cube->data = openServerCube(serverName_, catalogName_, name);
    cube->name = cube->data->def.name;
    cube->server = true;
    cube->core = KCubeCore::over(cube->data, QString());
    cube->writeback = loadWriteback(*cube->core);
    cube->core->setWriteback(cube->writeback);
    cube->checkedAt = QDateTime::currentMSecsSinceEpoch();
    if (const ServerCube* server = serverCubeOf(*cube->data)) cube->changesHeard = server->connection().cubesChanged();
    return cube;
}

std::shared_ptr<AdoCube> Connection::cubeNamed(const QString& name) { return cubeNamed(name, true); }

// `askServer`: whether to ask if the cube was published again (each query does; a write does not,
// as its entry moves to the new cube at the next query or commit).
std::shared_ptr<AdoCube> Connection::cubeNamed(const QString& name, bool askServer) {
    requireOpen();
    const PgLimits limits(CommandTimeout, ConnectionTimeout);
    for (const auto& c : cubes_)
        if (c->name.compare(name, Qt::CaseInsensitive) == 0) {
            // A cube published again since it was opened is opened anew, with the pending
            // entries. The server is asked (one small statement) when it said that a cube was
            // published or removed since the last query, and at least once a second (a publisher
            // of an earlier version says nothing).
            const ServerCube* server = c->server ? serverCubeOf(*c->data) : nullptr;
            bool gone = server && server->gone();
            const int64_t now = QDateTime::currentMSecsSinceEpoch();
            const uint64_t heard = server && !gone && askServer ? server->connection().cubesChanged() : c->changesHeard;
            if (server && !gone && askServer && (heard != c->changesHeard || now - c->checkedAt >= 1000)) {
                c->checkedAt = now;
                c->changesHeard = heard;
                try {
                    gone = server->currentId() != server->entry().id;
                } catch (const VtError& e) {
                    // The server cannot be asked now: the read says why. A wait the person
                    // cancelled or that ran out of time stops here.
                    if (e.number() == err::UserInterrupt || e.number() == kErrTimeout) throw;
                }
            }
            if (gone) {
                if (auto fresh = replaceGone(c)) return fresh;
                raiseOlap(kErrCubeGone, notices_.takeLast());
            }
            return c;
        }
    if (serverName_.isEmpty()) raiseOlap(QStringLiteral("The cube %1 does not exist").arg(name));
    cubes_.push_back(openServer(name));
    return cubes_.back();
}

// The cube now published under the name of one that was published again (null when it was
// removed) takes its place, with the pending entries whose cells it has; the notice says what
// became of them.
std::shared_ptr<AdoCube> Connection::replaceGone(std::shared_ptr<AdoCube> old) {
    const ServerCube* server = serverCubeOf(*old->data);
    const bool removed = server->currentId() == 0;
    Writeback& wb = *old->writeback;
    cubes_.erase(std::remove(cubes_.begin(), cubes_.end(), old), cubes_.end());
    QString notice = removed ? QStringLiteral("The cube %1 was removed from the OLAP server '%2' after you opened it.").arg(old->name, serverName_)
                             : QStringLiteral("The cube %1 was published again on the OLAP server '%2' after you opened it.").arg(old->name, serverName_);
    std::shared_ptr<AdoCube> fresh = removed ? nullptr : openServer(old->name);
    size_t landed = 0;
    if (fresh && !wb.doubtfulCommit.isEmpty()) {
        // A commit whose answer was lost landed if the publish carried it over.
        const ServerCube* now = serverCubeOf(*fresh->data);
        if (fresh->data->info.writeEnabled && now->commitLanded(wb.doubtfulCommit) > 0) {
            landed = std::min(wb.doubtfulEntries, wb.pending.size());
            notice += QStringLiteral(" Your changes committed at %1, whose answer was lost, had reached it: they were not sent again.")
                          .arg(wb.doubtfulAt.toString(QStringLiteral("HH:mm:ss")));
        }
    }
    QStringList dropped;
    int kept = 0;
    for (size_t i = landed; i < wb.pending.size(); ++i) {
        const WritebackEntry& e = wb.pending[i];
        const QString tuple = writebackTupleText(*old->core, e);
        WritebackEntry moved;
        if (fresh && fresh->data->info.writeEnabled &&
            writebackEntryOf(*fresh->core, tuple, e.method == WritebackEntry::Allocation ? QStringLiteral("ALLOCATION") : QStringLiteral("INCREMENT"),
                             e.value, moved)) {
            moved.user = e.user;
            moved.written = e.written;
            fresh->writeback->pending.push_back(std::move(moved));
            ++kept;
        } else {
            dropped << tuple + QStringLiteral(" = ") + valueText(e.value);
        }
    }
    if (kept > 0)
        notice += kept == 1 ? QStringLiteral(" Your pending change was kept for the new cube.")
                            : QStringLiteral(" Your %1 pending changes were kept for the new cube.").arg(kept);
    if (!dropped.isEmpty())
        notice += (removed                                 ? QStringLiteral(" These pending changes cannot be committed: ")
                   : !fresh->data->info.writeEnabled ? QStringLiteral(" The new cube is not write-enabled: these pending changes cannot be committed: ")
                                                     : QStringLiteral(" These pending changes name cells the new cube does not have and cannot be committed: ")) +
                  dropped.join(QStringLiteral("; "));
    notices_ << notice;
    if (fresh) cubes_.push_back(fresh);
    return fresh;
}

std::vector<Connection::SkippedEntry> Connection::skippedEntries() const {
    std::vector<SkippedEntry> out;
    for (const auto& c : cubes_)
        for (const Writeback::Skipped& k : c->writeback->skipped) out.push_back(SkippedEntry{c->name, k.id, k.tuple, k.user, k.written});
    return out;
}

QString Connection::serverUser() const {
    for (const auto& c : cubes_)
        if (const ServerCube* server = c->server ? serverCubeOf(*c->data) : nullptr) return server->connection().user();
    return QString();
}

QStringList Connection::takeNotices() {
    for (const auto& c : cubes_) {
        Writeback& wb = *c->writeback;
        if (!wb.landedAt.isValid()) continue;
        notices_ << landedNotice(c->name, wb.landedAt);
        wb.landedAt = QDateTime();
    }
    QStringList out;
    out.swap(notices_);
    return out;
}

QString Connection::landedNotice(const QString& cube, const QDateTime& sentAt) const {
    return QStringLiteral("Your changes to the cube %1 committed at %2, whose answer from the OLAP server '%3' was lost, had "
                          "reached it: they were not sent again.")
        .arg(cube, sentAt.toString(QStringLiteral("HH:mm:ss")), serverName_);
}

std::pair<std::shared_ptr<AdoCube>, std::shared_ptr<CellsetQuery>> Connection::keptQuery(const QString& source) {
    const std::vector<std::shared_ptr<AdoCube>> cubes = cubes_;  // cubeNamed may replace one
    for (const auto& cube : cubes) {
        auto& kept = cube->queries;
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->first == source) {
                // Not a query of a cube published again since.
                if (cube->server && cubeNamed(cube->name) != cube) return {};
                std::rotate(it, it + 1, kept.end());
                return {cube, kept.back().second};
            }
    }
    return {};
}

bool Connection::holds(const std::shared_ptr<AdoCube>& cube) const {
    if (!open_ || !cube) return false;
    for (const auto& c : cubes_)
        if (c == cube) return true;
    return false;
}

int Connection::BeginTrans() {
    requireOpen();
    passPoint("olap", QStringLiteral("BeginTrans"));
    if (inTransaction_) raiseOlap(QStringLiteral("A transaction is already open on this connection"));
    inTransaction_ = true;
    return 1;
}

void Connection::CommitTrans() {
    requireOpen();
    if (!inTransaction_) raiseOlap(QStringLiteral("No transaction is open on this connection"));
    passPoint("olap", QStringLiteral("CommitTrans"));
    if (serverName_.isEmpty()) raiseOlap(QStringLiteral("Local cube files cannot be written back"));
    const PgLimits limits(CommandTimeout, ConnectionTimeout);
    const std::vector<std::shared_ptr<AdoCube>> cubes = cubes_;
    for (const auto& c : cubes)
        if (!c->writeback->pending.empty() || !c->writeback->doubtfulCommit.isEmpty()) commitPending(c);
    inTransaction_ = false;
}

// Commits a cube's pending entries; a cube published again meanwhile is replaced by the new one and
// its pending entries committed there.
void Connection::commitPending(std::shared_ptr<AdoCube> cube) {
    try {
        commitOnce(cube);
    } catch (const VtError& e) {
        if (e.number() != kErrCubeGone) throw;
        cube = replaceGone(cube);
        if (!cube) raiseOlap(kErrCubeGone, notices_.takeLast());
        // Published again read-only: the changes it could not take are named in the notice, and the
        // commit is refused rather than reported done.
        if (!cube->data->info.writeEnabled) raiseOlap(QStringLiteral("The cube %1 is not write-enabled").arg(cube->name));
        commitOnce(cube);
    }
}

// Times a commit is sent with what its allocations' cells held before it, while others' commits
// land in between; then it goes without. A try costs two round trips when the others wrote
// elsewhere (nothing is worked out again), more only when they touched the same cells.
constexpr int kCommitTries = 10;

void Connection::commitOnce(const std::shared_ptr<AdoCube>& cube) {
    Writeback& wb = *cube->writeback;
    // What each pending allocation's cell holds before it, worked out over everything committed
    // up to now (others' entries read first), so that the server keeps it beside the entry. Where
    // that fails the entries go without it (the commit itself meets a server that went away).
    const auto workOutBefores = [&] {
        try {
            syncWriteback(*cube->core, wb, true);
            workOutPendingBefores(*cube->core, wb);
        } catch (const VtError& e) {
            if (e.number() == err::UserInterrupt) throw;
        } catch (const EvalFailure&) {
            // Entries that cannot be worked out go without it; readers meet the same.
        }
    };
    // Sends the first `n` pending entries under the commit id: worked out again while others
    // commit in between, a few times, then sent without what they could not settle.
    const auto send = [&](size_t n, const QString& commitId, ServerCube::CommitReceipt* receipt) {
        for (int attempt = 0;; ++attempt) {
            workOutBefores();
            const std::vector<WritebackEntry> entries(wb.pending.begin(), wb.pending.begin() + static_cast<long>(n));
            const int64_t landed =
                commitWriteback(*cube->core, entries, attempt < kCommitTries ? wb.serverMark : ServerCube::kSendAnyway, commitId, receipt);
            if (landed != ServerCube::kOthersCommittedSince) return landed;
        }
    };
    // Whether the entries read so far and the ones just committed are every entry up to the last.
    bool complete = false;
    if (!wb.doubtfulCommit.isEmpty()) {
        // The answer to an earlier commit was lost: whether it landed is found out before
        // anything is sent again, and it is sent again under its own id, which the server writes
        // once even if that commit is still finishing.
        // It is taken out of the write-back meanwhile, so that the reads of the commit do not look
        // it up as well; put back when the outcome is still not known.
        const QString commitId = std::exchange(wb.doubtfulCommit, QString());
        const size_t n = std::min(std::exchange(wb.doubtfulEntries, size_t{0}), wb.pending.size());
        int64_t landed = 0;
        try {
            landed = serverCubeOf(*cube->data)->commitLanded(commitId);
            if (landed == 0) landed = -send(n, commitId, nullptr);
        } catch (const VtError&) {
            wb.doubtfulCommit = commitId;
            wb.doubtfulEntries = n;
            throw;
        }
        if (landed > 0) notices_ << landedNotice(cube->name, wb.doubtfulAt);
        wb.pending.erase(wb.pending.begin(), wb.pending.begin() + static_cast<long>(n));
    }
    if (!wb.pending.empty()) {
        const QString commitId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QDateTime sentAt = QDateTime::currentDateTime();
        const size_t n = wb.pending.size();
        ServerCube::CommitReceipt receipt;
        try {
            send(n, commitId, &receipt);
        } catch (const VtError& e) {
            // Refused by the server: nothing landed. Cut off, cancelled or out of time: not known
            // until it is looked up (at the next read that brings entries, or the next commit).
            if (stopsTheRead(e)) {
                wb.doubtfulCommit = commitId;
                wb.doubtfulAt = sentAt;
                wb.doubtfulEntries = n;
            }
            throw;
        }
        if (receipt.last > 0) {
            // Written right after the last entry read: taken in as they were sent.
            keepCommitted(*cube->core, wb, n, receipt);
            complete = true;
        }
        wb.pending.clear();
    }
    // The server numbered them among everyone's: read them back in its order.
    if (!complete) ignoreSyncFailure(*cube->core, wb);
}

void Connection::RollbackTrans() {
    requireOpen();
    if (!inTransaction_) raiseOlap(QStringLiteral("No transaction is open on this connection"));
    for (const auto& c : cubes_) c->writeback->pending.clear();
    inTransaction_ = false;
}

std::shared_ptr<Recordset> Connection::Execute(const QString& commandText, Variant* recordsAffected, int options) {
    Q_UNUSED(options);
    requireOpen();
    passPoint("olap", QStringLiteral("Execute"));
    if (!isUpdateCube(commandText)) raiseOlap(QStringLiteral("The provider runs UPDATE CUBE statements only"));
    const UpdateCubeStatement u = parseUpdateCube(commandText);
    const std::shared_ptr<AdoCube> cube = cubeNamed(u.cube, false);
    if (cube->server && !cube->data->info.writeEnabled)
        raiseOlap(QStringLiteral("The cube %1 is not write-enabled").arg(cube->name));
    if (!cube->writeback->error.isEmpty()) raiseOlap(cube->writeback->error);
    if (!cube->server && !inTransaction_)
        raiseOlap(QStringLiteral("Writing to a local cube needs an open transaction"));
    CellWrite w;
    for (const QString& text : u.members) {
        const KMemberRef m = cube->core->session()->memberByName(text);
        if (!m) raiseOlap(QStringLiteral("The cube %1 has no member %2").arg(cube->name, text));
        w.members.push_back(m->id());
    }
    w.value = u.value;
    w.allocation = u.allocation;
    w.weight = u.weight;
    w.user = userId_;
    const size_t before = cube->writeback->pending.size();
    olap::writeCell(*cube->core, *cube->writeback, w);
    afterWrite(cube, before);
    if (recordsAffected) *recordsAffected = Variant(0);
    return std::make_shared<Recordset>();
}

void Connection::writeCell(const std::shared_ptr<AdoCube>& cube, std::span<const MemberId> cell, double value) {
    if (!holds(cube)) raiseOlap(QStringLiteral("The cell set is closed"));
    if (!inTransaction_) raiseOlap(QStringLiteral("Writing a cell needs an open transaction"));
    if (cube->server && !cube->data->info.writeEnabled)
        raiseOlap(QStringLiteral("The cube %1 is not write-enabled").arg(cube->name));
    if (!cube->writeback->error.isEmpty()) raiseOlap(cube->writeback->error);
    CellWrite w;
    w.members.assign(cell.begin(), cell.end());
    w.value = value;
    w.user = userId_;
    olap::writeCell(*cube->core, *cube->writeback, w);
}

// Outside a transaction a server cube's write is committed at once.
void Connection::afterWrite(const std::shared_ptr<AdoCube>& cube, size_t pendingBefore) {
    if (inTransaction_) return;
    const PgLimits limits(CommandTimeout, ConnectionTimeout);
    try {
        commitPending(cube);
    } catch (const VtError&) {
        // Not written: dropped, unless its outcome is not known yet (looked up at the next commit).
        Writeback& wb = *cube->writeback;
        if (wb.doubtfulCommit.isEmpty() && wb.pending.size() > pendingBefore) wb.pending.resize(pendingBefore);
        throw;
    }
}

}  // namespace vt::olap
