#pragma once
// The add-in's registry keys (HKCU unless said otherwise; the machine defaults under HKLM
// "Software\Vantrel\" have the same layout below that key).

#include <QString>

namespace vt::vtmain {

inline const QString kVantrelKey = QStringLiteral("Software\\Vantrel");
inline const QString kDefaultsKey = QStringLiteral("Software\\Vantrel\\Defaults");
inline const QString kPreferencesKey = QStringLiteral("Software\\Vantrel\\Preferences");
inline const QString kMenuKey = QStringLiteral("Software\\Vantrel\\Menu");
// The subkey of the machine key (and, when that cannot be written, of the user's key) that marks
// the users whose settings were set up: one value per logon name.
inline const QString kCreatedKey = QStringLiteral("Software\\Vantrel\\Created");

}  // namespace vt::vtmain
