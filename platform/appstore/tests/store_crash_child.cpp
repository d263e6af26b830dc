// Helper program of the application store's tests: adds the files named after the store path to
// the store one by one as items "Item1", "Item2", ..., printing "adding N" before each call and
// "added N" after it. The test kills it in the middle of adding the last, large one.

#include "appstore/application_store.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    vt::applicationStore store;
    const QString storePath = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        std::printf("adding %d\n", i - 1);
        std::fflush(stdout);
        store.addItem(storePath, QStringLiteral("Item%1").arg(i - 1), QString::fromLocal8Bit(argv[i]), 8);
        std::printf("added %d\n", i - 1);
        std::fflush(stdout);
    }
    return 0;
}
