// The panel of the calendar generator driven by the simulated user: the name format example, the
// checks of the date boxes and of Ok, the notice and hourglass of a run, Cancel, the late-bound
// surface and the error path.

#include "calendar_fixture.h"

#include "ui/controls/containers.h"
#include "ui/controls/lists.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/testing/cursor_watch.h"

namespace vt::calendar::test {
namespace {

using ui::Prompt;

// Adds two readers to the shared fixture: one for the result of a generation, one for where the
// panel has put the focus.
class CalendarPanelTest : public CalendarTest {
protected:
    // Reads the first level of the first hierarchy, counting levels and members from 1. It needs a
    // finished generation, since before that there is no hierarchy to ask.
    QStringList topNames() {
        QStringList names;
        const LevelRef top = firstHierarchy()->levelAt(1);
        for (int i = 1; i <= top->memberCount(); ++i) names << top->memberAt(i)->name();
        return names;
    }
    bool hasFocus(const QString& name) { return host().activeControl() == box(name); }
};

TEST_F(CalendarPanelTest, AFreshPanelStartsOnTheFirstFormatsAndRefusesOkWithoutALevel) {
    EXPECT_EQ(sim().as<ui::ComboBox>("cmbDay")->text(), "DD");
    EXPECT_EQ(sim().as<ui::ComboBox>("cmbMonth")->text(), "MM");
    EXPECT_EQ(sim().as<ui::ComboBox>("cmbYear")->text(), "YY");
    EXPECT_EQ(sim().as<ui::Label>("lblDateFormat")->caption(), "(01-01-01)");
    EXPECT_TRUE(sim().as<ui::OptionButton>("calendarType", 0)->value());
    const QStringList texts{box("txtStartDay")->text(), box("txtStartMonth")->text(), box("txtStartYear")->text(),
                            box("txtEndDay")->text(),   box("txtEndMonth")->text(),   box("txtEndYear")->text()};
    EXPECT_EQ(texts, QStringList({"01", "01", "01", "31", "12", "01"}));
    EXPECT_EQ(sim().as<ui::ListBox>("availableList")->selCount(), 0);
    expectRefusal("Please select at least one level");
    EXPECT_EQ(user().record().size(), 1);  // the dates passed without a word
}

TEST_F(CalendarPanelTest, TheExampleShowsTheChosenNameFormats) {
    // The steps build on each other: one pick replaces one part of the caption, and the other two
    // stay from earlier rows. After Monday and Jan, entry 1 of cmbYear turns 01 into 2001 and
    // gives (Monday 01-Jan-2001), so moving a row means reworking the expected texts.
    const struct {
        const char* list;
        int entry;
        const char* example;
    } steps[] = {{"cmbDay", 2, "(Monday 01-01-01)"},     {"cmbMonth", 1, "(Monday 01-Jan-01)"},
                 {"cmbYear", 1, "(Monday 01-Jan-2001)"}, {"cmbDay", 1, "(Mon 01-Jan-2001)"},
                 {"cmbMonth", 2, "(Mon 01-January-2001)"}, {"cmbDay", 0, "(01-January-2001)"},
                 {"cmbYear", 0, "(01-January-01)"},      {"cmbMonth", 0, "(01-01-01)"}};
    for (const auto& s : steps) {
        sim().pick(s.list, s.entry);
        EXPECT_EQ(sim().as<ui::Label>("lblDateFormat")->caption(), s.example) << s.list << " " << s.entry;
    }
}

TEST_F(CalendarPanelTest, EveryChangeOfADateBoxIsChecked) {
    // Each row is one paste into one box. A zero passes here because dateBoxChange asks for the
    // lenient check; day 32 and month 13 are out of range, and an empty box counts as not numeric.
    const struct {
        const char* box;
        const char* text;
        const char* message;  // "" for none
    } cases[] = {
        {"txtStartDay", "0", ""},
        {"txtStartDay", "31", ""},
        {"txtStartDay", "1.5", ""},
        {"txtStartDay", "32", "Invalid day."},
        {"txtStartDay", "99999", "Invalid day."},  // beyond 16 bits: out of range, no failure
        {"txtEndDay", "", "Day must be a numeric value."},
        {"txtEndDay", "x", "Day must be a numeric value."},
        {"txtStartMonth", "0", ""},
        {"txtStartMonth", "13", "Invalid month."},
        {"txtEndMonth", "", "Month must be a numeric value."},
        {"txtEndMonth", "Mar", "Month must be a numeric value."},
        {"txtStartYear", "99999", ""},  // the year box has no range
        {"txtEndYear", "", "Year must be a numeric value."},
        {"txtEndYear", "two", "Year must be a numeric value."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " = '" + c.text + "'");
        const QString message = QString::fromLatin1(c.message);
        user().clearRecord();
        // The answer has to be queued before the paste, because the Change handler shows its
        // message while the paste is still running.
        if (!message.isEmpty()) user().answerMsgBox(ui::vbOK);
        paste(c.box, QString::fromLatin1(c.text));
        if (message.isEmpty()) {
            EXPECT_TRUE(user().record().isEmpty());
            continue;
        }
        ASSERT_EQ(user().record().size(), 1);
        EXPECT_EQ(user().record()[0].text, message);
        EXPECT_EQ(user().record()[0].title, "Error");
        EXPECT_EQ(user().record()[0].style, kErrorStyle);
        // The text stays as typed, all of it selected, the box has the focus.
        EXPECT_EQ(box(c.box)->text(), c.text);
        // dateBoxChange calls selectAndFocus with 0, so the selection starts at the first
        // character and the next key replaces the whole text. For the empty rows the length is 0.
        EXPECT_EQ(box(c.box)->selStart(), 0);
        EXPECT_EQ(box(c.box)->selLength(), static_cast<int>(strlen(c.text)));
        EXPECT_TRUE(hasFocus(c.box));
    }
    EXPECT_EQ(deliverable().trapCount(), 0);
}

TEST_F(CalendarPanelTest, TypingIsCheckedKeyByKey) {
    user().answerMsgBox(ui::vbOK);
    retype("txtStartDay", "32");  // "3" passes, "32" does not
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, "Invalid day.");
    EXPECT_EQ(box("txtStartDay")->selStart(), 0);  // the typed text stays, all of it selected
    EXPECT_EQ(box("txtStartDay")->selLength(), 2);
    user().clearRecord();
    // Two answers, because both keys of "ab" leave a text that is not a number and so bring up a
    // message each.
    user().answerMsgBox(ui::vbOK);
    user().answerMsgBox(ui::vbOK);
    retype("txtEndYear", "ab");
    ASSERT_EQ(user().record().size(), 2);
    EXPECT_EQ(user().record()[1].text, "Year must be a numeric value.");
}

TEST_F(CalendarPanelTest, OkRefusesABoxThatIsNotAUsableNumberBeforeReadingTheDates) {
    // Ok is stricter than the boxes: 0 as a day or month, and 40000 or -1 as a year, raise nothing
    // while entered but are refused here, the two years with the numeric message.
    const struct {
        const char* box;
        const char* text;
        bool boxSpeaks;  // the box's own check answers the change already
        const char* message;
    } cases[] = {
        {"txtStartDay", "0", false, "Invalid day."},  // passes while typing, not at Ok
        {"txtEndMonth", "0", false, "Invalid month."},
        {"txtStartMonth", "abc", true, "Month must be a numeric value."},
        {"txtEndDay", "99999", true, "Invalid day."},
        {"txtEndYear", "40000", false, "Year must be a numeric value."},
        {"txtStartYear", "-1", false, "Year must be a numeric value."},
        {"txtStartYear", "", true, "Year must be a numeric value."},
    };
    clickLevels(kYear);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " = '" + c.text + "'");
        const QString before = box(c.box)->text();
        // A box that objects to the paste shows its message at once, so its answer must be queued
        // ahead.
        if (c.boxSpeaks) user().answerMsgBox(ui::vbOK);
        paste(c.box, QString::fromLatin1(c.text));
        user().clearRecord();
        expectRefusal(QString::fromLatin1(c.message));
        EXPECT_TRUE(hasFocus(c.box));
        EXPECT_EQ(box(c.box)->selStart(), 0);
        EXPECT_EQ(box(c.box)->selLength(), static_cast<int>(strlen(c.text)));
        // Puts the valid text back; otherwise this fault could answer for the one in the next row.
        paste(c.box, before);
    }
    EXPECT_EQ(deliverable().trapCount(), 0);
    generate();  // the boxes as they were pass again
}

TEST_F(CalendarPanelTest, OkChecksTheDatesAndTheirOrder) {
    // 29 February 2001 and 30 February 2004 do not exist, while 2000 has its 29th. The year 99
    // reads as 1999, which puts that end before its 2001 start. Equal dates are accepted, and
    // years may have four digits. "Invalid day" has no full stop here, unlike the message of the
    // boxes.
    const struct {
        const char* start[3];
        const char* end[3];
        const char* message;  // "" when the run goes ahead
        // The day box that must get the focus; empty for a wrong order, where the focus is not
        // looked at.
        const char* focus;
    } cases[] = {
        {{"29", "02", "01"}, {"31", "12", "01"}, "Invalid day", "txtStartDay"},
        {{"01", "01", "01"}, {"31", "04", "01"}, "Invalid day", "txtEndDay"},
        {{"01", "01", "04"}, {"30", "02", "04"}, "Invalid day", "txtEndDay"},
        {{"29", "02", "00"}, {"31", "12", "01"}, "", ""},  // 2000 is a leap year
        {{"01", "01", "01"}, {"31", "12", "99"}, "End date must be after start date", ""},
        {{"15", "06", "01"}, {"15", "05", "01"}, "End date must be after start date", ""},
        {{"15", "06", "01"}, {"14", "06", "01"}, "End date must be after start date", ""},
        {{"15", "06", "01"}, {"15", "06", "01"}, "", ""},
        {{"01", "01", "2001"}, {"31", "12", "2001"}, "", ""},
    };
    clickLevels(kYear);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start[0]) + "-" + c.start[1] + "-" + c.start[2] + " to " + c.end[0] + "-" + c.end[1] +
                     "-" + c.end[2]);
        typeDates(c.start[0], c.start[1], c.start[2], c.end[0], c.end[1], c.end[2]);
        user().clearRecord();
        if (*c.message) {
            expectRefusal(QString::fromLatin1(c.message));
            if (*c.focus) {
                // The day box of the wrong date, selected from its second character.
                EXPECT_TRUE(hasFocus(c.focus));
                // In a two-digit day such as 29 this selects the 9, whereas the box checks select
                // the whole text.
                EXPECT_EQ(box(c.focus)->selStart(), 1);
                EXPECT_EQ(box(c.focus)->selLength(), 1);
            }
        } else {
            generate();
        }
    }
}

TEST_F(CalendarPanelTest, TwoDigitYearsSpanTheCentury) {
    clickLevels(kYear);
    // 99 is taken as 1999 and 01 as 2001, so the range runs forward over three years instead of
    // being refused as out of order.
    typeDates("01", "01", "99", "31", "12", "01");
    generate();
    EXPECT_EQ(topNames(), QStringList({"1999", "2000", "2001"}));
}

TEST_F(CalendarPanelTest, OnlySomeLevelChoicesAreRefused) {
    const QString quarterDay = "The selection Quarter/Day is not valid. Please select at least another level between Quarter and Day.";
    // Day directly under Quarter is refused, with or without Year, and so is Day alone. Month or
    // Week in between makes Quarter and Day acceptable, and Year with Day needs nothing between
    // them.
    const struct {
        int levels;
        QString message;
    } cases[] = {
        {kQuarter | kDay, quarterDay},
        {kYear | kQuarter | kDay, quarterDay},
        {kDay, "Selecting Day level only is not valid. Please select at least another level."},
        {kYear | kDay, ""},
        {kWeek, ""},
        {kQuarter | kWeek | kDay, ""},
        {kYear | kQuarter | kMonth | kDay, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        clickLevels(c.levels);
        if (c.message.isEmpty())
            generate();
        else
            expectRefusal(c.message);
        clickLevels(c.levels);  // each click toggles: clear the choice again
    }
}

TEST_F(CalendarPanelTest, ARunWarnsFirstAndShowsTheHourglassWhileItWorks) {
    clickLevels(kYear);
    // Pointer changes from before the run would otherwise show up in the list compared below.
    ui::clearPointerHistory();
    generate();
    const Prompt& notice = user().record().last();
    EXPECT_EQ(notice.text, "The generation of the selected calendar may take a few minutes. Please wait.");
    EXPECT_EQ(notice.style, kInfoStyle);
    // The history can name other targets, so just the changes of Screen are kept, in order: one
    // hourglass and one return to the default.
    QList<int> screen;
    for (const auto& change : ui::pointerHistory())
        if (change.target.compare("Screen", Qt::CaseInsensitive) == 0) screen << change.pointer;
    EXPECT_EQ(screen, QList<int>({ui::vbHourglass, ui::vbDefault}));
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbDefault);
    EXPECT_EQ(topNames(), QStringList({"2001"}));
}

TEST_F(CalendarPanelTest, CancelReportsThatNothingWasDone) {
    clickLevels(kYear | kMonth);
    sim().click("btCancel");
    // btCancel_Click emits wizardResult(false) without touching the dimension or asking anything.
    EXPECT_EQ(results, QList<bool>({false}));
    EXPECT_EQ(time->hierarchyCount(), 0);
    EXPECT_TRUE(user().record().isEmpty());
}

TEST_F(CalendarPanelTest, HostsReachTheControlByItsProgIdAndLateBound) {
    EXPECT_TRUE(ui::isProgIdRegistered("vmcalendar.vmcalendarctrl"));
    EXPECT_EQ(ui::lateGet(control(), "theCube").objectAs<Cube>(), cube);
    EXPECT_EQ(ui::lateGet(control(), "theTimeDimension").objectAs<Dimension>(), time);
    // The member must be there for hosts that connect to it by name, yet the run below does not
    // raise it, as the count of 0 at the end shows.
    EXPECT_TRUE(ui::hasMember(control(), "stepDescription"));
    int descriptions = 0;
    ui::lateConnect(control(), "stepDescription", [&](QList<Variant>&) { ++descriptions; });
    clickLevels(kYear | kQuarter);
    generate();
    sim().click("btCancel");
    EXPECT_EQ(descriptions, 0);
    EXPECT_EQ(results, QList<bool>({true, false}));
}

TEST_F(CalendarPanelTest, AGenerationWithoutATimeDimensionTakesTheErrorPathAndReportsNoSuccess) {
    // Leaves the control with a null time dimension. The checks of btOk_Click do not look at it,
    // so Ok gets as far as the generation before the fault appears.
    ui::lateSet(control(), "theTimeDimension", Variant::nothing());
    clickLevels(kYear);
    // Answers the notice, the first box to appear, as the dates and the level are valid.
    user().answerMsgBox(ui::vbOK);
    sim().click("btOk");
    // At least one, because the run goes on after a failed procedure and a later one may fail too.
    ASSERT_GE(deliverable().trapCount(), 1);
    ASSERT_TRUE(deliverable().lastTrap().has_value());
    EXPECT_EQ(deliverable().lastTrap()->moduleName, "VmCalendarCtrl");
    EXPECT_EQ(deliverable().lastTrap()->number, 91);
    EXPECT_FALSE(host().isLoaded());  // the trap unloads the form that hosts the control
    // Neither true nor false arrives: the trap count has risen during the run, and btOk_Click then
    // emits nothing.
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(ui::Screen::mousePointer(), ui::vbDefault);
}

}  // namespace
}  // namespace vt::calendar::test
