// The freeform editor as New > Cube shows it: inside the cube wizard, with the real cube and
// dimension editors created by their ProgIDs, driven by a person's clicks only. Three dimensions
// are added, the member tree follows the structure tree, members are added with the button and
// the popups, and Next goes on to the build page.

#include "appstore/application_store.h"
#include "controls/VtCalculations/calculations.h"
#include "controls/VtCalendar/calendar.h"
#include "controls/VtCubeEdit/cube_edit.h"
#include "controls/VtDimEdit/dim_edit.h"
#include "controls/VtFreeformEdit/freeform_edit.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "controls/VtPropertyEdit/property_edit.h"
#include "controls/VtSizer/sizer_library.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "outside/excel_cube_ctrl.h"
#include "outside/outside.h"
#include "sheet/application.h"
#include "sheet/testing/sheet_kit.h"
#include "runtime/testing/qt_printers.h"
#include "ui/controls/basic.h"
#include "ui/controls/treeview.h"
#include "ui/factory.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "ui/testing/user.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vt::freeform::test {
namespace {

using ui::testing::Simulator;

// The program's cube wizard form: the wizard control fills it.
class frmCubeWizard : public ui::Form {
public:
    explicit frmCubeWizard(ui::FormSet* set) : Form(set, QStringLiteral("frmCubeWizard")) {}
    QPointer<ui::Control> VmExcelCubeCtrl1;

protected:
    void build() override {
        setCaption(QStringLiteral("Cube Wizard"));
        resizeClient(8310, 6480);
        VmExcelCubeCtrl1 = ui::createControl(*this, outside::kExcelCubeProgId, QStringLiteral("VmExcelCubeCtrl1"), {0, 0, 8310, 6480});
    }
};

class FreeformRealEditorsTest : public ui::testing::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        outside::registerControls();
        registerControls();
        cubeedit::registerControls();
        dimedit::registerControls();
        calendar::registerControls();
        propertyedit::registerControls();
        calculations::registerControls();
        sizer::registerControls();
        ASSERT_TRUE(dir.isValid());
        store = dir.filePath(QStringLiteral("Vantrel.VTS"));
        applicationStore().createStore(store);
        app = sheet::Application::create();
        sheet::buildWorkbook(*app, QStringLiteral("sheet Sheet1\n"));

        // New > Cube: the form loads and starts the wizard, then the new cube is named.
        form().load();
        QObject* w = form().VmExcelCubeCtrl1;
        ASSERT_NE(w, nullptr);
        ui::lateLet(w, QStringLiteral("storePath"), store);
        ui::lateSet(w, QStringLiteral("excelApplication"), Variant(ObjectRef(app)));
        ui::lateCall(w, QStringLiteral("startWizard"));
        user().onModal(QStringLiteral("frmCubeName"), [](ui::Form& f) {
            Simulator(f).type(QStringLiteral("edtCubeName"), QStringLiteral("Sales"));
            Simulator(f).click(QStringLiteral("butOK"));
        });
        ui::lateLet(w, QStringLiteral("openExisting"), false);
        form().show();
        cube = wizard()->designedCube().objectAs<Cube>();
        ASSERT_NE(cube, nullptr);
        ASSERT_NE(editor(), nullptr);
    }
    void TearDown() override {
        if (form().isLoaded()) form().unload();
        for (ui::Form* f : ui::forms(deliverable()).forms())
            if (f->isLoaded()) f->unload();
        UiTest::TearDown();
    }

    frmCubeWizard& form() { return forms.get<frmCubeWizard>(); }
    outside::VmExcelCubeCtrl* wizard() { return qobject_cast<outside::VmExcelCubeCtrl*>(form().VmExcelCubeCtrl1.data()); }
    VmFreeformEditCtrl* editor() { return qobject_cast<VmFreeformEditCtrl*>(wizard()->freeformEditor()); }
    Simulator sim() { return Simulator(form()); }

    // The node of a tree that shows this text.
    static QString keyOf(ui::TreeView* tree, const QString& text) {
        for (int i = 1; i <= tree->nodes().count(); ++i)
            if (tree->nodes().item(i)->text() == text) return tree->nodes().item(i)->key();
        ADD_FAILURE() << "no node " << text.toStdString();
        return QString();
    }
    ui::TreeView* structureTree() { return editor()->cubeEditor()->findChild<ui::TreeView*>(QStringLiteral("trvCube")); }
    ui::TreeView* memberTree() { return editor()->dimEditor()->findChild<ui::TreeView*>(QStringLiteral("trvMembers")); }
    // The texts of the member tree, in order.
    QStringList memberTexts() {
        QStringList out;
        for (int i = 1; i <= memberTree()->nodes().count(); ++i) out << memberTree()->nodes().item(i)->text();
        return out;
    }
    QString shownDimension() {
        const Variant d = ui::lateGet(editor()->dimEditor(), QStringLiteral("Dimension"));
        return d.isObject() && !d.isNothing() ? d.objectAs<Dimension>()->name() : QString();
    }
    // Adds a dimension through the button and the add dialog: its type is chosen when the dialog
    // lets the user choose.
    void addDimension(const QString& name) {
        user().onModal(QStringLiteral("frmAddItem"), [name](ui::Form& f) {
            Simulator s(f);
            auto* box = s.as<ui::TextBox>(QStringLiteral("edtItemName"));
            if (box->enabled() && box->text() != name) s.retype(QStringLiteral("edtItemName"), name);
            s.click(QStringLiteral("butOK"));
            s.click(QStringLiteral("butClose"));
        });
        sim().click(QStringLiteral("butNewDim"));
    }
    // Names the member the member dialog asks for.
    void answerMember(const QString& name) {
        user().onModal(QStringLiteral("frmMember"), [name](ui::Form& f) {
            Simulator s(f);
            s.type(QStringLiteral("edtMemberName"), name);
            s.click(QStringLiteral("butOK"));
            if (f.isLoaded() && f.visible()) s.click(QStringLiteral("butCancel"));
        });
    }
    // The entries of the last popup menu shown, "name" for each visible top entry.
    QStringList lastMenu() {
        QStringList out;
        const QList<ui::Prompt> menus = user().prompts(ui::PromptKind::PopupMenu);
        if (menus.isEmpty()) return out;
        for (const ui::MenuEntry& e : menus.last().menu)
            if (e.visible && e.depth == 0 && e.caption != QLatin1String("-")) out << e.name;
        return out;
    }
    QStringList messages() {
        QStringList out;
        for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) out << p.title + QStringLiteral(": ") + p.text;
        return out;
    }

    ui::FormSet forms{QStringLiteral("VtFreeformEditRealTests")};
    QTemporaryDir dir;
    QString store;
    std::shared_ptr<sheet::Application> app;
    CubeRef cube;
};

TEST_F(FreeformRealEditorsTest, ThreeDimensionsGetMembersAndNextGoesOnToTheBuildPage) {
    EXPECT_EQ(cube->name(), "Sales");
    sim().switchTab(QStringLiteral("SSTab1"), TAB_DEFINITION);
    addDimension(QStringLiteral("Measures"));
    addDimension(QStringLiteral("Time"));
    addDimension(QStringLiteral("Region"));
    ASSERT_EQ(cube->dimensionCount(), 3);
    EXPECT_EQ(cube->dimensionAt(1)->dimensionType(), DIMENSION_TYPE_MEASURES);
    EXPECT_EQ(cube->dimensionAt(2)->dimensionType(), DIMENSION_TYPE_TIME);
    EXPECT_EQ(cube->dimensionAt(3)->dimensionType(), DIMENSION_TYPE_CATEGORY);
    EXPECT_FALSE(wizard()->butBack->enabled());  // the first step, whatever the tabs said

    // The member tree follows the dimension chosen in the structure tree; Add Member adds to it.
    const QStringList names{"Measures", "Time", "Region"};
    const QStringList members{"Amount", "2024", "North"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        sim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(structureTree(), names[i]));
        EXPECT_EQ(shownDimension(), names[i]);
        ASSERT_TRUE(editor()->butNewMember->enabled());
        answerMember(members[i]);
        sim().click(QStringLiteral("butNewMember"));
        EXPECT_EQ(cube->dimensionByName(names[i])->hierarchyAt(1)->memberCount(), 1);
        EXPECT_EQ(memberTexts(), QStringList{members[i]});
    }
    EXPECT_EQ(messages(), QStringList());

    // Going back to a dimension shows its members again.
    sim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(structureTree(), QStringLiteral("Measures")));
    EXPECT_EQ(memberTexts(), QStringList{"Amount"});

    // Next checks the design and shows the build page.
    sim().click(QStringLiteral("butNext"));
    EXPECT_EQ(messages(), QStringList());
    EXPECT_TRUE(editor()->finalFrame->visible());
    EXPECT_FALSE(editor()->mainFrame->visible());
    EXPECT_EQ(editor()->txtCubeName->text(), "Sales");
    EXPECT_TRUE(wizard()->butBack->enabled());
    EXPECT_FALSE(wizard()->butNext->enabled());
}

TEST_F(FreeformRealEditorsTest, RightClicksOpenThePopupsOfTheTreeItsNodesAndTheMemberList) {
    sim().switchTab(QStringLiteral("SSTab1"), TAB_DEFINITION);
    addDimension(QStringLiteral("Measures"));
    addDimension(QStringLiteral("Time"));
    const QString tree = QStringLiteral("VmCubeEditCtrl1.trvCube");

    user().dismissMenu();
    sim().clickNode(tree, keyOf(structureTree(), QStringLiteral("Sales")), ui::vbRightButton);
    EXPECT_TRUE(lastMenu().contains("mnuCubeAddDimension")) << lastMenu().join(", ").toStdString();

    user().dismissMenu();
    sim().clickNode(tree, keyOf(structureTree(), QStringLiteral("Time")), ui::vbRightButton);
    EXPECT_TRUE(lastMenu().contains("mnuDimensionAddHierarchy")) << lastMenu().join(", ").toStdString();
    EXPECT_EQ(shownDimension(), "Time");

    user().dismissMenu();
    sim().clickNode(tree, keyOf(structureTree(), QStringLiteral("Level1")), ui::vbRightButton);
    EXPECT_TRUE(lastMenu().contains("mnuLevelRenameLevel")) << lastMenu().join(", ").toStdString();

    // The member list's popup adds a member to the dimension shown.
    sim().clickNode(tree, keyOf(structureTree(), QStringLiteral("Time")));
    user().choose(QStringLiteral("mnuAddMemberF"));
    answerMember(QStringLiteral("2024"));
    auto* list = memberTree();
    const QPoint inside(list->widget()->width() / 2, list->widget()->height() - 10);
    sim().mouseDown(QStringLiteral("trvMembers"), ui::vbRightButton, static_cast<float>(ui::toTwips(inside.x())), static_cast<float>(ui::toTwips(inside.y())));
    sim().mouseUp(QStringLiteral("trvMembers"), ui::vbRightButton, static_cast<float>(ui::toTwips(inside.x())), static_cast<float>(ui::toTwips(inside.y())));
    EXPECT_TRUE(lastMenu().contains("mnuAddMemberF")) << lastMenu().join(", ").toStdString();
    EXPECT_EQ(cube->dimensionByName("Time")->hierarchyAt(1)->memberCount(), 1);
    EXPECT_EQ(memberTexts(), QStringList{"2024"});
    EXPECT_EQ(messages(), QStringList());
}

// The zoom buttons show each editor enlarged on a form of its own, the same cube in it, and a
// person resizing the form keeps it whole.
TEST_F(FreeformRealEditorsTest, TheZoomFormsShowTheRealEditorsWhole) {
    sim().switchTab(QStringLiteral("SSTab1"), TAB_DEFINITION);
    addDimension(QStringLiteral("Measures"));
    sim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(structureTree(), QStringLiteral("Measures")));
    answerMember(QStringLiteral("Amount"));
    sim().click(QStringLiteral("butNewMember"));
    sim().clickNode(QStringLiteral("trvMembers"), keyOf(memberTree(), QStringLiteral("Amount")));
    QStringList shown;
    for (const char* name : {"frmBigCubeEditor", "frmBigDimEditor"}) {
        user().onModal(QLatin1String(name), [&shown](ui::Form& f) {
            Simulator s(f);
            shown << f.caption();
            s.resize(f.width() + 1500, f.height() + 1200);
            s.click(QStringLiteral("butClose"));
        });
    }
    sim().clickToolButton(QStringLiteral("VmCubeEditCtrl1.Toolbar"), QStringLiteral("ZOOM"));
    sim().clickToolButton(QStringLiteral("VmDimEditCtrl1.Toolbar"), QStringLiteral("ZOOM"));
    EXPECT_EQ(shown, (QStringList{"Cube Editor", "Edit Dimension"}));
    EXPECT_EQ(shownDimension(), "Measures");
}

}  // namespace
}  // namespace vt::freeform::test
