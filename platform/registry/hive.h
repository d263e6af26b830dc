#pragma once
// One registry file: a SQLite database holding a tree of keys and their values. Used by
// registry.cpp only. Every call answers a registry status; a file that does not exist yet reads
// as a hive with an empty root key and is created by the first write.

#include "registry/registry.h"

#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

namespace vt::reg {

class Hive {
public:
    static constexpr int64_t RootId = 1;

    explicit Hive(QString file);
    ~Hive();
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;

    const QString& file() const { return file_; }

    int32_t findKey(const QStringList& parts, int64_t& id);
    int32_t ensureKey(const QStringList& parts, int64_t& id, bool& created);
    int32_t getValue(int64_t key, const QString& name, uint32_t& type, QByteArray& data);
    int32_t putValue(int64_t key, const QString& name, uint32_t type, const QByteArray& data);
    int32_t removeValue(int64_t key, const QString& name);
    int32_t removeKey(int64_t parent, const QString& name);
    int32_t subkeyAt(int64_t key, uint32_t index, QString& name);
    int32_t valueAt(int64_t key, uint32_t index, QString& name, uint32_t& type, QByteArray* data);

    void disconnect();

private:
    enum class State { Open, Absent };
    // Opens the file; with `create`, makes it (and its folder) when missing. Answers 0 with
    // `state` Absent when the file does not exist (or is empty) and `create` is false.
    int32_t connect(bool create, State& state);
    int32_t initialise();
    // Runs `body` in one write transaction; commits when it answers 0, else rolls back.
    int32_t write(const std::function<int32_t()>& body);
    // Whether the key exists: 0, or 1018 when it has been deleted.
    int32_t checkKey(int64_t key);
    // The status for a failed SQLite call, with the clear text recorded.
    int32_t fail(int rc, const char* what);

    QString file_;
    sqlite3* db_ = nullptr;
    bool verified_ = false;  // the open file is a registry file of ours
};

// Sets the text that lastErrorText() answers.
void setLastErrorText(const QString& text);
// The busy timeout for new connections.
int busyTimeout();

}  // namespace vt::reg

namespace vt::reg {
// Whether HKLM takes writes although read-only (the installation's own writes; see seed.h).
bool installationWritesAllowed();
void beginInstallationWrites();
void endInstallationWrites();
}  // namespace vt::reg
