#include "fact_writer.h"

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
    db_ = db;
    // The file must be a database holding "Fact".
    try {
        Statement cols(db_, QStringLiteral("SELECT name FROM pragma_table_info('Fact')"), kSource);
        while (cols.step()) columns_ << cols.columnText(0);
        cols.reset();
    } catch (const VtError& e) {
        error_ = e.description();
    }
    if (columns_.isEmpty()) {
        if (error_.isEmpty()) error_ = QStringLiteral("The database has no table \"Fact\".");
        close();
        return false;
    }
    return true;
}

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
    return n;
}

void FactWriter::ensureIndex(const std::vector<FactRecord::Dim>& conditions) {
    if (conditions.empty()) return;
    QStringList cols;
    for (const auto& c : conditions) cols << c.column;
    const QString key = joinKey(cols);
    if (indexes_.contains(key)) return;
    const QString name = QStringLiteral("vt_load_%1").arg(indexes_.size() + 1);
    QStringList quoted;
    for (const QString& c : cols) quoted << quoteName(c);
    Statement(db_, QStringLiteral("CREATE INDEX ") + quoteName(name) + QStringLiteral(" ON ") + kFact +
                       QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')'),
              kSource)
        .exec();
    indexes_.insert(key, name);
}

void FactWriter::dropIndexes() {
    for (const QString& name : std::as_const(indexes_))
        Statement(db_, QStringLiteral("DROP INDEX IF EXISTS ") + quoteName(name), kSource).exec();
    indexes_.clear();
}

void FactWriter::insert(const FactRecord& r) {
    QStringList cols, marks;
    for (const auto* group : {&r.conditions, &r.scanned})
        for (const auto& d : *group) cols << quoteName(d.column);
    for (const auto& m : r.measures)
        if (m.value) cols << quoteName(m.column);
    for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
    Statement& ins = statement(QStringLiteral("INSERT INTO ") + kFact + QLatin1Char('(') + cols.join(QLatin1Char(',')) +
                               QStringLiteral(") VALUES(") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    int p = 1;
    for (const auto* group : {&r.conditions, &r.scanned})
        for (const auto& d : *group) ins.bindText(p++, d.member);
    // A new row holds the value as the mode gives it against an empty field.
    for (const auto& m : r.measures)
        if (m.value) ins.bindDouble(p++, *m.value);
    ins.exec();
}

void FactWriter::write(const FactRecord& r, LoadMode mode) {
    ensureIndex(r.conditions);
    const bool overwrite = mode == LoadMode::Overwrite;
    // The rows the record speaks of: by its conditions, and in overwrite mode its scanned fields too.
    if (!overwrite && !r.scanned.empty()) {
        FactRecord neg = r;
        if (mode == LoadMode::Reverse)
            for (auto& m : neg.measures)
                if (m.value) m.value = -*m.value;
        insert(neg);
        return;
    }
    QStringList where;
    for (const auto& d : r.conditions) where << quoteName(d.column) + QStringLiteral("=?");
    if (overwrite)
        for (const auto& d : r.scanned) where << quoteName(d.column) + QStringLiteral("=?");
    const QString whereText = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    auto bindWhere = [&](Statement& s, int from) {
        int p = from;
        for (const auto& d : r.conditions) s.bindText(p++, d.member);
        if (overwrite)
            for (const auto& d : r.scanned) s.bindText(p++, d.member);
        return p;
    };

    // Found through the index; the first row is the oldest.
    Statement& find = statement((overwrite ? QStringLiteral("SELECT rowid FROM ") : QStringLiteral("SELECT min(rowid) FROM ")) +
                                kFact + whereText);
    bindWhere(find, 1);
    rowids_.clear();
    while (find.step())
        if (find.column(0).isNull() == false) rowids_.push_back(find.columnInt64(0));
    find.reset();
    std::sort(rowids_.begin(), rowids_.end());

    if (rowids_.empty()) {
        FactRecord neg = r;
        if (mode == LoadMode::Reverse)
            for (auto& m : neg.measures)
                if (m.value) m.value = -*m.value;
        insert(neg);
        return;
    }

    QStringList sets;
    for (const auto& m : r.measures) {
        if (!m.value) continue;
        const QString c = quoteName(m.column);
        switch (mode) {
        case LoadMode::Append: sets << c + QStringLiteral("=coalesce(") + c + QStringLiteral(",0)+?"); break;
        case LoadMode::Reverse: sets << c + QStringLiteral("=coalesce(") + c + QStringLiteral(",0)-?"); break;
        default: sets << c + QStringLiteral("=?"); break;
        }
    }
    if (sets.isEmpty()) return;

    if (overwrite && rowids_.size() > 1) {
        // Every other matching row gives up the values the record brings.
        QStringList zeros;
        for (const auto& m : r.measures)
            if (m.value) zeros << quoteName(m.column) + QStringLiteral("=0");
        Statement& z = statement(QStringLiteral("UPDATE ") + kFact + QStringLiteral(" SET ") + zeros.join(QLatin1Char(',')) +
                                 whereText + (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
                                 QStringLiteral("rowid<>?"));
        const int p = bindWhere(z, 1);
        z.bindInt64(p, rowids_.front());
        z.exec();
    }

    Statement& up = statement(QStringLiteral("UPDATE ") + kFact + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                              QStringLiteral(" WHERE rowid=?"));
    int p = 1;
    for (const auto& m : r.measures)
        if (m.value) up.bindDouble(p++, *m.value);
    up.bindInt64(p, rowids_.front());
    up.exec();
}

void FactWriter::commit() {
    if (!inTransaction_) return;
    dropIndexes();
    statement(QStringLiteral("COMMIT")).exec();
    inTransaction_ = false;
}

void FactWriter::rollback() {
    if (!db_ || !inTransaction_) return;
    inTransaction_ = false;
    indexes_.clear();
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void FactWriter::close() {
    if (!db_) return;
    rollback();
    statements_.clear();
    sqlite3_close(db_);
    db_ = nullptr;
    columns_.clear();
    indexes_.clear();
}

}  // namespace vt::dataimport
