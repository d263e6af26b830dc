// The whole job in the real program, as a person does it, from an empty application: through the
// real add-in and every library, acting only through real input on the window (menus, clicks,
// keys, the real dialogs). Each step leaves a picture of the screen in the build's job-pictures
// folder, to be looked at.

#include "addin/frm_briefing_book.h"
#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_data_loading_profile.h"
#include "addin/frm_open.h"
#include "addin/frm_pivot_report.h"
#include "addin/frm_velmora_model.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "controls/VtDataImport/data_import.h"
#include "controls/VtDataImport/frm_data_range.h"
#include "controls/VtFreeformEdit/freeform_edit.h"
#include "controls/VtFreeformEdit/frm_calc_editor.h"
#include "controls/VtPropertyEdit/frm_new_prop.h"
#include "controls/VtPropertyEdit/property_edit.h"
#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "outside/excel_cube_ctrl.h"
#include "host/sheetview.h"
#include "host/testing/cube_editor_steps.h"
#include "host/testing/running_program.h"
#include "sheet/geometry.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/run_again.h"
#include "ui/controls/basic.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/lists.h"
#include "ui/controls/listview.h"
#include "ui/controls/treeview.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/units.h"
#include "ui/testing/realinput.h"
#include "ui/testing/pictures.h"
#include "ui/testing/simulator.h"
#include "ui/testing/stacking.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTabBar>
#include <QTableWidget>
#include <cmath>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

namespace vt::host {
namespace {

using ui::testing::Simulator;

class JobTest : public test::RunningProgram {
protected:
    // A picture of the screen after a step, numbered in the order of the steps (on a desktop with a
    // window manager, in a folder of its own). The window the person uses is on top of it.
    void picture(const QString& step) {
        pumpEvents();
        waitForWindow();
        EXPECT_EQ(ui::testing::windowsOutOfPlace().toStdString(), "") << "after the step " << step.toStdString();
        const QString folder = QStringLiteral(VT_JOB_PICTURES) + (ui::testing::windowManagerRuns() ? QStringLiteral("-openbox") : QString());
        const QString path = QStringLiteral("%1/%2-%3.png").arg(folder).arg(++pictures_, 2, 10, QChar(u'0')).arg(step);
        if (pictures_ == 1) QDir(folder).removeRecursively();
        EXPECT_TRUE(ui::testing::saveScreenPicture(path)) << path.toStdString();
    }

    static ui::FormSet& addinForms() { return ui::forms(vtmain::deliverable()); }
    static vtmain::frmVelmoraModel& cubeForm() { return addinForms().get<vtmain::frmVelmoraModel>(); }
    static outside::VmExcelCubeCtrl* cubeWizard() {
        return qobject_cast<outside::VmExcelCubeCtrl*>(cubeForm().VmExcelCubeCtrl1());
    }
    static Simulator cubeSim() { return Simulator(cubeForm()); }

    static ui::TreeView* cubeTree() { return cubeSim().as<ui::TreeView>(QStringLiteral("VmCubeEditCtrl1.trvCube")); }
    static ui::TreeView* memberTree() { return cubeSim().as<ui::TreeView>(QStringLiteral("trvMembers")); }

    // New > Cube, the name typed into the name dialog.
    void newCube(const QString& name) {
        user().onModal(QStringLiteral("frmCubeName"), [name](ui::Form& f) {
            Simulator dialog(f);
            dialog.type(QStringLiteral("edtCubeName"), name);
            dialog.click(QStringLiteral("butOK"));
        });
        ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Cube"}));
        ASSERT_TRUE(cubeForm().visible());
        ASSERT_NE(cubeWizard(), nullptr);
    }
    // A dimension added with the editor's button; its type is the one the add dialog proposes.
    void addDimension(const QString& name) {
        Simulator cube = cubeSim();
        testing::addDimensionWithTheEditorsButton(user(), cube, name);
    }
    // Top members of a dimension, added with the Add Member button once the dimension is chosen in
    // the structure tree.
    void addMembers(const QString& dimension, const QStringList& names) {
        cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), dimension));
        testing::answerMemberDialog(user(), names);
        cubeSim().click(QStringLiteral("butNewMember"));
    }
    // Children of a member, added through the member's popup menu.
    void addChildren(const QString& parent, const QStringList& names) {
        testing::answerMemberDialog(user(), names);
        user().choose(QStringLiteral("mnuAddMemberF"));
        cubeSim().clickNode(QStringLiteral("trvMembers"), keyOf(memberTree(), parent), ui::vbRightButton);
    }

    // The calendar of a time dimension: the member list's popup opens the calendar page, whose
    // dates are typed over and whose levels are Year, Quarter and Month.
    void generateCalendar(const QString& dimension, int firstYear, int lastYear) {
        cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), dimension));
        user().choose(QStringLiteral("mnuGenerateCalendar"));
        cubeSim().clickNode(QStringLiteral("trvMembers"), QString(), ui::vbRightButton);
        Simulator page = cubeSim();
        const std::vector<std::pair<QString, QString>> dates{{"txtStartDay", "1"},   {"txtStartMonth", "1"},
                                                             {"txtStartYear", QString::number(firstYear)},
                                                             {"txtEndDay", "31"},    {"txtEndMonth", "12"},
                                                             {"txtEndYear", QString::number(lastYear)}};
        for (const auto& [box, text] : dates) {
            page.key(box, 'A', ui::vbCtrlMask);
            page.type(box, text);
        }
        for (const char* level : {"Year", "Quarter", "Month"}) page.pick(QStringLiteral("availableList"), QLatin1String(level));
        picture(QStringLiteral("calendar-page"));
        user().answerMsgBox(ui::vbOK);
        page.click(QStringLiteral("btOk"));
    }

    // A property of a level: the level's popup opens the properties page, the property is added
    // by name, and the values typed into the grid down its column, one member after the other.
    void addProperty(const QString& level, const QString& name, const QStringList& values) {
        user().choose(QStringLiteral("mnuLevelDefinedProperties"));
        cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), level), ui::vbRightButton);
        auto& dialog = ui::forms(propertyedit::deliverable()).get<propertyedit::frmNewProp>();
        cubeSim().click(QStringLiteral("butAdd"));
        ASSERT_TRUE(dialog.visible());
        {
            Simulator add(dialog);
            add.key(QStringLiteral("txtInput"), 'A', ui::vbCtrlMask);
            add.type(QStringLiteral("txtInput"), name);
            add.click(QStringLiteral("butOK"));
            picture(QStringLiteral("property-added"));
            add.click(QStringLiteral("butClose"));
        }
        auto* grid = qobject_cast<QTableWidget*>(cubeSim().as<ui::FlexGrid>(QStringLiteral("grdProperties"))->widget());
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(grid->item(1, 1), nullptr);
        ui::input::click(grid->viewport(), grid->visualItemRect(grid->item(1, 1)).center());
        for (const QString& value : values) {
            ui::input::typeText(grid, value);
            ui::input::key(grid, Qt::Key_Return, {}, QStringLiteral("\r"));
        }
        picture(QStringLiteral("property-values"));
        cubeSim().click(QStringLiteral("btCubeDefP"));
    }

    // A calculated cell through the calculations wizard: the Measures dimension's popup opens the
    // calculation rules, a measure's popup a custom formula, typed; on the subcube page the time
    // dimension is narrowed to the last month of a year. The month clicked, which the cell the
    // program stored names.
    QString addCalculatedCell(const QString& measure, const QString& formula, const QString& year) {
        user().choose(QStringLiteral("mnuDCalculationRules"));
        cubeSim().clickNode(QStringLiteral("VmCubeEditCtrl1.trvCube"), keyOf(cubeTree(), QStringLiteral("Measures")),
                            ui::vbRightButton);
        auto* rules = cubeSim().as<ui::TreeView>(QStringLiteral("trvCube"));
        cubeSim().expandNode(QStringLiteral("trvCube"), keyOf(rules, QStringLiteral("Measures")));
        user().choose(QStringLiteral("mnuCustom"));
        cubeSim().clickNode(QStringLiteral("trvCube"), keyOf(rules, measure), ui::vbRightButton);
        auto& form = ui::forms(freeform::deliverable()).get<freeform::frmCalcEditor>();
        EXPECT_TRUE(form.visible());
        if (!form.visible()) return QString();
        Simulator wizard(form);
        wizard.type(QStringLiteral("txtSCCustom2"), formula);
        picture(QStringLiteral("calc-formula"));
        wizard.click(QStringLiteral("butNext"));
        auto* rows = wizard.as<ui::ListView>(QStringLiteral("lstRules"));
        for (int i = 1; i <= rows->listItems().count(); ++i)
            if (rows->listItems().item(i)->text() == QLatin1String("Time"))
                wizard.clickItem(QStringLiteral("lstRules"), QStringLiteral("#%1").arg(i));
        wizard.pick(QStringLiteral("cmbOperations"), QStringLiteral("A Single Member"));
        const QString view = QStringLiteral("trvView");
        auto* tree = wizard.as<ui::TreeView>(view);
        ui::Node* node = tree->nodes().find(keyOf(tree, year));
        // Down the last child of the year and of its last quarter to the year's last month.
        for (int level = 0; level < 2 && node; ++level) {
            wizard.expandNode(view, node->key());
            ui::Node* last = node->child();
            while (last && last->next()) last = last->next();
            node = last;
        }
        EXPECT_NE(node, nullptr);
        if (!node) return QString();
        const QString month = node->text();
        wizard.clickNode(view, node->key());
        picture(QStringLiteral("calc-subcube"));
        wizard.click(QStringLiteral("butFinish"));
        EXPECT_FALSE(form.isLoaded());
        picture(QStringLiteral("calc-rules"));
        cubeSim().click(QStringLiteral("btCubeDefinitionC"));
        const CubeRef cube = cubeWizard()->designedCube().objectAs<Cube>();
        EXPECT_EQ(cube->calculatedCellCount(), 1);
        if (cube->calculatedCellCount() != 1) return QString();
        const MemberRef stored = cube->calculatedCellAt(1)->subCubeDefinition()->item(QStringLiteral("Time"))->subCubeMember();
        EXPECT_EQ(stored ? stored->name() : QString(), month);
        return month;
    }

    // An Open command of the add-in menu: the items its dialog lists; the first is opened when
    // `open` holds, else the dialog is cancelled.
    QStringList openFromStore(const QStringList& menu, bool open) {
        QStringList listed;
        user().onModal(QStringLiteral("frmOpen"), [&listed, open](ui::Form& f) {
            Simulator dialog(f);
            auto* list = dialog.as<ui::ListView>(QStringLiteral("lstStore"));
            for (int i = 1; i <= list->listItems().count(); ++i) listed << list->listItems().item(i)->text();
            if (!open) {
                dialog.click(QStringLiteral("butCancel"));
                return;
            }
            dialog.clickItem(QStringLiteral("lstStore"), QStringLiteral("#1"));
            dialog.click(QStringLiteral("butOpen"));
        });
        EXPECT_TRUE(clickMenu(menu));
        return listed;
    }

    // The store's items of a kind, by name.
    QStringList storeItems(int32_t type) const {
        QStringList names;
        applicationStore store;
        for (int32_t i = 1; i <= store.itemCount(storeFile(), type); ++i) names << store.itemName(storeFile(), i, type);
        return names;
    }

    // One row of the sales files: a region, a month of the time dimension, and the two measures.
    struct SaleRow {
        QString region, month;
        int sales, units;
    };
    // Writes rows as a CSV with a header line, the way a person's export looks.
    static void writeSales(const QString& path, const std::vector<SaleRow>& rows) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "Region,Time,Sales,Units\r\n";
        for (const SaleRow& r : rows)
            text += QStringLiteral("%1,%2,%3,%4\r\n").arg(r.region, r.month).arg(r.sales).arg(r.units).toUtf8();
        ASSERT_EQ(f.write(text), text.size());
    }
    // The months of a year of the cube's time dimension, in the order the calendar made them.
    static QStringList monthsOf(const CubeRef& cube, const QString& year) {
        QStringList out;
        const HierarchyRef time = cube->dimensionByName(QStringLiteral("Time"))->hierarchyAt(1);
        for (int i = 1; i <= time->memberCount(); ++i) {
            const MemberRef m = time->memberAt(i);
            if (m->level()->name() == QLatin1String("Month") && m->parent() && m->parent()->parent() &&
                m->parent()->parent()->name().contains(year))
                out << m->name();
        }
        return out;
    }

    static vtmain::frmDataLoadingProfile& loadForm() { return addinForms().get<vtmain::frmDataLoadingProfile>(); }

    // The data load wizard from its file page on: the file chosen in its folder, the fields
    // matched by their names, the load run.
    void loadFileFromInputPage(const QString& folderName, const QString& file) {
        Simulator wizard(loadForm());
        // The page opens on the application folder; the files' folder is inside it.
        wizard.openFolder(QStringLiteral("DirInput"), folderName);
        wizard.pick(QStringLiteral("FileInput"), file);
        picture(QStringLiteral("load-file"));
        for (int step = 4; step <= 7; ++step) {
            wizard.click(QStringLiteral("butNext"));
            EXPECT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step %1 of 7)").arg(step));
            if (step == 6) picture(QStringLiteral("load-rules"));
        }
        EXPECT_EQ(newMessages(), QStringList());
        wizard.click(QStringLiteral("butRun"));
        EXPECT_EQ(newMessages(), QStringList());
    }

    // Whether a month of the time dimension falls in a period shown in a table (itself, its quarter,
    // its year, or the grand total).
    static bool within(const CubeRef& cube, const QString& month, const QString& period) {
        if (period == QLatin1String("Grand Total")) return true;
        const HierarchyRef time = cube->dimensionByName(QStringLiteral("Time"))->hierarchyAt(1);
        for (int i = 1; i <= time->memberCount(); ++i)
            if (time->memberAt(i)->name() == month)
                for (MemberRef m = time->memberAt(i); m; m = m->parent())
                    if (m->name() == period) return true;
        return false;
    }
    // The periods across the top of the sheet's pivot table, left to right.
    static QStringList periodsShown(const sheet::WorksheetRef& ws) {
        const sheet::RangeRef table = ws->PivotTables()->Item(1)->TableRange2();
        QStringList out;
        for (int r = table->Row(); r < table->Row() + table->Rows()->Count(); ++r) {
            if (ws->Cells(r + 1, table->Column() + 1)->Value().toString().trimmed() != QLatin1String("Sales")) continue;
            for (int c = table->Column() + 1; c < table->Column() + table->Columns()->Count(); ++c)
                if (const QString t = ws->Cells(r, c)->Value().toString().trimmed(); !t.isEmpty()) out << t;
        }
        return out;
    }
    // The value cells of the drilled pivot table: two years, four quarters, three months and the
    // grand total, two measures each, for the two regions and the grand total.
    static constexpr int kTableCells = (2 + 4 + 3 + 1) * 2 * 3;
    // A value cell of a pivot table: the row's member, the column's period and measure, the value.
    struct TableFigure {
        QString member, period, measure;
        double value = 0;
    };
    // Every value cell of the sheet's pivot table (rows of members down, a row of years above a
    // row of measures across).
    static std::vector<TableFigure> tableFigures(const sheet::WorksheetRef& ws) {
        const sheet::RangeRef table = ws->PivotTables()->Item(1)->TableRange2();
        const int top = table->Row(), left = table->Column();
        const int rows = table->Rows()->Count(), columns = table->Columns()->Count();
        const auto text = [&](int r, int c) { return ws->Cells(r, c)->Value().toString().trimmed(); };
        int measuresRow = -1;
        for (int r = top; r < top + rows && measuresRow < 0; ++r)
            if (text(r, left + 1) == QLatin1String("Sales")) measuresRow = r;
        if (measuresRow < 0) {
            ADD_FAILURE() << "the table shows no row of measures";
            return {};
        }
        std::vector<TableFigure> figures;
        for (int c = left + 1; c < left + columns; ++c) {
            const QString measure = text(measuresRow, c);
            QString year;
            for (int k = c; k > left && year.isEmpty(); --k) year = text(measuresRow - 1, k);
            for (int r = measuresRow + 1; r < top + rows; ++r)
                if (const QString member = text(r, left); !member.isEmpty())
                    figures.push_back({member, year, measure, ws->Cells(r, c)->Value().toDouble()});
        }
        return figures;
    }
    // Checks every value cell of the sheet's pivot table against the sum the test works out; how
    // many it checked.
    static int checkTableSums(const sheet::WorksheetRef& ws,
                              const std::function<double(const QString&, const QString&, const QString&)>& expected) {
        int checked = 0;
        for (const TableFigure& f : tableFigures(ws)) {
            EXPECT_EQ(f.value, expected(f.member, f.period, f.measure))
                << f.member.toStdString() << " " << f.period.toStdString() << " " << f.measure.toStdString();
            ++checked;
        }
        return checked;
    }

    // What the test knows when the program ends, for its checks once the program has started
    // again as a new process: the sums it worked out (by region, period and measure), where a
    // committed value stands, the home and how many pictures were taken.
    struct Known {
        QString home;
        int pictures = 0;
        QPoint salesCell;
        QHash<QString, double> sums;

        static QString key(const QString& region, const QString& period, const QString& measure) {
            return region + u'|' + period + u'|' + measure;
        }
        bool write(const QString& path) const {
            QJsonObject sumsObject;
            for (auto i = sums.constBegin(); i != sums.constEnd(); ++i) sumsObject.insert(i.key(), i.value());
            const QJsonObject o{{"home", home},
                                {"pictures", pictures},
                                {"salesCell", QJsonArray{salesCell.x(), salesCell.y()}},
                                {"sums", sumsObject}};
            QFile f(path);
            const QByteArray text = QJsonDocument(o).toJson();
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        }
        bool read(const QString& path) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) return false;
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            home = o.value("home").toString();
            pictures = o.value("pictures").toInt();
            const QJsonArray cell = o.value("salesCell").toArray();
            salesCell = QPoint(cell.at(0).toInt(), cell.at(1).toInt());
            const QJsonObject sumsObject = o.value("sums").toObject();
            for (auto i = sumsObject.constBegin(); i != sumsObject.constEnd(); ++i) sums.insert(i.key(), i.value().toDouble());
            return !home.isEmpty() && !sums.isEmpty();
        }
    };
    // The environment variable that names the file of what the test knows, in the new process.
    static constexpr const char* kStartedAgain = "VT_JOB_STARTED_AGAIN";

    // Runs this test again in a new process with what the test knows (startedAgain there); fails
    // the test when that process fails or ends without passing.
    void startAgain(const QString& knownFile) {
        const testkit::RunAgain again = testkit::runThisTestAgain({{QLatin1String(kStartedAgain), knownFile}}, 300000);
        ASSERT_TRUE(again.started) << again.output;
        ASSERT_TRUE(again.ended) << "the program started again did not end within 5 minutes:\n" << again.output;
        EXPECT_TRUE(again.passed()) << again.output;
    }
    // The part after the program's new start, in the new process.
    void startedAgain(const QString& knownFile);

    int pictures_ = 0;  // taken so far, in both processes
};

TEST_F(JobTest, FromAnEmptyApplicationToARestoredBackupAndAFreshStart) {
    // Run again as the program's new process (startAgain): the part after its new start.
    if (const QString known = qEnvironmentVariable(kStartedAgain); !known.isEmpty()) return startedAgain(known);

    startProgram();
    picture(QStringLiteral("started"));

    // New Cube: three dimensions through the editor's button, their members through the Add
    // Member button and the member popup.
    ASSERT_NO_FATAL_FAILURE(newCube(QStringLiteral("Sales")));
    picture(QStringLiteral("new-cube"));
    // A click on the sheet beside the wizard leaves the wizard above it.
    ASSERT_TRUE(ui::input::obstacle(host->grid()->viewport(), cellPoint(1, 1)).isEmpty());
    ui::input::click(host->grid()->viewport(), cellPoint(1, 1));
    pumpEvents();
    EXPECT_EQ(QApplication::activeWindow(), host.get());
    picture(QStringLiteral("sheet-clicked"));
    cubeSim().switchTab(QStringLiteral("SSTab1"), 1);
    for (const char* dimension : {"Measures", "Time", "Region"}) addDimension(QLatin1String(dimension));
    const CubeRef cube = cubeWizard()->designedCube().objectAs<Cube>();
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->dimensionCount(), 3);
    picture(QStringLiteral("dimensions"));

    addMembers(QStringLiteral("Measures"), {QStringLiteral("Sales"), QStringLiteral("Units")});
    addMembers(QStringLiteral("Region"), {QStringLiteral("Europe"), QStringLiteral("Asia")});
    addChildren(QStringLiteral("Europe"), {QStringLiteral("France"), QStringLiteral("Germany")});
    addChildren(QStringLiteral("Asia"), {QStringLiteral("Japan")});
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("members"));

    const HierarchyRef region = cube->dimensionByName(QStringLiteral("Region"))->hierarchyAt(1);
    ASSERT_EQ(region->memberCount(), 5);
    QStringList children;
    for (const char* parent : {"Europe", "Asia"}) {
        QStringList names;
        for (int i = 1; i <= region->memberCount(); ++i) {
            const MemberRef m = region->memberAt(i);
            if (m->parent() && m->parent()->name() == QLatin1String(parent)) names << m->name();
        }
        children << QLatin1String(parent) + u'>' + names.join(u',');
    }
    EXPECT_EQ(children, QStringList({"Europe>France,Germany", "Asia>Japan"}));

    // A property of the countries, and its value for each of them.
    ASSERT_NO_FATAL_FAILURE(
        addProperty(QStringLiteral("Level 2"), QStringLiteral("Currency"), {QStringLiteral("EUR"), QStringLiteral("EUR"), QStringLiteral("JPY")}));
    EXPECT_EQ(newMessages(), QStringList());
    QStringList currencies;
    for (int i = 1; i <= region->memberCount(); ++i)
        if (region->memberAt(i)->parent())
            currencies << region->memberAt(i)->name() + u'=' + region->memberAt(i)->getPropertyValue(QStringLiteral("Currency"));
    EXPECT_EQ(currencies, QStringList({"France=EUR", "Germany=EUR", "Japan=JPY"}));

    // Time: two years by quarter and month, through the member list's Generate Calendar.
    ASSERT_NO_FATAL_FAILURE(generateCalendar(QStringLiteral("Time"), 2024, 2025));
    const HierarchyRef time = cube->dimensionByName(QStringLiteral("Time"))->hierarchyAt(1);
    EXPECT_EQ(time->levelCount(), 3);
    EXPECT_EQ(time->memberCount(), 2 + 8 + 24);
    EXPECT_EQ(newMessages().size(), 1);  // the calendar says what it made
    picture(QStringLiteral("calendar"));

    // A calculated cell: the sales of the last month of 2025 are the month's own plus a thousand.
    const QString calcMonth = addCalculatedCell(QStringLiteral("Sales"), QStringLiteral("[Measures].[Sales] + 1000"), QStringLiteral("2025"));
    ASSERT_FALSE(calcMonth.isEmpty());
    EXPECT_EQ(newMessages(), QStringList());

    // Next checks the design and shows the build page; Build Cube makes the cube file.
    cubeSim().click(QStringLiteral("butNext"));
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("build-page"));
    user().answerMsgBox(ui::vbOK);
    cubeSim().click(QStringLiteral("butBuild"));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Created Successfully: Cube Sales has been created successfully")});
    EXPECT_TRUE(QFileInfo::exists(applicationFile(QStringLiteral("Sales.CUB"))));
    EXPECT_TRUE(QFileInfo::exists(applicationFile(QStringLiteral("Sales.VTF"))));
    picture(QStringLiteral("cube-built"));

    // Finish saves the design to the application, and Open > Cube lists it.
    cubeSim().click(QStringLiteral("butFinish"));
    EXPECT_FALSE(cubeForm().isLoaded());
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_EQ(storeItems(vtmain::FTYPE_MODELS), QStringList{QStringLiteral("Sales")});
    picture(QStringLiteral("cube-saved"));

    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "&Cube"}, true), QStringList{QStringLiteral("Sales")});
    ASSERT_TRUE(cubeForm().visible());
    const CubeRef opened = cubeWizard()->designedCube().objectAs<Cube>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->dimensionCount(), 3);
    EXPECT_EQ(opened->dimensionByName(QStringLiteral("Region"))->hierarchyAt(1)->memberCount(), 5);
    EXPECT_EQ(opened->calculatedCellCount(), 1);
    EXPECT_EQ(opened->dimensionByName(QStringLiteral("Region"))->hierarchyAt(1)->levelAt(2)->propertyCount(), 1);
    picture(QStringLiteral("cube-opened"));
    cubeSim().click(QStringLiteral("butCancel"));
    EXPECT_FALSE(cubeForm().isLoaded());
    EXPECT_EQ(newMessages(), QStringList());

    // The sales of 2024 exported into a folder of their own inside the application folder: twenty
    // rows, no region and month twice. The next export (some of 2025) replaces the file later.
    const QStringList months2024 = monthsOf(opened, QStringLiteral("2024"));
    const QStringList months2025 = monthsOf(opened, QStringLiteral("2025"));
    ASSERT_EQ(months2024.size(), 12);
    ASSERT_EQ(months2025.size(), 12);
    EXPECT_EQ(calcMonth, months2025.last());  // the node clicked was the last month of 2025
    const QStringList countries{QStringLiteral("France"), QStringLiteral("Germany"), QStringLiteral("Japan")};
    std::vector<SaleRow> first, second;
    for (int i = 0; i < 20; ++i) first.push_back({countries[i % 3], months2024[((i / 3) * 5) % 12], 100 + 7 * i, 1 + i});
    for (int i = 0; i < 6; ++i) second.push_back({countries[i % 3], months2025[i * 2], 40 + 11 * i, 2 * i + 3});
    const QString dataFolder = applicationFile(QStringLiteral("sales-files"));
    const QString salesFile = dataFolder + QStringLiteral("/sales.csv");
    ASSERT_TRUE(QDir().mkpath(dataFolder));
    ASSERT_NO_FATAL_FAILURE(writeSales(salesFile, first));

    // New > Data Loading Profile: the cube Sales, the file route, the first file; Finish saves
    // the profile under a name.
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
    ASSERT_TRUE(loadForm().visible());
    picture(QStringLiteral("load-welcome"));
    {
        Simulator wizard(loadForm());
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step 2 of 6)"));
        picture(QStringLiteral("load-cube"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        wizard.choose(QStringLiteral("optnFromFile"));
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(newMessages(), QStringList());
        ASSERT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step 3 of 7)"));
    }
    ASSERT_NO_FATAL_FAILURE(loadFileFromInputPage(QStringLiteral("sales-files"), QStringLiteral("sales.csv")));
    picture(QStringLiteral("loaded-first"));
    user().answerMsgBox(ui::vbYes);
    user().answerInputBox(QStringLiteral("Monthly sales"));
    user().answerMsgBox(ui::vbOK);
    Simulator(loadForm()).click(QStringLiteral("butFinish"));
    EXPECT_FALSE(loadForm().isLoaded());
    EXPECT_EQ(newMessages(), QStringList({QStringLiteral("Warning: Do you want to save the wizard information in a profile?"),
                                          QStringLiteral("Information: Profile 'Monthly sales' has been saved.")}));
    EXPECT_EQ(storeItems(vtmain::FTYPE_DATA_LOADING), QStringList{QStringLiteral("Monthly sales")});
    picture(QStringLiteral("profile-saved"));

    // The next export replaces the file; Open > Data Loading Profile shows the profile at its
    // last step, and Execute Data Load loads the new file through it.
    ASSERT_NO_FATAL_FAILURE(writeSales(salesFile, second));
    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "Data &Loading Profile"}, true), QStringList{QStringLiteral("Monthly sales")});
    ASSERT_TRUE(loadForm().visible());
    EXPECT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step 7 of 7)"));
    picture(QStringLiteral("profile-opened"));
    Simulator(loadForm()).click(QStringLiteral("butRun"));
    EXPECT_EQ(newMessages(), QStringList());
    ASSERT_TRUE(loadForm().visible());
    picture(QStringLiteral("loaded-second"));
    // Save Loading Profile under the same name, and OK: the wizard stays in front of the sheet.
    user().answerInputBox(QStringLiteral("Monthly sales"));
    user().answerMsgBox(ui::vbYes);
    user().answerMsgBox(ui::vbOK);
    Simulator(loadForm()).click(QStringLiteral("butSave"));
    EXPECT_EQ(newMessages(), QStringList({QStringLiteral("Overwrite profile: The profile 'Monthly sales' already exists. Do you want to overwrite?"),
                                          QStringLiteral("Information: Profile 'Monthly sales' has been saved.")}));
    ASSERT_TRUE(loadForm().visible());
    picture(QStringLiteral("profile-saved-again"));
    Simulator(loadForm()).click(QStringLiteral("butFinish"));
    EXPECT_FALSE(loadForm().isLoaded());
    EXPECT_EQ(newMessages(), QStringList());

    // A formatted report typed into the empty workbook: the sales of a month of 2025 by country,
    // under a title, one country (Italy) the cube does not have yet.
    const QString reportMonth = months2025[5];
    const std::vector<std::tuple<int, int, QString>> report{
        {1, 1, QStringLiteral("Sales report")}, {2, 1, reportMonth},       {3, 2, QStringLiteral("Sales")},
        {3, 3, QStringLiteral("Units")},        {4, 1, QStringLiteral("France")}, {4, 2, QStringLiteral("10")},
        {4, 3, QStringLiteral("1")},            {5, 1, QStringLiteral("Germany")}, {5, 2, QStringLiteral("30")},
        {5, 3, QStringLiteral("3")},            {6, 1, QStringLiteral("Italy")},  {6, 2, QStringLiteral("20")},
        {6, 3, QStringLiteral("2")}};
    for (const auto& [row, column, text] : report) typeCell(row, column, text);
    EXPECT_EQ(app->ActiveSheet()->Name(), QStringLiteral("Sheet1"));
    picture(QStringLiteral("report-typed"));

    // New > Data Loading Profile, the report route: the report's range is the sheet's; the
    // analysis finds every dimension and marks Italy as naming no member; Add Members creates it
    // from the cell the person picks; the load writes the report's values.
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
    ASSERT_TRUE(loadForm().visible());
    {
        Simulator wizard(loadForm());
        wizard.click(QStringLiteral("butNext"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        wizard.choose(QStringLiteral("optnFromReport"));
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(newMessages(), QStringList());
        EXPECT_EQ(wizard.as<ui::TextBox>(QStringLiteral("txtReportRange"))->text(), QStringLiteral("Sheet1!$A$1:$C$6"));
        picture(QStringLiteral("report-range"));
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(newMessages(), QStringList());
        picture(QStringLiteral("report-defaults"));
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(newMessages(), QStringList());
        picture(QStringLiteral("report-analysed"));
        const auto analysed = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
        ASSERT_NE(analysed, nullptr);
        EXPECT_EQ(analysed->Name(), QStringLiteral("Report Data"));
        QPoint italy;
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 5; ++c)
                if (analysed->Cells(r, c)->Value().toString() == QLatin1String("Italy")) italy = QPoint(c, r);
        ASSERT_FALSE(italy.isNull());
        auto& picker = ui::forms(dataimport::deliverable()).get<dataimport::frmDataRange>();
        wizard.click(QStringLiteral("cmdAddMembers"));
        ASSERT_TRUE(picker.visible());
        ui::input::click(host->grid()->viewport(), cellPoint(italy.y(), italy.x()));
        pumpEvents();
        picture(QStringLiteral("report-cell-picked"));  // the picker stays in front of the sheet
        QStringList toCreate;
        user().onModal(QStringLiteral("frmNewMembers"), [&](ui::Form& f) {
            Simulator dialog(f);
            auto* rows = dialog.as<ui::ListView>(QStringLiteral("lstVwNewMembers"));
            for (int i = 1; i <= rows->listItems().count(); ++i)
                toCreate << rows->listItems().item(i)->text() + u'|' + rows->listItems().item(i)->subItem(1);
            picture(QStringLiteral("report-new-members"));
            dialog.click(QStringLiteral("cmdOk"));
        });
        Simulator(picker).click(QStringLiteral("butOK"));
        EXPECT_FALSE(picker.visible());
        EXPECT_EQ(toCreate, QStringList{QStringLiteral("Region|Italy")});
        EXPECT_EQ(newMessages(), QStringList());
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(newMessages(), QStringList());
        wizard.click(QStringLiteral("butRunReports"));
        EXPECT_EQ(newMessages(), QStringList());
        picture(QStringLiteral("report-loaded"));
        wizard.click(QStringLiteral("butFinish"));
        EXPECT_FALSE(loadForm().isLoaded());
        EXPECT_EQ(newMessages(), QStringList());
    }

    // New > PivotTable on the cube Sales, the layout the wizard proposes.
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&PivotTable"}));
    auto& pivotForm = addinForms().get<vtmain::frmPivotReport>();
    ASSERT_TRUE(pivotForm.visible());
    picture(QStringLiteral("pivot-welcome"));
    {
        Simulator wizard(pivotForm);
        wizard.click(QStringLiteral("butCommand"), 1);
        EXPECT_EQ(pivotForm.caption(), QStringLiteral("PivotTable Wizard (Step 2 of 7)"));
        picture(QStringLiteral("pivot-cube"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        wizard.click(QStringLiteral("butCommand"), 1);
        EXPECT_EQ(newMessages(), QStringList());
        picture(QStringLiteral("pivot-layout"));
        for (int step = 4; step <= 6; ++step) {
            wizard.click(QStringLiteral("butCommand"), 1);
            EXPECT_EQ(pivotForm.caption(), QStringLiteral("PivotTable Wizard (Step %1 of 7)").arg(step));
            picture(step < 6 ? QStringLiteral("pivot-step-%1").arg(step) : QStringLiteral("pivot-columns"));
        }
        EXPECT_EQ(newMessages(), QStringList());
        wizard.click(QStringLiteral("butCommand"), 2);
    }
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_FALSE(pivotForm.isLoaded());
    picture(QStringLiteral("pivot-table"));
    const auto ws = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(ws->PivotTables()->Count(), 1);
    EXPECT_EQ(periodsShown(ws), QStringList({QStringLiteral("2024"), QStringLiteral("2025"), QStringLiteral("Grand Total")}));

    // Drilled in the sheet: a double click on 2024 shows its quarters, Show Detail on the context
    // menu of the first quarter its months.
    const auto labelPoint = [&](const QString& text) {
        const sheet::RangeRef table = ws->PivotTables()->Item(1)->TableRange2();
        for (int r = table->Row(); r < table->Row() + table->Rows()->Count(); ++r)
            for (int c = table->Column(); c < table->Column() + table->Columns()->Count(); ++c)
                if (ws->Cells(r, c)->Value().toString().trimmed() == text) return cellPoint(r, c);
        ADD_FAILURE() << "the table shows no " << text.toStdString();
        return QPoint();
    };
    ui::input::doubleClick(host->grid()->viewport(), labelPoint(QStringLiteral("2024")));
    pumpEvents();
    EXPECT_FALSE(host->grid()->editing());
    const QStringList quarters = periodsShown(ws).mid(1, 4);
    ASSERT_EQ(quarters.size(), 4);
    EXPECT_EQ(periodsShown(ws), QStringList(QStringLiteral("2024")) + quarters +
                                    QStringList({QStringLiteral("2025"), QStringLiteral("Grand Total")}));
    const QStringList drilledMonths = months2024.mid(0, 3);
    user().choose(QStringLiteral("mnuShowDetail"));
    ui::input::click(host->grid()->viewport(), labelPoint(quarters[0]), Qt::RightButton);
    pumpEvents();
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("pivot-drilled"));

    // The table: regions down, years across with the quarters of 2024 and the months of the first
    // one, both measures under each. Every value is the sum of the exported rows it stands for.
    std::vector<SaleRow> loaded = first;
    loaded.insert(loaded.end(), second.begin(), second.end());
    loaded.push_back({QStringLiteral("France"), reportMonth, 10, 1});
    loaded.push_back({QStringLiteral("Germany"), reportMonth, 30, 3});
    loaded.push_back({QStringLiteral("Italy"), reportMonth, 20, 2});
    const auto expected = [&](const QString& region, const QString& period, const QString& measure) {
        double sum = 0;
        for (const SaleRow& r : loaded) {
            // Italy, created by the report's load, joined France and Germany in Europe.
            const QString area = r.region == QLatin1String("Japan") ? QStringLiteral("Asia") : QStringLiteral("Europe");
            if ((region == QLatin1String("Grand Total") || region == area || region == r.region) && within(opened, r.month, period))
                sum += measure == QLatin1String("Sales") ? r.sales : r.units;
        }
        // The calculated cell changes its month's sales alone, not the periods above it.
        if (measure == QLatin1String("Sales") && period == calcMonth) sum += 1000;
        return sum;
    };
    EXPECT_EQ(periodsShown(ws), QStringList({QStringLiteral("2024"), quarters[0]}) + drilledMonths + quarters.mid(1) +
                                    QStringList({QStringLiteral("2025"), QStringLiteral("Grand Total")}));
    EXPECT_EQ(checkTableSums(ws, expected), kTableCells);

    // The pivot table's workbook saved into the application folder, which lists it.
    const QString pivotBook = applicationFile(QStringLiteral("Sales pivot.xls"));
    user().answerFile(pivotBook);
    ASSERT_TRUE(clickMenu({"&File", "Save &As..."}));
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(pivotBook));
    EXPECT_EQ(storeItems(vtmain::FTYPE_PIVOT_TABLES), QStringList{QStringLiteral("Sales pivot")});

    // New > Data Entry Worksheet on the cube Sales, the layout the wizard proposes.
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Entry Worksheet"}));
    auto& entryForm = addinForms().get<vtmain::frmDataEntrySheet>();
    ASSERT_TRUE(entryForm.visible());
    picture(QStringLiteral("entry-welcome"));
    {
        Simulator wizard(entryForm);
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(entryForm.caption(), QStringLiteral("Data Entry Wizard (Step 1 of 6)"));
        picture(QStringLiteral("entry-cube"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        wizard.click(QStringLiteral("butFinish"));
    }
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_FALSE(entryForm.isLoaded());
    picture(QStringLiteral("entry-sheet"));
    const auto es = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(es, nullptr);
    EXPECT_EQ(es->Name(), QStringLiteral("Data Entry"));
    // Values go to a country: a double click on the region in the corner picks France instead of
    // Europe from the member tree.
    EXPECT_EQ(es->Cells(1, 2)->Value().toString(), QStringLiteral("Europe"));
    user().onModal(QStringLiteral("frmDimTree"), [this](ui::Form& f) {
        Simulator dialog(f);
        const QString tree = QStringLiteral("dimTree.tvwMembers");
        auto* members = dialog.as<ui::TreeView>(tree);
        dialog.expandNode(tree, keyOf(members, QStringLiteral("Europe")));
        dialog.clickNode(tree, keyOf(members, QStringLiteral("France")));
        picture(QStringLiteral("entry-background"));
        dialog.click(QStringLiteral("butOK"));
    });
    ui::input::doubleClick(host->grid()->viewport(), cellPoint(1, 2));
    pumpEvents();
    // The new slice is drawn with the first value cell current, and no editor is left open.
    EXPECT_FALSE(host->grid()->editing());
    EXPECT_EQ(es->Cells(1, 2)->Value().toString(), QStringLiteral("France"));
    EXPECT_EQ(newMessages(), QStringList());

    // Two months of the grid typed over, as a person types into cells, then committed.
    const auto cellOf = [&](const QString& measure, const QString& period) {
        for (int r = 1; r <= 20; ++r)
            if (es->Cells(r, 1)->Value().toString() == measure)
                for (int c = 2; c <= 40; ++c)
                    for (int h = 1; h < r; ++h)
                        if (es->Cells(h, c)->Value().toString() == period) return QPoint(c, r);
        ADD_FAILURE() << "no cell of " << measure.toStdString() << " " << period.toStdString();
        return QPoint(1, 1);
    };
    const QPoint salesCell = cellOf(QStringLiteral("Sales"), months2024[2]);
    const QPoint unitsCell = cellOf(QStringLiteral("Units"), months2024[7]);
    // Months France sold nothing in.
    ASSERT_EQ(expected(QStringLiteral("France"), months2024[2], QStringLiteral("Sales")), 0);
    ASSERT_EQ(expected(QStringLiteral("France"), months2024[7], QStringLiteral("Units")), 0);
    EXPECT_EQ(unitsCell.y(), salesCell.y() + 1);  // the periods above the Sales row, Units below it
    for (const auto& [at, text] : {std::pair{salesCell, QStringLiteral("55")}, std::pair{unitsCell, QStringLiteral("7")}}) {
        ui::input::click(host->grid()->viewport(), cellPoint(at.y(), at.x()));
        ui::input::typeText(host.get(), text);
        ui::input::key(host.get(), Qt::Key_Return, {}, QStringLiteral("\r"));
        pumpEvents();
    }
    EXPECT_EQ(es->Cells(salesCell.y(), salesCell.x())->Value().toDouble(), 55);
    EXPECT_EQ(es->Cells(unitsCell.y(), unitsCell.x())->Value().toDouble(), 7);
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("entry-changed"));
    user().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(clickMenu({"Data Entry", "Commit"}));
    EXPECT_EQ(newMessages(), QStringList{QStringLiteral("Commit: Data Entry Commit Successful")});
    picture(QStringLiteral("entry-committed"));

    // The grid drawn again from the cube: every period of France, the changed months and the
    // quarters and years above them, holds the sums with the two new values.
    loaded.push_back({QStringLiteral("France"), months2024[2], 55, 0});
    loaded.push_back({QStringLiteral("France"), months2024[7], 0, 7});
    int periods = 0;
    for (int c = 2; !es->Cells(salesCell.y() - 1, c)->Value().toString().isEmpty(); ++c, ++periods) {
        const QString period = es->Cells(salesCell.y() - 1, c)->Value().toString();
        EXPECT_EQ(es->Cells(salesCell.y(), c)->Value().toDouble(), expected(QStringLiteral("France"), period, QStringLiteral("Sales")))
            << period.toStdString();
        EXPECT_EQ(es->Cells(unitsCell.y(), c)->Value().toDouble(), expected(QStringLiteral("France"), period, QStringLiteral("Units")))
            << period.toStdString();
    }
    EXPECT_EQ(periods, 2 + 8 + 24);

    // The data entry workbook saved too. The pivot table's workbook brought to the front by its
    // tab: Data > Refresh Data on a cell of the table shows the committed values. It is not saved
    // again: its file keeps the figures from before the commit, which only the cube can bring up
    // to date after the program's new start.
    const QString entryBook = applicationFile(QStringLiteral("Sales entry.xls"));
    user().answerFile(entryBook);
    ASSERT_TRUE(clickMenu({"&File", "Save &As..."}));
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_EQ(storeItems(vtmain::FTYPE_DATA_ENTRY), QStringList{QStringLiteral("Sales entry")});
    QTabBar* books = host->workbookTabs();
    int pivotTab = -1;
    for (int i = 0; i < books->count(); ++i)
        if (books->tabText(i) == QFileInfo(pivotBook).fileName()) pivotTab = i;
    ASSERT_GE(pivotTab, 0);
    ui::input::click(books, books->tabRect(pivotTab).center());
    pumpEvents();
    ASSERT_EQ(app->ActiveSheet(), sheet::SheetRef(ws));
    {
        const sheet::RangeRef table = ws->PivotTables()->Item(1)->TableRange2();
        ui::input::click(host->grid()->viewport(), cellPoint(table->Row() + table->Rows()->Count() - 1, table->Column() + 1));
    }
    ASSERT_TRUE(clickMenu({"&Data", "&Refresh Data"}));
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_EQ(checkTableSums(ws, expected), kTableCells);
    picture(QStringLiteral("pivot-refreshed"));

    // A briefing book of the cube: a page added and the book saved in the viewer, Finish; Open >
    // Briefing Book lists it and opens it again.
    auto& bookForm = addinForms().get<vtmain::frmBriefingBook>();
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Briefing Book"}));
    ASSERT_TRUE(bookForm.visible());
    picture(QStringLiteral("book-welcome"));
    Simulator(bookForm).click(QStringLiteral("butNext"));
    picture(QStringLiteral("book-cube"));
    Simulator(bookForm).click(QStringLiteral("butNext"));
    Simulator(bookForm).click(QStringLiteral("butNewPage"));
    user().answerFile(applicationFile(QStringLiteral("Review.ka3")));
    Simulator(bookForm).click(QStringLiteral("butSave"));
    picture(QStringLiteral("book-saved"));
    Simulator(bookForm).click(QStringLiteral("butFinish"));
    pumpEvents();
    EXPECT_FALSE(bookForm.isLoaded());
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "&Briefing Book"}, true), QStringList{QStringLiteral("Review")});
    ASSERT_TRUE(bookForm.visible());
    picture(QStringLiteral("book-opened"));
    {
        // The page's figures: Region, chosen in the viewer's list of dimensions, stands in the
        // background with one member ticked; each figure of the grid is the test's sum for that
        // member, the column's period and the row's measure.
        Simulator book(bookForm);
        book.pick(QStringLiteral("cboDimension"), QStringLiteral("Region"));
        EXPECT_TRUE(book.as<ui::OptionButton>(QStringLiteral("optnAxis"), 0)->value());
        auto* members = book.as<ui::TreeView>(QStringLiteral("tvwMembers"));
        QStringList ticked;
        for (int i = 1; i <= members->nodes().count(); ++i)
            if (members->nodes().item(i)->checked()) ticked << members->nodes().item(i)->text();
        ASSERT_EQ(ticked.size(), 1) << ticked.join(u',').toStdString();
        picture(QStringLiteral("book-background"));
        auto* page = book.as<ui::FlexGrid>(QStringLiteral("grdPage"));
        int figures = 0;
        for (int r = page->fixedRows(); r < page->rows(); ++r)
            for (int c = page->fixedCols(); c < page->cols(); ++c, ++figures) {
                const QString measure = page->textMatrix(r, page->fixedCols() - 1);
                const QString period = page->textMatrix(page->fixedRows() - 1, c);
                EXPECT_EQ(page->textMatrix(r, c).toDouble(), expected(ticked[0], period, measure))
                    << ticked[0].toStdString() << " " << period.toStdString() << " " << measure.toStdString();
            }
        EXPECT_GT(figures, 0);
    }
    Simulator(bookForm).click(QStringLiteral("butFinish"));
    pumpEvents();
    EXPECT_FALSE(bookForm.isLoaded());
    EXPECT_EQ(newMessages(), QStringList());

    // Organize: the cube documented; the documentation is a sheet of the spreadsheet.
    user().onModal(QStringLiteral("frmOrganize"), [&](ui::Form& f) {
        Simulator organizer(f);
        organizer.clickNode(QStringLiteral("trvTypes"), QStringLiteral("K%1").arg(vtmain::FTYPE_MODELS));
        organizer.clickItem(QStringLiteral("lstItems"), QStringLiteral("KSales"));
        user().onModal(QStringLiteral("frmCubeDocument"), [&](ui::Form& d) {
            picture(QStringLiteral("document"));
            Simulator(d).click(QStringLiteral("btOk"));
        });
        user().answerMsgBox(ui::vbOK);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("DOCUMENT"));
        organizer.click(QStringLiteral("butClose"));
    });
    newMessages();
    ASSERT_TRUE(clickMenu({"Va&ntrel", "Organi&ze"}));
    EXPECT_EQ(app->ActiveSheet()->Name(), QStringLiteral("Cube Documentation"));
    EXPECT_EQ(app->Cells(1, 2)->Value().toString(), QStringLiteral("Sales"));
    picture(QStringLiteral("documented"));

    // The workbooks closed (the documentation without saving), which lets go of the cube.
    for (int open = app->Workbooks()->Count(); open > 0; --open) {
        if (!app->ActiveWorkbook()->Saved()) user().answerMsgBox(ui::vbNo);
        ASSERT_TRUE(clickMenu({"&File", "&Close"}));
    }
    EXPECT_EQ(app->Workbooks()->Count(), 0);
    picture(QStringLiteral("workbooks-closed"));

    // Organize: the cube backed up into an archive, deleted, and restored from the archive.
    const QString archive = folder + QStringLiteral("/backups/Sales backup.vtb");
    QDir().mkpath(QFileInfo(archive).path());
    const QString cubeType = QStringLiteral("K%1").arg(vtmain::FTYPE_MODELS);
    QStringList afterDelete, afterRestore;
    user().onModal(QStringLiteral("frmOrganize"), [&](ui::Form& f) {
        Simulator organizer(f);
        organizer.tickNode(QStringLiteral("trvTypes"), cubeType);
        picture(QStringLiteral("organize"));
        user().answerFile(archive);
        user().answerMsgBox(ui::vbOK);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("BACKUP"));
        picture(QStringLiteral("backed-up"));
        user().answerMsgBox(ui::vbYes);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("DELETE"));
        afterDelete = storeItems(vtmain::FTYPE_MODELS);
        picture(QStringLiteral("deleted"));
        user().answerFile(archive);
        user().answerMsgBox(ui::vbYes);
        organizer.clickToolButton(QStringLiteral("Toolbar1"), QStringLiteral("RESTORE"));
        afterRestore = storeItems(vtmain::FTYPE_MODELS);
        picture(QStringLiteral("restored"));
        organizer.click(QStringLiteral("butClose"));
    });
    newMessages();
    ASSERT_TRUE(clickMenu({"Va&ntrel", "Organi&ze"}));
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_EQ(afterDelete, QStringList());
    EXPECT_EQ(afterRestore, QStringList{QStringLiteral("Sales")});
    EXPECT_TRUE(QFileInfo::exists(applicationFile(QStringLiteral("Sales.CUB"))));

    // The program ended with File > Exit. What is left of it in this process goes as it would go
    // with the process, and the program starts again as a new process: this test program, run
    // again on the same home with what the test knows, which starts the program as its own start
    // does and carries on from there (startedAgain).
    ASSERT_TRUE(clickMenu({"&File", "E&xit"}));
    EXPECT_TRUE(host->hasClosed());
    host.reset();
    vtmain::shell() = vtmain::ShellState();
    Known known;
    known.home = folder + QStringLiteral("/home");
    known.pictures = pictures_;
    known.salesCell = salesCell;
    const QStringList regions{QStringLiteral("Grand Total"), QStringLiteral("Europe"), QStringLiteral("Asia"), QStringLiteral("France"),
                              QStringLiteral("Germany"), QStringLiteral("Japan"), QStringLiteral("Italy")};
    QStringList allPeriods{QStringLiteral("Grand Total")};
    const HierarchyRef periodsOpened = opened->dimensionByName(QStringLiteral("Time"))->hierarchyAt(1);
    for (int i = 1; i <= periodsOpened->memberCount(); ++i) allPeriods << periodsOpened->memberAt(i)->name();
    for (const QString& r : regions)
        for (const QString& p : allPeriods)
            for (const char* m : {"Sales", "Units"}) known.sums.insert(Known::key(r, p, QLatin1String(m)), expected(r, p, QLatin1String(m)));
    const QString knownFile = folder + QStringLiteral("/known.json");
    ASSERT_TRUE(known.write(knownFile));
    startAgain(knownFile);
}

void JobTest::startedAgain(const QString& knownFile) {
    Known known;
    ASSERT_TRUE(known.read(knownFile)) << knownFile.toStdString();
    home.reset();
    home = std::make_unique<test::FreshHome>(known.home);
    pictures_ = known.pictures;
    const auto expected = [&known](const QString& region, const QString& period, const QString& measure) {
        const auto sum = known.sums.constFind(Known::key(region, period, measure));
        if (sum != known.sums.constEnd()) return *sum;
        ADD_FAILURE() << "the test worked out no sum for " << region.toStdString() << " " << period.toStdString() << " "
                      << measure.toStdString();
        return std::nan("");
    };

    // The cube, the profile and the workbooks are there.
    startProgram();
    EXPECT_EQ(startPrompts.size(), 0);  // no first start again
    picture(QStringLiteral("started-again"));
    for (const auto& [kind, item] : std::vector<std::pair<QStringList, QString>>{
             {{"Va&ntrel", "&Open", "&Cube"}, QStringLiteral("Sales")},
             {{"Va&ntrel", "&Open", "Data &Loading Profile"}, QStringLiteral("Monthly sales")},
             {{"Va&ntrel", "&Open", "&Briefing Book"}, QStringLiteral("Review")},
             {{"Va&ntrel", "&Open", "&PivotTable"}, QStringLiteral("Sales pivot")},
             {{"Va&ntrel", "&Open", "Data &Entry Worksheet"}, QStringLiteral("Sales entry")}}) {
        SCOPED_TRACE(kind.join(u'>').toStdString());
        EXPECT_EQ(openFromStore(kind, false), QStringList{item});
    }
    EXPECT_EQ(newMessages(), QStringList());

    // The pivot table's workbook opened from the list shows the figures it was saved with, from
    // before the data entry's commit; refreshed (Data > Refresh Data on a cell of the table), it
    // shows the restored cube's: every figure the test worked out, the commit's among them. The
    // data entry workbook opens on its sheet with the committed values.
    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "&PivotTable"}, true), QStringList{QStringLiteral("Sales pivot")});
    const auto reopened = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(reopened->PivotTables()->Count(), 1);
    picture(QStringLiteral("pivot-reopened"));
    {
        int before = 0;
        for (const TableFigure& f : tableFigures(reopened))
            if (f.value != expected(f.member, f.period, f.measure)) ++before;
        EXPECT_GT(before, 0) << "the saved table already shows the committed values";
    }
    {
        const sheet::RangeRef table = reopened->PivotTables()->Item(1)->TableRange2();
        ui::input::click(host->grid()->viewport(), cellPoint(table->Row() + table->Rows()->Count() - 1, table->Column() + 1));
    }
    ASSERT_TRUE(clickMenu({"&Data", "&Refresh Data"}));
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_EQ(checkTableSums(reopened, expected), kTableCells);
    {
        // Every figure shows in full: the refreshed table's columns fit it.
        const sheet::RangeRef table = reopened->PivotTables()->Item(1)->TableRange2();
        for (int r = 1; r <= table->Rows()->Count(); ++r)
            for (int c = 1; c <= table->Columns()->Count(); ++c)
                EXPECT_FALSE(table->Cells(r, c)->Text().toString().startsWith(u'#')) << table->Cells(r, c)->Address().toStdString();
    }
    picture(QStringLiteral("pivot-restored-refreshed"));
    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "Data &Entry Worksheet"}, true), QStringList{QStringLiteral("Sales entry")});
    const auto entryAgain = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(entryAgain, nullptr);
    EXPECT_EQ(entryAgain->Name(), QStringLiteral("Data Entry"));
    EXPECT_EQ(entryAgain->Cells(known.salesCell.y(), known.salesCell.x())->Value().toDouble(), 55);
    picture(QStringLiteral("entry-reopened"));
    EXPECT_EQ(newMessages(), QStringList());
}

}  // namespace
}  // namespace vt::host
