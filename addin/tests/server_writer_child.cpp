// Another person's program on the same server cube, for the tests of data entry on server cubes:
//   server_writer_child <server> <catalog> write "<tuple>" <value>   UPDATE CUBE [Sales] and commit
//   server_writer_child <server> <catalog> read "<member>" ...       prints the cell's value
// Exit code 0 when done, 1 with the reason on stderr.

#include "olap/ado_connection.h"
#include "olap/cell_value.h"
#include "olap/connection_string.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "runtime/error.h"

#include <QCoreApplication>
#include <cstdio>

using namespace vt;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 4) return 2;
    const QString server = args[0], catalog = args[1];
    try {
        if (args[2] == QLatin1String("write") && args.size() == 5) {
            olap::Connection cn;
            cn.Open(QStringLiteral("Location=") + olap::connectionValue(server) + QStringLiteral(";Provider=MSOLAP.2;User ID=other;Initial Catalog=") +
                    olap::connectionValue(catalog));
            cn.BeginTrans();
            cn.Execute(QStringLiteral("UPDATE CUBE [Sales] SET (%1) = %2 USE_EQUAL_ALLOCATION").arg(args[3], args[4]));
            cn.CommitTrans();
            return 0;
        }
        if (args[2] == QLatin1String("read")) {
            auto cn = std::make_shared<olap::KConnection>();
            cn->connect(QStringLiteral("MSOLAP.2"), server);
            const olap::KSessionRef s = cn->catalogs().find(catalog)->cubes().item(0)->session();
            std::vector<olap::MemberId> cell;
            for (const QString& name : args.mid(3)) cell.push_back(s->memberByName(name)->id());
            std::printf("%.6f\n", olap::evaluateCell(*s->core(), cell).number);
            return 0;
        }
    } catch (const VtError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    return 2;
}
