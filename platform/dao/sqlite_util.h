#pragma once
// Internal helpers of the database layer around SQLite's C interface: one connection per open
// database, short prepared statements that are reset after every use (so no handle ever keeps a
// lock between calls), and the mapping of SQLite's result codes onto the layer's error numbers.

#include "runtime/variant.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vt::dao::detail {

// How long a handle waits for another one that is writing, before the call fails.
constexpr int kBusyTimeoutMs = 5000;

// The layer's error number for an SQLite result code.
int32_t errorNumberFor(int resultCode);
// Raises the layer's error for a failing SQLite call on the given connection.
[[noreturn]] void raiseSqlite(sqlite3* db, int resultCode, const QString& source, const QString& detail = QString());

// One prepared statement. Every step sequence ends with reset(), which also clears the bindings.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql, const QString& source);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;

    bool isPrepared() const { return stmt_ != nullptr; }
    void finalize();

    // Binds a value by 1-based position: Null and Empty as NULL, numbers as numbers, text as text.
    void bind(int position, const Variant& value);
    void bindText(int position, const QString& text);
    // Binds UTF-8 bytes without copying them: they must stay unchanged until the statement's reset.
    void bindUtf8NoCopy(int position, const char* utf8, int bytes);
    void bindInt64(int position, int64_t value);
    void bindDouble(int position, double value);
    void bindNull(int position);

    // One step: true while a row is there. Failures raise; the statement is reset first.
    bool step();
    // Runs to the end (for statements without rows).
    void exec();
    void reset();

    int columnCount() const;
    Variant column(int index) const;  // 0-based; Null, Long (or Double when it does not fit), Double or String
    QString columnText(int index) const;
    int64_t columnInt64(int index) const;
    // The SQLite handle, for callers that read columns in bulk.
    sqlite3_stmt* handle() const { return stmt_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    QString source_;
};

// Runs one statement without parameters or rows.
void execute(sqlite3* db, const QString& sql, const QString& source);

}  // namespace vt::dao::detail
