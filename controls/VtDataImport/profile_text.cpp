/*
 * Turns a ProfileInfo into lines of text and back, and separately checks a rule list for an output
 * given twice. When writing, each value goes through encodeProfileValue, so a line break inside it
 * cannot split its line. When reading, the text is cut into lines, valueOf decodes what follows
 * the equals sign, and the key decides which field takes the value and how it is converted. A rule
 * spans four lines that are read by position, so writer and reader must keep the same order there.
 */
#include "profile_text.h"

#include "delimited_text.h"

#include <optional>

namespace vt::dataimport {

namespace {

constexpr QChar kEscape = QChar(27);

QString boolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

std::optional<int32_t> toNumber(const QString& v) {
    bool ok = false;
    // Parsing in 64 bits lets the range check below refuse a number too large for the field:
    // "3000000000" parses but gives nothing, as does "12.5", which is no whole number.
    const qlonglong n = v.trimmed().toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(n);
}

std::optional<bool> toBool(const QString& v) {
    const QString t = v.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    // Numbers count as Booleans too: "0" is false, and "1" or "-1" is true.
    if (const auto n = toNumber(t)) return *n != 0;
    return std::nullopt;
}

// The text after the first "=", decoded; nothing for a line without "=".
std::optional<QString> valueOf(const QString& line, QString* key = nullptr) {
    // Only the first "=" separates, so a value may hold more of them: "SEPERATORS==" has the value
    // "=". The key is taken as it stands, untrimmed, and is left unset when the line has no "=".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) return std::nullopt;
    if (key) *key = line.left(eq);
    return decodeProfileValue(line.mid(eq + 1));
}

}  // namespace

QString encodeProfileValue(const QString& value) {
    // A value that contains the escape character is encoded even without a line break. A leading
    // escape character therefore marks an encoded value and can't be mistaken for a plain one that
    // happens to start with it.
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) && !value.contains(kEscape)) return value;
    QString out(kEscape);
    for (QChar c : value) {
        if (c == kEscape) out += QString(kEscape) + QLatin1Char('e');
        else if (c == QLatin1Char('\r')) out += QString(kEscape) + QLatin1Char('r');
        else if (c == QLatin1Char('\n')) out += QString(kEscape) + QLatin1Char('n');
        else out += c;
    }
    return out;
}

QString decodeProfileValue(const QString& written) {
    if (!written.startsWith(kEscape)) return written;
    QString out;
    // Starts at 1 to step over the marker. For ESC, "a", ESC, "n", "b" the result is "a", a line
    // feed and "b".
    for (qsizetype i = 1; i < written.size(); ++i) {
        const QChar c = written.at(i);
        // An escape character at the very end has no code after it and is kept as an ordinary
        // character.
        if (c != kEscape || i + 1 >= written.size()) {
            out += c;
            continue;
        }
        const QChar code = written.at(++i);
        // The code letter is consumed in each case. "e" has no branch of its own: it and any
        // unknown letter give back the escape character.
        if (code == QLatin1Char('r')) out += QLatin1Char('\r');
        else if (code == QLatin1Char('n')) out += QLatin1Char('\n');
        else out += kEscape;
    }
    return out;
}

QByteArray writeProfile(const ProfileInfo& p) {
    QString text;
    // Every line goes through here, so no value reaches the text without being encoded.
    auto line = [&](const QString& key, const QString& value) {
        text += key + QLatin1Char('=') + encodeProfileValue(value) + QStringLiteral("\r\n");
    };
    line(QStringLiteral("PROFILE_TYPE"), QString::number(p.PROFILE_TYPE));
    line(QStringLiteral("VTC_NAME"), p.VTC_NAME);
    line(QStringLiteral("IMPORT_FILE"), p.IMPORT_FILE);
    line(QStringLiteral("PROVIDER"), p.PROVIDER);
    line(QStringLiteral("DO_ERROR_LOG"), QString::number(p.DO_ERROR_LOG));
    line(QStringLiteral("ERROR_LOG_NAME"), p.ERROR_LOG_NAME);
    line(QStringLiteral("ON_ERROR_DO"), QString::number(p.ON_ERROR_DO));
    line(QStringLiteral("DO_AUDIT_LOG"), p.DO_AUDIT_LOG);
    line(QStringLiteral("INIT_CUBE"), boolText(p.INIT_CUBE));
    line(QStringLiteral("OVERWRITE_DATA"), boolText(p.OVERWRITE_DATA));
    line(QStringLiteral("APPEND_DATA"), boolText(p.APPEND_DATA));
    line(QStringLiteral("REVERSE_DATA"), boolText(p.REVERSE_DATA));
    line(QStringLiteral("PROCESS_ALL"), QString::number(p.PROCESS_ALL));
    line(QStringLiteral("RECORDS_TO_PROCESS"), QString::number(p.RECORDS_TO_PROCESS));
    line(QStringLiteral("SEPERATORS"), p.SEPERATORS);
    line(QStringLiteral("CONSECUTIVE"), QString::number(p.CONSECUTIVE));
    line(QStringLiteral("TEXT_QUALIFIER"), p.TEXT_QUALIFIER);
    line(QStringLiteral("HEADER_ROW"), boolText(p.HEADER_ROW));
    line(QStringLiteral("START_ROW"), QString::number(p.START_ROW));
    // The numbers in the keys start at 1 but are not read back; the order of the lines alone
    // restores the order of the fields.
    for (qsizetype n = 0; n < p.inputFields.size(); ++n)
        line(QStringLiteral("INPUT_FIELD_%1").arg(n + 1), p.inputFields.at(n));
    for (qsizetype n = 0; n < p.rules.size(); ++n) {
        // These four lines must stay together and in this order, because the reader takes the last
        // three by position without looking at their keys.
        const relation& r = p.rules.at(n);
        const QString head = QStringLiteral("OUTPUT_FIELD_%1_").arg(n + 1);
        line(head + QStringLiteral("INPUT"), r.input);
        line(head + QStringLiteral("MEMBER"), r.Member);
        line(head + QStringLiteral("OUTPUT"), r.output);
        line(head + QStringLiteral("TYPE"), r.Type);
    }
    return text.toUtf8();
}

ProfileRead readProfile(const QByteArray& bytes, ProfileInfo& out) {
    // Splitting at LF and then dropping a trailing CR accepts both CR LF and bare LF endings. Text
    // that ends with a line break leaves an empty last line, which the loop skips for want of an
    // "=".
    QStringList lines = decodeText(bytes).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (lines.isEmpty() || !lines.first().contains(QLatin1String("PROFILE_TYPE"))) return ProfileRead::NotAProfile;

    // Values are gathered in a local profile and copied to out only at the end, so out keeps its
    // old contents when the result is NotAProfile or Damaged.
    ProfileInfo p;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString key;
        const std::optional<QString> value = valueOf(lines.at(i), &key);
        if (!value) continue;
        const QString& v = *value;
        auto number = [&](auto& field) {
            const auto n = toNumber(v);
            if (!n) return false;
            field = *n;
            return true;
        };
        auto boolean = [&](bool& field) {
            const auto b = toBool(v);
            if (!b) return false;
            field = *b;
            return true;
        };
        // Stays true for text values and unknown keys; only a failed number or Boolean conversion
        // clears it.
        bool ok = true;
        if (key == QLatin1String("PROFILE_TYPE")) ok = number(p.PROFILE_TYPE);
        else if (key == QLatin1String("VTC_NAME")) p.VTC_NAME = v;
        else if (key == QLatin1String("IMPORT_FILE")) p.IMPORT_FILE = v;
        else if (key == QLatin1String("PROVIDER")) p.PROVIDER = v;
        else if (key == QLatin1String("DO_ERROR_LOG")) ok = number(p.DO_ERROR_LOG);
        else if (key == QLatin1String("ERROR_LOG_NAME")) p.ERROR_LOG_NAME = v;
        else if (key == QLatin1String("ON_ERROR_DO")) ok = number(p.ON_ERROR_DO);
        else if (key == QLatin1String("DO_AUDIT_LOG")) {
            // Kept as text: an empty value is what a profile without the key reads and writes.
            int n = 0;
            if (v.isEmpty()) {
                p.DO_AUDIT_LOG.clear();
            } else {
                // The text is rebuilt from the number, so " 01 " is kept as "1".
                ok = number(n);
                if (ok) p.DO_AUDIT_LOG = QString::number(n);
            }
        } else if (key == QLatin1String("INIT_CUBE")) ok = boolean(p.INIT_CUBE);
        else if (key == QLatin1String("OVERWRITE_DATA")) ok = boolean(p.OVERWRITE_DATA);
        else if (key == QLatin1String("APPEND_DATA")) ok = boolean(p.APPEND_DATA);
        else if (key == QLatin1String("REVERSE_DATA")) ok = boolean(p.REVERSE_DATA);
        else if (key == QLatin1String("PROCESS_ALL")) ok = number(p.PROCESS_ALL);
        else if (key == QLatin1String("RECORDS_TO_PROCESS")) ok = number(p.RECORDS_TO_PROCESS);
        else if (key == QLatin1String("SEPERATORS")) p.SEPERATORS = v;
        else if (key == QLatin1String("CONSECUTIVE")) ok = number(p.CONSECUTIVE);
        else if (key == QLatin1String("TEXT_QUALIFIER")) p.TEXT_QUALIFIER = v;
        else if (key == QLatin1String("HEADER_ROW")) ok = boolean(p.HEADER_ROW);
        else if (key == QLatin1String("START_ROW")) ok = number(p.START_ROW);
        else if (key.contains(QLatin1String("INPUT_FIELD"))) p.inputFields << v;
        else if (key.contains(QLatin1String("OUTPUT_FIELD"))) {
            relation r;
            r.input = v;
            QString* parts[] = {&r.Member, &r.output, &r.Type};
            for (QString* part : parts) {
                // Moves the outer loop's own index, so the three lines are not read again as keys.
                // A rule starting at line index 20 takes 21 to 23, and the loop goes on at 24.
                if (++i >= lines.size()) return ProfileRead::Damaged;
                const std::optional<QString> next = valueOf(lines.at(i));
                // A text cut off after a complete line ends up here, since the empty last line has
                // no "=".
                if (!next) return ProfileRead::Damaged;
                *part = *next;
            }
            p.rules << r;
        }
        if (!ok) return ProfileRead::Damaged;
    }
    out = p;
    return ProfileRead::Ok;
}

namespace {

QString describeRule(const relation& r) {
    // The rule's type decides which side is named: a default rule shows its member, any other its
    // input field.
    return r.Type == kDefaultTo ? QStringLiteral("the default member '") + r.Member + QLatin1Char('\'')
                                : QStringLiteral("the field '") + r.input + QLatin1Char('\'');
}

}  // namespace

QString ruleGivenTwice(const RelationList& rules) {
    // Compares each rule with those after it, ignoring case. For the outputs "Region", "Month" and
    // "region" it reports the first and third, spelled as in the first. With several duplicates,
    // the one whose first rule comes earliest is reported.
    for (qsizetype i = 0; i < rules.size(); ++i)
        for (qsizetype j = i + 1; j < rules.size(); ++j)
            if (rules[i].output.compare(rules[j].output, Qt::CaseInsensitive) == 0)
                return QLatin1Char('\'') + rules[i].output + QStringLiteral("': ") + describeRule(rules[i]) + QStringLiteral(" and ") +
                       describeRule(rules[j]);
    return QString();
}

}  // namespace vt::dataimport
