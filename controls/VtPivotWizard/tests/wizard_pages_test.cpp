// The wizard's pages as a person walks them: start-up and the welcome switch, the cube page's
// checks, the first layout of a loaded cube, the layout lists, the member pages with their trees
// and checks, and the buttons.

#include "controls/VtPivotWizard/tests/pivot_fixture.h"

#include "appstore/application_store.h"
#include "common/registry.h"
#include "controls/VtHelp/wizard_help.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/testing/model_builders.h"
#include "olap/k_connection.h"
#include "runtime/files.h"
#include "ui/factory.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/ranges.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "olap/testing/injected_failures.h"

#include <QFile>

namespace vt::pivotwizard::testing {
namespace {

using ui::testing::Simulator;

class WizardPagesTest : public PivotWizardTest {
protected:
    // A drag of the selected entry of one layout list onto another, as the person makes it.
    void dragEntry(int from, int entry, int to) {
        Simulator sim(host());
        auto* source = sim.as<ui::ListBox>(QStringLiteral("lstCubeDetails"), from);
        sim.drag(QStringLiteral("lstCubeDetails"), source->list(entry), QStringLiteral("lstCubeDetails"), QString(), from, to);
    }
    QString lastMessage() const {
        const auto& r = ui::User::instance().record();
        return r.isEmpty() ? QString() : r.last().title + QStringLiteral(": ") + r.last().text;
    }
    // A cube model made an application cube of this name: its archive in the store, and the
    // fixture's cube file and fact database beside the store under its name.
    void installModel(const CubeRef& cube, const QString& name) {
        const QString archive = testkit::freshFolder(name.toLower()) + QLatin1Char('/') + name + QStringLiteral(".vtc");
        cube->Save(archive, false);
        applicationStore().addItem(storePath, name, archive, 1);
        copyFile(fx.cubePath, fx.folder + QLatin1Char('/') + name + QStringLiteral(".cub"));
        copyFile(fx.database, fx.folder + QLatin1Char('/') + name + QStringLiteral(".vtf"));
    }
};

TEST_F(WizardPagesTest, StartsOnTheWelcomePageWithItsTexts) {
    VmPivotWizardCtrl* w = wizard();
    Simulator sim(host());
    EXPECT_EQ(w->currentStep(), 0);
    EXPECT_EQ(w->frontPage(), 0);
    EXPECT_EQ(sim.as<ui::CheckBox>(QStringLiteral("chkSkip"))->value(), 0);
    EXPECT_EQ(buttons(), QStringLiteral("0101"));
    ui::lateCall(w, QStringLiteral("Begin"));
    EXPECT_TRUE(host().events.isEmpty());  // the host keeps its caption
    EXPECT_EQ(w->stepDescriptions().count(), 7);
    EXPECT_EQ(w->stepDescriptions().item(4).toString(), QStringLiteral("Choose your measure members"));
    auto* az = sim.as<ui::ComboBox>(QStringLiteral("cboAZ"));
    EXPECT_EQ(az->listCount(), 256);
    EXPECT_EQ(az->list(255), QStringLiteral("IV"));
    EXPECT_EQ(az->text(), QStringLiteral("A"));
    EXPECT_EQ(sim.as<ui::TextBox>(QStringLiteral("fraText"), 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(sim.as<ui::Label>(QStringLiteral("lblStepDescription"), 3)->caption(),
              QStringLiteral("This step  is where you select the measures to include in the pivot report."));
    EXPECT_EQ(ui::lateCall(w, QStringLiteral("numElements"), {QStringLiteral("[A].[B]")}).toInt32(), 2);

    // The row box follows its scroll bar, up raising the row.
    // Help opens on the wizard's number and first step.
    sim.click(QStringLiteral("butHelp"), 0);
    help::frmHelp& helpForm = ui::forms(deliverable()).get<help::frmHelp>();
    EXPECT_TRUE(helpForm.visible());
    EXPECT_EQ(helpForm.wizard, 5);
    EXPECT_EQ(helpForm.wstep, 1);
    EXPECT_EQ(helpForm.theControl, w);
    auto* rows = sim.as<ui::VScrollBar>(QStringLiteral("vRowScroll"));
    rows->userLines(-3);
    EXPECT_EQ(sim.as<ui::TextBox>(QStringLiteral("fraText"), 1)->text(), QStringLiteral("4"));
}

TEST_F(WizardPagesTest, TheWelcomeSwitchSkipsToTheCubePage) {
    setWelcomeSwitch(QStringLiteral("False"));
    VmPivotWizardCtrl* w = wizard();
    ui::lateCall(w, QStringLiteral("Begin"));
    EXPECT_EQ(host().events, QStringList({QStringLiteral("step 2 PivotTable Wizard (Step 2 of 7)")}));
    EXPECT_EQ(w->frontPage(), 1);
    EXPECT_EQ(ui::lateGet(w->cubeSelector(), QStringLiteral("SelectedApp")).toString(), storePath);
    // Back on the welcome page the box shows the switch; clearing it shows the page again next time.
    click(0);
    ASSERT_EQ(w->frontPage(), 0);
    Simulator sim(host());
    EXPECT_EQ(sim.as<ui::CheckBox>(QStringLiteral("chkSkip"))->value(), 1);
    sim.tick(QStringLiteral("chkSkip"), false);
    Variant v;
    common::fReadValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ShowPivotWizardStep1"),
                       QStringLiteral("S"), Variant(), v);
    EXPECT_EQ(v.toString(), QStringLiteral("True"));
    EXPECT_FALSE(w->skipWelcomePage());
}

TEST_F(WizardPagesTest, TheCubePageRefusesABadChoiceWithItsMessage) {
    walkTo(1);
    const QString txt = fx.folder + QStringLiteral("/notes.txt");
    QFile(txt).open(QIODevice::WriteOnly);
    struct Case {
        std::function<void()> choose;
        QString message;
    };
    const std::vector<Case> cases = {
        {[&] { chooseApplicationCube(QString()); }, QStringLiteral("File required: No cube file selected")},
        {[&] { chooseLocalCube(txt); }, QStringLiteral("File required: Please select a 'cub' file")},
        {[&] { chooseLocalCube(fx.folder + QStringLiteral("/Gone.cub")); },
         QStringLiteral("File required: The cub file : \r\r'") + fx.folder + QStringLiteral("/Gone.cub'\r\rdoes not exist")},
        {[&] {
             deleteFile(fx.database);
             chooseApplicationCube(QStringLiteral("Sales"));
         },
         QStringLiteral("File Missing Error: Could not find the 'vtf' file for this cube : \r\r") + fx.folder + QStringLiteral("/Sales.vtf")},
    };
    for (const Case& c : cases) {
        c.choose();
        user().answerMsgBox(ui::vbOK);
        click(1);
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(ui::User::instance().record().last().style, kExclamationStyle);
        EXPECT_EQ(wizard()->currentStep(), 1);
    }
    EXPECT_EQ(host().events.size(), 1);  // only the step to the cube page
}

TEST_F(WizardPagesTest, ALoadedCubeGetsItsFirstLayout) {
    // A file of the definition's name beside the store is the user's: neither read nor removed.
    const QString stale = fx.folder + QStringLiteral("/Sales.VTC");
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a cube");
    }
    walkTo(1);
    chooseApplicationCube(QStringLiteral("Sales"));
    click(1);
    ASSERT_EQ(wizard()->currentStep(), 2);
    EXPECT_EQ(wizard()->measuresDimensionName(), QStringLiteral("Measures"));
    // In the model's order of dimensions: the first to Rows, the second to Columns, the rest behind.
    QStringList order;
    for (int i = 1; i <= wizard()->modelCube()->dimensionCount(); ++i)
        if (wizard()->modelCube()->dimensionAt(i)->name() != QStringLiteral("Measures")) order << wizard()->modelCube()->dimensionAt(i)->name();
    ASSERT_EQ(order.size(), 3);
    EXPECT_EQ(entries("lstCubeDetails", 2), QStringList({order[0]}));
    EXPECT_EQ(entries("lstCubeDetails", 3), QStringList({order[1]}));
    EXPECT_EQ(entries("lstCubeDetails", 1), QStringList({order[2]}));
    EXPECT_TRUE(entries("lstCubeDetails", 0).isEmpty());
    EXPECT_TRUE(fileExists(stale));

    // The same layout from the cube file itself, through the store library.
    click(0);
    chooseLocalCube(fx.cubePath);
    click(1);
    ASSERT_EQ(wizard()->currentStep(), 2);
    EXPECT_EQ(wizard()->modelCube(), nullptr);
    EXPECT_EQ(entries("lstCubeDetails", 2), QStringList({"Product"}));
    EXPECT_EQ(entries("lstCubeDetails", 3), QStringList({"Region"}));
    EXPECT_EQ(entries("lstCubeDetails", 1), QStringList({"Accounts"}));
}

TEST_F(WizardPagesTest, ACubeThatCannotBeUsedKeepsTheCubePage) {
    // A cube saved without measures: told, and the wizard stays.
    auto cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Bare"));
    auto dim = std::make_shared<Dimension>();
    dim->setName(QStringLiteral("Product"));
    cube->addDimension(dim);
    installModel(cube, QStringLiteral("Bare"));
    walkTo(1);
    chooseApplicationCube(QStringLiteral("Bare"));
    user().answerMsgBox(ui::vbOK);
    click(1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Measures required: The cube 'Bare' has no measures dimension, so no PivotTable can be built on it."));
    EXPECT_EQ(wizard()->currentStep(), 1);
    EXPECT_EQ(wizard()->loadedSourceType(), 0);

    // A cube file the provider cannot open (in use): the wizard stays without a message.
    olap::injectFailure(QStringLiteral("openLocalCube"), 75, QStringLiteral("Path/File access error"));
    chooseLocalCube(fx.cubePath);
    const int prompts = static_cast<int>(ui::User::instance().record().size());
    click(1);
    olap::clearInjectedFailures();
    EXPECT_EQ(wizard()->currentStep(), 1);
    EXPECT_EQ(ui::User::instance().record().size(), prompts);
}

TEST_F(WizardPagesTest, WithoutTheDimensionEditorTheMemberPagesAreRefused) {
    ui::unregisterProgId(kDimEditProgId);
    walkTo(1);
    chooseLocalCube(fx.cubePath);
    click(1);
    ASSERT_EQ(wizard()->currentStep(), 2);
    EXPECT_EQ(wizard()->measuresTree(), nullptr);
    user().answerMsgBox(ui::vbOK);
    click(1);
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Dimension editor missing: Members cannot be chosen because the dimension editor (VtDimEdit) is not installed."));
    EXPECT_EQ(wizard()->currentStep(), 2);
}

TEST_F(WizardPagesTest, EntriesMoveBetweenTheLayoutListsAndWithinOne) {
    walkTo(1);
    chooseLocalCube(fx.cubePath);
    walkTo(2);
    dragEntry(1, 0, 3);  // Accounts from Background to Columns
    EXPECT_TRUE(entries("lstCubeDetails", 1).isEmpty());
    EXPECT_EQ(entries("lstCubeDetails", 3), QStringList({"Region", "Accounts"}));
    Simulator sim(host());
    auto* cols = sim.as<ui::ListBox>(QStringLiteral("lstCubeDetails"), 3);
    EXPECT_EQ(cols->listIndex(), 1);
    EXPECT_EQ(wizard()->focusedList(), 3);
    sim.click(QStringLiteral("butMovement"), 0);  // up
    EXPECT_EQ(entries("lstCubeDetails", 3), QStringList({"Accounts", "Region"}));
    EXPECT_EQ(cols->listIndex(), 0);
    sim.click(QStringLiteral("butMovement"), 0);  // up on the first: nothing moves
    EXPECT_EQ(entries("lstCubeDetails", 3), QStringList({"Accounts", "Region"}));
    dragEntry(3, 0, 3);  // onto its own list
    EXPECT_EQ(entries("lstCubeDetails", 3), QStringList({"Accounts", "Region"}));
    dragEntry(2, 0, 0);  // the only row entry leaves Rows empty
    EXPECT_TRUE(entries("lstCubeDetails", 2).isEmpty());
    user().answerMsgBox(ui::vbOK);
    click(1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Dimensions required: The row and column areas must contain at least one dimension."));
    EXPECT_EQ(wizard()->currentStep(), 2);
}

TEST_F(WizardPagesTest, TheMeasuresEntryStaysInRows) {
    // A cube whose Accounts dimension acts as its measures: its files beside the store.
    auto cube = std::make_shared<Cube>();
    cube->loadFromCube(false, fx.cubePath, QStringLiteral("MSOLAP.2"), QString(), QString());
    cube->dimensionByName(QStringLiteral("Accounts"))->setActingAsMeasures(true);
    cube->setName(QStringLiteral("Acting"));
    installModel(cube, QStringLiteral("Acting"));
    walkTo(1);
    chooseApplicationCube(QStringLiteral("Acting"));
    click(1);
    ASSERT_EQ(wizard()->currentStep(), 2);
    const QStringList rows = entries("lstCubeDetails", 2);
    ASSERT_EQ(rows.value(0), QStringLiteral("Accounts"));
    for (int target : {0, 1, 3}) {
        user().answerMsgBox(ui::vbOK);
        dragEntry(2, 0, target);
        EXPECT_EQ(lastMessage(), QStringLiteral("Measure Movement: The Measure Member cannot be moved outside the Row"));
        EXPECT_EQ(entries("lstCubeDetails", 2), rows);
    }
    click(1);
    // The measures chooser shows the model's own measures dimension.
    EXPECT_EQ(entries("lstCubeOptions", 0), QStringList({"Measures"}));
}

TEST_F(WizardPagesTest, MemberPagesKeepOneTreePerDimensionAndCheckTheChoice) {
    walkTo(1);
    chooseLocalCube(fx.cubePath);
    walkTo(2);
    dragEntry(1, 0, 2);  // Accounts joins Rows
    walkTo(3);
    // Every measure starts ticked; none ticked stops Next.
    EXPECT_FALSE(measuresTree()->checked().isEmpty());
    measuresTree()->clearAll();
    user().answerMsgBox(ui::vbOK);
    click(1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Measures required: The Measure 'Measures' requires at least one member to be selected"));
    EXPECT_EQ(wizard()->currentStep(), 3);
    measuresTree()->tickUnique(QStringLiteral("[Measures].[Amount]"), true);
    click(1);
    ASSERT_EQ(wizard()->currentStep(), 4);
    EXPECT_EQ(entries("lstCubeOptions", 1), QStringList({"Product", "Accounts"}));
    EXPECT_EQ(wizard()->currentDimensionName(), QStringLiteral("Product"));
    MemberTreeDouble* product = tree(1, 0);
    ASSERT_NE(product, nullptr);
    EXPECT_TRUE(product->selectionMode && product->parentSelectMode && product->readOnly);
    EXPECT_FALSE(product->oleDrag || product->topBorder || product->bottomBorder);
    const QStringList defaults = product->checked();
    EXPECT_FALSE(defaults.isEmpty());

    // The second dimension gets a tree of its own; going back finds the first with its checks.
    Simulator sim(host());
    auto* chooser = sim.as<ui::ListBox>(QStringLiteral("lstCubeOptions"), 1);
    product->tickUnique(QStringLiteral("[Product].[Veg]"), false);
    const QStringList ticked = product->checked();
    sim.pick(QStringLiteral("lstCubeOptions"), 1, 1);
    ASSERT_NE(tree(1, 1), nullptr);
    EXPECT_EQ(wizard()->currentDimensionName(), QStringLiteral("Accounts"));
    sim.pick(QStringLiteral("lstCubeOptions"), 0, 1);
    EXPECT_EQ(product->checked(), ticked);
    EXPECT_EQ(product->dimensionSets, 1);
    EXPECT_EQ(wizard()->memberTreeIndexes(1), QList<int>({0, 1}));

    // A dimension with nothing ticked keeps the person on it.
    product->clearAll();
    user().answerMsgBox(ui::vbOK);
    sim.pick(QStringLiteral("lstCubeOptions"), 1, 1);
    EXPECT_EQ(lastMessage(), QStringLiteral("Select Member: At least one member for this dimension must be selected"));
    EXPECT_EQ(ui::User::instance().record().last().style, kCriticalStyle);
    EXPECT_EQ(chooser->listIndex(), 0);
    EXPECT_EQ(wizard()->currentDimensionName(), QStringLiteral("Product"));
    user().answerMsgBox(ui::vbOK);
    click(1);
    EXPECT_EQ(wizard()->currentStep(), 4);
    product->tickUnique(QStringLiteral("[Product].[Fruit]"), true);
    click(1);
    ASSERT_EQ(wizard()->currentStep(), 5);
    // Back shows the rows page again with the dimension shown before.
    click(0);
    EXPECT_EQ(wizard()->currentStep(), 4);
    EXPECT_EQ(wizard()->currentDimensionName(), QStringLiteral("Product"));
    EXPECT_EQ(buttons(), QStringLiteral("1111"));

    // Another cube clears the choosers and the trees but the first.
    click(0);
    click(0);
    click(0);
    chooseApplicationCube(QStringLiteral("Sales"));
    click(1);
    ASSERT_EQ(wizard()->currentStep(), 2);
    pumpEvents();
    EXPECT_EQ(wizard()->memberTreeIndexes(1), QList<int>({0}));
    EXPECT_TRUE(entries("lstCubeOptions", 1).isEmpty());
    EXPECT_TRUE(tree(1, 0)->kDimensionValue().isNothing());
}

TEST_F(WizardPagesTest, UnderAnAllLevelAMemberBelowItMustBeTicked) {
    // A cube model whose Geography has an all level above its countries.
    auto cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Geo"));
    auto measures =
        modeltest::addDimensionWithLevels(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES, {QStringLiteral("MeasuresLevel")});
    measures[0]->addMember(modeltest::newMember(QStringLiteral("Amount")));
    auto geo = modeltest::addDimensionWithLevels(cube, QStringLiteral("Geography"), DIMENSION_TYPE_CATEGORY,
                                                 {QStringLiteral("All"), QStringLiteral("Country")});
    geo[0]->setLevelType(1);
    MemberRef all = modeltest::newMember(QStringLiteral("All Geography"));
    geo[0]->addMember(all);
    for (const char* c : {"France", "Italy"}) modeltest::newMember(QString::fromLatin1(c))->setParent(all);
    auto product =
        modeltest::addDimensionWithLevels(cube, QStringLiteral("Product"), DIMENSION_TYPE_CATEGORY, {QStringLiteral("Category")});
    product[0]->addMember(modeltest::newMember(QStringLiteral("Fruit")));
    installModel(cube, QStringLiteral("Geo"));

    walkTo(1);
    chooseApplicationCube(QStringLiteral("Geo"));
    walkTo(4);
    ASSERT_EQ(wizard()->currentDimensionName(), QStringLiteral("Geography"));
    MemberTreeDouble* geography = tree(1, 0);
    ASSERT_NE(geography, nullptr);
    // The countries start ticked, and with them the all member.
    EXPECT_EQ(geography->checked(), QStringList({"[All Geography]", "[All Geography].[France]", "[All Geography].[Italy]"}));
    geography->tick({QStringLiteral("All Geography"), QStringLiteral("France")}, false);
    geography->tick({QStringLiteral("All Geography"), QStringLiteral("Italy")}, false);
    user().answerMsgBox(ui::vbOK);
    click(1);
    EXPECT_EQ(lastMessage(),
              QStringLiteral("Select Members: At least one member of the first child level in this dimension must be selected"));
    EXPECT_EQ(wizard()->currentStep(), 4);
    geography->tick({QStringLiteral("All Geography"), QStringLiteral("Italy")}, true);
    click(1);
    EXPECT_EQ(wizard()->currentStep(), 5);
}

TEST_F(WizardPagesTest, FinishWalksThePagesAndCancelEndsTheWizard) {
    walkTo(1);
    chooseLocalCube(fx.cubePath);
    host().events.clear();
    click(2);
    EXPECT_EQ(host().events, QStringList({"step 3 PivotTable Wizard (Step 3 of 7)", "step 4 PivotTable Wizard (Step 4 of 7)",
                                          "step 5 PivotTable Wizard (Step 5 of 7)", "step 6 PivotTable Wizard (Step 6 of 7)",
                                          "step 7 PivotTable Wizard (Step 7 of 7)", "result True"}));
    EXPECT_EQ(wizard()->currentStep(), 6);
    EXPECT_EQ(buttons(), QStringLiteral("1011"));
    click(3);
    EXPECT_EQ(host().events.last(), QStringLiteral("result False"));
}

}  // namespace
}  // namespace vt::pivotwizard::testing
