#include "olap/ado_connection.h"

#include "olap/connection_string.h"
#include "olap/cube_builder.h"
#include "olap/cube_writer.h"
#include "olap/data_source.h"
#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/olap_error.h"
#include "olap/server_cube.h"
#include "olap/update_cube.h"
#include "olap/writeback.h"
#include "olap/writeback_store.h"
#include "registry/registry.h"
#include "runtime/files.h"
#include "runtime/passing_points.h"

#include <QFileInfo>
#include <algorithm>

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

    const QString dataSource = cs.value(QStringLiteral("DATA SOURCE"));
    const QString location = cs.value(QStringLiteral("LOCATION"));
    const QString target = dataSource.isEmpty() ? location : dataSource;
    if (target.isEmpty()) raiseOlap(QStringLiteral("The connection string names no cube file (DATA SOURCE)"));

    std::vector<std::shared_ptr<AdoCube>> cubes;
    QString serverName, catalogName;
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
        const auto pg = PgConnection::open(target);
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

std::shared_ptr<AdoCube> Connection::cubeNamed(const QString& name) {
    requireOpen();
    for (const auto& c : cubes_)
        if (c->name.compare(name, Qt::CaseInsensitive) == 0) return c;
    if (serverName_.isEmpty()) raiseOlap(QStringLiteral("The cube %1 does not exist").arg(name));
    auto cube = std::make_shared<AdoCube>();
    cube->data = openServerCube(serverName_, catalogName_, name);
    cube->name = cube->data->def.name;
    cube->server = true;
    cube->core = KCubeCore::over(cube->data, QString());
    cube->writeback = loadWriteback(*cube->core);
    cube->core->setWriteback(cube->writeback);
    cubes_.push_back(std::move(cube));
    return cubes_.back();
}

std::pair<std::shared_ptr<AdoCube>, std::shared_ptr<CellsetQuery>> Connection::keptQuery(const QString& source) {
    for (const auto& cube : cubes_) {
        auto& kept = cube->queries;
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->first == source) {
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
    for (const auto& c : cubes_) {
        if (c->writeback->pending.empty()) continue;
        commitWriteback(*c->core, c->writeback->pending);
        // The server numbered them among everyone's: read them back in its order.
        c->writeback->pending.clear();
        ignoreSyncFailure(*c->core, *c->writeback);
    }
    inTransaction_ = false;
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
    const std::shared_ptr<AdoCube> cube = cubeNamed(u.cube);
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
    auto& pending = cube->writeback->pending;
    std::vector<WritebackEntry> entries(std::make_move_iterator(pending.begin() + static_cast<long>(pendingBefore)),
                                        std::make_move_iterator(pending.end()));
    pending.resize(pendingBefore);
    commitWriteback(*cube->core, entries);
    ignoreSyncFailure(*cube->core, *cube->writeback);
}

}  // namespace vt::olap
