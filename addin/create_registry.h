#pragma once
// The first-run setup of a user's settings: on the first connection of a logon name the machine
// defaults under HKLM "Software\Vantrel\" are copied into the user's HKCU "Software\Vantrel\",
// the application directory is asked for when neither the user's nor the machine's names an
// existing folder (frmGetAppDir), and the user is marked as set up.
//
// The mark is a value named after the logon name in HKLM "Software\Vantrel\Created"; when the
// machine key cannot be written, the same value in the user's own "Software\Vantrel\Created" marks
// the user instead, so that a user without write access to the machine key is not set up afresh
// (and their settings reset) at every start.

#include <QString>

namespace vt::vtmain {

// The setup; returns at once for a user who is set up.
void CreateReg();

// The user's documents folder followed by "VtApplications": the registry's "Personal" shell folder
// (HKCU "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"), else the desktop's
// documents folder.
QString GetMyDocumentsDir();

}  // namespace vt::vtmain
