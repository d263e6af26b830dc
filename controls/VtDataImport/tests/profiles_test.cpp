// Data loading profiles: saved from the last step into the store byte for byte, opened again into
// a new wizard, and the profiles the wizard refuses or mends.

#include "import_fixture.h"

#include "profile_text.h"
#include "cube_probe.h"

#include "appstore/application_store.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vt::dataimport::test {
namespace {

class ProfilesTest : public ImportTest {
protected:
    QByteArray storeItem(const QString& name, int type = 2) {
        const QString target = testkit::freshFolder("extract") + "/item";
        if (!applicationStore().extractItem(storePath, name, target, type)) return QByteArray();
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    void putProfile(const QString& name, const QByteArray& bytes) {
        applicationStore().addItem(storePath, name, writeInput("profile.src", bytes), 2);
        QFile::remove(appDir + "/profile.src");
    }
    // Saves the wizard's choices under a name, answering the questions given.
    void save(const QString& name) {
        user().answerInputBox(name);
        user().answerMsgBox(ui::vbOK);
        sim().click("butSave");
    }
    void loadProfile(const QString& name) {
        ui::lateCall(host().VmDataImportCtrl1, QStringLiteral("LoadProfile"), {name});
    }
    QStringList rules() {
        QStringList out;
        for (const relation& r : wizard()->rules()) out << r.input + "|" + r.Type + "|" + r.output + "|" + r.Member;
        return out;
    }
    // A profile of the sales file as the wizard writes it, with changes.
    ProfileInfo salesProfile(const QString& file) {
        ProfileInfo p;
        p.VTC_NAME = "Sales";
        p.IMPORT_FILE = file;
        p.PROVIDER = "MSOLAP.2";
        p.DO_ERROR_LOG = 1;
        p.ERROR_LOG_NAME = appDir + "/Error.log";
        p.DO_AUDIT_LOG = "1";
        p.OVERWRITE_DATA = true;
        p.PROCESS_ALL = 1;
        p.RECORDS_TO_PROCESS = 2;
        p.SEPERATORS = ",";
        p.TEXT_QUALIFIER = "\"";
        p.HEADER_ROW = true;
        p.START_ROW = 1;
        p.inputFields = {"product", "Region", "Sales"};
        p.rules = {{"product", "Product", "Load into", ""}, {"Region", "Region", "Load into", ""}, {"Sales", "Sales", "Load into", ""}};
        return p;
    }
};

const QByteArray kSales = "product,Region,Sales\r\nApples,North,3\r\nPears,South,4\r\n";

TEST_F(ProfilesTest, SavedProfileIsTheWizardsChoicesByteForByteAndOpensAgain) {
    writeInput("sales.csv", kSales);
    toMatchPage("sales.csv");
    next();
    sim().choose("radAppend");
    save("Daily");
    EXPECT_EQ(takeMessages(), QStringList({"Profile 'Daily' has been saved."}));

    ProfileInfo expected = salesProfile(appDir + "/sales.csv");
    expected.OVERWRITE_DATA = false;
    expected.APPEND_DATA = true;
    const QByteArray saved = storeItem("Daily");
    EXPECT_EQ(saved, writeProfile(expected));
    EXPECT_TRUE(saved.startsWith("PROFILE_TYPE=0\r\nVTC_NAME=Sales\r\nIMPORT_FILE=" + (appDir + "/sales.csv").toUtf8() + "\r\n"));
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());

    // A new wizard takes the profile to its last step.
    host().unload();
    captions.clear();
    start();
    loadProfile("Daily");
    EXPECT_EQ(wizard()->step(), 7);
    EXPECT_EQ(captions.last(), "Data Load Wizard (Step 7 of 7)");
    EXPECT_EQ(wizard()->loadedProfile(), "Daily");
    EXPECT_EQ(rules(), QStringList({"product|Load into|Product|", "Region|Load into|Region|", "Sales|Load into|Sales|"}));
    EXPECT_TRUE(ctl<ui::OptionButton>("radAppend")->value());
    EXPECT_TRUE(enabled("butBack"));
    back();
    back();
    EXPECT_EQ(wizard()->step(), 5);
    EXPECT_TRUE(enabled("butBack"));
    back();
    EXPECT_EQ(wizard()->step(), 4);
    EXPECT_FALSE(enabled("butBack"));
    next();
    next();
    next();
    // Saved again under its own name, the item is the same bytes.
    user().answerInputBox("Daily");
    user().answerMsgBox(ui::vbYes);
    user().answerMsgBox(ui::vbOK);
    sim().click("butSave");
    EXPECT_EQ(user().prompts(ui::PromptKind::InputBox).at(0).defaultText, "Daily");
    EXPECT_EQ(storeItem("Daily"), saved);
    EXPECT_EQ(wizard()->freezeCount(), 0);
    EXPECT_EQ(wizard()->hourglassCount(), 0);
}

TEST_F(ProfilesTest, AnExistingNameIsOnlyReplacedWhenTheUserSaysSo) {
    writeInput("sales.csv", kSales);
    putProfile("Daily", "PROFILE_TYPE=0\r\nVTC_NAME=Old\r\n");
    toMatchPage("sales.csv");
    next();
    user().answerInputBox("DAILY");
    user().answerMsgBox(ui::vbNo);
    sim().click("butSave");
    EXPECT_EQ(takeMessages(), QStringList({"The profile 'DAILY' already exists. Do you want to overwrite?"}));
    EXPECT_EQ(storeItem("Daily"), "PROFILE_TYPE=0\r\nVTC_NAME=Old\r\n");
    user().cancelDialog();
    sim().click("butSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    for (const char* refused : {"../Daily", "a/b", "C:x", ".."}) {
        user().answerInputBox(QString::fromLatin1(refused));
        user().answerMsgBox(ui::vbOK);
        sim().click("butSave");
        const QStringList shown = takeMessages();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().startsWith("The name '" + QString::fromLatin1(refused) + "' cannot be used for a profile."));
    }
    EXPECT_EQ(applicationStore().itemCount(storePath, 2), 1);
    EXPECT_EQ(wizard()->loadedProfile(), "");
}

TEST_F(ProfilesTest, ProfilesThatCannotBeAppliedLeaveTheWizardAndTheStoreAsTheyWere) {
    const QString file = writeInput("sales.csv", kSales);
    ProfileInfo noCube = salesProfile(file);
    noCube.VTC_NAME = "Budget";
    ProfileInfo noFile = salesProfile(appDir + "/moved.csv");
    ProfileInfo pathCube = salesProfile(file);
    pathCube.VTC_NAME = "../Sales";
    // One dimension given twice: by a field and a default member, or by two default members.
    ProfileInfo twice = salesProfile(file);
    twice.rules << relation{"", "Region", "Default to", "South"};
    ProfileInfo twoDefaults = salesProfile(file);
    twoDefaults.rules = {{"product", "Product", "Load into", ""}, {"Sales", "Sales", "Load into", ""},
                         {"", "Region", "Default to", "North"}, {"", "region", "Default to", "South"}};
    putProfile("twice", writeProfile(twice));
    putProfile("twodefaults", writeProfile(twoDefaults));
    putProfile("notaprofile", "VTC_NAME=Sales\r\nPROFILE_TYPE=0\r\n");
    putProfile("damaged", "PROFILE_TYPE=0\r\nHEADER_ROW=perhaps\r\n");
    putProfile("cut", writeProfile(salesProfile(file)).chopped(30));
    putProfile("nocube", writeProfile(noCube));
    putProfile("nofile", writeProfile(noFile));
    putProfile("pathcube", writeProfile(pathCube));
    const QString twiceAdvice = "\r\rNothing has been applied. Please open the data file, give each dimension and measure one "
                                "rule and save the profile again.";
    struct Case {
        const char* profile;
        QString message;
    };
    const Case cases[] = {
        {"notaprofile", "The profile can't be read or is invalid."},
        {"damaged", "The profile can't be read or is invalid."},
        {"cut", "The profile can't be read or is invalid."},
        {"absent", "The profile can't be read or is invalid."},
        {"nocube", "The cube 'Budget' no longer exists"},
        {"pathcube", "The cube '../Sales' no longer exists"},
        {"nofile", "Could not find the import file for this cube :  \r\r" + appDir + "/moved.csv"},
        {"twice", "The profile 'twice' gives 'Region': the field 'Region' and the default member 'South'." + twiceAdvice},
        {"twodefaults",
         "The profile 'twodefaults' gives 'Region': the default member 'North' and the default member 'South'." + twiceAdvice},
    };
    QList<QByteArray> before;
    for (const char* name : {"notaprofile", "damaged", "cut", "nocube", "nofile", "pathcube", "twice", "twodefaults"})
        before << storeItem(name);
    start();
    for (const Case& c : cases) {
        user().answerMsgBox(ui::vbOK);
        loadProfile(QString::fromLatin1(c.profile));
        EXPECT_EQ(takeMessages(), QStringList({c.message})) << c.profile;
        EXPECT_EQ(wizard()->step(), 1) << c.profile;
        EXPECT_EQ(wizard()->hourglassCount(), 0);
    }
    QList<QByteArray> after;
    for (const char* name : {"notaprofile", "damaged", "cut", "nocube", "nofile", "pathcube", "twice", "twodefaults"})
        after << storeItem(name);
    EXPECT_EQ(after, before);
    EXPECT_EQ(applicationStore().itemCount(storePath, 2), 8);

    // A report profile is read and passed over without a word.
    ProfileInfo report = salesProfile(file);
    report.PROFILE_TYPE = 1;
    putProfile("report", writeProfile(report));
    loadProfile("report");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(wizard()->step(), 1);

    // The wizard is still usable.
    next();
    EXPECT_EQ(wizard()->step(), 2);
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());
}

TEST_F(ProfilesTest, AppliedProfileKeepsItsFormatAndTellsOfRulesThatNoLongerFit) {
    // The first line reads as field names, but the profile says the file has no header line.
    const QString file = writeInput("plain.txt", "Apples\tNorth\t3|x#y\r\nPears\tSouth\t4|z#w\r\n");
    ProfileInfo p = salesProfile(file);
    p.HEADER_ROW = false;
    p.SEPERATORS = "\t|#";
    p.START_ROW = 0;
    p.ERROR_LOG_NAME = storePath;  // the store itself is never a log
    p.inputFields = {"Field 1", "Field 2", "Field 3", "Field 4", "Field 5"};
    p.rules = {{"Field 1", "Product", "Load into", ""},
               {"Field 2", "Region", "Load into", ""},
               {"Field 3", "Sales", "Load into", ""},
               {"Field 4", "Colour", "Load into", ""},
               {"", "Channel", "Default to", "Web"}};
    putProfile("Plain", writeProfile(p));
    start();
    user().answerMsgBox(ui::vbOK);
    loadProfile("Plain");
    EXPECT_EQ(takeMessages(),
              QStringList({"The profile 'Plain' has rules for fields or dimensions that no longer exist. These rules were "
                           "left out:\r\rField 4 -> Colour\rChannel (default Web)"}));
    EXPECT_EQ(wizard()->step(), 7);
    EXPECT_FALSE(wizard()->hasHeaderRow());
    EXPECT_EQ(wizard()->firstRow(), 1);
    EXPECT_EQ(wizard()->separatorText(), "\t|#");
    EXPECT_EQ(wizard()->errorLog(), appDir + "/Error.log");
    EXPECT_EQ(rules(), QStringList({"Field 1|Load into|Product|", "Field 2|Load into|Region|", "Field 3|Load into|Sales|"}));
    EXPECT_TRUE(enabled("butBack"));
    back();
    back();
    EXPECT_EQ(ctl<ui::CheckBox>("chkTab")->value(), 1);
    EXPECT_EQ(ctl<ui::CheckBox>("chkOther")->value(), 1);
    EXPECT_EQ(ctl<ui::TextBox>("edtOther")->text(), "|#");
    EXPECT_EQ(ctl<ui::CheckBox>("chkHeaderLine")->value(), 0);
}

TEST_F(ProfilesTest, AFileWhoseQualifierNeverClosesOpensOnTheFormatStep) {
    const QString file = writeInput("open.csv", "product,Region,Sales\r\nApples,\"North,3\r\nPears,South,4\r\n");
    putProfile("Open", writeProfile(salesProfile(file)));
    start();
    user().answerMsgBox(ui::vbOK);
    loadProfile("Open");
    const QStringList shown = takeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith("Line 2 of the input file opens a text qualifier")) << shown.first().toStdString();
    EXPECT_EQ(wizard()->step(), 5);
    EXPECT_EQ(captions.last(), "Data Load Wizard (Step 5 of 7)");
    sim().pick("cmbTextQual", "'");
    next();
    EXPECT_EQ(wizard()->step(), 6);
    EXPECT_EQ(rules(), QStringList({"product|Load into|Product|", "Region|Load into|Region|", "Sales|Load into|Sales|"}));
}

TEST_F(ProfilesTest, TextsHoldingTheProfilesOwnSeparatorsComeBackEqual) {
    writeInput("a=b.csv", "\"product\r\nname\",Region,Sales\r\nApples,North,3\r\n");
    toMatchPage("a=b.csv");
    sim().drag("lstInputFields", "#1", "lstCubeFields", "#1");
    ASSERT_EQ(wizard()->rules().size(), 3);
    next();
    save("Odd = name");
    const QByteArray saved = storeItem("Odd = name");
    ProfileInfo read;
    ASSERT_EQ(readProfile(saved, read), ProfileRead::Ok);
    EXPECT_EQ(read.IMPORT_FILE, appDir + "/a=b.csv");
    EXPECT_EQ(read.inputFields.first(), "product\r\nname");
    EXPECT_EQ(read.rules.last().input, "product\r\nname");

    host().unload();
    start();
    loadProfile("Odd = name");
    EXPECT_EQ(wizard()->step(), 7);
    EXPECT_EQ(wizard()->rules().last().input, "product\r\nname");
    user().answerInputBox("Odd = name");
    user().answerMsgBox(ui::vbYes);
    user().answerMsgBox(ui::vbOK);
    sim().click("butSave");
    EXPECT_EQ(storeItem("Odd = name"), saved);
}

// A profile names its error log; one outside the application folder (a "..", or a link in the
// folder that leads out) that the user has not chosen in this run of the wizard is not written: the
// run shows it and asks for the file to use. Cancel starts nothing; a file chosen then, or by
// browsing, is written from then on without asking again. A log in the application folder is
// written as before.
TEST_F(ProfilesTest, AnErrorLogOutsideTheApplicationIsWrittenOnlyWhereTheUserChooses) {
    const QString file = writeInput("sales.csv", "product,Region,Sales\r\nApples,North,3\r\nKiwis,North,1\r\n");
    const QString outside = QFileInfo(appDir + "/..").canonicalFilePath();
    ASSERT_TRUE(QFile::link(outside, appDir + "/logs"));
    struct Case {
        const char* name;
        QString log;
        bool asked;
    };
    const Case cases[] = {
        {"climbs out", appDir + "/../evil.log", true},
        {"a link out", appDir + "/logs/linked.log", true},
        {"absolute", outside + "/other.log", true},
        {"inside", appDir + "/Loads.log", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileInfo p = salesProfile(file);
        p.ERROR_LOG_NAME = c.log;
        putProfile("Daily", writeProfile(p));
        start();
        loadProfile("Daily");
        ASSERT_EQ(wizard()->step(), 7);
        const QString written = QFileInfo(c.log).absoluteFilePath();
        QFile::remove(written);
        if (!c.asked) {
            sim().click("butRun");
            EXPECT_TRUE(user().prompts(ui::PromptKind::OpenFile).isEmpty());
            EXPECT_TRUE(takeMessages().isEmpty());
            EXPECT_TRUE(QFileInfo::exists(appDir + "/Loads.log"));
            host().unload();
            continue;
        }
        // Cancel: nothing runs and nothing is written.
        user().answerMsgBox(ui::vbOK);
        user().cancelDialog();
        sim().click("butRun");
        EXPECT_EQ(user().prompts(ui::PromptKind::OpenFile).size(), 1);
        EXPECT_EQ(takeMessages(), QStringList({"The error log file lies outside the application folder :  \r\r" + c.log +
                                               "\r\rPlease select the error log file to use for this data load."}));
        EXPECT_FALSE(QFileInfo::exists(written));
        EXPECT_FALSE(enabled("butFinish"));
        // The same file chosen: the run writes it, and the next run asks no more.
        user().clearRecord();
        user().answerMsgBox(ui::vbOK);
        user().answerFile(c.log);
        sim().click("butRun");
        EXPECT_EQ(takeMessages().size(), 1);
        EXPECT_TRUE(enabled("butFinish"));
        QFile log(written);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().endsWith("Kiwis,North,1\r\nNo member or incorrect member specified for the product field.\r\n"));
        log.close();
        user().clearRecord();
        sim().click("butRun");
        EXPECT_TRUE(user().prompts(ui::PromptKind::OpenFile).isEmpty());
        EXPECT_TRUE(takeMessages().isEmpty());
        QFile::remove(written);
        host().unload();
    }

    // A file chosen by browsing is the user's too.
    ProfileInfo p = salesProfile(file);
    putProfile("Daily", writeProfile(p));
    start();
    loadProfile("Daily");
    user().answerFile(outside + "/browsed.log");
    sim().click("butBrowse");
    sim().click("butRun");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outside + "/browsed.log"));
    QFile::remove(outside + "/browsed.log");
}

// Whatever spelling or link a profile's error log path takes, the decision is made on the file the
// load would really write: a link to a folder outside reached by another letter case, a dangling
// link that would make a file outside, and a folder that is not there are shown and asked about;
// the store, a fact database, a workbook or a database under another name, reached by a trailing
// "/" or "/.", a link or its own name, are never appended to (the profile's log falls back to the
// default one, and a log that becomes such a file later is asked about at the run).
TEST_F(ProfilesTest, ALogIsNeverAppendedToAFileTheApplicationKeepsNorOutsideUnasked) {
    const QString file = writeInput("sales.csv", "product,Region,Sales\r\nApples,North,3\r\nKiwis,North,1\r\n");
    const QString outside = testkit::freshFolder("outside");
    ASSERT_TRUE(QFile::link(outside, appDir + "/Logs"));
    ASSERT_TRUE(QFile::link(outside + "/made.log", appDir + "/dangling.log"));
    ASSERT_TRUE(QFile::link(storePath, appDir + "/store.log"));
    auto book = app->Workbooks()->Add();
    book->SaveAs(appDir + "/Budget.xls");
    book->Close(false);
    QFile::copy(appDir + "/Sales.vtf", appDir + "/facts.log");
    auto bytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QStringList kept = {storePath, appDir + "/Sales.vtf", appDir + "/Budget.xls", appDir + "/facts.log"};
    const QString toDefault;
    struct Case {
        const char* name;
        QString log;
        QString asked;  // the start of the question, or empty when the run writes without one
    };
    const QString outsideAsked = "The error log file lies outside the application folder :  \r\r";
    const Case cases[] = {
        {"a link out, named in another case", appDir + "/logs/case.log", outsideAsked},
        {"a dangling link out", appDir + "/dangling.log", outsideAsked},
        {"a folder that is not there", appDir + "/missing/run.log", "The error log file cannot be created :  \r\r"},
        {"the store with a trailing slash", storePath + "/", toDefault},
        {"the fact database with a trailing dot", appDir + "/Sales.vtf/.", toDefault},
        {"a link to the store", appDir + "/store.log", toDefault},
        {"a workbook", appDir + "/Budget.xls", toDefault},
        {"a database of another name", appDir + "/facts.log", toDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileInfo p = salesProfile(file);
        p.ERROR_LOG_NAME = c.log;
        putProfile("Daily", writeProfile(p));
        QFile::remove(appDir + "/Error.log");
        start();
        loadProfile("Daily");
        ASSERT_EQ(wizard()->step(), 7);
        if (c.asked.isEmpty()) {
            EXPECT_EQ(ctl<ui::TextBox>("edtErrorLog")->text(), appDir + "/Error.log");
            sim().click("butRun");
            EXPECT_TRUE(takeMessages().isEmpty());
            EXPECT_TRUE(bytes(appDir + "/Error.log").endsWith("Kiwis,North,1\r\nNo member or incorrect member specified for the product field.\r\n"));
        } else {
            user().answerMsgBox(ui::vbOK);
            user().cancelDialog();
            sim().click("butRun");
            EXPECT_EQ(takeMessages(), QStringList({c.asked + c.log + "\r\rPlease select the error log file to use for this data load."}));
            EXPECT_FALSE(enabled("butFinish"));
            EXPECT_TRUE(enabled("butBack"));
            EXPECT_TRUE(enabled("butRun"));
        }
        EXPECT_TRUE(QDir(outside).isEmpty());
        host().unload();
    }

    // A log that became a file the application keeps since the profile was opened: asked about.
    putProfile("Daily", writeProfile(salesProfile(file)));
    QFile::remove(appDir + "/Error.log");
    start();
    loadProfile("Daily");
    ASSERT_TRUE(QFile::link(storePath, appDir + "/Error.log"));
    user().answerMsgBox(ui::vbOK);
    user().cancelDialog();
    sim().click("butRun");
    EXPECT_EQ(takeMessages(), QStringList({"The error log file is one of the application's own files :  \r\r" + appDir +
                                           "/Error.log\r\rPlease select the error log file to use for this data load."}));
    // Nor can one be chosen by browsing.
    user().answerFile(appDir + "/facts.log");
    user().answerMsgBox(ui::vbOK);
    user().cancelDialog();
    sim().click("butBrowse");
    EXPECT_EQ(takeMessages(), QStringList({"This file is one of the application's own files and cannot be an error log. "
                                           "Please select a different one."}));
    // No file the application keeps holds a line of a log.
    for (const QString& k : kept) EXPECT_FALSE(bytes(k).contains("Importing data from file error(s)")) << k.toStdString();
}

// A profile whose default member the cube does not have, or whose rules no longer give every
// dimension a member, stops at Execute Data Load before anything is written, naming the rule or the
// dimension; the same profile with a member the cube has loads.
TEST_F(ProfilesTest, RulesThatCannotGiveEveryDimensionItsMemberLoadNothing) {
    const QString file = writeInput("sales.csv", "product,Sales\r\nApples,3\r\n");
    auto facts = [this] {
        QFile f(appDir + "/Sales.vtf");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString advice = "\r\rNothing has been loaded. Please go back to the page that matches the fields and give the "
                           "dimension a field of the input file or a default member.";
    struct Case {
        const char* name;
        RelationList rules;
        QStringList told;
    };
    const Case cases[] = {
        {"a default member the cube does not have",
         {{"product", "Product", "Load into", ""}, {"Sales", "Sales", "Load into", ""}, {"", "Region", "Default to", "Westt"}},
         {"The rule 'Region (default Westt)' names a member that the cube does not have." + advice}},
        {"no rule for a dimension",
         {{"product", "Product", "Load into", ""}, {"Sales", "Sales", "Load into", ""}, {"Area", "Region", "Load into", ""}},
         {"The profile 'Daily' has rules for fields or dimensions that no longer exist. These rules were left out:\r\rArea -> Region",
          "No rule gives a member of the dimension 'Region'." + advice}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileInfo p = salesProfile(file);
        p.inputFields = {"product", "Sales"};
        p.rules = c.rules;
        putProfile("Daily", writeProfile(p));
        const QByteArray before = facts();
        start();
        for (int i = 0; i < c.told.size(); ++i) user().answerMsgBox(ui::vbOK);
        loadProfile("Daily");
        ASSERT_EQ(wizard()->step(), 7);
        sim().click("butRun");
        EXPECT_EQ(takeMessages(), c.told);
        EXPECT_EQ(facts(), before);
        EXPECT_FALSE(enabled("butFinish"));
        EXPECT_TRUE(enabled("butRun"));
        host().unload();
    }

    ProfileInfo p = salesProfile(file);
    p.inputFields = {"product", "Sales"};
    p.rules = {{"product", "Product", "Load into", ""}, {"Sales", "Sales", "Load into", ""}, {"", "Region", "Default to", "South"}};
    putProfile("Daily", writeProfile(p));
    start();
    loadProfile("Daily");
    sim().click("butRun");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_TRUE(enabled("butFinish"));
    EXPECT_EQ(cubeValue(appDir + "/Sales.cub", "Sales", "Apples", "South"), 3.0);
}

}  // namespace
}  // namespace vt::dataimport::test
