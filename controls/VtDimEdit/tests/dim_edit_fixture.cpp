/*
 * Sets up the editor in a host form and turns its state into strings that a test can compare in
 * one step. SetUp shows the host and attaches a recorder that appends the editor's events to a
 * list. A test then usually calls buildCube, hands over a dimension and acts through the
 * simulator. Nodes are found by a key made from the member's present path in the model, so a
 * lookup after a rename or move succeeds only if the tree's keys followed the model.
 */
#include "dim_edit_fixture.h"

#include "ui/factory.h"

#include <functional>

namespace vt::dimedit::test {

namespace {

// Nothing is tested before the casts, and gives the text seen in levelAddedByDrag:nothing. An
// object of none of the four model types becomes a question mark.
QString variantText(const Variant& v) {
    if (!v.isObject()) return v.toString();
    if (v.isNothing()) return QStringLiteral("nothing");
    if (auto m = v.objectAs<Member>()) return m->name();
    if (auto d = v.objectAs<Dimension>()) return d->name();
    if (auto h = v.objectAs<Hierarchy>()) return h->name();
    if (auto l = v.objectAs<level>()) return l->name();
    return QStringLiteral("?");
}

}  // namespace

void frmDimEditHost::build() {
    setCaption(QStringLiteral("Dimension Editor"));
    resizeClient(4900, 5900);
    VmDimEditCtrl1 = ui::createControl(*this, kProgId, QStringLiteral("VmDimEditCtrl1"), {0, 0, 4695, 5685});
}

void DimEditTest::SetUp() {
    UiTest::SetUp();
    // Must precede showing the host, whose build creates the editor by its ProgID.
    registerControls();
    // Replaced with a fresh value so that a target set by an earlier test doesn't carry over.
    popupTarget() = PopupTarget{};
    cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Sales"));
    // The editor doesn't exist until the form is built, so the events can be connected only after
    // this.
    host().show();
    const QStringList names{"selectedMember",       "hierarchySelected", "memberAdded",       "memberDeleted",
                            "memberRenamed",        "levelAddedByDrag",  "dimImportedFromSheet", "branchImportedFromSheet",
                            "zoomClicked",          "levelClicked",      "memberAttributes",  "calculationRules",
                            "generateCalendar",     "refreshCube"};
    // The name is captured by value because the list ends with SetUp. Arguments follow a colon, as
    // in memberRenamed:Lyon,LYON; an event without any is recorded as its bare name.
    for (const QString& name : names)
        ui::lateConnect(control(), name, [this, name](QList<Variant>& args) {
            QStringList parts;
            for (const Variant& a : args) parts << variantText(a);
            events << (parts.isEmpty() ? name : name + QStringLiteral(":") + parts.join(QStringLiteral(",")));
        });
}

void DimEditTest::TearDown() {
    if (host().isLoaded()) host().unload();
    // Dialogs still loaded when a test ends are unloaded too, before the base class tears down.
    for (ui::Form* f : ui::forms(deliverable()).forms())
        if (f->isLoaded()) f->unload();
    UiTest::TearDown();
}

void DimEditTest::buildCube() {
    measures = addDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES);
    const LevelRef ml = addLevel(addHierarchy(measures, QStringLiteral("Measures")), QStringLiteral("MeasuresLevel"));
    addTop(ml, QStringLiteral("Amount"));
    addTop(ml, QStringLiteral("Units"));
    region = addDimension(cube, QStringLiteral("Region"), DIMENSION_TYPE_CATEGORY);
    region->setIsParentChild(false);
    geography = addHierarchy(region, QStringLiteral("Geography"));
    country = addLevel(geography, QStringLiteral("Country"));
    city = addLevel(geography, QStringLiteral("City"));
    store = addLevel(geography, QStringLiteral("Store"));
    const MemberRef france = addTop(country, QStringLiteral("France"));
    const MemberRef paris = addChild(france, QStringLiteral("Paris"));
    addChild(paris, QStringLiteral("Louvre"));
    addChild(paris, QStringLiteral("Opera"));
    addChild(france, QStringLiteral("Lyon"));
    addChild(addTop(country, QStringLiteral("Italy")), QStringLiteral("Rome"));
    // Building the cube goes through the model, so the flag is reset to let a test start from an
    // unchanged cube.
    cube->setChangesMade(false);
}

// Matches the name, not the caption, and returns the first hit, with region searched before
// measures. With two members of one name, use the full path instead. A miss fails the test and
// returns nullptr.
MemberRef DimEditTest::member(const QString& name) const {
    for (const DimensionRef& d : {region, measures})
        if (d)
            for (const HierarchyRef& h : d->hierarchies())
                for (const MemberRef& m : h->members())
                    if (m->name() == name) return m;
    ADD_FAILURE() << "no member " << name.toStdString();
    return nullptr;
}

ui::Node* DimEditTest::node(const QString& name) { return tree()->nodes().find(keyOf(name)); }

void DimEditTest::reveal(const QString& name) {
    QStringList above;
    // Prepending puts the topmost ancestor first, so branches open from the top down: for Louvre,
    // France and then Paris. The member's own node isn't opened.
    for (MemberRef p = member(name)->parent(); p; p = p->parent()) above.prepend(QStringLiteral("K") + p->fullPathI());
    for (const QString& k : above) sim().expandNode(QStringLiteral("trvMembers"), k);
}

void DimEditTest::press(const QString& name, int16_t button) {
    if (!name.isEmpty()) reveal(name);
    sim().clickNode(QStringLiteral("trvMembers"), name.isEmpty() ? QString() : keyOf(name), button);
}

// The answer is queued before the press, because the popup opens during the press and needs it
// there.
void DimEditTest::rightPress(const QString& name, const QString& entry) {
    if (entry.isEmpty())
        user().dismissMenu();
    else
        user().choose(entry);
    press(name, ui::vbRightButton);
}

QStringList DimEditTest::lastMenu() {
    QStringList r;
    const QList<ui::Prompt> menus = user().prompts(ui::PromptKind::PopupMenu);
    if (menus.isEmpty()) return r;
    for (const ui::MenuEntry& e : menus.last().menu)
        if (e.visible && e.depth == 0) r << (e.enabled ? e.caption : QStringLiteral("(") + e.caption + QStringLiteral(")"));
    return r;
}

QString DimEditTest::buttons() {
    QString r;
    // One digit per button in the order of the list, so 1011 means only DOWN is disabled.
    for (const char* key : {"UP", "DOWN", "DELETE", "ZOOM"})
        r += editor()->Toolbar->button(QLatin1String(key))->enabled() ? QLatin1Char('1') : QLatin1Char('0');
    return r;
}

QStringList DimEditTest::treeLines() {
    QStringList r;
    std::function<void(const ui::Node*, int)> walk = [&](const ui::Node* n, int depth) {
        for (; n; n = n->next()) {
            r << QString(depth * 2, QLatin1Char(' ')) + n->text();
            walk(n->child(), depth + 1);
        }
    };
    // Item 1 needn't be the topmost node after a reorder, so the walk starts from its first
    // sibling. Closed branches are listed as well.
    if (tree()->nodes().count() > 0) walk(tree()->nodes().item(1)->firstSibling(), 0);
    return r;
}

QString DimEditTest::childNames(const MemberRef& m) {
    QStringList r;
    for (const MemberRef& c : m->children()) r << c->name();
    return r.join(QLatin1Char(' '));
}

QString DimEditTest::status() {
    QStringList r;
    for (int i = 1; i <= 3; ++i) r << editor()->stbInfo->panelText(i);
    return r.join(QLatin1Char('|'));
}

}  // namespace vt::dimedit::test
