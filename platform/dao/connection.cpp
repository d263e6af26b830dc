/*
 * Ties one SQLite handle to the rules that depend on it. Column declarations are written and read
 * back as text, table names are looked up in the live schema, and a process-wide count of open
 * recordsets decides whether a table's structure may change. That count is keyed by canonical path
 * and folded table name, so handles that reached one file by different paths see each other.
 * Closing a connection closes the recordsets it still knows of before the handle.
 */
#include "dao/connection.h"

#include "dao/dao_errors.h"
#include "dao/recordset.h"
#include "dao/sql_text.h"
#include "runtime/numtext.h"

#include <QHash>
#include <QRegularExpression>
#include <sqlite3.h>

namespace vt::dao::detail {

namespace {

struct OpenTables {
    // key: canonical file path + "\n" + folded table name; value: owner -> number of recordsets
    QHash<QString, QHash<const void*, int>> byTable;
};

OpenTables& openTables() {
    static OpenTables tables;
    return tables;
}

QString tableKey(const QString& file, const QString& table) {
    return file + QLatin1Char('\n') + foldCase(table);
}

}  // namespace

QString columnDefinition(const ColumnInfo& column) {
    QString type;
    switch (column.type) {
    case 3: type = QStringLiteral("SMALLINT"); break;
    case 4: type = QStringLiteral("INTEGER"); break;
    case 7: type = QStringLiteral("DOUBLE"); break;
    default:
        // Every type other than 3, 4 and 7 is stored as text. A field of size 50 that allows empty
        // text becomes TEXT ZLS(50) COLLATE NOCASE, and columnFromDeclaration reads both facts
        // back from those words.
        type = QStringLiteral("TEXT");
        if (column.allowZeroLength) type += QStringLiteral(" ZLS");
        if (column.size > 0) type += QStringLiteral("(%1)").arg(column.size);
        type += QStringLiteral(" COLLATE NOCASE");
        break;
    }
    return quoteIdentifier(column.name) + QLatin1Char(' ') + type;
}

ColumnInfo columnFromDeclaration(const QString& name, const QString& declaredType) {
    ColumnInfo info;
    info.name = name;
    const QString decl = declaredType.trimmed().toUpper();
    // Text is tested first, and a column declared without a type counts as text too. VARCHAR(20)
    // gives type 10 with size 20; without a number in brackets the size stays 0, for which
    // columnDefinition writes no length.
    if (decl.startsWith(QLatin1String("TEXT")) || decl.contains(QLatin1String("CHAR")) || decl.isEmpty()) {
        info.type = 10;
        info.allowZeroLength = decl.contains(QLatin1String("ZLS"));
        static const QRegularExpression sizeRe(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
        const auto m = sizeRe.match(decl);
        if (m.hasMatch()) info.size = m.captured(1).toInt();
    } else if (decl == QLatin1String("SMALLINT")) {
        // This exact match has to come before the INT test, since SMALLINT contains INT and would
        // otherwise be read as type 4.
        info.type = 3;
    } else if (decl.contains(QLatin1String("INT"))) {
        info.type = 4;
    } else if (decl.contains(QLatin1String("DOUB")) || decl.contains(QLatin1String("REAL")) ||
               decl.contains(QLatin1String("FLOA"))) {
        info.type = 7;
    } else {
        info.type = 10;
    }
    return info;
}

void checkName(const QString& name, const QString& source) {
    bool ok = !name.isEmpty() && name.size() <= 64 && !name.contains(QLatin1Char(']')) &&
              name.at(0) != QLatin1Char(' ');
    for (int i = 0; ok && i < name.size(); ++i) {
        if (name.at(i).unicode() < 32 || name.at(i).unicode() == 127) ok = false;
    }
    if (!ok) raiseDao(daoerr::InvalidName, source, QLatin1Char('"') + name + QLatin1Char('"'));
}

// Members are initialised in the order the class declares them, so hold_ reads path before path_
// moves it away. Declaring path_ ahead of hold_ would hand the hold a moved-from string.
Connection::Connection(sqlite3* db, QString path, QString canonicalPath)
    : db_(db), hold_(path), path_(std::move(path)), canonical_(std::move(canonicalPath)) {}

Connection::~Connection() { close(); }

void Connection::ensureOpen(const QString& source) const {
    if (!db_) raiseDao(daoerr::ObjectClosed, source);
}

int64_t Connection::schemaVersion() const {
    ensureOpen(QStringLiteral("DAO.Database"));
    Statement s(db_, QStringLiteral("PRAGMA schema_version"), QStringLiteral("DAO.Database"));
    const int64_t version = s.step() ? s.columnInt64(0) : 0;
    s.reset();
    return version;
}

std::vector<ColumnInfo> Connection::columns(const QString& table, const QString& source) const {
    ensureOpen(source);
    std::vector<ColumnInfo> result;
    Statement s(db_, QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"), source);
    s.bindText(1, table);
    while (s.step()) result.push_back(columnFromDeclaration(s.columnText(0), s.columnText(1)));
    s.reset();
    // A table has at least one column, so no rows means that the table does not exist.
    if (result.empty()) raiseDao(daoerr::ItemNotFound, source, table);
    return result;
}

QString Connection::tableName(const QString& name) const {
    for (const QString& t : tableNames()) {
        if (equalsNoCase(t, name)) return t;
    }
    return QString();
}

std::vector<QString> Connection::tableNames() const {
    ensureOpen(QStringLiteral("DAO.TableDefs"));
    std::vector<QString> names;
    // The escape makes the underscore literal: sqlite_sequence is left out, while a user table
    // called sqliteX stays in.
    Statement s(db_,
                QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\' ORDER BY rowid"),
                QStringLiteral("DAO.TableDefs"));
    while (s.step()) names.push_back(s.columnText(0));
    s.reset();
    return names;
}

void Connection::ensureNotHeldByOthers(const QString& table, const QString& source) const {
    if (tableHeldByOthers(canonical_, table, this)) raiseDao(daoerr::TableInUse, source, table);
}

void Connection::addRecordset(const std::shared_ptr<Recordset>& rs) {
    std::erase_if(recordsets_, [](const std::weak_ptr<Recordset>& w) { return w.expired(); });
    recordsets_.push_back(rs);
}

void Connection::close() {
    if (!db_) return;
    // The list is moved out so that nothing called from closeQuietly can change it under the loop.
    // Recordsets close while db_ is still set, and the hold goes last, after the handle.
    auto recordsets = std::move(recordsets_);
    for (auto& weak : recordsets) {
        if (auto rs = weak.lock()) rs->closeQuietly();
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
    hold_.release();
}

void registerOpenTable(const QString& file, const QString& table, const void* owner) {
    ++openTables().byTable[tableKey(file, table)][owner];
}

void unregisterOpenTable(const QString& file, const QString& table, const void* owner) {
    auto& tables = openTables().byTable;
    auto it = tables.find(tableKey(file, table));
    if (it == tables.end()) return;
    auto owners = it->find(owner);
    // With two recordsets of one owner the count drops from 2 to 1, then the owner's entry goes,
    // and the table's entry follows once no owner is left. An unregistered owner or table changes
    // nothing.
    if (owners != it->end() && --owners.value() <= 0) it->erase(owners);
    if (it->isEmpty()) tables.erase(it);
}

bool tableHeldByOthers(const QString& file, const QString& table, const void* owner) {
    const auto& tables = openTables().byTable;
    auto it = tables.constFind(tableKey(file, table));
    if (it == tables.constEnd()) return false;
    for (auto o = it->constBegin(); o != it->constEnd(); ++o) {
        if (o.key() != owner && o.value() > 0) return true;
    }
    return false;
}

}  // namespace vt::dao::detail
