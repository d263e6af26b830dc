/*
 * Sets up the form, control and model that the calendar tests share, acts on the panel as a user
 * would, and flattens the generated members into strings for comparison. The wizardResult handler
 * connected in SetUp fills the results list, which generate and expectRefusal measure before and
 * after a click on Ok. The tree helpers build on each other: treeLines writes out the hierarchy,
 * branch cuts one subtree from those lines, and childNames keeps that subtree's direct children.
 */
#include "calendar_fixture.h"

#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"

#include <functional>

namespace vt::calendar::test {

void frmCalendarHost::build() {
    setCaption(QStringLiteral("Calendar"));
    resizeClient(6600, 4200);
    VmCalendarCtrl1 = ui::createControl(*this, kProgId, QStringLiteral("VmCalendarCtrl1"), {0, 0, 6345, 3975});
}

void CalendarTest::SetUp() {
    UiTest::SetUp();
    // Comes before the first use of host(), whose form creates the control by its ProgID.
    registerControls();
    cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Sales"));
    time = std::make_shared<Dimension>();
    time->setName(QStringLiteral("Time"));
    time->setDimensionType(DIMENSION_TYPE_TIME);
    cube->addDimension(time);
    host().show();
    ui::lateSet(control(), QStringLiteral("theCube"), Variant(cube));
    ui::lateSet(control(), QStringLiteral("theTimeDimension"), Variant(time));
    ui::lateConnect(control(), QStringLiteral("wizardResult"), [this](QList<Variant>& a) { results << a[0].toBool(); });
}

void CalendarTest::TearDown() {
    if (host().isLoaded()) host().unload();
    for (ui::Form* f : ui::forms(deliverable()).forms())
        if (f->isLoaded()) f->unload();
    UiTest::TearDown();
}

ui::TextBox* CalendarTest::box(const QString& name) { return sim().as<ui::TextBox>(name); }

void CalendarTest::retype(const QString& name, const QString& text) { sim().retype(name, text); }

void CalendarTest::paste(const QString& name, const QString& text) {
    if (text.isEmpty()) sim().retype(name, text);
    else sim().paste(name, text);
}

void CalendarTest::typeDates(const QString& startDay, const QString& startMonth, const QString& startYear,
                             const QString& endDay, const QString& endMonth, const QString& endYear) {
    retype(QStringLiteral("txtStartDay"), startDay);
    retype(QStringLiteral("txtStartMonth"), startMonth);
    retype(QStringLiteral("txtStartYear"), startYear);
    retype(QStringLiteral("txtEndDay"), endDay);
    retype(QStringLiteral("txtEndMonth"), endMonth);
    retype(QStringLiteral("txtEndYear"), endYear);
}

void CalendarTest::clickLevels(int bits) {
    // Bit i stands for list position i: kYear | kMonth is 5 and picks positions 0 and 2. A second
    // call with the same bits undoes the first.
    for (int i = 0; i <= 4; ++i)
        if (bits & (1 << i)) sim().pick(QStringLiteral("availableList"), i);
}

void CalendarTest::pickFormats(int dayFormat, int monthFormat) {
    sim().pick(QStringLiteral("cmbDay"), dayFormat);
    sim().pick(QStringLiteral("cmbMonth"), monthFormat);
}

void CalendarTest::generate() {
    // Counts taken before the click let a test call this repeatedly. The answer is queued first
    // because the message box appears while the click is being handled.
    const int before = static_cast<int>(results.size());
    const int prompts = static_cast<int>(user().record().size());
    user().answerMsgBox(ui::vbOK);
    sim().click(QStringLiteral("btOk"));
    ASSERT_EQ(user().record().size(), prompts + 1) << "Ok asked more than its notice";
    EXPECT_EQ(user().record().last().title, "Info");
    ASSERT_EQ(results.size(), before + 1);
    EXPECT_TRUE(results.last());
}

void CalendarTest::expectRefusal(const QString& message) {
    const int before = static_cast<int>(results.size());
    const int prompts = static_cast<int>(user().record().size());
    // A refused run must leave the event list and the number of hierarchies as they were, so both
    // are noted before the click.
    const int hierarchies = time->hierarchyCount();
    user().answerMsgBox(ui::vbOK);
    sim().click(QStringLiteral("btOk"));
    ASSERT_EQ(user().record().size(), prompts + 1);
    const ui::Prompt& p = user().record().last();
    EXPECT_EQ(p.text, message);
    EXPECT_EQ(p.title, "Error");
    EXPECT_EQ(p.style, kErrorStyle);
    EXPECT_EQ(results.size(), before);
    EXPECT_EQ(time->hierarchyCount(), hierarchies);
}

// Depth first from the members of level 1; a null hierarchy or one without levels gives an empty
// list. The path grows with each step down, as in "2001/Qtr 4_2001/Mar_2002#11".
QStringList treeLines(const HierarchyRef& h) {
    QStringList lines;
    if (!h || h->levelCount() == 0) return lines;
    std::function<void(const MemberRef&, const QString&)> walk = [&](const MemberRef& m, const QString& above) {
        const QString path = above.isEmpty() ? m->name() : above + QLatin1Char('/') + m->name();
        lines << path + QLatin1Char('#') + QString::number(m->order());
        for (int i = 1; i <= m->childCount(); ++i) walk(m->childAt(i), path);
    };
    const LevelRef top = h->levelAt(1);
    for (int i = 1; i <= top->memberCount(); ++i) walk(top->memberAt(i), QString());
    return lines;
}

QStringList branch(const QStringList& lines, const QString& prefix) {
    QStringList out;
    // The closing slash keeps "2001/1" from also matching "2001/12".
    const QString start = prefix + QLatin1Char('/');
    for (const QString& l : lines)
        if (l.startsWith(start)) out << l.mid(start.size());
    return out;
}

QStringList childNames(const QStringList& lines, const QString& prefix) {
    QStringList out;
    for (const QString& l : branch(lines, prefix)) {
        // The order number is cut off first; a slash in what remains marks a deeper descendant,
        // which is skipped.
        const QString path = l.section(QLatin1Char('#'), 0, 0);
        if (!path.contains(QLatin1Char('/'))) out << path;
    }
    return out;
}

}  // namespace vt::calendar::test
