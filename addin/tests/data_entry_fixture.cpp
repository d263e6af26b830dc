/*
 * Builds the world a data entry test runs in and plays the person at its window. SetUp() makes the
 * cube in memory and saves it to the store, and buildCube() turns it into a fact database and a
 * CUB file. makeWorkbook() then queries that file, or a server, and draws the sheets from the same
 * layout, which it remembers for gridCell(). enter() and leave() click tabs to start and end data
 * entry mode, after which rowsOf(), messages() and dataEntryMenu() read back what happened. A
 * workbook must be made before any of the steps that use one.
 */
#include "addin/tests/data_entry_fixture.h"

#include "addin/testing/data_entry_drawing.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "cubebuild/cub_file.h"
#include "dao/dao.h"
#include "dao/testing/dao_kit.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "sheet/commandbars.h"
#include "runtime/testing/qt_printers.h"
#include "ui/msgbox.h"
#include "ui/testing/user.h"
#include "runtime/testing/point_watch.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vt::vtmain::testing {

namespace {

// Apples has a South row too, so a figure that ignored the Region would read 15 instead of the 10
// the tests expect for North.
const QStringList kFacts = {"Apples|North|10|1", "Pears|North|20|2", "Carrots|North|30|3", "Apples|South|5|4"};

DimensionRef dimension(const CubeRef& cube, const QString& name, int32_t type) {
    auto d = std::make_shared<Dimension>();
    d->setName(name);
    d->setDimensionType(type);
    cube->addDimension(d);
    return d;
}
// Levels are added from the top down and the topmost is returned, since members are added directly
// only there; with no names the result is null.
LevelRef hierarchyWithLevels(const DimensionRef& d, const QStringList& levels) {
    auto h = std::make_shared<Hierarchy>();
    h->setName(d->name());
    d->addHierarchy(h);
    LevelRef first;
    for (const QString& name : levels) {
        auto l = std::make_shared<level>();
        l->setName(name);
        h->addLevel(l);
        if (!first) first = l;
    }
    return first;
}
MemberRef top(const LevelRef& l, const QString& name) {
    auto m = std::make_shared<Member>();
    m->setName(name);
    l->addMember(m);
    return m;
}
// Unlike top(), this adds the member to no level: its parent alone gives it its place.
MemberRef child(const MemberRef& parent, const QString& name) {
    auto m = std::make_shared<Member>();
    m->setName(name);
    m->setParent(parent);
    return m;
}

}  // namespace

void DataEntryTest::SetUp() {
    ShellTest::SetUp();
    connect();
    // The store file has to exist before an item can be added to it further down.
    applicationStore().createStore(shell().storeFile);
    cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Sales"));
    LevelRef measures = hierarchyWithLevels(dimension(cube, "Measures", DIMENSION_TYPE_MEASURES), {"MeasuresLevel"});
    top(measures, "Amount");
    top(measures, "Units");
    LevelRef category = hierarchyWithLevels(dimension(cube, "Product", DIMENSION_TYPE_CATEGORY), {"Category", "Item"});
    const MemberRef fruit = top(category, "Fruit");
    child(fruit, "Apples")->setCaption("Green apples");  // a caption other than the name
    child(fruit, "Pears");
    child(top(category, "Veg"), "Carrots");
    LevelRef area = hierarchyWithLevels(dimension(cube, "Region", DIMENSION_TYPE_CATEGORY), {"Area"});
    top(area, "North");
    top(area, "South");

    const QString saved = folder + "/Sales.cube";
    cube->Save(saved, false);
    applicationStore().addItem(shell().storeFile, "Sales", saved, 1);
    // Both files lie in the application folder under the cube's name, where the add-in looks for
    // them when a sheet is taken into use. The paths must be set before buildCube(), which writes
    // to them.
    cubPath = QDir(appDir).filePath("Sales.CUB");
    mdbPath = QDir(appDir).filePath("Sales.VTF");
    buildCube(kFacts);
    ui::User::instance().clearRecord();
}

void DataEntryTest::TearDown() {
    testkit::watchPoints(nullptr);
    if (connected && dataEntryMenu()) {
        // Leaving data entry mode asks about uncommitted changes only if there are some, so the No
        // is queued only when deFact has rows.
        if (!rowsOf("deFact").isEmpty()) ui::User::instance().answerMsgBox(ui::vbNo);
        menus->removeDataEntryMenu();
    }
    // The data entry state is shared by the whole program; without this reset the next test would
    // start with what this one left.
    dataEntry() = DataEntryState();
    ShellTest::TearDown();
}

// Works in two passes, because the CUB file is made from the facts: first the database with empty
// tables, then the rows, then the CUB. A failed ASSERT ends only this function, and the caller
// carries on.
void DataEntryTest::buildCube(const QStringList& facts) {
    cubFile builder;
    builder.setTheCube(cube);
    builder.setTheMDB(mdbPath);
    builder.setTheCub(cubPath);
    builder.setTheProvider("MSOLAP.2");
    ASSERT_EQ(builder.execute(CREATE_MDB | CREATE_DATA_ENTRY_TABLE | INITIALIZE_FACT), cuberrorsuccess) << builder.lastError().toStdString();
    {
        // The database is closed and its handles leave scope before the second pass reads the
        // file.
        auto db = dao::DBEngine::instance().Workspaces(0).OpenDatabase(mdbPath);
        auto rs = db->OpenRecordset("Fact");
        for (const QString& f : facts) {
            // Each row needs all four parts: "Apples|North|10|1" gives Product Apples, Region
            // North, Amount 10 and Units 1. Members go in by name, not by caption.
            const QStringList p = f.split('|');
            rs->AddNew();
            rs->setValue("Product", p[0]);
            rs->setValue("Region", p[1]);
            rs->setValue("Amount", p[2].toDouble());
            rs->setValue("Units", p[3].toDouble());
            rs->Update();
        }
        rs->Close();
        db->Close();
    }
    ASSERT_EQ(builder.execute(MAKE_CUB), cuberrorsuccess) << builder.lastError().toStdString();
}

sheet::WorksheetRef DataEntryTest::sheetOf(const sheet::WorkbookRef& wb, const QString& name) const {
    return std::static_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(name));
}

sheet::WorkbookRef DataEntryTest::makeWorkbook(const Layout& layout) {
    // gridCell() works from this copy, so it answers for the workbook made last.
    shown = layout;

    auto cn = std::make_shared<olap::KConnection>();
    if (layout.server)
        cn->connect("MSOLAP.2", layout.serverName, "", "");
    else
        cn->openLocalCube("MSOLAP.2", cubPath);
    const olap::KCatalogRef catalog = layout.server ? cn->catalogs().find(layout.catalogName) : cn->catalogs().item(0);
    EXPECT_TRUE(catalog);
    // The function returns a value, so it cannot use ASSERT; the failure is recorded above and
    // null is handed back.
    if (!catalog) return nullptr;
    olap::KSessionRef session = catalog->cubes().item(0)->session();
    auto cmd = std::make_shared<olap::KCommand>();
    cmd->setSession(session);
    for (int axis : {2, 1}) {
        // Both axes are emptied onto axis 0 before the layout is applied. Each move shortens the
        // list, so the first entry is taken again until none is left.
        auto a = cmd->axes().item(axis);
        while (a->dimensions().count() > 0) cmd->moveDimension(a->dimensions().item(0)->uniqueName(), 0, 0, nullptr);
    }
    // A name the cube does not know fails the test but is left out of the set, so the drawing
    // still goes ahead.
    auto setOf = [&](const QStringList& names) {
        auto set = session->newMemberSet();
        for (const QString& n : names) {
            olap::KMemberRef m = session->memberByName(n);
            EXPECT_TRUE(m) << n.toStdString();
            if (m) set->add(m);
        }
        return set;
    };
    // Rows are axis 2 and columns axis 1; the index keeps the dimensions in the layout's order.
    for (int i = 0; i < layout.rows.size(); ++i) cmd->moveDimension("[" + layout.rows[i] + "]", 2, i, setOf(layout.rowMembers));
    for (int i = 0; i < layout.cols.size(); ++i) cmd->moveDimension("[" + layout.cols[i] + "]", 1, i, setOf(layout.colMembers));
    cmd->prepare();

    testing::DataEntryDrawing drawing;
    drawing.rows = layout.rows;
    drawing.cols = layout.cols;
    drawing.slice = layout.slice;
    drawing.rowMembers = layout.rowMembers;
    drawing.colMembers = layout.colMembers;
    drawing.nullText = layout.nullText;
    drawing.server = layout.server;
    drawing.serverName = layout.serverName;
    drawing.catalogName = layout.catalogName;
    auto wb = testing::drawDataEntryWorkbook(app, cmd, drawing, folder);
    EXPECT_NE(wb, nullptr) << "the query's details were not written";
    return wb;
}

void DataEntryTest::enter(const sheet::WorkbookRef& wb) {
    host::testing::WindowUser& person = atWindow();
    // The workbook is brought to the front first, because the tab clicked next is one of the
    // active workbook's.
    if (app->ActiveWorkbook() != wb) {
        ASSERT_TRUE(person.switchWorkbook(wb->Name()));
    }
    ASSERT_TRUE(person.switchSheet(QStringLiteral("Data Entry")));
}

void DataEntryTest::leave(const sheet::WorkbookRef& wb) {
    host::testing::WindowUser& person = atWindow();
    if (app->ActiveWorkbook() != wb) {
        ASSERT_TRUE(person.switchWorkbook(wb->Name()));
    }
    ASSERT_TRUE(person.switchSheet(QStringLiteral("Sheet1")));
}

// Apples is at index 1, so its row is 4 + 1 = 5; Units is at index 1, so its column is 2 + 1 = 3,
// giving C5. Both names must be in the layout, as a missing one has index -1 and would point at a
// header. The single column letter allows for 25 column members.
QString DataEntryTest::gridCell(const QString& rowMember, const QString& measure) const {
    const int row = 4 + static_cast<int>(shown.rowMembers.indexOf(rowMember));
    const int col = 2 + static_cast<int>(shown.colMembers.indexOf(measure));
    return QStringLiteral("%1%2").arg(QChar('A' + col - 1)).arg(row);
}

QStringList DataEntryTest::rowsOf(const QString& table) const {
    QStringList rows;
    for (const auto& row : dao::testhooks::dumpTable(mdbPath, table).rows) {
        QStringList cells;
        // Null becomes a dash so that it can be told from an empty text in the joined row.
        for (const auto& v : row) cells << (v.isNull() ? QStringLiteral("-") : v.toString());
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

sheet::ControlRef DataEntryTest::dataEntryMenu() const {
    return app->CommandBars()->Item(1)->Controls()->find("Data Entry");
}

QStringList DataEntryTest::messages() {
    QStringList texts;
    for (const auto& p : ui::User::instance().record())
        if (!p.text.isEmpty()) texts << p.text;  // modal windows and menus carry no text
    // Reading empties the record, so a test that checks the texts more than once must keep the
    // returned list.
    ui::User::instance().clearRecord();
    return texts;
}

}  // namespace vt::vtmain::testing
