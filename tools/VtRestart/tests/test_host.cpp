// A stand-in for the spreadsheet host: its window handle is its process id; a close request ends it
// with exit code 0. It prints "ready" once it listens, and ends by itself (code 3) after a minute.

#include "ui/windows.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto handle = static_cast<int32_t>(QCoreApplication::applicationPid());
    const bool listening = vt::ui::HostLink::listen(
        handle, [] { QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); },
        QCoreApplication::applicationFilePath());
    if (!listening) return 2;
    std::puts("ready");
    std::fflush(stdout);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });
    return app.exec();
}
