// vantrel: the host program. Starts the spreadsheet host window with the COM add-ins linked into
// it, on the default set up under VANTREL_HOME at the first start.
//
//   vantrel [--screenshot FILE [--size WIDTHxHEIGHT]] [workbook ...]
//
// --screenshot draws the window into a PNG file once it has started and exits; it needs no
// screen (without one it runs on Qt's offscreen platform).

#include "host/program.h"
#include "runtime/deliverable.h"
#include "sheet/testing.h"
#include "ui/guarded_app.h"
#include "ui/look.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
    bool screenshot = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0 || std::strncmp(argv[i], "--screenshot=", 13) == 0) screenshot = true;
    if (!hasDisplay()) {
        if (!screenshot) {
            std::fprintf(stderr,
                         "vantrel: no display. Run it under Xvfb (xvfb-run -a bash scripts/run), or draw the "
                         "window into a file: vantrel --screenshot window.png\n");
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    vt::ui::prepareInterfaceLook();
    vt::ui::GuardedApplication qapp(argc, argv);
    vt::ui::useInterfaceLook();
    vt::host::reportEscapedErrors();
    // The libraries' own windows and state go while the toolkit still runs (after the window).
    struct ReleaseLibraries {
        ~ReleaseLibraries() { vt::DeliverableContext::releaseAllSingletons(); }
    } releaseLibraries;
    QApplication::setApplicationName(QStringLiteral("vantrel"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The spreadsheet host with the Vantrel add-in."));
    parser.addHelpOption();
    const QCommandLineOption shot(QStringLiteral("screenshot"), QStringLiteral("Draw the window into a PNG file and exit."),
                                  QStringLiteral("file"));
    const QCommandLineOption size(QStringLiteral("size"), QStringLiteral("Window size for the screenshot."),
                                  QStringLiteral("WIDTHxHEIGHT"), QStringLiteral("1024x700"));
    parser.addOption(shot);
    parser.addOption(size);
    parser.addPositionalArgument(QStringLiteral("workbook"), QStringLiteral("Workbook files to open."), QStringLiteral("[workbook...]"));
    parser.process(qapp);

    const vt::host::DefaultSetup setup = vt::host::setUpHostProgram();
    for (const QString& problem : setup.problems) std::fprintf(stderr, "vantrel: not installed: %s\n", qPrintable(problem));
    const std::unique_ptr<vt::host::HostWindow> host = vt::host::wireHostProgram(setup);
    vt::host::HostWindow& window = *host;
    const QStringList dims = parser.value(size).split(QLatin1Char('x'));
    if (dims.size() == 2 && dims[0].toInt() > 0 && dims[1].toInt() > 0) window.resize(dims[0].toInt(), dims[1].toInt());
    vt::host::startHostProgram(window, setup, parser.positionalArguments(), !parser.isSet(shot));
    for (const QString& refusal : window.person().refusals()) std::fprintf(stderr, "vantrel: %s\n", qPrintable(refusal));

    if (!parser.isSet(shot)) return QApplication::exec();

    const QString file = parser.value(shot);
    int result = 0;
    QTimer::singleShot(0, &window, [&] {
        window.refresh();
        const QImage image = window.grab().toImage();
        if (image.isNull() || !image.save(file, "PNG")) {
            std::fprintf(stderr, "vantrel: the screenshot could not be written to %s\n", qPrintable(file));
            result = 1;
        }
        window.closeDiscarding();
        QApplication::quit();
    });
    QApplication::exec();
    return result;
}
