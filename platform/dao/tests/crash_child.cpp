// Helper program of the database layer's tests. Fills "Fact" of the database named by its first
// argument: first N transactions of M rows each (arguments two and three), printing one line after
// each, then a transaction large enough to spill into the file, after which it prints "open" and
// waits inside that transaction until the test kills it.

#include "dao/dao.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    using namespace vt::dao;
    auto& ws = DBEngine::instance().Workspaces(0);
    auto db = ws.OpenDatabase(QString::fromLocal8Bit(argv[1]));
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    const int batches = QByteArray(argv[2]).toInt();
    const int batch = QByteArray(argv[3]).toInt();
    const QString pad(200, QLatin1Char('x'));
    int i = 0;
    auto addRows = [&](int n) {
        for (int j = 0; j < n; ++j, ++i) {
            rs->AddNew();
            rs->setValue(QStringLiteral("Product"), QStringLiteral("P%1").arg(i));
            rs->setValue(QStringLiteral("Region"), pad);
            rs->setValue(QStringLiteral("Amount"), double(i));
            rs->Update();
        }
    };
    for (int b = 0; b < batches; ++b) {
        ws.BeginTrans();
        addRows(batch);
        ws.CommitTrans();
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
    ws.BeginTrans();
    addRows(40000);  // about 10 MB: more than the page cache, so pages reach the file
    std::printf("open\n");
    std::fflush(stdout);
    for (;;) QThread::sleep(1);
}
