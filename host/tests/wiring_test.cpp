// The program as a person runs it: the host window with the real add-in and every library of the
// host's list, started by the program's own wiring on a fresh home. Every item of the add-in menu
// is clicked in the window's menu bar: it opens its tool, or, where the tool's library is not
// registered, tells the user that it is not installed. A failure inside the cube model reaches the
// error report, whose Close starts the installed restarter, which closes the host. The real
// program's first start installs a restarter that closes the running program.

#include "addin/frm_about.h"
#include "addin/frm_briefing_book.h"
#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_data_loading_profile.h"
#include "addin/frm_open.h"
#include "addin/frm_organize.h"
#include "addin/frm_pivot_report.h"
#include "addin/frm_preferences.h"
#include "addin/frm_velmora_model.h"
#include "addin/shell_context.h"
#include "addin/wizard_host.h"
#include "appstore/application_store.h"
#include "common/error_report.h"
#include "common/frm_error_hand.h"
#include "common/registry.h"
#include "controls/VtHelp/help_launch.h"
#include "host/installation.h"
#include "host/program.h"
#include "host/testing/running_program.h"
#include "model/cube.h"
#include "outside/report_addin.h"
#include "registry/registry.h"
#include "runtime/error.h"
#include "sheet/addins.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/workbook.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/listview.h"
#include "ui/desktop.h"
#include "ui/event.h"
#include "ui/factory.h"
#include "ui/msgbox.h"
#include "ui/testing/menus.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "ui/testing/desktop_double.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QThread>
#include <functional>

namespace vt::host {
namespace {

using test::FreshHome;
using test::pumpUntil;
using ui::testing::Simulator;
using vtmain::HostedTool;

const QString kDefaults = QStringLiteral("Software\\Vantrel\\Defaults");

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WiringTest : public test::RunningProgram {
protected:
    void addStoreItem(const QString& name, int32_t type, const QByteArray& content) {
        const QString source = applicationFile(QStringLiteral("item.src"));
        writeFile(source, content);
        applicationStore().addItem(storeFile(), name, source, type);
        QFile::remove(source);
    }
    // A workbook saved in the application folder, named by a pointer item of the store.
    QString addWorkbookPointer(const QString& name, int32_t type) {
        const QString path = applicationFile(name + QStringLiteral(".xls"));
        auto book = app->Workbooks()->Add();
        book->SaveAs(path);
        book->Close(false);
        addStoreItem(name, type, (path + QStringLiteral("\r\n")).toUtf8());
        return path;
    }
    void addCube(const QString& name) {
        auto cube = std::make_shared<Cube>();
        cube->setName(name);
        const QString file = applicationFile(QStringLiteral("cube.vtc"));
        cube->Save(file, false);
        addStoreItem(name, vtmain::FTYPE_MODELS, readFile(file));
        QFile::remove(file);
    }

    // The rows of the open dialog's store item list.
    static QStringList listedItems(ui::Form& dialog) {
        QStringList rows;
        auto* list = Simulator(dialog).as<ui::ListView>(QStringLiteral("lstStore"));
        for (int i = 1; i <= list->listItems().count(); ++i) rows << list->listItems().item(i)->text();
        return rows;
    }
    // Whenever the open dialog shows: the items it lists are noted, and the named one is opened
    // (an empty name cancels).
    void openFromDialog(const QString& item) {
        user().clearModalHandlers();
        user().onModal(QStringLiteral("frmOpen"), [this, item](ui::Form& dialog) {
            listed = listedItems(dialog);
            Simulator sim(dialog);
            const int row = static_cast<int>(listed.indexOf(item));
            if (row < 0) {
                sim.click(QStringLiteral("butCancel"));
                return;
            }
            sim.clickItem(QStringLiteral("lstStore"), QStringLiteral("#%1").arg(row + 1));
            sim.click(QStringLiteral("butOpen"));
        });
    }

    std::shared_ptr<outside::ReportAddIn> reportAddIn() {
        auto entry = app->AddIns()->Item(outside::kReportAddInTitle);
        auto* impl = dynamic_cast<outside::ReportAddIn*>(entry->implementation());
        return impl ? std::shared_ptr<outside::ReportAddIn>(entry, impl) : nullptr;
    }

    template <class F>
    static F& form() {
        return ui::forms(vtmain::deliverable()).get<F>();
    }
    // A wizard host form that is shown, holding its control.
    template <class F>
    static bool showsItsTool() {
        ui::FormSet& set = ui::forms(vtmain::deliverable());
        return set.has<F>() && set.get<F>().visible() && set.get<F>().hostedControl() != nullptr;
    }

    template <class F>
    static void expectShowsItsTool() {
        EXPECT_TRUE(showsItsTool<F>());
    }

    QStringList listed;
};

// One item of the add-in menu: the libraries its command needs, in the order it asks for them,
// and the check that it opened its tool when they are all there (the loop scripts the person's
// answers before the click and closes the add-in's forms after it).
struct MenuItem {
    QStringList captions;
    std::vector<HostedTool> tools;
    std::function<void()> opensItsTool;
};

TEST_F(WiringTest, EveryMenuItemOpensItsToolOrSaysItIsNotInstalled) {
    startProgram();
    ASSERT_TRUE(vtmain::shell().menusObject) << "the add-in is not connected";
    ASSERT_TRUE(QFileInfo::exists(storeFile()));
    // The report add-in's timer object is there to be created by its ProgID.
    EXPECT_TRUE(ui::createObject(QStringLiteral("VtQuillfoldDLL.VtQuillfoldD")));

    // A real store with items of each kind, the workbooks of the pointers beside it.
    addCube(QStringLiteral("Sales"));
    addCube(QStringLiteral("Budget"));
    const QString dataEntryBook = addWorkbookPointer(QStringLiteral("Budget entry"), vtmain::FTYPE_DATA_ENTRY);
    const QString pivotBook = addWorkbookPointer(QStringLiteral("Sales by region"), vtmain::FTYPE_PIVOT_TABLES);
    const QString reportBook = addWorkbookPointer(QStringLiteral("Monthly report"), vtmain::FTYPE_REPORTS);
    addStoreItem(QStringLiteral("Sales load"), vtmain::FTYPE_DATA_LOADING, "profile");
    const QString book = applicationFile(QStringLiteral("Board.bbk"));
    writeFile(book, "briefing book");
    addStoreItem(QStringLiteral("Board"), vtmain::FTYPE_BRIEFING_BOOKS, (book + QStringLiteral("\r\n")).toUtf8());

    // What an Open command lists and opens: the store's items of its kind, and the one chosen.
    auto expectListed = [this](const QStringList& items) {
        QStringList sorted = listed;
        sorted.sort();
        QStringList expected = items;
        expected.sort();
        EXPECT_EQ(sorted, expected);
    };
    const QString helpFolder = setup.installedDir + QStringLiteral("/Help");
    auto opensHelp = [this, helpFolder](QString file, QString page) {
        return [this, helpFolder, file, page] {
            ASSERT_FALSE(ui::desktopCallLog().isEmpty());
            EXPECT_EQ(QDir::cleanPath(ui::desktopCallLog().last().path), QDir::cleanPath(helpFolder + u'/' + file));
            EXPECT_TRUE(QFileInfo(helpFolder + u'/' + page).isFile()) << page.toStdString();
            EXPECT_TRUE(user().record().isEmpty());
        };
    };

    const std::vector<MenuItem> items = {
        {{"&New", "&Cube"}, {vtmain::kCubeWizard}, expectShowsItsTool<vtmain::frmVelmoraModel>},
        {{"&New", "Data &Entry Worksheet"}, {vtmain::kDataEntryWizard}, expectShowsItsTool<vtmain::frmDataEntrySheet>},
        {{"&New", "Data &Loading Profile"}, {vtmain::kDataLoadWizard}, expectShowsItsTool<vtmain::frmDataLoadingProfile>},
        {{"&New", "&PivotTable"}, {vtmain::kPivotTableWizard}, expectShowsItsTool<vtmain::frmPivotReport>},
        {{"&New", "&Formatted Report"}, {}, [this] {
             // The report add-in the installation lists starts its report wizard.
             auto report = reportAddIn();
             ASSERT_TRUE(report);
             EXPECT_EQ(report->selectedApp(), storeFile());
             EXPECT_TRUE(user().record().isEmpty());
             // Its wizard offers the application's cubes; the person closes it again.
             outside::frmReportWizard& wizard = report->wizard();
             ASSERT_TRUE(wizard.visible());
             EXPECT_EQ(wizard.lstCubes->listCount(), 2);
             Simulator(wizard).click(QStringLiteral("butCancel"));
             EXPECT_FALSE(wizard.isLoaded());
         }},
        {{"&New", "&Briefing Book"}, {vtmain::kBriefingBookWizard}, expectShowsItsTool<vtmain::frmBriefingBook>},
        {{"&Open", "&Cube"}, {vtmain::kCubeWizard, vtmain::kStoreItemList}, [&] {
             expectListed({QStringLiteral("Sales"), QStringLiteral("Budget")});
             EXPECT_TRUE(showsItsTool<vtmain::frmVelmoraModel>());
         }},
        {{"&Open", "Data &Entry Worksheet"}, {vtmain::kStoreItemList}, [&] {
             expectListed({QStringLiteral("Budget entry")});
             EXPECT_EQ(app->ActiveWorkbook()->FullName(), dataEntryBook);
         }},
        // The profile and the briefing book here are no real ones: their dialogs are only looked at.
        {{"&Open", "Data &Loading Profile"}, {vtmain::kDataLoadWizard, vtmain::kStoreItemList}, [&] {
             expectListed({QStringLiteral("Sales load")});
         }},
        {{"&Open", "&PivotTable"}, {vtmain::kStoreItemList}, [&] {
             expectListed({QStringLiteral("Sales by region")});
             EXPECT_EQ(app->ActiveWorkbook()->FullName(), pivotBook);
         }},
        {{"&Open", "&Formatted Report"}, {vtmain::kStoreItemList}, [&] {
             expectListed({QStringLiteral("Monthly report")});
             EXPECT_EQ(app->ActiveWorkbook()->FullName(), reportBook);
             auto report = reportAddIn();
             ASSERT_TRUE(report);
             EXPECT_EQ(report->selectedApp(), storeFile());
         }},
        {{"&Open", "&Briefing Book"}, {vtmain::kBriefingBookWizard, vtmain::kStoreItemList}, [&] {
             expectListed({QStringLiteral("Board")});
         }},
        {{"Organi&ze"}, {vtmain::kApplicationOrganizer}, [&] { EXPECT_EQ(listed, QStringList({"frmOrganize"})); }},
        {{"Op&tions"}, {}, [&] { EXPECT_EQ(listed, QStringList({"frmPreferences"})); }},
        {{"&Quick Start Guide"}, {}, opensHelp(QStringLiteral("Vt Tutorials.chm"), QStringLiteral("Vt Tutorials/quickstart.html"))},
        {{"&Help", "&Contents"}, {}, opensHelp(QStringLiteral("VtHelp.chm"), QStringLiteral("VtHelp/contents.html"))},
        {{"&Help", "&Tutorials"}, {}, opensHelp(QStringLiteral("Vt Tutorials.chm"), QStringLiteral("Vt Tutorials/tutorials.html"))},
        {{"&Help", "&About"}, {}, [] { EXPECT_TRUE(form<vtmain::frmAbout>().visible()); }},
    };
    // The item each Open command opens from its dialog (none: the dialog is cancelled).
    const QMap<QString, QString> chosen = {{"&Cube", "Sales"},
                                           {"Data &Entry Worksheet", "Budget entry"},
                                           {"&PivotTable", "Sales by region"},
                                           {"&Formatted Report", "Monthly report"}};
    // The modal forms that Organize and Options show are seen, then closed.
    auto closeModal = [this](const QString& name, const QString& button) {
        user().onModal(name, [this, name, button](ui::Form& f) {
            listed = {name};
            if (auto* hosted = dynamic_cast<vtmain::WizardHostForm*>(&f)) EXPECT_TRUE(hosted->hostedControl());
            Simulator(f).click(button);
        });
    };

    int opened = 0, missing = 0;
    for (const MenuItem& item : items) {
        SCOPED_TRACE(item.captions.join(QStringLiteral(" > ")).toStdString());
        listed.clear();
        user().clearRecord();
        user().clearModalHandlers();
        ui::clearDesktopCallLog();
        if (item.captions.first() == QStringLiteral("&Open")) openFromDialog(chosen.value(item.captions.last()));
        closeModal(QStringLiteral("frmOrganize"), QStringLiteral("butClose"));
        closeModal(QStringLiteral("frmPreferences"), QStringLiteral("butCancel"));
        // A new cube is named before it is designed.
        user().onModal(QStringLiteral("frmCubeName"), [](ui::Form& f) {
            Simulator name(f);
            name.type(QStringLiteral("edtCubeName"), QStringLiteral("Designed"));
            name.click(QStringLiteral("butOK"));
        });

        const HostedTool* absent = nullptr;
        for (const HostedTool& tool : item.tools)
            if (!absent && !vtmain::toolInstalled(tool)) absent = &tool;
        if (absent) user().answerMsgBox(ui::vbOK);

        ASSERT_TRUE(clickMenu(QStringList{QStringLiteral("Va&ntrel")} + item.captions));
        if (absent) {
            ++missing;
            ASSERT_EQ(user().record().size(), 1);
            EXPECT_EQ(user().record()[0].text, QStringLiteral("The %1 is not available: its control library %2 is not installed.")
                                                   .arg(QString::fromLatin1(absent->toolName), QString::fromLatin1(absent->library)));
            EXPECT_TRUE(listed.isEmpty());  // nothing else happened
        } else {
            ++opened;
            item.opensItsTool();
        }
        EXPECT_EQ(vtmain::deliverable().trapCount(), 0);
        ui::forms(vtmain::deliverable()).unloadAll();
        pumpEvents();
    }
    EXPECT_EQ(opened + missing, static_cast<int>(items.size()));
    EXPECT_TRUE(host->actions().lastRefusal().isEmpty()) << host->actions().lastRefusal().toStdString();
}

TEST_F(WiringTest, TheHostsHelpMenuOpensTheHelpOfTheAddInsHelpCommand) {
    startProgram();
    // The add-in's Help > Contents, then the host's own Help menu: the same help, nothing asked.
    QStringList opened;
    for (const QStringList& captions : {QStringList{"Va&ntrel", "&Help", "&Contents"}, QStringList{"&Help", "Vantrel Tessivo &Help"}}) {
        SCOPED_TRACE(captions.join(QStringLiteral(" > ")).toStdString());
        ui::clearDesktopCallLog();
        ASSERT_TRUE(clickMenu(captions));
        ASSERT_EQ(ui::desktopCallLog().size(), 1);
        const ui::DesktopCall& call = ui::desktopCallLog().last();
        opened << QStringLiteral("%1 %2 %3 %4").arg(call.call, QDir::cleanPath(call.path)).arg(call.command).arg(call.data);
        EXPECT_TRUE(user().record().isEmpty());
    }
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], opened[0]);
    EXPECT_TRUE(opened[1].contains(QDir::cleanPath(setup.installedDir + QStringLiteral("/Help/VtHelp.chm")))) << opened[1].toStdString();
}

TEST_F(WiringTest, TheFirstStartTellsWhereTheApplicationFolderIs) {
    startProgram();
    ASSERT_TRUE(setup.created);
    ASSERT_EQ(startPrompts.size(), 1);
    const ui::Prompt& told = startPrompts[0];
    EXPECT_EQ(told.kind, ui::PromptKind::MessageBox);
    EXPECT_EQ(told.title, QStringLiteral("Vantrel Tessivo"));
    // The folder named is the one the add-in keeps the application store in, and it is there.
    const QString storeFolder = QFileInfo(storeFile()).absolutePath();
    EXPECT_TRUE(told.shown.contains(QDir::toNativeSeparators(storeFolder))) << told.shown.toStdString();
    EXPECT_TRUE(QFileInfo(storeFolder).isDir());

    // The next start asks nothing.
    host->closeDiscarding();
    host.reset();
    pumpEvents();
    startProgram();
    EXPECT_FALSE(setup.created);
    EXPECT_TRUE(startPrompts.isEmpty());
}

TEST_F(WiringTest, AFailureInTheCubeModelIsReportedAndTheRestarterClosesTheHost) {
    startProgram();
    ASSERT_TRUE(vtmain::toolInstalled(vtmain::kCubeWizard));
    ASSERT_TRUE(vtmain::toolInstalled(vtmain::kStoreItemList));
    // The restarter and the help are where the add-in, the help panel and the report look for them.
    const QString restarter = setup.installedDir + QStringLiteral("/System/VtRestart");
    ASSERT_TRUE(QFileInfo(restarter).isExecutable());
    // The tutorial the help panel opens, with an opener registered for it.
    EXPECT_TRUE(QFileInfo(help::helpFilePath(help::installationFolder(), QStringLiteral("VantrelTessivo_Tutorial.pdf"))).isFile());
    QString pdfOpener;
    EXPECT_TRUE(help::pdfOpenCommand(pdfOpener));
    Variant installed;
    common::fReadValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("Installed"), QStringLiteral("S"), QString(), installed);
    EXPECT_EQ(QDir::cleanPath(installed.toString()), QDir::cleanPath(setup.installedDir));
    Variant window;
    common::fReadValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("ExcelHnd"), QStringLiteral("D"), 0, window);
    EXPECT_EQ(window.toInt32(), host->handle());

    // A cube item that is no cube archive: loading it fails inside the cube model.
    addStoreItem(QStringLiteral("Broken"), vtmain::FTYPE_MODELS, "this is no cube archive");
    openFromDialog(QStringLiteral("Broken"));
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&Open", "&Cube"}));
    EXPECT_EQ(listed, QStringList({"Broken"}));
    ASSERT_EQ(vtmain::deliverable().trapCount(), 1);
    EXPECT_EQ(vtmain::deliverable().lastTrap()->procedure.contains(QStringLiteral("mnuOpenCube_Click")), true);
    common::frmErrorHand& report = common::errorReportForm(vtmain::deliverable());
    ASSERT_TRUE(report.visible());
    EXPECT_FALSE(form<vtmain::frmVelmoraModel>().visible());

    // Close on the report: the log and the mail file are kept, the restarter starts and closes
    // the host, which asks nothing (no workbook changed) and lets the add-in go.
    Simulator sim(report);
    sim.type(QStringLiteral("edtWhatDoing"), QStringLiteral("Opening the cube Broken"));
    user().answerMsgBox(ui::vbOK);  // where the report file is to be mailed
    sim.click(QStringLiteral("butClose"));
    EXPECT_TRUE(readFile(setup.installedDir + QStringLiteral("/Error Logs/VtError.log")).contains("Opening the cube Broken"));
    EXPECT_FALSE(host->hasClosed());  // the restarter waits a second first
    EXPECT_TRUE(pumpUntil([&] { return host->hasClosed(); }, 30000)) << "the restarter did not close the host";
    EXPECT_EQ(vtmain::shell().menusObject, nullptr);  // the add-in was disconnected
    EXPECT_FALSE(app->Visible());
}

TEST_F(WiringTest, ExitAsksAboutAChangedCubeDesignFirst) {
    startProgram();
    const QString store = storeFile();
    // New Cube "Sales" with its Measures, through the add-in menu and the editor's own button.
    user().onModal(QStringLiteral("frmCubeName"), [](ui::Form& f) {
        Simulator name(f);
        name.type(QStringLiteral("edtCubeName"), QStringLiteral("Sales"));
        name.click(QStringLiteral("butOK"));
    });
    user().onModal(QStringLiteral("frmAddItem"), [](ui::Form& f) {
        Simulator add(f);
        add.click(QStringLiteral("butOK"));
        add.click(QStringLiteral("butClose"));
    });
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "&Cube"}));
    auto& cubeForm = form<vtmain::frmVelmoraModel>();
    ASSERT_TRUE(cubeForm.visible());
    Simulator wizard(cubeForm);
    wizard.switchTab(QStringLiteral("SSTab1"), 1);
    wizard.click(QStringLiteral("butNewDim"));

    // Exit, and Cancel at the question: the program and the design stay.
    const QString question = QStringLiteral("Do you want to save the changes you made to the cube 'Sales'?");
    user().answerMsgBox(ui::vbCancelButton);
    ASSERT_TRUE(clickMenu({"&File", "E&xit"}));
    ASSERT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), 1u);
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox)[0].text, question);
    EXPECT_FALSE(host->hasClosed());
    EXPECT_TRUE(cubeForm.visible());
    EXPECT_TRUE(applicationStore().findItem(store, QStringLiteral("Sales"), vtmain::FTYPE_MODELS).isEmpty());

    // Exit again, and Yes: the design is saved and the program ends.
    user().answerMsgBox(ui::vbYes);
    ASSERT_TRUE(clickMenu({"&File", "E&xit"}));
    ASSERT_EQ(user().prompts(ui::PromptKind::MessageBox).size(), 2u);
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox)[1].text, question);
    EXPECT_TRUE(host->hasClosed());
    EXPECT_EQ(applicationStore().findItem(store, QStringLiteral("Sales"), vtmain::FTYPE_MODELS), QStringLiteral("Sales"));
}

TEST_F(WiringTest, TheProgramInstallsARestarterThatClosesTheRunningProgram) {
    // The real program on a home of its own; the test reads the program's registry.
    const QString programHome = folder + QStringLiteral("/program-home");
    FreshHome sameHome(programHome);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTREL_HOME"), programHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    // The first start tells the person where the application folder is and waits for the answer,
    // which nobody gives on this screen: the first start is a screenshot run, which asks nothing.
    program.start(QStringLiteral(VANTREL_PROGRAM), {QStringLiteral("--screenshot"), folder + QStringLiteral("/first-start.png")});
    ASSERT_TRUE(program.waitForFinished(120000));
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    program.start(QStringLiteral(VANTREL_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(30000));

    // Up when the add-in has named the program's window for the restarter.
    auto namedWindow = [&] {
        reg::closeAllHives();
        Variant handle;
        common::fReadValue(QStringLiteral("HKCU"), kDefaults, QStringLiteral("ExcelHnd"), QStringLiteral("D"), 0, handle);
        return handle.toInt32();
    };
    pumpUntil([&] { return program.state() != QProcess::Running || namedWindow() == static_cast<int32_t>(program.processId()); },
              60000);
    if (program.state() != QProcess::Running || namedWindow() != static_cast<int32_t>(program.processId())) {
        program.kill();
        program.waitForFinished(10000);
        FAIL() << "the program did not start: " << program.readAllStandardError().toStdString();
    }

    QProcess restarter;
    restarter.setProcessEnvironment(env);
    restarter.start(programHome + QStringLiteral("/Installation/System/VtRestart"), {});
    ASSERT_TRUE(restarter.waitForStarted(10000)) << "the first start did not install the restarter";
    const bool closed = program.waitForFinished(30000);
    if (!closed) program.kill();
    EXPECT_TRUE(closed) << "the restarter did not close the program";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    ASSERT_TRUE(restarter.waitForFinished(15000));
    EXPECT_EQ(restarter.exitCode(), 0);
}

TEST_F(WiringTest, InstallingPutsNewAndChangedContentInPlaceAndReportsWhatIsMissing) {
    const QString source = folder + QStringLiteral("/source");
    const QString installed = folder + QStringLiteral("/installed");
    writeFile(source + "/bin/Tool", "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(source + "/bin/Tool", QFile::permissions(source + "/bin/Tool") | QFile::ExeOwner);
    writeFile(source + "/help/Guide/index.html", "first");
    writeFile(source + "/help/Tutorial.pdf", "pdf");
    const std::vector<InstallSource> content = {
        {QStringLiteral("System"), source + "/bin/Tool"},
        {QStringLiteral("Help"), source + "/help"},
    };

    EXPECT_TRUE(installContent(installed, content).isEmpty());
    EXPECT_EQ(readFile(installed + "/System/Tool"), "#!/bin/sh\nexit 0\n");
    EXPECT_TRUE(QFileInfo(installed + "/System/Tool").isExecutable());
    EXPECT_EQ(readFile(installed + "/Help/Guide/index.html"), "first");
    EXPECT_EQ(readFile(installed + "/Help/Tutorial.pdf"), "pdf");

    // A changed source replaces its copy; a file of the installation's own stays; nothing is left
    // half-written beside the targets.
    writeFile(source + "/help/Guide/index.html", "second, longer");
    writeFile(installed + "/Help/Notes.txt", "the user's");
    EXPECT_TRUE(installContent(installed, content).isEmpty());
    EXPECT_EQ(readFile(installed + "/Help/Guide/index.html"), "second, longer");
    EXPECT_EQ(readFile(installed + "/Help/Notes.txt"), "the user's");
    const QStringList leftovers = QDir(installed + "/Help/Guide").entryList(QDir::Files);
    EXPECT_EQ(leftovers, QStringList({"index.html"}));

    const QStringList problems = installContent(installed, {{QStringLiteral("System"), source + "/bin/Gone"}});
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(source + "/bin/Gone"));
}

}  // namespace
}  // namespace vt::host
