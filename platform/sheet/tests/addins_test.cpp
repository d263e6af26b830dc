// Add-ins: the list, installing and its start-up entries, macros run by name, and start-up loading.

#include "sheet_fixture.h"

#include "registry/registry.h"
#include "sheet/testing/event_record.h"

#include <QFile>

namespace vt::sheet::testing {

// Gives each test an add-in file, a double registered under that file's name, and empty start-up
// entries. Loading the double adds a button and a command bar and unloading deletes both, so the
// tests can see either from the outside.
class AddInsTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        report = std::make_shared<RecordingAddIn>("Vantrel Tessivo", QStringList{"setSelectedApp", "Vtconnect", "SheetChange"});
        report->onLoad = [](Application& a) {
            a.CommandBars()->Item(1)->Controls()->Add(msoControlButton, std::nullopt, Variant(), std::nullopt, true)
                ->setCaption("&Report");
            a.CommandBars()->Add("Select Background Dimension Member", true);
        };
        report->onUnload = [](Application& a) {
            a.CommandBars()->Item(1)->Controls()->Item("&Report")->Delete();
            a.CommandBars()->Item("Select Background Dimension Member")->Delete();
        };
        app->registerAddInImplementation("VtQuillfold.xla", report);
        path = file("VtQuillfold.xla");
        // The registry is shared by the tests of this process: start from no entries.
        for (const QString& version : {"9.0", "10.0"})
            for (const QString& name : app->startupEntries().names(version)) app->startupEntries().remove(version, name);
    }
    // Creates an empty file. That is enough for Add(), which needs the file to exist but takes the
    // behaviour from the registered double.
    QString file(const QString& name) {
        const QString p = folder + "/" + name;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        return p;
    }
    std::shared_ptr<RecordingAddIn> report;
    QString path;
};

TEST_F(AddInsTest, AddingInstallingAndStartUpEntries) {
    // Two refusals with one number: first a path without a file, then a file for which no
    // implementation is registered.
    EXPECT_EQ(errorNumberOf([&] { app->AddIns()->Add(folder + "/missing.xla"); }), 1004);
    EXPECT_EQ(errorNumberOf([&] { app->AddIns()->Add(file("Unknown.xla")); }), 1004);
    auto a = app->AddIns()->Add(path);
    EXPECT_EQ(app->AddIns()->Add(path), a);
    EXPECT_EQ(str(a->Name()), "VtQuillfold.xla");
    EXPECT_EQ(str(a->Title()), "Vantrel Tessivo");
    EXPECT_EQ(str(a->FullName()), str(path));
    // Items are found by title, ignoring case.
    EXPECT_EQ(app->AddIns()->Item("vantrel tessivo"), a);
    EXPECT_EQ(errorNumberOf([&] { app->AddIns()->Item("Other"); }), 9);
    EXPECT_FALSE(a->Installed());
    EXPECT_EQ(errorNumberOf([&] { app->Run("Vtconnect"); }), 1004);  // not loaded yet
    a->setInstalled(true);
    EXPECT_EQ(report->loads, 1);
    EXPECT_EQ(str(app->CommandBars()->Item(1)->Controls()->Item("Report")->Caption()), "&Report");
    auto& entries = app->startupEntries();
    EXPECT_EQ(entries.names("9.0"), QStringList({"OPEN"}));
    reg::Key key;  // where the add-in's own code reads them
    ASSERT_EQ(reg::openKey(reg::Root::CurrentUser, "Software\\Microsoft\\Office\\9.0\\Excel\\Options", reg::KeyRead, key),
              reg::Success);
    // The entry holds the path in double quotes.
    EXPECT_EQ(str(entries.value("9.0", "OPEN")), "\"" + str(path) + "\"");
    app->Run("setSelectedApp", {Variant("Sales")});
    EXPECT_EQ(report->calls(), QStringList({"setSelectedApp(Sales)"}));
    // A missing macro and a failing one both end in 1004, so the number alone does not tell them
    // apart.
    report->setMissing("Vtconnect");
    EXPECT_EQ(errorNumberOf([&] { app->Run("Vtconnect"); }), 1004);
    report->setFailing("SheetChange");
    EXPECT_EQ(errorNumberOf([&] { app->Run("SheetChange"); }), 1004);
    // Uninstalling undoes it all: the start-up entry and the command bar go, and the macros can no
    // longer be run although the double stays registered.
    a->setInstalled(false);
    EXPECT_EQ(report->unloads, 1);
    EXPECT_TRUE(entries.names("9.0").isEmpty());
    EXPECT_EQ(errorNumberOf([&] { app->CommandBars()->Item("Select Background Dimension Member"); }), 5);
    EXPECT_EQ(errorNumberOf([&] { app->Run("setSelectedApp"); }), 1004);
    // Installing looks for the file again, so an add-in already in the list is refused once its
    // file is gone.
    QFile::remove(path);
    EXPECT_EQ(errorNumberOf([&] { a->setInstalled(true); }), 1004);
}

TEST_F(AddInsTest, TheListAndStartUpEntriesLoadAtTheNextStart) {
    app->AddIns()->Add(path)->setInstalled(true);
    app->startupEntries().setValue("9.0", "OPEN1", "");  // an emptied entry is passed over
    // The same file under a second version, to show that it is still loaded only once at the
    // start.
    app->startupEntries().setValue("10.0", "OPEN", "\"" + path + "\"");
    app->shutdown();
    auto next = Application::create(options);
    next->registerAddInImplementation("VtQuillfold.xla", report);
    EXPECT_EQ(next->AddIns()->Count(), 1);
    // Being listed is not being installed: the new application knows the add-in but loads it only
    // in loadStartupAddIns().
    EXPECT_FALSE(next->AddIns()->Item(1)->Installed());
    next->loadStartupAddIns();
    EXPECT_TRUE(next->AddIns()->Item(1)->Installed());
    // One load from installing in the first application and one from this start.
    EXPECT_EQ(report->loads, 2);
    // These are OPEN and the emptied OPEN1.
    EXPECT_EQ(next->startupEntries().names("9.0").size(), 2);  // loading writes no new entry
    EXPECT_TRUE(sheet::eventRecord(*next).failures().isEmpty());
}

TEST_F(AddInsTest, MacrosNamedWithTheirFile) {
    app->AddIns()->Add(path)->setInstalled(true);
    app->Run("VtQuillfold.xla!Vtconnect");
    // Quotes around the file name make no difference, and the number 1.0 is recorded as 1.
    app->Run("'VtQuillfold.xla'!Vtconnect", {Variant(1.0), Variant("x")});
    EXPECT_EQ(report->calls(), QStringList({"Vtconnect()", "Vtconnect(1, x)"}));
    EXPECT_EQ(errorNumberOf([&] { app->Run("Other.xla!Vtconnect"); }), 1004);
}

}  // namespace vt::sheet::testing
