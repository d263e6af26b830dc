#include "olap/server_catalog.h"

#include "olap/olap_error.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <libpq-fe.h>
#include <memory>
#include <poll.h>

namespace vt::olap {

namespace {

// The shared objects, in the order they are made (the last one tells that all are there). Only the
// administrator changes them; everyone who can connect lists catalogs and cubes.
const char* const kSchema[] = {
    "CREATE SCHEMA IF NOT EXISTS vantrel",
    "GRANT USAGE ON SCHEMA vantrel TO PUBLIC",
    // The name of a catalog's group role: unique in the whole cluster, as roles are.
    "CREATE OR REPLACE FUNCTION vantrel.catalog_role(catalog integer, kind text) RETURNS text LANGUAGE sql STABLE "
    "SET search_path = pg_catalog, pg_temp AS "
    "$$ SELECT 'vantrel_' || d.oid || '_' || catalog || '_' || kind FROM pg_database d WHERE d.datname = current_database() $$",
    "CREATE TABLE IF NOT EXISTS vantrel.catalogs(id serial PRIMARY KEY, name text NOT NULL, "
    "made timestamptz NOT NULL DEFAULT now(), made_by text NOT NULL DEFAULT session_user)",
    "CREATE UNIQUE INDEX IF NOT EXISTS catalogs_name ON vantrel.catalogs(lower(name))",
    "GRANT SELECT ON vantrel.catalogs TO PUBLIC",
    "ALTER TABLE vantrel.catalogs ENABLE ROW LEVEL SECURITY",
    "CREATE POLICY listed ON vantrel.catalogs FOR SELECT USING (true)",
    // A publisher takes turns with the others by locking the catalog's row, which only the
    // catalog's publishers may.
    "CREATE POLICY publishing ON vantrel.catalogs FOR UPDATE "
    "USING (pg_has_role(vantrel.catalog_role(id, 'publish'), 'MEMBER'))",
    "CREATE TABLE IF NOT EXISTS vantrel.cubes(id bigserial PRIMARY KEY, catalog_id integer NOT NULL, catalog text NOT NULL, "
    "cube text NOT NULL, description text, updated_by text, created timestamptz, updated timestamptz, "
    "published timestamptz NOT NULL DEFAULT now(), published_by text NOT NULL DEFAULT session_user, "
    "write_enabled boolean NOT NULL, facts bigint NOT NULL, aggregate_depths text, aggregate_sets text)",
    "CREATE UNIQUE INDEX IF NOT EXISTS cubes_name ON vantrel.cubes(catalog_id, lower(cube))",
    "GRANT SELECT ON vantrel.cubes TO PUBLIC",
    "ALTER TABLE vantrel.cubes ENABLE ROW LEVEL SECURITY",
    "CREATE POLICY listed ON vantrel.cubes FOR SELECT USING (true)",
    "CREATE POLICY published ON vantrel.cubes FOR INSERT "
    "WITH CHECK (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER'))",
    "CREATE POLICY republished ON vantrel.cubes FOR UPDATE USING (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER')) "
    "WITH CHECK (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER'))",
    "CREATE POLICY removed ON vantrel.cubes FOR DELETE USING (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER'))",
    // Committed write-back entries a publish could not carry over to the new cube.
    "CREATE TABLE IF NOT EXISTS vantrel.kept_entries(catalog_id integer NOT NULL, catalog text NOT NULL, cube text NOT NULL, "
    "kept timestamptz NOT NULL DEFAULT now(), kept_by text NOT NULL DEFAULT session_user, entry bigint NOT NULL, commit_id text, "
    "tuple text, method text, value float8, user_name text, written timestamptz, reason text NOT NULL)",
    "GRANT SELECT ON vantrel.kept_entries TO PUBLIC",
    "ALTER TABLE vantrel.kept_entries ENABLE ROW LEVEL SECURITY",
    "CREATE POLICY readers ON vantrel.kept_entries FOR SELECT USING (pg_has_role(vantrel.catalog_role(catalog_id, 'read'), 'USAGE'))",
    "CREATE POLICY publishers ON vantrel.kept_entries FOR INSERT "
    "WITH CHECK (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER'))",
};

bool isTrue(const PgResult& r) { return r.rows() == 1 && r.text(0, 0) == QLatin1String("t"); }

QString rightWords(CatalogRight right) {
    switch (right) {
    case CatalogRight::Read: return QStringLiteral("read the cubes of");
    case CatalogRight::Write: return QStringLiteral("write back to the cubes of");
    default: return QStringLiteral("publish or remove cubes in");
    }
}

QString accessWords(CatalogRight right) {
    switch (right) {
    case CatalogRight::Read: return QStringLiteral("reading");
    case CatalogRight::Write: return QStringLiteral("writing");
    default: return QStringLiteral("publishing");
    }
}

std::optional<ServerCatalog> catalogOf(const PgResult& r) {
    if (r.rows() < 1) return std::nullopt;
    ServerCatalog c;
    c.id = r.integer(0, 0);
    c.name = r.text(0, 1);
    c.readRole = r.text(0, 2);
    c.writeRole = r.text(0, 3);
    c.publishRole = r.text(0, 4);
    return c;
}

const char* const kCatalogColumns =
    "id, name, vantrel.catalog_role(id, 'read'), vantrel.catalog_role(id, 'write'), vantrel.catalog_role(id, 'publish')";

// Whether `role` was made a member of `group` itself (not through another role).
bool isMember(PgConnection& pg, const QString& role, const QString& group, const QString& context) {
    return pg.exec("SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles r ON r.oid = m.member "
                   "WHERE r.rolname = $1 AND g.rolname = $2",
                   {role, group}, context)
               .rows() > 0;
}

void rollback(PgConnection& pg) {
    if (PQstatus(pg.handle()) == CONNECTION_OK) PQclear(PQexec(pg.handle(), "ROLLBACK"));
}

}  // namespace

void refuseControlCharacters(const QString& kind, const QString& name) {
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            QString shown = name;
            shown.replace(QRegularExpression(QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}-\\x{9f}\\x{2028}\\x{2029}]")), QStringLiteral("?"));
            raiseOlap(QStringLiteral("The %1 name '%2' holds a control character (a line break, a tab or the like): "
                                     "such a name cannot be shown on one line")
                          .arg(kind, shown));
        }
}

QString serverAdministrator(PgConnection& pg) {
    try {
        const PgResult r = pg.exec("SELECT coalesce((SELECT pg_get_userbyid(nspowner) FROM pg_namespace WHERE nspname = 'vantrel'), "
                                   "(SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()))",
                                   QStringLiteral("administrator"));
        if (r.rows() == 1 && !r.text(0, 0).isEmpty()) return r.text(0, 0);
    } catch (const VtError&) {
    }
    return QStringLiteral("the owner of its database");
}

void raiseNoRight(PgConnection& pg, const QString& catalog, CatalogRight right) {
    raiseOlap(kErrNoAccess, QStringLiteral("You may not %1 the catalog '%2' on the OLAP server '%3'. Ask %4, the administrator of "
                                           "the OLAP server, to give you %5 access.")
                                .arg(rightWords(right), catalog, pg.server(), serverAdministrator(pg), accessWords(right)));
}

void ensureServerSchema(PgConnection& pg, const QString& context) {
    if (isTrue(pg.exec("SELECT to_regclass('vantrel.kept_entries') IS NOT NULL", context))) return;
    pg.command("BEGIN", context);
    try {
        // The first administrators of a server take turns making its schema.
        pg.command("SELECT pg_advisory_xact_lock(hashtext('vantrel schema'))", context);
        // Asked of pg_class itself: to_regclass may answer from what this session looked up before
        // the lock, missing the objects the administrator it waited for has just made (making them
        // again would deadlock with a catalog being made meanwhile).
        if (!isTrue(pg.exec("SELECT EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                            "WHERE s.nspname = 'vantrel' AND c.relname = 'kept_entries')",
                            context))) {
            const bool may = isTrue(pg.exec("SELECT has_database_privilege(current_database(), 'CREATE') AND "
                                            "(SELECT rolcreaterole OR rolsuper FROM pg_roles WHERE rolname = current_user)",
                                            context));
            if (!may)
                raiseOlap(kErrNoAccess, QStringLiteral("The OLAP server '%1' has not been set up for cubes yet. Ask %2, the "
                                                       "administrator of the OLAP server, to set it up and give you publishing access.")
                                            .arg(pg.server(), serverAdministrator(pg)));
            for (const char* sql : kSchema) pg.command(sql, context);
        }
        pg.command("COMMIT", context);
    } catch (...) {
        rollback(pg);
        throw;
    }
}

std::optional<ServerCatalog> findCatalog(PgConnection& pg, const QString& name, const QString& context) {
    if (!isTrue(pg.exec("SELECT to_regclass('vantrel.catalogs') IS NOT NULL", context))) return std::nullopt;
    return catalogOf(pg.exec(QByteArray("SELECT ") + kCatalogColumns + " FROM vantrel.catalogs WHERE lower(name) = lower($1)", {name}, context));
}

ServerCatalog makeCatalog(PgConnection& pg, const QString& name, const QString& context) {
    if (name.trimmed().isEmpty()) raiseOlap(QStringLiteral("No catalog was named"));
    refuseControlCharacters(QStringLiteral("catalog"), name);
    ensureServerSchema(pg, context);
    if (auto found = findCatalog(pg, name, context)) return *found;
    if (!isTrue(pg.exec("SELECT rolcreaterole OR rolsuper FROM pg_roles WHERE rolname = current_user", context)))
        raiseOlap(kErrNoAccess, QStringLiteral("The catalog '%1' does not exist on the OLAP server '%2', and only an administrator can "
                                               "make one. Ask %3, the administrator of the OLAP server, to make it and give you "
                                               "publishing access.")
                                    .arg(name, pg.server(), serverAdministrator(pg)));
    pg.command("BEGIN", context);
    try {
        // Administrators make catalogs one at a time: granting on the shared objects at once fails
        // on the server. Only they (and publishers, who take no part here) may take this lock.
        pg.command("LOCK TABLE vantrel.catalogs IN SHARE ROW EXCLUSIVE MODE", context);
        const PgResult made = pg.exec("INSERT INTO vantrel.catalogs(name) VALUES($1) ON CONFLICT ((lower(name))) DO NOTHING RETURNING id",
                                      {name}, context);
        if (made.rows() == 0) {
            // Another administrator made it meanwhile.
            pg.command("ROLLBACK", context);
            if (auto found = findCatalog(pg, name, context)) return *found;
            raiseOlap(context);
        }
        const ServerCatalog c = *catalogOf(pg.exec(QByteArray("SELECT ") + kCatalogColumns + " FROM vantrel.catalogs WHERE id = $1",
                                                    {QString::number(made.integer(0, 0))}, context));
        auto make = [&](const QString& role, const QString& inRole) {
            if (pg.exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {role}, context).rows() == 0)
                pg.command("CREATE ROLE " + pg.identifier(role) + " NOLOGIN", context);
            if (!inRole.isEmpty()) pg.command("GRANT " + pg.identifier(inRole) + " TO " + pg.identifier(role), context);
        };
        make(c.readRole, QString());
        make(c.writeRole, c.readRole);
        make(c.publishRole, c.writeRole);
        const QByteArray publish = pg.identifier(c.publishRole);
        pg.command("GRANT USAGE, CREATE ON SCHEMA vantrel TO " + publish, context);
        pg.command("GRANT USAGE ON SEQUENCE vantrel.cubes_id_seq TO " + publish, context);
        pg.command("GRANT INSERT, UPDATE, DELETE ON vantrel.cubes TO " + publish, context);
        pg.command("GRANT UPDATE ON vantrel.catalogs TO " + publish, context);
        pg.command("GRANT INSERT ON vantrel.kept_entries TO " + publish, context);
        // The administrator who made it may publish to it.
        pg.command("GRANT " + publish + " TO CURRENT_USER", context);
        pg.command("COMMIT", context);
        return c;
    } catch (...) {
        rollback(pg);
        throw;
    }
}

bool hasCatalogRight(PgConnection& pg, const ServerCatalog& catalog, CatalogRight right, const QString& context) {
    // Reading and writing use the role's privileges; publishing acts as the role.
    return isTrue(pg.exec(right == CatalogRight::Publish ? "SELECT pg_has_role($1, 'MEMBER')" : "SELECT pg_has_role($1, 'USAGE')",
                          {catalog.role(right)}, context));
}

QString grantCatalogRight(const QString& server, const QString& catalog, const QString& role, CatalogRight right) {
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("Access to the catalog '%1' cannot be given on the OLAP server '%2'").arg(catalog, pg->server());
    if (pg->exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {role}, context).rows() == 0)
        raiseOlap(QStringLiteral("The OLAP server '%1' has no role '%2'").arg(pg->server(), role));
    const ServerCatalog c = makeCatalog(*pg, catalog, context);
    pg->command("BEGIN", context);
    try {
        // The role has this one right afterwards (each right holds the ones before it).
        for (CatalogRight other : {CatalogRight::Read, CatalogRight::Write, CatalogRight::Publish})
            if (other != right && isMember(*pg, role, c.role(other), context))
                pg->command("REVOKE " + pg->identifier(c.role(other)) + " FROM " + pg->identifier(role), context);
        pg->command("GRANT " + pg->identifier(c.role(right)) + " TO " + pg->identifier(role), context);
        pg->command("COMMIT", context);
    } catch (...) {
        rollback(*pg);
        throw;
    }
    return c.role(right);
}

bool revokeCatalogRights(const QString& server, const QString& catalog, const QString& role) {
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("Access to the catalog '%1' cannot be taken on the OLAP server '%2'").arg(catalog, pg->server());
    const auto c = findCatalog(*pg, catalog, context);
    if (!c) raiseOlap(QStringLiteral("The catalog '%1' does not exist on the OLAP server '%2'").arg(catalog, pg->server()));
    bool had = false;
    for (CatalogRight right : {CatalogRight::Read, CatalogRight::Write, CatalogRight::Publish})
        if (isMember(*pg, role, c->role(right), context)) {
            pg->command("REVOKE " + pg->identifier(c->role(right)) + " FROM " + pg->identifier(role), context);
            had = true;
        }
    return had;
}

PgResult execWaiting(PgConnection& pg, const QByteArray& sql, const QStringList& params, const QString& what, const LockWait& wait,
                     const QString& context) {
    pg_conn* conn = pg.handle();
    pg.send(sql, params);
    QElapsedTimer clock;
    clock.start();
    std::shared_ptr<PgConnection> watcher;
    QString holder;  // who holds what this statement waits for, as last said
    qint64 lastLook = 0;
    while (true) {
        pollfd fd{PQsocket(conn), POLLIN, 0};
        ::poll(&fd, 1, 200);
        if (!PQconsumeInput(conn)) pg.raiseUnreachable();
        if (!PQisBusy(conn)) break;
        const qint64 waited = clock.elapsed();
        if (waited >= 1000 && waited - lastLook >= 1000) {
            lastLook = waited;
            // Who holds it: asked on a second connection, as the first one waits.
            try {
                if (!watcher) watcher = PgConnection::open(pg.server());
                const PgResult r = watcher->exec(
                    "SELECT usename, pid, application_name, to_char(coalesce(xact_start, backend_start), 'HH24:MI:SS') "
                    "FROM pg_stat_activity WHERE pid = ANY(pg_blocking_pids($1)) ORDER BY pid LIMIT 1",
                    {QString::number(PQbackendPID(conn))}, context);
                if (r.rows() == 1) {
                    const QString doing = r.text(0, 2) == QLatin1String("vantrel publish")
                                              ? QStringLiteral("who is publishing to %1 since %2").arg(what, r.text(0, 3))
                                              : QStringLiteral("who has held %1 in an open transaction since %2").arg(what, r.text(0, 3));
                    const QString now = QStringLiteral("%1 (process %2), %3").arg(r.text(0, 0), r.text(0, 1), doing);
                    if (now != holder && wait.say) wait.say(QStringLiteral("Waiting for ") + now);
                    holder = now;
                }
            } catch (const VtError&) {
                // Only the message is missed.
            }
        }
        if (waited >= static_cast<qint64>(wait.seconds) * 1000) {
            if (PGcancel* cancel = PQgetCancel(conn)) {
                char why[256];
                PQcancel(cancel, why, sizeof why);
                PQfreeCancel(cancel);
            }
            while (pg_result* r = PQgetResult(conn)) PQclear(r);
            raiseOlap(QStringLiteral("Gave up after %1 s waiting for %2").arg(wait.seconds).arg(holder.isEmpty() ? what : holder));
        }
    }
    return pg.collect(context);
}

}  // namespace vt::olap
