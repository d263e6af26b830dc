// Both editors on one host form, created by their ProgIDs and wired late-bound as the freeform
// cube editor wires them: the structure editor's Define Properties hands the level to the
// member property editor.

#include "property_edit_fixture.h"

#include "controls/VtCubeEdit/cube_edit.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "ui/factory.h"
#include "ui/latebound.h"

namespace vt::propertyedit::test {
namespace {

// Host form that joins the two editors: the cube editor's propertiesClicked event supplies a
// level, which is passed on to the property editor. The captions of properties announced by that
// editor collect in heard.
class frmCubeDesignHost : public ui::Form {
public:
    explicit frmCubeDesignHost(ui::FormSet* set) : Form(set, QStringLiteral("frmCubeDesignHost")) {}
    QPointer<ui::Control> VmCubeEditCtrl1;
    QPointer<ui::Control> VmPropertyEditCtrl1;
    QStringList heard;

protected:
    void build() override {
        resizeClient(10000, 6500);
        VmCubeEditCtrl1 = ui::createControl(*this, cubeedit::kProgId, QStringLiteral("VmCubeEditCtrl1"), {0, 0, 3735, 5970});
        VmPropertyEditCtrl1 = ui::createControl(*this, kProgId, QStringLiteral("VmPropertyEditCtrl1"), {3900, 0, 5895, 5655});
        ui::lateLet(VmCubeEditCtrl1, QStringLiteral("showBottomBorder"), false);
        ui::lateLet(VmCubeEditCtrl1, QStringLiteral("showTopBorder"), false);
        // The property editor starts switched off, so its buttons stay grey until a level is
        // handed over.
        ui::lateLet(VmPropertyEditCtrl1, QStringLiteral("enabled"), false);
        ui::lateConnect(VmCubeEditCtrl1, QStringLiteral("propertiesClicked"), [this](QList<Variant>& a) {
            // The editor is switched on before it receives the level, the order showLevel() in the
            // fixture also uses. The level is the third argument of the event.
            ui::lateLet(VmPropertyEditCtrl1, QStringLiteral("enabled"), true);
            ui::lateSet(VmPropertyEditCtrl1, QStringLiteral("theLevel"), a.value(2));
        });
        ui::lateConnect(VmPropertyEditCtrl1, QStringLiteral("propertyAdded"), [this](QList<Variant>& a) {
            heard << QStringLiteral("propertyAdded:") + a.value(0).objectAs<Property>()->caption();
        });
    }
};

class HostingTest : public PropertyEditTest {
protected:
    // The base class builds the geography hierarchy and registers the property editor. The cube
    // editor must be registered too before design() is shown, as build() creates both by ProgID.
    void SetUp() override {
        PropertyEditTest::SetUp();
        cubeedit::registerControls();
    }
    // Forms of the cube editor's library are unloaded before the host form that holds the editor,
    // and the base class then closes the property editor's dialog and its own host.
    void TearDown() override {
        for (ui::Form* f : ui::forms(cubeedit::deliverable()).forms())
            if (f->isLoaded()) f->unload();
        if (design().isLoaded()) design().unload();
        PropertyEditTest::TearDown();
    }
    frmCubeDesignHost& design() { return forms.get<frmCubeDesignHost>(); }
};

TEST_F(HostingTest, DefinePropertiesOnALevelOpensItInThePropertyEditor) {
    auto cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Untitled"));
    auto region = std::make_shared<Dimension>();
    region->setName(QStringLiteral("Region"));
    region->setDimensionType(DIMENSION_TYPE_CATEGORY);
    cube->addDimension(region);
    // The fixture's hierarchy is reused, so the level reached through the cube is the same object
    // as country.
    region->addHierarchy(geography);
    // The fixture's own host is already showing, so two property editors exist here and share one
    // level and one enabled flag.
    design().show();
    ui::testing::Simulator sim(design());
    QObject* cubeEditor = design().VmCubeEditCtrl1;
    QObject* propertyEditor = design().VmPropertyEditCtrl1;
    EXPECT_FALSE(sim.as<ui::CommandButton>("butAdd")->enabled());

    // The hand-over of a new cube: it is named at once.
    user().onModal("frmCubeName", [](ui::Form& f) {
        ui::testing::Simulator s(f);
        // Ctrl+A selects the proposed name, so that typing Atlas replaces it.
        s.key("edtCubeName", 'A', ui::vbCtrlMask);
        s.type("edtCubeName", "Atlas");
        s.click("butOK");
    });
    // The answer to the naming dialog is set up before these calls because the dialog is modal and
    // opens during them.
    ui::lateSet(cubeEditor, "theCube", Variant(cube));
    ui::lateLet(cubeEditor, "selectedApp", QString());
    ui::lateLet(cubeEditor, "cubeOpened", false);
    ui::lateCall(cubeEditor, "drawCube", {QString()});
    EXPECT_EQ(cube->name(), "Atlas");

    // The menu choice is arranged before the right click that opens the menu. The node key is KL
    // followed by the dimension, hierarchy and level names.
    user().choose("mnuLevelDefinedProperties");
    sim.clickNode("trvCube", "KLRegionGeographyCountry", ui::vbRightButton);
    EXPECT_EQ(ui::lateGet(propertyEditor, "theLevel").objectAs<level>(), country);
    EXPECT_TRUE(sim.as<ui::CommandButton>("butAdd")->enabled());
    auto* grid = sim.as<ui::FlexGrid>("grdProperties");
    // Row 0 and column 0 hold headings, so column 1 is the first property and row 2 the second
    // member.
    EXPECT_EQ(grid->textMatrix(0, 1), "Capital");
    EXPECT_EQ(grid->textMatrix(2, 0), "Spain");

    // A property added there is a property of the cube's level.
    sim.click("butAdd");
    enterName(QStringLiteral("Language"));
    ui::testing::Simulator(dialog()).pressEscape("txtInput");
    EXPECT_FALSE(dialog().isLoaded());
    // Capital and Currency come from the fixture, and Language makes three.
    EXPECT_EQ(cube->dimensionByName("Region")->hierarchyByName("Geography")->levelByName("Country")->propertyCount(), 3);
    EXPECT_EQ(grid->textMatrix(0, 3), "Language");
    EXPECT_EQ(design().heard, QStringList({"propertyAdded:Language"}));
}

}  // namespace
}  // namespace vt::propertyedit::test
