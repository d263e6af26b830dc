#include "olap/server_schema.h"

#include "olap/olap_error.h"
#include "olap/server_catalog.h"
#include "olap/server_cube_objects.h"

#include <QStringList>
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
// readers work out themselves); its commit function is made anew by version 3. Done as the cube's
// catalog's publishers, who own the cube's objects.
void keepWhatCellsHeld(PgConnection& pg, const QString& context) {
    pg.command("CREATE TABLE vantrel.schema_version(version integer NOT NULL)", context);
    pg.command("GRANT SELECT ON vantrel.schema_version TO PUBLIC", context);
    pg.command("INSERT INTO vantrel.schema_version(version) VALUES(1)", context);
    const PgResult old = pg.exec(R"sql(
SELECT k.id, vantrel.catalog_role(k.catalog_id, 'publish'::text)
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
        const QByteArray publish = PgConnection::identifier(old.text(i, 1));
        if (pg.exec("SELECT pg_has_role($1, 'MEMBER')", {old.text(i, 1)}, context).text(0, 0) != QLatin1String("t"))
            pg.command("GRANT " + publish + " TO CURRENT_USER", context);
        pg.command("SET LOCAL ROLE " + publish, context);
        pg.command("ALTER TABLE " + PgConnection::identifier(QStringLiteral("vantrel")) + '.' +
                       PgConnection::identifier(QStringLiteral("cube_%1_writeback").arg(id)) +
                       " ADD COLUMN before_value float8, ADD COLUMN before_known boolean NOT NULL DEFAULT false",
                   context);
        // Its commit function is made anew with the next version's.
        pg.command("RESET ROLE", context);
    }
}

// The functions every change of the shared objects goes through: the administrator's, with a
// fixed search_path, each checking that the role that connected publishes to the catalog.
const char* const kRightsObjects[] = {
    // The numbers claimed for cubes, by catalog.
    R"sql(
CREATE TABLE vantrel.cube_numbers(
  id bigint PRIMARY KEY,
  catalog_id integer NOT NULL,
  claimed timestamptz NOT NULL DEFAULT now(),
  claimed_by text NOT NULL DEFAULT session_user)
)sql",
    // Who took a catalog's turn, from when: pg_stat_activity shows other roles' times to no one
    // but a superuser.
    R"sql(
CREATE TABLE vantrel.turns(
  pid integer PRIMARY KEY,
  catalog_id integer NOT NULL,
  role text NOT NULL,
  since timestamptz NOT NULL)
)sql",
    R"sql(
CREATE FUNCTION vantrel.require_publisher(p_catalog integer) RETURNS void LANGUAGE plpgsql STABLE SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM vantrel.catalogs c WHERE c.id = p_catalog)
     OR NOT pg_has_role(session_user, vantrel.catalog_role(p_catalog, 'publish'::text), 'MEMBER') THEN
    RAISE EXCEPTION 'permission denied: % does not publish to the catalog %', session_user, p_catalog USING ERRCODE = '42501';
  END IF;
END
$$
)sql",
    R"sql(
CREATE FUNCTION vantrel.mark_turn(p_catalog integer) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM vantrel.require_publisher(p_catalog);
  DELETE FROM vantrel.turns t WHERE t.pid = pg_backend_pid() OR NOT EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.pid = t.pid);
  INSERT INTO vantrel.turns(pid, catalog_id, role, since) VALUES (pg_backend_pid(), p_catalog, session_user, now());
END
$$
)sql",
    R"sql(
CREATE FUNCTION vantrel.take_turn(p_catalog integer, p_wait boolean) RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM vantrel.require_publisher(p_catalog);
  IF p_wait THEN
    PERFORM 1 FROM vantrel.catalogs c WHERE c.id = p_catalog FOR UPDATE;
  ELSE
    PERFORM 1 FROM vantrel.catalogs c WHERE c.id = p_catalog FOR UPDATE SKIP LOCKED;
  END IF;
  RETURN FOUND;
END
$$
)sql",
    R"sql(
CREATE FUNCTION vantrel.claim_cube_number(p_catalog integer) RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  number bigint;
BEGIN
  PERFORM vantrel.require_publisher(p_catalog);
  number := nextval('vantrel.cubes_id_seq'::regclass);
  INSERT INTO vantrel.cube_numbers(id, catalog_id) VALUES (number, p_catalog);
  RETURN number;
END
$$
)sql",
    R"sql(
CREATE FUNCTION vantrel.add_cube(p_catalog integer, p_id bigint, p_cube text, p_description text, p_updated_by text,
                                 p_created timestamptz, p_updated timestamptz, p_write_enabled boolean, p_facts bigint,
                                 p_aggregate_sets text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM vantrel.require_publisher(p_catalog);
  IF NOT EXISTS (SELECT 1 FROM vantrel.cube_numbers n WHERE n.id = p_id AND n.catalog_id = p_catalog) THEN
    RAISE EXCEPTION 'permission denied: the cube number % is not one of the catalog %', p_id, p_catalog USING ERRCODE = '42501';
  END IF;
  INSERT INTO vantrel.cubes(id, catalog_id, catalog, cube, description, updated_by, created, updated, published, published_by,
                            write_enabled, facts, aggregate_depths, aggregate_sets)
    SELECT p_id, c.id, c.name, p_cube, p_description, p_updated_by, p_created, p_updated, now(), session_user,
           p_write_enabled, p_facts, NULL, p_aggregate_sets
    FROM vantrel.catalogs c WHERE c.id = p_catalog;
END
$$
)sql",
    R"sql(
CREATE FUNCTION vantrel.remove_cube(p_catalog integer, p_id bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM vantrel.require_publisher(p_catalog);
  DELETE FROM vantrel.cubes k WHERE k.id = p_id AND k.catalog_id = p_catalog;
END
$$
)sql",
    R"sql(
CREATE FUNCTION vantrel.keep_entries(p_catalog integer, p_old bigint, p_cube text, p_entries bigint[], p_reason text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  PERFORM vantrel.require_publisher(p_catalog);
  EXECUTE format('INSERT INTO vantrel.kept_entries(catalog_id, catalog, cube, kept, kept_by, entry, commit_id, tuple, method, value, '
                 'user_name, written, reason) '
                 'SELECT c.id, c.name, $2, now(), session_user, w.id, w.commit_id, w.tuple, w.method, w.value, w.user_name, w.written, $3 '
                 'FROM %I.%I w, vantrel.catalogs c WHERE c.id = $1 AND w.id = ANY($4) ORDER BY w.id',
                 'vantrel_catalog_' || p_catalog, 'cube_' || p_old || '_writeback')
    USING p_catalog, p_cube, p_reason, p_entries;
END
$$
)sql",
    "REVOKE ALL ON FUNCTION vantrel.require_publisher(integer) FROM PUBLIC",
    // Publishing changes the shared objects through the functions only.
    "DROP POLICY IF EXISTS publishing ON vantrel.catalogs",
    "DROP POLICY IF EXISTS published ON vantrel.cubes",
    "DROP POLICY IF EXISTS republished ON vantrel.cubes",
    "DROP POLICY IF EXISTS removed ON vantrel.cubes",
    "DROP POLICY IF EXISTS publishers ON vantrel.kept_entries",
    "REVOKE ALL ON vantrel.catalogs, vantrel.cubes, vantrel.kept_entries, vantrel.schema_version FROM PUBLIC",
    "GRANT SELECT ON vantrel.catalogs, vantrel.cubes, vantrel.kept_entries, vantrel.schema_version, vantrel.cube_numbers, vantrel.turns TO PUBLIC",
    "REVOKE ALL ON SEQUENCE vantrel.cubes_id_seq, vantrel.catalogs_id_seq FROM PUBLIC",
    "REVOKE CREATE ON SCHEMA vantrel FROM PUBLIC",
};

// Version 3: each catalog's cubes in a schema of its own, where only its publishers may create;
// the shared objects read by all and changed by no one but the administrator's functions; every
// commit function takes only finite figures and cells of its cube.
void keepCatalogsApart(PgConnection& pg, const QString& context) {
    for (const char* sql : kRightsObjects) pg.command(sql, context);
    const PgResult catalogs = pg.exec("SELECT id, vantrel.catalog_role(id, 'read'::text), vantrel.catalog_role(id, 'write'::text), "
                                      "vantrel.catalog_role(id, 'publish'::text) FROM vantrel.catalogs ORDER BY id",
                                      context);
    for (int i = 0; i < catalogs.rows(); ++i) {
        ServerCatalog c;
        c.id = catalogs.integer(i, 0);
        c.readRole = catalogs.text(i, 1);
        c.writeRole = catalogs.text(i, 2);
        c.publishRole = catalogs.text(i, 3);
        const QByteArray publish = PgConnection::identifier(c.publishRole);
        for (const char* sql : {"REVOKE CREATE ON SCHEMA vantrel FROM ", "REVOKE ALL ON SEQUENCE vantrel.cubes_id_seq FROM ",
                                "REVOKE INSERT, UPDATE, DELETE ON vantrel.cubes FROM ", "REVOKE UPDATE ON vantrel.catalogs FROM ",
                                "REVOKE INSERT ON vantrel.kept_entries FROM "})
            pg.command(QByteArray(sql) + publish, context);
        makeCatalogSchema(pg, c, context);
        const QByteArray schema = PgConnection::identifier(catalogSchema(c.id));
        // The catalog's cube objects move to its schema as their owner, the publishers' role; the
        // commit functions are made anew there.
        if (pg.exec("SELECT pg_has_role($1, 'MEMBER')", {c.publishRole}, context).text(0, 0) != QLatin1String("t"))
            pg.command("GRANT " + publish + " TO CURRENT_USER", context);
        pg.command("SET LOCAL ROLE " + publish, context);
        const PgResult tables = pg.exec("SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                                        "WHERE s.nspname = 'vantrel' AND c.relkind IN ('r', 'p', 'v', 'm') AND c.relname ~ '^cube_[0-9]+_' "
                                        "AND pg_get_userbyid(c.relowner) = $1 ORDER BY 1",
                                        {c.publishRole}, context);
        for (int t = 0; t < tables.rows(); ++t)
            pg.command("ALTER TABLE vantrel." + PgConnection::identifier(tables.text(t, 0)) + " SET SCHEMA " + schema, context);
        const PgResult functions = pg.exec("SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace "
                                           "WHERE s.nspname = 'vantrel' AND p.proname ~ '^cube_[0-9]+_commit$' AND pg_get_userbyid(p.proowner) = $1",
                                           {c.publishRole}, context);
        for (int f = 0; f < functions.rows(); ++f) pg.command("DROP FUNCTION " + functions.text(f, 0).toUtf8(), context);
        const PgResult cubes = pg.exec("SELECT k.id FROM vantrel.cubes k WHERE k.catalog_id = $1 AND to_regclass(format('%I.%I', $2::text, "
                                       "'cube_' || k.id || '_writeback')) IS NOT NULL ORDER BY k.id",
                                       {QString::number(c.id), catalogSchema(c.id)}, context);
        for (int k = 0; k < cubes.rows(); ++k) {
            const int64_t id = cubes.integer(k, 0);
            const std::shared_ptr<const CubeData> definition = publishedDefinition(pg, c.id, id, context);
            makeCellNames(pg, c.id, id, cellNameRows(definition), context);
            makeCommitFunction(pg, c.id, id, static_cast<int>(definition->hierarchies.size()), context);
            pg.command("GRANT SELECT ON " + cubeTableName(c.id, id, QStringLiteral("names")) + " TO " + PgConnection::identifier(c.readRole),
                       context);
            grantCommitFunctions(pg, c.id, id, c.writeRole, context);
        }
        pg.command("RESET ROLE", context);
        pg.exec("INSERT INTO vantrel.cube_numbers(id, catalog_id) SELECT id, catalog_id FROM vantrel.cubes WHERE catalog_id = $1 "
                "ON CONFLICT DO NOTHING",
                {QString::number(c.id)}, context);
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
    {3, keepCatalogsApart},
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
        // The administrators of a server take turns setting it up, by a lock no one else may take
        // (SELECT gives no more than ACCESS SHARE); a fresh server has nothing to lock yet.
        if (serverSchemaVersion(pg, context) >= 1)
            pg.command("LOCK TABLE vantrel.catalogs IN SHARE ROW EXCLUSIVE MODE", context);
        else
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
