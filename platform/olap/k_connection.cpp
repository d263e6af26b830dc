/*
 * Connects to a PostgreSQL server or opens a local cube file, and presents either as catalogs of
 * cube entries. connect, openServerCube and openLocalCube build a fresh KConnectionState on the
 * side and put it in state_ near the end, so an error on the way leaves the connection closed. The
 * state owns the catalogs and the opened cores, while an entry points back at both weakly.
 * KCube::open turns an entry into a session: it finds or loads the core, records it with the
 * state, and returns the session under the core's reference count, which lets it outlive the
 * connection.
 */
#include "olap/k_connection.h"

#include "olap/ado_connection.h"
#include "olap/connection_string.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/olap_error.h"
#include "olap/server_cube.h"
#include "runtime/files.h"
#include "runtime/passing_points.h"

#include <QHash>
#include <optional>

namespace vt::olap {

// What a connection has open: its catalogs and the cubes opened through it.
struct KConnectionState {
    QString serverName;
    QString catalogName;  // of the cube whose session was taken last
    KList<KCatalog> catalogs;
    // Strong references: entries hold their core weakly, so this list keeps an opened cube in
    // memory after the caller has let go of its session.
    std::vector<std::shared_ptr<KCubeCore>> cores;
    std::shared_ptr<PgConnection> pg;  // a PostgreSQL server's
};

namespace {

// The catalogs of a PostgreSQL server, each with its cubes, in name order.
KList<KCatalog> readServer(PgConnection& pg, const std::shared_ptr<KConnectionState>& state) {
    // Grouping is done in a single pass, so the listing must bring a catalog's cubes next to each
    // other. Rows A/x, a/y, B/z give catalog A with x and y, then B with z.
    std::vector<KCatalogRef> catalogs;
    std::vector<KCubeRef> cubes;
    QString catalog;
    // A null catalog means no row was seen yet, so closing before the first catalog adds nothing,
    // nor does the last close for an empty listing. The clear gives the moved-from vector a known
    // state before reuse.
    auto close = [&] {
        if (!catalog.isNull()) catalogs.push_back(std::make_shared<KCatalog>(catalog, std::move(cubes)));
        cubes.clear();
    };
    for (const ServerCubeEntry& e : listServerCubes(pg)) {
        if (catalog.isNull() || catalog.compare(e.catalog, Qt::CaseInsensitive) != 0) {
            close();
            catalog = e.catalog;
        }
        KCube::Info info;
        info.name = e.cube;
        info.catalogName = catalog;
        info.description = e.description;
        info.created = e.created;
        info.updated = e.updated;
        info.updatedBy = e.updatedBy;
        info.server = true;
        info.serverText = pg.server();
        info.serverCubeId = e.id;
        info.serverCatalogId = e.catalogId;
        info.writeEnabled = e.writeEnabled;
        cubes.push_back(std::make_shared<KCube>(info, state));
    }
    close();
    return KList<KCatalog>(std::move(catalogs));
}

}  // namespace

// ----- KCube -----

KCube::KCube(Info info, std::shared_ptr<KConnectionState> connection) : info_(std::move(info)), connection_(connection) {}

DateValue KCube::dateCreated() const { return info_.created.isValid() ? fromQDateTime(info_.created.toLocalTime()) : DateValue{}; }
DateValue KCube::dateUpdated() const { return info_.updated.isValid() ? fromQDateTime(info_.updated.toLocalTime()) : DateValue{}; }

KSessionRef KCube::session() { return open(false); }

KSessionRef KCube::open(bool noneWhenMissing) {
    // Either may be null: the core when nobody holds the cube open, the state when the connection
    // is closed or was replaced.
    std::shared_ptr<KCubeCore> core = core_.lock();
    const std::shared_ptr<KConnectionState> state = connection_.lock();
    // shared_from_this needs the entry to be owned by a shared_ptr. The core holds the entry
    // strongly and the entry holds the core weakly, so the two form no cycle.
    auto adopt = [&](std::shared_ptr<KCubeCore> opened) {
        core = std::move(opened);
        core->setCubeEntry(shared_from_this());
        core_ = core;
        if (state) state->cores.push_back(core);
    };
    if (info_.server) {
        // The cube as the server has it now: published again since it was listed (write-enabled
        // or not, other members), the new one is opened.
        const std::shared_ptr<PgConnection> pg = state && state->pg ? state->pg : PgConnection::shared(info_.serverText);
        const auto take = [&](const ServerCubeEntry& now) {
            info_.name = now.cube;
            info_.catalogName = now.catalog;
            info_.created = now.created;
            info_.serverCubeId = now.id;
            info_.serverCatalogId = now.catalogId;
            info_.writeEnabled = now.writeEnabled;
            info_.description = now.description;
            info_.updated = now.updated;
            info_.updatedBy = now.updatedBy;
        };
        if (core) {
            const std::optional<ServerCubeEntry> now = findServerCube(*pg, info_.catalogName, info_.name);
            if (!now) raiseOlap(QStringLiteral("The cube '%1' does not exist in the catalog '%2'").arg(info_.name, info_.catalogName));
            take(*now);
            // The core is reused when cube number, publication and write-enabled flag match;
            // otherwise dropping it here leads to the load below. Sessions on the older core keep
            // it alive and go on with its data.
            const ServerCube* open = serverCubeOf(core->data());
            if (!open || open->entry().id != now->id || open->entry().published != now->published ||
                open->entry().writeEnabled != now->writeEnabled)
                core.reset();
        }
        if (!core) {
            // Read by the numbers it was listed under, by its names where they are another cube's now
            // (or where it was not listed).
            std::shared_ptr<const CubeData> data = noneWhenMissing ? openServerCubeIfThere(pg, info_.catalogName, info_.name)
                                                                   : openServerCube(pg, info_.catalogName, info_.name, info_.serverCatalogId, info_.serverCubeId);
            if (!data) return nullptr;
            // Must come before adopt, which moves data away. It also fills in the numbers that an
            // entry opened by names alone does not have yet.
            take(serverCubeOf(*data)->entry());
            adopt(KCubeCore::over(std::move(data), QString()));
            // The committed entries come with the cube, as an ADO connection's do.
            core->writeback();
        }
    }
    // A server cube has its core by now, so this loads a local file whose earlier core was
    // released.
    if (!core) adopt(KCubeCore::open(info_.path));
    if (state) state->catalogName = info_.catalogName;
    return core->share(core->session());
}

// ----- KConnection -----

KConnection::KConnection() {
    providers_ = KList<KProvider>({std::make_shared<KProvider>(QStringLiteral("MSOLAP.1"), QStringLiteral("OLAP Provider 7.0")),
                                   std::make_shared<KProvider>(QStringLiteral("MSOLAP.2"), QStringLiteral("OLAP Provider 8.0"))});
}

KProviderRef KConnection::checkProvider(const QString& provider) const {
    for (const KProviderRef& p : providers_)
        if (p->name().compare(provider.trimmed(), Qt::CaseInsensitive) == 0) return p;
    // A name that isOurProvider accepts without being in the list counts as item 1, MSOLAP.2, so
    // the order set in the constructor matters.
    if (isOurProvider(provider)) return providers_.item(1);
    raiseOlap(QStringLiteral("Provider %1 is not installed").arg(provider));
}

// Lets go of the state's catalogs and cores; a cube stays open as long as a session still shares
// its core.
void KConnection::reset() {
    state_.reset();
    provider_.reset();
}

void KConnection::connect(const QString& provider, const QString& server, const QString& user, const QString& password) {
    reset();
    passPoint("olap", QStringLiteral("connect"));
    const KProviderRef p = checkProvider(provider);
    if (server.trimmed().isEmpty()) raiseOlap(QStringLiteral("No OLAP server was named"));
    if (fileExists(server)) {
        openLocalCube(provider, server);
        return;
    }
    // A connection string names the server (Data Source, else Location) and may name a catalog;
    // any other text is the server's name as typed.
    QString name = server.trimmed();
    QString catalog;
    if (name.contains(QLatin1Char('='))) {
        std::optional<ConnectionString> cs;
        // Text that does not parse is no error: cs stays empty and the whole text serves as the
        // server name, as it does for a string with neither DATA SOURCE nor LOCATION.
        try {
            cs = ConnectionString::parse(name);
        } catch (const VtError&) {
        }
        if (cs && (cs->contains(QStringLiteral("DATA SOURCE")) || cs->contains(QStringLiteral("LOCATION")))) {
            name = cs->value(QStringLiteral("DATA SOURCE"));
            if (name.isEmpty()) name = cs->value(QStringLiteral("LOCATION"));
            catalog = cs->value(QStringLiteral("INITIAL CATALOG"));
            if (name.trimmed().isEmpty()) raiseOlap(QStringLiteral("No OLAP server was named"));
            if (fileExists(name)) {
                openLocalCube(provider, name);
                return;
            }
        }
    }
    auto state = std::make_shared<KConnectionState>();
    state->serverName = name;
    state->pg = PgConnection::shared(name);
    state->catalogs = readServer(*state->pg, state);
    // For Initial Catalog=Budgets the full listing is read first and then cut down to Budgets. A
    // name not found raises before state_ is set, so nothing is left connected.
    if (!catalog.isEmpty()) {
        const KCatalogRef named = state->catalogs.find(catalog);
        if (!named) raiseOlap(QStringLiteral("The catalog '%1' does not exist on the OLAP server '%2'").arg(catalog, name));
        state->catalogs = KList<KCatalog>({named});
    }
    state_ = state;
    provider_ = p;
}

KSessionRef KConnection::openServerCube(const QString& provider, const QString& server, const QString& catalog, const QString& cube) {
    reset();
    passPoint("olap", QStringLiteral("connect"));
    const KProviderRef p = checkProvider(provider);
    if (server.trimmed().isEmpty()) raiseOlap(QStringLiteral("No OLAP server was named"));
    auto state = std::make_shared<KConnectionState>();
    state->serverName = server.trimmed();
    state->pg = PgConnection::shared(state->serverName);
    KCube::Info info;
    info.name = cube;
    info.catalogName = catalog;
    info.server = true;
    info.serverText = state->pg->server();
    auto entry = std::make_shared<KCube>(info, state);
    // The entry still has zero for both server numbers, so open(true) looks the cube up by its
    // names and gives null where it is missing. The local state must live through this call, as
    // the entry reaches it by a weak pointer.
    const KSessionRef session = entry->open(true);
    if (!session) return nullptr;
    // Read after open, which has replaced the catalog name asked for with the server's own.
    state->catalogs = KList<KCatalog>({std::make_shared<KCatalog>(entry->catalogName(), std::vector<KCubeRef>{entry})});
    state_ = state;
    provider_ = p;
    return session;
}

void KConnection::openLocalCube(const QString& provider, const QString& path) {
    reset();
    passPoint("olap", QStringLiteral("openLocalCube"));
    const KProviderRef p = checkProvider(provider);
    if (path.trimmed().isEmpty()) raiseOlap(QStringLiteral("No cube file was named"));
    std::shared_ptr<KCubeCore> core = KCubeCore::open(path);
    auto state = std::make_shared<KConnectionState>();
    const CubeData& data = core->data();
    KCube::Info info;
    info.name = data.def.name;
    info.catalogName = data.def.name;
    info.description = data.info.description;
    info.created = data.info.created;
    info.updated = data.info.updated;
    info.updatedBy = data.info.updatedBy;
    info.path = core->path();
    auto entry = std::make_shared<KCube>(info, state);
    // Core, entry and state are linked here as adopt does it in KCube::open, so the first
    // session() uses the core just loaded and does not read the file again.
    entry->adoptCore(core);
    core->setCubeEntry(entry);
    state->cores.push_back(core);
    state->serverName = path;
    state->catalogs = KList<KCatalog>({std::make_shared<KCatalog>(data.def.name, std::vector<KCubeRef>{entry})});
    state_ = state;
    provider_ = p;
}

const KList<KCatalog>& KConnection::catalogs() const {
    // Static because the result is a reference. A reference into the state is good until the next
    // connect or open replaces that state.
    static const KList<KCatalog> none;
    passPoint("olap", QStringLiteral("catalogs"));
    return state_ ? state_->catalogs : none;
}

const QString& KConnection::serverName() const {
    static const QString none;
    return state_ ? state_->serverName : none;
}

QString KConnection::catalogName() const {
    if (!state_) return QString();
    // Set by KCube::open; until a session is taken, the first listed catalog answers.
    if (!state_->catalogName.isEmpty()) return state_->catalogName;
    return state_->catalogs.count() ? state_->catalogs.item(0)->name() : QString();
}


}  // namespace vt::olap
