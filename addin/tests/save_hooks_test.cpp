// The spreadsheet's Save and Save As taken over by the add-in, the report add-in's start-up entries
// emptied at shutdown, and the report add-in added to the spreadsheet's add-in list.

#include "addin/registry_keys.h"
#include "addin/tests/shell_fixture.h"
#include "appstore/application_store.h"
#include "common/registry.h"
#include "runtime/paths.h"
#include "runtime/tempfiles.h"
#include "sheet/commandbars.h"
#include "sheet/ui/user_prompts.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "runtime/testing/other_program.h"
#include "sheet/testing/event_record.h"
#include "runtime/testing/qt_printers.h"
#include "ui/msgbox.h"

#include <QFile>
#include <optional>
#include <QFileInfo>

namespace vt::vtmain::testing {
namespace {

const QString kOptionsKey = QStringLiteral("Software\\Microsoft\\Office\\9.0\\Excel\\Options");

class SaveHooksTest : public ShellTest {
protected:
    // A new workbook whose first sheet carries a marker name.
    sheet::WorkbookRef workbookWithSheet(const QString& sheetName) {
        auto wb = app->Workbooks()->Add();
        wb->Worksheets()->Item(1)->setName(sheetName);
        return wb;
    }
    int beforeSaveEvents() const {
        int n = 0;
        for (const QString& line : sheet::eventRecord(*app).lines("Application")) n += line.contains("WorkbookBeforeSave");
        return n;
    }
    // The pointer item's content, or "" when there is none.
    QString pointer(const QString& name, int type) {
        const QString target = folder + "/pointer.txt";
        QFile(target).open(QIODevice::WriteOnly);
        if (!applicationStore().extractItem(shell().storeFile, name, target, type)) return QString();
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(SaveHooksTest, SaveOfASavedWorkbookSavesItInPlaceAndFilesIt) {
    connect();
    auto wb = workbookWithSheet("Vantrel Pivot");
    wb->SaveAs(folder + "/Sales.2001.xls");
    sheet::eventRecord(*app).setEnabled(true);
    ASSERT_TRUE(atWindow().clickMenu({"File", "Save"}));
    EXPECT_EQ(beforeSaveEvents(), 1);  // the spreadsheet's own Save did not run as well
    EXPECT_TRUE(user().record().isEmpty());
    EXPECT_EQ(pointer("Sales.2001", 5), wb->FullName() + "\r\n");
    EXPECT_FALSE(shell().ignoreEvents);
}

TEST_F(SaveHooksTest, SaveOfANewWorkbookAsksForItsNameAndFilesItOnlyWhenSaved) {
    connect();
    sheet::eventRecord(*app).setEnabled(true);
    host::testing::WindowUser& person = atWindow();

    workbookWithSheet("Data Entry Details");
    user().answerFile(folder + "/Entry.xls");
    ASSERT_TRUE(person.clickMenu({"File", "Save"}));
    EXPECT_TRUE(QFile::exists(folder + "/Entry.xls"));
    EXPECT_EQ(pointer("Entry", 3), app->ActiveWorkbook()->FullName() + "\r\n");

    auto unsaved = workbookWithSheet("Vantrel Pivot");
    const QString name = unsaved->Name();
    user().cancelDialog();
    ASSERT_TRUE(person.clickMenu({"File", "Save"}));
    EXPECT_TRUE(unsaved->Path().isEmpty());
    EXPECT_EQ(applicationStore().itemCount(shell().storeFile, 5), 0);
    EXPECT_EQ(beforeSaveEvents(), 2);  // each dialog announces its save; the built-in Save never ran

    // Save As asks even for a workbook with a path, and files nothing when cancelled.
    user().cancelDialog();
    ASSERT_TRUE(person.clickMenu({"File", "Save As..."}));
    user().answerFile(folder + "/Pivot.xls");
    ASSERT_TRUE(person.clickMenu({"File", "Save As..."}));
    EXPECT_EQ(pointer("Pivot", 5), folder + "/Pivot.xls\r\n");
    EXPECT_EQ(user().prompts(ui::PromptKind::SaveFile).size(), 4);
}

// A workbook that belongs to no application (read from a text file, saved in another folder, or
// never saved) is offered the application folder under its own name; one saved there keeps it.
TEST_F(SaveHooksTest, SaveAsOffersTheApplicationFolderToAWorkbookOfNoApplication) {
    connect();
    host::testing::WindowUser& person = atWindow();
    const QString application = parentFolder(shell().storeFile);
    {
        QFile csv(folder + "/rentals.csv");
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("Station,Rentals\r\nQuay,12\r\n");
    }
    user().answerFile(folder + "/rentals.csv");
    ASSERT_TRUE(person.clickMenu({"File", "Open..."}));
    ASSERT_EQ(app->ActiveWorkbook()->Name(), QStringLiteral("rentals.csv"));
    const QString saved = application + "/rentals.xls";
    user().answerFile(saved);
    ASSERT_TRUE(person.clickMenu({"File", "Save As..."}));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(app->ActiveWorkbook()->FullName(), QFileInfo(saved).absoluteFilePath());

    workbookWithSheet("Vantrel Pivot")->SaveAs(folder + "/Elsewhere.xls");
    user().cancelDialog();
    ASSERT_TRUE(person.clickMenu({"File", "Save As..."}));
    const QString fresh = workbookWithSheet("Data Entry Details")->Name();
    user().cancelDialog();
    ASSERT_TRUE(person.clickMenu({"File", "Save"}));
    // Back in the workbook saved in the application folder: its own name is offered again.
    ASSERT_TRUE(person.switchWorkbook(QStringLiteral("rentals.xls")));
    user().cancelDialog();
    ASSERT_TRUE(person.clickMenu({"File", "Save As..."}));

    QStringList offered;
    for (const ui::Prompt& p : user().prompts(ui::PromptKind::SaveFile)) offered << p.fileName;
    EXPECT_EQ(offered, QStringList({saved, application + "/Elsewhere.xls", application + "/" + fresh + ".xls", "rentals.xls"}));
}

TEST_F(SaveHooksTest, AHostWithOtherMenuCaptionsKeepsItsOwnSave) {
    sheet::ApplicationOptions options;
    options.settingsFile = folder + "/other.json";
    options.templatesPath = templatesDir;
    options.builtInCaptions = {{"&File", "&Datei"}};
    app = sheet::Application::create(options);
    app->setPrompts(&sheet::userPrompts());
    connect();
    EXPECT_FALSE(menus->xlSave);
    EXPECT_FALSE(menus->xlSaveAs);
    auto wb = workbookWithSheet("Vantrel Pivot");
    wb->SaveAs(folder + "/Other.xls");
    sheet::eventRecord(*app).setEnabled(true);
    ASSERT_TRUE(atWindow().clickMenu({"Datei", "Save"}));
    EXPECT_EQ(beforeSaveEvents(), 1);
    EXPECT_EQ(applicationStore().itemCount(shell().storeFile, 5), 0);
}

TEST_F(SaveHooksTest, AFailedSaveLeavesTheSpreadsheetsOwnCommandToRunAndTheEventsOn) {
    connect();
    auto wb = workbookWithSheet("Vantrel Pivot");
    wb->SaveAs(folder + "/Held.xls");
    std::optional<testkit::OtherProgramHold> other(std::in_place, wb->FullName());
    expectedTraps = 1;
    sheet::eventRecord(*app).setEnabled(true);
    // The add-in's save fails; the spreadsheet's own Save runs after it and says why it cannot save.
    user().answerMsgBox(ui::vbOK);
    ASSERT_TRUE(atWindow().clickMenu({"File", "Save"}));
    ASSERT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), 1u);
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox)[0].text, "'" + wb->FullName() + "' is in use and cannot be written.");
    EXPECT_FALSE(shell().ignoreEvents);
    EXPECT_EQ(deliverable().lastTrap()->procedure,
              "Private Sub xlSave_Click(ByVal Ctrl As Office.CommandBarButton, CancelDefault As Boolean)");
    other.reset();
}

TEST_F(SaveHooksTest, TheReportAddInsStartUpEntriesAreEmptiedOnlyWhenLoadedOnDemand) {
    connect();
    const QString report = installDir + "/System/VtQuillfold.xla";
    const struct {
        const char* name;
        QString value;
        QString emptied;  // the value after the shutdown with ReportOnDemand set
    } entries[] = {
        {"OPEN", "\"" + report + "\"", ""},
        {"OPEN1", "\"/other/Other.xla\"", "\"/other/Other.xla\""},
        {"OPEN2", report, ""},                                       // without quotes
        {"OPEN3", "\"/old/vtquillfold.xla\"", ""},                   // small letters
        {"open4", "\"" + report + "\"", "\"" + report + "\""},       // not an "OPEN" name
        {"Other", "\"" + report + "\"", "\"" + report + "\""},
    };
    for (const auto& e : entries) common::fWriteValue("HKCU", kOptionsKey, e.name, "S", e.value);

    menus->uninstallAddin();  // ReportOnDemand missing: left alone
    for (const auto& e : entries) EXPECT_EQ(userValue(kOptionsKey, e.name).toString(), e.value) << e.name;
    common::fWriteValue("HKCU", kPreferencesKey, "ReportOnDemand", "D", 0);
    menus->uninstallAddin();
    for (const auto& e : entries) EXPECT_EQ(userValue(kOptionsKey, e.name).toString(), e.value) << e.name;

    common::fWriteValue("HKCU", kPreferencesKey, "ReportOnDemand", "D", true);
    disconnect();
    for (const auto& e : entries) EXPECT_EQ(userValue(kOptionsKey, e.name).toString(), e.emptied) << e.name;
    Variant kept;
    EXPECT_EQ(common::fReadValue("HKCU", kOptionsKey, "OPEN", "S", Variant(), kept), 0);  // emptied, not deleted

    // A spreadsheet version without an options key: nothing to do, nothing reported.
    app->setVersion("11.0");
    connect();
    menus->uninstallAddin();
}

TEST_F(SaveHooksTest, TheReportAddInIsAddedToTheListWhenItsFileIsInstalled) {
    connect();
    const int before = app->AddIns()->Count();
    QFile::remove(installDir + "/System/VtQuillfold.xla");
    EXPECT_FALSE(menus->addAddin());
    EXPECT_EQ(app->AddIns()->Count(), before);
    EXPECT_TRUE(user().record().isEmpty());

    outside::installReportAddInFile(installDir + "/System");
    EXPECT_TRUE(menus->addAddin());
    ASSERT_EQ(app->AddIns()->Count(), before + 1);
    EXPECT_EQ(app->AddIns()->Item("Vantrel Tessivo")->Name(), "VtQuillfold.xla");
    EXPECT_TRUE(menus->addAddin());  // listed already
    EXPECT_EQ(app->AddIns()->Count(), before + 1);
}

}  // namespace
}  // namespace vt::vtmain::testing
