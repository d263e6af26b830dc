// Helper program of the load tests: opens the fact database named by its first argument as a load
// does, empties "Fact" (the initialise mode) and writes records of the cube "Sales" in one
// transaction until its pages reach the file; then it prints "open" and waits inside the
// transaction until the test kills it.

#include "fact_writer.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    using namespace vt::dataimport;
    FactWriter w;
    if (!w.open(QString::fromLocal8Bit(argv[1]))) return 3;
    w.begin();
    w.clear();
    const QString pad(150, QLatin1Char('x'));
    for (int i = 0; i < 60000; ++i) {
        FactRecord r;
        r.conditions = {{QStringLiteral("Product"), QStringLiteral("P%1").arg(i) + pad}, {QStringLiteral("Region"), pad}};
        r.measures = {{QStringLiteral("Sales"), double(i)}};
        w.write(r, LoadMode::Append);
    }
    std::printf("open\n");
    std::fflush(stdout);
    for (;;) QThread::sleep(1);
}
