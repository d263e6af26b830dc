/*
 * Implements the registry calls on top of one Hive per root file. Each public call on a key or
 * value passes the status of its Impl function through finish(); the Impl function clears the
 * error text, checks that the key is open and what it may do, and then hands the work to the hive.
 * A key holds a shared reference to its hive plus the id of its row there, so later calls need no
 * path lookup. The error text is kept per thread, while the table of hives, the logon name, the
 * timeout and the installation counter are shared by the whole process.
 */
#include "registry/registry.h"

#include "registry/hive.h"
#include "runtime/error.h"
#include "runtime/numtext.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <map>
#include <pwd.h>
#include <unistd.h>

namespace vt::reg {

namespace {

thread_local QString t_lastErrorText;
// Empty until setLogonName() is called; the system's user name is used then.
QString g_logonName;
int g_busyTimeout = 5000;
// A counter rather than a flag, so that begin and end calls can nest.
int g_installationWrites = 0;

std::map<QString, std::shared_ptr<Hive>>& hives() {
    static std::map<QString, std::shared_ptr<Hive>> table;
    return table;
}

std::shared_ptr<Hive> hiveFor(Root root) {
    // The path is worked out on every call, so a changed logon name or home folder leads to
    // another hive at once, while keys already open stay with theirs.
    const QString file = hiveFile(root);
    auto& table = hives();
    auto it = table.find(file);
    if (it == table.end()) it = table.emplace(file, std::make_shared<Hive>(file)).first;
    return it->second;
}

// Empty parts are dropped, so "\Software\\App\" gives Software and App, and an empty path gives no
// parts, which stands for the root key.
QStringList keyParts(const QString& path) { return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts); }

bool refusesWrites(Root root) { return root == Root::LocalMachine && machineReadOnly() && g_installationWrites == 0; }

// Goes by the effective user id first; the environment and the fixed name only serve accounts
// without an entry, so the result is never empty.
QString osUserName() {
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString env = qEnvironmentVariable("USER");
    return env.isEmpty() ? QStringLiteral("user") : env;
}

// A logon name as part of a file name: case folded, anything but letters, digits, ".", "_" and
// "-" written as %XX.
QString fileNameOfUser(const QString& name) {
    // Works on UTF-8 bytes, so "Ann B" becomes "ann%20b" and "é" becomes "%C3%A9". "%" is escaped
    // itself, which keeps different names from meeting in one file, and "/" can't lead out of the
    // folder. A bare "%" for an empty name can't clash, as escapes carry two digits.
    QString out;
    for (const char c : foldCase(name).toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-' || (u == '.' && !out.isEmpty()))
            out += QLatin1Char(c);
        else
            out += QLatin1Char('%') + QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return out.isEmpty() ? QStringLiteral("%") : out;
}

int32_t begin() {
    t_lastErrorText.clear();
    return Success;
}

// A failing call leaves its status as the last system error (the end of a listing is no failure).
int32_t finish(int32_t status) {
    // Success leaves the earlier system error standing, so callers must go by the returned status.
    if (status != Success && status != NoMoreItems) setLastSystemError(status);
    return status;
}

}  // namespace

// Lets the free functions below reach the hive, id and access rights held inside a Key.
struct KeyAccess {
    static void fill(Key& key, std::shared_ptr<Hive> hive, Root root, const QString& path, int64_t id,
                     uint32_t access) {
        key.hive_ = std::move(hive);
        key.root_ = root;
        // Stored without empty parts, so that deleteKeyImpl can split it again and take the last
        // part as the key's own name.
        key.path_ = keyParts(path).join(QLatin1Char('\\'));
        key.id_ = id;
        key.access_ = access;
    }
    static Hive* hive(const Key& key) { return key.hive_.get(); }
    static int64_t id(const Key& key) { return key.id_; }
    static uint32_t access(const Key& key) { return key.access_; }
};

void setLastErrorText(const QString& text) { t_lastErrorText = text; }
QString lastErrorText() { return t_lastErrorText; }
int busyTimeout() { return g_busyTimeout; }
void setBusyTimeout(int milliseconds) {
    g_busyTimeout = milliseconds;
    // The timeout applies to new connections, so the current ones are closed after the new value
    // is set.
    closeAllHives();
}

bool installationWritesAllowed() { return g_installationWrites > 0; }
// Each call needs a matching endInstallationWrites(), or HKLM keeps taking writes for the rest of
// the process.
void beginInstallationWrites() { ++g_installationWrites; }
void endInstallationWrites() { --g_installationWrites; }

QString logonName() { return g_logonName.isEmpty() ? osUserName() : g_logonName; }
void setLogonName(const QString& name) { g_logonName = name; }

bool machineReadOnly() {
    // The mode of the file itself, which holds for every account (root's too), as the read-only
    // attribute of a file does.
    const QFileInfo file(hiveFile(Root::LocalMachine));
    // Read-only means that no write bit is set at all: 0444 is, 0644 isn't. A missing file doesn't
    // count, so the first write can create it.
    return file.exists() && !(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

QString registryFolder() {
    QString home = qEnvironmentVariable("VANTREL_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.local/share/vantrel");
    return QDir::cleanPath(home + QStringLiteral("/registry"));
}

QString hiveFile(Root root) {
    QString name;
    switch (root) {
    case Root::ClassesRoot: name = QStringLiteral("HKCR"); break;
    // Each logon name gets a file of its own, such as "HKCU-ann%20b.db"; the other roots have one
    // file each.
    case Root::CurrentUser: name = QStringLiteral("HKCU-") + fileNameOfUser(logonName()); break;
    case Root::LocalMachine: name = QStringLiteral("HKLM"); break;
    case Root::Users: name = QStringLiteral("HKU"); break;
    case Root::CurrentConfig: name = QStringLiteral("HKCC"); break;
    case Root::DynData: name = QStringLiteral("HKDD"); break;
    }
    return registryFolder() + QLatin1Char('/') + name + QStringLiteral(".db");
}

void closeAllHives() {
    // Open keys may still share these hives, so emptying the table alone wouldn't close the files.
    // Such a key keeps its old Hive object, while the next open makes a new one for the same file.
    for (auto& [file, hive] : hives()) hive->disconnect();
    hives().clear();
}

QString rootName(Root root) {
    switch (root) {
    case Root::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case Root::CurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
    case Root::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case Root::Users: return QStringLiteral("HKEY_USERS");
    case Root::CurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG");
    case Root::DynData: return QStringLiteral("HKEY_DYN_DATA");
    }
    return {};
}

void Key::close() { hive_.reset(); }

static int32_t openKeyImpl(Root root, const QString& subKey, uint32_t access, Key& key) {
    begin();
    // Closed before any check, so a failed open leaves the caller with a closed key and not the
    // previous one.
    key.close();
    if ((access & KeyWrite) && refusesWrites(root)) return AccessDenied;
    auto hive = hiveFor(root);
    int64_t id = 0;
    const int32_t status = hive->findKey(keyParts(subKey), id);
    if (status != Success) return status;
    KeyAccess::fill(key, std::move(hive), root, subKey, id, access);
    return Success;
}

static int32_t createKeyImpl(Root root, const QString& subKey, uint32_t access, Key& key, bool* created) {
    begin();
    key.close();
    if (created) *created = false;
    // Refused whatever `access` asks for, and even if the key exists, because this call may write.
    if (refusesWrites(root)) return AccessDenied;
    auto hive = hiveFor(root);
    int64_t id = 0;
    bool isNew = false;
    const int32_t status = hive->ensureKey(keyParts(subKey), id, isNew);
    if (status != Success) return status;
    if (created) *created = isNew;
    KeyAccess::fill(key, std::move(hive), root, subKey, id, access);
    return Success;
}

int32_t closeKey(Key& key) {
    key.close();
    return Success;
}

static int32_t queryValueImpl(const Key& key, const QString& name, uint32_t* type, QByteArray* data, uint32_t* size) {
    begin();
    if (!key.isOpen()) return InvalidHandle;
    if (!(KeyAccess::access(key) & QueryValue)) return AccessDenied;
    uint32_t storedType = 0;
    QByteArray bytes;
    const int32_t status = KeyAccess::hive(key)->getValue(KeyAccess::id(key), name, storedType, bytes);
    if (status != Success) return status;
    // Set before the size check, so the caller learns the type even when the answer is MoreData.
    if (type) *type = storedType;
    const auto needed = static_cast<uint32_t>(bytes.size());
    if (data) {
        // `size` is the room on entry and the length on return. With room for 4 and a value of 10
        // bytes, it becomes 10 and `data` stays untouched. A null `size` means no limit, and a
        // null `data` just asks for the length.
        if (size && *size < needed) {
            *size = needed;
            return MoreData;
        }
        *data = bytes;
    }
    if (size) *size = needed;
    return Success;
}

static int32_t setValueImpl(const Key& key, const QString& name, uint32_t type, const QByteArray& data) {
    begin();
    if (!key.isOpen()) return InvalidHandle;
    // Checked again on each write, as HKLM may have become read-only, or the installation's writes
    // may have ended, since the key was opened.
    if (!(KeyAccess::access(key) & SetValue) || refusesWrites(key.root())) return AccessDenied;
    return KeyAccess::hive(key)->putValue(KeyAccess::id(key), name, type, data);
}

static int32_t deleteValueImpl(const Key& key, const QString& name) {
    begin();
    if (!key.isOpen()) return InvalidHandle;
    if (!(KeyAccess::access(key) & SetValue) || refusesWrites(key.root())) return AccessDenied;
    return KeyAccess::hive(key)->removeValue(KeyAccess::id(key), name);
}

static int32_t deleteKeyImpl(const Key& key, const QString& subKey) {
    begin();
    if (!key.isOpen()) return InvalidHandle;
    if (refusesWrites(key.root())) return AccessDenied;
    // An empty subkey names the open key itself.
    QStringList parts = keyParts(subKey);
    QStringList above = keyParts(key.path());
    if (parts.isEmpty()) {
        if (above.isEmpty()) return AccessDenied;  // a root is not deleted
        parts << above.takeLast();
    }
    const QString last = parts.takeLast();
    int64_t parent = KeyAccess::id(key);
    // The parent must be looked up unless it is the open key itself. From "A\B", subkey "C" uses
    // the open key's id; "C\D" looks up A, B, C and removes D; an empty subkey looks up A and
    // removes B.
    if (!parts.isEmpty() || keyParts(subKey).isEmpty()) {
        const int32_t status = KeyAccess::hive(key)->findKey(above + parts, parent);
        if (status != Success) return status;
    }
    return KeyAccess::hive(key)->removeKey(parent, last);
}

static int32_t enumKeyImpl(const Key& key, uint32_t index, QString& name) {
    begin();
    if (!key.isOpen()) return InvalidHandle;
    // Listing subkeys has a right of its own, while listing values below goes by QueryValue.
    if (!(KeyAccess::access(key) & EnumerateSubKeys)) return AccessDenied;
    return KeyAccess::hive(key)->subkeyAt(KeyAccess::id(key), index, name);
}

static int32_t enumValueImpl(const Key& key, uint32_t index, QString& name, uint32_t* type, QByteArray* data) {
    begin();
    if (!key.isOpen()) return InvalidHandle;
    if (!(KeyAccess::access(key) & QueryValue)) return AccessDenied;
    uint32_t storedType = 0;
    const int32_t status = KeyAccess::hive(key)->valueAt(KeyAccess::id(key), index, name, storedType, data);
    if (status == Success && type) *type = storedType;
    return status;
}

// The public functions wrap the Impl ones so that every early return there still passes through
// finish().
int32_t openKey(Root root, const QString& subKey, uint32_t access, Key& key) {
    return finish(openKeyImpl(root, subKey, access, key));
}

int32_t createKey(Root root, const QString& subKey, uint32_t access, Key& key, bool* created) {
    return finish(createKeyImpl(root, subKey, access, key, created));
}

int32_t queryValue(const Key& key, const QString& name, uint32_t* type, QByteArray* data, uint32_t* size) {
    return finish(queryValueImpl(key, name, type, data, size));
}

int32_t setValue(const Key& key, const QString& name, uint32_t type, const QByteArray& data) {
    return finish(setValueImpl(key, name, type, data));
}

int32_t deleteValue(const Key& key, const QString& name) {
    return finish(deleteValueImpl(key, name));
}

int32_t deleteKey(const Key& key, const QString& subKey) {
    return finish(deleteKeyImpl(key, subKey));
}

int32_t enumKey(const Key& key, uint32_t index, QString& name) {
    return finish(enumKeyImpl(key, index, name));
}

int32_t enumValue(const Key& key, uint32_t index, QString& name, uint32_t* type, QByteArray* data) {
    return finish(enumValueImpl(key, index, name, type, data));
}

// The closing zero is part of the stored data: "ab" takes 3 bytes and an empty text takes 1.
QByteArray textData(const QString& text) { return text.toUtf8() + '\0'; }

QString textOf(const QByteArray& data) {
    // Drops all zeros at the end, so text stored with or without a terminator reads the same.
    qsizetype n = data.size();
    while (n > 0 && data.at(n - 1) == '\0') --n;
    return QString::fromUtf8(data.constData(), n);
}

QByteArray dwordData(int32_t value) {
    QByteArray out(4, '\0');
    // The byte order is fixed whatever the machine's own: 1 is stored as 01 00 00 00.
    qToLittleEndian<int32_t>(value, out.data());
    return out;
}

int32_t dwordOf(const QByteArray& data) {
    uint32_t v = 0;
    // Short data reads as if filled up with zeros, so 01 02 gives 513, and bytes past the fourth
    // are ignored. The cast to unsigned char keeps bytes from 0x80 up from spreading their sign
    // over the higher bits.
    for (qsizetype i = 0; i < data.size() && i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(data.at(i))) << (8 * i);
    return static_cast<int32_t>(v);
}

// Each text ends in a zero and one more closes the list: "a" and "b" take 5 bytes, an empty list
// 1.
QByteArray multiTextData(const QStringList& texts) {
    QByteArray out;
    for (const QString& t : texts) out += t.toUtf8() + '\0';
    return out + '\0';
}

}  // namespace vt::reg
