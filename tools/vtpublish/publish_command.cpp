/*
 * Turns a command line into calls on the OLAP functions, and their outcomes into text and an exit
 * code: 0 for done or help asked for, 1 for a refusal or failure, 2 for misuse. Options are taken
 * out first, so that each command can then be recognised by its name and the number of arguments
 * left. A branch that completes or refuses its command returns at once; what matches no branch
 * drops to the usage at the end. Errors and progress go to err, results to out.
 */
#include "tools/vtpublish/publish_command.h"

#include "olap/cube_data.h"
#include "olap/pg_connection.h"
#include "olap/server_catalog.h"
#include "olap/server_cube.h"
#include "runtime/error.h"

#include <QDir>
#include <QFileInfo>

namespace vt::publish {

namespace {

// Compares the names itself instead of asking for one file, so letter case does not matter even
// where the file system tells it apart: cube Sales finds SALES.CUB. The first match in the listing
// wins, and a null string means there is none.
QString findCube(const QString& folder, const QString& cube) {
    const QDir dir(folder);
    for (const QString& file : dir.entryList(QDir::Files))
        if (file.compare(cube + QStringLiteral(".cub"), Qt::CaseInsensitive) == 0) return dir.filePath(file);
    return QString();
}

// A text from the server or the command line on one line of the output: control characters (a line
// feed, a tab) shown as "?", so that no text forges a line or a column.
QString shown(const QString& text) {
    QString out = text;
    // The line and paragraph separators are tested by name because their category is not
    // Other_Control, though they can break a line too.
    for (QChar& c : out)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = QLatin1Char('?');
    return out;
}

// Takes "--name <value>" (or "--name=<value>") out of the arguments: the value, or a null string.
QString takeOption(QStringList& args, const QString& name, bool& misused) {
    // Stays null when the option is absent, which is how run knows to keep its default.
    QString value;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                // The option came last, with no value after it. The flag makes run end in the
                // usage unless help was asked for.
                misused = true;
                args.removeAt(i);
                return QString();
            }
            value = args[i + 1];
            args.remove(i, 2);
            // The removal moved the next argument to index i, so the step back keeps it from being
            // skipped. The loop goes on to the end, so the last one wins: "--wait 5 --wait 9"
            // gives 9.
            --i;
        } else if (args[i].startsWith(name + QLatin1Char('='))) {
            value = args[i].mid(name.size() + 1);
            args.removeAt(i);
            --i;
        }
    }
    return value;
}

// Letter case counts, so "Read" is not a right. The empty result leads run to the usage.
std::optional<olap::CatalogRight> rightNamed(const QString& name) {
    if (name == QLatin1String("read")) return olap::CatalogRight::Read;
    if (name == QLatin1String("write")) return olap::CatalogRight::Write;
    if (name == QLatin1String("publish")) return olap::CatalogRight::Publish;
    return std::nullopt;
}

// The phrase has to fit between "may now" and "the catalog" in the grant message.
QString rightText(olap::CatalogRight right) {
    switch (right) {
    case olap::CatalogRight::Read: return QStringLiteral("read the cubes of");
    case olap::CatalogRight::Write: return QStringLiteral("read and write back to the cubes of");
    default: return QStringLiteral("read, write back to, publish and remove the cubes of");
    }
}

QString entryLine(const olap::KeptEntry& e) {
    // The texts go in through a single arg() call, so a "%5" inside a user name or a tuple is not
    // taken for a place to fill.
    return QStringLiteral("  entry %1 by %2 at %3: %4 %5 %6 (%7)\n")
        .arg(e.entry)
        .arg(shown(e.user), e.written.toString(Qt::ISODate), shown(e.tuple), shown(e.method),
             e.value ? QString::number(*e.value, 'g', 15) : QStringLiteral("no value"), e.reason);
}

// Long work shows how far it is: a line for each step, and one for each tenth of a step done.
olap::PublishProgress progressTo(QTextStream& err) {
    // The last step and tenth live in the closure and carry over from call to call; -1 is no real
    // tenth, so the first call prints. The stream is held by reference and must outlive the
    // callback.
    return [&err, step = QString(), tenth = -1](const QString& what, int64_t done, int64_t total) mutable {
        // Integer division rounds down: 47 of 120 gives 470 / 120 = 3, shown as 30%, and 48 gives
        // 4. Calls between two tenths print nothing. A total of zero or less counts as tenth 0,
        // and the step then appears without a percentage.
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
        "  vtpublish publish <application folder or cube file> <cube> <server> <catalog> [--write-enabled] [--wait <seconds>]\n"
        "      puts a built cube on the OLAP server in the catalog, replacing a cube of that name and\n"
        "      carrying its committed write-back over; --write-enabled lets people write back to it\n"
        "      from data entry sheets\n"
        "  vtpublish list <server>\n"
        "      lists the catalogs and cubes of the server\n"
        "  vtpublish remove <server> <catalog> <cube> [--with-entries] [--wait <seconds>]\n"
        "      removes a cube; one holding committed write-back entries only with --with-entries,\n"
        "      which removes them with it\n"
        "  vtpublish grant <server> <catalog> <role> read|write|publish\n"
        "      lets the PostgreSQL login role read the catalog's cubes, also write back to them, or\n"
        "      also publish and remove them (the catalog is made when it is new)\n"
        "  vtpublish revoke <server> <catalog> <role>\n"
        "      takes the role's access to the catalog away\n"
        "The server is a PostgreSQL server: a host name, host:port or a service name of the\n"
        "PostgreSQL service file. You connect as your own account (~/.pgpass, PGUSER and the other\n"
        "PG* variables apply); the database is PGDATABASE, else the service's, else \"vantrel\".\n"
        "Publishers of a catalog take turns: one that waits says for whom, and gives up after\n"
        "--wait seconds (600 when not given).\n");
}

// A path to a file is used as it is, whatever cube is called. For a folder the cube is looked up
// by name, and a null string says that it was not found or that the path is neither file nor
// folder.
QString cubeFileOf(const QString& applicationOrFile, const QString& cube) {
    const QFileInfo given(applicationOrFile);
    if (given.isFile()) return given.absoluteFilePath();
    if (!given.isDir()) return QString();
    QString found = findCube(given.absoluteFilePath(), cube);
    // absolutePath leaves off the last part of the path, so for /apps/sales the second look is in
    // /apps.
    if (found.isEmpty()) found = findCube(given.absolutePath(), cube);
    return found;
}

int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QStringList args = arguments;
    // Flags are removed before arguments are counted, so they may stand anywhere on the line, even
    // before the command.
    const bool writeEnabled = args.removeAll(QStringLiteral("--write-enabled")) > 0;
    const bool withEntries = args.removeAll(QStringLiteral("--with-entries")) > 0;
    bool misused = false;
    const QString waitText = takeOption(args, QStringLiteral("--wait"), misused);
    // The usage text names this default as well; change both together.
    int wait = 600;
    if (!waitText.isNull()) {
        bool ok = false;
        wait = waitText.toInt(&ok);
        // Zero is accepted; a negative number or a text that is no whole number is misuse.
        if (!ok || wait < 0) misused = true;
    }
    // Tested before misuse, so --help beside a bad --wait still prints to out and returns 0. A
    // call with no arguments gets the same text on err, with code 2.
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        (args.isEmpty() ? err : out) << usage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    auto say = [&out](const QString& line) {
        out << QStringLiteral("vtpublish: ") << shown(line) << '\n';
        // Flushed line by line, so that a message about waiting is seen while the wait lasts.
        out.flush();
    };
    // publish names its server third, after the folder and the cube; the other commands name it
    // first. A blank name gets its own message here, while a missing one fails the size test and
    // ends in the usage.
    const int serverAt = command == QLatin1String("publish") ? 2 : 0;
    if (!misused && serverAt < args.size() && args[serverAt].trimmed().isEmpty()) {
        err << QStringLiteral("vtpublish: no OLAP server was named\n");
        return 2;
    }
    try {
        if (misused) {
            // falls through to the usage
        } else if (command == QLatin1String("publish") && args.size() == 4) {
            const QString file = cubeFileOf(args[0], args[1]);
            if (file.isEmpty()) {
                err << QStringLiteral("vtpublish: no cube file %1.cub in %2\n").arg(shown(args[1]), args[0]);
                return 1;
            }
            olap::PublishOptions options;
            options.writeEnabled = writeEnabled;
            options.waitSeconds = wait;
            options.say = say;
            options.progress = progressTo(err);
            const olap::PublishOutcome o = olap::publishCube(file, args[2], args[3], options);
            const olap::ServerCubeEntry& e = o.entry;
            out << QStringLiteral("Published %1 to %2, catalog %3 (%4 facts%5)\n")
                       .arg(shown(e.cube), shown(args[2]), shown(e.catalog))
                       .arg(e.facts)
                       .arg(e.writeEnabled ? QStringLiteral(", write-enabled") : QString());
            if (o.carried > 0) out << QStringLiteral("Carried over %1 committed write-back entries of the cube it replaced\n").arg(o.carried);
            // Entries kept aside do not make the publishing fail: they are listed one by one and
            // the code is still 0.
            if (!o.kept.empty()) {
                out << QStringLiteral("Kept aside %1 committed write-back entries the new cube cannot take (on the server in "
                                      "vantrel.kept_entries):\n")
                           .arg(o.kept.size());
                for (const olap::KeptEntry& k : o.kept) out << entryLine(k);
            }
            return 0;
        }
        if (command == QLatin1String("list") && args.size() == 1) {
            const auto pg = olap::PgConnection::open(args[0]);
            for (const olap::ServerCubeEntry& e : olap::listServerCubes(*pg))
                out << shown(e.catalog) << '\t' << shown(e.cube) << '\t' << (e.writeEnabled ? "write-enabled" : "read-only") << '\t' << e.facts
                    << " facts\t" << e.published.toString(Qt::ISODate) << '\n';
            return 0;
        }
        if (command == QLatin1String("remove") && args.size() == 3) {
            olap::RemoveOptions options;
            options.withEntries = withEntries;
            options.waitSeconds = wait;
            options.say = say;
            const olap::RemoveOutcome o = olap::removeCube(args[0], args[1], args[2], options);
            if (!o.found) {
                err << QStringLiteral("vtpublish: the catalog %1 of %2 has no cube %3\n").arg(shown(args[1]), shown(args[0]), shown(args[2]));
                return 1;
            }
            // The cube exists but was left in place. Code 1 lets a script tell this from a
            // removal, and the message spells out the command that would take the entries too.
            if (!o.removed) {
                err << QStringLiteral("vtpublish: the cube %1 of the catalog %2 holds %3 committed write-back entries, which would go "
                                      "with it; nothing was removed. To remove the cube and its entries: vtpublish remove %4 %5 %6 "
                                      "--with-entries\n")
                           .arg(shown(args[2]), shown(args[1]))
                           .arg(o.entries)
                           .arg(shown(args[0]), shown(args[1]), shown(args[2]));
                return 1;
            }
            out << QStringLiteral("Removed %1 from %2, catalog %3").arg(shown(args[2]), shown(args[0]), shown(args[1]));
            if (o.entries > 0) out << QStringLiteral(", with its %1 committed write-back entries").arg(o.entries);
            out << '\n';
            return 0;
        }
        if (command == QLatin1String("grant") && args.size() == 4) {
            const std::optional<olap::CatalogRight> right = rightNamed(args[3]);
            // An unknown right returns nothing here and so reaches the usage with code 2, before
            // any call to the server.
            if (right) {
                const QString group = olap::grantCatalogRight(args[0], args[1], args[2], *right);
                out << QStringLiteral("%1 may now %2 the catalog %3 on %4 (as a member of the role %5)\n")
                           .arg(shown(args[2]), rightText(*right), shown(args[1]), shown(args[0]), group);
                return 0;
            }
        }
        if (command == QLatin1String("revoke") && args.size() == 3) {
            // A false result means there was no access to take away, which is reported as a
            // failure with code 1.
            if (!olap::revokeCatalogRights(args[0], args[1], args[2])) {
                err << QStringLiteral("vtpublish: %1 had no access to the catalog %2 on %3\n").arg(shown(args[2]), shown(args[1]), shown(args[0]));
                return 1;
            }
            out << QStringLiteral("%1 has no access to the catalog %2 on %3 any more\n").arg(shown(args[2]), shown(args[1]), shown(args[0]));
            return 0;
        }
    } catch (const VtError& e) {
        // The description goes through shown(), so an error text of several lines still takes one
        // line of output.
        err << QStringLiteral("vtpublish: ") << shown(e.description()) << '\n';
        return 1;
    }
    // Reached on misused options, an unknown command, a wrong number of arguments or an unknown
    // right.
    err << usage();
    return 2;
}

}  // namespace vt::publish
