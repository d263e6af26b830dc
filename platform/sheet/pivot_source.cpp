/*
 * Turns a cache's connection string and command into an open cube session, then answers questions
 * put to that session: a hierarchy by its unique name, and the value of one cell. Opening takes
 * either a cube file or a server, and a failure the engine reports on either way becomes a refusal
 * that begins with kCannotCreate. Only a read stopped by the person passes through as it is.
 * notRefreshed knows those refusals by their beginning and words them anew for a table already
 * drawn. No session is kept here: the caller holds it and hands it back in.
 */
#include "sheet/pivot_source.h"

#include "olap/ado_connection.h"
#include "olap/cell_value.h"
#include "olap/connection_string.h"
#include "olap/definition_read_ahead.h"
#include "olap/k_connection.h"
#include "olap/olap_error.h"
#include "runtime/files.h"
#include "runtime/watcher.h"
#include "sheet/constants.h"
#include "sheet/pivot.h"

#include <optional>

namespace vt::sheet {

using namespace vt::olap;

namespace {

// Written by cannotOpen and looked for by notRefreshed, so both must go on using this one
// constant.
const QString kCannotCreate = QStringLiteral("The PivotTable cannot be created: ");

[[noreturn]] void cannotOpen(const QString& why) { refuse(kCannotCreate + why); }

// An empty name matches the first catalog, which is how a connection without "Initial Catalog"
// gets one. Null when nothing matches or there are no catalogs.
KCatalogRef findCatalog(const KConnection& cn, const QString& name) {
    for (const KCatalogRef& c : cn.catalogs())
        if (name.isEmpty() || c->name().compare(name, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

}  // namespace

KSessionRef openPivotCube(const QString& connection, int commandType, const QString& commandText) {
    if (Watcher* w = watcher()) w->pivotCubeOpened();
    if (commandType != xlCmdCube && commandType != xlCmdDefault)
        cannotOpen(QStringLiteral("only a cube can be the source of an OLAP PivotTable."));
    try {
        const ConnectionString cs = ConnectionString::parse(connection);
        const QString provider = cs.value(QStringLiteral("PROVIDER")).trimmed();
        if (!isOurProvider(provider)) cannotOpen(QStringLiteral("Provider %1 is not installed.").arg(provider));
        const QString source = cs.value(QStringLiteral("DATA SOURCE"));
        const QString location = cs.value(QStringLiteral("LOCATION"));
        const QString catalogName = cs.value(QStringLiteral("INITIAL CATALOG"));
        const QString place = source.isEmpty() ? location : source;
        if (place.isEmpty()) cannotOpen(QStringLiteral("the connection names no cube file or server."));
        QString cubeName = commandText.trimmed();
        // Takes off the brackets of a quoted name and halves its doubled closing ones:
        // "[Sales]]East]" becomes "Sales]]East", then "Sales]East".
        if (cubeName.startsWith(QLatin1Char('[')) && cubeName.endsWith(QLatin1Char(']')))
            cubeName = cubeName.mid(1, cubeName.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]"));
        auto cn = std::make_shared<KConnection>();
        // Declared outside the server branch so that a read-ahead lives on while the cube is being
        // opened; for a cube file it stays empty.
        std::optional<DefinitionReadAhead> ahead;
        if (fileExists(place)) {
            cn->openLocalCube(provider, place);
        } else {
            if (cubeName.isEmpty() && !source.isEmpty()) cubeName = location;
            // Reading the definition kept of the cube takes as long as connecting and opening do.
            ahead.emplace(place, catalogName, cubeName);
            // A cube named with its catalog is opened by the names, the server's catalogs not
            // listed (a new server process took 2 to 3 ms for the listing); where there is no such
            // cube, they are listed to say which of the two is not there.
            if (!catalogName.isEmpty() && !cubeName.isEmpty())
                if (KSessionRef opened = cn->openServerCube(provider, place, catalogName, cubeName)) return opened;
            cn->connect(provider, place);
        }
        if (cubeName.isEmpty()) cannotOpen(QStringLiteral("no cube is named."));
        const KCatalogRef catalog = findCatalog(*cn, catalogName);
        if (!catalog) cannotOpen(QStringLiteral("the catalog %1 does not exist.").arg(catalogName));
        const KCubeRef cube = catalog->cubes().find(cubeName);
        if (!cube) cannotOpen(QStringLiteral("the cube %1 does not exist in the catalog %2.").arg(cubeName, catalog->name()));
        return cube->session();
    } catch (const VtError& e) {
        // The refusals raised by cannotOpen inside the try arrive here too. They go on unchanged,
        // or their text would begin with kCannotCreate twice.
        if (e.number() == errRefused || e.number() == err::UserInterrupt) throw;
        cannotOpen(e.description());
    }
}

KHierarchyRef pivotHierarchy(const KSessionRef& session, const QString& uniqueName) {
    const KDimensions dims = session->dimensions();
    for (const KDimensionRef& d : dims) {
        // A measure is no hierarchy to place members from, so the name of one gives null.
        if (d->isMeasures()) continue;
        for (const KHierarchyRef& h : d->hierarchies())
            if (h->uniqueName().compare(uniqueName, Qt::CaseInsensitive) == 0) return h;
    }
    return nullptr;
}

PivotValue pivotValue(const KSessionRef& session, const std::vector<KMemberRef>& members,
                      const std::vector<std::vector<KMemberRef>>& memberSets) {
    std::vector<MemberId> coordinate;
    coordinate.reserve(members.size());
    for (const KMemberRef& m : members) coordinate.push_back(m->id());
    std::vector<std::vector<MemberId>> sets;
    for (const auto& set : memberSets) {
        sets.emplace_back();
        for (const KMemberRef& m : set) sets.back().push_back(m->id());
    }
    CellValue v;
    try {
        v = evaluateCell(*session->core(), coordinate, sets);
    } catch (const VtError& e) {
        // A cell the cube cannot compute (recursion, a damaged write-back table) shows as an error;
        // a read the person stopped ends quietly, and a server that does not answer is said, the
        // table left as it was.
        if (e.number() == err::UserInterrupt) throw;
        // Raised as a refusal, not returned as a value, so it ends the whole drawing instead of
        // filling one cell.
        if (stopsTheRead(e)) cannotOpen(e.description());
        return PivotValue{PivotValue::Error, 0, QStringLiteral("#ERR")};
    }
    // An error the engine returns as a status keeps its own text, unlike the "#ERR" of a thrown
    // one. Any other status gives the default PivotValue, which is Empty.
    switch (v.status) {
    case CellValue::Value:
        if (v.isText) return PivotValue{PivotValue::Text, 0, v.text};
        return PivotValue{PivotValue::Number, v.number, QString()};
    case CellValue::Error: return PivotValue{PivotValue::Error, 0, v.text};
    default: return PivotValue{};
    }
}

// Returns normally when the error is not a refusal from cannotOpen, so the caller must throw its
// own afterwards. "The PivotTable cannot be created: no cube is named." becomes "The PivotTable
// was not refreshed: no cube is named."
void notRefreshed(const VtError& e) {
    if (e.number() == errRefused && e.description().startsWith(kCannotCreate))
        refuse(QStringLiteral("The PivotTable was not refreshed: ") + e.description().mid(kCannotCreate.size()));
}

}  // namespace vt::sheet
