#pragma once
// The menu administration applied to the add-in menu, and the logon name.
//
// Thirteen menu items are administered, by index: 0 to 5 the New items (Cube, Data Entry
// Worksheet, Data Loading Profile, PivotTable, Formatted Report, Briefing Book), 6 to 11 the Open
// items in the same order, 12 Organize. HKCU "Software\Vantrel\Menu" holds `display`i (the item is
// shown) and `access`i (the item can be used), DWORD Booleans; a missing value counts as False.

#include <QString>

namespace vt::vtmain {

// Applies the thirteen pairs of settings to the add-in menu's buttons (Visible and Enabled). Runs
// at connection and when the preferences are saved.
void setMenus();

// The logon name of the user running the spreadsheet.
QString GetThisUserName();

// The text before the first NUL character (the whole text when it holds none).
QString TrimNullChars(const QString& sValue);

}  // namespace vt::vtmain
