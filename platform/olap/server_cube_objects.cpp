#include "olap/server_cube_objects.h"

#include "olap/k_cube_core.h"
#include "olap/k_metadata.h"
#include "olap/olap_error.h"
#include "olap/server_catalog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <utility>

namespace vt::olap {

namespace {

// Pages per summary of a block range index: a few hundred rows.
constexpr int kPagesPerRange = 4;

// The most measures whose figures the index of the cells holds beside the members.
constexpr size_t kFiguresInIndex = 8;

// Leaves from which a hierarchy after the first of the fact order has an index of its own column in
// each partition of the facts.
constexpr size_t kWideHierarchy = 1000;

// An aggregation of fewer rows is read whole; a larger one gets a block range index.
constexpr int64_t kIndexedAggregation = 1 << 16;

QByteArray n(qint64 v) { return QByteArray::number(v); }

// A statement's text with its {names} replaced, each by the text given for it (quoted identifiers,
// numbers): the statement reads as one text, and what goes into it is made safe in one place.
QByteArray filled(const char* text, std::initializer_list<std::pair<const char*, QByteArray>> values) {
    QByteArray out(text);
    for (const auto& [name, value] : values) out.replace(QByteArray("{") + name + '}', value);
    static const QRegularExpression left(QStringLiteral("\\{[a-z_]+\\}"));
    Q_ASSERT(!QString::fromUtf8(out).contains(left));
    return out.trimmed();
}

// The write-back table: append-only, each entry stamped by the server.
const char* const kWritebackTable = R"sql(
CREATE TABLE {writeback}(
  id bigserial PRIMARY KEY,
  commit_id text NOT NULL,
  tuple text NOT NULL,
  method text NOT NULL,
  value float8,
  user_name text NOT NULL DEFAULT session_user,
  written timestamptz NOT NULL DEFAULT now(),
  before_value float8,
  before_known boolean NOT NULL DEFAULT false)
)sql";

// The number of the write-back's entries, kept by the server as rows come and go (whoever adds or
// takes them away, a commit or the table's owner with SQL): a reader who kept the entries on its
// disk learns whether the table still holds them without counting the rows at each opening.
const char* const kEntriesCounted = R"sql(
CREATE TABLE {counted}(n bigint NOT NULL)
)sql";
const char* const kCountFunction = R"sql(
CREATE FUNCTION {count_function}() RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $body$
BEGIN
  IF TG_OP = 'INSERT' THEN
    UPDATE {counted} SET n = n + (SELECT count(*) FROM added);
  ELSIF TG_OP = 'DELETE' THEN
    UPDATE {counted} SET n = n - (SELECT count(*) FROM removed);
  ELSE
    UPDATE {counted} SET n = 0;
  END IF;
  RETURN NULL;
END
$body$
)sql";
const char* const kCountTriggers[] = {
    "CREATE TRIGGER counted_added AFTER INSERT ON {writeback} REFERENCING NEW TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION {count_function}()",
    "CREATE TRIGGER counted_removed AFTER DELETE ON {writeback} REFERENCING OLD TABLE AS removed FOR EACH STATEMENT EXECUTE FUNCTION {count_function}()",
    "CREATE TRIGGER counted_emptied AFTER TRUNCATE ON {writeback} FOR EACH STATEMENT EXECUTE FUNCTION {count_function}()",
};

// What both commit functions do alike: the figures checked; the turn taken with the other writers,
// the cube still the one published, and the entries of a commit id already written counted; whether
// the entries follow p_after directly, a writer that counted on it told otherwise.
const char* const kValuesChecked = R"sql(
  IF EXISTS (SELECT 1 FROM unnest(p_values) v WHERE v IS NULL OR v = 'NaN'::float8 OR abs(v) > {largest})
     OR EXISTS (SELECT 1 FROM unnest(p_before) b WHERE b = 'NaN'::float8 OR abs(b) > {largest}) THEN
    RAISE EXCEPTION 'a value that is no number, or one too large for totals to hold' USING ERRCODE = '22003';
  END IF;)sql";
const char* const kTakingTurn = R"sql(
  LOCK TABLE {writeback} IN EXCLUSIVE MODE;
  IF NOT EXISTS (SELECT 1 FROM vantrel.cubes WHERE id = {cube}) THEN
    RAISE EXCEPTION 'the cube was published again or removed' USING ERRCODE = 'VT001';
  END IF;
  SELECT count(*) INTO landed FROM {writeback} w WHERE w.commit_id = p_commit;)sql";
const char* const kFreshOrRefused = R"sql(
  fresh := p_after IS NOT NULL AND NOT EXISTS (SELECT 1 FROM {writeback} w WHERE w.id > p_after);
  IF NOT fresh AND p_after IS NOT NULL AND p_after >= 0 AND EXISTS (SELECT 1 FROM unnest(p_known) k WHERE k) THEN
    RAISE EXCEPTION 'entries were committed since' USING ERRCODE = 'VT002';
  END IF;)sql";

// The one way writers add entries. It runs as the catalog's publishers, so writers need no right on
// the table itself and cannot change or remove an entry; it sets each entry's user (the role that
// connected) and time (the server's clock), takes turns with the other writers, refuses a cube that
// was published again or removed, and writes a commit id once. Whatever client calls it, it takes
// only finite figures a total can hold and tuples that name a cell of the cube as the program
// writes them: "(" each member's unique name, one per hierarchy in the cube's order, then the
// measure's, joined by ", " ")". What each allocation's cell held before it was worked out by the
// writer over the entries up to p_after: kept only when no other commit landed since; a writer that
// would rather work them out again is told so, and nothing is written.
const char* const kCommitFunction = R"sql(
CREATE FUNCTION {function}(p_commit text, p_tuples text[], p_methods text[], p_values float8[],
                           p_after bigint, p_before float8[], p_known boolean[])
RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
  entries integer := coalesce(array_length(p_tuples, 1), 0);
  landed bigint;
  fresh boolean;
BEGIN
  IF coalesce(p_commit, '') = '' THEN
    RAISE EXCEPTION 'a commit needs its id' USING ERRCODE = '22023';
  END IF;
  IF entries <> coalesce(array_length(p_methods, 1), 0) OR entries <> coalesce(array_length(p_values, 1), 0)
     OR entries <> coalesce(array_length(p_before, 1), 0) OR entries <> coalesce(array_length(p_known, 1), 0) THEN
    RAISE EXCEPTION 'the entries of a commit do not match' USING ERRCODE = '22023';
  END IF;
{values_checked}
  IF EXISTS (SELECT 1 FROM unnest(p_methods) m WHERE m IS NULL OR m NOT IN ('ALLOCATION', 'INCREMENT')) THEN
    RAISE EXCEPTION 'unknown write-back method' USING ERRCODE = '22023';
  END IF;
  -- Every entry is the tuple of its names as written, each a member of the cube's hierarchies in
  -- their order, then a measure: checked for all entries in one statement.
  IF EXISTS (
    SELECT 1
    FROM unnest(p_tuples) AS e(tuple)
    LEFT JOIN LATERAL (
      SELECT array_agg(x.name ORDER BY x.k) AS names,
             bool_and(x.slot IS NOT NULL AND (x.k < x.total) = (x.slot >= 0)
                      AND (x.slot < 0 OR x.slot > coalesce(x.previous, -1))) AS fits
      FROM (SELECT r.m[1] AS name, r.k, s.slot, count(*) OVER () AS total, lag(s.slot) OVER (ORDER BY r.k) AS previous
            FROM regexp_matches(coalesce(e.tuple, ''), {name_pattern}, 'g') WITH ORDINALITY AS r(m, k)
            LEFT JOIN LATERAL (SELECT min(c.slot) AS slot FROM {names} c WHERE c.name = r.m[1]) s ON true) x
    ) p ON true
    WHERE e.tuple IS NULL OR p.names IS NULL OR '(' || array_to_string(p.names, ', ') || ')' <> e.tuple OR NOT p.fits
  ) THEN
    RAISE EXCEPTION 'an entry names no cell of the cube' USING ERRCODE = '22023';
  END IF;
{taking_turn}
  IF landed > 0 THEN
    RETURN -landed;
  END IF;
{fresh_or_refused}
  INSERT INTO {writeback}(commit_id, tuple, method, value, user_name, written, before_value, before_known)
    SELECT p_commit, e.tuple, e.method, e.value, session_user, now(),
           CASE WHEN fresh AND e.known THEN e.before END, coalesce(fresh AND e.known, false)
    FROM unnest(p_tuples, p_methods, p_values, p_before, p_known) WITH ORDINALITY AS e(tuple, method, value, before, known, n)
    ORDER BY e.n;
  RETURN entries;
END
$body$
)sql";

// The same commit with each entry's cell given as its names: `p_names` the names the commit uses,
// each once, and `p_cells` a row per entry of the places in `p_names` of its cell's names (in the
// tuple's order, NULL after the last); its method as whether it is an allocation. The function makes
// each tuple from its names, so it never has to split one by the pattern of a name (which took most
// of a commit's time on the server). What it takes is what the function above takes; the names are
// looked up together, in one search of the names' index.
// It answers, beside the count, the number of the last entry written when they follow directly the
// entry p_after (no other commit landed in between), with their time (milliseconds since 1970) and
// user: the writer then has every entry up to there without reading its own back.
const char* const kCommitByNamesFunction = R"sql(
CREATE FUNCTION {function}(p_commit text, p_names text[], p_cells int4[], p_allocations boolean[], p_values float8[],
                           p_after bigint, p_before float8[], p_known boolean[])
RETURNS TABLE(written_entries bigint, last_entry bigint, written_at bigint, written_by text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$
DECLARE
  entries integer := coalesce(array_length(p_cells, 1), 0);
  width integer := coalesce(array_length(p_cells, 2), 0);
  slots int4[];
  tuples text[];
  landed bigint;
  fresh boolean;
  last bigint;
BEGIN
  IF coalesce(p_commit, '') = '' THEN
    RAISE EXCEPTION 'a commit needs its id' USING ERRCODE = '22023';
  END IF;
  IF (entries > 0 AND array_ndims(p_cells) <> 2) OR entries <> coalesce(array_length(p_allocations, 1), 0)
     OR entries <> coalesce(array_length(p_values, 1), 0) OR entries <> coalesce(array_length(p_before, 1), 0)
     OR entries <> coalesce(array_length(p_known, 1), 0) THEN
    RAISE EXCEPTION 'the entries of a commit do not match' USING ERRCODE = '22023';
  END IF;
{values_checked}
  IF EXISTS (SELECT 1 FROM unnest(p_allocations) a WHERE a IS NULL) THEN
    RAISE EXCEPTION 'unknown write-back method' USING ERRCODE = '22023';
  END IF;
  -- Each entry's names: members of the cube's hierarchies in their order, then a measure, nothing
  -- after it; its tuple is "(" the names joined by ", " ")". The names are looked up together, in
  -- one search of the names' index; then each entry is read by subscript in a loop of the function,
  -- one expression for each place a cell of this cube can have. (A row taken apart into one row per
  -- name and put together again took most of a commit's time on the server; a statement reading
  -- the names by subscript searched the text[] from its start for each, where the function's own
  -- expressions find an element at once.)
  IF entries > 0 THEN
    -- No cell has more places: a wider row holds none past them.
    IF width > {places} AND EXISTS (SELECT 1 FROM generate_series(1, entries) AS e, generate_series({places} + 1, width) AS p
                                    WHERE p_cells[e][p] IS NOT NULL) THEN
      RAISE EXCEPTION 'an entry names no cell of the cube' USING ERRCODE = '22023';
    END IF;
    SELECT array_agg(s.slot ORDER BY g.i) INTO slots
    FROM unnest(p_names) WITH ORDINALITY AS g(name, i)
    LEFT JOIN (
      -- Given as a value the planner does not plan for: planned for the names given, it took each
      -- for a row and scanned the whole table rather than search its index.
      SELECT c.name, min(c.slot) AS slot FROM {names} c WHERE c.name = ANY((SELECT p_names)::text[]) GROUP BY c.name
    ) s ON s.name = g.name;
    FOR e IN 1..entries LOOP
      IF NOT ({fitting}) THEN
        RAISE EXCEPTION 'an entry names no cell of the cube' USING ERRCODE = '22023';
      END IF;
      tuples[e] := '(' || concat_ws(', ', {named}) || ')';
    END LOOP;
  END IF;
{taking_turn}
  IF landed > 0 THEN
    RETURN QUERY SELECT -landed, NULL::bigint, NULL::bigint, NULL::text;
    RETURN;
  END IF;
{fresh_or_refused}
  WITH written AS (
    INSERT INTO {writeback}(commit_id, tuple, method, value, user_name, written, before_value, before_known)
      SELECT p_commit, e.tuple, CASE WHEN e.allocation THEN 'ALLOCATION' ELSE 'INCREMENT' END, e.value, session_user, now(),
             CASE WHEN fresh AND e.known THEN e.before END, coalesce(fresh AND e.known, false)
      FROM unnest(tuples, p_allocations, p_values, p_before, p_known) WITH ORDINALITY AS e(tuple, allocation, value, before, known, n)
      ORDER BY e.n
    RETURNING id)
  SELECT max(x.id) INTO last FROM written x;
  RETURN QUERY SELECT entries::bigint, CASE WHEN fresh THEN last END, (extract(epoch FROM now()) * 1000)::bigint, session_user::text;
END
$body$
)sql";

// The names of an entry of a commit to a cube whose cells have up to `places` names, as the commit
// function reads them: the name at place p of entry e is p_names[p_cells[e][p]] (a place past the
// row's width reads as none), its slot slots[p_cells[e][p]].
QByteArray namedPlaces(int places) {
    QByteArray out;
    for (int p = 1; p <= places; ++p) out += (p > 1 ? ", p_names[p_cells[e][" : "p_names[p_cells[e][") + n(p) + "]]";
    return out;
}

// Whether an entry's places fit a cell: the first given, a gap in none; each place given names a
// name the cube has; a place followed by another a hierarchy's member, each after the one before it;
// the last place given a measure.
QByteArray fittingPlaces(int places) {
    const auto cell = [](int p) { return "p_cells[e][" + n(p) + ']'; };
    const auto slot = [&](int p) { return "slots[" + cell(p) + ']'; };
    QByteArray out = "(" + cell(1) + " IS NOT NULL)";
    for (int p = 1; p <= places; ++p) {
        out += " AND (" + cell(p) + " IS NULL OR " + slot(p) + " IS NOT NULL) IS TRUE";
        if (p < places) {
            out += " AND (" + cell(p + 1) + " IS NULL OR (" + cell(p) + " IS NOT NULL AND " + slot(p) + " >= 0" +
                   (p > 1 ? " AND " + slot(p) + " > " + slot(p - 1) : QByteArray()) + ")) IS TRUE";
            out += " AND (" + cell(p) + " IS NULL OR " + cell(p + 1) + " IS NOT NULL OR " + slot(p) + " < 0) IS TRUE";
        } else {
            out += " AND (" + cell(p) + " IS NULL OR " + slot(p) + " < 0) IS TRUE";
        }
    }
    return out;
}

// A member's or measure's unique name: bracketed parts ("]" doubled within), a key part marked
// with "&", joined by dots.
const char* const kNamePattern = R"re('&?\[(?:[^]]|\]\])*\](?:\.&?\[(?:[^]]|\]\])*\])*')re";

// The largest figure an entry may hold: a total of a hundred million of them still fits a double.
const char* const kLargestValue = "1e300";

// The names a commit may give a cell by.
const char* const kCellNames = R"sql(
CREATE TABLE {names}(name text NOT NULL, slot int4 NOT NULL)
)sql";

const char* const kCommitArguments = "(text, text[], text[], float8[], bigint, float8[], boolean[])";
const char* const kCommitByNamesArguments = "(text, text[], int4[], boolean[], float8[], bigint, float8[], boolean[])";

// The tables and functions in a catalog's schema of cubes that are no longer published (or never
// were: what a publish cut off left).
const char* const kRetiredTables = R"sql(
SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace
WHERE s.nspname = $1 AND c.relkind = 'r' AND c.relname ~ '^cube_[0-9]+_'
  AND NOT EXISTS (SELECT 1 FROM vantrel.cubes k WHERE k.id = substring(c.relname FROM '^cube_([0-9]+)_')::bigint)
)sql";
const char* const kRetiredFunctions = R"sql(
SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace
WHERE s.nspname = $1 AND p.proname ~ '^cube_[0-9]+_commit$'
  AND NOT EXISTS (SELECT 1 FROM vantrel.cubes k WHERE k.id = substring(p.proname FROM '^cube_([0-9]+)_')::bigint)
)sql";

}  // namespace

QString catalogSchema(int64_t catalog) { return QStringLiteral("vantrel_catalog_%1").arg(catalog); }

QByteArray cubeTableName(int64_t catalog, int64_t id, const QString& suffix) {
    return PgConnection::identifier(catalogSchema(catalog)) + '.' + PgConnection::identifier(QStringLiteral("cube_%1_%2").arg(id).arg(suffix));
}

QByteArray cubeTableNameExpression(const QByteArray& catalog, const QByteArray& id, const char* suffix) {
    return "format('%I.%I', 'vantrel_catalog_' || " + catalog + ", 'cube_' || " + id + " || '_" + suffix + "')";
}

QByteArray commitFunctionName(int64_t catalog, int64_t id) {
    return PgConnection::identifier(catalogSchema(catalog)) + '.' + PgConnection::identifier(QStringLiteral("cube_%1_commit").arg(id));
}

QByteArray commitFunctionSignature(int64_t catalog, int64_t id) { return commitFunctionName(catalog, id) + kCommitArguments; }

QByteArray commitFunctionCall(int64_t catalog, int64_t id) {
    return commitFunctionName(catalog, id) + "($1::text, $2::text[], $3::text[], $4::float8[], $5::bigint, $6::float8[], $7::boolean[])";
}

QByteArray commitByNamesSignature(int64_t catalog, int64_t id) { return commitFunctionName(catalog, id) + kCommitByNamesArguments; }

QByteArray commitByNamesCall(int64_t catalog, int64_t id) {
    return commitFunctionName(catalog, id) +
           "($1::text, $2::text[], $3::int4[], $4::boolean[], $5::float8[], $6::bigint, $7::float8[], $8::boolean[])";
}

// Reads nearly always restrict time, and the hierarchies of many leaves are those whose leaf reads
// no aggregation serves.
std::vector<int> factOrder(const CubeData& cube) {
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    std::vector<int> leaves(hierarchies, 0);
    std::vector<bool> time(hierarchies, false);
    for (int h = 0; h < hierarchies; ++h) {
        leaves[h] = cube.leafCount(h);
        time[h] = cube.dimensionOf(h).dimensionType == DimTime;
    }
    std::vector<int> order(hierarchies);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (time[a] != time[b]) return static_cast<bool>(time[a]);
        return leaves[a] > leaves[b];
    });
    return order;
}

bool narrowMembers(const CubeData& cube, int h) { return cube.hierarchies[h].members.size() <= 32767; }

std::vector<int> indexedWideHierarchies(const CubeData& cube, const std::vector<int>& order) {
    std::vector<std::pair<size_t, int>> wide;  // leaves, hierarchy
    for (size_t i = 1; i < order.size(); ++i) {
        const size_t leaves = size_t(cube.leafCount(order[i]));
        if (leaves >= kWideHierarchy) wide.emplace_back(leaves, order[i]);
    }
    // The widest first; of as many leaves, the earlier in the order.
    std::stable_sort(wide.begin(), wide.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<int> out;
    for (const auto& [leaves, h] : wide) out.push_back(h);
    return out;
}

int indexedWideHierarchy(const CubeData& cube, const std::vector<int>& order) {
    const std::vector<int> wide = indexedWideHierarchies(cube, order);
    return wide.empty() ? -1 : wide.front();
}

CubeObjects::CubeObjects(int64_t catalog, int64_t id, const CubeData& cube)
    : catalog_(catalog), id_(id), cube_(cube), order_(factOrder(cube)), wide_(indexedWideHierarchies(cube, order_)) {
    if (order_.size() > 1) secondMembers_ = std::max<int64_t>(1, static_cast<int64_t>(cube.hierarchies[order_[1]].members.size()));
    for (const HierarchyData& h : cube.hierarchies) {
        int depth = 0;
        for (const MemberData& m : h.members) depth = std::max(depth, m.depth);
        deepest_.push_back(depth);
    }
}

QByteArray CubeObjects::memberColumns() const {
    QByteArray out;
    for (size_t h = 0; h < cube_.hierarchies.size(); ++h)
        out += (h ? ", h" : "h") + n(static_cast<qint64>(h)) + (narrowMembers(cube_, static_cast<int>(h)) ? " int2" : " int4") + " NOT NULL";
    return out;
}

void CubeObjects::makeDefinition(PgConnection& pg, const QByteArray& definition, const QString& context) const {
    const QByteArray t = table(QStringLiteral("definition"));
    pg.command("CREATE TABLE " + t + "(definition bytea NOT NULL)", context);
    pg.execBinary("INSERT INTO " + t + "(definition) VALUES($1)", {}, definition, context);
}

// Members: a member's rank among the members of each depth at or above its own, so that the facts
// under a member at depth d are those whose member has its rank in column r<d>.
void CubeObjects::makeHierarchy(PgConnection& pg, int h, const QByteArray& rows, const QString& context) const {
    int depths = 1;
    for (const MemberData& m : cube_.hierarchies[h].members) depths = std::max(depths, m.depth + 1);
    const QByteArray t = table(QStringLiteral("h%1").arg(h));
    QByteArray ddl = "CREATE TABLE " + t + "(member int4 NOT NULL, depth int4 NOT NULL";
    for (int d = 0; d < depths; ++d) ddl += ", r" + n(d) + " int4";
    pg.command(ddl + ')', context);
    pg.copyIn("COPY " + t + " FROM STDIN", rows, context);
    // The key's index built over the rows in one pass: kept up row by row, it took twice as long.
    pg.command("ALTER TABLE " + t + " ADD PRIMARY KEY (member)", context);
    pg.command("ANALYZE " + t, context);
}

QByteArray CubeObjects::partition(size_t p) const {
    return order_.empty() ? table(QStringLiteral("facts")) : table(QStringLiteral("facts_p%1").arg(p));
}

QByteArray CubeObjects::partitionCheck(int64_t from, int64_t to) const {
    if (order_.empty()) return QByteArray();
    const int lead = order_[0], second = order_.size() > 1 ? order_[1] : -1;
    // In the form the planner compares a read's conditions with.
    auto side = [&](int64_t pair, bool lower) {
        const QByteArray l = "h" + n(lead), op = lower ? ">" : "<";
        const int64_t a = pair / secondMembers_, b = pair % secondMembers_;
        if (second < 0) return "(" + l + (lower ? " >= " : " < ") + n(a) + ")";
        return "(" + l + ' ' + op + ' ' + n(a) + " OR (" + l + " = " + n(a) + " AND h" + n(second) + (lower ? " >= " : " < ") + n(b) + "))";
    };
    QByteArray out;
    if (from >= 0) out += side(from, true);
    if (to >= 0) out += (out.isEmpty() ? "" : " AND ") + side(to, false);
    return out;
}

void CubeObjects::makePartition(PgConnection& pg, size_t p, const QByteArray& check, const QString& context) const {
    QByteArray columns = memberColumns();
    for (size_t m = 0; m < cube_.def.measures.size(); ++m) columns += (!cube_.hierarchies.empty() || m ? ", m" : "m") + n(static_cast<qint64>(m)) + " float8";
    pg.command("CREATE TABLE " + partition(p) + '(' + columns + (check.isEmpty() ? QByteArray() : ", CHECK (" + check + ')') + ')', context);
}

// Made in the transaction that creates the table, so the rows are written frozen.
QByteArray CubeObjects::copyPartition(size_t p) const { return "COPY " + partition(p) + " FROM STDIN WITH (FORMAT binary, FREEZE)"; }

void CubeObjects::indexPartition(PgConnection& pg, size_t p, const QString& context) const {
    if (order_.empty()) return;
    const QString name = QStringLiteral("cube_%1_facts_p%2").arg(id_).arg(p);
    rangeIndex(pg, partition(p), name, context);
    // The figures a search reads: each measure's value.
    QByteArray figures;
    for (size_t m = 0; m < cube_.def.measures.size(); ++m) figures += (m ? ", m" : "m") + n(static_cast<qint64>(m));
    cellIndexes(pg, partition(p), name, figures, context);
    // Member columns take few values: a small sample describes them.
    pg.command("SET LOCAL default_statistics_target = 20", context);
    pg.command("ANALYZE " + partition(p), context);
}

void CubeObjects::rangeIndex(PgConnection& pg, const QByteArray& table, const QString& name, const QString& context) const {
    // A block range index serves the first two hierarchies of the order: the rows are sorted by
    // them, and the next ones vary within every few pages.
    QByteArray range;
    for (size_t i = 0; i < order_.size() && i < 2; ++i) range += (i ? ", h" : "h") + n(order_[i]);
    pg.command("CREATE INDEX " + PgConnection::identifier(name + QStringLiteral("_range")) + " ON " + table + " USING brin (" + range +
                   ") WITH (pages_per_range = " + n(kPagesPerRange) + ')',
               context);
}

void CubeObjects::cellIndexes(PgConnection& pg, const QByteArray& table, const QString& name, const QByteArray& figures, const QString& context) const {
    QByteArray cells;
    for (size_t i = 0; i < order_.size(); ++i) cells += (i ? ", h" : "h") + n(order_[i]);
    // Cells scattered over the table (a data entry sheet's, the cells of a commit) are found one
    // index search each. The rows come in the key's order, so the build's sort finds them sorted and
    // the index is written in one pass; rows seldom share a cell, so looking for duplicates to merge
    // would cost the build a quarter of its time for nothing. The index holds the figures too (of a
    // cube of a few measures), so a search reads no page of the table: the rows were written frozen,
    // every page visible to all. Read cold, the 1,600 cells of a commit took half the time.
    const QByteArray included = cube_.def.measures.size() <= kFiguresInIndex && !figures.isEmpty() ? " INCLUDE (" + figures + ')' : QByteArray();
    pg.command("CREATE INDEX " + PgConnection::identifier(name + QStringLiteral("_cells")) + " ON " + table + " (" + cells + ')' + included +
                   " WITH (deduplicate_items = off)",
               context);
}

void CubeObjects::wideColumnIndex(PgConnection& pg, const QByteArray& table, const QString& name, int h, const QString& context) const {
    // A slice on a leaf of a wide hierarchy after the one the cells' index leads with is searched
    // in an index of that column alone: the block range index only narrows it to a part of each of
    // the lead's members (the second hierarchy of the order), or not at all (the others), and the
    // cells' index cannot be entered without the first members of its key (a rare leaf of 30,145
    // read by months: 43 ms, 4.8 times the plain table's index, 2.8 ms with it; a rare leaf of
    // 40,884, the third of the order, read by months: every fact read, 350 ms against 3.8).
    pg.command("CREATE INDEX " + PgConnection::identifier(name + QStringLiteral("_h%1").arg(h)) + " ON " + table + " (h" + n(h) + ')', context);
}

void CubeObjects::indexWideColumn(PgConnection& pg, size_t p, int h, const QString& context) const {
    wideColumnIndex(pg, partition(p), QStringLiteral("cube_%1_facts_p%2").arg(id_).arg(p), h, context);
}

void CubeObjects::makeAggregation(PgConnection& pg, size_t i, const QString& context) const {
    QByteArray ddl = "CREATE TABLE " + table(QStringLiteral("a%1").arg(i)) + '(' + memberColumns() + (cube_.hierarchies.empty() ? "" : ", ") +
                     "n int8 NOT NULL";
    for (size_t m = 0; m < cube_.def.measures.size(); ++m) ddl += ", m" + n(static_cast<qint64>(m)) + " float8, c" + n(static_cast<qint64>(m)) + " int8 NOT NULL";
    pg.command(ddl + ')', context);
}

QByteArray CubeObjects::copyAggregation(size_t i) const {
    return "COPY " + table(QStringLiteral("a%1").arg(i)) + " FROM STDIN WITH (FORMAT binary, FREEZE)";
}

bool CubeObjects::keepsLeaves(const std::vector<int>& levels) const {
    if (levels.size() != deepest_.size() || levels.empty()) return false;
    for (size_t h = 0; h < levels.size(); ++h)
        if (levels[h] != deepest_[h]) return false;
    return true;
}

void CubeObjects::indexAggregation(PgConnection& pg, size_t i, const std::vector<int>& levels, int64_t cells, const QString& context) const {
    const QByteArray t = table(QStringLiteral("a%1").arg(i));
    const QString name = QStringLiteral("cube_%1_a%2").arg(id_).arg(i);
    if (!order_.empty() && cells >= kIndexedAggregation) rangeIndex(pg, t, name, context);
    // The facts summed by their cells are searched as the facts are: a leaf cell is a row of them.
    if (!order_.empty() && keepsLeaves(levels)) {
        QByteArray figures = "n";
        for (size_t m = 0; m < cube_.def.measures.size(); ++m) figures += ", m" + n(static_cast<qint64>(m)) + ", c" + n(static_cast<qint64>(m));
        cellIndexes(pg, t, name, figures, context);
        for (const int h : wide_) wideColumnIndex(pg, t, name, h, context);
    }
    pg.command("ANALYZE " + t, context);
}

void CubeObjects::joinPartitions(PgConnection& pg, size_t partitions, const QString& context) const {
    if (!order_.empty()) {
        QByteArray columns = memberColumns();
        for (size_t m = 0; m < cube_.def.measures.size(); ++m) columns += ", m" + n(static_cast<qint64>(m)) + " float8";
        const QByteArray facts = table(QStringLiteral("facts"));
        pg.command("CREATE TABLE " + facts + '(' + columns + ')', context);
        for (size_t p = 0; p < partitions; ++p) pg.command("ALTER TABLE " + partition(p) + " INHERIT " + facts, context);
    }
}

void CubeObjects::makeWriteback(PgConnection& pg, const QByteArray& cellNames, const QString& context) const {
    const QByteArray wb = table(QStringLiteral("writeback"));
    pg.command(filled(kWritebackTable, {{"writeback", wb}}), context);
    pg.command("CREATE INDEX ON " + wb + "(commit_id)", context);
    const QByteArray counted = table(QStringLiteral("counted"));
    const QByteArray function = PgConnection::identifier(catalogSchema(catalog_)) + '.' + PgConnection::identifier(QStringLiteral("cube_%1_counted").arg(id_));
    pg.command(filled(kEntriesCounted, {{"counted", counted}}), context);
    pg.command("INSERT INTO " + counted + " VALUES (0)", context);
    pg.command(filled(kCountFunction, {{"count_function", function}, {"counted", counted}}), context);
    pg.command("REVOKE ALL ON FUNCTION " + function + "() FROM PUBLIC", context);
    for (const char* trigger : kCountTriggers) pg.command(filled(trigger, {{"writeback", wb}, {"count_function", function}}), context);
    makeCellNames(pg, catalog_, id_, cellNames, context);
    makeCommitFunction(pg, catalog_, id_, static_cast<int>(cube_.hierarchies.size()), context);
}

std::shared_ptr<const CubeData> publishedDefinition(PgConnection& pg, int64_t catalog, int64_t id, const QString& context) {
    const PgResult d = pg.exec("SELECT definition FROM " + cubeTableName(catalog, id, QStringLiteral("definition")), context);
    if (d.rows() != 1) raiseOlap(context);
    // A cube file without facts, read through the cube file's own reader.
    const QByteArray definition = QByteArray::fromHex(d.bytes(0, 0).mid(2));
    QTemporaryDir dir;
    if (!dir.isValid()) raiseOlap(context);
    const QString path = dir.filePath(QStringLiteral("definition.cub"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(definition) != definition.size()) raiseOlap(context);
    }
    return CubeData::load(path);
}

QByteArray cellNameRows(const std::shared_ptr<const CubeData>& cube) {
    const std::shared_ptr<KCubeCore> core = KCubeCore::over(cube, QString());
    QByteArray rows;
    auto add = [&](const QString& name, int slot) {
        // COPY text form: the escapes of a backslash, a tab and line ends.
        QByteArray text = name.toUtf8();
        text.replace('\\', "\\\\").replace('\t', "\\t").replace('\n', "\\n").replace('\r', "\\r");
        rows += text + '\t' + QByteArray::number(slot) + '\n';
    };
    for (size_t d = 0; d < cube->def.dimensions.size(); ++d) {
        const std::vector<int> flats = core->hierarchiesOf(static_cast<int>(d) + 1);
        if (flats.empty()) continue;
        const int h = flats.front();
        const int members = static_cast<int>(cube->hierarchies[h].members.size());
        for (int m = 0; m < members; ++m) {
            if (KMember* member = core->member(h, m)) add(member->uniqueName(), h);
            if (core->hasDataMember(h, m))
                if (KMember* data = core->member(MemberId{MemberId::Data, h, m})) add(data->uniqueName(), h);
        }
    }
    for (size_t i = 0; i < cube->def.measures.size(); ++i)
        if (cube->def.measures[i].function == AggregateFunction::Sum)
            if (KMember* measure = core->member(MemberId{MemberId::Measure, -1, static_cast<int>(i)})) add(measure->uniqueName(), -1);
    return rows;
}

void makeCellNames(PgConnection& pg, int64_t catalog, int64_t id, const QByteArray& rows, const QString& context) {
    const QByteArray names = cubeTableName(catalog, id, QStringLiteral("names"));
    pg.command(filled(kCellNames, {{"names", names}}), context);
    // Made in the transaction that creates the table, so the rows are written frozen, every page
    // visible to all: a commit finds its names' slots in the index alone (read cold, half the time).
    pg.copyIn("COPY " + names + " FROM STDIN WITH (FREEZE)", rows, context);
    pg.command("CREATE INDEX ON " + names + "(name) INCLUDE (slot)", context);
    pg.command("ANALYZE " + names, context);
}

void makeCommitFunction(PgConnection& pg, int64_t catalog, int64_t id, int hierarchies, const QString& context) {
    // A function of another form (an earlier layout's) goes first: they would be two functions.
    const PgResult others = pg.exec("SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace "
                                    "WHERE s.nspname = $1 AND p.proname = $2",
                                    {catalogSchema(catalog), QStringLiteral("cube_%1_commit").arg(id)}, context);
    for (int i = 0; i < others.rows(); ++i) pg.command("DROP FUNCTION " + others.text(i, 0).toUtf8(), context);
    for (const char* function : {kCommitFunction, kCommitByNamesFunction})
        pg.command(filled(function, {{"values_checked", kValuesChecked},
                                     {"taking_turn", kTakingTurn},
                                     {"fresh_or_refused", kFreshOrRefused},
                                     {"function", commitFunctionName(catalog, id)},
                                     {"writeback", cubeTableName(catalog, id, QStringLiteral("writeback"))},
                                     {"names", cubeTableName(catalog, id, QStringLiteral("names"))},
                                     {"name_pattern", kNamePattern},
                                     {"places", n(hierarchies + 1)},
                                     {"named", namedPlaces(hierarchies + 1)},
                                     {"fitting", fittingPlaces(hierarchies + 1)},
                                     {"largest", kLargestValue},
                                     {"cube", n(id)}}),
                   context);
    pg.command("REVOKE ALL ON FUNCTION " + commitFunctionSignature(catalog, id) + ", " + commitByNamesSignature(catalog, id) + " FROM PUBLIC", context);
}

void grantCommitFunctions(PgConnection& pg, int64_t catalog, int64_t id, const QString& role, const QString& context) {
    pg.command("GRANT EXECUTE ON FUNCTION " + commitFunctionSignature(catalog, id) + ", " + commitByNamesSignature(catalog, id) + " TO " +
                   PgConnection::identifier(role),
               context);
}

// Whatever tables the publish made.
void CubeObjects::grant(PgConnection& pg, const ServerCatalog& catalog, bool writeEnabled, const QString& context) const {
    const PgResult r = pg.exec("SELECT c.relname FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                               "WHERE s.nspname = $1 AND c.relkind IN ('r', 'p', 'v', 'm') AND c.relname LIKE $2",
                               {catalogSchema(catalog_), QStringLiteral("cube\\_%1\\_%").arg(id_)}, context);
    for (int i = 0; i < r.rows(); ++i)
        pg.command("GRANT SELECT ON " + PgConnection::identifier(catalogSchema(catalog_)) + '.' + PgConnection::identifier(r.text(i, 0)) + " TO " +
                       PgConnection::identifier(catalog.readRole),
                   context);
    if (writeEnabled)
        grantCommitFunctions(pg, catalog_, id_, catalog.writeRole, context);
}

void dropRetired(PgConnection& pg, const ServerCatalog& catalog) {
    const QString context = QStringLiteral("retired tables");
    const QString schema = catalogSchema(catalog.id);
    try {
        pg.command("BEGIN", context);
        pg.command("SET LOCAL lock_timeout = '2s'", context);
        pg.command("SET LOCAL ROLE " + PgConnection::identifier(catalog.publishRole), context);
        // A publish of the catalog at work holds its turn, and its tables have no cube yet: then
        // nothing is dropped now.
        if (pg.exec(kTakeTurn, {QString::number(catalog.id), QStringLiteral("false")}, context).text(0, 0) != QLatin1String("t")) {
            pg.command("ROLLBACK", context);
            return;
        }
        const PgResult tables = pg.exec(kRetiredTables, {schema}, context);
        const PgResult functions = pg.exec(kRetiredFunctions, {schema}, context);
        auto drop = [&](const QByteArray& statement) {
            pg.command("SAVEPOINT retiring", context);
            try {
                pg.command(statement, context);
                pg.command("RELEASE SAVEPOINT retiring", context);
            } catch (const VtError&) {
                // Held by a reader: dropped by a later publish.
                pg.command("ROLLBACK TO SAVEPOINT retiring", context);
            }
        };
        // The facts' table takes its partitions with it.
        for (int i = 0; i < tables.rows(); ++i)
            drop("DROP TABLE IF EXISTS " + PgConnection::identifier(schema) + '.' + PgConnection::identifier(tables.text(i, 0)) + " CASCADE");
        for (int i = 0; i < functions.rows(); ++i) drop("DROP FUNCTION IF EXISTS " + functions.text(i, 0).toUtf8());
        pg.command("COMMIT", context);
    } catch (const VtError&) {
        // The connection went away after the commit: what is left is dropped next time.
        pg.rollback();
    }
}

}  // namespace vt::olap
