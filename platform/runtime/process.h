#pragma once
// Starting programs, not waiting for them. A program name ending in ".exe" that names no file is
// taken as the installed program of the same name without the extension ("System\VtRestart.exe"
// starts "System/VtRestart"); names are found whatever their letter case.
//
//   vt::createProcess(joinPath(systemDir, "VtRestart.exe"), "", systemDir);   // false when it fails
//   vt::shell("\"/usr/bin/xdg-open\" \"/opt/vt/Help/Tutorial.pdf\"", vt::vbMinimizedFocus);  // 53 when it fails
//
// Another launcher can be put in place of the one that really starts processes
// (setProcessLauncher); the test kit's records the starts instead (runtime/testing/process_recorder.h).

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vt {

// Window states of the old Shell call.
enum WindowState : int {
    vbHide = 0,
    vbNormalFocus = 1,
    vbMinimizedFocus = 2,
    vbMaximizedFocus = 3,
    vbNormalNoFocus = 4,
    vbMinimizedNoFocus = 6,
};

struct ProcessStart {
    QString program;        // resolved program path
    QStringList arguments;
    QString workingFolder;  // empty: the current folder
    int windowState = vbNormalFocus;
};

// Starts processes. The program uses the one that really starts them.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts the process detached; answers its id, or 0 with `systemError` set when it cannot start.
    virtual qint64 start(const ProcessStart& request, int& systemError) = 0;
};

void setProcessLauncher(std::shared_ptr<ProcessLauncher> launcher);  // null: the real one

// The program a name stands for: the file found whatever the letter case of its name, else for a
// name ending in ".exe" the file without the extension; the name as given when neither exists.
QString resolveProgram(const QString& program);

// Starts a program with a command line (arguments split as the shell splits them, double quotes
// grouping) in a working folder, without waiting. False when it cannot start; the last system
// error then tells why.
bool createProcess(const QString& program, const QString& commandLine, const QString& workingFolder);

// Starts a command line (program first) with a window state, without waiting; answers the
// process id. Error 53 when the program cannot be started.
double shell(const QString& commandLine, int windowState = vbMinimizedFocus);

// Splits a command line: blanks separate arguments, double quotes group (and are removed).
QStringList splitCommandLine(const QString& commandLine);

}  // namespace vt
