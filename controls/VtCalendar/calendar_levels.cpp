// The level structure of a generation run: the first hierarchy emptied, then one level per chosen
// time level with its member property definitions.

#include "vm_calendar_ctrl.h"

#include "calendar_private.h"

#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/property.h"
#include "runtime/error.h"

#include <vector>

namespace vt::calendar {

namespace {

// The name is the key under which addYears and addQuarters later set values through
// setPropertyValue, so a change here must be made there too; the caption is display text.
struct PropertyRow {
    const char* name;
    const char* caption;
};

struct LevelRow {
    const char* name;
    int bit;
    int32_t levelType;
    std::vector<PropertyRow> properties;
};

// Ordered from coarse to fine. addLevels adds the levels in this order, and descend in the member
// procedures expects the same nesting, so a row must not be moved.
const LevelRow kLevels[] = {
    {"Year", CAL_YEAR, LEVEL_TYPE_YEAR,
     {{"YearLeapYear", "Leap Year"}, {"YearNumberOfDays", "Number of Days"}, {"YearYearNo", "Year #"}}},
    {"Quarter", CAL_QUARTER, LEVEL_TYPE_QUARTER,
     {{"QuarterNumberInYear", "Number In Year"},
      {"QuarterNumberOfMonths", "Number of Months"},
      {"QuarterNumberOfWeeks", "Number of Weeks"},
      {"QuarterNumberOfDays", "Number of Days"},
      {"QuarterQtrNo", "Quarter #"}}},
    {"Month", CAL_MONTH, LEVEL_TYPE_MONTH,
     {{"MonthNumberInYear", "# in Year"},
      {"MonthNumberInQuarter", "# in Quarter"},
      {"MonthNumberOfWeeks", "# of Weeks"},
      {"MonthNumberOfDays", "# of Days"},
      {"MonthFstDayInMonth", "First Day in Month"},
      {"MonthLstDayInMonth", "Last Day in Month"},
      {"MonthMonthNumber", "Month #"}}},
    {"Week", CAL_WEEK, LEVEL_TYPE_WEEK,
     {{"WeekNumberInYear", "# in Year"},
      {"WeekNumberInQuarter", "# in Quarter"},
      {"WeekNumberInMonth", "# in Month"},
      {"WeekNumberOfDays", "# of Days"},
      {"WeekFstDayInWeek", "First Day in Week"},
      {"WeekLstDayInWeek", "Last Day in Week"},
      {"WeekWeekNumber", "Week #"}}},
    {"Day", CAL_DAY, LEVEL_TYPE_DAY,
     {{"DayNumberInYear", "# in Year"},
      {"DayNumberInQuarter", "# in Quarter"},
      {"DayNumberInMonth", "# in Month"},
      {"DayNumberInWeek", "# in Week"},
      {"DayWeekday", "Weekday"},
      {"DayHoliday", "Holiday"},
      {"DayWeekend", "Weekend"},
      {"DayFstDayInWeek", "First Day in Week"},
      {"DayLstDayInWeek", "Last Day in Week"},
      {"DayFstDayInMonth", "First Day in Month"},
      {"DayLstDayInMonth", "Last Day in Month"},
      {"DayFstDayInQuarter", "First Day in Quarter"},
      {"DayLstDayInQuarter", "Last Day in Quarter"},
      {"DayFstDayInYear", "First Day in Year"},
      {"DayLstDayInYear", "Last Day in Year"},
      {"DayDayNumber", "Day #"}}},
};

}  // namespace

// Prepares the first hierarchy for addMembers: creates or clears it, then walks kLevels and adds
// the levels whose bit is set in selectedLevels. Must run before addMembers, which looks up its
// levels in this hierarchy and raises ObjectNotSet when one it needs is absent.
void VmCalendarCtrl::addLevels() {
    trap(site(this), "Private Sub addLevels()", [&] {
        const DimensionRef dim = timeDimension_;
        if (!dim) raiseError(err::ObjectNotSet);
        if (dim->hierarchyCount() < 1) {
            auto period = std::make_shared<Hierarchy>();
            period->setName(QStringLiteral("Period"));
            dim->addHierarchy(period);
        } else {
            const HierarchyRef first = dim->hierarchyAt(1);
            // Positions count from 1 here. A hierarchy without levels yields a null top, and there
            // is then nothing to delete.
            if (const LevelRef top = first->levelAt(1)) first->deleteLevel(top);
        }
        // Fetched again because the branch above may just have created it.
        const HierarchyRef h = dim->hierarchyAt(1);
        h->clearAllMembers();

        for (const LevelRow& row : kLevels) {
            if (!(selectedLevels & row.bit)) continue;
            const QString name = QString::fromLatin1(row.name);
            // A level that still stands under this name is kept with its properties, so that no
            // second one of the same name is added.
            if (!h->levelByName(name)) {
                auto lev = std::make_shared<level>();
                lev->setName(name);
                lev->setLevelType(row.levelType);
                for (const PropertyRow& p : row.properties) {
                    auto prop = std::make_shared<Property>();
                    prop->setName(QString::fromLatin1(p.name));
                    prop->setCaption(QString::fromLatin1(p.caption));
                    lev->addProperty(prop);
                }
                h->addLevel(lev);
            }
            // These steps run for a chosen level even if it already stood. Week and Day need none:
            // addWeeks and addDays form their names from numbers and weekday names as they go.
            if (row.bit == CAL_YEAR) generateYears();
            if (row.bit == CAL_QUARTER) generateQuarters();
            if (row.bit == CAL_MONTH) generateMonths();
        }
    });
}

}  // namespace vt::calendar
