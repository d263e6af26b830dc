// The members of a generation run: one procedure per level, each calling the procedure of the next
// chosen level for every member it makes, so that a member's whole subtree is made before its next
// sibling.

#include "vm_calendar_ctrl.h"

#include "calendar_dates.h"
#include "calendar_private.h"

#include "common/global.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/dates.h"
#include "runtime/error.h"
#include "runtime/numtext.h"
#include "ui/controls/lists.h"

namespace vt::calendar {

namespace {
// Indexed by the list position of cmbMonth, so the month format also decides the week format: week
// 12 is "W12", "Wk 12" or "Week 12".
const char* const kWeekPrefixes[] = {"W", "Wk ", "Week "};
}  // namespace

// ----- helpers -----

LevelRef VmCalendarCtrl::firstHierarchyLevel(int index) const {
    if (!timeDimension_) raiseError(err::ObjectNotSet);
    const HierarchyRef h = timeDimension_->hierarchyAt(1);
    if (!h) raiseError(err::ObjectNotSet);
    return h->levelAt(index);
}

// Found by name, because the position of the Day level depends on how many coarser levels were
// chosen. If there is none, the null result makes newMember raise ObjectNotSet.
LevelRef VmCalendarCtrl::dayLevel() const {
    if (!timeDimension_) raiseError(err::ObjectNotSet);
    const HierarchyRef h = timeDimension_->hierarchyAt(1);
    if (!h) raiseError(err::ObjectNotSet);
    return h->levelByName(QStringLiteral("Day"));
}

bool VmCalendarCtrl::yearSuffixes() const {
    // Only a run that makes the years names its members after them; a run without the Year level
    // makes one year's members, whatever an earlier run left in the year list.
    return (selectedLevels & CAL_YEAR) && yearCount > 1;
}

// Reverses the naming of addMonths, so the two must change together. In number format the part
// before the underscore counts: "3_2001" gives 3. Otherwise the first three letters decide:
// "Mar_2001" also gives 3. A name that matches no month gives 0, and the callers then make no
// members.
int VmCalendarCtrl::monthOfName(const QString& name) const {
    if (cmbMonth->listIndex() == 0) {
        QStringList parts;
        common::splitLine(name, QStringLiteral("_"), parts);
        const QString number = parts.value(1);
        for (int m = 1; m <= 12; ++m)
            if (number == QString::number(m)) return m;
        return 0;
    }
    const QString start = name.left(3);
    // Unlike monthFullNameList(), the member list monthFullNames has January at index 1.
    for (int m = 1; m <= 12; ++m)
        if (start == monthFullNames.value(m).left(3)) return m;
    return 0;
}

// Months before the fiscal start lie in the next calendar year and are numbered past 12. With a
// start in April, April stays 4 and January becomes 13, which dateSerial turns into January of the
// year after currentYear.
int VmCalendarCtrl::monthFromYearStart(int month) const {
    return isGregorian || month >= startDateParts[1] ? month : month + 12;
}

// The calendar week in which the fiscal year begins, for example 14 for 1 April 2001. It depends
// on currentYear, which addYears moves on, so it has to be computed afresh for each year.
int VmCalendarCtrl::fiscalShift() const {
    if (isGregorian) return 1;
    return weekOfYear(currentYear, startDateParts[1], startDateParts[0]);
}

// Tells whether a member of the level has this caption, ignoring case. The first question about a
// level reads its members once into captionIndex_; after that countCaption keeps the numbers
// current, which spares a scan of the level for every new member. Captions changed during a run
// must therefore go through renameMember.
bool VmCalendarCtrl::captionTaken(const LevelRef& l, const QString& caption) {
    auto it = captionIndex_.find(l.get());
    if (it == captionIndex_.end()) {
        QHash<QString, int> captions;
        for (const MemberRef& m : l->members()) ++captions[foldCase(m->caption())];
        it = captionIndex_.emplace(l.get(), std::move(captions)).first;
    }
    return it->second.value(foldCase(caption)) > 0;
}

// Keeps a number per caption rather than a mere flag, because several members may share one:
// removing one of two must leave the caption taken.
void VmCalendarCtrl::countCaption(const MemberRef& m, int change) {
    const LevelRef l = m->level();
    if (!l) return;
    auto it = captionIndex_.find(l.get());
    if (it == captionIndex_.end()) return;  // read in full when first consulted
    int& n = it->second[foldCase(m->caption())];
    n += change;
    if (n <= 0) it->second.remove(foldCase(m->caption()));
}

// Makes a member unless guard is already a caption in guardLevel; then it returns null and the
// caller skips the subtree too. The guard may differ from the name, and guardLevel from the level
// the member ends up in: quarters, months and weeks are checked against the top level even below a
// parent. home matters for placement when there is no parent.
MemberRef VmCalendarCtrl::newMember(const QString& guard, const LevelRef& guardLevel, const QString& name,
                                    int32_t order, const MemberRef& aParent, const LevelRef& home) {
    if (!guardLevel || !home) raiseError(err::ObjectNotSet);
    if (captionTaken(guardLevel, guard)) return nullptr;
    auto m = std::make_shared<Member>();
    m->setName(name);
    m->setOrder(order);
    if (aParent)
        m->setParent(aParent);
    else
        home->addMember(m);
    // Must follow the attachment above, since countCaption asks the member for its level and
    // ignores one without a level.
    countCaption(m, 1);
    return m;
}

void VmCalendarCtrl::renameMember(const MemberRef& m, const QString& name) {
    // The old caption has to leave the count before setName, because countCaption reads the
    // caption from the member itself.
    countCaption(m, -1);
    m->setName(name);
    countCaption(m, 1);
}

// Hands the member to the nearest chosen level below it and stops there; that procedure goes on to
// the next one. With Year, Month and Day chosen, a year goes to addMonths, and each month then to
// addDays. The comparison needs CAL_ values that rise from Year to Day.
void VmCalendarCtrl::descend(const MemberRef& member, int level) {
    for (const int below : {CAL_QUARTER, CAL_MONTH, CAL_WEEK, CAL_DAY}) {
        if (below <= level || !(selectedLevels & below)) continue;
        switch (below) {
        case CAL_QUARTER: addQuarters(member); break;
        case CAL_MONTH: addMonths(member); break;
        case CAL_WEEK: addWeeks(member); break;
        default: addDays(member); break;
        }
        return;
    }
}

// ----- the level procedures -----

void VmCalendarCtrl::addMembers() {
    trap(site(this), "Private Sub addMembers()", [&] {
        // The index is keyed by raw level pointers, which may be stale from an earlier run.
        // Clearing here also covers a run that an error ended before the clearing below.
        captionIndex_.clear();
        if (selectedLevels & CAL_YEAR)
            addYears();
        else if (selectedLevels & CAL_QUARTER)
            addQuarters(nullptr);
        else if (selectedLevels & CAL_MONTH)
            addMonths(nullptr);
        else if (selectedLevels & CAL_WEEK)
            addWeeks(nullptr);
        else if (selectedLevels & CAL_DAY)
            addDays(nullptr);
        captionIndex_.clear();
    });
}

void VmCalendarCtrl::addYears() {
    trap(site(this), "Private Sub addYears()", [&] {
        const LevelRef top = firstHierarchyLevel(1);
        for (int i = 0; i < yearNames.size() && !yearNames[i].isEmpty(); ++i) {
            const QString year = yearNames[i];
            const MemberRef m = newMember(year, top, year, i, nullptr, top);
            if (!m) continue;
            // currentYear and yearSuffix are shared state that the deeper procedures read for
            // dates and names, so both must be set before descend.
            currentYear = year.toInt();
            yearSuffix = QLatin1Char('_') + year;
            m->setPropertyValue(QStringLiteral("YearLeapYear"), isLeapYear(currentYear) ? QStringLiteral("Yes") : QStringLiteral("No"));
            m->setPropertyValue(QStringLiteral("YearNumberOfDays"), QString::number(yearNoDays(currentYear)));
            m->setPropertyValue(QStringLiteral("YearYearNo"), QString::number(i));
            descend(m, CAL_YEAR);
        }
    });
}

bool VmCalendarCtrl::addQuarters(const MemberRef& aParent) {
    return trapResult<bool>(site(this), "Private Function addQuarters(aParent As Member) As Boolean", [&](bool& result) {
        if (quarterNames.isEmpty() || quarterNames[0].isEmpty()) return;
        const LevelRef top = firstHierarchyLevel(1);
        for (int i = 0; i < quarterNames.size() && !quarterNames[i].isEmpty(); ++i) {
            const QString quarter = quarterNames[i];
            const MemberRef m = newMember(quarter, top, quarter, i, aParent, top);
            if (!m) continue;
            // The bare name was the guard; the suffix comes afterwards and keeps the quarters of
            // several years apart.
            if (aParent && yearSuffixes()) renameMember(m, quarter + yearSuffix);
            const QString position = QString::number(i);
            m->setPropertyValue(QStringLiteral("QuarterNumberInYear"), position);
            m->setPropertyValue(QStringLiteral("QuarterNumberOfMonths"), QStringLiteral("3"));
            m->setPropertyValue(QStringLiteral("QuarterNumberOfWeeks"), QString());
            m->setPropertyValue(QStringLiteral("QuarterNumberOfDays"), QString());
            m->setPropertyValue(QStringLiteral("QuarterQtrNo"), position);
            descend(m, CAL_QUARTER);
        }
        result = true;
    });
}

bool VmCalendarCtrl::addMonths(const MemberRef& aParent) {
    return trapResult<bool>(site(this), "Private Function addMonths(aParent As Member) As Boolean", [&](bool& result) {
        if (yearMonthNames.isEmpty() || yearMonthNames[0].isEmpty()) return;
        int first = 0, last = 11;
        if (selectedLevels & CAL_QUARTER) {
            // Under a quarter: its three months of the year.
            first = 0;
            last = 3;
            const QString prefix = quarterPrefix();
            // Finds the quarter from the start of the parent's name, so a year suffix does not
            // disturb it. Quarter 2 gives first 3 and last 5, the fourth to sixth month of the
            // year.
            for (int q = 1; q <= 4; ++q) {
                if (aParent && aParent->name().startsWith(prefix + QString::number(q))) {
                    first = 3 * (q - 1);
                    last = first + 2;
                    break;
                }
            }
        }
        const LevelRef top = firstHierarchyLevel(1);
        const int format = cmbMonth->listIndex();
        for (int i = first; i <= last && i < yearMonthNames.size() && !yearMonthNames[i].isEmpty(); ++i) {
            const QString full = yearMonthNames[i];
            const QString text = format == 0 ? convertMonth(full) : format == 1 ? full.left(3) : full;
            const MemberRef m = newMember(text, top, text, i, aParent, top);
            if (!m) continue;
            // yearMonthNames starts with the first month of the fiscal year. With a start in
            // April, January is at index 13 - 4 = 9, where the suffix turns from "_2001" to
            // "_2002"; it stays so until addYears sets the next one.
            if (aParent && yearSuffixes()) {
                // In a fiscal year, the months from January on belong to the next calendar year.
                if (!isGregorian && i == 13 - startDateParts[1]) yearSuffix = QLatin1Char('_') + QString::number(currentYear + 1);
                renameMember(m, text + yearSuffix);
            }
            descend(m, CAL_MONTH);
        }
        result = true;
    });
}

bool VmCalendarCtrl::addWeeks(const MemberRef& aParent) {
    return trapResult<bool>(site(this), "Private Function addWeeks(aParent As Member) As Boolean", [&](bool& result) {
        result = true;
        const int shift = fiscalShift();
        // The week of the 1st of a month counted from January of the year being generated (months
        // past 12 lie in the next calendar year).
        const auto weekOfFirst = [&](int month) { return weekNumber(currentYear, month, 1, shift); };
        // last is the week after the range, not part of it; without months or quarters the loop
        // thus runs from 1 to 52.
        int first = 1, last = 53;
        if (selectedLevels & CAL_MONTH) {
            const int month = aParent ? monthOfName(aParent->name()) : 0;
            if (month == 0) return;
            const int fromStart = monthFromYearStart(month);
            // A week shared by two months goes to the later one. For March 2001 in a Gregorian
            // calendar, 1 March is in week 9 and 1 April in week 14, so March gets weeks 9 to 13.
            // December ends at week 1 of the next year, which the correction below turns into 52.
            first = weekOfFirst(fromStart);
            last = weekOfFirst(fromStart + 1);
        } else if (selectedLevels & CAL_QUARTER) {
            const QString prefix = quarterPrefix();
            // Reads the single character after the prefix as the quarter number; anything but 1 to
            // 4 makes no weeks.
            const int q = aParent ? aParent->name().mid(prefix.size(), 1).toInt() : 0;
            if (q < 1 || q > 4) return;
            const int firstMonth = isGregorian ? 1 : startDateParts[1];
            // For quarter 3 of a fiscal year starting in April this asks for month 4 + 6 = 10, and
            // the end below for month 13, the next January.
            first = weekOfFirst(firstMonth + 3 * (q - 1));
            last = weekOfFirst(firstMonth + 3 * q);
        }
        int end = last - 1;
        if (end < first) end = 52;  // the range runs past the end of the year

        const int format = cmbMonth->listIndex();
        const QString prefix = format >= 0 && format <= 2 ? QString::fromLatin1(kWeekPrefixes[format]) : QString();
        const LevelRef top = firstHierarchyLevel(1);
        for (int n = first; n <= end; ++n) {
            const QString week = prefix + QString::number(n);
            const MemberRef m = newMember(week, top, week, n, aParent, top);
            if (!m) continue;
            if (aParent && yearSuffixes()) renameMember(m, week + yearSuffix);
            // Day is the one level finer than Week, so addDays is called directly instead of
            // through descend.
            if (selectedLevels & CAL_DAY) addDays(m);
        }
    });
}

// Names days by the nearest chosen level above: seven weekdays under a week, day numbers under a
// month, and dates when neither is chosen. The guard is the bare weekday or number, while the
// stored name also carries the parent's name.
bool VmCalendarCtrl::addDays(const MemberRef& aParent) {
    return trapResult<bool>(site(this), "Private Function addDays(aParent As Member) As Boolean", [&](bool& result) {
        result = true;
        enum class Under { Week, Month, Year } under = Under::Year;
        int count = 0;
        DateValue firstDate;
        if (selectedLevels & CAL_WEEK) {
            under = Under::Week;
            count = 7;
        } else if (selectedLevels & CAL_MONTH) {
            under = Under::Month;
            const int month = aParent ? monthOfName(aParent->name()) : 0;
            if (month == 0) return;
            // The month's length in the calendar year it lies in.
            const int calendarYear = monthFromYearStart(month) > 12 ? currentYear + 1 : currentYear;
            // A fiscal year that starts in April 1999 has its February in 2000, so the leap test
            // must use the later calendar year and gives 29.
            count = month == 2 ? (isLeapYear(calendarYear) ? 29 : 28) : monthDayCountList()[month - 1];
        } else {
            under = Under::Year;
            monthDayCounts[1] = isLeapYear(currentYear) ? 29 : 28;
            if (isGregorian) {
                firstDate = dateSerial(currentYear, 1, 1);
                count = yearNoDays(currentYear);
            } else {
                // A fiscal year runs from its start to the day before the next year's start.
                firstDate = dateSerial(currentYear, startDateParts[1], startDateParts[0]);
                const DateValue next = dateSerial(currentYear + 1, startDateParts[1], startDateParts[0]);
                // The difference of the serials includes a leap day wherever it falls: from 1
                // April 1999 to 1 April 2000 gives 366.
                count = static_cast<int>(next.serial - firstDate.serial);
            }
        }
        dayParentName = aParent ? aParent->name() : QString();

        const int dayFormat = cmbDay->listIndex();
        const int monthFormat = cmbMonth->listIndex();
        const auto weekdayPart = [&](int weekday) {
            const QString full = weekdayFullNames.value(weekday);
            return dayFormat == 2 ? full : full.left(3);
        };
        const auto monthPart = [&](int month) {
            const QString full = monthFullNames.value(month);
            return monthFormat == 2 ? full : full.left(3);
        };
        const LevelRef days = dayLevel();
        for (int d = 1; d <= count; ++d) {
            QString guard, text;
            switch (under) {
            case Under::Week:
                guard = weekdayFullNames.value(d);
                text = weekdayPart(d);
                break;
            case Under::Year: {
                guard = QString::number(d);
                // d counts from 1, so d = 1 is firstDate itself. With short formats, 1 January
                // 2001 reads "Mon 1 Jan".
                const DateValue date{firstDate.serial + d - 1};
                text = weekdayPart(weekdayOf(date)) + QLatin1Char(' ') + QString::number(dayOf(date)) + QLatin1Char(' ') +
                       monthPart(monthOf(date));
                break;
            }
            case Under::Month:
                guard = QString::number(d);
                text = guard;
                break;
            }
            QString name = text;
            // Under a month the parent comes first, "Mar_5"; under a week or year it comes last,
            // "Sun_W9" or "Mon 1 Jan_2001". Without a parent the text stands alone.
            if (!dayParentName.isEmpty())
                name = under == Under::Month ? dayParentName + QLatin1Char('_') + text : text + QLatin1Char('_') + dayParentName;
            newMember(guard, days, name, d, aParent, days);
        }
    });
}

}  // namespace vt::calendar
