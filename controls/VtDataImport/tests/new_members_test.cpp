// New members of a report: the pending list and its copies, the look-ups, the naming and default
// parent of a new member, and the new members window.

#include "frm_new_members.h"
#include "frm_pick_single_member.h"
#include "import_private.h"
#include "member_picker_double.h"
#include "new_members.h"
#include "vm_data_import_ctrl.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/factory.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "ui/usercontrol.h"
#include "runtime/testing/fresh_start.h"

namespace vt::dataimport::test {


namespace {

// Time (Year > Quarter > Month: 2026 > Q1, Q2 > Jan, Apr) and Region (one level: North, South).
CubeRef makeCube() {
    // Builds the cube afresh on each call, so a test may change its members without touching
    // another test. Region holds North and North1, a pair the naming test needs to make a numbered
    // name collide.
    auto cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Plan"));
    // Gives each dimension one hierarchy of the same name. The levels are added in the order
    // listed, so the last one named is the lowest, which the parent rules depend on.
    auto dimension = [&](const QString& name, const QStringList& levels) {
        auto d = std::make_shared<Dimension>();
        d->setName(name);
        cube->addDimension(d);
        auto h = std::make_shared<Hierarchy>();
        h->setName(name);
        d->addHierarchy(h);
        for (const QString& l : levels) {
            auto lv = std::make_shared<level>();
            lv->setName(l);
            h->addLevel(lv);
        }
        return h;
    };
    // The level number counts from 1. The member joins its level before any parent is set; passing
    // null leaves it without one, as for North.
    auto member = [](const HierarchyRef& h, int lvl, const QString& name, const MemberRef& parent) {
        auto m = std::make_shared<Member>();
        m->setName(name);
        h->levelAt(lvl)->addMember(m);
        if (parent) m->setParent(parent);
        return m;
    };
    const HierarchyRef time = dimension(QStringLiteral("Time"), {"Year", "Quarter", "Month"});
    const MemberRef y = member(time, 1, QStringLiteral("2026"), nullptr);
    // The quarters and Jan enter through level 1 and get their place from the parent set
    // afterwards. The tests count on the outcome: Jan is treated as a member of the lowest level
    // and Q1 as one that may be a parent.
    const MemberRef q1 = member(time, 1, QStringLiteral("Q1"), nullptr);
    q1->setParent(y);
    const MemberRef q2 = member(time, 1, QStringLiteral("Q2"), nullptr);
    q2->setParent(y);
    const MemberRef jan = member(time, 1, QStringLiteral("Jan"), nullptr);
    jan->setParent(q1);
    const HierarchyRef region = dimension(QStringLiteral("Region"), {"Region"});
    member(region, 1, QStringLiteral("North"), nullptr);
    member(region, 1, QStringLiteral("North1"), nullptr);
    return cube;
}

// Builds a pending list from dimension names, each with pairs of caption and name in that order. A
// dimension with no pairs still gets a record, which is how the tests tell an empty record from an
// absent one.
NewMembersListRef listOf(std::initializer_list<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> dims) {
    auto list = std::make_shared<NewMembersCollection>();
    for (const auto& [dim, members] : dims) {
        auto d = std::make_shared<clsNewDimensionMembers>();
        d->DimensionName = QString::fromUtf8(dim);
        for (const auto& [caption, name] : members) {
            d->newMembers()->Add(nullptr, nullptr, QString::fromUtf8(caption), QString::fromUtf8(name), d->DimensionName);
            // The count is a separate field from the collection and has to be raised by hand with
            // each Add, since some look-ups read the count alone.
            ++d->NewMembersCount;
        }
        list->push_back(d);
    }
    return list;
}

TEST(NewMemberRecords, CopiesAreNewRecordsOverTheSameMembers) {
    // A null source must give an empty list and not null, so callers can use the copy without a
    // check.
    EXPECT_TRUE(copyNewMembers(nullptr) && copyNewMembers(nullptr)->isEmpty());
    EXPECT_TRUE(copyNewMembers(std::make_shared<NewMembersCollection>())->isEmpty());

    const CubeRef cube = makeCube();
    auto source = listOf({{"Region", {{"East", "East"}, {"west", "west"}}}});
    const MemberRef north = cube->dimensionByName("Region")->hierarchyAt(1)->memberAt(1);
    // A parent is set on the first record so that the copy can be checked for sharing the cube's
    // member object instead of cloning it.
    source->at(0)->newMembers()->Item(1)->MemParentObj = north;
    auto copy = copyNewMembers(source);
    ASSERT_EQ(copy->size(), 1);
    EXPECT_EQ(copy->at(0)->NewMembersCount, 2);
    EXPECT_EQ(copy->at(0)->newMembers()->Item(1)->MemParentObj, north);  // the same member object
    // Removing from the copy must leave the source whole: the copy drops to one record while the
    // source still counts two and still starts with East.
    copy->at(0)->newMembers()->Remove(1);
    copy->at(0)->NewMembersCount = 1;
    EXPECT_EQ(source->at(0)->newMembers()->Count(), 2);
    EXPECT_EQ(source->at(0)->newMembers()->Item(1)->MemCaption, "East");
    // After the removal only position 1 is left, so asking for position 2 must throw and not
    // return null.
    EXPECT_THROW(copy->at(0)->newMembers()->Item(2), VtError);
    // A dimension whose members were all deleted reads back an empty list, never nothing.
    copy->at(0)->setNewMembers(nullptr);
    EXPECT_EQ(copy->at(0)->newMembers()->Count(), 0);
}

// The list has one dimension with two members and one with none. A/B is stored under the name A_B,
// so a hit on A_B can only come from the name and not from the caption.
TEST(NewMemberRecords, LookUpsByDimensionCaptionAndName) {
    const auto list = listOf({{"Region", {{"North East", "North East"}, {"A/B", "A_B"}}}, {"Time", {}}});
    struct Case {
        const char* dim;
        const char* text;
        const char* found;  // caption of the member found, or nullptr
    } cases[] = {
        {"Region", "North East", "North East"},
        {"Region", "A_B", "A/B"},        // a name that is not a caption
        {"Region", "north east", nullptr},  // captions compare exactly here
        {"region", "North East", nullptr},  // so do dimension names
        {"Time", "Q3", nullptr},
    };
    for (const Case& c : cases) {
        const NewMemberRef m = GetNewMemDetails(list, c.dim, c.text);
        // A miss is turned into an empty caption on both sides, so one comparison serves hits and
        // misses alike.
        EXPECT_EQ(m ? m->MemCaption : QString(), c.found ? QString::fromUtf8(c.found) : QString()) << c.dim << c.text;
    }
    EXPECT_TRUE(HasNewMems(list, "Region"));
    // Time has a record but no members, while Product has no record at all; both must answer
    // false.
    EXPECT_FALSE(HasNewMems(list, "Time"));
    EXPECT_FALSE(HasNewMems(list, "Product"));
    EXPECT_TRUE(AnyNewMembers(list));
    // Only the count is set to zero, and Region's two records stay in the collection. The false
    // that follows shows that AnyNewMembers goes by the count, so code that changes the collection
    // must keep the count in step.
    list->at(0)->NewMembersCount = 0;
    EXPECT_FALSE(AnyNewMembers(list));
    EXPECT_FALSE(AnyNewMembers(nullptr));
    EXPECT_FALSE(HasNewMems(nullptr, "Region"));
    EXPECT_EQ(GetNewMemDetails(nullptr, "Region", "A/B"), nullptr);
}

TEST(NewMemberNames, BadCharactersBecomeUnderscoresAndNamesAreMadeUnique) {
    // The string holds 26 different characters, and each must turn into exactly one underscore, so
    // the length of a name does not change.
    EXPECT_EQ(RemoveBadChars(QStringLiteral(".,;'`:\\/*|\u00a3?&%$!-+=()[]{}\"")), QString(26, u'_'));
    // Blanks are kept: only the slash and the two brackets change. The next check shows that a
    // letter with an accent also stays.
    EXPECT_EQ(RemoveBadChars("Fish/Chips (UK)"), "Fish_Chips _UK_");
    EXPECT_EQ(RemoveBadChars(QStringLiteral("M\u00fcller")), QStringLiteral("M\u00fcller"));

    const CubeRef cube = makeCube();
    const DimensionRef region = cube->dimensionByName("Region");
    auto working = listOf({{"Region", {{"x", "North2"}}}});
    // North and North1 are members; North2 is pending: the next free name is North3.
    EXPECT_EQ(WorkOutMemberName(region, "North", working, 1), "North3");
    // South is neither in the cube nor pending, so it comes back without a number.
    EXPECT_EQ(WorkOutMemberName(region, "South", working, 1), "South");
    EXPECT_EQ(WorkOutMemberName(region, "north", working, 1), "north");  // names compare exactly
}

// 2026 is the first member put into Time, yet Q1 is expected, so the choice is made on the level
// next to the lowest. Region has a single level, nothing lies above it, and the answer is null.
TEST(NewMemberNames, TheDefaultParentIsTheFirstMemberAboveTheLowestLevel) {
    const CubeRef cube = makeCube();
    const MemberRef parent = defaultNewMemberParent(cube, cube->dimensionByName("Time"));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->name(), "Q1");
    EXPECT_EQ(defaultNewMemberParent(cube, cube->dimensionByName("Region")), nullptr);
}

// Runs the new members window against a fresh cube and three pending members: two under Time, then
// one under Region. The pending list is shared by the whole program, so it is set up before each
// test and dropped after it.
class NewMembersWindowTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        registerControls();
        deliverable().setReporterProvider({});
        vt::freshStart(deliverable());
        MemberPickerDouble::registerAsEditor();
        cube = makeCube();
        // The path runs through the parents set in makeCube. The member must come from this same
        // cube, because the pending records hold the object itself and not its name.
        const MemberRef q1 = cube->memberByName("[Time].[2026].[Q1]");
        pendingNewMembers() = listOf({{"Time", {{"Q1 extra", "Q1 extra"}, {"Feb", "Feb"}}}, {"Region", {{"East", "East"}}}});
        // Only the members of Time get a parent. East in Region keeps none, which is why the
        // parent column starts out as Q1, Q1 and an empty text.
        for (const NewMemberRef& m : pendingNewMembers()->at(0)->newMembers()->items()) m->MemParentObj = q1;
    }
    void TearDown() override {
        // Windows left open by a failed test are unloaded first, while the pending list and the
        // picker's registration still exist.
        for (ui::Form* f : ui::forms(deliverable()).forms())
            if (f->isLoaded()) f->unload();
        pendingNewMembers().reset();
        ui::unregisterProgId(kDimEditProgId);
        // This check runs for each test of the fixture, so a test whose own expectations hold
        // still fails if the trap count is not zero.
        EXPECT_EQ(deliverable().trapCount(), 0);
        UiTest::TearDown();
    }
    // Tests set fields through one call and read Result through a later one, so they depend on
    // getting the same window each time.
    frmNewMembers& window() { return ui::forms(deliverable()).get<frmNewMembers>(); }
    // Opens the window for editing; `act` runs while it is shown.
    void edit(std::function<void(frmNewMembers&, ui::testing::Simulator&)> act) {
        // The handler has to be queued before the window is shown, because a modal show returns
        // only once the window is closed. The action passed in must therefore end with OK, Cancel
        // or the close box.
        user().onModal(QStringLiteral("frmNewMembers"), [act](ui::Form& f) {
            ui::testing::Simulator sim(f);
            act(static_cast<frmNewMembers&>(f), sim);
        });
        window().theCube = cube;
        window().ShowFormForEdit();
    }
    static ui::ListView* rows(frmNewMembers& w) { return w.lstVwNewMembers; }
    // The rows at these positions selected with the mouse: a click on the first, Ctrl and a click
    // on each further one.
    static void select(frmNewMembers& w, std::initializer_list<int> positions) {
        ui::testing::Simulator sim(w);
        bool first = true;
        for (int p : positions) {
            // Positions count from 1. The first click carries no Ctrl and so replaces an earlier
            // selection: selecting row 1 after rows 1 and 2 leaves row 1 alone.
            sim.clickItem(QStringLiteral("lstVwNewMembers"), QStringLiteral("#%1").arg(p), ui::vbLeftButton,
                          first ? int16_t(0) : int16_t(ui::vbCtrlMask));
            first = false;
        }
    }
    static QStringList parents(frmNewMembers& w) {
        QStringList out;
        // Subitem 2 shows the parent's name and is empty for a member without a parent.
        for (int i = 1; i <= rows(w)->listItems().count(); ++i) out << rows(w)->listItems().item(i)->subItem(2);
        return out;
    }
    void pickInPicker(const QString& choice, const char* button) {
        // Call this before the click that opens the picker: the choice is static and the handler
        // waits for the next picker window. The button decides whether the choice is used, dropped
        // or replaced by no parent.
        MemberPickerDouble::choice = choice;
        user().onModal(QStringLiteral("frmPickSingleMember"), [button](ui::Form& f) {
            ui::testing::Simulator(f).click(QString::fromLatin1(button));
        });
    }
    QStringList messages() {
        QStringList out;
        for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) out << p.text;
        // Clearing the record means each call returns only the messages since the last one, so a
        // test can check several refusals in turn.
        user().clearRecord();
        return out;
    }
    CubeRef cube;
};

TEST_F(NewMembersWindowTest, DeletingAndOkReplaceThePendingList) {
    edit([](frmNewMembers& w, ui::testing::Simulator& sim) {
        EXPECT_EQ(w.caption(), "Add members...");
        ASSERT_EQ(rows(w)->listItems().count(), 3);
        EXPECT_EQ(parents(w), QStringList({"Q1", "Q1", ""}));
        // Row 3 is East, the only member of Region, so deleting it empties a whole dimension.
        select(w, {3});
        sim.click("cmdDeleteMembers");
        EXPECT_EQ(rows(w)->listItems().count(), 2);
        // Two rows are left, so deleting stays possible. The cancel test below covers the emptied
        // list, where the button is disabled.
        EXPECT_TRUE(w.cmdDeleteMembers->enabled());
        sim.click("cmdOk");
    });
    EXPECT_TRUE(window().Result);
    ASSERT_EQ(pendingNewMembers()->size(), 2);
    // The dimension keeps its record with no members.
    EXPECT_EQ(pendingNewMembers()->at(1)->DimensionName, "Region");
    EXPECT_EQ(pendingNewMembers()->at(1)->NewMembersCount, 0);
    EXPECT_EQ(pendingNewMembers()->at(1)->newMembers()->Count(), 0);
    EXPECT_TRUE(HasNewMems(pendingNewMembers(), "Time"));
    EXPECT_FALSE(HasNewMems(pendingNewMembers(), "Region"));
}

TEST_F(NewMembersWindowTest, CancelAndTheCloseBoxLeaveThePendingListAsItWas) {
    for (const char* how : {"cmdCancel", "close box"}) {
        // Keeps the pointer, so the check after the window closes asks for the very same list
        // object and not just equal contents. The window must therefore edit a copy and put it in
        // place on OK only.
        const NewMembersListRef before = pendingNewMembers();
        edit([how](frmNewMembers& w, ui::testing::Simulator& sim) {
            // The second round needs all three rows again, so it would fail if the first round's
            // Cancel had let the deletions through.
            select(w, {1, 2, 3});
            sim.click("cmdDeleteMembers");
            EXPECT_FALSE(w.cmdDeleteMembers->enabled());
            EXPECT_FALSE(w.cmdChangeParent->enabled());
            if (QString::fromLatin1(how) == "cmdCancel")
                sim.click("cmdCancel");
            else
                sim.close();
        });
        EXPECT_FALSE(window().Result) << how;
        EXPECT_EQ(pendingNewMembers(), before);
        EXPECT_EQ(pendingNewMembers()->at(0)->NewMembersCount, 2);
    }
}

TEST_F(NewMembersWindowTest, ParentsChangeWithinOneDimensionAndNeverToTheLowestLevel) {
    edit([this](frmNewMembers& w, ui::testing::Simulator& sim) {
        // Rows of two dimensions: refused, nothing changes.
        select(w, {1, 3});
        // The answer is queued before the click, because the message box is modal and appears
        // during it. Reading the messages afterwards also clears them for the next refusal.
        user().answerMsgBox(ui::vbOK);
        sim.click("cmdChangeParent");
        ASSERT_EQ(messages().size(), 1);
        // A member of the lowest level is refused.
        select(w, {1, 2});
        // Jan lies on the lowest level, where a parent could have no level below it for the new
        // member. The picker closes with OK, and the refusal comes from the window afterwards.
        pickInPicker("Jan", "cmdOk");
        user().answerMsgBox(ui::vbOK);
        sim.click("cmdChangeParent");
        EXPECT_EQ(messages(), QStringList({"The parent of the new member cannot be a member from the lowest level in the dimension"}));
        EXPECT_EQ(parents(w), QStringList({"Q1", "Q1", ""}));
        // Q2 for the first row; then No Parent for both.
        select(w, {1});
        // Only row 1 is selected, so the second row must keep Q1: the change applies to the
        // selected rows and not to the whole dimension.
        pickInPicker("Q2", "cmdOk");
        sim.click("cmdChangeParent");
        EXPECT_EQ(parents(w), QStringList({"Q2", "Q1", ""}));
        select(w, {1, 2});
        pickInPicker("", "cmdNoParent");
        sim.click("cmdChangeParent");
        EXPECT_EQ(parents(w), QStringList({"", "", ""}));
        // Cancel in the picker changes nothing.
        pickInPicker("Q2", "cmdCancel");
        sim.click("cmdChangeParent");
        EXPECT_EQ(parents(w), QStringList({"", "", ""}));
        sim.click("cmdOk");
    });
    EXPECT_TRUE(window().Result);
    // The parents changed in the window reach the pending list only through OK; both members of
    // Time now have none, although they started under Q1.
    for (const NewMemberRef& m : pendingNewMembers()->at(0)->newMembers()->items()) EXPECT_EQ(m->MemParentObj, nullptr);
}

// Finding: picked member cells whose text names no member of the cube become new members, each
// once, with its cells (those holding its caption and the blank cells after them along the data).
TEST_F(NewMembersWindowTest, PickedCellsNamingNoMemberBecomeNewMembersWithTheirCells) {
    // Starts from an empty list in place of the fixture's three members, so whatever is pending at
    // the end comes from the cells.
    pendingNewMembers() = std::make_shared<NewMembersCollection>();
    const sheet::ApplicationRef app = sheet::Application::create();
    const sheet::WorkbookRef book = app->Workbooks()->Add();
    const auto sheet = std::dynamic_pointer_cast<sheet::Worksheet>(book->sheetList().first());
    // Row 1 heads the data columns B to F: North exists, Atlantis twice (D1 repeats it blank), Mu.
    for (const auto& [cell, text] : std::vector<std::pair<const char*, const char*>>{
             {"B1", "North"}, {"C1", "Atlantis"}, {"E1", "  Mu  "}, {"F1", "Atlantis"}})
        sheet->Range(cell)->setValue(Variant(QString::fromUtf8(text)));
    for (const char* cell : {"B2", "C2", "D2", "E2", "F2"}) sheet->Range(cell)->setValue(Variant(5.0));
    auto details = std::make_shared<clsReportDetails>();
    details->DataSheet = sheet;
    details->ReportDataCells = sheet->Range("B2:F2");
    // The original range covers the heading row and the data row, while the data cells are row 2
    // alone. Columns B to F line up, so each heading cell has one data cell below it.
    details->ReportRangeOriginal = sheet->Range("B1:F2");
    auto& w = window();
    w.theCube = cube;
    w.TheXL = app;
    w.ReportDetails = details;
    w.DimensionAreas = {{QStringLiteral("Region"), sheet->Range("B1:F1"), 0}};
    QStringList widened;
    // Records each call, so the later check proves that the area of Region is reported once, and
    // not once for each new member.
    w.AreaWidened = [&](const QString& d) { widened << d; };
    w.TheRange = sheet->Range("B1:F1");
    QStringList shown;
    user().onModal(QStringLiteral("frmNewMembers"), [&](ui::Form& f) {
        // The rows are read while the window is open and checked after it closes. The three parts
        // are the dimension and subitems 1 and 3; the parent in subitem 2 is left out.
        auto& nm = static_cast<frmNewMembers&>(f);
        for (int i = 1; i <= rows(nm)->listItems().count(); ++i)
            shown << rows(nm)->listItems().item(i)->text() + "|" + rows(nm)->listItems().item(i)->subItem(1) + "|" +
                         rows(nm)->listItems().item(i)->subItem(3);
        ui::testing::Simulator(f).click("cmdOk");
    });
    w.ShowForm();
    // A caption is the cell's text without the blanks around it, as every look-up of a member takes it.
    EXPECT_EQ(shown, QStringList({"Region|Atlantis|Atlantis", "Region|Mu|Mu"}));
    EXPECT_TRUE(w.Result);
    EXPECT_EQ(widened, QStringList({"Region"}));
    ASSERT_EQ(pendingNewMembers()->size(), 1);
    const NewDimensionMembersRef region = pendingNewMembers()->at(0);
    EXPECT_EQ(region->NewMembersCount, 2);
    QStringList cells;
    // Cells count from 1. The test on the range itself keeps a missing range from being followed,
    // so the comparison below fails with an empty list instead of a crash.
    for (long long i = 1; region->NewMembersRange && i <= region->NewMembersRange->Count(); ++i)
        cells << region->NewMembersRange->Cells(i)->Address();
    cells.sort();
    // Atlantis brings C1, the blank D1 after it and its second cell F1; Mu brings E1. B1 is absent
    // because North is already a member. The sort above frees the check from the order in which
    // the range was put together.
    EXPECT_EQ(cells, QStringList({"$C$1", "$D$1", "$E$1", "$F$1"}));
    // Region has only one level, so there is no member to offer as a default parent.
    EXPECT_EQ(GetNewMemDetails(pendingNewMembers(), "Region", "Atlantis")->MemParentObj, nullptr);

    // Picking the same cells again finds nothing new and says so only when nothing is pending.
    pendingNewMembers() = std::make_shared<NewMembersCollection>();
    w.theCube = cube;
    w.TheXL = app;
    // B1 holds only North, which the cube already has, so nothing is found. No handler for the
    // window is queued, as a message box is all that is expected.
    w.TheRange = sheet->Range("B1");
    user().answerMsgBox(ui::vbOK);
    w.ShowForm();
    EXPECT_EQ(messages(), QStringList({"No new members were found"}));
}

TEST_F(NewMembersWindowTest, NothingPendingIsSaid) {
    pendingNewMembers() = std::make_shared<NewMembersCollection>();
    window().theCube = cube;
    // With an empty list the window must give its message and never appear, so the test queues an
    // answer for the box alone and then checks that the window is not visible.
    user().answerMsgBox(ui::vbOK);
    window().ShowFormForEdit();
    EXPECT_EQ(messages(), QStringList({"No new members have been added."}));
    EXPECT_FALSE(window().visible());
}

}  // namespace
}  // namespace vt::dataimport::test

#include "new_members_test.moc"
