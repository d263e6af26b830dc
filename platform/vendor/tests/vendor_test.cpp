// The vendor's controls as their hosts drive them: created by ProgID on a form, called by dispatch
// number, over a cube file the OLAP provider builds. The dimension tree as the data entry wizard's
// member steps and the slice picker use it; the briefing book viewer opened on a cube, saved by
// the person and opened again from its file.

#include "olap/ado_connection.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "olap/testing/fact_fixture.h"
#include "runtime/heldfiles.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/qt_printers.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "vendor/dim_tree.h"
#include "vendor/proclarity.h"
#include "vendor/testing/member_tree_person.h"
#include "vendor/vendor.h"

#include <QFile>

namespace vt::vendor {
namespace {

using namespace vt::olap;
using vt::testkit::errorNumberOf;

// A window holding one vendor control, made by ProgID as the hosts make theirs.
class frmHost : public ui::Form {
public:
    explicit frmHost(ui::FormSet* set) : Form(set, QStringLiteral("frmHost")) {}
    QString progId, controlName;
    ui::Control* control = nullptr;

protected:
    void build() override {
        resizeClient(9000, 6500);
        control = ui::createControl(*this, progId, controlName, {120, 120, 8700, 6200});
    }
};

class VendorTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        registerControls();
        fx = olap::testing::FactFixture::create(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        Connection cn;
        cn.Open(fx.connectionString());
        cn.Close();
        auto kc = std::make_shared<KConnection>();
        kc->openLocalCube(QStringLiteral("MSOLAP.2"), fx.cubePath);
        session = kc->catalogs().item(0)->cubes().item(0)->session();
        command = std::make_shared<KCommand>();
        command->setSession(session);
    }
    void TearDown() override {
        forms.unloadAll();
        UiTest::TearDown();
    }

    QObject* make(const QString& progId, const QString& name) {
        frmHost& f = forms.get<frmHost>();
        f.progId = progId;
        f.controlName = name;
        f.load();
        return f.control;
    }

    static QStringList names(const KMemberSetRef& set) {
        QStringList out;
        for (const KMemberRef& m : set->members()) out << m->uniqueName();
        return out;
    }
    KMemberSetRef setOf(const QStringList& uniqueNames) {
        auto s = session->newMemberSet();
        for (const QString& u : uniqueNames) s->add(session->memberByUniqueName(u));
        return s;
    }

    olap::testing::FactFixture fx;
    KSessionRef session;
    KCommandRef command;
    ui::FormSet forms{QStringLiteral("VendorTest")};
};

TEST_F(VendorTest, TheMemberStepsTreeKeepsThePersonsChoiceInTheAxisMemberSet) {
    // The layout step put Region and Product on the rows; Product holds its first category.
    command->moveDimension(QStringLiteral("[Region]"), 2, 0, setOf({"[Region].[Italy]"}));
    command->moveDimension(QStringLiteral("[Product]"), 2, 1, setOf({"[Product].[Fruit]"}));
    command->prepare();
    QObject* tree = make(kDimTreeProgId, QStringLiteral("dimRows"));
    auto* dim = qobject_cast<KDimTree*>(tree);
    ASSERT_TRUE(dim);

    // The row step's click: the Boolean setting, then the binding to the rows at Product's place.
    ui::lateLetId(tree, 4, true);
    const Variant rows(command->axes().item(2));
    ui::lateCallId(tree, 5, {rows, 1});
    EXPECT_TRUE(dim->multiSelect());
    EXPECT_TRUE(dim->tvwMembers->checkboxes());
    EXPECT_EQ(dim->chosen(), QStringList({"[Product].[Fruit]"}));
    EXPECT_TRUE(dim->tvwMembers->nodes().find(QStringLiteral("[Product].[Fruit]"))->checked());
    EXPECT_FALSE(command->modified());

    // The person ticks: the member set follows at once, in tree order.
    frmHost& host = forms.get<frmHost>();
    host.show();
    ui::testing::Simulator sim(host);
    testing::MemberTreePerson person(sim, QStringLiteral("dimRows"));
    person.tickExactly({"[Product].[Veg].[Kale]", "[Product].[Fruit].[Apple]", "[Product].[Fruit]"});
    const KMemberSetRef chosen = command->axes().item(2)->dimensions().item(1)->memberSet();
    EXPECT_EQ(names(chosen), QStringList({"[Product].[Fruit]", "[Product].[Fruit].[Apple]", "[Product].[Veg].[Kale]"}));
    EXPECT_TRUE(command->modified());

    // A right click offers the selection methods; the person selects Veg's children.
    user().choose(QStringLiteral("mnuSelectChildren"));
    person.rightClick(QStringLiteral("[Product].[Veg]"));
    ASSERT_EQ(user().prompts(ui::PromptKind::PopupMenu).size(), 1);
    EXPECT_EQ(user().prompts(ui::PromptKind::PopupMenu).front().menu.front().caption, QStringLiteral("Select Children"));
    const KMemberSetRef veg = session->memberByUniqueName(QStringLiteral("[Product].[Veg]"))->children();
    QStringList expected = {"[Product].[Fruit]", "[Product].[Fruit].[Apple]"};
    expected << names(veg);
    EXPECT_EQ(names(command->axes().item(2)->dimensions().item(1)->memberSet()), expected);
    // ... and clears the whole level of items.
    user().choose(QStringLiteral("mnuClearLevel"));
    person.rightClick(QStringLiteral("[Product].[Veg].[Leek]"));
    EXPECT_EQ(names(command->axes().item(2)->dimensions().item(1)->memberSet()), QStringList({"[Product].[Fruit]"}));

    // Clearing everything leaves an empty set (the wizard's Next does not check it).
    person.tickExactly({});
    EXPECT_EQ(command->axes().item(2)->dimensions().item(1)->memberSet()->count(), 0);

    // The next dimension of the step: bound again, its own members shown.
    ui::lateLetId(tree, 4, true);
    ui::lateCallId(tree, 5, {rows, 0});
    EXPECT_EQ(dim->chosen(), QStringList({"[Region].[Italy]"}));
    EXPECT_TRUE(dim->tvwMembers->nodes().find(QStringLiteral("[Region].[France]")));
    EXPECT_EQ(errorNumberOf([&] { ui::lateCallId(tree, 5, {rows, 5}); }), kErrFailure);
}

TEST_F(VendorTest, TheSlicePickerWritesOnlyTheAppliedMember) {
    // The sheet's background: Region sits on axis 0 with its default member.
    command->moveDimension(QStringLiteral("[Region]"), 0, 0, nullptr);
    command->prepare();
    const QString before = command->axes().item(0)->dimensions().item(0)->memberSet()->item(0)->uniqueName();
    QObject* tree = make(kDimTreeProgId, QStringLiteral("dimTree"));
    auto* dim = qobject_cast<KDimTree*>(tree);
    bool menuAsked = false;
    ui::lateConnectId(tree, 1, [&](QList<Variant>& args) {
        menuAsked = true;
        EXPECT_EQ(args.at(1).objectAs<KMember>()->uniqueName(), QStringLiteral("[Region].[Italy]"));
        args[2] = true;  // the slice picker never shows the context menu
    });

    // The caller binds, then each activation of the window sets 25, 4 and 17.
    ui::lateCallId(tree, 5, {Variant(command->axes().item(0)), 0});
    auto activate = [&] {
        ui::lateLetId(tree, 25, true);
        ui::lateLetId(tree, 4, false);
        ui::lateLetId(tree, 17, false);
    };
    activate();
    EXPECT_TRUE(dim->pickerMode());
    EXPECT_FALSE(dim->multiSelect());
    EXPECT_FALSE(dim->autoApply());
    EXPECT_FALSE(dim->tvwMembers->checkboxes());
    EXPECT_EQ(dim->picked(), before);

    // A pick alone changes nothing; apply writes it and the query reports the change.
    frmHost& host = forms.get<frmHost>();
    host.show();
    ui::testing::Simulator sim(host);
    testing::MemberTreePerson person(sim, QStringLiteral("dimTree"));
    person.click(QStringLiteral("[Region].[France]"));
    EXPECT_EQ(dim->tvwMembers->selectedItem()->key(), QStringLiteral("[Region].[France]"));
    EXPECT_EQ(command->axes().item(0)->dimensions().item(0)->memberSet()->item(0)->uniqueName(), before);
    EXPECT_FALSE(command->modified());
    ui::lateCallId(tree, 6);
    EXPECT_EQ(names(command->axes().item(0)->dimensions().item(0)->memberSet()), QStringList({"[Region].[France]"}));
    EXPECT_TRUE(command->modified());

    // Applying the member that is there already reports no change.
    command->prepare();
    activate();
    EXPECT_TRUE(dim->pickerMode());
    ui::lateCallId(tree, 6);
    EXPECT_FALSE(command->modified());

    // A right click: the window cancels, no menu is shown.
    person.rightClick(QStringLiteral("[Region].[Italy]"));
    EXPECT_TRUE(menuAsked);
    EXPECT_TRUE(user().prompts(ui::PromptKind::PopupMenu).isEmpty());
}

TEST_F(VendorTest, TheViewerOpensOnACubeSavesTheBookAndOpensItAgain) {
    command.reset();
    session.reset();  // only the viewer has the cube open from here on
    QObject* viewer = make(kProClarityProgId, QStringLiteral("KProClarity1"));
    auto* v = qobject_cast<KProClarity*>(viewer);
    ASSERT_TRUE(v);
    QStringList saved;
    ui::lateConnectId(viewer, 1, [&](QList<Variant>& args) {
        saved << ui::lateGet(ui::toQObject(args.at(0)), QStringLiteral("Path")).toString() << args.at(1).toString();
    });

    // Next on the cube step: the cube of the file, named as the file names it.
    ui::lateCallId(viewer, 52, {fx.cubePath, QStringLiteral("Sales"), QStringLiteral("Sales")});
    ASSERT_EQ(v->pages().size(), 1u);
    // The person puts Region on the rows and picks its countries.
    frmHost& host = forms.get<frmHost>();
    host.show();
    ui::testing::Simulator sim(host);
    sim.pick(QStringLiteral("cboDimension"), 2);
    EXPECT_EQ(v->cboDimension->text(), QStringLiteral("Region"));
    sim.choose(QStringLiteral("optnAxis"), 2);
    testing::MemberTreePerson(sim, QStringLiteral("dimMembers")).tickExactly({"[Region].[Italy]", "[Region].[France]"});
    KCommandRef page = v->pages().front().command;
    const KList<KPosition>& rows = page->result()->axes().item(2)->positions();
    ASSERT_GT(rows.count(), 0);
    // The grid shows the page's result.
    const int headerRows = v->grdPage->fixedRows(), headerColumns = v->grdPage->fixedCols();
    EXPECT_EQ(v->grdPage->rows(), headerRows + rows.count());
    int status = 0;
    Variant value;
    page->result()->cells().getValue(0, 0, status, value);
    EXPECT_EQ(v->grdPage->textMatrix(headerRows, headerColumns), status == 12 ? QString() : value.toString());
    page.reset();
    QStringList gridBefore;
    for (int r = 0; r < v->grdPage->rows(); ++r)
        for (int c = 0; c < v->grdPage->cols(); ++c) gridBefore << v->grdPage->textMatrix(r, c);

    // The viewer's own Save asks for the path, writes the book and tells the host.
    sim.click(QStringLiteral("butNewPage"));
    ASSERT_EQ(v->pages().size(), 2u);
    const QString path = fx.folder + QStringLiteral("/Q1.Sales.ka3");
    user().answerFile(path);
    sim.click(QStringLiteral("butSave"));
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(saved, QStringList({path, path}));

    // KillObjects: hidden, closed, closed again; the cube is let go.
    v->setVisible(false);
    ui::lateCallId(viewer, 49, {false});
    ui::lateCallId(viewer, 49, {false});
    EXPECT_FALSE(v->isOpen());
    EXPECT_EQ(v->grdPage->rows(), 0);

    // loadBB: the book file, then 1; the same pages and grids come back.
    ui::lateLetId(viewer, 2, path);
    ui::lateLetId(viewer, 14, 1);
    ASSERT_EQ(v->pages().size(), 2u);
    EXPECT_EQ(v->pages()[1].name, QStringLiteral("Page 2"));
    QStringList gridAfter;
    for (int r = 0; r < v->grdPage->rows(); ++r)
        for (int c = 0; c < v->grdPage->cols(); ++c) gridAfter << v->grdPage->textMatrix(r, c);
    EXPECT_EQ(gridAfter, gridBefore);
    EXPECT_EQ(names(v->pages().front().command->axes().item(2)->dimensions().item(1)->memberSet()),
              QStringList({"[Region].[Italy]", "[Region].[France]"}));

    EXPECT_TRUE(v->isOpen());
    EXPECT_EQ(v->bookFile(), path);
    EXPECT_EQ(v->lblCube->caption(), QStringLiteral("Sales (Sales)"));
    // Books that cannot be opened.
    EXPECT_EQ(errorNumberOf([&] { ui::lateLetId(viewer, 2, fx.folder + QStringLiteral("/Gone.ka3")); }), 53);
    EXPECT_EQ(errorNumberOf([&] { ui::lateLetId(viewer, 2, fx.database); }), kErrFailure);
    ui::lateCallId(viewer, 49, {false});
    EXPECT_FALSE(vt::isHeld(fx.cubePath));
}

}  // namespace
}  // namespace vt::vendor
