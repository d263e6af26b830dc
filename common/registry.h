#pragma once
// Settings access for every deliverable: read, write, list and delete values either in the
// registry or in an INI file, chosen by the first argument. A root abbreviation ("HKCU", "HKLM",
// "HKU", "HKDD", "HKCC", "HKCR", in any case) selects the registry; the path of an existing file
// selects the INI file. Type letters, in any case: "S" text, "D" 32-bit integer, "B" Boolean kept
// in 2 bytes (True is all bits set).
//
// Every function answers a status and never shows the error report: 0 success; 99 when the first
// argument is not recognised, the type letter is unknown, the value does not convert to the type,
// or anything else failed before the registry was reached (nothing is written then); otherwise
// the registry's own status (2 not found, 5 access denied, 234 more data, ...).
//
// Lists are one text in which each entry ends with a NUL character and the list with one more
// (a list without entries is two NULs); entries are appended to what the text already held.
//
//   vt::Variant dir;
//   if (vt::common::fReadValue("HKCU", "Software\\Vantrel\\Defaults", "ApplicationDir", "S", "", dir) == 0) ...
//   vt::common::fWriteValue("HKCU", "Software\\Vantrel\\Defaults", "ExcelHnd", "D", handle);

#include "runtime/variant.h"

#include <QString>
#include <cstdint>

namespace vt::common {

// The status for input the functions refuse, and for failures before the registry was reached.
constexpr int32_t statusNotRecognised = 99;

int32_t fReadValue(const QString& sTopKeyOrFile, const QString& sSubKeyOrSection, const QString& sValueName,
                   const QString& sValueType, const Variant& vDefault, Variant& vValue);
int32_t fWriteValue(const QString& sTopKeyOrFile, const QString& sSubKeyOrSection, const QString& sValueName,
                    const QString& sValueType, const Variant& vValue);
// The names of the key's subkeys, in name order without regard to case.
int32_t fEnumKey(const QString& sTopKey, const QString& sSubKey, QString& sValues);
// The key's values as name "=" value (texts, numbers, and Booleans and other binary values of 1 or
// 2 bytes as numbers; other kinds are left out), or the INI section's "key=value" lines.
int32_t fEnumValue(const QString& sTopKeyOrIniFile, const QString& sSubKeyOrSection, QString& sValues);
// Deletes subkey `sKeyName` (which must have no subkeys of its own) of `sSubKey`; a missing one is success.
int32_t fDeleteKey(const QString& sTopKey, const QString& sSubKey, const QString& sKeyName);
// Deletes a value (a missing one is success), or writes an INI entry with an empty value.
int32_t fDeleteValue(const QString& sTopKeyOrFile, const QString& sSubKeyOrSection, const QString& sValueName);
// A tolerant INI lookup: the first entry whose name starts with `sIniEntry` in a section whose name
// holds `sSection` followed by "]" or a blank, all without regard to case. `sValue` receives the
// upper-cased text after the entry's "=" (else `sDefault`), `sSection` the upper-cased name of the
// section last entered. 0 when found, 99 when not found or the file cannot be read.
int32_t fReadIniFuzzy(const QString& sIniFile, QString& sSection, const QString& sIniEntry, const QString& sDefault,
                      QString& sValue);

}  // namespace vt::common
