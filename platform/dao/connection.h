#pragma once
// Internal state shared by a Database and the table definitions and recordsets made from it: the
// SQLite connection, the file it is on, and a counter that moves on every schema change made
// through it, so that cached field lists know when to read the table again.

#include "dao/sqlite_util.h"
#include "runtime/heldfiles.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace vt::dao {
class Recordset;
}

namespace vt::dao::detail {

// A field as the layer sees it in a table's declaration.
struct ColumnInfo {
    QString name;
    int type = 10;
    int size = 0;
    bool allowZeroLength = false;
};

// The declared column text of a field: "name" TEXT ZLS(255) COLLATE NOCASE, "name" DOUBLE, ...
QString columnDefinition(const ColumnInfo& column);
// The field type, size and zero-length flag read back from a declared type.
ColumnInfo columnFromDeclaration(const QString& name, const QString& declaredType);

// Table and field names: not empty, at most 64 characters, no "]", no control character, not
// starting with a blank. Otherwise error 3125.
void checkName(const QString& name, const QString& source);

class Connection {
public:
    Connection(sqlite3* db, QString path, QString canonicalPath);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db() const { return db_; }
    const QString& path() const { return path_; }
    const QString& canonicalPath() const { return canonical_; }
    bool isClosed() const { return db_ == nullptr; }
    // Raises 3420 when closed.
    void ensureOpen(const QString& source) const;

    // Moves on with every schema change made through this connection (cheap; for recordsets).
    uint64_t schemaGeneration() const { return schemaGeneration_; }
    void schemaChanged() { ++schemaGeneration_; }
    // The file's schema version, which moves on with a schema change made by any handle.
    int64_t schemaVersion() const;

    // The columns of a table in field order; error 3265 when there is no such table.
    std::vector<ColumnInfo> columns(const QString& table, const QString& source) const;
    // The exact stored name of a table (names match without regard to case), or a null text.
    QString tableName(const QString& name) const;
    // User tables in creation order.
    std::vector<QString> tableNames() const;

    // Schema changes on a table are refused (3211) while another handle has a recordset on it.
    void ensureNotHeldByOthers(const QString& table, const QString& source) const;

    void addRecordset(const std::shared_ptr<Recordset>& rs);
    void close();

private:
    sqlite3* db_;
    FileHold hold_;  // while open, the runtime refuses to delete or rename the file
    QString path_;
    QString canonical_;
    uint64_t schemaGeneration_ = 0;
    std::vector<std::weak_ptr<Recordset>> recordsets_;
};

// The process-wide list of open recordsets by file and table, for the schema-change rule.
void registerOpenTable(const QString& file, const QString& table, const void* owner);
void unregisterOpenTable(const QString& file, const QString& table, const void* owner);
bool tableHeldByOthers(const QString& file, const QString& table, const void* owner);

}  // namespace vt::dao::detail
