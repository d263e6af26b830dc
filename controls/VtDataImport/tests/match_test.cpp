// The match step: automatic matching, rules made by dragging, default members chosen through the
// member picker, the Next gate, and what the rules keep across the steps.

#include "import_fixture.h"
#include "member_picker_double.h"

#include "frm_pick_single_member.h"

#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/testing/model_builders.h"
#include "appstore/application_store.h"
#include "cubebuild/cub_file.h"
#include "ui/controls/treeview.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/factory.h"
#include "ui/msgbox.h"
#include "ui/usercontrol.h"

#include <QFile>

namespace vt::dataimport::test {

namespace {

using namespace vt::modeltest;

class MatchTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        MemberPickerDouble::registerAsEditor();
    }
    void TearDown() override {
        ui::unregisterProgId(kDimEditProgId);
        ImportTest::TearDown();
    }
    QStringList rules() {
        QStringList out;
        for (const relation& r : wizard()->rules()) out << r.input + "|" + r.Type + "|" + r.output + "|" + r.Member;
        return out;
    }
    // The rows of the rules list as the same texts.
    QStringList ruleRows() {
        const QStringList in = listTexts("lstRules"), type = listTexts("lstRules", 1), out = listTexts("lstRules", 2),
                          member = listTexts("lstRules", 3);
        QStringList rows;
        for (int i = 0; i < in.size(); ++i) rows << in[i] + "|" + type[i] + "|" + out[i] + "|" + member[i];
        return rows;
    }
    // The user picks a default member for a dimension from its popup menu.
    void setDefault(const QString& dimensionKey, const QString& member, bool ok = true) {
        MemberPickerDouble::choice = member;
        user().choose(QStringLiteral("mnuSetDefault"));
        user().onModal(QStringLiteral("frmPickSingleMember"), [ok](ui::Form& f) {
            ui::testing::Simulator(f).click(ok ? QStringLiteral("cmdOk") : QStringLiteral("cmdCancel"));
        });
        sim().clickItem(QStringLiteral("lstCubeFields"), dimensionKey, ui::vbRightButton);
    }
};

const QByteArray kHeaderFile = "product,Region,Sales\r\nApples,North,3\r\nPears,South,4\r\n";

// Where the person matches a file's month column, the page shows how the members of the cube's
// time dimension are named (the calendar names them, the person never typed them); a cube without
// a time dimension shows nothing. A file holding such names loads.
TEST_F(MatchTest, TheMatchPageShowsHowTimeMembersAreNamed) {
    {
        // "Diary": Sales by Time, a year over a quarter over two months, named as the calendar does.
        auto cube = std::make_shared<Cube>();
        cube->setName(QStringLiteral("Diary"));
        addLevel(addHierarchy(addDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES), QStringLiteral("Measures")),
                 QStringLiteral("MeasuresLevel"))
            ->addMember(newMember(QStringLiteral("Sales")));
        const HierarchyRef time = addHierarchy(addDimension(cube, QStringLiteral("Time"), DIMENSION_TYPE_TIME), QStringLiteral("Time"));
        const MemberRef year = addTop(addLevel(time, QStringLiteral("Year")), QStringLiteral("2023"));
        const MemberRef quarter = newMember(QStringLiteral("Q1_2023"));
        addLevel(time, QStringLiteral("Quarter"))->addMember(quarter);
        quarter->setParent(year);
        const LevelRef months = addLevel(time, QStringLiteral("Month"));
        for (const QString& name : {QStringLiteral("1_2023"), QStringLiteral("2_2023")}) {
            const MemberRef m = newMember(name);
            months->addMember(m);
            m->setParent(quarter);
        }
        const QString design = appDir + QStringLiteral("/Diary.design");
        cube->Save(design, false);
        cubFile builder;
        builder.setTheCube(cube);
        builder.setTheMDB(appDir + QStringLiteral("/Diary.vtf"));
        builder.setTheCub(appDir + QStringLiteral("/Diary.cub"));
        builder.setTheProvider(QStringLiteral("MSOLAP.2"));
        ASSERT_EQ(builder.execute(CREATE_MDB | INITIALIZE_FACT | MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
        applicationStore().addItem(storePath, QStringLiteral("Diary"), design, 1);
        QFile::remove(design);
    }
    writeInput("sales.csv", kHeaderFile);
    toMatchPage("sales.csv");
    EXPECT_FALSE(ctl<ui::Label>("lblTimeMembers")->visible());
    host().unload();

    writeInput("diary.csv", "Month,Sales\r\n1_2023,5\r\n2_2023,7\r\n");
    start();
    next();
    sim().clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#2"));
    sim().choose(QStringLiteral("optnFromFile"));
    next();
    ASSERT_EQ(wizard()->cubeName(), "Diary");
    pickFile("diary.csv");
    next();
    next();
    // Two fields a line: the person says that they are separated by commas.
    sim().tick(QStringLiteral("chkComma"));
    next();
    ASSERT_EQ(wizard()->step(), 6);
    auto* names = ctl<ui::Label>("lblTimeMembers");
    EXPECT_TRUE(names->visible());
    EXPECT_EQ(names->caption(), "Time members are named like 1_2023 (Month), Q1_2023 (Quarter), 2023 (Year).");
    EXPECT_FALSE(enabled("butNext"));
    sim().drag("lstInputFields", "#1", "lstCubeFields", "#1");
    EXPECT_EQ(rules(), QStringList({"Sales|Load into|Sales|", "Month|Load into|Time|"}));
    next();
    ASSERT_EQ(wizard()->step(), 7);
    sim().click("butRun");
    EXPECT_TRUE(takeMessages().isEmpty());
    QStringList progress;
    auto& nodes = ctl<ui::TreeView>("trvProgress")->nodes();
    for (int i = 1; i <= nodes.count(); ++i) progress << nodes.item(i)->text();
    EXPECT_TRUE(progress.contains("Records Loaded : 2")) << progress.join('|').toStdString();
}

TEST_F(MatchTest, EqualNamesAreMatchedAndNextFollowsTheRules) {
    writeInput("sales.csv", kHeaderFile);
    toMatchPage("sales.csv");
    EXPECT_EQ(listTexts("lstInputFields"), QStringList({"product", "Region", "Sales"}));
    EXPECT_EQ(listTexts("lstCubeFields"), QStringList({"Product", "Region", "Sales", "Units"}));
    EXPECT_EQ(rules(), QStringList({"product|Load into|Product|", "Region|Load into|Region|", "Sales|Load into|Sales|"}));
    EXPECT_EQ(ruleRows(), rules());
    EXPECT_EQ(listIcons("lstInputFields"), QList<int>({2, 2, 2}));
    EXPECT_EQ(listIcons("lstCubeFields"), QList<int>({2, 2, 2, 1}));
    EXPECT_TRUE(enabled("butNext"));

    // Moving the measure rule to Units keeps Next; clicking a field shows its partner.
    sim().drag("lstInputFields", "#3", "lstCubeFields", "#4");
    EXPECT_EQ(rules().last(), "Sales|Load into|Units|");
    EXPECT_EQ(listIcons("lstCubeFields"), QList<int>({2, 2, 1, 2}));
    EXPECT_TRUE(enabled("butNext"));
    sim().clickItem("lstInputFields", "#3");
    EXPECT_EQ(ctl<ui::ListView>("lstCubeFields")->selectedItem()->text(), "Units");

    // A dimension without a rule closes the gate.
    sim().drag("lstInputFields", "#2", "lstCubeFields", "#1");
    EXPECT_EQ(rules(), QStringList({"Sales|Load into|Units|", "Region|Load into|Product|"}));
    EXPECT_EQ(listIcons("lstCubeFields"), QList<int>({2, 1, 1, 2}));
    EXPECT_FALSE(enabled("butNext"));

    // Reset Rules matches again from nothing.
    sim().click("butGuess");
    EXPECT_EQ(rules(), QStringList({"product|Load into|Product|", "Region|Load into|Region|", "Sales|Load into|Sales|"}));
    EXPECT_TRUE(enabled("butNext"));
    next();
    EXPECT_EQ(wizard()->step(), 7);
    EXPECT_EQ(captions.last(), "Data Load Wizard (Step 7 of 7)");
    EXPECT_FALSE(enabled("butNext"));
    EXPECT_FALSE(enabled("butFinish"));
}

TEST_F(MatchTest, WithoutAHeaderFieldsAreNumberedAndNothingMatches) {
    writeInput("plain.csv", "Apples,North,3\r\nPears,South,4\r\n");
    toMatchPage("plain.csv");
    EXPECT_EQ(listTexts("lstInputFields"), QStringList({"Field 1", "Field 2", "Field 3"}));
    EXPECT_TRUE(wizard()->rules().isEmpty());
    EXPECT_FALSE(enabled("butNext"));
    // A short move is a click: no rule.
    auto* list = ctl<ui::ListView>("lstInputFields");
    const QPointF at = list->pointOf(list->listItems().item(1));
    list->userMouseDown(ui::vbLeftButton, 0, at.x(), at.y());
    list->userMouseMove(ui::vbLeftButton, 0, at.x() + 75, at.y() - 75);
    list->userMouseUp(ui::vbLeftButton, 0, at.x() + 75, at.y() - 75);
    EXPECT_TRUE(wizard()->rules().isEmpty());
    // A drop from the cube list onto an input field makes the rule too.
    sim().drag("lstCubeFields", "#3", "lstInputFields", "#3");
    EXPECT_EQ(rules(), QStringList({"Field 3|Load into|Sales|"}));
}

TEST_F(MatchTest, DefaultMembersReplaceFieldRulesAndTheOtherWayRound) {
    writeInput("sales.csv", kHeaderFile);
    toMatchPage("sales.csv");
    setDefault("#2", "South");
    EXPECT_TRUE(MemberPickerDouble::readOnlySet);
    EXPECT_EQ(rules(), QStringList({"product|Load into|Product|", "Sales|Load into|Sales|", "|Default to|Region|South"}));
    EXPECT_EQ(ruleRows(), rules());
    EXPECT_EQ(listIcons("lstInputFields"), QList<int>({2, 1, 2}));
    EXPECT_TRUE(enabled("butNext"));

    // A cancelled picker changes nothing; a right click on a measure shows no menu.
    setDefault("#1", "Pears", false);
    EXPECT_EQ(rules().size(), 3);
    sim().clickItem("lstCubeFields", "#3", ui::vbRightButton);

    // Dropping a field on the dimension replaces its default.
    sim().drag("lstInputFields", "#2", "lstCubeFields", "#2");
    EXPECT_EQ(rules().last(), "Region|Load into|Region|");
    EXPECT_EQ(rules().size(), 3);

    // Another step and back: the rules stay; switching the header off drops the field rules
    // but keeps the defaults, and matching runs only when nothing is left.
    setDefault("#1", "Pears");
    back();
    sim().tick("chkHeaderLine", false);
    next();
    EXPECT_EQ(rules(), QStringList({"|Default to|Product|Pears"}));
    EXPECT_FALSE(enabled("butNext"));
}

TEST_F(MatchTest, AnotherCubeOrFileStartsTheRulesAfresh) {
    writeInput("sales.csv", kHeaderFile);
    writeInput("other.csv", "Region,Sales,Extra\r\nNorth,1,x\r\n");
    toMatchPage("sales.csv");
    sim().drag("lstInputFields", "#3", "lstCubeFields", "#4");
    for (int i = 0; i < 3; ++i) back();
    pickFile("other.csv");
    next();
    next();
    next();
    EXPECT_EQ(rules(), QStringList({"Region|Load into|Region|", "Sales|Load into|Sales|"}));
}

TEST_F(MatchTest, TwinHeaderNamesBothMatchAndADropReplacesTheFirstOnly) {
    writeInput("twins.csv", "Region,region,Sales\r\nNorth,South,1\r\n");
    toMatchPage("twins.csv");
    EXPECT_EQ(rules(), QStringList({"Region|Load into|Region|", "region|Load into|Region|", "Sales|Load into|Sales|"}));
    sim().drag("lstInputFields", "#3", "lstCubeFields", "#2");
    EXPECT_EQ(rules(), QStringList({"region|Load into|Region|", "Sales|Load into|Region|"}));
    EXPECT_EQ(listIcons("lstInputFields"), QList<int>({1, 2, 2}));
    EXPECT_EQ(listIcons("lstCubeFields"), QList<int>({1, 2, 1, 1}));
    EXPECT_FALSE(enabled("butNext"));
}

TEST_F(MatchTest, WithoutTheDimensionEditorTheUserIsTold) {
    ui::unregisterProgId(kDimEditProgId);
    writeInput("sales.csv", kHeaderFile);
    toMatchPage("sales.csv");
    user().choose(QStringLiteral("mnuSetDefault"));
    user().answerMsgBox(ui::vbOK);
    sim().clickItem(QStringLiteral("lstCubeFields"), "#2", ui::vbRightButton);
    EXPECT_EQ(takeMessages(), QStringList({"The dimension editor is not installed, so no member can be chosen."}));
    EXPECT_EQ(rules().size(), 3);
}

}  // namespace
}  // namespace vt::dataimport::test

#include "match_test.moc"
