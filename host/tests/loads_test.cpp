// Loads and reports as a person makes them in the running program: a formatted report made beside
// the person's own figures, and a report whose labels carry blanks loaded through the report route.

#include "appstore/application_store.h"
#include "model/cube.h"
#include "model/tests/model_builders.h"
#include "outside/report_addin.h"
#include "outside/report_wizard.h"
#include "running_program.h"
#include "sheet/addins.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "testkit/qt_printers.h"
#include "ui/controls/lists.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"

#include <QFile>

namespace vt::host {
namespace {

using ui::testing::Simulator;
using namespace vt::modeltest;

class LoadsTest : public test::RunningProgram {
protected:
    // A cube design of the application: Measures (Sales) and Region (France, Germany).
    void addCubeDesign(const QString& name) {
        auto cube = std::make_shared<Cube>();
        cube->setName(name);
        addTop(addLevel(addHierarchy(addDimension(cube, QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES),
                                     QStringLiteral("Measures")),
                        QStringLiteral("MeasuresLevel")),
               QStringLiteral("Sales"));
        const LevelRef regions = addLevel(addHierarchy(addDimension(cube, QStringLiteral("Region")), QStringLiteral("Region")),
                                          QStringLiteral("Country"));
        for (const QString& country : {QStringLiteral("France"), QStringLiteral("Germany")}) addTop(regions, country);
        const QString file = applicationFile(name + QStringLiteral(".design"));
        cube->Save(file, false);
        applicationStore().addItem(storeFile(), name, file, 1);
        QFile::remove(file);
    }
    outside::frmReportWizard& reportWizard() {
        auto* addIn = dynamic_cast<outside::ReportAddIn*>(app->AddIns()->Item(outside::kReportAddInTitle)->implementation());
        if (!addIn) throw std::logic_error("the report add-in is not installed");
        return addIn->wizard();
    }
    static sheet::WorksheetRef firstSheet(const sheet::WorkbookRef& book) {
        return std::dynamic_pointer_cast<sheet::Worksheet>(book->Worksheets()->Item(1));
    }
    static QStringList sheetNames(const sheet::WorkbookRef& book) {
        QStringList names;
        for (int i = 1; i <= book->Worksheets()->Count(); ++i) names << book->Worksheets()->Item(i)->Name();
        return names;
    }
    QStringList messages() {
        QStringList out;
        for (const ui::Prompt& p : user().prompts(ui::PromptKind::MessageBox)) out << p.text;
        user().clearRecord();
        return out;
    }
    // New > Formatted Report, the cube picked and Finish pressed.
    void makeReport(const QString& cube) {
        ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Formatted Report"}));
        ASSERT_TRUE(reportWizard().visible());
        Simulator wizard(reportWizard());
        wizard.pick(QStringLiteral("lstCubes"), cube);
        wizard.click(QStringLiteral("butFinish"));
    }
};

// The report stand-in lays its report out in the active workbook only when nothing of the person's
// is in it, else in a new workbook; a cube name too long for the marker sheet's name still gives
// a report; a report that cannot be made is told, and leaves nothing behind.
TEST_F(LoadsTest, AFormattedReportNeverTakesThePersonsCellsAndTellsWhatFails) {
    startProgram();
    addCubeDesign(QStringLiteral("Sales"));
    const QString longName = QStringLiteral("Quarterly Regional Plan");  // 23 characters
    addCubeDesign(longName);
    typeCell(1, 1, QStringLiteral("My figures"));
    typeCell(2, 2, QStringLiteral("42"));
    const sheet::WorkbookRef own = app->ActiveWorkbook();

    makeReport(QStringLiteral("Sales"));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(reportWizard().isLoaded());
    EXPECT_EQ(firstSheet(own)->Cells(1, 1)->Value().toString(), "My figures");
    EXPECT_EQ(firstSheet(own)->Cells(2, 2)->Value().toDouble(), 42.0);
    EXPECT_EQ(sheetNames(own).size(), 3);
    const sheet::WorkbookRef report = app->ActiveWorkbook();
    ASSERT_NE(report, own);
    EXPECT_EQ(firstSheet(report)->Cells(1, 1)->Value().toString(), "Sales Report");
    EXPECT_TRUE(sheetNames(report).contains("SalesConnection"));

    // The report is no empty workbook either: the next one goes into a workbook of its own.
    makeReport(longName);
    EXPECT_TRUE(messages().isEmpty());
    const sheet::WorkbookRef second = app->ActiveWorkbook();
    ASSERT_NE(second, report);
    EXPECT_EQ(firstSheet(second)->Cells(3, 2)->Value().toString(), longName);
    EXPECT_TRUE(sheetNames(second).contains("Quarterly Regional PlConnection")) << sheetNames(second).join('|').toStdString();
    EXPECT_EQ(firstSheet(report)->Cells(1, 1)->Value().toString(), "Sales Report");

    // An empty workbook whose structure the person protected cannot take the report's sheets.
    const sheet::WorkbookRef locked = app->Workbooks()->Add();
    locked->Protect(QString(), true);
    const QStringList before = sheetNames(locked);
    user().answerMsgBox(ui::vbOK);
    makeReport(QStringLiteral("Sales"));
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("The report of the cube 'Sales' could not be made:\r\r")) << shown[0].toStdString();
    EXPECT_TRUE(reportWizard().visible());
    EXPECT_EQ(sheetNames(locked), before);
    EXPECT_EQ(firstSheet(locked)->UsedRange()->Count(), 1);
    EXPECT_TRUE(firstSheet(locked)->Cells(1, 1)->Value().toString().isEmpty());
    Simulator(reportWizard()).click(QStringLiteral("butCancel"));
}

}  // namespace
}  // namespace vt::host
