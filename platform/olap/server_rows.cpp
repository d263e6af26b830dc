#include "olap/server_rows.h"

namespace vt::olap {

namespace {

// Milliseconds from 1970 to 2000, in UTC.
constexpr int64_t kMsTo2000 = 946'684'800'000;

// A time sent in binary, to the millisecond: the part of a millisecond dropped, as the server's
// own "MS" of a time does.
QDateTime timeOf(const PgResult& r, int row, int column) {
    const std::optional<int64_t> us = r.microsecondsFrom2000(row, column);
    if (!us) return QDateTime();
    const int64_t ms = *us / 1000 - (*us % 1000 < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(ms + kMsTo2000, Qt::UTC);
}

}  // namespace

// The catalog's name is taken by its number: the one the catalog has now. Read in binary (the
// times as numbers: turned into text on the server, each new server process paid for its time
// zone's rules and the formatting, half a millisecond of a fresh program's listing).
const char* const kEntryColumns =
    "id, (SELECT c.name FROM vantrel.catalogs c WHERE c.id = catalog_id), cube, description, updated_by, created, updated, published, "
    "write_enabled, facts, aggregate_sets, catalog_id";

ServerCubeEntry entryOf(const PgResult& r, int row) {
    ServerCubeEntry e;
    e.id = r.integer(row, 0);
    e.catalog = r.text(row, 1);
    e.cube = r.text(row, 2);
    e.description = r.text(row, 3);
    e.updatedBy = r.text(row, 4);
    e.created = timeOf(r, row, 5);
    e.updated = timeOf(r, row, 6);
    e.published = timeOf(r, row, 7);
    e.writeEnabled = r.boolean(row, 8);
    e.facts = r.integer(row, 9);
    if (!r.isNull(row, 10)) readTablesText(r.text(row, 10), e.aggregations, e.partitionStarts);
    e.catalogId = r.integer(row, 11);
    return e;
}

// Read in binary as well: the time to the nearest millisecond, a half away from 1970 (as the
// server rounds a number of milliseconds it is asked for).
const char* const kWritebackColumns = "id, tuple, method, value, user_name, written, before_value, before_known";

ServerCube::WritebackRow writebackRowOf(const PgResult& r, int i) {
    ServerCube::WritebackRow w;
    w.id = r.integer(i, 0);
    w.tuple = r.text(i, 1);
    w.method = r.text(i, 2);
    if (!r.isNull(i, 3)) w.value = r.number(i, 3);
    w.user = r.text(i, 4);
    if (const std::optional<int64_t> from2000 = r.microsecondsFrom2000(i, 5)) {
        const int64_t us = *from2000 + kMsTo2000 * 1000, part = us % 1000;
        w.written = QDateTime::fromMSecsSinceEpoch(us / 1000 + (part >= 500 ? 1 : part <= -500 ? -1 : 0), Qt::UTC);
    }
    if (r.boolean(i, 7)) w.before = r.isNull(i, 6) ? std::optional<double>() : std::optional<double>(r.number(i, 6));
    return w;
}

std::optional<PublishedCube> publishedCube(PgConnection& pg, const ServerCatalog& catalog, const QString& cube, const QString& context) {
    const PgResult r = pg.exec("SELECT id, write_enabled FROM vantrel.cubes WHERE catalog_id = $1 AND lower(cube) = lower($2)",
                               {QString::number(catalog.id), cube}, context);
    if (r.rows() != 1) return std::nullopt;
    return PublishedCube{r.integer(0, 0), r.text(0, 1) == QLatin1String("t")};
}

bool tableExists(PgConnection& pg, const QByteArray& table, const QString& context) {
    const PgResult r = pg.exec("SELECT to_regclass($1) IS NOT NULL", {QString::fromUtf8(table)}, context);
    return r.rows() == 1 && r.text(0, 0) == QLatin1String("t");
}

}  // namespace vt::olap
