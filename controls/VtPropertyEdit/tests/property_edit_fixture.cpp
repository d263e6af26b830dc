/*
 * Builds the model and host form the editor's tests share, and drives the editor through simulated
 * clicks and keys. SetUp() registers the controls, clears the shared state, creates the levels and
 * members, shows the host and finally records the editor's events in the events list. Tests then
 * hand over a level with showLevel(), act through goTo(), typeInGrid() and enterName(), and read
 * the result with gridLines().
 */
#include "property_edit_fixture.h"

#include "controls/VtPropertyEdit/frm_new_prop.h"
#include "ui/factory.h"
#include "ui/latebound.h"

#include <QTableWidget>

namespace vt::propertyedit::test {

void frmPropertyHost::build() {
    setCaption(QStringLiteral("Properties"));
    resizeClient(6200, 6000);
    VmPropertyEditCtrl1 = ui::createControl(*this, kProgId, QStringLiteral("VmPropertyEditCtrl1"), {0, 0, 5895, 5655});
}

// Adds straight to the level, without the dialog's check for a name in use and without raising
// propertyAdded.
PropertyRef PropertyEditTest::addProperty(const LevelRef& lev, const QString& name) {
    auto p = std::make_shared<Property>();
    p->setName(name);
    p->setCaption(name);
    lev->addProperty(p);
    return p;
}

MemberRef PropertyEditTest::addTop(const LevelRef& lev, const QString& name) {
    auto m = std::make_shared<Member>();
    m->setName(name);
    lev->addMember(m);
    return m;
}

void PropertyEditTest::SetUp() {
    UiTest::SetUp();
    registerControls();
    // The state outlives a single test, so the level, flag and grid left by the previous one are
    // reset here.
    editorState() = EditorState{};
    geography = std::make_shared<Hierarchy>();
    geography->setName(QStringLiteral("Geography"));
    country = std::make_shared<level>();
    country->setName(QStringLiteral("Country"));
    geography->addLevel(country);
    city = std::make_shared<level>();
    city->setName(QStringLiteral("City"));
    geography->addLevel(city);
    addProperty(country, QStringLiteral("Capital"));
    addProperty(country, QStringLiteral("Currency"));
    france = addTop(country, QStringLiteral("France"));
    spain = addTop(country, QStringLiteral("Spain"));
    france->setPropertyValue(QStringLiteral("Capital"), QStringLiteral("Paris"));
    france->setPropertyValue(QStringLiteral("Currency"), QStringLiteral("EUR"));
    // Spain gets no Currency, which leaves one empty cell for the typing tests.
    spain->setPropertyValue(QStringLiteral("Capital"), QStringLiteral("Madrid"));
    for (const char* c : {"Paris", "Lyon"}) {
        auto m = std::make_shared<Member>();
        m->setName(QLatin1String(c));
        // Setting the parent is what puts the member on the level below, City. This needs France
        // to be on Country and both levels to be in the hierarchy already.
        m->setParent(france);
    }
    host().show();
    ui::lateConnect(control(), QStringLiteral("propertyAdded"), [this](QList<Variant>& a) {
        // An event without a property is recorded as nothing, so a test fails on the text instead
        // of dereferencing null.
        const PropertyRef p = a.value(0).isObject() ? a.value(0).objectAs<Property>() : nullptr;
        events << QStringLiteral("propertyAdded:") + (p ? p->caption() : QStringLiteral("nothing"));
    });
    ui::lateConnect(control(), QStringLiteral("propertyDeleted"),
                    [this](QList<Variant>&) { events << QStringLiteral("propertyDeleted"); });
}

void PropertyEditTest::TearDown() {
    // A dialog left open by a test is unloaded before the host whose editor it refers to.
    for (ui::Form* f : ui::forms(deliverable()).forms())
        if (f->isLoaded()) f->unload();
    if (host().isLoaded()) host().unload();
    UiTest::TearDown();
}

void PropertyEditTest::showLevel(const LevelRef& lev) {
    // The flag goes on even when lev is null, so that a test can see the missing level switch the
    // editor off.
    ui::lateLet(control(), QStringLiteral("enabled"), true);
    ui::lateSet(control(), QStringLiteral("theLevel"), lev ? Variant(lev) : Variant::nothing());
}

// Reading through textMatrix leaves the current cell where it is. An empty last cell shows as a
// trailing bar, as in Spain|Madrid|, and a grid without rows gives an empty list.
QStringList PropertyEditTest::gridLines() {
    QStringList lines;
    for (int r = 0; r < grid()->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid()->cols(); ++c) cells << grid()->textMatrix(r, c);
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

void PropertyEditTest::goTo(int row, int col) {
    // A click in the middle of the cell.
    auto* table = qobject_cast<QTableWidget*>(grid()->widget());
    // The item's rectangle is relative to the viewport, so its centre is mapped to the table and
    // then converted to twips for the mouse events.
    const QPoint p = table->viewport()->mapTo(table, table->visualItemRect(table->item(row, col)).center());
    const auto x = static_cast<float>(ui::toTwips(p.x())), y = static_cast<float>(ui::toTwips(p.y()));
    sim().mouseDown(QStringLiteral("grdProperties"), ui::vbLeftButton, x, y);
    sim().mouseUp(QStringLiteral("grdProperties"), ui::vbLeftButton, x, y);
}

void PropertyEditTest::typeInGrid(const QString& text) {
    // A key code names the key, not the character: both e and E send the code of E, and the shift
    // mask tells them apart. Digits pass unchanged without shift.
    for (const QChar ch : text) keyInGrid(static_cast<int16_t>(ch.toUpper().unicode()), ch.isUpper() ? ui::vbShiftMask : 0);
}

void PropertyEditTest::keyInGrid(int16_t keyCode, int16_t shift) { sim().key(QStringLiteral("grdProperties"), keyCode, shift); }

ui::Form& PropertyEditTest::dialog() { return ui::forms(deliverable()).get<frmNewProp>(); }

void PropertyEditTest::enterName(const QString& name) {
    ui::testing::Simulator s(dialog());
    // Ctrl+A selects the text already in the box, so typing replaces it. An empty name has nothing
    // to type, so Backspace removes the selection instead.
    s.key(QStringLiteral("txtInput"), 'A', ui::vbCtrlMask);
    if (name.isEmpty())
        s.key(QStringLiteral("txtInput"), ui::vbKeyBack);
    else
        s.type(QStringLiteral("txtInput"), name);
    s.click(QStringLiteral("butOK"));
}

}  // namespace vt::propertyedit::test
