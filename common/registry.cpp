/*
 * Routes each settings call to the registry or to an INI file and turns the outcome into one
 * status number. fTopKey first classifies the leading argument, and the calls with a type letter
 * parse it through typeLetter; both are checked before anything is read or written. Work on an INI
 * file runs under a catch that turns a VtError into 99, while registry work hands on the status of
 * the step that stopped it. No state is kept between calls, so each one classifies its argument
 * and opens its key anew. fReadIniFuzzy stands apart: it takes only a file path and scans the
 * lines itself.
 */
#include "common/registry.h"

#include "registry/ini.h"
#include "registry/registry.h"
#include "runtime/files.h"
#include "runtime/numtext.h"
#include "runtime/textfile.h"

#include <optional>

namespace vt::common {

namespace {

using namespace vt::reg;

// Where a call goes. `root` has a meaning only when `kind` is Registry; for the other kinds it
// just holds its default.
struct Target {
    enum Kind { NotRecognised, Registry, IniFile } kind = NotRecognised;
    Root root = Root::CurrentUser;
};

// The root named by the first argument, the INI file when it names an existing file, else nothing.
Target fTopKey(const QString& sTopKeyOrFile) {
    static const struct {
        const char* text;
        Root root;
    } roots[] = {{"HKCU", Root::CurrentUser},   {"HKLM", Root::LocalMachine},  {"HKU", Root::Users},
                 {"HKDD", Root::DynData},       {"HKCC", Root::CurrentConfig}, {"HKCR", Root::ClassesRoot}};
    const QString upper = sTopKeyOrFile.toUpper();
    // The root names are tried before the file system, so a file called "HKCU" cannot be selected
    // by that bare name.
    for (const auto& r : roots)
        if (upper == QLatin1String(r.text)) return {Target::Registry, r.root};
    // The file must already exist: a path to a missing INI file is not recognised, so fWriteValue
    // answers 99 for it and does not create it.
    if (vt::fileExists(sTopKeyOrFile)) return {Target::IniFile, Root::CurrentUser};
    return {};
}

enum class TypeLetter { S, D, B };

std::optional<TypeLetter> typeLetter(const QString& sValueType) {
    const QString upper = sValueType.toUpper();
    if (upper == QLatin1String("S")) return TypeLetter::S;
    if (upper == QLatin1String("D")) return TypeLetter::D;
    if (upper == QLatin1String("B")) return TypeLetter::B;
    return std::nullopt;
}

// The data the type letter stores for the value, or nothing when the value does not convert.
std::optional<std::pair<uint32_t, QByteArray>> dataFor(TypeLetter letter, const Variant& value) {
    // A failed conversion becomes an empty result here, which lets fWriteValue refuse the value
    // with a status; the exception does not reach its caller.
    try {
        switch (letter) {
        case TypeLetter::S: return std::make_pair(uint32_t(Sz), textData(value.toString()));
        case TypeLetter::D: return std::make_pair(uint32_t(Dword), dwordData(value.toInt32()));
        case TypeLetter::B:
            return std::make_pair(uint32_t(Binary), value.toBool() ? QByteArray("\xFF\xFF", 2) : QByteArray(2, '\0'));
        }
    } catch (const VtError&) {
    }
    return std::nullopt;
}

// A stored number as the lists write it: 1 byte unsigned, 2 bytes as the 16-bit value they hold
// (a Boolean True gives -1), 4 bytes as a 32-bit integer.
QString numberText(const QByteArray& data) {
    // The cast brings back the sign: the bytes FF FF read as 65535 and become -1.
    if (data.size() == 2) return QString::number(static_cast<int16_t>(dwordOf(data)));
    return QString::number(dwordOf(data));
}

// Ends a list that may have been appended to earlier text. With entries, "a" NUL gains one NUL.
// With no entries and an empty text, the first NUL makes the size 1, so a second one follows and
// the reader still finds the double NUL.
void closeList(QString& sValues) {
    sValues += QChar(0);
    if (sValues.size() == 1) sValues += QChar(0);
}

}  // namespace

int32_t fReadValue(const QString& sTopKeyOrFile, const QString& sSubKeyOrSection, const QString& sValueName,
                   const QString& sValueType, const Variant& vDefault, Variant& vValue) {
    // Set before any check, so a caller that ignores the status still gets the default after a
    // refusal, a missing key or a failed query.
    vValue = vDefault;
    const Target target = fTopKey(sTopKeyOrFile);
    const std::optional<TypeLetter> letter = typeLetter(sValueType);
    if (target.kind == Target::NotRecognised || !letter) return statusNotRecognised;

    if (target.kind == Target::IniFile) {
        try {
            if (*letter == TypeLetter::S)
                vValue = ini::readString(sTopKeyOrFile, sSubKeyOrSection, sValueName, vDefault.toString(), 254);
            else
                vValue = ini::readInt(sTopKeyOrFile, sSubKeyOrSection, sValueName, 0);
        } catch (const VtError&) {
            // The default is put back in case the failure came after vValue was changed.
            vValue = vDefault;
            return statusNotRecognised;
        }
        return Success;
    }

    Key key;
    int32_t status = openKey(target.root, sSubKeyOrSection, KeyRead, key);
    if (status != Success) return status;
    uint32_t type = 0;
    QByteArray data;
    switch (*letter) {
    case TypeLetter::S: {
        uint32_t size = 0;
        // The first query offers no room. A stored text therefore answers MoreData and leaves its
        // length in `size`, which the second query uses.
        status = queryValue(key, sValueName, &type, &data, &size);  // asks for the size
        if (status == MoreData) status = queryValue(key, sValueName, &type, &data, &size);
        if (status != Success) return status;
        // A number stored under the name can also be read as text: a Dword of 42 gives "42".
        vValue = type == Dword ? QString::number(dwordOf(data)) : textOf(data);
        break;
    }
    case TypeLetter::B: {
        // Room for the two bytes that dataFor writes for a Boolean. A status other than Success
        // goes back to the caller with the default still in vValue.
        uint32_t size = 2;
        status = queryValue(key, sValueName, &type, &data, &size);
        if (status != Success) return status;
        // Any set bit counts as True, not just the FF FF that fWriteValue stores.
        vValue = dwordOf(data) != 0;
        break;
    }
    case TypeLetter::D: {
        uint32_t size = 4;
        status = queryValue(key, sValueName, &type, &data, &size);
        if (status != Success) return status;
        vValue = dwordOf(data);
        break;
    }
    }
    // The close decides the final status, so a failure here is reported although vValue already
    // holds the value read.
    return closeKey(key);
}

int32_t fWriteValue(const QString& sTopKeyOrFile, const QString& sSubKeyOrSection, const QString& sValueName,
                    const QString& sValueType, const Variant& vValue) {
    const Target target = fTopKey(sTopKeyOrFile);
    const std::optional<TypeLetter> letter = typeLetter(sValueType);
    if (target.kind == Target::NotRecognised || !letter) return statusNotRecognised;

    if (target.kind == Target::IniFile) {
        // Only texts are written to an INI file; "D" and "B" are refused before the file is
        // touched.
        if (*letter != TypeLetter::S) return statusNotRecognised;
        try {
            ini::writeString(sTopKeyOrFile, sSubKeyOrSection, sValueName, vValue.toString());
        } catch (const VtError&) {
            return statusNotRecognised;
        }
        return Success;
    }

    // The value is converted before the key is touched: a value that does not convert writes nothing.
    const auto data = dataFor(*letter, vValue);
    if (!data) return statusNotRecognised;
    Key key;
    int32_t status = createKey(target.root, sSubKeyOrSection, CreateSubKey | SetValue, key);
    if (status != Success) return status;
    status = setValue(key, sValueName, data->first, data->second);
    if (status != Success) return status;
    return closeKey(key);
}

int32_t fEnumKey(const QString& sTopKey, const QString& sSubKey, QString& sValues) {
    const Target target = fTopKey(sTopKey);
    if (target.kind == Target::NotRecognised) return statusNotRecognised;
    if (target.kind == Target::IniFile) return InvalidHandle;  // a file is no open key
    Key key;
    int32_t status = openKey(target.root, sSubKey, EnumerateSubKeys, key);
    if (status != Success) return status;
    QString name;
    uint32_t index = 0;
    // The index must rise by one per name without gaps; the loop ends on the first status other
    // than Success, normally NoMoreItems.
    while ((status = enumKey(key, index, name)) == Success) {
        sValues += name + QChar(0);
        ++index;
    }
    // Closed before the status is examined, so the names gathered before a failure still form a
    // properly ended list.
    closeList(sValues);
    if (status != NoMoreItems) return status;  // the listing broke off: a damaged or locked file
    return closeKey(key);
}

int32_t fEnumValue(const QString& sTopKeyOrIniFile, const QString& sSubKeyOrSection, QString& sValues) {
    const Target target = fTopKey(sTopKeyOrIniFile);
    if (target.kind == Target::NotRecognised) return statusNotRecognised;

    if (target.kind == Target::IniFile) {
        QStringList lines;
        try {
            lines = ini::readSection(sTopKeyOrIniFile, sSubKeyOrSection);
        } catch (const VtError&) {
            return statusNotRecognised;
        }
        // The section as one buffer of 8192 characters: whole entries while they fit.
        QString section;
        for (const QString& line : lines) {
            // The 2 leaves room for the entry's own NUL and the list's closing one. With 8100
            // characters held, a line of 89 still fits (8191) and one of 90 ends the list (8192);
            // later, shorter lines are not tried.
            if (section.size() + line.size() + 2 > 8191) break;
            section += line + QChar(0);
        }
        sValues += section;
        closeList(sValues);
        return Success;
    }

    Key key;
    int32_t status = openKey(target.root, sSubKeyOrSection, QueryValue, key);
    if (status != Success) return status;
    QString name;
    uint32_t type = 0;
    QByteArray data;
    uint32_t index = 0;
    // The index advances even when a value's type is left out below; otherwise the loop would meet
    // the same value for ever.
    while ((status = enumValue(key, index++, name, &type, &data)) == Success) {
        if (type == Sz)
            sValues += name + QLatin1Char('=') + textOf(data) + QChar(0);
        else if (type == Dword || (type == Binary && (data.size() == 1 || data.size() == 2)))
            sValues += name + QLatin1Char('=') + numberText(data) + QChar(0);
    }
    closeList(sValues);
    if (status != NoMoreItems) return status;
    return closeKey(key);
}

int32_t fDeleteKey(const QString& sTopKey, const QString& sSubKey, const QString& sKeyName) {
    const Target target = fTopKey(sTopKey);
    if (target.kind == Target::NotRecognised) return statusNotRecognised;
    if (target.kind == Target::IniFile) return InvalidHandle;
    Key key;
    int32_t status = openKey(target.root, sSubKey, CreateSubKey, key);
    if (status == Success) status = deleteKey(key, sKeyName);
    // NotFound from either step counts as done, so a missing parent key is success as well as a
    // missing subkey.
    return status == NotFound ? Success : status;
}

int32_t fDeleteValue(const QString& sTopKeyOrFile, const QString& sSubKeyOrSection, const QString& sValueName) {
    const Target target = fTopKey(sTopKeyOrFile);
    if (target.kind == Target::NotRecognised) return statusNotRecognised;
    if (target.kind == Target::IniFile) {
        try {
            ini::writeString(sTopKeyOrFile, sSubKeyOrSection, sValueName, QString());
        } catch (const VtError&) {
            return statusNotRecognised;
        }
        return Success;
    }
    Key key;
    int32_t status = openKey(target.root, sSubKeyOrSection, SetValue, key);
    if (status == Success) status = deleteValue(key, sValueName);
    return status == NotFound ? Success : status;
}

int32_t fReadIniFuzzy(const QString& sIniFile, QString& sSection, const QString& sIniEntry, const QString& sDefault,
                      QString& sValue) {
    sValue = sDefault;
    const QString entry = sIniEntry.toUpper();
    sSection = sSection.toUpper();
    // A copy, because sSection is overwritten on each match while later section lines must still
    // be compared with the name asked for.
    const QString wanted = sSection;

    // A section line that names the wanted section; `name` receives its full name.
    auto matchesSection = [&](const QString& line, QString& name) {
        const qsizetype at = line.indexOf(wanted);
        // Without a character after the name there is nothing to test, and line.at() below would
        // run past the end.
        if (at < 0 || at + wanted.size() >= line.size()) return false;
        const QChar after = line.at(at + wanted.size());
        // For "DATA" this accepts "[MY DATA]" and "[DATA 2]" but refuses "[DATABASE]", where a "B"
        // follows.
        if (after != QLatin1Char(']') && after != QLatin1Char(' ')) return false;
        const qsizetype close = line.indexOf(QLatin1Char(']'));
        // In "[MY DATA]" the bracket closes at 8, so 7 characters from position 1 give "MY DATA".
        // A line without "]" gives everything after the "[".
        name = close < 0 ? line.mid(1) : line.mid(1, close - 1);
        return true;
    };

    try {
        TextReader in(sIniFile);
        bool inSection = false;
        while (!in.atEnd()) {
            // The whole line is upper-cased, which makes the comparisons ignore case but also
            // upper-cases the value that is returned.
            const QString line = trimSpaces(in.readLine()).toUpper();
            if (line.startsWith(QLatin1Char('['))) {
                QString name;
                // Each section line decides afresh, so a section that does not match ends the
                // search in the one before it, and a later match resumes it.
                inSection = matchesSection(line, name);
                if (inSection) sSection = name;
            } else if (inSection && line.startsWith(entry) && line.contains(QLatin1Char('='))) {
                // Cut at the first "=", so "PATH=A=B" gives "A=B"; blanks right after the "=" stay
                // in the value.
                sValue = line.mid(line.indexOf(QLatin1Char('=')) + 1);
                return Success;
            }
        }
    } catch (const VtError&) {
    }
    return statusNotRecognised;
}

}  // namespace vt::common
