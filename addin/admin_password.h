#pragma once
// The administration password of the menu administration tab, and the old scramble of the
// password setting.
//
// The password is kept in HKCU "Software\Vantrel\Menu" value `useID` as a salted one-way hash
// ("$pbkdf2-sha256$<rounds>$<salt hex>$<key hex>"); the entered text is never stored or shown. A
// value written by earlier releases (two hexadecimal digits per character, scrambled with the
// scramble base) is still accepted and becomes a hash the next time a password is set. The
// scramble base is the setting `ScrambleBase` (DWORD) under HKCU "Software\Vantrel\Defaults"; it
// defaults to the value earlier releases had built in.

#include <QString>
#include <cstdint>

namespace vt::vtmain {

// The scramble base earlier releases had built in; the default of the `ScrambleBase` setting.
constexpr int32_t kDefaultScrambleBase = 254;

// The scramble base in force (the setting, or the default when it is missing or out of 1..255).
int32_t scrambleBase();

// actn 1 scrambles inS (two upper-case hexadecimal digits per character: base - (code + position));
// actn 2 turns a scrambled text back. A text that cannot be read back (not hexadecimal, or a code
// outside 1..255) gives "". Other values of actn give "".
QString Encrypt(const QString& inS, int actn);

// What the `useID` setting holds.
enum class StoredPassword { None, Hashed, Scrambled, Unreadable };
StoredPassword storedPasswordKind();

// Whether a password is set (a non-empty `useID`).
bool adminPasswordSet();
// Whether the entered text is the administration password. False when none is set, and for a
// stored value that can be read neither as a hash nor as an old scrambled text.
bool adminPasswordMatches(const QString& entered);
// Stores the hash of a new, non-empty password; false when the setting cannot be written.
bool setAdminPassword(const QString& password);

// The hash form of a password with a fresh salt, and the check of a text against such a form.
QString hashPassword(const QString& password);
bool hashMatches(const QString& stored, const QString& entered);

}  // namespace vt::vtmain
