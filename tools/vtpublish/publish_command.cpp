#include "tools/vtpublish/publish_command.h"

#include "olap/cube_data.h"
#include "olap/pg_connection.h"
#include "olap/server_cube.h"
#include "runtime/error.h"

#include <QDir>
#include <QFileInfo>

namespace vt::publish {

namespace {

QString findCube(const QString& folder, const QString& cube) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList(QDir::Files))
        if (file.compare(cube + QStringLiteral(".cub"), Qt::CaseInsensitive) == 0) return dir.filePath(file);
    return QString();
}

// Long work shows how far it is: a line for each step, and one for each tenth of a step done.
olap::PublishProgress progressTo(QTextStream& err) {
    return [&err, step = QString(), tenth = -1](const QString& what, int64_t done, int64_t total) mutable {
        const int now = total > 0 ? static_cast<int>(done * 10 / total) : 0;
        if (what == step && now == tenth) return;
        step = what;
        tenth = now;
        err << what;
        if (total > 0) err << QStringLiteral(": %1%").arg(now * 10);
        err << '\n';
        err.flush();
    };
}

}  // namespace

QString usage() {
    return QStringLiteral(
        "Usage:\n"
        "  vtpublish publish <application folder or cube file> <cube> <server> <catalog> [--write-enabled]\n"
        "      puts a built cube on the OLAP server in the catalog, replacing a cube of that name;\n"
        "      --write-enabled lets people write back to it from data entry sheets\n"
        "  vtpublish list <server>\n"
        "      lists the catalogs and cubes of the server\n"
        "  vtpublish remove <server> <catalog> <cube>\n"
        "      removes a cube and its write-back from the server\n"
        "The server is a PostgreSQL server: a host name, host:port or a service name of the\n"
        "PostgreSQL service file. You connect as your own account (~/.pgpass, PGUSER and the other\n"
        "PG* variables apply); the database is PGDATABASE, else the service's, else \"vantrel\".\n");
}

QString cubeFileOf(const QString& applicationOrFile, const QString& cube) {
    const QFileInfo given(applicationOrFile);
    if (given.isFile()) return given.absoluteFilePath();
    if (!given.isDir()) return QString();
    QString found = findCube(given.absoluteFilePath(), cube);
    if (found.isEmpty()) found = findCube(given.absolutePath(), cube);
    return found;
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    const bool writeEnabled = args.removeAll(QStringLiteral("--write-enabled")) > 0;
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        (args.isEmpty() ? err : out) << usage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("publish") && args.size() == 4) {
            const QString file = cubeFileOf(args[0], args[1]);
            if (file.isEmpty()) {
                err << QStringLiteral("vtpublish: no cube file %1.cub in %2\n").arg(args[1], args[0]);
                return 1;
            }
            const olap::ServerCubeEntry e = olap::publishToServer(file, args[2], args[3], writeEnabled, progressTo(err));
            out << QStringLiteral("Published %1 to %2, catalog %3 (%4 facts%5)\n")
                       .arg(e.cube, args[2], e.catalog)
                       .arg(e.facts)
                       .arg(e.writeEnabled ? QStringLiteral(", write-enabled") : QString());
            return 0;
        }
        if (command == QLatin1String("list") && args.size() == 1) {
            const auto pg = olap::PgConnection::open(args[0]);
            for (const olap::ServerCubeEntry& e : olap::listServerCubes(*pg))
                out << e.catalog << '\t' << e.cube << '\t' << (e.writeEnabled ? "write-enabled" : "read-only") << '\t' << e.facts
                    << " facts\t" << e.published.toString(Qt::ISODate) << '\n';
            return 0;
        }
        if (command == QLatin1String("remove") && args.size() == 3) {
            if (!olap::removeFromServer(args[0], args[1], args[2])) {
                err << QStringLiteral("vtpublish: the catalog %1 of %2 has no cube %3\n").arg(args[1], args[0], args[2]);
                return 1;
            }
            out << QStringLiteral("Removed %1 from %2, catalog %3\n").arg(args[2], args[0], args[1]);
            return 0;
        }
    } catch (const VtError& e) {
        err << QStringLiteral("vtpublish: ") << e.description() << '\n';
        return 1;
    }
    err << usage();
    return 2;
}

}  // namespace vt::publish
