/*
 * Starts programs through a replaceable launcher. createProcess and shell both resolve the program
 * name, split the arguments and pass a ProcessStart to the launcher in slot(), which answers a
 * process id, or 0 with a system error code. They differ in how they report failure: createProcess
 * returns false, shell raises an error, and both leave the cause in the last system error.
 */
#include "runtime/process.h"

#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/paths.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>

namespace vt {

namespace {

class RealLauncher : public ProcessLauncher {
public:
    qint64 start(const ProcessStart& request, int& systemError) override {
        QString program = request.program;
        if (!program.contains(QLatin1Char('/'))) {
            const QString found = QStandardPaths::findExecutable(program);
            if (found.isEmpty()) {
                systemError = ENOENT;
                return 0;
            }
            program = found;
        }
        const QFileInfo info(program);
        // These checks come before the start so that a missing file and one without execute
        // permission give distinct error codes.
        if (!info.isFile()) {
            systemError = ENOENT;
            return 0;
        }
        if (!info.isExecutable()) {
            systemError = EACCES;
            return 0;
        }
        QProcess process;
        process.setProgram(program);
        process.setArguments(request.arguments);
        if (!request.workingFolder.isEmpty()) process.setWorkingDirectory(request.workingFolder);
        // The detached program gets an empty input instead of sharing this process's standard
        // input.
        process.setStandardInputFile(QProcess::nullDevice());
        qint64 pid = 0;
        if (!process.startDetached(&pid)) {
            // ENOEXEC stands in when errno is 0, so a failed start does not report code 0.
            systemError = errno != 0 ? errno : ENOEXEC;
            return 0;
        }
        return pid;
    }
};

std::shared_ptr<ProcessLauncher>& slot() {
    static std::shared_ptr<ProcessLauncher> current = std::make_shared<RealLauncher>();
    return current;
}

bool endsWithExe(const QString& name) { return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive); }

}  // namespace

void setProcessLauncher(std::shared_ptr<ProcessLauncher> launcher) {
    slot() = launcher ? std::move(launcher) : std::make_shared<RealLauncher>();
}


QString resolveProgram(const QString& program) {
    if (program.isEmpty()) return program;
    // A bare name is looked up on the search path by the launcher.
    if (!program.contains(QLatin1Char('/')) && !program.contains(QLatin1Char('\\'))) {
        if (endsWithExe(program) && QStandardPaths::findExecutable(program).isEmpty()) {
            const QString bare = program.left(program.size() - 4);
            if (!QStandardPaths::findExecutable(bare).isEmpty()) return bare;
        }
        // When neither form is found the name goes on unchanged, and the launcher's own lookup
        // reports the failure.
        return program;
    }
    if (fileExists(program)) return resolvePath(program);
    if (endsWithExe(program)) {
        const QString bare = program.left(program.size() - 4);
        if (fileExists(bare)) return resolvePath(bare);
    }
    // The slashes matter even for a missing file: the launcher tells a path from a bare name by
    // "/", and would otherwise look up a name with only backslashes on the search path.
    return toSlashes(program);
}

QStringList splitCommandLine(const QString& commandLine) {
    QStringList out;
    QString current;
    // any records that an argument has begun even if it is still empty, so a pair of quotes with
    // nothing between them yields an empty argument while repeated blanks yield none.
    bool inQuotes = false, any = false;
    for (QChar c : commandLine) {
        if (c == QLatin1Char('"')) {
            // Quotes only switch grouping, so they may stand inside an argument: a"b c"d gives the
            // single argument ab cd. An unclosed quote groups up to the end.
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !inQuotes) {
            if (any) out << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) out << current;
    return out;
}

bool createProcess(const QString& program, const QString& commandLine, const QString& workingFolder) {
    ProcessStart request;
    request.program = resolveProgram(program);
    // The command line holds arguments only here, unlike in shell, where its first part is the
    // program.
    request.arguments = splitCommandLine(commandLine);
    request.windowState = vbNormalFocus;
    if (!workingFolder.isEmpty()) {
        try {
            request.workingFolder = resolvePath(workingFolder);
        } catch (const VtError&) {
            return false;  // the lookup set the last system error
        }
    }
    int systemError = 0;
    if (slot()->start(request, systemError) != 0) return true;
    setLastSystemError(systemError);
    return false;
}

double shell(const QString& commandLine, int windowState) {
    QStringList parts = splitCommandLine(commandLine);
    if (parts.isEmpty()) {
        setLastSystemError(EINVAL);
        raiseError(err::InvalidProcedureCall);
    }
    ProcessStart request;
    // takeFirst also removes the program from parts, so this must come before the arguments are
    // copied.
    request.program = resolveProgram(parts.takeFirst());
    request.arguments = parts;
    request.windowState = windowState;
    int systemError = 0;
    const qint64 pid = slot()->start(request, systemError);
    if (pid == 0) {
        setLastSystemError(systemError);
        // The same error is raised whatever the cause; the last system error, set just before,
        // tells a missing file from a refused one.
        raiseError(err::FileNotFound);
    }
    return static_cast<double>(pid);
}

}  // namespace vt
