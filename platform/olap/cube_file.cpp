/*
 * Keeps a whole cube in one SQLite database and reads it back. Writing puts the definition,
 * members and facts into a new file in one transaction, flushes it to disk, and removes it if a
 * step of that fails. Reading goes table by table, each row checked against what was read before
 * it: hierarchies need dimensions, members need levels, facts need members. The facts are either
 * loaded whole into the cube's columns or handed out a chunk at a time by FactChunks; both ways
 * decode through decodeChunk. What ties the file to memory is order: hierarchies, measures and
 * members are found by position.
 */
#include "olap/cube_file.h"

#include "olap/olap_error.h"
#include "olap/sqlite_db.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QtEndian>
#include <fcntl.h>
#include <unistd.h>

namespace vt::olap {

namespace {

constexpr int kApplicationId = 0x56544342;  // "VTCB"
constexpr int kFormatVersion = 1;
// The most rows one facts row holds. Readers take the count from row_count, so another size here
// leaves existing files readable. Each measure adds 65536 * 8 = 524288 bytes to a full chunk's
// vals blob, whose size must fit an int when it is bound.
constexpr int kChunkRows = 65536;

// No foreign keys are declared, so readAll checks the references itself. ordinal and
// parent_ordinal count within a hierarchy, while member_values goes by members.id, which runs on
// over all hierarchies.
const char* const kSchema = R"sql(
PRAGMA application_id = 1448362818;
PRAGMA user_version = 1;
CREATE TABLE cube_meta(key TEXT PRIMARY KEY, value);
CREATE TABLE dimensions(id INTEGER PRIMARY KEY, name TEXT NOT NULL, dimension_type INTEGER NOT NULL,
    parent_child INTEGER NOT NULL, members_with_data INTEGER NOT NULL, caption_template TEXT,
    options INTEGER NOT NULL, named_hierarchies INTEGER NOT NULL);
CREATE TABLE hierarchies(id INTEGER PRIMARY KEY, dimension_id INTEGER NOT NULL, name TEXT NOT NULL);
CREATE TABLE levels(id INTEGER PRIMARY KEY, hierarchy_id INTEGER NOT NULL, depth INTEGER NOT NULL,
    name TEXT NOT NULL, level_type INTEGER NOT NULL, options INTEGER NOT NULL, sort_property TEXT,
    hide_rule INTEGER NOT NULL, root_rule INTEGER NOT NULL);
CREATE TABLE properties(id INTEGER PRIMARY KEY, level_id INTEGER NOT NULL, name TEXT NOT NULL, caption TEXT);
CREATE TABLE members(id INTEGER PRIMARY KEY, hierarchy_id INTEGER NOT NULL, ordinal INTEGER NOT NULL,
    parent_ordinal INTEGER, depth INTEGER NOT NULL, member_key TEXT NOT NULL, name TEXT NOT NULL);
CREATE TABLE member_values(member_id INTEGER NOT NULL, property_ordinal INTEGER NOT NULL, value TEXT,
    PRIMARY KEY(member_id, property_ordinal));
CREATE TABLE measures(id INTEGER PRIMARY KEY, name TEXT NOT NULL, function INTEGER NOT NULL, format TEXT,
    data_type TEXT, hidden INTEGER NOT NULL);
CREATE TABLE calculated_members(id INTEGER PRIMARY KEY, name TEXT NOT NULL, dimension TEXT, expression TEXT);
CREATE TABLE cell_calculations(id INTEGER PRIMARY KEY, name TEXT NOT NULL, for_set TEXT, formula TEXT, condition TEXT);
CREATE TABLE facts(chunk INTEGER PRIMARY KEY, row_count INTEGER NOT NULL, members BLOB, vals BLOB, present BLOB);
)sql";

// An invalid time becomes a null string, which fromIso turns back into an invalid time.
QString isoTime(const QDateTime& t) { return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString(); }

// Text that does not parse gives an invalid time rather than an error.
QDateTime fromIso(const QString& s) {
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (t.isValid()) t = t.toUTC();
    return t;
}

// Appends the values in a fixed byte order, so that a file reads the same on any machine. With 8
// bytes in `out`, three int32 values grow it to 20 and are written from offset 8.
template <class T>
void appendLittleEndian(QByteArray& out, const T* data, int count) {
    const qsizetype at = out.size();
    out.resize(at + qsizetype(sizeof(T)) * count);
    // The data pointer is taken only after the resize, which may have moved the buffer.
    qToLittleEndian<T>(data, count, out.data() + at);
}

// Copies `count` values from byte offset `at`. When they would run past the end it returns false
// and leaves `out` untouched.
template <class T>
bool readLittleEndian(const QByteArray& in, qsizetype at, T* out, int count) {
    if (at + qsizetype(sizeof(T)) * count > in.size()) return false;
    qFromLittleEndian<T>(in.constData() + at, count, out);
    return true;
}

// Being noreturn, it lets callers use a pointer or index right after their check. Its text does
// not start with "The cube file", so openCube passes it on as it is.
[[noreturn]] void notACubeFile(const QString& path) {
    raiseOlap(QStringLiteral("The file %1 is not a cube file").arg(path));
}

// Needs a newly created, empty database. Without a journal a failed write cannot be rolled back,
// so on an exception the caller has to throw the file away.
void writeAll(SqliteDb& db, const CubeData& cube) {
    const QString ctx = QStringLiteral("The cube file cannot be written");
    // A new file that nobody reads before it is complete needs no journal; it is flushed to disk
    // once, when it is written (the mode is not stored in the file: readers use the rollback
    // journal as usual).
    db.exec("PRAGMA journal_mode = OFF", ctx);
    db.exec("PRAGMA synchronous = OFF", ctx);
    db.exec("BEGIN", ctx);
    db.exec(kSchema, ctx);

    SqliteStatement meta;
    meta.prepare(db, "INSERT INTO cube_meta(key, value) VALUES(?, ?)", ctx);
    // SQLite takes new bindings only after a reset, and a reset keeps the old ones. The inserts
    // here therefore reset first and then bind each parameter anew.
    auto putMeta = [&](const char* key, const QString& value) {
        meta.reset();
        meta.bind(1, QString::fromLatin1(key));
        meta.bind(2, value);
        meta.step(ctx);
    };
    putMeta("format_version", QString::number(kFormatVersion));
    putMeta("cube_name", cube.def.name);
    // The cube's name a second time; readAll takes the name from cube_name.
    putMeta("catalog_name", cube.def.name);
    putMeta("created", isoTime(cube.info.created));
    putMeta("updated", isoTime(cube.info.updated));
    putMeta("updated_by", cube.info.updatedBy);
    putMeta("description", cube.info.description);
    putMeta("write_enabled", cube.info.writeEnabled ? QStringLiteral("1") : QStringLiteral("0"));
    putMeta("create_cube", cube.info.createCube);
    putMeta("insert_into", cube.info.insertInto);

    SqliteStatement dim, hier, lev, prop;
    dim.prepare(db,
                "INSERT INTO dimensions(id, name, dimension_type, parent_child, members_with_data, caption_template, "
                "options, named_hierarchies) VALUES(?,?,?,?,?,?,?,?)",
                ctx);
    hier.prepare(db, "INSERT INTO hierarchies(id, dimension_id, name) VALUES(?,?,?)", ctx);
    lev.prepare(db,
                "INSERT INTO levels(id, hierarchy_id, depth, name, level_type, options, sort_property, hide_rule, "
                "root_rule) VALUES(?,?,?,?,?,?,?,?,?)",
                ctx);
    prop.prepare(db, "INSERT INTO properties(level_id, name, caption) VALUES(?,?,?)", ctx);
    // Both count on over the whole cube. Two hierarchies in the first dimension and one in the
    // second get ids 1, 2 and 3, so an id is the flat index plus one. The members below rely on
    // it, which requires cube.hierarchies to be in the order of the definition.
    qint64 hierId = 0, levelId = 0;
    for (size_t d = 0; d < cube.def.dimensions.size(); ++d) {
        const DimensionDef& dd = cube.def.dimensions[d];
        dim.reset();
        dim.bind(1, qint64(d + 1));
        dim.bind(2, dd.name);
        dim.bind(3, qint64(dd.dimensionType));
        dim.bind(4, qint64(dd.parentChild ? 1 : 0));
        dim.bind(5, qint64(dd.membersWithData));
        dim.bind(6, dd.dataMemberCaptionTemplate);
        dim.bind(7, qint64(dd.options));
        dim.bind(8, qint64(dd.hasNamedHierarchies ? 1 : 0));
        dim.step(ctx);
        for (const HierarchyDef& hd : dd.hierarchies) {
            hier.reset();
            hier.bind(1, ++hierId);
            hier.bind(2, qint64(d + 1));
            hier.bind(3, hd.name);
            hier.step(ctx);
            for (size_t l = 0; l < hd.levels.size(); ++l) {
                const LevelDef& ld = hd.levels[l];
                lev.reset();
                lev.bind(1, ++levelId);
                lev.bind(2, hierId);
                // The level's position is its depth, the same number that members carry in their
                // depth.
                lev.bind(3, qint64(l));
                lev.bind(4, ld.name);
                lev.bind(5, qint64(ld.levelType));
                lev.bind(6, qint64(ld.options));
                lev.bind(7, ld.sortProperty);
                lev.bind(8, qint64(ld.hideRule));
                lev.bind(9, qint64(ld.rootRule));
                lev.step(ctx);
                // No id is given, so SQLite numbers the rows as they are inserted. Reading by id
                // restores this order, which property_ordinal counts in.
                for (const PropertyDef& p : ld.properties) {
                    prop.reset();
                    prop.bind(1, levelId);
                    prop.bind(2, p.name);
                    prop.bind(3, p.caption);
                    prop.step(ctx);
                }
            }
        }
    }

    SqliteStatement mem, val;
    mem.prepare(db,
                "INSERT INTO members(id, hierarchy_id, ordinal, parent_ordinal, depth, member_key, name) "
                "VALUES(?,?,?,?,?,?,?)",
                ctx);
    val.prepare(db, "INSERT INTO member_values(member_id, property_ordinal, value) VALUES(?,?,?)", ctx);
    // Runs on across hierarchies, unlike the ordinal, which starts at 0 in each.
    qint64 memberId = 0;
    for (size_t h = 0; h < cube.hierarchies.size(); ++h) {
        const HierarchyData& hd = cube.hierarchies[h];
        for (size_t m = 0; m < hd.members.size(); ++m) {
            const MemberData& md = hd.members[m];
            mem.reset();
            mem.bind(1, ++memberId);
            mem.bind(2, qint64(h + 1));
            mem.bind(3, qint64(m));
            // The null has to be bound explicitly, or the previous member's parent would stay in
            // the statement.
            if (md.parent < 0)
                mem.bindNull(4);
            else
                mem.bind(4, qint64(md.parent));
            mem.bind(5, qint64(md.depth));
            mem.bind(6, md.key);
            mem.bind(7, md.name);
            mem.step(ctx);
            const std::span<const QString> properties = hd.properties(static_cast<int>(m));
            for (size_t p = 0; p < properties.size(); ++p) {
                // A null value gets no row. Reading starts with all properties null, so a missing
                // row reads back as null.
                if (properties[p].isNull()) continue;
                val.reset();
                val.bind(1, memberId);
                val.bind(2, qint64(p));
                val.bind(3, properties[p]);
                val.step(ctx);
            }
        }
    }

    SqliteStatement meas, calc, cell;
    // Insertion order gives the ids, and with them which column of the vals and present blobs
    // belongs to which measure.
    meas.prepare(db, "INSERT INTO measures(name, function, format, data_type, hidden) VALUES(?,?,?,?,?)", ctx);
    for (const MeasureDef& m : cube.def.measures) {
        meas.reset();
        meas.bind(1, m.name);
        // The enumerator's number goes into the file, so renumbering AggregateFunction would
        // change the meaning of existing files.
        meas.bind(2, qint64(static_cast<int>(m.function)));
        meas.bind(3, m.format);
        meas.bind(4, m.dataType);
        meas.bind(5, qint64(m.hidden ? 1 : 0));
        meas.step(ctx);
    }
    calc.prepare(db, "INSERT INTO calculated_members(name, dimension, expression) VALUES(?,?,?)", ctx);
    for (const CalculatedMemberDef& c : cube.def.calculatedMembers) {
        calc.reset();
        calc.bind(1, c.name);
        calc.bind(2, c.dimension);
        calc.bind(3, c.expression);
        calc.step(ctx);
    }
    cell.prepare(db, "INSERT INTO cell_calculations(name, for_set, formula, condition) VALUES(?,?,?,?)", ctx);
    for (const CellCalculationDef& c : cube.def.cellCalculations) {
        cell.reset();
        cell.bind(1, c.name);
        cell.bind(2, c.forSet);
        cell.bind(3, c.formula);
        cell.bind(4, c.condition);
        cell.step(ctx);
    }

    SqliteStatement facts;
    facts.prepare(db, "INSERT INTO facts(chunk, row_count, members, vals, present) VALUES(?,?,?,?,?)", ctx);
    // Chunks are numbered from 0 without gaps, which lets FactChunks share them out by remainder.
    // 150000 rows make chunks of 65536, 65536 and 18928 rows; a cube without facts writes none.
    // Each fact column must hold factCount entries.
    for (int from = 0, chunk = 0; from < cube.factCount; from += kChunkRows, ++chunk) {
        const int rows = std::min(kChunkRows, cube.factCount - from);
        QByteArray members, values, present;
        // Within a chunk whole columns follow one another. For 3 rows and 2 hierarchies the blob
        // is 24 bytes, and the second hierarchy's members start at byte 12.
        for (const auto& column : cube.factMembers) appendLittleEndian(members, column.data() + from, rows);
        for (const auto& column : cube.factValues) appendLittleEndian(values, column.data() + from, rows);
        // Single bytes have no byte order, so they are appended as they are.
        for (const auto& column : cube.factPresent)
            present.append(reinterpret_cast<const char*>(column.data() + from), rows);
        facts.reset();
        facts.bind(1, qint64(chunk));
        facts.bind(2, qint64(rows));
        facts.bindBlob(3, members.constData(), static_cast<int>(members.size()));
        facts.bindBlob(4, values.constData(), static_cast<int>(values.size()));
        facts.bindBlob(5, present.constData(), static_cast<int>(present.size()));
        facts.step(ctx);
    }
    db.exec("COMMIT", ctx);
}

// One stored chunk of fact rows (a row of the facts table: row_count, members, vals, present),
// checked against the cube's hierarchies and measures.
void decodeChunk(const CubeData& cube, const QString& path, const SqliteStatement& f, FactChunk& out) {
    // The sizes and member indexes are checked before a caller sees the chunk. `cube` needs its
    // hierarchies, members and measures in place, but not prepare().
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    const int measures = static_cast<int>(cube.def.measures.size());
    const int rows = static_cast<int>(f.integer(0));
    // The blobs as SQLite holds them (valid until the next step): they are copied once, into the
    // columns.
    auto blob = [&](int i) {
        // SQLite returns a null pointer for an empty blob, hence the "" that stands in for it.
        const char* data = static_cast<const char*>(sqlite3_column_blob(f.handle(), i));
        // fromRawData does not copy, so these arrays must not be kept beyond this call.
        return QByteArray::fromRawData(data ? data : "", sqlite3_column_bytes(f.handle(), i));
    };
    const QByteArray members = blob(1), values = blob(2), present = blob(3);
    // The sizes must match exactly: 65536 rows and 5 measures need 2621440 bytes of values. The
    // row count is widened before it is multiplied, so that the product is not computed in int.
    if (rows < 0 || members.size() != qsizetype(rows) * 4 * hierarchies || values.size() != qsizetype(rows) * 8 * measures ||
        present.size() != qsizetype(rows) * measures)
        notACubeFile(path);
    // `out` may still hold the previous chunk, so its columns are resized and overwritten. If a
    // member index is refused further down, `out` is left partly filled.
    out.rows = rows;
    out.members.resize(hierarchies);
    out.values.resize(measures);
    out.present.resize(measures);
    for (int h = 0; h < hierarchies; ++h) {
        auto& column = out.members[h];
        column.resize(rows);
        // The result can be ignored, as the size check above has shown that each column lies
        // within the blob.
        readLittleEndian<int32_t>(members, qsizetype(h) * rows * 4, column.data(), rows);
        const int memberCount = static_cast<int>(cube.hierarchies[h].members.size());
        // Each index is checked here, since the fact columns are indexes into the hierarchy's
        // members.
        for (int32_t m : column)
            if (m < 0 || m >= memberCount) notACubeFile(path);
    }
    for (int m = 0; m < measures; ++m) {
        out.values[m].resize(rows);
        readLittleEndian<double>(values, qsizetype(m) * rows * 8, out.values[m].data(), rows);
        // Measure m owns the bytes from m * rows to (m + 1) * rows; with 3 rows, measure 1 takes
        // bytes 3 to 5.
        out.present[m].assign(present.constData() + qsizetype(m) * rows, present.constData() + qsizetype(m + 1) * rows);
    }
}

// `cube` must be new, because the rows are appended to its vectors. prepare() is left to the
// caller; until then the child lists are empty.
void readAll(SqliteDb& db, const QString& path, CubeData& cube, bool withFacts) {
    const QString ctx = QStringLiteral("The cube file %1 cannot be read").arg(path);
    {
        SqliteStatement s;
        QString message;
        // SQLite reads a file only when a statement needs it, so opening proves little, and this
        // is the first real test. tryPrepare is used so that a failed prepare gives the plain "not
        // a cube file" message.
        if (!s.tryPrepare(db, "PRAGMA application_id", &message) || !s.step(ctx) || s.integer(0) != kApplicationId)
            notACubeFile(path);
    }
    QHash<QString, QString> meta;
    {
        SqliteStatement s;
        s.prepare(db, "SELECT key, value FROM cube_meta", ctx);
        while (s.step(ctx)) meta.insert(s.text(0), s.text(1));
    }
    // A missing version converts to 0 and is refused too. This comes before the other tables are
    // read, as another format might lay them out differently.
    if (meta.value(QStringLiteral("format_version")).toInt() != kFormatVersion)
        raiseOlap(QStringLiteral("The cube file %1 has a format this program cannot read").arg(path));
    cube.def.name = meta.value(QStringLiteral("cube_name"));
    cube.info.createCube = meta.value(QStringLiteral("create_cube"));
    cube.info.insertInto = meta.value(QStringLiteral("insert_into"));
    cube.info.created = fromIso(meta.value(QStringLiteral("created")));
    cube.info.updated = fromIso(meta.value(QStringLiteral("updated")));
    cube.info.updatedBy = meta.value(QStringLiteral("updated_by"));
    cube.info.description = meta.value(QStringLiteral("description"));
    // Anything but "1", a missing row included, reads as not write-enabled.
    cube.info.writeEnabled = meta.value(QStringLiteral("write_enabled")) == QLatin1String("1");

    // Structure, by ids in order.
    QHash<qint64, int> dimIndex;
    {
        SqliteStatement s;
        s.prepare(db,
                  "SELECT id, name, dimension_type, parent_child, members_with_data, caption_template, options, "
                  "named_hierarchies FROM dimensions ORDER BY id",
                  ctx);
        while (s.step(ctx)) {
            DimensionDef d;
            d.name = s.text(1);
            d.dimensionType = static_cast<int>(s.integer(2));
            d.parentChild = s.integer(3) != 0;
            d.membersWithData = static_cast<int>(s.integer(4));
            d.dataMemberCaptionTemplate = s.text(5);
            d.options = static_cast<int>(s.integer(6));
            d.hasNamedHierarchies = s.integer(7) != 0;
            // Maps the stored id to the position the dimension is about to take, so ids need not
            // be consecutive.
            dimIndex.insert(s.integer(0), static_cast<int>(cube.def.dimensions.size()));
            cube.def.dimensions.push_back(std::move(d));
        }
    }
    QHash<qint64, int> hierIndex;  // flat
    {
        SqliteStatement s;
        // The order by id gives the flat numbering: the hierarchy read as number h owns column h
        // of the facts.
        s.prepare(db, "SELECT id, dimension_id, name FROM hierarchies ORDER BY id", ctx);
        while (s.step(ctx)) {
            const int d = dimIndex.value(s.integer(1), -1);
            if (d < 0) notACubeFile(path);
            auto& hs = cube.def.dimensions[d].hierarchies;
            hs.push_back(HierarchyDef{s.text(2), {}});
            HierarchyData hd;
            hd.dimension = d;
            // The new definition has been pushed already, so its index is the size less one.
            hd.hierarchy = static_cast<int>(hs.size()) - 1;
            hierIndex.insert(s.integer(0), static_cast<int>(cube.hierarchies.size()));
            cube.hierarchies.push_back(std::move(hd));
        }
    }
    QHash<qint64, LevelDef*> levelById;
    {
        SqliteStatement s;
        // Sorted by depth, each level lands in its hierarchy's vector in the order its members'
        // depth counts.
        s.prepare(db,
                  "SELECT id, hierarchy_id, name, level_type, options, sort_property, hide_rule, root_rule "
                  "FROM levels ORDER BY hierarchy_id, depth",
                  ctx);
        while (s.step(ctx)) {
            const int h = hierIndex.value(s.integer(1), -1);
            if (h < 0) notACubeFile(path);
            LevelDef l;
            l.name = s.text(2);
            l.levelType = static_cast<int>(s.integer(3));
            l.options = static_cast<int>(s.integer(4));
            l.sortProperty = s.text(5);
            l.hideRule = static_cast<int>(s.integer(6));
            l.rootRule = static_cast<int>(s.integer(7));
            const HierarchyData& hd = cube.hierarchies[h];
            cube.def.dimensions[hd.dimension].hierarchies[hd.hierarchy].levels.push_back(std::move(l));
        }
        // Pointers only once every vector has its final size.
        SqliteStatement ids;
        ids.prepare(db, "SELECT id, hierarchy_id, depth FROM levels", ctx);
        while (ids.step(ctx)) {
            // The lookup needs no check, as the loop above has refused levels with an unknown
            // hierarchy.
            const HierarchyData& hd = cube.hierarchies[hierIndex.value(ids.integer(1))];
            auto& levels = cube.def.dimensions[hd.dimension].hierarchies[hd.hierarchy].levels;
            const qint64 depth = ids.integer(2);
            // A gap in the depths is refused here: depths 0, 1 and 3 make three levels, and 3 is
            // not below 3.
            if (depth < 0 || depth >= qint64(levels.size())) notACubeFile(path);
            // The pointers hold only while no level is added. The properties read next go into the
            // levels' own lists and do not move the levels.
            levelById.insert(ids.integer(0), &levels[depth]);
        }
    }
    {
        SqliteStatement s;
        // The order by id makes a property's place in its level equal to the property_ordinal of
        // its values.
        s.prepare(db, "SELECT level_id, name, caption FROM properties ORDER BY id", ctx);
        while (s.step(ctx)) {
            LevelDef* l = levelById.value(s.integer(0), nullptr);
            if (!l) notACubeFile(path);
            l->properties.push_back(PropertyDef{s.text(1), s.text(2)});
        }
    }
    {
        SqliteStatement s;
        // The order must be the one written, since measure m is matched to column m of the vals
        // and present blobs.
        s.prepare(db, "SELECT name, function, format, data_type, hidden FROM measures ORDER BY id", ctx);
        while (s.step(ctx)) {
            MeasureDef m;
            m.name = s.text(0);
            m.function = static_cast<AggregateFunction>(s.integer(1));
            m.format = s.text(2);
            m.dataType = s.text(3);
            m.hidden = s.integer(4) != 0;
            cube.def.measures.push_back(std::move(m));
        }
    }
    {
        SqliteStatement s;
        s.prepare(db, "SELECT name, dimension, expression FROM calculated_members ORDER BY id", ctx);
        while (s.step(ctx)) cube.def.calculatedMembers.push_back(CalculatedMemberDef{s.text(0), s.text(1), s.text(2)});
        SqliteStatement c;
        c.prepare(db, "SELECT name, for_set, formula, condition FROM cell_calculations ORDER BY id", ctx);
        while (c.step(ctx))
            cube.def.cellCalculations.push_back(CellCalculationDef{c.text(0), c.text(1), c.text(2), c.text(3)});
    }

    // Members.
    QHash<qint64, std::pair<int, int>> memberById;  // id -> (hierarchy, ordinal)
    {
        SqliteStatement s;
        s.prepare(db,
                  "SELECT id, hierarchy_id, ordinal, parent_ordinal, depth, member_key, name FROM members "
                  "ORDER BY hierarchy_id, ordinal",
                  ctx);
        while (s.step(ctx)) {
            const int h = hierIndex.value(s.integer(1), -1);
            if (h < 0) notACubeFile(path);
            HierarchyData& hd = cube.hierarchies[h];
            const int ordinal = static_cast<int>(hd.members.size());
            // Ordinals must run 0, 1, 2 without gaps, because parents and fact rows use them
            // directly as indexes into members.
            if (s.integer(2) != ordinal) notACubeFile(path);
            MemberData m;
            m.parent = s.isNull(3) ? -1 : static_cast<int>(s.integer(3));
            m.depth = static_cast<int>(s.integer(4));
            m.key = s.text(5);
            m.name = s.text(6);
            // A parent has to come before its children, as hierarchy order demands; this also
            // rules out a member being its own ancestor.
            if (m.parent >= ordinal) notACubeFile(path);
            const auto& levels = cube.hierarchyDef(h).levels;
            // The depth picks the level, and the level tells how many properties the member has,
            // so it must exist.
            if (m.depth < 0 || m.depth >= static_cast<int>(levels.size())) notACubeFile(path);
            const int properties = static_cast<int>(levels[m.depth].properties.size());
            // Top members are collected here in order. The children of other members are not
            // stored; prepare() derives them from the parents.
            if (m.parent < 0) hd.roots.push_back(ordinal);
            hd.members.push_back(std::move(m));
            // Must follow the push, as addProperties looks the member up by index. If member 0 has
            // 2 properties and member 1 has 3, they start at 0 and 2 in the shared array.
            hd.addProperties(ordinal, properties);
            memberById.insert(s.integer(0), {h, ordinal});
        }
        SqliteStatement v;
        v.prepare(db, "SELECT member_id, property_ordinal, value FROM member_values", ctx);
        while (v.step(ctx)) {
            const auto it = memberById.constFind(v.integer(0));
            if (it == memberById.constEnd()) notACubeFile(path);
            // The span points into the hierarchy's shared array, which no longer grows, as all
            // members have their room by now.
            const std::span<QString> properties = cube.hierarchies[it->first].properties(it->second);
            const qint64 p = v.integer(1);
            // A value beyond the properties of its member's level is skipped, whereas a value for
            // an unknown member makes the file invalid.
            if (p >= 0 && p < qint64(properties.size())) properties[size_t(p)] = v.text(2);
        }
    }

    // Facts.
    const int hierarchies = static_cast<int>(cube.hierarchies.size());
    const int measures = static_cast<int>(cube.def.measures.size());
    // Made even without facts, so that there is a column, if an empty one, for each hierarchy and
    // measure.
    cube.factMembers.assign(hierarchies, {});
    cube.factValues.assign(measures, {});
    cube.factPresent.assign(measures, {});
    // factCount stays 0 here, whatever number of rows the file holds.
    if (!withFacts) return;
    SqliteStatement f;
    f.prepare(db, "SELECT row_count, members, vals, present FROM facts ORDER BY chunk", ctx);
    FactChunk chunk;
    while (f.step(ctx)) {
        // Raises before anything of a bad chunk is appended, so the columns and factCount stay in
        // step.
        decodeChunk(cube, path, f, chunk);
        for (int h = 0; h < hierarchies; ++h)
            cube.factMembers[h].insert(cube.factMembers[h].end(), chunk.members[h].begin(), chunk.members[h].end());
        for (int m = 0; m < measures; ++m) {
            cube.factValues[m].insert(cube.factValues[m].end(), chunk.values[m].begin(), chunk.values[m].end());
            cube.factPresent[m].insert(cube.factPresent[m].end(), chunk.present[m].begin(), chunk.present[m].end());
        }
        cube.factCount += chunk.rows;
    }
}

}  // namespace

// Never overwrites a file: an existing path raises. On return the file's contents have been
// flushed to disk.
void writeCubeFile(const QString& path, const CubeData& cube) {
    if (QFileInfo::exists(path)) raiseOlap(QStringLiteral("The cube file %1 exists already").arg(path));
    {
        SqliteDb db;
        if (!db.open(path, SqliteDb::Mode::ReadWriteCreate))
            raiseOlap(QStringLiteral("The cube file %1 cannot be created").arg(path));
        try {
            writeAll(db, cube);
        } catch (...) {
            // The statements were locals of writeAll and are gone by now, so the database can be
            // closed and then its file removed.
            db.close();
            QFile::remove(path);
            throw;
        }
    }
    // SQLite was told not to sync, so it is done here, once the database is closed. fsync works on
    // the file and not on one descriptor's writes, so a newly opened read-only descriptor will do.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!synced) {
        QFile::remove(path);
        raiseOlap(QStringLiteral("The cube file %1 cannot be written to disk").arg(path));
    }
}

namespace {

// Opens a cube file into `db` and reads it, with its facts or without.
std::shared_ptr<CubeData> openCube(SqliteDb& db, const QString& path, bool withFacts) {
    // Checked first so that a missing file gets its own message; a directory is reported the same
    // way.
    if (!QFileInfo(path).isFile()) raiseOlap(QStringLiteral("The cube file %1 cannot be found").arg(path));
    if (!db.open(path, SqliteDb::Mode::ReadOnly)) notACubeFile(path);
    auto cube = std::make_shared<CubeData>();
    // The prefix compared below must stay word for word the one readAll uses as its context. Other
    // errors, such as that of an unknown format version, pass through unchanged.
    try {
        readAll(db, path, *cube, withFacts);
    } catch (const VtError& e) {
        // A damaged or foreign SQLite file reads as "not a cube file".
        if (e.description().startsWith(QStringLiteral("The cube file %1 cannot be read").arg(path))) notACubeFile(path);
        throw;
    }
    return cube;
}

// Leaves out prepare(), which FactChunks does not need: checking a chunk takes only the member and
// measure counts.
std::shared_ptr<CubeData> openDefinition(SqliteDb& db, const QString& path) { return openCube(db, path, false); }

}  // namespace

std::shared_ptr<const CubeData> CubeData::load(const QString& path) {
    SqliteDb db;
    auto cube = openCube(db, path, true);
    db.close();
    // Has to run before the cube is handed out, since lookups such as children() and depthRanks()
    // rest on what it makes. The file is not needed for it.
    cube->prepare();
    return cube;
}

// Gives the definition and members with empty fact columns and a factCount of 0. Unlike load, it
// returns a cube the caller may change.
std::shared_ptr<CubeData> loadCubeDefinition(const QString& path) {
    SqliteDb db;
    auto cube = openDefinition(db, path);
    db.close();
    cube->prepare();
    return cube;
}

// Members are destroyed in reverse order, so `rows` goes before the `db` it was prepared on; keep
// them declared this way round.
struct FactChunks::State {
    SqliteDb db;
    SqliteStatement rows;
    std::shared_ptr<const CubeData> cube;  // the definition the chunks are checked against
    QString path;
};

// Part 0 of 1 takes in every chunk, as any number leaves remainder 0 when divided by 1.
FactChunks::FactChunks(const QString& path) : FactChunks(path, 0, 1) {}

FactChunks::FactChunks(const QString& path, int part, int parts) : FactChunks(path, nullptr, part, parts) {}

// A given definition spares reading the members again, for instance when several readers share one
// file. It must describe this same file, because the chunks are checked against its member and
// measure counts.
FactChunks::FactChunks(const QString& path, std::shared_ptr<const CubeData> definition, int part, int parts)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    if (definition) {
        if (!QFileInfo(path).isFile()) raiseOlap(QStringLiteral("The cube file %1 cannot be found").arg(path));
        if (!state_->db.open(path, SqliteDb::Mode::ReadOnly)) notACubeFile(path);
        state_->cube = std::move(definition);
    } else {
        state_->cube = openDefinition(state_->db, path);
    }
    const QString ctx = QStringLiteral("The cube file %1 cannot be read").arg(path);
    SqliteStatement count;
    // Counts the rows of the whole file, not just of this part. Without chunks the sum is null,
    // which coalesce turns into 0.
    count.prepare(state_->db, "SELECT coalesce(sum(row_count), 0) FROM facts", ctx);
    if (count.step(ctx)) total_ = count.integer(0);
    // Deals the chunks out in turn: part 1 of 3 gets chunks 1, 4, 7 and so on. Parts 0 to parts -
    // 1 together cover each chunk once; a part outside that range gets none.
    state_->rows.prepare(state_->db, "SELECT row_count, members, vals, present FROM facts WHERE chunk % ?1 = ?2 ORDER BY chunk", ctx);
    // In SQLite a remainder by 0 is null and would match no chunk, so 0 parts are taken as 1.
    state_->rows.bind(1, qint64(std::max(1, parts)));
    state_->rows.bind(2, qint64(part));
}

// Defined here because the destructor of the unique_ptr needs State to be a complete type.
FactChunks::~FactChunks() = default;

// Returns false at the end and leaves `chunk` as it was. The values are copied out of SQLite's
// buffers, so a chunk stays valid after the following call; a damaged one raises.
bool FactChunks::next(FactChunk& chunk) {
    const QString ctx = QStringLiteral("The cube file %1 cannot be read").arg(state_->path);
    if (!state_->rows.step(ctx)) return false;
    decodeChunk(*state_->cube, state_->path, state_->rows, chunk);
    return true;
}

}  // namespace vt::olap
