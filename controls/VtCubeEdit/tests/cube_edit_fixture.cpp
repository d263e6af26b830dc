/*
 * Sets up the editor on a host form before each test, and turns what it shows and raises into
 * plain strings that tests can compare. SetUp creates an empty cube and connects the events; a
 * test then fills the cube with buildCube and hands it over with showCube, after which the tree
 * has nodes to press. Presses go through node texts, which are translated to keys, and popups are
 * read back from the recorded prompts. The cube, its parts and the events list are shared by all
 * steps of a test.
 */
#include "cube_edit_fixture.h"

#include "model/testing/model_builders.h"
#include "ui/factory.h"
#include "ui/latebound.h"

namespace vt::cubeedit::test {
namespace {

using modeltest::addChild;
using modeltest::addDimension;
using modeltest::addHierarchy;
using modeltest::addLevel;
using modeltest::addTop;

// Tries the model types in turn. An empty object reference gives "nothing" and an object of
// another type gives "?", so an odd argument shows in the event line.
QString variantName(const Variant& v) {
    if (!v.isObject() || v.isNothing()) return QStringLiteral("nothing");
    if (auto d = v.objectAs<Dimension>()) return d->name();
    if (auto h = v.objectAs<Hierarchy>()) return h->name();
    if (auto l = v.objectAs<level>()) return l->name();
    return QStringLiteral("?");
}

}  // namespace

void frmCubeEditHost::build() {
    setCaption(QStringLiteral("Cube Editor"));
    resizeClient(4000, 6200);
    VmCubeEditCtrl1 = ui::createControl(*this, kProgId, QStringLiteral("VmCubeEditCtrl1"), {0, 0, 3735, 5970});
}

void CubeEditTest::SetUp() {
    UiTest::SetUp();
    // Must come before host().show(), which builds the form and creates the editor by its ProgID.
    registerControls();
    // This state lives outside the fixture, so it is reset to keep one test from affecting the
    // next.
    rightClick() = RightClick{};
    cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Sales"));
    host().show();
    // Every event of the editor as a line: the name and its arguments.
    const QStringList names{"dimensionClicked", "hierarchyClicked", "levelClicked", "propertiesClicked",
                            "attributesClicked", "calculationRules", "calendarGeneration", "zoomClicked",
                            "lookForHelp",      "refreshDim",        "dimensionDeleted",  "dimensionAdded",
                            "levelDeleted",     "levelAdded",        "hierarchyDeleted",  "hierarchyAdded"};
    for (const QString& name : names)
        ui::lateConnect(control(), name, [this, name](QList<Variant>& args) {
            // Objects appear by name and arguments are joined by commas, as in
            // "levelDeleted:Quarter,Time"; an event without arguments is its bare name.
            QStringList parts;
            for (const Variant& a : args) parts << (a.isObject() ? variantName(a) : a.toString());
            events << (parts.isEmpty() ? name : name + QStringLiteral(":") + parts.join(QStringLiteral(",")));
        });
}

void CubeEditTest::TearDown() {
    if (host().isLoaded()) host().unload();
    // The editor's own dialogs belong to the deliverable's form set, not to the fixture's, so any
    // still loaded are unloaded here.
    for (ui::Form* f : ui::forms(deliverable()).forms())
        if (f->isLoaded()) f->unload();
    UiTest::TearDown();
}

void CubeEditTest::buildCube() {
    measures = addDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES);
    const HierarchyRef mh = addHierarchy(measures, QStringLiteral("Measures"));
    addTop(addLevel(mh, QStringLiteral("MeasuresLevel")), QStringLiteral("Amount"));
    time = addDimension(cube, QStringLiteral("Time"), DIMENSION_TYPE_TIME);
    period = addHierarchy(time, QStringLiteral("Period"));
    year = addLevel(period, QStringLiteral("Year"));
    quarter = addLevel(period, QStringLiteral("Quarter"));
    // The child of a Year member belongs to Quarter, the next level down, so both levels have a
    // member.
    addChild(addTop(year, QStringLiteral("2024")), QStringLiteral("Q1"));
    region = addDimension(cube, QStringLiteral("Region"), DIMENSION_TYPE_CATEGORY);
    geography = addHierarchy(region, QStringLiteral("Geography"));
    country = addLevel(geography, QStringLiteral("Country"));
    city = addLevel(geography, QStringLiteral("City"));
    addChild(addTop(country, QStringLiteral("France")), QStringLiteral("Paris"));
}

void CubeEditTest::showCube() { ui::lateSet(control(), QStringLiteral("theCube"), Variant(cube)); }

ui::Node* CubeEditTest::node(const QString& text) {
    ui::Node* found = nullptr;
    // Node positions start at 1. The loop does not stop at a match, so for "Measures" the
    // hierarchy wins over the dimension.
    for (int i = 1; i <= tree()->nodes().count(); ++i)
        if (tree()->nodes().item(i)->text() == text) found = tree()->nodes().item(i);
    EXPECT_NE(found, nullptr) << "no node " << text.toStdString();
    return found;
}

void CubeEditTest::press(const QString& text, int16_t button) { sim().clickNode(QStringLiteral("trvCube"), keyOf(text), button); }

void CubeEditTest::rightPress(const QString& text, const QString& entry) {
    if (entry.isEmpty())
        user().dismissMenu();
    else
        user().choose(entry);
    // The answer is set before this press, since the popup opens and is answered within it.
    press(text, ui::vbRightButton);
}

QStringList CubeEditTest::lastMenu() {
    QStringList r;
    const QList<ui::Prompt> menus = user().prompts(ui::PromptKind::PopupMenu);
    if (menus.isEmpty()) return r;
    for (const ui::MenuEntry& e : menus.last().menu)
        if (e.visible) r << (e.enabled ? e.caption : QStringLiteral("(") + e.caption + QStringLiteral(")"));
    return r;
}

QString CubeEditTest::buttons() {
    QString r;
    for (const char* key : {"UP", "DOWN", "DELETE", "PROPERTIES", "ACTIONS"})
        r += button(QLatin1String(key))->enabled() ? QLatin1Char('1') : QLatin1Char('0');
    return r;
}

QStringList CubeEditTest::treeLines() {
    QStringList r;
    for (int i = 1; i <= tree()->nodes().count(); ++i) {
        const ui::Node* n = tree()->nodes().item(i);
        int depth = 0;
        // Counts the ancestors: none for the cube, one for a dimension.
        for (const ui::Node* p = n->parent(); p; p = p->parent()) ++depth;
        r << QString(depth * 2, QLatin1Char(' ')) + n->text();
    }
    return r;
}

}  // namespace vt::cubeedit::test
