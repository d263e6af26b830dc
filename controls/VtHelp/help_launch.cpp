#include "controls/VtHelp/help_launch.h"

#include "common/global.h"
#include "common/registry.h"
#include "runtime/error.h"
#include "runtime/process.h"
#include "runtime/trap.h"
#include "runtime/variant.h"
#include "ui/desktop.h"
#include "ui/helpwindow.h"
#include "ui/msgbox.h"

#include <QDir>
#include <QStringList>

namespace vt::help {
namespace {

const QString kDefaultsKey = QStringLiteral("Software\\Vantrel\\Defaults");
const QString kTutorialName = QStringLiteral("VantrelTessivo_Tutorial.pdf");
const QString kHelpFileName = QStringLiteral("VtHelp.chm");
const QString kTutorialsFileName = QStringLiteral("Vt Tutorials.chm");
constexpr int32_t kConceptsTopic = 3;  // the tutorials' page on the concepts

// The help window could not show the page: the user is told which page was looked for.
void tellHelpMissing() {
    ui::MsgBox(QStringLiteral("The help page '") + QDir::toNativeSeparators(ui::lastHelpPage()) +
                   QStringLiteral("' could not be opened: the help is not installed."),
               ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Help"));
}

// The concepts in the program's own help window, where no program shows the tutorial document.
void openTutorialPages() {
    if (ui::HtmlHelpA(0, helpFilePath(installationFolder(), kTutorialsFileName), ui::HH_HELP_CONTEXT, kConceptsTopic) == 0)
        tellHelpMissing();
}

// The default value of an HKCR key as text; false when it cannot be read.
bool classesDefault(const QString& key, QString& value) {
    Variant v;
    if (common::fReadValue(QStringLiteral("HKCR"), key, QString(), QStringLiteral("S"), QString(), v) != 0) return false;
    value = v.toString();
    return true;
}

}  // namespace

QString installationFolder() {
    Variant folder;
    // The result is not tested: a missing value leaves the empty default.
    common::fReadValue(QStringLiteral("HKCU"), kDefaultsKey, QStringLiteral("Installed"), QStringLiteral("S"), QString(),
                       folder);
    return folder.toString();
}

QString helpFilePath(const QString& folder, const QString& name) {
    const bool endsInSeparator = folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'));
    return folder + (endsInSeparator ? QString() : QStringLiteral("/")) + QStringLiteral("Help/") + name;
}

QString openCommandLine(const QString& openCommand, const QString& documentPath) {
    QStringList pieces;
    const int n = common::splitLine(openCommand, QStringLiteral(" "), pieces);
    QString line;
    for (int i = 1; i <= n; ++i) {
        const QString& piece = pieces[i];
        if (piece.left(2) != QStringLiteral("\"%"))
            line += piece + QLatin1Char(' ');
        else if (piece == QStringLiteral("\"%1\""))
            line += QLatin1Char('"') + documentPath + QStringLiteral("\" ");
    }
    line.chop(1);
    return line;
}

bool pdfOpenCommand(QString& command) {
    QString documentClass;
    if (!classesDefault(QStringLiteral("\\.pdf"), documentClass)) return false;
    return classesDefault(QStringLiteral("\\") + documentClass + QStringLiteral("\\shell\\Open\\command"), command);
}

void openTutorial() {
    const QString tutorial = helpFilePath(installationFolder(), kTutorialName);
    QString command;
    if (!pdfOpenCommand(command)) {
        openTutorialPages();
        return;
    }
    const QString line = openCommandLine(command, tutorial);
    // A registration naming a program that cannot be started is the desktop's set-up, not a
    // failure of the panel: the same concepts show in the help window instead.
    onError([&] { shell(line, vbMinimizedFocus); },
            [&](const VtError& e) {
                if (e.number() != err::FileNotFound && e.number() != err::InvalidProcedureCall) throw e;
                openTutorialPages();
            });
}

void openHelpFile() {
    if (ui::HtmlHelpA(0, helpFilePath(installationFolder(), kHelpFileName), ui::HH_HELP_CONTEXT, 1) == 0) tellHelpMissing();
}

}  // namespace vt::help
