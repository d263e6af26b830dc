#pragma once
// What the help panel's buttons open: the tutorial document, with the program the desktop
// registers for ".pdf" files (HKCR), and the application's help file.

#include <QString>

namespace vt::help {

// The installation folder (HKCU "Software\Vantrel\Defaults" value `Installed`, "" when missing).
QString installationFolder();

// A file under the installation's "Help" folder: "<folder>/Help/<name>", one separator between
// folder and "Help" whether or not the folder ends in one. An empty folder gives "/Help/<name>".
QString helpFilePath(const QString& folder, const QString& name);

// The command line that opens a document with a registered open command: the command cut at every
// single space, each piece kept with one space after it unless it begins with a double quote and a
// percent sign; a piece that is exactly "%1" in double quotes becomes the document's path in double
// quotes. Other quoted placeholders are dropped; an unquoted %1 stays as it is.
QString openCommandLine(const QString& openCommand, const QString& documentPath);

// The open command registered for ".pdf" documents; false when there is none.
bool pdfOpenCommand(QString& command);

// Starts the tutorial "Help/VantrelTessivo_Tutorial.pdf" with the ".pdf" program, minimised with
// the focus, without waiting. When no program is registered, or the registered one cannot be
// started, the same concepts show in the program's help window: topic 3 of "Help/Vt Tutorials.chm".
void openTutorial();

// Opens the help file "Help/VtHelp.chm" at context 1 in the program's help window. Where the page
// is missing the user is told, naming the page that was looked for.
void openHelpFile();

}  // namespace vt::help
