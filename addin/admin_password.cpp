/*
 * Keeps the administration password in the user's registry as a salted PBKDF2 hash and checks
 * entered texts against it. Every check reads the `useID` value afresh, so nothing is cached
 * between calls. A leading "$" sends the value to hashMatches, which takes rounds and salt from
 * the stored text and derives the key again. Other non-empty text goes through Encrypt, which
 * turns the old scramble back with the base from the settings.
 */
#include "addin/admin_password.h"

#include "addin/registry_keys.h"
#include "common/registry.h"
#include "runtime/cp1252.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace vt::vtmain {

namespace {

const QString kHashTag = QStringLiteral("pbkdf2-sha256");
// The count is written into each stored hash and read back from there, so changing it affects new
// hashes only.
constexpr int kRounds = 100000;
constexpr int kSaltBytes = 16;
// hashMatches demands exactly twice this many hexadecimal digits, 64 for 32 bytes. With another
// length here, hashes already stored would no longer match.
constexpr int kKeyBytes = 32;

QString readUseId() {
    Variant v;
    // A failed read and a value that is not text both come back as an empty text, which the
    // callers take as "no password set".
    if (common::fReadValue(QStringLiteral("HKCU"), kMenuKey, QStringLiteral("useID"), QStringLiteral("S"), QString(), v) != 0)
        return QString();
    return v.isString() ? v.toString() : QString();
}

QByteArray derive(const QString& password, const QByteArray& salt, int rounds) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds, kKeyBytes);
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    // Gathers the differing bits of all byte pairs; it stays 0 only when every pair is equal.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isHexText(const QString& s) {
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

}  // namespace

int32_t scrambleBase() {
    Variant v;
    if (common::fReadValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("ScrambleBase"), QStringLiteral("D"),
                           kDefaultScrambleBase, v) != 0)
        return kDefaultScrambleBase;
    bool ok = v.isNumber();
    const int32_t base = ok ? v.toInt32() : kDefaultScrambleBase;
    return base >= 1 && base <= 255 ? base : kDefaultScrambleBase;
}

QString Encrypt(const QString& inS, int actn) {
    const int32_t base = scrambleBase();
    QString out;
    if (actn == 1) {
        for (int i = 0; i < inS.size(); ++i) {
            // With base 254, "A" (code 65) in first place gives 254 - (65 + 1) = 188, "BC"; a
            // second "A" gives 187, "BB".
            const int value = base - (cp1252Code(inS[i]) + i + 1);
            QString digits = QString::number(value < 0 ? (value & 0xFFFF) : value, 16).toUpper();
            // Turning the text back reads two digits at a time, so a value of 3 has to become
            // "03".
            if (digits.size() == 1) digits.prepend(u'0');
            out += digits;
        }
        return out;
    }
    if (actn == 2) {
        if (!isHexText(inS)) return QString();
        for (int i = 0; i < inS.size(); i += 2) {
            const int v = inS.mid(i, 2).toInt(nullptr, 16);
            // The reverse step: i counts digits, so i / 2 + 1 is the character's position from 1.
            // "BC" in first place gives 254 - 188 - 1 = 65, "A".
            const int code = base - v - (i / 2 + 1);
            // One code out of range discards the whole text, so no half-read result gets out.
            if (code < 1 || code > 255) return QString();
            out += cp1252Char(code);
        }
        return out;
    }
    return QString();
}

QString hashPassword(const QString& password) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // fillRange counts 32-bit words, 16 / 4 = 4 of them, so the salt length has to stay a multiple
    // of four.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    return QStringLiteral("$%1$%2$%3$%4")
        .arg(kHashTag)
        .arg(kRounds)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(password, salt, kRounds).toHex()));
}

bool hashMatches(const QString& stored, const QString& entered) {
    const QStringList parts = stored.split(u'$');
    // "", tag, rounds, salt, key
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != kHashTag) return false;
    bool ok = false;
    const int rounds = parts[2].toInt(&ok);
    // The count comes from the stored text; the upper limit bounds how long one check can take.
    if (!ok || rounds < 1 || rounds > 10'000'000) return false;
    // fromHex skips characters that are not hexadecimal digits instead of failing, so the texts
    // are tested before they are converted.
    if (!isHexText(parts[3]) || !isHexText(parts[4]) || parts[4].size() != kKeyBytes * 2) return false;
    const QByteArray salt = QByteArray::fromHex(parts[3].toLatin1());
    const QByteArray key = QByteArray::fromHex(parts[4].toLatin1());
    return sameBytes(derive(entered, salt, rounds), key);
}

StoredPassword storedPasswordKind() {
    const QString stored = readUseId();
    if (stored.isEmpty()) return StoredPassword::None;
    if (stored.startsWith(u'$')) {
        const QStringList parts = stored.split(u'$');
        // Looks at the number of parts and the tag only; rounds, salt and key are first examined
        // in hashMatches.
        return parts.size() == 5 && parts[1] == kHashTag ? StoredPassword::Hashed : StoredPassword::Unreadable;
    }
    return Encrypt(stored, 2).isEmpty() ? StoredPassword::Unreadable : StoredPassword::Scrambled;
}

bool adminPasswordSet() { return !readUseId().isEmpty(); }

bool adminPasswordMatches(const QString& entered) {
    const QString stored = readUseId();
    if (stored.isEmpty()) return false;
    // Scrambled text consists of hexadecimal digits alone, so a leading "$" cannot belong to it.
    if (stored.startsWith(u'$')) return hashMatches(stored, entered);
    const QString old = Encrypt(stored, 2);
    // Encrypt gives "" for a text it cannot turn back. Without the first test an empty entry would
    // match such a value.
    return !old.isEmpty() && old == entered;
}

bool setAdminPassword(const QString& password) {
    if (password.isEmpty()) return false;
    return common::fWriteValue(QStringLiteral("HKCU"), kMenuKey, QStringLiteral("useID"), QStringLiteral("S"),
                               hashPassword(password)) == 0;
}

}  // namespace vt::vtmain
