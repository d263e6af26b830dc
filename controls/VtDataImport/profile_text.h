#pragma once
// The text of a data loading profile (a store item of type 2): lines "KEY=value", each ended by
// CR LF, in a fixed order: PROFILE_TYPE, VTC_NAME, IMPORT_FILE, PROVIDER, DO_ERROR_LOG,
// ERROR_LOG_NAME, ON_ERROR_DO, DO_AUDIT_LOG, INIT_CUBE, OVERWRITE_DATA, APPEND_DATA, REVERSE_DATA,
// PROCESS_ALL, RECORDS_TO_PROCESS, SEPERATORS, CONSECUTIVE, TEXT_QUALIFIER, HEADER_ROW, START_ROW,
// then INPUT_FIELD_n for each input field and four OUTPUT_FIELD_n_INPUT / _MEMBER / _OUTPUT / _TYPE
// lines for each rule. Numbers are plain decimal, Booleans "True" or "False".
//
// Values are written as they are, so an ordinary profile is byte for byte the text above. A value
// that holds a line break (or the escape character) could not survive a line-based text: such a
// value alone is written as the escape character (27) followed by the value with CR, LF and the
// escape character written as ESC "r", ESC "n" and ESC "e"; the reader undoes it. The text is
// written as UTF-8 and read as UTF-8 or, line by line where that fails, Windows-1252.
//
//   ProfileInfo p; ... fill ...
//   QByteArray bytes = writeProfile(p);
//   ProfileInfo back;
//   if (readProfile(bytes, back) != ProfileRead::Ok) ... "The profile can't be read or is invalid." ...

#include "relation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt::dataimport {

struct ProfileInfo {
    int PROFILE_TYPE = 0;  // 0 delimited file, 1 report range
    QString VTC_NAME;
    QString IMPORT_FILE;
    QString PROVIDER;
    int DO_ERROR_LOG = 0;
    QString ERROR_LOG_NAME;
    int ON_ERROR_DO = 0;
    QString DO_AUDIT_LOG;  // the number as text
    bool INIT_CUBE = false;
    bool OVERWRITE_DATA = false;
    bool APPEND_DATA = false;
    bool REVERSE_DATA = false;
    int PROCESS_ALL = 0;
    int32_t RECORDS_TO_PROCESS = 0;
    QString SEPERATORS;
    int CONSECUTIVE = 0;
    QString TEXT_QUALIFIER;
    bool HEADER_ROW = false;
    int32_t START_ROW = 0;
    QStringList inputFields;
    RelationList rules;

    bool operator==(const ProfileInfo&) const = default;
};

QByteArray writeProfile(const ProfileInfo& p);

enum class ProfileRead {
    Ok,
    NotAProfile,  // the first line lacks PROFILE_TYPE
    Damaged,      // a value that does not convert, or a rule cut short
};
// Reads a profile's text. Unknown keys and lines without "=" are skipped; a key missing from the
// text leaves its field empty (0, "", False), and DO_AUDIT_LOG with an empty value reads as
// missing, so that writing what was read and reading it again gives the same profile. INPUT_FIELD lines are taken in file order; an
// OUTPUT_FIELD line starts a rule whose member, output and type are the next three lines' values.
ProfileRead readProfile(const QByteArray& bytes, ProfileInfo& out);

// The first dimension or measure that two rules give (a field and a default member, two default
// members or two fields), with both rules as the person chose them: "'Region': the field 'Area'
// and the default member 'South'"; empty when every one is given once.
QString ruleGivenTwice(const RelationList& rules);

// A value as written (escaped only when it holds a line break or the escape character), and back.
QString encodeProfileValue(const QString& value);
QString decodeProfileValue(const QString& written);

}  // namespace vt::dataimport
