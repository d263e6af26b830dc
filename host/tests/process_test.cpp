// The program as a process of its own, ending as it ends for the person: a copy of vantrel with a
// person's script played at its window (program_script.cpp names the scripts and what they print).
// A run passes when the script came to its end without a failure and the process ended by itself,
// with exit status 0 and nothing from the sanitizers or the allocator.

#include "runtime/testing/test_env.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace vt::host {
namespace {

struct ProgramRun {
    bool ended = false;
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString output;  // standard output and standard error together
    QStringList said;  // the script's "script: " lines, without the prefix

    bool saidLine(const QString& line) const { return said.contains(line); }
};

// Runs the scripted program on a settings folder (a new one gives the first start), with these
// variables added to its environment.
ProgramRun runScript(const QString& script, const QString& home, const QStringList& extra = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& variable : extra) env.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    env.insert(QStringLiteral("VANTREL_HOME"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VT_PROGRAM_SCRIPT"), script);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(VT_SCRIPTED_PROGRAM), {});
    ProgramRun run;
    if (!program.waitForStarted(30000)) {
        run.output = program.errorString();
        return run;
    }
    run.ended = program.waitForFinished(300000);
    if (!run.ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    run.output = QString::fromLocal8Bit(program.readAll());
    run.exitCode = program.exitCode();
    run.exitStatus = program.exitStatus();
    for (const QString& line : run.output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("script: "))) run.said << line.mid(8).trimmed();
    return run;
}

// The process ended by itself after the script's end, cleanly.
void expectCleanEnd(const ProgramRun& run) {
    const std::string output = run.output.toStdString();
    ASSERT_TRUE(run.ended) << "the program did not end:\n" << output;
    EXPECT_TRUE(run.saidLine(QStringLiteral("done"))) << output;
    EXPECT_FALSE(run.output.contains(QStringLiteral("script failure"))) << output;
    EXPECT_EQ(run.exitStatus, QProcess::NormalExit) << output;
    EXPECT_EQ(run.exitCode, 0) << output;
    for (const char* finding : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "malloc()", "free()",
                                "double free", "corrupted", "Aborted"})
        EXPECT_FALSE(run.output.contains(QLatin1String(finding))) << finding << "\n" << output;
}

QString freshHome(const QString& name) { return testkit::freshFolder(name) + QStringLiteral("/home"); }

TEST(ProgramProcessTest, LeavingAfterMakingADataEntryWorksheetEndsTheProgramCleanly) {
    const ProgramRun run = runScript(QStringLiteral("dataentry-exit"), freshHome(QStringLiteral("dataentry")));
    expectCleanEnd(run);
    EXPECT_TRUE(run.saidLine(QStringLiteral("cube built"))) << run.output.toStdString();
    EXPECT_TRUE(run.said.filter(QStringLiteral("data entry worksheet ")).size() == 1) << run.output.toStdString();
    // The person was asked about the unsaved data entry workbook, and said No.
    EXPECT_FALSE(run.said.filter(QStringLiteral("asked Do you want to save the changes")).isEmpty()) << run.output.toStdString();
}

TEST(ProgramProcessTest, AnErrorEscapingAHandlerShowsTheErrorReportAndTheProgramGoesOn) {
    // An error thrown through the toolkit's delivery of the click leaves the toolkit's own event
    // objects behind (it is not made to be unwound, which is why such an error is a fault to
    // report): the leak check is off for this run alone, every other finding still ends it.
    const ProgramRun run = runScript(QStringLiteral("escaped-error"), freshHome(QStringLiteral("escaped")),
                                     {QStringLiteral("ASAN_OPTIONS=detect_leaks=0")});
    expectCleanEnd(run);
    const std::string output = run.output.toStdString();
    // Where each happened: the window that took the click (the program's window, the add-in's
    // form), the event and the object it went to; the error's own text; 51 for an error that is
    // not the system's own. The failing form closes, as after a trapped failure.
    struct Expected {
        const char* what;
        const char* module;
        const char* procedure;
        const char* description;
    };
    for (const Expected& e : {Expected{"toolbar", "XLMAIN", "MouseButtonRelease event of QToolButton \"Check\"", "The check could not be made"},
                              Expected{"form", "frmCheck.frm", "MouseButtonRelease event of butCheck", "The form could not check"}}) {
        const QString what = QLatin1String(e.what);
        SCOPED_TRACE(e.what);
        EXPECT_TRUE(run.saidLine(what + QStringLiteral(" error report shown"))) << output;
        EXPECT_TRUE(run.saidLine(what + QStringLiteral(" error module ") + QLatin1String(e.module))) << output;
        EXPECT_TRUE(run.saidLine(what + QStringLiteral(" error procedure ") + QLatin1String(e.procedure))) << output;
        EXPECT_TRUE(run.saidLine(what + QStringLiteral(" error description ") + QLatin1String(e.description))) << output;
        EXPECT_TRUE(run.saidLine(what + QStringLiteral(" error number 51"))) << output;
        EXPECT_TRUE(run.saidLine(what + QStringLiteral(" error report closed"))) << output;
    }
    EXPECT_TRUE(run.saidLine(QStringLiteral("check form closed"))) << output;
    EXPECT_TRUE(run.saidLine(QStringLiteral("B2 holds 42"))) << output;
    // Nothing went to standard error alone.
    EXPECT_FALSE(run.output.contains(QStringLiteral("let an error escape"))) << output;
}

TEST(ProgramProcessTest, TheWindowStartsMaximisedWhenItWasClosedMaximised) {
    const QString home = freshHome(QStringLiteral("maximised"));
    const ProgramRun normal = runScript(QStringLiteral("window-state"), home);
    expectCleanEnd(normal);
    EXPECT_TRUE(normal.saidLine(QStringLiteral("started normal"))) << normal.output.toStdString();

    const ProgramRun maximise = runScript(QStringLiteral("maximise-exit"), home);
    expectCleanEnd(maximise);
    ASSERT_TRUE(maximise.saidLine(QStringLiteral("maximised"))) << maximise.output.toStdString();

    const ProgramRun again = runScript(QStringLiteral("window-state"), home);
    expectCleanEnd(again);
    EXPECT_TRUE(again.saidLine(QStringLiteral("started maximised"))) << again.output.toStdString();
}

}  // namespace
}  // namespace vt::host
