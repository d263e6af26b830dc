// Helper program for tests: opens the database named by its argument, prints "open" and keeps it
// open until its standard input closes (or it is killed).

#include "dao/dao.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    auto db = vt::dao::DBEngine::instance().Workspaces(0).OpenDatabase(QString::fromLocal8Bit(argv[1]));
    std::printf("open\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    db->Close();
    return 0;
}
