// Pivot caches: the connection and command of an external source, and creating a table from them.

#include "sheet/pivot.h"

#include "olap/k_cube_core.h"
#include "runtime/watcher.h"
#include "sheet/application.h"
#include "sheet/pivot_layout.h"
#include "sheet/pivot_source.h"
#include "sheet/prompts.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

namespace vt::sheet {

using namespace vt::olap;

namespace {

// A text, or the elements of an array joined (code passes long texts as arrays of pieces).
QString joinedText(const Variant& value) {
    if (!value.isArray()) return value.toString();
    const VariantArray& a = value.array();
    QString out;
    // An unallocated array is left here, before its dimensions and bounds are asked for, and gives
    // an empty text.
    if (!a.isAllocated()) return out;
    if (a.dimensions() != 1) refuse(QStringLiteral("A connection or command text must be a text or a list of texts."));
    // The loop follows the array's own bounds instead of assuming 0 as the first index. The pieces
    // join with nothing between them: "ab" and "cd" give "abcd".
    for (int i = a.lbound(1); i <= a.ubound(1); ++i) out += a.at(i).toString();
    return out;
}

// The fields of a new table: a cube field per hierarchy, then the measures the cube shows.
std::vector<PivotFieldState> fieldsOf(const KSessionRef& session) {
    std::vector<PivotFieldState> out;
    const KDimensions dims = session->dimensions();
    for (const KDimensionRef& d : dims) {
        // The measures dimension gives no cube field of its own; its members are added one by one
        // after this loop.
        if (d->isMeasures()) continue;
        const KList<KHierarchy> hierarchies = d->hierarchies();
        for (const KHierarchyRef& h : hierarchies) {
            PivotFieldState f;
            f.name = h->uniqueName();
            // A dimension's sole hierarchy goes by the dimension's caption. With several, the
            // hierarchy's caption follows after a dot, so a Fiscal hierarchy of Time reads
            // "Time.Fiscal".
            f.caption = hierarchies.count() == 1 ? d->caption() : d->caption() + QLatin1Char('.') + h->caption();
            for (const KLevelRef& l : h->levels()) {
                PivotLevelState level;
                level.uniqueName = l->uniqueName();
                level.name = l->name();
                level.allLevel = l->levelType() == 1;
                f.levels.push_back(level);
            }
            out.push_back(std::move(f));
        }
    }
    const CubeData& data = session->core()->data();
    const KLevelRef measures = dims.measuresDimension()->defaultHierarchy()->levels().item(0);
    const KMemberSetRef shown = measures->members();
    for (const KMemberRef& m : shown->members()) {
        PivotFieldState f;
        f.name = m->uniqueName();
        f.caption = m->caption();
        f.measure = true;
        // The id's index points into the cube's measure definitions only when its kind is Measure,
        // and the range test guards the lookup. A member that fails either test keeps the default
        // measureFormat.
        if (m->id().kind == MemberId::Measure && m->id().index < static_cast<int>(data.def.measures.size()))
            f.measureFormat = data.def.measures[m->id().index].format;
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- PivotCaches

std::shared_ptr<class PivotCaches> Workbook::PivotCaches() {
    check();
    // Made on the first call and then reused. It gets a weak reference because the workbook owns
    // it, and a strong one back would keep both alive for good.
    if (!pivotCaches_) pivotCaches_ = std::make_shared<class PivotCaches>(weak_from_this());
    return pivotCaches_;
}

// The lock ends on return, so the reference does not keep the workbook alive: use it at once and
// do not store it.
Workbook& PivotCaches::workbook() const {
    const WorkbookRef wb = wb_.lock();
    if (!wb) raiseStale();
    wb->check();
    return *wb;
}

int PivotCaches::Count() const {
    workbook();
    return static_cast<int>(caches_.size());
}

PivotCacheRef PivotCaches::Item(int index) const {
    workbook();
    // Indexes run from 1 to Count(), so Item(1) is caches_[0].
    if (index < 1 || index > Count()) refuse(QStringLiteral("Unable to get the PivotCaches property."));
    return caches_[index - 1];
}

PivotCacheRef PivotCaches::Add(int SourceType, const Variant& SourceData) {
    workbook();
    if (SourceType != xlExternal) refuse(QStringLiteral("Only external data can be the source of a pivot cache here."));
    auto cache = std::make_shared<PivotCache>(wb_);
    // The list and the caller share one object, so the connection and command set on the returned
    // cache are those CreatePivotTable uses.
    caches_.push_back(cache);
    return cache;
}

// ---------------------------------------------------------------- PivotCache

Workbook& PivotCache::workbook() const {
    const WorkbookRef wb = wb_.lock();
    if (!wb) raiseStale();
    wb->check();
    return *wb;
}

WorkbookRef PivotCache::Parent() const {
    return workbook().shared_from_this();
}

QString PivotCache::Connection() const {
    workbook();
    return connection_;
}

void PivotCache::setConnection(const Variant& value) {
    workbook();
    // The text is stored without opening anything. CreatePivotTable reads it, and drilling in a
    // table of this cache reads it again, so a change also reaches tables that already exist.
    connection_ = joinedText(value);
}

int PivotCache::CommandType() const {
    workbook();
    return commandType_;
}

void PivotCache::setCommandType(int type) {
    workbook();
    if (type < xlCmdCube || type > 5) refuse(QStringLiteral("Unable to set the CommandType property of the PivotCache class."));
    commandType_ = type;
}

QString PivotCache::CommandText() const {
    workbook();
    return commandText_;
}

void PivotCache::setCommandText(const Variant& value) {
    workbook();
    commandText_ = joinedText(value);
}

PivotTableRef PivotCache::CreatePivotTable(const RangeRef& TableDestination, const QString& TableName) {
    workbook();
    // The watcher hears of the call before the checks below, so it is also told of calls that are
    // then refused.
    if (Watcher* w = watcher()) w->pivotTableCreating();
    if (!TableDestination) refuse(QStringLiteral("The PivotTable needs a destination cell."));
    TableDestination->check();
    const WorksheetRef ws = TableDestination->Worksheet();
    if (ws->workbook() != &workbook()) refuse(QStringLiteral("A PivotTable must be in the workbook of its cache."));
    if (!ws->codeMayWrite()) refuse(protectedCellMessage());
    // The top left cell of the first area is the table's corner; the rest of the destination has
    // no effect.
    const Rect& corner = TableDestination->areas().front();
    QString name = TableName;
    if (name.isEmpty()) {
        // Takes the lowest free number, ignoring case: with PivotTable1 and pivottable2 on the
        // sheet, the new table becomes PivotTable3.
        int n = 1;
        auto taken = [&](const QString& candidate) {
            for (const PivotTableRef& t : ws->pivotTableList())
                if (t->Name().compare(candidate, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        while (taken(QStringLiteral("PivotTable%1").arg(n))) ++n;
        name = QStringLiteral("PivotTable%1").arg(n);
    }
    for (const PivotTableRef& t : ws->pivotTableList()) {
        if (t->Name().compare(name, Qt::CaseInsensitive) == 0)
            refuse(QStringLiteral("A PivotTable named %1 already exists on this sheet.").arg(name));
        // The corner cell is what gets tested, as layoutPivot gives a layout with no placed fields
        // just that one cell.
        if (t->drawing().area.contains(corner.r1, corner.c1))
            refuse(QStringLiteral("A PivotTable report cannot overlap another PivotTable report."));
    }
    // The cube is read before the table is made, so a connection that is refused leaves the
    // sheet's list and the saved flag as they were. The block drops this session reference once
    // the fields are copied out.
    std::vector<PivotFieldState> fields;
    {
        const KSessionRef session = openPivotCube(connection_, commandType_, commandText_);
        fields = fieldsOf(session);
    }
    auto table = std::make_shared<PivotTable>(ws, shared_from_this(), name, corner.r1, corner.c1);
    // The layout's rows, columns, pages and data name their fields by index in this vector, so
    // reordering it later would make them point at other fields.
    table->layout().fields = std::move(fields);
    ws->pivotTableList().push_back(table);
    ws->workbook()->setSaved(false);
    return table;
}

}  // namespace vt::sheet
