/*
 * Finds and makes the catalogs of an OLAP server, and gives and takes access to them through
 * PostgreSQL group roles. makeCatalog adds the catalog's row, its three nested roles and its
 * schema in one transaction; granting and revoking then change who is a direct member of those
 * roles. No rights are remembered here: each check asks the server. Role and schema names placed
 * in commands are quoted with PgConnection::identifier, while values looked up travel as
 * parameters.
 */
#include "olap/server_catalog.h"

#include "olap/olap_error.h"
#include "olap/server_cube_objects.h"
#include "olap/server_schema.h"

#include <QRegularExpression>

namespace vt::olap {

namespace {

// The server writes a true boolean as "t"; an answer without a row counts as no.
bool isTrue(const PgResult& r) { return r.rows() == 1 && r.text(0, 0) == QLatin1String("t"); }

// The words stand before "the catalog '...'" in raiseNoRight's message, so each ends in a
// preposition.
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

// Reads the first row by position, so the order here must match kCatalogColumns.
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

// The role names come from the server's own function rather than being put together here.
const char* const kCatalogColumns =
    "id, name, vantrel.catalog_role(id, 'read'::text), vantrel.catalog_role(id, 'write'::text), vantrel.catalog_role(id, 'publish'::text)";

// Whether `role` was made a member of `group` itself (not through another role).
bool isMember(PgConnection& pg, const QString& role, const QString& group, const QString& context) {
    // pg_auth_members holds direct memberships only. A publisher also reads through the nested
    // roles but has no row for the read role, so there is nothing to revoke there.
    return pg.exec("SELECT 1 FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid JOIN pg_roles r ON r.oid = m.member "
                   "WHERE r.rolname = $1 AND g.rolname = $2",
                   {role, group}, context)
               .rows() > 0;
}

// Granting and taking rights is an administrator's: anyone else is told so, and whom to ask.
[[noreturn]] void raiseNotAdministrator(PgConnection& pg, const QString& catalog, const QString& role, bool give) {
    // `role` is the one whose access was to change, not the one connected. `give` picks the
    // wording for granting or taking away.
    raiseOlap(kErrNoAccess, QStringLiteral("Only an administrator of the OLAP server '%1' can %2 access to the catalog '%3'. Ask %4, the "
                                           "administrator of the OLAP server, to %5 %6's access.")
                                .arg(pg.server(), give ? QStringLiteral("give") : QStringLiteral("take away"), catalog, serverAdministrator(pg),
                                     give ? QStringLiteral("change") : QStringLiteral("take away"), role));
}

// Passes a role that may make roles, a superuser, or one with the admin option on all three group
// roles. All three are needed because changing one right may revoke another.
bool mayGrant(PgConnection& pg, const ServerCatalog& c, const QString& context) {
    return isTrue(pg.exec("SELECT (SELECT rolcreaterole OR rolsuper FROM pg_roles WHERE rolname = current_user) OR "
                          "(pg_has_role($1, 'MEMBER WITH ADMIN OPTION') AND pg_has_role($2, 'MEMBER WITH ADMIN OPTION') AND "
                          "pg_has_role($3, 'MEMBER WITH ADMIN OPTION'))",
                          {c.readRole, c.writeRole, c.publishRole}, context));
}

}  // namespace

const char* const kMarkTurn = "SELECT vantrel.mark_turn($1::integer)";
const char* const kTakeTurn = "SELECT vantrel.take_turn($1::integer, $2::boolean)";
const char* const kClaimCubeNumber = "SELECT vantrel.claim_cube_number($1::integer)";
const char* const kAddCube =
    "SELECT vantrel.add_cube($1::integer, $2::bigint, $3::text, $4::text, $5::text, $6::timestamptz, $7::timestamptz, $8::boolean, "
    "$9::bigint, $10::text)";
const char* const kRemoveCube = "SELECT vantrel.remove_cube($1::integer, $2::bigint)";
const char* const kKeepEntries = "SELECT vantrel.keep_entries($1::integer, $2::bigint, $3::text, $4::bigint[], $5::text)";

// The catalog's id and publish role must be filled in and the role must exist, so makeCatalog
// calls this after making the roles. An existing schema of that name makes it fail.
void makeCatalogSchema(PgConnection& pg, const ServerCatalog& catalog, const QString& context) {
    const QByteArray schema = PgConnection::identifier(catalogSchema(catalog.id));
    pg.command("CREATE SCHEMA " + schema, context);
    // Everyone may look its objects up, so that one who may not read them is told so in plain
    // words; what each object grants decides the rest.
    pg.command("GRANT USAGE ON SCHEMA " + schema + " TO PUBLIC", context);
    // Publishers make the cubes' objects themselves; readers and writers get no right to create.
    pg.command("GRANT CREATE ON SCHEMA " + schema + " TO " + PgConnection::identifier(catalog.publishRole), context);
}

void refuseControlCharacters(const QString& kind, const QString& name) {
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            QString shown = name;
            // The message must itself fit on one line, so "a\nb" is shown as "a?b".
            shown.replace(QRegularExpression(QStringLiteral("[\\x{0}-\\x{1f}\\x{7f}-\\x{9f}\\x{2028}\\x{2029}]")), QStringLiteral("?"));
            raiseOlap(QStringLiteral("The %1 name '%2' holds a control character (a line break, a tab or the like): "
                                     "such a name cannot be shown on one line")
                          .arg(kind, shown));
        }
}

// Called while an error message is being built, so a failure here must not take that error's
// place. In a failed transaction, for example, the server refuses the query, and the general words
// at the end are used; they still fit after "Ask".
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

std::optional<ServerCatalog> findCatalog(PgConnection& pg, const QString& name, const QString& context) {
    // to_regclass gives NULL for a missing table instead of an error, so a server without the
    // catalogs table answers "no such catalog".
    if (!isTrue(pg.exec("SELECT to_regclass('vantrel.catalogs') IS NOT NULL", context))) return std::nullopt;
    return catalogOf(pg.exec(QByteArray("SELECT ") + kCatalogColumns + " FROM vantrel.catalogs WHERE lower(name) = lower($1)", {name}, context));
}

// Runs its own transaction, so the caller must have none open: the COMMIT here would end it. The
// name is checked before the server is asked anything.
ServerCatalog makeCatalog(PgConnection& pg, const QString& name, const QString& context) {
    if (name.trimmed().isEmpty()) raiseOlap(QStringLiteral("No catalog was named"));
    refuseControlCharacters(QStringLiteral("catalog"), name);
    ensureServerSchema(pg, context);
    // An existing catalog is returned before the administrator check, so anyone who can read the
    // table gets it. Callers that go on to change rights must check for themselves.
    if (auto found = findCatalog(pg, name, context)) return *found;
    if (!isTrue(pg.exec("SELECT rolcreaterole OR rolsuper FROM pg_roles WHERE rolname = current_user", context)))
        raiseOlap(kErrNoAccess, QStringLiteral("The catalog '%1' does not exist on the OLAP server '%2', and only an administrator can "
                                               "make one. Ask %3, the administrator of the OLAP server, to make it and give you "
                                               "publishing access.")
                                    .arg(name, pg.server(), serverAdministrator(pg)));
    // PostgreSQL undoes role and schema changes with the transaction, so a failure leaves no
    // catalog with only some of its roles.
    pg.command("BEGIN", context);
    try {
        // Administrators make catalogs one at a time: granting on the shared objects at once fails
        // on the server. Only they (and publishers, who take no part here) may take this lock.
        pg.command("LOCK TABLE vantrel.catalogs IN SHARE ROW EXCLUSIVE MODE", context);
        // The conflict is on the lowercase name: with "Finance" there, "finance" inserts nothing
        // and returns no id.
        const PgResult made = pg.exec("INSERT INTO vantrel.catalogs(name) VALUES($1) ON CONFLICT ((lower(name))) DO NOTHING RETURNING id",
                                      {name}, context);
        if (made.rows() == 0) {
            // Another administrator made it meanwhile.
            pg.command("ROLLBACK", context);
            if (auto found = findCatalog(pg, name, context)) return *found;
            raiseOlap(context);
        }
        // Read back for the role names the server gives the new id. The row was inserted in this
        // same transaction, so the result is not checked for being empty.
        const ServerCatalog c = *catalogOf(pg.exec(QByteArray("SELECT ") + kCatalogColumns + " FROM vantrel.catalogs WHERE id = $1",
                                                    {QString::number(made.integer(0, 0))}, context));
        auto make = [&](const QString& role, const QString& inRole) {
            // Roles belong to the whole database cluster, not to one database, so a role of this
            // name may exist already and is then used as it is.
            if (pg.exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {role}, context).rows() == 0)
                pg.command("CREATE ROLE " + PgConnection::identifier(role) + " NOLOGIN", context);
            if (!inRole.isEmpty()) pg.command("GRANT " + PgConnection::identifier(inRole) + " TO " + PgConnection::identifier(role), context);
        };
        // The order matters, since a role can be granted only once it exists. Write becomes a
        // member of read and publish of write, so a member of publish holds all three rights.
        make(c.readRole, QString());
        make(c.writeRole, c.readRole);
        make(c.publishRole, c.writeRole);
        // Its cubes' objects are made in a schema of its own; the shared objects change only
        // through the administrator's functions.
        makeCatalogSchema(pg, c, context);
        // The administrator who made it may publish to it.
        pg.command("GRANT " + PgConnection::identifier(c.publishRole) + " TO CURRENT_USER", context);
        pg.command("COMMIT", context);
        return c;
    } catch (...) {
        pg.rollback();
        throw;
    }
}

// MEMBER also accepts a membership whose privileges are not inherited and need SET ROLE; USAGE
// asks that they apply directly.
bool hasCatalogRight(PgConnection& pg, const ServerCatalog& catalog, CatalogRight right, const QString& context) {
    // Reading and writing use the role's privileges; publishing acts as the role.
    return isTrue(pg.exec(right == CatalogRight::Publish ? "SELECT pg_has_role($1, 'MEMBER')" : "SELECT pg_has_role($1, 'USAGE')",
                          {catalog.role(right)}, context));
}

QString grantCatalogRight(const QString& server, const QString& catalog, const QString& role, CatalogRight right) {
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("Access to the catalog '%1' cannot be given on the OLAP server '%2'").arg(catalog, pg->server());
    // Checked before makeCatalog, so a mistyped role name does not leave a new catalog behind.
    if (pg->exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {role}, context).rows() == 0)
        raiseOlap(QStringLiteral("The OLAP server '%1' has no role '%2'").arg(pg->server(), role));
    const ServerCatalog c = makeCatalog(*pg, catalog, context);
    // Needed even after makeCatalog, which hands an existing catalog to anyone.
    if (!mayGrant(*pg, c, context)) raiseNotAdministrator(*pg, c.name, role, true);
    // The old right goes and the new one comes in one transaction: others never see the role with
    // neither, and a failure leaves it as it was.
    pg->command("BEGIN", context);
    try {
        // The role has this one right afterwards (each right holds the ones before it).
        for (CatalogRight other : {CatalogRight::Read, CatalogRight::Write, CatalogRight::Publish})
            if (other != right && isMember(*pg, role, c.role(other), context))
                pg->command("REVOKE " + PgConnection::identifier(c.role(other)) + " FROM " + PgConnection::identifier(role), context);
        pg->command("GRANT " + PgConnection::identifier(c.role(right)) + " TO " + PgConnection::identifier(role), context);
        pg->command("COMMIT", context);
    } catch (...) {
        pg->rollback();
        throw;
    }
    return c.role(right);
}

// Looks the catalog up with findCatalog, so taking access never makes a catalog.
bool revokeCatalogRights(const QString& server, const QString& catalog, const QString& role) {
    auto pg = PgConnection::open(server);
    const QString context = QStringLiteral("Access to the catalog '%1' cannot be taken on the OLAP server '%2'").arg(catalog, pg->server());
    const auto c = findCatalog(*pg, catalog, context);
    if (!c) raiseOlap(QStringLiteral("The catalog '%1' does not exist on the OLAP server '%2'").arg(catalog, pg->server()));
    if (!mayGrant(*pg, *c, context)) raiseNotAdministrator(*pg, c->name, role, false);
    bool had = false;
    for (CatalogRight right : {CatalogRight::Read, CatalogRight::Write, CatalogRight::Publish})
        if (isMember(*pg, role, c->role(right), context)) {
            pg->command("REVOKE " + PgConnection::identifier(c->role(right)) + " FROM " + PgConnection::identifier(role), context);
            had = true;
        }
    return had;
}

}  // namespace vt::olap
