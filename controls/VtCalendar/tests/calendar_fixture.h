#pragma once
// The fixture of the calendar generator's tests: a cube with an empty time dimension, a host form
// with the control created by its ProgID and given the cube and dimension late-bound, the
// control's wizardResult events, and the user's actions on the panel through the simulator.

#include "calendar.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/testing/qt_printers.h"
#include "ui/controls/basic.h"
#include "ui/form.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

namespace vt::calendar::test {

// Level bits of the panel's list, in list order.
constexpr int kYear = 1, kQuarter = 2, kMonth = 4, kWeek = 8, kDay = 16;
// Message styles: OK, system-modal, foreground; with the information icon.
constexpr int kErrorStyle = 69632;
constexpr int kInfoStyle = 69696;

class frmCalendarHost : public ui::Form {
public:
    explicit frmCalendarHost(ui::FormSet* set) : Form(set, QStringLiteral("frmCalendarHost")) {}
    QPointer<ui::Control> VmCalendarCtrl1;

protected:
    void build() override;
};

class CalendarTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    frmCalendarHost& host() { return forms.get<frmCalendarHost>(); }
    QObject* control() { return host().VmCalendarCtrl1; }
    ui::testing::Simulator sim() { return ui::testing::Simulator(host()); }
    ui::TextBox* box(const QString& name);

    // The user selects a date box's whole text and types over it.
    void retype(const QString& name, const QString& text);
    // The user selects a date box's whole text and pastes this text over it (deletes it when the
    // text is empty): one change of the box.
    void paste(const QString& name, const QString& text);
    // Types both dates, day, month and year each.
    void typeDates(const QString& startDay, const QString& startMonth, const QString& startYear, const QString& endDay,
                   const QString& endMonth, const QString& endYear);
    // Clicks the list items of the level bits (each click toggles one).
    void clickLevels(int bits);
    // Picks the day and month name formats (list positions: "DD" 0 ... "DDDD" 2, "MM" 0 ... "MMMM" 2).
    void pickFormats(int dayFormat, int monthFormat);
    void chooseFiscal() { sim().choose(QStringLiteral("calendarType"), 1); }
    // Presses Ok and answers the notice before the generation; expects wizardResult(True).
    void generate();
    // Presses Ok expecting only this refusal (title "Error"): no event, the dimension untouched.
    void expectRefusal(const QString& message);

    HierarchyRef firstHierarchy() const { return time->hierarchyAt(1); }

    ui::FormSet forms{QStringLiteral("VtCalendarTests")};
    CubeRef cube;
    DimensionRef time;
    QList<bool> results;
};

// The generated members in tree order (each member followed by its subtree, children in their
// order): the names from the top member down joined by "/", then "#" and the order number.
QStringList treeLines(const HierarchyRef& h);
// The lines of one branch: the lines that begin with prefix + "/" (prefix itself excluded), with
// the prefix taken off.
QStringList branch(const QStringList& lines, const QString& prefix);
// The names (last path part, order dropped) of the direct children of a branch.
QStringList childNames(const QStringList& lines, const QString& prefix);

}  // namespace vt::calendar::test
