#include "addin/tests/data_entry_fixture.h"

#include "addin/data_entry_format.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/cube_checker.h"
#include "dao/dao.h"
#include "dao/dao_testing.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "sheet/commandbars.h"
#include "testkit/qt_printers.h"
#include "ui/msgbox.h"
#include "ui/user.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>

namespace vt::vtmain::testing {

namespace {

const QStringList kFacts = {"Apples|North|10|1", "Pears|North|20|2", "Carrots|North|30|3", "Apples|South|5|4"};

DimensionRef dimension(const CubeRef& cube, const QString& name, int32_t type) {
    auto d = std::make_shared<Dimension>();
    d->setName(name);
    d->setDimensionType(type);
    cube->addDimension(d);
    return d;
}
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
MemberRef child(const MemberRef& parent, const QString& name) {
    auto m = std::make_shared<Member>();
    m->setName(name);
    m->setParent(parent);
    return m;
}

QString hiddenFormula(const sheet::RangeRef& grid) { return QStringLiteral("='Data Entry'!") + grid->Address(); }

}  // namespace

void DataEntryTest::SetUp() {
    ShellTest::SetUp();
    connect();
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
    cubPath = QDir(appDir).filePath("Sales.CUB");
    mdbPath = QDir(appDir).filePath("Sales.VTF");
    buildCube(kFacts);
    ui::User::instance().clearRecord();
}

void DataEntryTest::TearDown() {
    setCommitHookForTests(nullptr);
    if (connected && dataEntryMenu()) {
        if (!rowsOf("deFact").isEmpty()) ui::User::instance().answerMsgBox(ui::vbNo);
        menus->removeDataEntryMenu();
    }
    dataEntry() = DataEntryState();
    ShellTest::TearDown();
}

void DataEntryTest::buildCube(const QStringList& facts) {
    cubFile builder;
    builder.setTheCube(cube);
    builder.setTheMDB(mdbPath);
    builder.setTheCub(cubPath);
    builder.setTheProvider("MSOLAP.2");
    ASSERT_EQ(builder.execute(CREATE_MDB | CREATE_DATA_ENTRY_TABLE | INITIALIZE_FACT), cuberrorsuccess) << builder.lastError().toStdString();
    {
        auto db = dao::DBEngine::instance().Workspaces(0).OpenDatabase(mdbPath);
        auto rs = db->OpenRecordset("Fact");
        for (const QString& f : facts) {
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
    shown = layout;
    shell().ignoreEvents = true;
    dataEntry().creatingSheet = true;

    auto cn = std::make_shared<olap::KConnection>();
    if (layout.server)
        cn->connect("MSOLAP.2", "Finance", "", "");
    else
        cn->openLocalCube("MSOLAP.2", cubPath);
    olap::KSessionRef session = cn->catalogs().item(0)->cubes().item(0)->session();
    auto cmd = std::make_shared<olap::KCommand>();
    cmd->setSession(session);
    for (int axis : {2, 1}) {
        auto a = cmd->axes().item(axis);
        while (a->dimensions().count() > 0) cmd->moveDimension(a->dimensions().item(0)->uniqueName(), 0, 0, nullptr);
    }
    auto setOf = [&](const QStringList& names) {
        auto set = session->newMemberSet();
        for (const QString& n : names) {
            olap::KMemberRef m = session->memberByName(n);
            EXPECT_TRUE(m) << n.toStdString();
            if (m) set->add(m);
        }
        return set;
    };
    for (int i = 0; i < layout.rows.size(); ++i) cmd->moveDimension("[" + layout.rows[i] + "]", 2, i, setOf(layout.rowMembers));
    for (int i = 0; i < layout.cols.size(); ++i) cmd->moveDimension("[" + layout.cols[i] + "]", 1, i, setOf(layout.colMembers));
    cmd->prepare();

    auto wb = app->Workbooks()->Add();
    for (const char* name : {"Data Entry", "Data Entry Hidden", "Data Entry Coordinates", "Data Entry If", "Data Entry Copy",
                             "Data Entry Details"})
        wb->Worksheets()->Add()->setName(name);
    auto grid = sheetOf(wb, "Data Entry");
    auto hidden = sheetOf(wb, "Data Entry Hidden");
    auto coord = sheetOf(wb, "Data Entry Coordinates");
    auto ifs = sheetOf(wb, "Data Entry If");
    auto copy = sheetOf(wb, "Data Entry Copy");
    auto details = sheetOf(wb, "Data Entry Details");

    const int S = cmd->axes().item(0)->dimensions().count();
    const int NR = layout.rows.size(), NC = layout.cols.size();
    const int r0 = 1, c0 = 1;
    for (int s = 0; s < S; ++s) {
        auto ad = cmd->axes().item(0)->dimensions().item(s);
        grid->Cells(r0 + s, c0)->setValue("'" + ad->dimension()->name());
        hidden->Cells(s + 1, 1)->setValue(hiddenFormula(grid->Cells(r0 + s, c0)));
        coord->Cells(s + 1, 1)->setValue("'" + ad->uniqueName());
        auto m = ad->memberSet()->item(0);
        grid->Cells(r0 + s, c0 + 1)->setValue("'" + m->caption());
        hidden->Cells(s + 1, 2)->setValue(hiddenFormula(grid->Cells(r0 + s, c0 + 1)));
        coord->Cells(s + 1, 2)->setValue("'" + m->uniqueName());
    }
    const auto result = cmd->result();
    const auto& rowPositions = result->axes().item(2)->positions();
    const auto& colPositions = result->axes().item(1)->positions();
    const int D = r0 + NC + S + 1, H = r0 + S + 1, DC = c0 + NR;
    for (int i = 0; i < rowPositions.count(); ++i) {
        auto members = rowPositions.item(i)->members();
        for (int k = 0; k < members->count(); ++k) {
            grid->Cells(D + i, c0 + k)->setValue("'" + members->item(k)->caption());
            hidden->Cells(i + NC + S + 2, k + 1)->setValue(hiddenFormula(grid->Cells(D + i, c0 + k)));
            coord->Cells(i + NC + S + 2, k + 1)->setValue("'" + members->item(k)->uniqueName());
        }
    }
    for (int j = 0; j < colPositions.count(); ++j) {
        auto members = colPositions.item(j)->members();
        for (int k = 0; k < members->count(); ++k) {
            grid->Cells(H + k, DC + j)->setValue("'" + members->item(k)->caption());
            hidden->Cells(k + 2 + S, j + NR + 1)->setValue(hiddenFormula(grid->Cells(H + k, DC + j)));
            coord->Cells(k + 2 + S, j + NR + 1)->setValue("'" + members->item(k)->uniqueName());
        }
    }
    for (int i = 0; i < rowPositions.count(); ++i) {
        QString rowKey;
        for (const auto& m : rowPositions.item(i)->members()->members()) rowKey += m->uniqueName() + QChar(1);
        for (int j = 0; j < colPositions.count(); ++j) {
            QString colKey;
            for (const auto& m : colPositions.item(j)->members()->members()) colKey += m->uniqueName() + QChar(1);
            int status = 0;
            Variant value;
            result->cells().getValue(i, j, status, value);
            auto g = grid->Cells(D + i, DC + j);
            g->setValue(status == 12 ? Variant(layout.nullText) : value);
            g->setNumberFormat("0.00");
            hidden->Cells(i + 2 + NC + S, j + NR + 1)->setValue(hiddenFormula(g));
            coord->Cells(i + 2 + NC + S, j + NR + 1)->setValue("'" + rowKey + QChar(2) + colKey);
            copy->Cells(D + i, DC + j)->setValue(value);
            const QString a = g->Address();
            ifs->Cells(D + i, DC + j)->setValue("=IF(sum('Data Entry'!" + a + ")=sum('Data Entry Copy'!" + a +
                                                "),\"\",'Data Entry'!" + a + ")");
        }
    }

    details->Cells(1, 1)->setValue(NR);
    details->Cells(2, 1)->setValue(NC);
    details->Cells(3, 1)->setValue(layout.slice.size());
    details->Cells(4, 1)->setValue("'" + shell().storeFile);
    details->Cells(5, 1)->setValue(layout.server ? "Budgets_Sales" : "'Sales");
    details->Cells(6, 1)->setValue("'1");
    details->Cells(7, 1)->setValue("'1");
    details->Cells(8, 1)->setValue(0);
    details->Cells(10, 1)->setValue(layout.nullText);
    details->Cells(11, 1)->setValue(rowPositions.count());
    details->Cells(12, 1)->setValue(colPositions.count());
    details->Cells(13, 1)->setValue(layout.server);
    if (layout.server) {
        details->Cells(14, 1)->setValue("Finance");
        details->Cells(15, 1)->setValue("Budgets");
        details->Cells(16, 1)->setValue("Sales");
        details->Cells(17, 1)->setValue("MSOLAP.2");
    }
    details->Cells(18, 1)->setValue(1);
    details->Cells(19, 1)->setValue(1);
    int c = 2;
    auto dimColumn = [&](const QString& dim, const QStringList& members) {
        details->Cells(1, c)->setValue("'" + dim);
        for (int r = 0; r < members.size(); ++r) details->Cells(r + 2, c)->setValue("'" + members[r]);
        ++c;
    };
    for (const QString& d : layout.rows) dimColumn(d, layout.rowMembers);
    for (const QString& d : layout.cols) dimColumn(d, layout.colMembers);
    for (const QString& d : layout.slice) dimColumn(d, {});

    const QString file = folder + "/query.details";
    cubeChecker().saveCommandDetails(cmd, file);
    QString text;
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QTextStream in(&f);
        while (!in.atEnd()) text += in.readLine();
    }
    deformat::writeSavedQuery(details, text);

    sheetOf(wb, "Sheet1")->Activate();
    dataEntry().creatingSheet = false;
    shell().ignoreEvents = false;
    return wb;
}

void DataEntryTest::enter(const sheet::WorkbookRef& wb) { sheetOf(wb, "Data Entry")->Activate(); }

QString DataEntryTest::gridCell(const QString& rowMember, const QString& measure) const {
    const int row = 4 + static_cast<int>(shown.rowMembers.indexOf(rowMember));
    const int col = 2 + static_cast<int>(shown.colMembers.indexOf(measure));
    return QStringLiteral("%1%2").arg(QChar('A' + col - 1)).arg(row);
}

QStringList DataEntryTest::rowsOf(const QString& table) const {
    QStringList rows;
    for (const auto& row : dao::testhooks::dumpTable(mdbPath, table).rows) {
        QStringList cells;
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
    ui::User::instance().clearRecord();
    return texts;
}

}  // namespace vt::vtmain::testing
