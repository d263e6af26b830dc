/*
 * Builds a complete small world for each test and takes it down again. SetUp registers the control
 * libraries, creates the store, workbook and cube, and only then shows the host form, whose build
 * creates the editor by ProgID. Nothing reaches the editor until a test calls handOver, so a test
 * can first shape the cube or fill the store. The remaining helpers build model objects or turn
 * them into strings that are easy to compare.
 */
#include "freeform_fixture.h"

#include "appstore/application_store.h"
#include "controls/VtCalculations/calculations.h"
#include "controls/VtCalendar/calendar.h"
#include "controls/VtCubeEdit/cube_edit.h"
#include "controls/VtPropertyEdit/property_edit.h"
#include "controls/VtSizer/sizer_library.h"
#include "sheet/testing/sheet_kit.h"
#include "ui/factory.h"
#include "ui/latebound.h"
#include "ui/testing/user.h"

#include <QFile>
#include <functional>

namespace vt::freeform::test {

void frmFreeformHost::build() {
    setCaption(QStringLiteral("Freeform Host"));
    resizeClient(9200, 6800);
    VmFreeformEditCtrl1 = ui::createControl(*this, kProgId, QStringLiteral("VmFreeformEditCtrl1"), {0, 0, 9000, 6600});
}

void FreeformTest::SetUp() {
    UiTest::SetUp();
    registerControls();
    cubeedit::registerControls();
    calendar::registerControls();
    propertyedit::registerControls();
    calculations::registerControls();
    sizer::registerControls();
    registerDimEditDouble();
    // This list is shared beyond a single fixture object, so entries from an earlier test would
    // otherwise show up here.
    rejectedItems().clear();
    ASSERT_TRUE(dir.isValid());
    store = dir.filePath(QStringLiteral("Vantrel.VTS"));
    applicationStore().createStore(store);
    app = sheet::Application::create();
    sheet::buildWorkbook(*app, QStringLiteral("sheet Outline\n"));
    cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Sales"));
    host().show();
    // Connecting has to wait for show, because the control does not exist before the form is
    // built. An event is logged by name, followed by a colon and its first argument if it has one.
    for (const char* name : {"disableButtons", "minimizeForm", "restoreForm", "lookForHelp"}) {
        const QString n = QLatin1String(name);
        ui::lateConnect(control(), n, [this, n](QList<Variant>& a) {
            events << (a.isEmpty() ? n : n + QStringLiteral(":") + a.value(0).toString());
        });
    }
}

void FreeformTest::TearDown() {
    window.close();
    if (host().isLoaded()) host().unload();
    // Forms the control opened, such as the range picker, belong to a different form set than the
    // host, so unloading the host does not cover them.
    for (ui::Form* f : ui::forms(deliverable()).forms())
        if (f->isLoaded()) f->unload();
    excelApp().reset();
    UiTest::TearDown();
}

// The cube goes last because assigning it starts the control's work, including the name check,
// which depends on the store and on both flags.
void FreeformTest::handOver(const CubeRef& c, bool opened, short goingBack) {
    ui::lateLet(control(), QStringLiteral("selectedApp"), store);
    ui::lateSet(control(), QStringLiteral("theXLApp"), Variant(ObjectRef(app)));
    ui::lateLet(control(), QStringLiteral("isTemplate"), false);
    ui::lateLet(control(), QStringLiteral("cubeOpened"), opened);
    ui::lateLet(control(), QStringLiteral("goingBack"), goingBack);
    ui::lateSet(control(), QStringLiteral("theCube"), Variant(c));
}

// The store takes items from a file, so the cube is saved to a temporary one first, which is
// deleted once the item has been added.
void FreeformTest::storeCube(const QString& name) {
    auto other = std::make_shared<Cube>();
    other->setName(name);
    const QString file = dir.filePath(name + QStringLiteral(".tmp"));
    other->Save(file, false);
    applicationStore().addItem(store, name, file, 1);
    QFile::remove(file);
}

// Rebuilds the workbook inside the same application, so the control keeps the object it was given.
// The single cell "B2 Europe" becomes the text "sheet Outline", a line break, and "B2 Europe".
void FreeformTest::sheetCells(const QStringList& cells) {
    QString text = QStringLiteral("sheet Outline\n");
    for (const QString& c : cells) text += c + QLatin1Char('\n');
    sheet::buildWorkbook(*app, text);
}

DimensionRef FreeformTest::addDimension(const QString& name, int32_t type) {
    auto d = std::make_shared<Dimension>();
    d->setName(name);
    d->setDimensionType(type);
    cube->addDimension(d);
    return d;
}

HierarchyRef FreeformTest::addHierarchy(const DimensionRef& d, const QString& name) {
    auto h = std::make_shared<Hierarchy>();
    h->setName(name);
    d->addHierarchy(h);
    return h;
}

LevelRef FreeformTest::addLevel(const HierarchyRef& h, const QString& name) {
    auto l = std::make_shared<level>();
    l->setName(name);
    h->addLevel(l);
    return l;
}

MemberRef FreeformTest::addTop(const LevelRef& l, const QString& name) {
    auto m = std::make_shared<Member>();
    m->setName(name);
    l->addMember(m);
    return m;
}

// Only the parent link is set here; unlike addTop, no level is named.
MemberRef FreeformTest::addChild(const MemberRef& parent, const QString& name) {
    auto m = std::make_shared<Member>();
    m->setName(name);
    m->setParent(parent);
    return m;
}

// Starts at the first level and then follows the children, not the lower levels. Paris below
// France below Europe has depth 2, so it gets four blanks: "    Paris @Level3". A member without a
// level shows "?", and a hierarchy without levels gives an empty list.
QStringList FreeformTest::outline(const HierarchyRef& h) {
    QStringList out;
    std::function<void(const MemberRef&, int)> walk = [&](const MemberRef& m, int depth) {
        out << QString(depth * 2, QLatin1Char(' ')) + m->caption() + QStringLiteral(" @") +
                   (m->level() ? m->level()->name() : QStringLiteral("?"));
        for (int i = 1; i <= m->childCount(); ++i) walk(m->childAt(i), depth + 1);
    };
    if (const LevelRef top = h->levelAt(1))
        for (int i = 1; i <= top->memberCount(); ++i)
            if (!top->memberAt(i)->parent()) walk(top->memberAt(i), 0);
    return out;
}

QStringList FreeformTest::levelNames(const HierarchyRef& h) {
    QStringList out;
    for (int i = 1; i <= h->levelCount(); ++i) out << h->levelAt(i)->name();
    return out;
}

// Other prompts, such as dialogs, are in the same record and are left out, so positions in the
// result count message boxes only.
QStringList FreeformTest::messages() {
    QStringList out;
    for (const ui::Prompt& p : user().record())
        if (p.kind == ui::PromptKind::MessageBox) out << p.title + QStringLiteral(": ") + p.text;
    return out;
}

}  // namespace vt::freeform::test
