#include "olap/server_rows.h"

namespace vt::olap {

namespace {

QDateTime timeOf(const PgResult& r, int row, int column) {
    if (r.isNull(row, column)) return QDateTime();
    QDateTime t = QDateTime::fromString(r.text(row, column), Qt::ISODateWithMs);
    return t.isValid() ? t.toUTC() : t;
}

}  // namespace

// The catalog's name is taken by its number: the one the catalog has now.
const char* const kEntryColumns =
    "id, (SELECT c.name FROM vantrel.catalogs c WHERE c.id = catalog_id), cube, description, updated_by, to_char(created AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
    "to_char(updated AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
    "to_char(published AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), write_enabled, facts, aggregate_sets, catalog_id";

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
    e.writeEnabled = r.text(row, 8) == QLatin1String("t");
    e.facts = r.integer(row, 9);
    if (!r.isNull(row, 10)) readTablesText(r.text(row, 10), e.aggregations, e.partitionStarts);
    e.catalogId = r.integer(row, 11);
    return e;
}

const char* const kWritebackColumns =
    "id, tuple, method, value, user_name, (extract(epoch FROM written) * 1000)::bigint, before_value, before_known";

ServerCube::WritebackRow writebackRowOf(const PgResult& r, int i) {
    ServerCube::WritebackRow w;
    w.id = r.integer(i, 0);
    w.tuple = r.text(i, 1);
    w.method = r.text(i, 2);
    if (!r.isNull(i, 3)) w.value = r.number(i, 3);
    w.user = r.text(i, 4);
    if (!r.isNull(i, 5)) w.written = QDateTime::fromMSecsSinceEpoch(r.integer(i, 5), Qt::UTC);
    if (r.text(i, 7) == QLatin1String("t")) w.before = r.isNull(i, 6) ? std::optional<double>() : std::optional<double>(r.number(i, 6));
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
