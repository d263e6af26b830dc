// Pivot and chart objects reached by name.

#include "sheet/chart.h"
#include "sheet/pivot.h"
#include "sheet/worksheet.h"

namespace vt::sheet {

namespace {
// Member names compare without regard to case, so "rowgrand" finds RowGrand.
bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
// Marked noreturn, so a chain of names that ends here never runs on to the "return true" after it.
[[noreturn]] void missing() { raiseError(err::NotSupported); }
}  // namespace

// Tries one cast after another and gives the name of the first that fits. An empty string means
// that the object is none of these types; a null reference ends there too, since no cast of it
// succeeds.
QString pivotTypeName(const ObjectRef& o) {
    if (std::dynamic_pointer_cast<PivotTable>(o)) return QStringLiteral("PivotTable");
    if (std::dynamic_pointer_cast<PivotCache>(o)) return QStringLiteral("PivotCache");
    if (std::dynamic_pointer_cast<CubeField>(o)) return QStringLiteral("CubeField");
    if (std::dynamic_pointer_cast<PivotField>(o)) return QStringLiteral("PivotField");
    if (std::dynamic_pointer_cast<TreeviewControl>(o)) return QStringLiteral("TreeviewControl");
    if (std::dynamic_pointer_cast<Chart>(o)) return QStringLiteral("Chart");
    if (std::dynamic_pointer_cast<ChartObject>(o)) return QStringLiteral("ChartObject");
    return QString();
}

// Has three outcomes. True: the object is one of the pivot or chart types and out is set. False:
// it is none of them and out is untouched, so the caller may look elsewhere. A raised error: the
// type is known but has no such readable member here, as with "RefreshTable" asked of a
// PivotTable.
bool pivotGetMember(const ObjectRef& object, const QString& name, Variant& out) {
    if (auto f = std::dynamic_pointer_cast<PivotField>(object)) {
        if (is(name, "Name")) out = f->Name();
        else if (is(name, "Orientation")) out = f->Orientation();
        else if (is(name, "NumberFormat")) out = f->NumberFormat();
        else if (is(name, "Subtotals")) out = f->Subtotals();
        else if (is(name, "HiddenItemsList")) out = f->HiddenItemsList();
        else missing();
        return true;
    }
    if (auto f = std::dynamic_pointer_cast<CubeField>(object)) {
        if (is(name, "Name")) out = f->Name();
        else if (is(name, "Orientation")) out = f->Orientation();
        else if (is(name, "Position")) out = f->Position();
        else if (is(name, "TreeviewControl")) out = Variant(f->TreeviewControl());
        else missing();
        return true;
    }
    if (auto t = std::dynamic_pointer_cast<TreeviewControl>(object)) {
        if (is(name, "Drilled")) out = t->Drilled();
        else if (is(name, "Hidden")) out = t->Hidden();
        else missing();
        return true;
    }
    if (auto t = std::dynamic_pointer_cast<PivotTable>(object)) {
        if (is(name, "Name")) out = t->Name();
        else if (is(name, "RowGrand")) out = t->RowGrand();
        else if (is(name, "ColumnGrand")) out = t->ColumnGrand();
        else if (is(name, "ManualUpdate")) out = t->ManualUpdate();
        else missing();
        return true;
    }
    if (auto c = std::dynamic_pointer_cast<ChartObject>(object)) {
        if (is(name, "Name")) out = c->Name();
        else missing();
        return true;
    }
    // These two types have no member readable by name, but they are still known here: returning
    // false would say that the object is of some other kind.
    if (std::dynamic_pointer_cast<PivotCache>(object) || std::dynamic_pointer_cast<Chart>(object)) missing();
    return false;
}

// Keeps the outcomes of pivotGetMember, with fewer names: a Name can be read but not assigned, so
// assigning it raises NotSupported.
bool pivotLetMember(const ObjectRef& object, const QString& name, const Variant& value) {
    if (auto f = std::dynamic_pointer_cast<PivotField>(object)) {
        if (is(name, "Orientation")) f->setOrientation(value.toInt32());
        else if (is(name, "NumberFormat")) f->setNumberFormat(value.toString());
        else if (is(name, "Subtotals")) f->setSubtotals(value);
        else if (is(name, "HiddenItemsList")) f->setHiddenItemsList(value);
        else missing();
        return true;
    }
    if (auto f = std::dynamic_pointer_cast<CubeField>(object)) {
        if (is(name, "Orientation")) f->setOrientation(value.toInt32());
        else if (is(name, "Position")) f->setPosition(value.toInt32());
        else missing();
        return true;
    }
    if (auto t = std::dynamic_pointer_cast<TreeviewControl>(object)) {
        if (is(name, "Drilled")) t->setDrilled(value);
        else if (is(name, "Hidden")) t->setHidden(value);
        else missing();
        return true;
    }
    // Assigning here can cost a whole drawing. RowGrand and ColumnGrand go through
    // PivotTable::change, which opens the cube and draws at once unless ManualUpdate is on;
    // turning ManualUpdate off after it was on draws as well.
    if (auto t = std::dynamic_pointer_cast<PivotTable>(object)) {
        if (is(name, "RowGrand")) t->setRowGrand(value.toBool());
        else if (is(name, "ColumnGrand")) t->setColumnGrand(value.toBool());
        else if (is(name, "ManualUpdate")) t->setManualUpdate(value.toBool());
        else missing();
        return true;
    }
    // ChartObject joins the refused types here because its one name, Name, is only readable.
    if (std::dynamic_pointer_cast<PivotCache>(object) || std::dynamic_pointer_cast<Chart>(object) ||
        std::dynamic_pointer_cast<ChartObject>(object))
        missing();
    return false;
}

}  // namespace vt::sheet
