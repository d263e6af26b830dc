#include "olap/server_schema.h"

#include "olap/olap_error.h"
#include "olap/server_catalog.h"
#include "olap/server_cube_objects.h"

#include <iterator>

namespace vt::olap {

namespace {

// The shared objects of version 1, in the order they are made. Only the administrator changes
// them; everyone who can connect lists catalogs and cubes.
const char* const kSharedObjects[] = {
    "CREATE SCHEMA IF NOT EXISTS vantrel",
    "GRANT USAGE ON SCHEMA vantrel TO PUBLIC",
    // The name of a catalog's group role: unique in the whole cluster, as roles are.
    R"sql(
CREATE OR REPLACE FUNCTION vantrel.catalog_role(catalog integer, kind text) RETURNS text LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS
$$ SELECT 'vantrel_' || d.oid || '_' || catalog || '_' || kind FROM pg_database d WHERE d.datname = current_database() $$
)sql",
    R"sql(
CREATE TABLE IF NOT EXISTS vantrel.catalogs(
  id serial PRIMARY KEY,
  name text NOT NULL,
  made timestamptz NOT NULL DEFAULT now(),
  made_by text NOT NULL DEFAULT session_user)
)sql",
    "CREATE UNIQUE INDEX IF NOT EXISTS catalogs_name ON vantrel.catalogs(lower(name))",
    "GRANT SELECT ON vantrel.catalogs TO PUBLIC",
    "ALTER TABLE vantrel.catalogs ENABLE ROW LEVEL SECURITY",
    "CREATE POLICY listed ON vantrel.catalogs FOR SELECT USING (true)",
    // A publisher takes turns with the others by locking the catalog's row, which only the
    // catalog's publishers may.
    "CREATE POLICY publishing ON vantrel.catalogs FOR UPDATE USING (pg_has_role(vantrel.catalog_role(id, 'publish'), 'MEMBER'))",
    // aggregate_depths: the aggregations as the first programs that kept them listed them; written
    // NULL, for programs of that time that read it.
    R"sql(
CREATE TABLE IF NOT EXISTS vantrel.cubes(
  id bigserial PRIMARY KEY,
  catalog_id integer NOT NULL,
  catalog text NOT NULL,
  cube text NOT NULL,
  description text,
  updated_by text,
  created timestamptz,
  updated timestamptz,
  published timestamptz NOT NULL DEFAULT now(),
  published_by text NOT NULL DEFAULT session_user,
  write_enabled boolean NOT NULL,
  facts bigint NOT NULL,
  aggregate_depths text,
  aggregate_sets text)
)sql",
    "CREATE UNIQUE INDEX IF NOT EXISTS cubes_name ON vantrel.cubes(catalog_id, lower(cube))",
    "GRANT SELECT ON vantrel.cubes TO PUBLIC",
    "ALTER TABLE vantrel.cubes ENABLE ROW LEVEL SECURITY",
    "CREATE POLICY listed ON vantrel.cubes FOR SELECT USING (true)",
    "CREATE POLICY published ON vantrel.cubes FOR INSERT WITH CHECK (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER'))",
    R"sql(
CREATE POLICY republished ON vantrel.cubes FOR UPDATE
USING (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER'))
WITH CHECK (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER'))
)sql",
    "CREATE POLICY removed ON vantrel.cubes FOR DELETE USING (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER'))",
    // Committed write-back entries a publish could not carry over to the new cube.
    R"sql(
CREATE TABLE IF NOT EXISTS vantrel.kept_entries(
  catalog_id integer NOT NULL,
  catalog text NOT NULL,
  cube text NOT NULL,
  kept timestamptz NOT NULL DEFAULT now(),
  kept_by text NOT NULL DEFAULT session_user,
  entry bigint NOT NULL,
  commit_id text,
  tuple text,
  method text,
  value float8,
  user_name text,
  written timestamptz,
  reason text NOT NULL)
)sql",
    "GRANT SELECT ON vantrel.kept_entries TO PUBLIC",
    "ALTER TABLE vantrel.kept_entries ENABLE ROW LEVEL SECURITY",
    "CREATE POLICY readers ON vantrel.kept_entries FOR SELECT USING (pg_has_role(vantrel.catalog_role(catalog_id, 'read'), 'USAGE'))",
    "CREATE POLICY publishers ON vantrel.kept_entries FOR INSERT WITH CHECK (pg_has_role(vantrel.catalog_role(catalog_id, 'publish'), 'MEMBER'))",
};

// Version 1: the shared objects.
void makeSharedObjects(PgConnection& pg, const QString& context) {
    for (const char* sql : kSharedObjects) pg.command(sql, context);
}

// Version 2: the version recorded; the write-back of a cube published before it kept what
// allocations' cells held before them gets the two columns (its entries keep "not known", which
// readers work out themselves), and its commit function the form that takes them. Done as the
// cube's catalog's publishers, who own the cube's objects.
void keepWhatCellsHeld(PgConnection& pg, const QString& context) {
    pg.command("CREATE TABLE vantrel.schema_version(version integer NOT NULL)", context);
    pg.command("GRANT SELECT ON vantrel.schema_version TO PUBLIC", context);
    pg.command("INSERT INTO vantrel.schema_version(version) VALUES(1)", context);
    const PgResult old = pg.exec(R"sql(
SELECT k.id, vantrel.catalog_role(k.catalog_id, 'publish'), vantrel.catalog_role(k.catalog_id, 'write')
FROM vantrel.cubes k
WHERE to_regclass(format('vantrel.%I', 'cube_' || k.id || '_writeback')) IS NOT NULL
  AND NOT EXISTS (SELECT 1 FROM pg_attribute a
                  WHERE a.attrelid = to_regclass(format('vantrel.%I', 'cube_' || k.id || '_writeback'))
                    AND a.attname = 'before_known' AND NOT a.attisdropped)
ORDER BY k.id
)sql",
                                 context);
    for (int i = 0; i < old.rows(); ++i) {
        const int64_t id = old.integer(i, 0);
        const QByteArray publish = PgConnection::identifier(old.text(i, 1)), write = PgConnection::identifier(old.text(i, 2));
        if (pg.exec("SELECT pg_has_role($1, 'MEMBER')", {old.text(i, 1)}, context).text(0, 0) != QLatin1String("t"))
            pg.command("GRANT " + publish + " TO CURRENT_USER", context);
        pg.command("SET LOCAL ROLE " + publish, context);
        pg.command("ALTER TABLE " + cubeTableName(id, QStringLiteral("writeback")) +
                       " ADD COLUMN before_value float8, ADD COLUMN before_known boolean NOT NULL DEFAULT false",
                   context);
        makeCommitFunction(pg, id, context);
        pg.command("GRANT EXECUTE ON FUNCTION " + commitFunctionSignature(id) + " TO " + write, context);
        pg.command("RESET ROLE", context);
    }
}

// Each migration brings the schema from the version before it to its own.
struct Migration {
    int version;
    void (*apply)(PgConnection&, const QString&);
};
const Migration kMigrations[] = {
    {1, makeSharedObjects},
    {2, keepWhatCellsHeld},
};
static_assert(static_cast<int>(std::size(kMigrations)) == kServerSchemaVersion);

bool isTrue(const PgResult& r) { return r.rows() == 1 && r.text(0, 0) == QLatin1String("t"); }

// Asked of pg_class itself: to_regclass may answer from what this session looked up before a lock
// it waited for, missing the objects the administrator it waited for has just made.
bool hasTable(PgConnection& pg, const char* name, const QString& context) {
    return isTrue(pg.exec("SELECT EXISTS (SELECT 1 FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                          "WHERE s.nspname = 'vantrel' AND c.relname = $1)",
                          {QString::fromLatin1(name)}, context));
}

bool maySetUp(PgConnection& pg, const QString& context) {
    return isTrue(pg.exec("SELECT has_database_privilege(current_database(), 'CREATE') AND "
                          "(SELECT rolcreaterole OR rolsuper FROM pg_roles WHERE rolname = current_user)",
                          context));
}

[[noreturn]] void raiseNotOfThisVersion(PgConnection& pg, int version) {
    if (version == 0)
        raiseOlap(kErrNoAccess, QStringLiteral("The OLAP server '%1' has not been set up for cubes yet. Ask %2, the administrator of the "
                                               "OLAP server, to set it up and give you publishing access.")
                                    .arg(pg.server(), serverAdministrator(pg)));
    if (version > kServerSchemaVersion)
        raiseOlap(kErrNoAccess, QStringLiteral("The OLAP server '%1' was set up for cubes by a later version of this program, which this "
                                               "version cannot work with. Use the later version.")
                                    .arg(pg.server()));
    raiseOlap(kErrNoAccess, QStringLiteral("The OLAP server '%1' was set up for cubes by an earlier version of this program. Ask %2, the "
                                           "administrator of the OLAP server, to set it up again for this version.")
                                .arg(pg.server(), serverAdministrator(pg)));
}

}  // namespace

int serverSchemaVersion(PgConnection& pg, const QString& context) {
    if (hasTable(pg, "schema_version", context))
        return static_cast<int>(pg.exec("SELECT coalesce(max(version), 0) FROM vantrel.schema_version", context).integer(0, 0));
    return hasTable(pg, "kept_entries", context) ? 1 : 0;
}

void ensureServerSchema(PgConnection& pg, const QString& context) {
    const int seen = serverSchemaVersion(pg, context);
    if (seen == kServerSchemaVersion) return;
    if (seen > kServerSchemaVersion || !maySetUp(pg, context)) raiseNotOfThisVersion(pg, seen);
    pg.command("BEGIN", context);
    try {
        // The administrators of a server take turns setting it up.
        pg.command("SELECT pg_advisory_xact_lock(hashtext('vantrel schema'))", context);
        const int version = serverSchemaVersion(pg, context);
        if (version > kServerSchemaVersion) raiseNotOfThisVersion(pg, version);
        for (const Migration& m : kMigrations) {
            if (m.version <= version) continue;
            m.apply(pg, context);
            if (m.version > 1) pg.exec("UPDATE vantrel.schema_version SET version = $1", {QString::number(m.version)}, context);
        }
        pg.command("COMMIT", context);
    } catch (...) {
        pg.rollback();
        throw;
    }
}

void requireCurrentSchema(PgConnection& pg, const QString& context) {
    const int version = serverSchemaVersion(pg, context);
    if (version != kServerSchemaVersion) raiseNotOfThisVersion(pg, version);
}

}  // namespace vt::olap
