/*
 * Runs a query text on a cube of an open connection and hands out the result cell by cell. Opening
 * turns the text's names into cube members and axes, or takes up what the cube kept from an
 * earlier opening of the same text. The first cell read makes a grid that is stored with the
 * query, so cell sets sharing the query share it too. Each cell handed out carries its connection,
 * cube and coordinate, and writes through the connection without the cell set. Reads need the cell
 * set open, which it is only while the connection still holds its cube.
 */
#include "olap/adomd_cellset.h"

#include "olap/ado_connection.h"
#include "olap/cell_grid.h"
#include "olap/cell_value.h"
#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/pg_connection.h"
#include "olap/query_text.h"
#include "runtime/format.h"
#include "runtime/passing_points.h"

namespace vt::olap {

std::shared_ptr<Cell> Cell::number(double value, QString pattern) {
    auto cell = std::make_shared<Cell>(Variant(value), QString());
    cell->pattern_ = std::move(pattern);
    cell->pendingFormat_ = true;
    return cell;
}

// Formats once and keeps the text, which is why the members it changes are mutable. Cells built
// with a ready text never have pendingFormat_ set and return that text as it is.
const QString& Cell::FormattedValue() const {
    if (pendingFormat_) {
        formatted_ = format(value_, pattern_);
        pendingFormat_ = false;
    }
    return formatted_;
}

void Cell::setTarget(std::shared_ptr<Connection> connection, std::shared_ptr<AdoCube> cube, std::vector<MemberId> cell) {
    connection_ = std::move(connection);
    cube_ = std::move(cube);
    cell_ = std::move(cell);
}

// Leaves value_ and the formatted text as they were: the written number shows only in a cell taken
// afresh with Item.
void Cell::setValue(const Variant& value) {
    if (!connection_) raiseOlap(QStringLiteral("The cell cannot be written"));
    if (!value.isNumeric()) raiseOlap(QStringLiteral("The cell cannot be written: '%1' is not a number").arg(value.toString()));
    connection_->writeCell(cube_, cell_, value.toDouble());
}

namespace {

// The most query texts a cube keeps read.
constexpr size_t kKeptQueries = 8;

// Raises at the first unknown name, before the caller stores anything, so a query that fails is
// never kept with the cube.
std::shared_ptr<CellsetQuery> readQuery(const QueryText& q, AdoCube& cube) {
    KSession* session = cube.core->session();
    auto resolve = [&](const QString& name) {
        KMemberRef m = session->memberByName(name);
        if (!m) raiseOlap(QStringLiteral("The query names %1, which the cube does not have").arg(name));
        return m;
    };
    auto axis = [&](const QueryAxisText& text) {
        std::vector<KMemberSetRef> sets;
        for (const QStringList& names : text.sets) {
            auto set = std::make_shared<KMemberSet>();
            for (const QString& n : names) set->add(resolve(n));
            sets.push_back(set);
        }
        return std::make_shared<KResultAxis>(crossJoinPositions(sets));
    };
    auto query = std::make_shared<CellsetQuery>();
    query->columns = axis(q.columns);
    query->rows = axis(q.rows);
    std::vector<KMemberRef> filter;
    for (const QString& n : q.where) {
        filter.push_back(resolve(n));
        query->where.push_back(filter.back()->id());
    }
    std::vector<KPositionRef> filterPositions;
    // Without a WHERE the list stays empty, so the filter axis has no position rather than one
    // position without members.
    if (!filter.empty()) filterPositions.push_back(std::make_shared<KPosition>(0, std::make_shared<KMemberSet>(filter)));
    query->filter = std::make_shared<KResultAxis>(std::move(filterPositions));
    return query;
}

}  // namespace

void Cellset::Open(const QString& source, const std::shared_ptr<Connection>& activeConnection) {
    // Asks State() rather than cube_, so a cell set whose connection closed or replaced its cube
    // can be opened again without Close.
    if (State()) raiseOlap(QStringLiteral("The cell set is already open"));
    if (!activeConnection || !activeConnection->State()) raiseOlap(QStringLiteral("The cell set has no open connection"));
    passPoint("olap", QStringLiteral("Cellset.Open"));
    auto [cube, query] = activeConnection->keptQuery(source);
    if (!query) {
        const QueryText q = parseQueryText(source);
        cube = activeConnection->cubeNamed(q.cube);
        query = readQuery(q, *cube);
        // keptQuery moves a text it finds to the end, so the front is the one unused longest: a
        // ninth text drops it. Cell sets open on the dropped query still share its ownership.
        if (cube->queries.size() >= kKeptQueries) cube->queries.erase(cube->queries.begin());
        cube->queries.emplace_back(source, query);
    }
    // The members are set only after everything that can raise, so a failed Open leaves them
    // unchanged.
    query_ = std::move(query);
    cube_ = std::move(cube);
    connection_ = activeConnection;
}

int Cellset::State() const { return cube_ && connection_ && connection_->holds(cube_) ? 1 : 0; }

void Cellset::Close() {
    query_.reset();
    cube_.reset();
    connection_.reset();
}

void Cellset::requireOpen() const {
    if (!State()) raiseOlap(QStringLiteral("The cell set is closed"));
}

std::shared_ptr<Cell> Cellset::Item(int columnPosition, int rowPosition) const {
    requireOpen();
    // A server cube's reads keep to the connection's time limits.
    const PgLimits limits(connection_->CommandTimeout, connection_->ConnectionTimeout);
    KCubeCore& core = *cube_->core;
    const KList<KPosition>& cols = query_->columns->positions();
    const KList<KPosition>& rows = query_->rows->positions();
    if (columnPosition < 0 || columnPosition >= cols.count()) raiseIndexOutOfRange(columnPosition, cols.count());
    if (rowPosition < 0 || rowPosition >= rows.count()) raiseIndexOutOfRange(rowPosition, rows.count());
    // Kept in the shared query, so a later cell, or another cell set with this query, finds the
    // grid made.
    if (!query_->grid) {
        auto members = [](const KList<KPosition>& positions) {
            std::vector<std::vector<MemberId>> out(static_cast<size_t>(positions.count()));
            for (int p = 0; p < positions.count(); ++p)
                for (const KMemberRef& m : positions.item(p)->members()->members()) out[static_cast<size_t>(p)].push_back(m->id());
            return out;
        };
        query_->grid = std::make_shared<CellGrid>(core, query_->where, members(cols), members(rows));
    }
    CellGrid& grid = *query_->grid;
    // The first cell read reads the stored values of the whole grid at once (again at the next
    // read when this one was stopped).
    grid.readAhead();
    const auto column = static_cast<size_t>(columnPosition), row = static_cast<size_t>(rowPosition);
    std::vector<MemberId> coordinate = grid.coordinate(column, row);
    const CellValue v = grid.value(column, row);
    std::shared_ptr<Cell> cell;
    switch (v.status) {
    case CellValue::Value: {
        if (v.isText) {
            cell = std::make_shared<Cell>(Variant(v.text), v.text);
            break;
        }
        // The format of the cell's stored measure (the last one named, else the default measure).
        QString pattern;
        int measure = -1;
        bool named = false;
        // Searches from the end for the last measure or calculated member. With measure 3 followed
        // by a time member, it passes the time member and takes 3; if a calculated member comes
        // last, the search stops with measure still -1 and the pattern stays empty.
        for (auto it = coordinate.rbegin(); it != coordinate.rend() && !named; ++it) {
            if (it->kind == MemberId::Measure) measure = it->index;
            named = it->kind == MemberId::Measure || it->kind == MemberId::Calculated;
        }
        // Tests named, not measure, since a calculated member also leaves -1 and must not get the
        // default measure's format.
        if (!named && !core.visibleMeasures().empty()) measure = core.visibleMeasures().front();
        if (measure >= 0) pattern = core.data().def.measures[measure].format;
        cell = Cell::number(v.number, pattern);
        break;
    }
    case CellValue::Error: cell = std::make_shared<Cell>(Variant(v.text), v.text); break;
    default: cell = std::make_shared<Cell>(Variant::null(), QString()); break;
    }
    // Empty and error cells get a target too, so they can be written. The coordinate is moved away
    // here, after the format search has read it.
    cell->setTarget(connection_, cube_, std::move(coordinate));
    return cell;
}

// The reference points into the shared query and is good only while a cell set or the cube's kept
// queries hold it.
const KResultAxis& Cellset::Axes(int index) const {
    requireOpen();
    if (index == 0) return *query_->columns;
    if (index == 1) return *query_->rows;
    raiseIndexOutOfRange(index, 2);
}

const KResultAxis& Cellset::FilterAxis() const {
    requireOpen();
    return *query_->filter;
}

}  // namespace vt::olap
