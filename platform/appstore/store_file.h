#pragma once
// The store file: an SQLite database of our own, marked by its application id, with one table of
// items. Internal to the application store.

#include "dao/sqlite_util.h"

#include <QString>
#include <optional>

struct sqlite3;

namespace vt::appstore {

class StoreFile {
public:
    // The store at the path (found whatever the letter case of its name), or nothing when the path
    // is empty or no file is there. Error 321 when the file is not a store.
    static std::optional<StoreFile> openExisting(const QString& path);
    // Makes a new, empty store at the path; 76 when its folder is missing.
    static void create(const QString& path);

    StoreFile(StoreFile&& other) noexcept;
    StoreFile& operator=(StoreFile&&) = delete;
    StoreFile(const StoreFile&) = delete;
    ~StoreFile();

    sqlite3* db() const { return db_; }
    const QString& path() const { return path_; }
    // One transaction per operation: a write transaction takes the file's write lock at once.
    void begin(bool write);
    void commit();

private:
    StoreFile(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}
    sqlite3* db_ = nullptr;
    QString path_;
    bool inTransaction_ = false;
};

// Error 321 with a description naming the file.
[[noreturn]] void raiseNotAStore(const QString& path);

}  // namespace vt::appstore
