/*
 * Writes records into the "Fact" table of an SQLite database inside one transaction, either as new
 * rows or onto the oldest row with the same members. write() asks plan() for the statements that
 * fit the record's columns and mode, finds the row, then inserts or updates. Overwrite mode finds
 * rows through an index made for the load; the other modes look up a record's conditions by hashes
 * held in memory, which insert() keeps up to date. The calls go open(), begin(), write(), then
 * commit() or rollback(); close() rolls back what was not committed.
 */
#include "fact_writer.h"

#include "rebuild_mark.h"

#include "dao/sqlite_util.h"
#include "runtime/error.h"

#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace vt::dataimport {

using dao::detail::Statement;

namespace {

const QString kSource = QStringLiteral("FactWriter");
const QString kFact = QStringLiteral("\"Fact\"");

QString joinKey(const QStringList& parts) { return parts.join(QChar(0x1f)); }

// The look-up key of a row: a 64-bit hash of its condition members as "Fact" compares them (ASCII
// letters without regard to case, as COLLATE NOCASE does). Rows with equal members have equal keys;
// the members themselves are compared as well, so a shared key never joins two rows.
struct KeyHash {
    uint64_t h = 1469598103934665603ull;
    void byte(unsigned char c) {
        h ^= c;
        h *= 1099511628211ull;
    }
    void text(const unsigned char* p, int n) {
        for (int i = 0; i < n; ++i) byte(p[i] >= 'A' && p[i] <= 'Z' ? static_cast<unsigned char>(p[i] + 32) : p[i]);
        // The end mark keeps the borders between members in the hash: "ab","c" feeds it other
        // bytes than "a","bc".
        byte(0x1f);
    }
    int64_t value() const { return static_cast<int64_t>(h); }
};

void loadKey(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    KeyHash k;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            // A NULL gets the byte 0xff, which valid UTF-8 never holds, so it does not hash as an
            // empty text. keyOfColumns() gives no key at all for such a row.
            k.byte(0xff);
            k.byte(0x1f);
            continue;
        }
        const unsigned char* t = sqlite3_value_text(argv[i]);
        k.text(t, sqlite3_value_bytes(argv[i]));
    }
    sqlite3_result_int64(ctx, k.value());
}

// Must feed the hash the same bytes as loadKey() and keyOfColumns(), since write() looks for this
// key among the ones they made. utf8 may hold more entries than count: the scanned members stand
// after the conditions and stay out of the key.
int64_t keyOf(const std::vector<QByteArray>& utf8, size_t count) {
    KeyHash k;
    for (size_t i = 0; i < count; ++i)
        k.text(reinterpret_cast<const unsigned char*>(utf8[i].constData()), static_cast<int>(utf8[i].size()));
    return k.value();
}

// Text to UTF-8 in a buffer that keeps its storage from one record to the next.
void toUtf8Into(const QString& text, QByteArray& out) {
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i)
        if (p[i].unicode() >= 0x80) {
            out = text.toUtf8();
            return;
        }
    out.resize(n);
    char* d = out.data();
    for (qsizetype i = 0; i < n; ++i) d[i] = static_cast<char>(p[i].unicode());
}

// The key of the row a statement stands on, from its columns [from, from + count); nothing when one
// of them is NULL (such a row never matches a member).
std::optional<int64_t> keyOfColumns(sqlite3_stmt* s, int from, int count) {
    KeyHash k;
    for (int i = from; i < from + count; ++i) {
        if (sqlite3_column_type(s, i) == SQLITE_NULL) return std::nullopt;
        const unsigned char* t = sqlite3_column_text(s, i);
        k.text(t, sqlite3_column_bytes(s, i));
    }
    return k.value();
}

// SQLite uses an index on an expression only for a query that repeats that expression, so
// ensureIndex() and plan() both take the text from here, with the columns in the same order.
QString keyExpression(const std::vector<FactRecord::Dim>& dims) {
    QStringList quoted;
    for (const auto& d : dims) quoted << quoteName(d.column);
    return QStringLiteral("vt_load_key(") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

}  // namespace

QString quoteName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

FactWriter::FactWriter() = default;

FactWriter::~FactWriter() { close(); }

bool FactWriter::open(const QString& path) {
    close();
    error_.clear();
    openFailure_.reset();
    if (!QFileInfo(path).isFile()) {
        error_ = QStringLiteral("The file does not exist.");
        return false;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        error_ = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, dao::detail::kBusyTimeoutMs);
    // The key of the load's own index; the index is dropped before the commit, so the file never
    // depends on the function.
    sqlite3_create_function_v2(db, "vt_load_key", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, loadKey, nullptr, nullptr,
                               nullptr);
    // A page cache of a fixed size (16 MB) keeps the index of a long load in memory.
    sqlite3_exec(db, "PRAGMA cache_size=-16384", nullptr, nullptr, nullptr);
    db_ = db;
    // The file must be a database holding "Fact".
    try {
        // For a table that is not there this gives no rows instead of an error; a file that is no
        // database ends in the catch below, which keeps the error in openFailure_.
        Statement cols(db_, QStringLiteral("SELECT name FROM pragma_table_info('Fact')"), kSource);
        while (cols.step()) columns_ << cols.columnText(0);
        cols.reset();
    } catch (const VtError& e) {
        error_ = e.description();
        openFailure_ = e;
    }
    if (columns_.isEmpty()) {
        if (error_.isEmpty()) error_ = QStringLiteral("The database has no table \"Fact\".");
        close();
        return false;
    }
    return true;
}

// Prepares each SQL text once and keeps it until close(). The Statement sits behind a shared
// pointer, so its address holds while the cache grows, and plans and key rows can store plain
// pointers to it.
Statement& FactWriter::statement(const QString& sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) it = statements_.insert(sql, std::make_shared<Statement>(db_, sql, kSource));
    return **it;
}

void FactWriter::begin() {
    statement(QStringLiteral("BEGIN IMMEDIATE")).exec();
    inTransaction_ = true;
}

int64_t FactWriter::clear() {
    Statement& count = statement(QStringLiteral("SELECT count(*) FROM ") + kFact);
    count.step();
    const int64_t n = count.columnInt64(0);
    count.reset();
    statement(QStringLiteral("DELETE FROM ") + kFact).exec();
    // The row numbers kept in memory belong to deleted rows now, and SQLite may give them out
    // again. The lists are emptied but the KeyRows objects stay, as plans hold pointers to them.
    for (const auto& k : keyRows_) {
        k->first.clear();
        k->more.clear();
    }
    return n;
}

void FactWriter::ensureIndex(const std::vector<FactRecord::Dim>& conditions) {
    if (conditions.empty()) return;
    QStringList cols;
    for (const auto& c : conditions) cols << c.column;
    const QString key = joinKey(cols);
    if (indexes_.contains(key)) return;
    const QString name = QStringLiteral("vt_load_%1").arg(indexes_.size() + 1);
    Statement(db_, QStringLiteral("CREATE INDEX ") + quoteName(name) + QStringLiteral(" ON ") + kFact + QLatin1Char('(') +
                       keyExpression(conditions) + QLatin1Char(')'),
              kSource)
        .exec();
    indexes_.insert(key, name);
}

void FactWriter::KeyRows::add(int64_t key, int64_t rowid) {
    if (first.insert(key, rowid)) return;
    int64_t& oldest = *first.find(key);
    // The lower row number stays in first and the other goes into the sorted list: with 7 in
    // first, adding 3 leaves 3 there and puts 7 into more.
    if (rowid < oldest) std::swap(rowid, oldest);
    std::vector<int64_t>& later = more[key];
    later.insert(std::lower_bound(later.begin(), later.end(), rowid), rowid);
}

// Finds the lists for these columns in this order, or builds them with one pass over the table.
// After that pass they learn only what noteRow() adds, so each insert has to be reported to it.
FactWriter::KeyRows& FactWriter::keyRows(const std::vector<FactRecord::Dim>& conditions) {
    for (const auto& k : keyRows_) {
        bool same = k->columns.size() == conditions.size();
        for (size_t i = 0; same && i < conditions.size(); ++i) same = k->columns[i] == conditions[i].column;
        if (same) return *k;
    }
    auto k = std::make_unique<KeyRows>();
    QStringList quoted, where{QStringLiteral("rowid=?")};
    for (const auto& c : conditions) {
        k->columns.push_back(c.column);
        quoted << quoteName(c.column);
        where << quoteName(c.column) + QStringLiteral("=?");
    }
    const QString list = quoted.join(QLatin1Char(','));
    {
        Statement scan(db_, QStringLiteral("SELECT rowid,") + list + QStringLiteral(" FROM ") + kFact + QStringLiteral(" ORDER BY rowid"),
                       kSource);
        const int n = static_cast<int>(conditions.size());
        while (scan.step())
            if (const auto key = keyOfColumns(scan.handle(), 1, n)) k->add(*key, sqlite3_column_int64(scan.handle(), 0));
        scan.reset();
    }
    // Looks at one row by its number and lets SQLite compare the members, so the collation of the
    // columns decides and not the hash.
    k->check = &statement(QStringLiteral("SELECT 1 FROM ") + kFact + QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")));
    k->read = &statement(QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + kFact + QStringLiteral(" WHERE rowid=?"));
    keyRows_.push_back(std::move(k));
    return *keyRows_.back();
}

// Checks against the record in utf8_, whose first entries have to be the conditions in the order
// of k.columns; write() fills it before the search. The bytes are bound without a copy, so utf8_
// must not change until the step is done.
bool FactWriter::rowHolds(KeyRows& k, int64_t rowid) {
    Statement& check = *k.check;
    check.bindInt64(1, rowid);
    for (size_t i = 0; i < k.columns.size(); ++i)
        check.bindUtf8NoCopy(static_cast<int>(i) + 2, utf8_[i].constData(), static_cast<int>(utf8_[i].size()));
    const bool holds = check.step();
    check.reset();
    return holds;
}

std::optional<int64_t> FactWriter::oldestMatch(KeyRows& k, int64_t key) {
    const int64_t* oldest = k.first.find(key);
    if (!oldest) return std::nullopt;
    if (rowHolds(k, *oldest)) return *oldest;
    // Rows whose members differ and share a key, or that "Fact" compares apart.
    const auto later = k.more.find(key);
    if (later == k.more.end()) return std::nullopt;
    for (const int64_t rowid : later->second)
        if (rowHolds(k, rowid)) return rowid;
    return std::nullopt;
}

void FactWriter::noteRow(const FactRecord& r, int64_t rowid) {
    // Each set of lists must learn of the new row, whatever columns it is kept for; otherwise a
    // later record with the same members would miss it and get a second row.
    for (const auto& k : keyRows_) {
        // The usual case: the record's conditions are the table's columns, in its order.
        bool same = k->columns.size() == r.conditions.size();
        for (size_t i = 0; same && i < r.conditions.size(); ++i) same = k->columns[i] == r.conditions[i].column;
        if (same) {
            k->add(keyOf(utf8_, r.conditions.size()), rowid);
            continue;
        }
        // Otherwise the row as stored tells its members.
        Statement& read = *k->read;
        read.bindInt64(1, rowid);
        if (read.step())
            if (const auto key = keyOfColumns(read.handle(), 0, static_cast<int>(k->columns.size()))) k->add(*key, rowid);
        read.reset();
    }
}

void FactWriter::dropIndexes() {
    // The plans go too, since a plan made in overwrite mode counts on its index; the next write()
    // builds a new plan and with it the index.
    lastPlan_ = nullptr;
    plans_.clear();
    keyRows_.clear();
    for (const QString& name : std::as_const(indexes_))
        Statement(db_, QStringLiteral("DROP INDEX IF EXISTS ") + quoteName(name), kSource).exec();
    indexes_.clear();
}

bool FactWriter::Shape::matches(const FactRecord& r, LoadMode m) const {
    if (m != mode || r.conditions.size() != conditions.size() || r.scanned.size() != scanned.size() ||
        r.measures.size() != measures.size())
        return false;
    for (size_t i = 0; i < conditions.size(); ++i)
        if (r.conditions[i].column != conditions[i]) return false;
    for (size_t i = 0; i < scanned.size(); ++i)
        if (r.scanned[i].column != scanned[i]) return false;
    // Whether a measure has a value is part of the shape, as a measure without one is left out of
    // the SQL text.
    for (size_t i = 0; i < measures.size(); ++i)
        if (r.measures[i].column != measures[i] || r.measures[i].value.has_value() != valued[i]) return false;
    return true;
}

const FactWriter::Plan& FactWriter::plan(const FactRecord& r, LoadMode mode) {
    if (lastPlan_ && lastShape_.matches(r, mode)) return *lastPlan_;
    Shape shape;
    shape.mode = mode;
    QStringList key{QString::number(static_cast<int>(mode))};
    for (const auto& d : r.conditions) shape.conditions.push_back(d.column);
    for (const auto& d : r.scanned) shape.scanned.push_back(d.column);
    for (const auto& m : r.measures) {
        shape.measures.push_back(m.column);
        shape.valued.push_back(m.value.has_value());
    }
    key << QStringList(shape.conditions.begin(), shape.conditions.end()).join(QChar(0x1e))
        << QStringList(shape.scanned.begin(), shape.scanned.end()).join(QChar(0x1e));
    for (size_t i = 0; i < shape.measures.size(); ++i)
        key << shape.measures[i] + (shape.valued[i] ? QStringLiteral("+") : QStringLiteral("-"));
    const QString k = joinKey(key);
    auto it = plans_.find(k);
    if (it == plans_.end()) {
        Plan p;
        const bool overwrite = mode == LoadMode::Overwrite;
        if (overwrite) ensureIndex(r.conditions);
        QStringList cols, marks, where, sets, zeros;
        for (const auto* group : {&r.conditions, &r.scanned})
            for (const auto& d : *group) cols << quoteName(d.column);
        for (const auto& m : r.measures)
            if (m.value) cols << quoteName(m.column);
        for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        p.insert = &statement(QStringLiteral("INSERT INTO ") + kFact + QLatin1Char('(') + cols.join(QLatin1Char(',')) +
                              QStringLiteral(") VALUES(") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
        // Outside overwrite mode a record with scanned fields always makes a row of its own.
        p.insertOnly = !overwrite && !r.scanned.empty();
        // Used in the modes that add to one row, which need only the oldest match; overwrite mode
        // needs every match and takes the index.
        if (!overwrite && !p.insertOnly && !r.conditions.empty()) p.rows = &keyRows(r.conditions);
        // Key, conditions, scanned fields is also the order in which bindWhere in write() fills
        // the marks. The key narrows the search through the index and the members then settle it.
        if (!r.conditions.empty()) where << keyExpression(r.conditions) + QStringLiteral("=?");
        for (const auto& d : r.conditions) where << quoteName(d.column) + QStringLiteral("=?");
        if (overwrite)
            for (const auto& d : r.scanned) where << quoteName(d.column) + QStringLiteral("=?");
        p.whereCount = static_cast<int>(where.size());
        const QString whereText = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        // Found through the index; the first row is the oldest.
        if (overwrite || r.conditions.empty())
            p.find = &statement((overwrite ? QStringLiteral("SELECT rowid FROM ") : QStringLiteral("SELECT min(rowid) FROM ")) +
                            kFact + whereText);
        // A sum or difference that leaves the doubles (infinity, or nothing for infinity less
        // infinity) changes no column of the row: the update finds no row and the record is refused.
        QStringList finite;
        int value = 0;
        for (const auto& m : r.measures) {
            if (!m.value) continue;
            const QString c = quoteName(m.column);
            // The marks are numbered because a sum uses its value twice, in SET and in WHERE. With
            // two values they are ?1 and ?2, and the row number becomes ?3.
            const QString mark = QStringLiteral("?") + QString::number(++value);
            zeros << c + QStringLiteral("=0");
            switch (mode) {
            case LoadMode::Append:
            case LoadMode::Reverse: {
                const QString result = QStringLiteral("coalesce(") + c + QStringLiteral(",0)") +
                                       (mode == LoadMode::Append ? QStringLiteral("+") : QStringLiteral("-")) + mark;
                sets << c + QLatin1Char('=') + result;
                // SQLite reads 9e999 as infinity. A stored 1e308 plus 1e308 goes past the largest
                // double, about 1.8e308, so the test fails and the row keeps 1e308.
                finite << QStringLiteral("abs(") + result + QStringLiteral(")<9e999");
                break;
            }
            default: sets << c + QLatin1Char('=') + mark; break;
            }
        }
        if (!sets.isEmpty()) {
            finite.prepend(QStringLiteral("rowid=?") + QString::number(value + 1));
            p.update = &statement(QStringLiteral("UPDATE ") + kFact + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                                  QStringLiteral(" WHERE ") + finite.join(QStringLiteral(" AND ")));
            // In overwrite mode every other matching row gives up the values the record brings.
            if (overwrite)
                p.zero = &statement(QStringLiteral("UPDATE ") + kFact + QStringLiteral(" SET ") + zeros.join(QLatin1Char(',')) +
                                    whereText + (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
                                    QStringLiteral("rowid<>?"));
        }
        it = plans_.insert(k, p);
    }
    lastShape_ = std::move(shape);
    // Points to an entry of plans_. Each call that adds an entry passes here again, and whatever
    // empties plans_ clears the pointer first.
    lastPlan_ = &*it;
    return *it;
}

void FactWriter::insert(const FactRecord& r, LoadMode mode, Statement& ins) {
    int p = 1;
    for (const QByteArray& u : utf8_) ins.bindUtf8NoCopy(p++, u.constData(), static_cast<int>(u.size()));
    // A new row holds the value as the mode gives it against an empty field.
    const double sign = mode == LoadMode::Reverse ? -1.0 : 1.0;
    for (const auto& m : r.measures)
        if (m.value) ins.bindDouble(p++, sign * *m.value);
    ins.exec();
    if (!keyRows_.empty()) noteRow(r, sqlite3_last_insert_rowid(db_));
}

QString tooLargeText() {
    return QStringLiteral("The value added to the one already loaded gives a number too large to be stored.");
}

bool FactWriter::write(const FactRecord& r, LoadMode mode) {
    const Plan& p = plan(r, mode);
    utf8_.resize(r.conditions.size() + r.scanned.size());
    {
        size_t u = 0;
        for (const auto* group : {&r.conditions, &r.scanned})
            for (const auto& d : *group) toUtf8Into(d.member, utf8_[u++]);
    }
    if (p.insertOnly) {
        insert(r, mode, *p.insert);
        return true;
    }
    const bool overwrite = mode == LoadMode::Overwrite;
    const int64_t key = r.conditions.empty() ? 0 : keyOf(utf8_, r.conditions.size());
    auto bindWhere = [&](Statement& s) {
        int i = 1;
        if (!r.conditions.empty()) s.bindInt64(i++, key);
        const size_t members = r.conditions.size() + (overwrite ? r.scanned.size() : 0);
        for (size_t m = 0; m < members; ++m) s.bindUtf8NoCopy(i++, utf8_[m].constData(), static_cast<int>(utf8_[m].size()));
        return i;
    };
    rowids_.clear();
    if (p.rows) {
        if (const auto oldest = oldestMatch(*p.rows, key)) rowids_.push_back(*oldest);
    } else {
        Statement& find = *p.find;
        bindWhere(find);
        // The row numbers are collected and the query reset before anything is changed, so no
        // update runs under an open search. A NULL comes from min(rowid) on an empty table.
        while (find.step())
            if (!find.column(0).isNull()) rowids_.push_back(find.columnInt64(0));
        find.reset();
    }
    if (rowids_.empty()) {
        insert(r, mode, *p.insert);
        return true;
    }
    if (!p.update) return true;
    // With rows 4, 9 and 12 matching in overwrite mode, row 4 takes the values and the same
    // measures of 9 and 12 are set to 0, so the matching rows add up to what the record says.
    const int64_t first = *std::min_element(rowids_.begin(), rowids_.end());
    if (p.zero && rowids_.size() > 1) {
        const int next = bindWhere(*p.zero);
        p.zero->bindInt64(next, first);
        p.zero->exec();
    }
    int i = 1;
    for (const auto& m : r.measures)
        if (m.value) p.update->bindDouble(i++, *m.value);
    p.update->bindInt64(i, first);
    p.update->exec();
    // No changed row means that the finite test refused the result; the caller gets false and the
    // stored values stand.
    return sqlite3_changes(db_) > 0;
}

// The columns are taken by position: name, caption, parent when there are more than three, then
// the order number. A table of three columns has no place for parentName, which is then ignored.
void FactWriter::addMemberRow(const QString& table, const QString& name, const QString& caption, const QString& parentName) {
    QStringList cols;
    {
        Statement info(db_, QStringLiteral("SELECT name FROM pragma_table_info(?)"), kSource);
        info.bindText(1, table);
        while (info.step()) cols << info.columnText(0);
        info.reset();
    }
    if (cols.size() < 3) raiseError(3265, QStringLiteral("The hierarchy table \"") + table + QStringLiteral("\" is missing."));
    Statement count(db_, QStringLiteral("SELECT count(*) FROM ") + quoteName(table), kSource);
    count.step();
    const int64_t order = count.columnInt64(0) + 1;
    count.reset();
    QStringList names{quoteName(cols[0]), quoteName(cols[1])};
    if (cols.size() > 3) names << quoteName(cols[2]);
    names << quoteName(cols.size() > 3 ? cols[3] : cols[2]);
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    Statement ins(db_, QStringLiteral("INSERT INTO ") + quoteName(table) + QLatin1Char('(') + names.join(QLatin1Char(',')) +
                           QStringLiteral(") VALUES(") + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                  kSource);
    int p = 1;
    ins.bindText(p++, name);
    ins.bindText(p++, caption);
    if (cols.size() > 3) ins.bindText(p++, parentName);
    ins.bindInt64(p, order);
    ins.exec();
}

void FactWriter::markRebuild(const QByteArray& definition) {
    const QString table = quoteName(kRebuildMarkTable);
    // The table is emptied before the insert, so it holds the latest definition alone. Called
    // between begin() and commit(), the mark is kept or undone together with the rows.
    statement(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (\"Cube Definition\" TEXT)")).exec();
    statement(QStringLiteral("DELETE FROM ") + table).exec();
    Statement& add = statement(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" VALUES (?)"));
    add.bindText(1, QString::fromLatin1(definition.toBase64()));
    add.exec();
}

void FactWriter::commit() {
    if (!inTransaction_) return;
    // The indexes are dropped inside the transaction, so the drop and the rows reach the file
    // together. If COMMIT throws, inTransaction_ stays true and rollback() can still undo the
    // load.
    dropIndexes();
    statement(QStringLiteral("COMMIT")).exec();
    inTransaction_ = false;
}

void FactWriter::rollback() {
    if (!db_ || !inTransaction_) return;
    inTransaction_ = false;
    // Only the names are forgotten here: the rollback itself takes the indexes out of the file, as
    // they were created in the same transaction.
    indexes_.clear();
    lastPlan_ = nullptr;
    plans_.clear();
    keyRows_.clear();
    // SQLite may have ended the transaction itself after a serious error, such as a full disk; the
    // autocommit flag tells whether one is still open to roll back.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void FactWriter::close() {
    if (!db_) return;
    rollback();
    lastPlan_ = nullptr;
    plans_.clear();
    keyRows_.clear();
    // sqlite3_close refuses a connection that still has prepared statements, so the cache goes
    // first, and before it the plans and key rows that point into it. error_ is left as it is, for
    // open() closes on failure before its caller reads the text.
    statements_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    columns_.clear();
    indexes_.clear();
}

}  // namespace vt::dataimport
