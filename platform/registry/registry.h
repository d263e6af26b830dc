#pragma once
// The registry: keys holding typed values under six roots, kept in SQLite files under
// VANTREL_HOME ("registry/HKLM.db", "registry/HKCU-<logon name>.db", ...), one file per root and
// one current-user file per logon name. The files are shared between processes: every write is a
// transaction, and a reader sees what another process committed at once. Waiting for another
// process's transaction is bounded by a busy timeout.
//
// Calls answer a status, as the system registry does: 0 success, 2 not found, 5 access denied,
// 234 more data, 259 no more items. A registry file that is damaged or not ours answers 1009, one
// that stays locked by another process answers 33, and other file failures 1016; the file is then
// left untouched, and lastErrorText() says which file and why.
//
// Key paths separate keys with "\"; a leading or trailing "\" is ignored; key paths and value
// names compare without regard to case; the empty value name is the key's default value. Subkeys
// are listed in name order without regard to case, values in the order they were created.
//
//   vt::reg::Key key;
//   if (vt::reg::openKey(vt::reg::Root::CurrentUser, "Software\\Vantrel\\Defaults",
//                        vt::reg::KeyRead, key) == vt::reg::Success) {
//       uint32_t type = 0;
//       QByteArray data;
//       uint32_t size = 1024;
//       if (vt::reg::queryValue(key, "ApplicationDir", &type, &data, &size) == vt::reg::Success &&
//           type == vt::reg::Sz)
//           appDir = vt::reg::textOf(data);
//   }   // the key closes itself

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace vt::reg {

enum class Root { ClassesRoot, CurrentUser, LocalMachine, Users, CurrentConfig, DynData };

// Status codes.
constexpr int32_t Success = 0;
constexpr int32_t NotFound = 2;
constexpr int32_t AccessDenied = 5;
constexpr int32_t InvalidHandle = 6;
constexpr int32_t LockViolation = 33;
constexpr int32_t MoreData = 234;
constexpr int32_t NoMoreItems = 259;
constexpr int32_t BadDatabase = 1009;
constexpr int32_t RegistryIoFailed = 1016;
constexpr int32_t KeyDeleted = 1018;

// Value types.
enum ValueType : uint32_t {
    RegNone = 0,
    Sz = 1,        // text, stored as UTF-8 with its terminating zero byte
    ExpandSz = 2,  // text with references to environment variables
    Binary = 3,    // bytes of any length
    Dword = 4,     // 32-bit integer, 4 bytes little-endian
    MultiSz = 7,   // texts, each ended by a zero byte, the list by one more
};

// Access rights a key is opened with.
enum Access : uint32_t {
    QueryValue = 0x1,
    SetValue = 0x2,
    CreateSubKey = 0x4,
    EnumerateSubKeys = 0x8,
    KeyRead = QueryValue | EnumerateSubKeys,
    KeyWrite = SetValue | CreateSubKey,
    KeyAllAccess = KeyRead | KeyWrite,
};

class Hive;

// An open key. Closes itself; copies share the same open key.
class Key {
public:
    Key() = default;
    bool isOpen() const { return hive_ != nullptr; }
    Root root() const { return root_; }
    const QString& path() const { return path_; }  // as given when opened, without outer "\"
    void close();

private:
    friend struct KeyAccess;
    std::shared_ptr<Hive> hive_;
    Root root_ = Root::CurrentUser;
    QString path_;
    int64_t id_ = 0;
    uint32_t access_ = 0;
};

// Opens an existing key: 2 when it (or a key above it) is missing; 5 when write access is asked of
// a read-only root.
int32_t openKey(Root root, const QString& subKey, uint32_t access, Key& key);
// Opens a key, creating it and every missing key above it. `created` tells whether it was new.
int32_t createKey(Root root, const QString& subKey, uint32_t access, Key& key, bool* created = nullptr);
// Closes the key (0).
int32_t closeKey(Key& key);

// A value's type and data. `data` may be null to ask for the type and size only. Otherwise
// `*size` is the room the caller has: when the data needs more, the answer is 234 with the needed
// size in `*size` and nothing read; else `*data` receives the bytes and `*size` their number.
// 2 when the value is missing.
int32_t queryValue(const Key& key, const QString& name, uint32_t* type, QByteArray* data, uint32_t* size);
// Creates or replaces a value (a replaced value keeps its place in the order).
int32_t setValue(const Key& key, const QString& name, uint32_t type, const QByteArray& data);
// Deletes a value: 2 when missing.
int32_t deleteValue(const Key& key, const QString& name);
// Deletes a subkey (a path below the key; empty for the key itself) that has no subkeys of its
// own (5 when it has some): 2 when missing.
int32_t deleteKey(const Key& key, const QString& subKey);

// The index-th subkey name (from 0) in name order: 259 past the last.
int32_t enumKey(const Key& key, uint32_t index, QString& name);
// The index-th value (from 0) in creation order, with its type and, when asked, its data: 259
// past the last.
int32_t enumValue(const Key& key, uint32_t index, QString& name, uint32_t* type, QByteArray* data = nullptr);

// Data of the common types.
QByteArray textData(const QString& text);       // UTF-8 and a zero byte
QString textOf(const QByteArray& data);         // without trailing zero bytes
QByteArray dwordData(int32_t value);
int32_t dwordOf(const QByteArray& data);        // little-endian, shorter data zero-extended
QByteArray multiTextData(const QStringList& texts);

// The root's name as the system writes it ("HKEY_CURRENT_USER", ...).
QString rootName(Root root);

// Settings.
// The logon name whose current-user file HKCU uses: the name set here, else the OS user.
QString logonName();
void setLogonName(const QString& name);  // an empty name goes back to the OS user
// HKLM refuses every write with 5 while its file is read-only (no one may write it, as an
// administrator leaves the machine's settings to the users: chmod a-w .../registry/HKLM.db); the
// installation's own writes go through (hive.h: beginInstallationWrites).
bool machineReadOnly();
// How long a call waits for another process's transaction (default 5000 ms).
void setBusyTimeout(int milliseconds);
// The folder of the registry files: VANTREL_HOME (else ~/.local/share/vantrel) + "/registry".
QString registryFolder();
// The file that holds a root for the current settings.
QString hiveFile(Root root);
// Closes every open registry file (tests that replace a file use it first).
void closeAllHives();
// A clear description of the last failure of this thread that was not a plain status (damaged,
// locked or unreadable file); empty after a call that met none.
QString lastErrorText();

}  // namespace vt::reg
