// The frame of the wizard: the welcome page switch, captions and buttons of both routes, the cube
// page's checks and load, the input file page, Cancel, and the stand-ins of the parts not built.

#include "import_fixture.h"

#include "appstore/application_store.h"
#include "common/registry.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "model/cube.h"
#include "runtime/drives.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/filelists.h"
#include "ui/controls/lists.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace vt::dataimport::test {
namespace {

class FlowTest : public ImportTest {};

TEST_F(FlowTest, WelcomePageFollowsTheRegistrySwitch) {
    start();
    EXPECT_EQ(wizard()->step(), 1);
    // One page at a time: the welcome page hides the cube page's route choice behind it.
    EXPECT_THROW(sim().choose(QStringLiteral("optnFromFile")), std::logic_error);
    EXPECT_EQ(captions, QStringList({"Data Load Wizard (Step 1 of 6)"}));
    EXPECT_FALSE(enabled("butBack"));
    EXPECT_TRUE(enabled("butNext"));
    EXPECT_FALSE(enabled("butFinish"));
    next();
    EXPECT_EQ(wizard()->step(), 2);
    EXPECT_EQ(captions.last(), "Data Load Wizard (Step 2 of 6)");
    EXPECT_TRUE(enabled("butBack"));

    // Ticking the box switches the page off for the next start.
    back();
    sim().tick(QStringLiteral("chkSkip"));
    Variant value;
    common::fReadValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"),
                       QStringLiteral("ShowDataLoadingWizardStep1"), QStringLiteral("S"), QString(), value);
    EXPECT_EQ(value.toString(), "False");
    host().unload();
    captions.clear();
    start();
    EXPECT_EQ(wizard()->step(), 2);
    EXPECT_EQ(captions, QStringList({"Data Load Wizard (Step 2 of 6)"}));
    EXPECT_EQ(ctl<ui::CheckBox>(QStringLiteral("chkSkip"))->value(), 1);
    EXPECT_TRUE(enabled("butBack"));
    back();
    EXPECT_EQ(wizard()->step(), 1);
}

TEST_F(FlowTest, StorePathGivesFolderAndErrorLog) {
    start();
    QObject* w = host().VmDataImportCtrl1;
    struct Case {
        QString store, log;
    };
    const Case cases[] = {{"C:\\Apps\\Sales\\Vantrel.VTS", "C:\\Apps\\Sales\\Error.log"},
                          {"Vantrel.VTS", "Error.log"},
                          {storePath, appDir + "/Error.log"}};
    for (const Case& c : cases) {
        ui::lateLet(w, QStringLiteral("SelectedApp"), c.store);
        EXPECT_EQ(wizard()->errorLog(), c.log) << c.store.toStdString();
    }
}

TEST_F(FlowTest, CubePageRefusesMissingChoicesAndFiles) {
    start();
    next();
    QObject* selector = ctl<ui::Control>(QStringLiteral("VmCubeSelectorCtrl1"));
    struct Case {
        QString cube;
        QString removeFile;
        QString message;
    };
    const Case cases[] = {
        {"", "", "Please select an Application cube to import data into"},
        {"/elsewhere/Other.cub", "", "Please select an Application cube to import data into"},
        {"Sales", "Sales.cub", "Could not find the 'cub' file for this cube :  \r\r" + appDir + "/Sales.cub"},
        {"Sales", "Sales.vtf", "Could not find the 'vtf' file for this cube :  \r\r" + appDir + "/Sales.vtf"},
    };
    for (const Case& c : cases) {
        installSalesCube(storePath);
        if (!c.removeFile.isEmpty()) QFile::remove(appDir + "/" + c.removeFile);
        ui::lateLet(selector, QStringLiteral("cubeName"), c.cube);
        user().answerMsgBox(ui::vbOK);
        next();
        EXPECT_EQ(takeMessages(), QStringList({c.message})) << c.cube.toStdString();
        EXPECT_EQ(wizard()->step(), 2);
        EXPECT_EQ(wizard()->cubeName(), "");
    }
}

TEST_F(FlowTest, CubeIsLoadedOnceAndAFailedLoadIsTriedAgain) {
    // A cube whose files are there but whose definition cannot be read from the store: the load
    // is refused and nothing of it stays.
    installSalesCube(storePath, QStringLiteral("Ghost"), false);
    start();
    next();
    ui::lateLet(ctl<ui::Control>(QStringLiteral("VmCubeSelectorCtrl1")), QStringLiteral("cubeName"), QStringLiteral("Ghost"));
    user().answerMsgBox(ui::vbOK);
    next();
    EXPECT_EQ(takeMessages(), QStringList({"the wizard was unable to load the cube : \r\rGhost"}));
    EXPECT_EQ(wizard()->step(), 2);
    EXPECT_EQ(wizard()->cubeName(), "");
    EXPECT_EQ(wizard()->model(), nullptr);

    // Once the store has it, the same choice loads.
    installSalesCube(storePath, QStringLiteral("Ghost"));
    next();
    EXPECT_EQ(wizard()->step(), 3);
    EXPECT_EQ(wizard()->cubeName(), "Ghost");
    const CubeRef loaded = wizard()->model();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->dimensionCount(), 3);
    EXPECT_EQ(captions.last(), "Data Load Wizard (Step 3 of 6)");

    // Back and Next with the same cube keeps the model.
    back();
    next();
    EXPECT_EQ(wizard()->model(), loaded);
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());
}

TEST_F(FlowTest, FileRouteInputPageChecksTheFile) {
    writeInput(QStringLiteral("b.csv"), "x,y,z\r\n");
    writeInput(QStringLiteral("a.csv"), "a,b,c\r\n1,2,3\r\n");
    writeInput(QStringLiteral("blank.txt"), "   \r\n\r\n  ");
    writeInput(QStringLiteral("empty.txt"), "");
    writeInput(QStringLiteral("tab.txt"), " \r\n\t\r\n");
    toInputPage();
    EXPECT_EQ(captions.last(), "Data Load Wizard (Step 3 of 7)");
    auto* types = ctl<ui::ComboBox>(QStringLiteral("cmbInputFileTypes"));
    ASSERT_EQ(types->listCount(), 3);
    EXPECT_EQ(types->text(), "Comma Seperated Files (*.csv)");
    auto* files = ctl<ui::FileListBox>(QStringLiteral("FileInput"));
    EXPECT_EQ(files->path(), appDir);
    EXPECT_EQ(files->listCount(), 2);
    EXPECT_EQ(files->fileName(), "a.csv");
    sim().pick(QStringLiteral("cmbInputFileTypes"), QStringLiteral("Text Files (*.txt)"));
    EXPECT_EQ(files->listCount(), 3);

    for (const char* name : {"blank.txt", "empty.txt"}) {
        sim().pick(QStringLiteral("FileInput"), QString::fromLatin1(name));
        user().answerMsgBox(ui::vbOK);
        next();
        EXPECT_EQ(takeMessages(), QStringList({"File does not contain any data"})) << name;
        EXPECT_EQ(wizard()->step(), 3);
    }
    sim().pick(QStringLiteral("FileInput"), QStringLiteral("tab.txt"));
    next();
    EXPECT_EQ(wizard()->step(), 4);
    EXPECT_EQ(wizard()->inputFile(), appDir + "/tab.txt");
    EXPECT_EQ(captions.last(), "Data Load Wizard (Step 4 of 7)");
}

TEST_F(FlowTest, ADriveThatCannotBeReadIsRefused) {
    const QString media = testkit::freshFolder(QStringLiteral("media")) + QStringLiteral("/drive");  // no medium in
    testkit::useDrives({media});
    toInputPage();
    auto* drives = ctl<ui::DriveListBox>(QStringLiteral("DriveInput"));
    const QString before = drives->drive();
    user().answerMsgBox(ui::vbOK);
    drives->userPick(static_cast<int>(drives->list().indexOf(media)));
    EXPECT_EQ(takeMessages(), QStringList({"The device cannot be accessed."}));
    EXPECT_EQ(drives->drive(), before);
    EXPECT_EQ(ctl<ui::DirListBox>(QStringLiteral("DirInput"))->path(), appDir);
}

// The folder list shows the path from the drive's root down to the open folder: any folder above
// can be opened, and from there any other, so a file outside the application folder is chosen as a
// person chooses it. The drive list takes the folder list to another drive and back to where the
// person was on the first one.
TEST_F(FlowTest, TheFilePageReachesAnyFolderFromTheDrivesRoot) {
    const QString exports = testkit::freshFolder(QStringLiteral("exports"));
    QFile csv(exports + QStringLiteral("/sales.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("product,Region,Sales\r\nApples,North,3\r\n");
    csv.close();
    const QString media = testkit::freshFolder(QStringLiteral("media"));
    testkit::useDrives({media});
    toInputPage();
    auto* folders = ctl<ui::DirListBox>(QStringLiteral("DirInput"));
    ASSERT_EQ(folders->path(), appDir);
    // From the root down to the application folder, each folder one entry.
    QStringList above;
    for (int i = -folders->pathDepth(); i <= -1; ++i) above << folders->list(i);
    EXPECT_EQ(above.first(), "/");
    EXPECT_EQ(above.last(), appDir);
    EXPECT_EQ(above.size(), appDir.count(QLatin1Char('/')) + 1);

    // Up to the folder both share, then down into the exports.
    const QString shared = QFileInfo(exports).dir().dirName();
    sim().openFolder(QStringLiteral("DirInput"), shared);
    EXPECT_EQ(folders->path(), QFileInfo(exports).absolutePath());
    sim().openFolder(QStringLiteral("DirInput"), QFileInfo(exports).fileName());
    EXPECT_EQ(folders->path(), exports);
    EXPECT_EQ(ctl<ui::FileListBox>(QStringLiteral("FileInput"))->path(), exports);
    // The root itself can be opened.
    const QString current = folders->path();
    sim().openFolder(QStringLiteral("DirInput"), QStringLiteral("/"));
    EXPECT_EQ(folders->path(), "/");
    sim().openFolder(QStringLiteral("DirInput"), QFileInfo(exports).dir().path().section(u'/', 1, 1));
    EXPECT_EQ(folders->path(), "/" + QFileInfo(exports).dir().path().section(u'/', 1, 1));
    EXPECT_NE(folders->path(), current);

    // The drive list: another drive, then the first one again where the person left it.
    sim().pick(QStringLiteral("DriveInput"), media);
    EXPECT_EQ(folders->path(), media);
    EXPECT_EQ(folders->pathDepth(), 1);
    EXPECT_EQ(folders->list(-1), media);
    sim().pick(QStringLiteral("DriveInput"), QStringLiteral("/"));
    EXPECT_EQ(folders->path(), "/" + QFileInfo(exports).dir().path().section(u'/', 1, 1));

    // The exports' file is the input.
    for (const QString& part : QFileInfo(exports).absoluteFilePath().section(u'/', 2).split(u'/'))
        sim().openFolder(QStringLiteral("DirInput"), part);
    ASSERT_EQ(folders->path(), exports);
    sim().pick(QStringLiteral("FileInput"), QStringLiteral("sales.csv"));
    next();
    EXPECT_EQ(wizard()->step(), 4);
    EXPECT_EQ(wizard()->inputFile(), exports + QStringLiteral("/sales.csv"));
}

TEST_F(FlowTest, NoFileChosenKeepsThePage) {
    toInputPage();
    sim().pick(QStringLiteral("cmbInputFileTypes"), QStringLiteral("Text Files (*.txt)"));
    ASSERT_EQ(ctl<ui::FileListBox>(QStringLiteral("FileInput"))->listCount(), 0);
    const int shown = captions.size();
    user().answerMsgBox(ui::vbOK);
    next();
    EXPECT_EQ(takeMessages(), QStringList({"Please select a file to import data from"}));
    EXPECT_EQ(wizard()->step(), 3);
    EXPECT_EQ(captions.size(), shown);
    EXPECT_TRUE(enabled("butNext"));
}

TEST_F(FlowTest, ReportRouteChecksItsRangeBeforeTheScan) {
    start();
    next();
    next();
    EXPECT_EQ(wizard()->step(), 3);
    EXPECT_EQ(wizard()->shownPage(), "fraStepReports(3)");
    // Without a worksheet there is no range.
    EXPECT_EQ(ctl<ui::TextBox>(QStringLiteral("txtReportRange"))->text(), "");
    user().answerMsgBox(ui::vbOK);
    next();
    EXPECT_EQ(takeMessages(), QStringList({"No report range has been selected."}));
    EXPECT_EQ(wizard()->step(), 3);

    // With a report open its used range is proposed; a range without member captions is refused.
    back();
    const sheet::WorkbookRef book = app->Workbooks()->Add();
    const auto sheet = std::dynamic_pointer_cast<sheet::Worksheet>(book->sheetList().first());
    sheet->Range("B2")->setValue(Variant(QStringLiteral("Nowhere")));
    sheet->Range("C3")->setValue(Variant(12.0));
    next();
    EXPECT_EQ(ctl<ui::TextBox>(QStringLiteral("txtReportRange"))->text(), sheet->Name() + "!$B$2:$C$3");
    user().answerMsgBox(ui::vbOK);
    next();
    EXPECT_EQ(takeMessages(), QStringList({"The wizard could not find any cells which correspond to members in the cube."}));
    EXPECT_EQ(wizard()->step(), 3);
    EXPECT_TRUE(app->ScreenUpdating());

    // The route can be changed on the way back.
    back();
    sim().choose(QStringLiteral("optnFromFile"));
    next();
    EXPECT_EQ(wizard()->shownPage(), "fraStep(3)");
}

TEST_F(FlowTest, CancelAndDoCancelEndTheWizardWithFalse) {
    const sheet::WorkbookRef report = app->Workbooks()->Add();
    start();
    next();
    sim().click(QStringLiteral("butCancel"));
    EXPECT_EQ(results, QList<bool>({false}));
    EXPECT_TRUE(report->alive());  // no report work yet: nothing is closed
    EXPECT_EQ(wizard()->freezeCount(), 0);
    EXPECT_EQ(wizard()->hourglassCount(), 0);

    // The report workbook the wizard made is closed without saving, its sheets removed first.
    auto details = std::make_shared<clsReportDetails>();
    const sheet::WorkbookRef made = app->Workbooks()->Add();
    details->ReportWorkbook = made;
    details->InitialSheet = std::dynamic_pointer_cast<sheet::Worksheet>(made->sheetList().last());
    std::dynamic_pointer_cast<sheet::Worksheet>(made->sheetList().first())->Range("A1")->setValue(Variant(1.0));
    ui::lateSet(host().VmDataImportCtrl1, QStringLiteral("repDetails"), Variant(details));
    ui::lateCall(host().VmDataImportCtrl1, QStringLiteral("DoCancel"));
    EXPECT_EQ(results, QList<bool>({false, false}));
    EXPECT_FALSE(made->alive());
    EXPECT_TRUE(report->alive());
    EXPECT_TRUE(app->DisplayAlerts());
    EXPECT_TRUE(app->ScreenUpdating());
}

}  // namespace
}  // namespace vt::dataimport::test
