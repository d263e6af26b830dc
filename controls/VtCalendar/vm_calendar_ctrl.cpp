/*
 * Runs the panel on which the user picks formats, dates, levels and calendar type, and starts the
 * generation on Ok. build has to come first, because UserControl_Initialize selects entries in the
 * lists it fills, then sets the starting state and name tables. The field handlers check or
 * preview one input at a time; btOk_Click checks them together, packs the levels into
 * selectedLevels, runs addLevels and addMembers, and reports through wizardResult. The year,
 * quarter and month name lists follow the dates, calendar type and month format in force when they
 * are made. Handlers run inside trap, whose count decides whether a run is reported as done.
 */
#include "vm_calendar_ctrl.h"

#include "calendar.h"
#include "calendar_dates.h"
#include "calendar_private.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/controls/lists.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace vt::calendar {

using namespace vt::ui;

// ----- properties -----

Variant VmCalendarCtrl::theTimeDimensionValue() const {
    return timeDimension_ ? Variant(timeDimension_) : Variant::nothing();
}

void VmCalendarCtrl::setTheTimeDimensionValue(const Variant& v) {
    // A value that is not an object clears the dimension without an error here; the lack of one
    // shows when a generation needs it.
    timeDimension_ = v.isObject() ? v.objectAs<Dimension>() : nullptr;
}

Variant VmCalendarCtrl::theCubeValue() const { return cube_ ? Variant(cube_) : Variant::nothing(); }

void VmCalendarCtrl::setTheCubeValue(const Variant& v) { cube_ = v.isObject() ? v.objectAs<Cube>() : nullptr; }

// ----- the panel -----

void VmCalendarCtrl::build() {
    setWidth(6345);
    setHeight(3975);
    // The other controls sit inside this frame, so UserControl_Resize has to move this one alone.
    add(Frame1, {0, 0, 6345, 3975})->setBorderStyle(0);

    Frame* f5 = add(Frame5, {525, 345, 2550, 1620}, Frame1);
    f5->setCaption(QStringLiteral("Date Format"));
    add(Label6, 1, {90, 450, 2370, 255}, f5)->setCaption(QStringLiteral("  Day      Month     Year"));
    add(cmbDay, {90, 735, 780, 315}, f5);
    add(cmbMonth, {900, 735, 780, 315}, f5);
    add(cmbYear, {1695, 735, 780, 315}, f5);
    for (ComboBox* c : {cmbDay.get(), cmbMonth.get(), cmbYear.get()}) c->setStyle(2);
    // Entry order is part of the logic: the handlers and quarterPrefix go by listIndex, so a new
    // or moved entry needs the example arrays and the switch changed with it.
    for (const char* e : {"DD", "DDD", "DDDD"}) cmbDay->addItem(QString::fromLatin1(e));
    for (const char* e : {"MM", "MMM", "MMMM"}) cmbMonth->addItem(QString::fromLatin1(e));
    for (const char* e : {"YY", "YYYY"}) cmbYear->addItem(QString::fromLatin1(e));
    Label* example = add(lblDateFormat, {90, 1170, 2370, 255}, f5);
    example->setCaption(QStringLiteral("(01-01-01)"));
    example->setAlignment(2);

    Frame* f4 = add(Frame4, {3255, 345, 2925, 1605}, Frame1);
    f4->setCaption(QStringLiteral("Calendar Start and End Date"));
    add(Label6, 0, {885, 330, 1920, 255}, f4)->setCaption(QStringLiteral("Day    Month      Year"));
    add(Label1, {120, 660, 735, 255}, f4)->setCaption(QStringLiteral("Start Date"));
    add(Label2, {120, 1140, 735, 255}, f4)->setCaption(QStringLiteral("End Date"));
    const struct {
        Ctl<TextBox>& box;
        Geom g;
        const char* text;
    } boxes[] = {
        {txtStartDay, {885, 630, 360, 315}, "01"},  {txtStartMonth, {1530, 630, 360, 315}, "01"},
        {txtStartYear, {2205, 630, 600, 315}, "01"}, {txtEndDay, {885, 1110, 360, 315}, "31"},
        {txtEndMonth, {1530, 1110, 360, 315}, "12"}, {txtEndYear, {2205, 1110, 600, 315}, "01"},
    };
    for (const auto& b : boxes) add(b.box, b.g, f4)->setText(QString::fromLatin1(b.text));
    const Geom separators[] = {{1305, 660, 165, 255}, {1950, 660, 165, 255}, {1305, 1140, 165, 255}, {1950, 1140, 165, 255}};
    for (int i = 0; i < 4; ++i) add(lblSeparator, i, separators[i], f4)->setCaption(QStringLiteral("-"));

    Frame* f2 = add(Frame2, {360, 2130, 3000, 1575}, Frame1);
    f2->setCaption(QStringLiteral("Click on the selected Time Levels "));
    ListBox* levels = add(availableList, {120, 270, 2760, 1185}, f2);
    levels->setMultiSelect(1);
    // btOk_Click turns the position into a bit, 1 << i: Year 1, Quarter 2, Month 4, Week 8, Day
    // 16. Moving an entry would change what a choice means.
    for (const char* e : {"Year", "Quarter", "Month", "Week", "Day"}) levels->addItem(QString::fromLatin1(e));

    Frame* f3 = add(Frame3, {3540, 2130, 2385, 1170}, Frame1);
    f3->setCaption(QStringLiteral("Select the type of Calendar "));
    add(calendarType, 0, {240, 330, 1800, 255}, f3)->setCaption(QStringLiteral("Gregorian"));
    add(calendarType, 1, {240, 720, 1800, 255}, f3)->setCaption(QStringLiteral("Fiscal"));
    calendarType(0)->setValue(true);

    add(btOk, {3870, 3495, 900, 375}, Frame1)->setCaption(QStringLiteral("Ok"));
    add(btCancel, {4830, 3495, 900, 375}, Frame1)->setCaption(QStringLiteral("Cancel"));

    // Handlers last: the design-time texts and choices above raise nothing.
    calendarType.wire([this](OptionButton* o, int i) { o->Click = [this, i] { calendarType_Click(i); }; });
    cmbDay->Click = [this] { cmbDay_Change(); };
    cmbMonth->Click = [this] { cmbMonth_Change(); };
    cmbYear->Click = [this] { cmbYear_Change(); };
    // The number names the part (0 day, 1 month, 2 year) and is the same for start and end; the
    // text is the procedure name handed to trap.
    txtStartDay->Change = [this] { dateBoxChange(txtStartDay, 0, "Private Sub txtStartDay_Change()"); };
    txtStartMonth->Change = [this] { dateBoxChange(txtStartMonth, 1, "Private Sub txtStartMonth_Change()"); };
    txtStartYear->Change = [this] { dateBoxChange(txtStartYear, 2, "Private Sub txtStartYear_Change()"); };
    txtEndDay->Change = [this] { dateBoxChange(txtEndDay, 0, "Private Sub txtEndDay_Change()"); };
    txtEndMonth->Change = [this] { dateBoxChange(txtEndMonth, 1, "Private Sub txtEndMonth_Change()"); };
    txtEndYear->Change = [this] { dateBoxChange(txtEndYear, 2, "Private Sub txtEndYear_Change()"); };
    btOk->Click = [this] { btOk_Click(); };
    btCancel->Click = [this] { btCancel_Click(); };
}

void VmCalendarCtrl::UserControl_Initialize() {
    trap(site(this), "Private Sub UserControl_Initialize()", [&] {
        dateSeparator = QStringLiteral("-");
        isGregorian = true;
        yearCount = 0;
        yearSuffix.clear();
        dayParentName.clear();
        startDateText = QStringLiteral("01-01-01");
        endDateText = QStringLiteral("31-12-01");
        cmbDay->setListIndex(0);
        cmbMonth->setListIndex(0);
        cmbYear->setListIndex(0);
        // generateMonths looks names up in this table, so it has to be filled before a run.
        monthNames();
        monthDaysDef();
        dayNames();
    });
}

void VmCalendarCtrl::UserControl_Resize() {
    trap(site(this), "Private Sub UserControl_Resize()", [&] { Frame1->move(0, 0, width(), height()); });
}

// ----- handlers -----

void VmCalendarCtrl::calendarType_Click(int Index) {
    trap(site(this), "Private Sub calendarType_Click(Index As Integer)", [&] { isGregorian = Index == 0; });
}

// Replaces one of the three hyphen-separated parts of the caption and keeps the others. With part
// 1 and "Jan", "(01-01-01)" splits into "(01", "01" and "01)" and becomes "(01-Jan-01)". The
// brackets belong to the outer parts, and a text with a hyphen of its own would shift the split
// next time.
void VmCalendarCtrl::showFormatExample(int part, const QString& text) {
    QStringList parts = lblDateFormat->caption().split(QLatin1Char('-'));
    while (parts.size() < 3) parts << QString();
    parts[part] = text;
    lblDateFormat->setCaption(parts[0] + QLatin1Char('-') + parts[1] + QLatin1Char('-') + parts[2]);
}

void VmCalendarCtrl::cmbDay_Change() {
    trap(site(this), "Private Sub cmbDay_Change()", [&] {
        static const char* examples[] = {"(01", "(Mon 01", "(Monday 01"};
        const int i = cmbDay->listIndex();
        if (i >= 0 && i < 3) showFormatExample(0, QString::fromLatin1(examples[i]));
    });
}

void VmCalendarCtrl::cmbMonth_Change() {
    trap(site(this), "Private Sub cmbMonth_Change()", [&] {
        static const char* examples[] = {"01", "Jan", "January"};
        const int i = cmbMonth->listIndex();
        if (i >= 0 && i < 3) showFormatExample(1, QString::fromLatin1(examples[i]));
    });
}

void VmCalendarCtrl::cmbYear_Change() {
    trap(site(this), "Private Sub cmbYear_Change()", [&] {
        static const char* examples[] = {"01)", "2001)"};
        const int i = cmbYear->listIndex();
        if (i >= 0 && i < 2) showFormatExample(2, QString::fromLatin1(examples[i]));
    });
}

void VmCalendarCtrl::dateBoxChange(TextBox* box, int which, const char* procedure) {
    trap(site(this), procedure, [&] {
        // false asks for the check used during typing, which lets a 0 through; without that,
        // typing 01 would raise a message at its first key.
        const QString fault = dateBoxFault(box->text(), which, false);
        if (fault.isEmpty()) return;
        showError(fault);
        selectAndFocus(box, 0);
    });
}

void VmCalendarCtrl::btOk_Click() {
    trap(site(this), "Private Sub btOk_Click()", [&] {
        // Has to pass before the texts are joined: it turns down an empty box or a day of 0, which
        // the box handlers may already have reported but leave in place.
        if (!dateBoxesReady()) return;
        startDateText = txtStartDay->text() + QLatin1Char('-') + txtStartMonth->text() + QLatin1Char('-') + txtStartYear->text();
        endDateText = txtEndDay->text() + QLatin1Char('-') + txtEndMonth->text() + QLatin1Char('-') + txtEndYear->text();
        if (!checkDateFormat(1)) return;
        if (!checkDateFormat(2)) return;
        // Comes after both dates have passed on their own, since the order means something just
        // for real dates. Equal dates are accepted.
        if (!datesInOrder()) return;

        // Starts from 0 on each click, since the bits are added up: Year and Month give 1 + 4 = 5.
        selectedLevels = 0;
        for (int i = 0; i <= 4; ++i)
            if (availableList->selected(i)) selectedLevels += 1 << i;
        if (selectedLevels == 0) {
            showError(QStringLiteral("Please select at least one level"));
            return;
        }
        // Year makes no difference, as Day would still hang directly under Quarter. With Month or
        // Week also chosen the sum is another one and the choice passes.
        if (selectedLevels == CAL_QUARTER + CAL_DAY || selectedLevels == CAL_YEAR + CAL_QUARTER + CAL_DAY) {
            showError(QStringLiteral("The selection Quarter/Day is not valid. Please select at least another level "
                                     "between Quarter and Day."));
            return;
        }
        if (selectedLevels == CAL_DAY) {
            showError(QStringLiteral("Selecting Day level only is not valid. Please select at least another level."));
            return;
        }

        MsgBox(QStringLiteral("The generation of the selected calendar may take a few minutes. Please wait."),
               vbOKOnly + vbInformation + vbSystemModal + vbMsgBoxSetForeground, QStringLiteral("Info"));
        // A procedure of the generation that failed has been reported (and the host form unloaded);
        // the run then goes on as far as it can but is not reported as done.
        const int trapsBefore = deliverable().trapCount();
        {
            // pointerBack restores the pointer when this block ends, by an exception as well, so
            // the host receives wizardResult with the normal pointer already back.
            Screen::setMousePointer(vbHourglass);
            struct PointerBack {
                ~PointerBack() { Screen::setMousePointer(vbDefault); }
            } pointerBack;
            addLevels();
            addMembers();
        }
        // Compared with the count before the run, so an earlier trap does not spoil this one.
        // After a failure nothing is emitted, not even false.
        if (deliverable().trapCount() == trapsBefore) emit wizardResult(true);
    });
}

void VmCalendarCtrl::btCancel_Click() {
    trap(site(this), "Private Sub btCancel_Click()", [&] { emit wizardResult(false); });
}

// ----- name lists -----

void VmCalendarCtrl::generateYears() {
    trap(site(this), "Private Sub generateYears()", [&] {
        yearNames.clear();
        for (int y = startDateParts[2]; y <= endDateParts[2]; ++y) yearNames << QString::number(y);
        // Taken before the closing empty entry is added: for 1999 to 2001, both ends included,
        // yearCount is 3 while the list holds 4.
        yearCount = static_cast<int>(yearNames.size());
        yearNames << QString();
    });
}

void VmCalendarCtrl::generateQuarters() {
    trap(site(this), "Private Sub generateQuarters()", [&] {
        quarterNames.clear();
        const QString prefix = quarterPrefix();
        // With MMM chosen this gives "Qtr 1" to "Qtr 4", followed by an empty entry as in the year
        // and month lists.
        for (int q = 1; q <= 4; ++q) quarterNames << prefix + QString::number(q);
        quarterNames << QString();
    });
}

void VmCalendarCtrl::generateMonths() {
    trap(site(this), "Private Sub generateMonths()", [&] {
        yearMonthNames.clear();
        // A fiscal year begins with the month of the start date. From April (4), k = 9 gives (3 +
        // 9) % 12 + 1 = 1, January.
        const int first = isGregorian ? 1 : startDateParts[1];
        for (int k = 0; k < 12; ++k) yearMonthNames << monthFullNames.value((first - 1 + k) % 12 + 1);
        yearMonthNames << QString();
    });
}

QString VmCalendarCtrl::quarterPrefix() const {
    switch (cmbMonth->listIndex()) {
    case 0: return QStringLiteral("Q");
    case 1: return QStringLiteral("Qtr ");
    case 2: return QStringLiteral("Quarter ");
    default: return QString();
    }
}

void VmCalendarCtrl::monthNames() {
    // The empty entry in front lets month numbers 1 to 12 serve as indexes directly.
    monthFullNames = QStringList{QString()} + monthFullNameList();
}

void VmCalendarCtrl::monthDaysDef() { monthDayCounts = monthDayCountList(); }

void VmCalendarCtrl::dayNames() {
    // The same shift for weekdays, so that the first name of the list has index 1.
    weekdayFullNames = QStringList{QString()} + weekdayFullNameList();
}

}  // namespace vt::calendar
