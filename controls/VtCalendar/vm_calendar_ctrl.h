#pragma once
// VmCalendarCtrl: the calendar generator panel. A host hands it a cube and that cube's time
// dimension; the user chooses the calendar type (Gregorian or Fiscal), the first and last date,
// the time levels (Year, Quarter, Month, Week, Day) and how member names are written. Ok checks
// the entries, rebuilds the time dimension's first hierarchy with the chosen levels, their member
// properties and all members of the date range, then raises wizardResult(True); Cancel raises
// wizardResult(False). The control never closes itself: the host decides what follows.
//
// Calling order for a host: set theCube, then theTimeDimension (both by reference, unchecked);
// read the dimension again after wizardResult(True). Late-bound: the properties carry the model
// objects in a vt::Variant.
//
// What a run builds (first hierarchy of the time dimension; "Period" when it has none):
// - levels, top down, only those chosen: "Year" (20), "Quarter" (68), "Month" (132), "Week" (260),
//   "Day" (516), each with its member property definitions (3, 5, 7, 7 and 16);
// - members as a tree: each member holds the members of the next chosen level below it. Names
//   follow the month format ("MM": Q1, 1, W5; "MMM": Qtr 1, Jan, Wk 5; "MMMM": Quarter 1, January,
//   Week 5) and the day format ("DD"/"DDD": Mon, "DDDD": Monday). With several years, quarter,
//   month and week names under a year end in "_" and the year (Q1_2001); in a fiscal calendar the
//   months from January on carry the next year (Jan_2002 under 2001). Days end in "_" and their
//   parent's name (Sun_W5, Mon 1 Jan_2001), or under a month begin with it (Jan_2001_1).
// - weeks: a month holds the weeks from the week of its 1st day up to the week before the one of
//   the next month's 1st day, on the calendar of the year being generated; week 53 is never made.
// - days: under a week its seven weekdays; under a month the days of that month in the calendar
//   year it lies in; under a year the dates of that year (in a fiscal calendar from the fiscal
//   start to the day before the next one).
//
// Entry checks: the date boxes check every change ("Day must be a numeric value.", "Invalid
// day.", ...); Ok checks all six boxes again (a day or month of 0 is refused there), then the
// dates, their order and the level choice, each failure with its message and nothing changed.
// Failures of the generation itself take the library's error path.

#include "model/model_types.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/usercontrol.h"

#include <QString>
#include <QStringList>
#include <QHash>
#include <array>
#include <map>

namespace vt::ui {
class ComboBox;
class CommandButton;
class Frame;
class Label;
class ListBox;
class OptionButton;
class TextBox;
}  // namespace vt::ui

namespace vt::calendar {

// The bits of the level choice.
enum eCalendarLevel : int {
    CAL_YEAR = 1,
    CAL_QUARTER = 2,
    CAL_MONTH = 4,
    CAL_WEEK = 8,
    CAL_DAY = 16,
};

class VmCalendarCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmCalendar.VmCalendarCtrl")
    Q_PROPERTY(vt::Variant theTimeDimension READ theTimeDimensionValue WRITE setTheTimeDimensionValue)
    Q_PROPERTY(vt::Variant theCube READ theCubeValue WRITE setTheCubeValue)
public:
    using UserControl::UserControl;

    // The dimension whose first hierarchy Ok generates again.
    DimensionRef theTimeDimension() const { return timeDimension_; }
    void setTheTimeDimension(const DimensionRef& d) { timeDimension_ = d; }
    // The cube that owns it: kept and given back, not read by the generation.
    CubeRef theCube() const { return cube_; }
    void setTheCube(const CubeRef& c) { cube_ = c; }

    // The same, late-bound.
    Variant theTimeDimensionValue() const;
    void setTheTimeDimensionValue(const Variant& v);
    Variant theCubeValue() const;
    void setTheCubeValue(const Variant& v);

Q_SIGNALS:
    // True after a completed generation, False on Cancel.
    void wizardResult(bool result);
    // Part of the event pair the hosts expect; never raised.
    void stepDescription(QString description, short stepNumber);

protected:
    void build() override;
    void UserControl_Initialize() override;
    void UserControl_Resize() override;

private:
    // ----- the panel -----
    ui::Ctl<ui::Frame> Frame1{this, "Frame1"};
    ui::Ctl<ui::Frame> Frame2{this, "Frame2"};
    ui::Ctl<ui::Frame> Frame3{this, "Frame3"};
    ui::Ctl<ui::Frame> Frame4{this, "Frame4"};
    ui::Ctl<ui::Frame> Frame5{this, "Frame5"};
    ui::Ctl<ui::ComboBox> cmbDay{this, "cmbDay"};
    ui::Ctl<ui::ComboBox> cmbMonth{this, "cmbMonth"};
    ui::Ctl<ui::ComboBox> cmbYear{this, "cmbYear"};
    ui::CtlArray<ui::Label> Label6{this, "Label6"};
    ui::Ctl<ui::Label> lblDateFormat{this, "lblDateFormat"};
    ui::Ctl<ui::Label> Label1{this, "Label1"};
    ui::Ctl<ui::Label> Label2{this, "Label2"};
    ui::Ctl<ui::TextBox> txtStartDay{this, "txtStartDay"};
    ui::Ctl<ui::TextBox> txtStartMonth{this, "txtStartMonth"};
    ui::Ctl<ui::TextBox> txtStartYear{this, "txtStartYear"};
    ui::Ctl<ui::TextBox> txtEndDay{this, "txtEndDay"};
    ui::Ctl<ui::TextBox> txtEndMonth{this, "txtEndMonth"};
    ui::Ctl<ui::TextBox> txtEndYear{this, "txtEndYear"};
    ui::CtlArray<ui::Label> lblSeparator{this, "lblSeparator"};
    ui::Ctl<ui::ListBox> availableList{this, "availableList"};
    ui::CtlArray<ui::OptionButton> calendarType{this, "calendarType"};
    ui::Ctl<ui::CommandButton> btOk{this, "btOk"};
    ui::Ctl<ui::CommandButton> btCancel{this, "btCancel"};

    // ----- event handlers -----
    void calendarType_Click(int Index);
    void cmbDay_Change();
    void cmbMonth_Change();
    void cmbYear_Change();
    // The example label with one of its three parts replaced.
    void showFormatExample(int part, const QString& text);
    // The check of one date box on every change of its text (which: 0 day, 1 month, 2 year).
    void dateBoxChange(ui::TextBox* box, int which, const char* procedure);
    void btOk_Click();
    void btCancel_Click();

    // ----- checks (calendar_checks.cpp) -----
    // The check of all six boxes before Ok reads them: numeric, in range, day and month at least
    // 1, the year a whole number the dates can hold. The first failure shows its box's message.
    bool dateBoxesReady();
    // The box message of a failing box (numeric or range), or "" when the text passes.
    static QString dateBoxFault(const QString& text, int which, bool forOk);
    static void showError(const QString& text);
    static void selectAndFocus(ui::TextBox* box, int start);
    bool checkDateFormat(int dateType);
    bool dateFormatValid(const QString& aDate, int dateType);
    // End date not before the start date (on the box texts, years expanded).
    bool datesInOrder();

    // ----- name lists -----
    void generateYears();
    void generateQuarters();
    void generateMonths();
    void monthNames();
    void monthDaysDef();
    void dayNames();

    // ----- levels (calendar_levels.cpp) -----
    void addLevels();

    // ----- members (calendar_members.cpp) -----
    void addMembers();
    void addYears();
    bool addQuarters(const MemberRef& aParent);
    bool addMonths(const MemberRef& aParent);
    bool addWeeks(const MemberRef& aParent);
    bool addDays(const MemberRef& aParent);
    // The level procedure of the nearest chosen level below `level` for a new member.
    void descend(const MemberRef& member, int level);
    // Creates a member of that name and order and puts it under the parent, or on `home` when there
    // is no parent. Returns nothing when a member of `guardLevel` already has `guard` as caption.
    MemberRef newMember(const QString& guard, const LevelRef& guardLevel, const QString& name, int32_t order,
                        const MemberRef& aParent, const LevelRef& home);
    // Renames a member the run made (the year suffix).
    void renameMember(const MemberRef& m, const QString& name);
    // Whether a member of the level has that caption (without regard to case). The captions of each
    // level consulted are kept for the rest of the run, as the run adds and renames members, so that
    // the check does not walk the whole level for every new member.
    bool captionTaken(const LevelRef& l, const QString& caption);
    void countCaption(const MemberRef& m, int change);
    // Whether quarter, month and week names under a year carry the year.
    bool yearSuffixes() const;
    // The month number (1 to 12) a month member's name stands for; 0 when none.
    int monthOfName(const QString& name) const;
    // The quarter prefix of the month format: "Q", "Qtr ", "Quarter ".
    QString quarterPrefix() const;
    // The months from the first month of the generated year: m, or m + 12 for a fiscal month that
    // lies in the next calendar year.
    int monthFromYearStart(int month) const;
    // The week shift of the year being generated: 1 in the Gregorian calendar, else the calendar
    // week of the fiscal start (start month and day) in that year.
    int fiscalShift() const;
    LevelRef firstHierarchyLevel(int index) const;
    LevelRef dayLevel() const;

    // ----- state -----
    DimensionRef timeDimension_;
    CubeRef cube_;
    bool isGregorian = true;
    QString startDateText;
    QString endDateText;
    QString dateSeparator;
    std::array<int, 3> startDateParts{0, 0, 0};  // day, month, four-digit year
    std::array<int, 3> endDateParts{0, 0, 0};
    int32_t currentYear = 0;
    int selectedLevels = 0;
    QStringList yearNames;
    int yearCount = 0;
    QStringList quarterNames;
    QStringList yearMonthNames;
    QStringList monthFullNames;          // month 1 to 12 (slot 0 empty)
    std::array<int, 12> monthDayCounts{};  // January 0 to December 11
    QStringList weekdayFullNames;        // weekday 1 to 7 (slot 0 empty)
    QString yearSuffix;
    QString dayParentName;
    std::map<const level*, QHash<QString, int>> captionIndex_;  // folded caption -> members
};

}  // namespace vt::calendar
