// Execute Data Load on the file route: lines into "Fact" by the four modes, bad lines to the error
// log with their numbers, the audit trail in the store, the rebuilt local cube, and a load killed
// part way leaving everything as it was.

#include "load_steps.h"

#include "cube_probe.h"

#include "fact_writer.h"
#include "line_parser.h"
#include "rebuild_mark.h"

#include "olap/k_connection.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"
#include "import_private.h"
#include "new_members.h"

#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/member.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/testing/model_builders.h"
#include "cubebuild/cub_file.h"
#include "frm_data_range.h"
#include "frm_view_audit.h"

#include "appstore/application_store.h"
#include "dao/dao.h"
#include "dao/testing/dao_kit.h"
#include "sheet/testing/sheet_kit.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/treeview.h"
#include "runtime/clock.h"
#include "runtime/heldfiles.h"
#include "runtime/tempfiles.h"
#include "runtime/timers.h"
#include "ui/msgbox.h"
#include "runtime/testing/manual_clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThreadPool>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <sys/resource.h>

namespace vt::dataimport {

// Reads the report route's progress.
struct LoadProbe {
    static QStringList reportProgress(VmDataImportCtrl* w) {
        QStringList out;
        for (int i = 1; i <= w->trvProgressReports->nodes().count(); ++i)
            out << w->trvProgressReports->nodes().item(i)->text().section(QStringLiteral(" - "), 0, 0);
        return out;
    }
};

namespace test {
namespace {

using Row = std::vector<Variant>;

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class LoadTest : public LoadSteps {
protected:
    // Rows of "Fact": Product, Region, Sales, Units.
    // "Fact" holds these rows and no other (the built cube starts with a row of its own).
    void seed(const std::vector<Row>& rows) {
        auto db = dao::DBEngine::instance().Workspaces(0).OpenDatabase(fact());
        auto rs = db->OpenRecordset(QStringLiteral("Fact"));
        while (rs->RecordCount() > 0) {
            rs->MoveFirst();
            rs->Delete();
        }
        for (const Row& r : rows) {
            rs->AddNew();
            for (int i = 0; i < 4; ++i)
                rs->setValue(QStringList{"Product", "Region", "Sales", "Units"}.at(i), r[i]);
            rs->Update();
        }
        db->Close();
    }
    // The rows as text, one "Product|Region|Sales|Units" each, Null as "-".
    QStringList rows() { return text(rawRows()); }
    static QStringList text(const std::vector<Row>& rs) {
        QStringList out;
        for (const Row& r : rs) {
            QStringList cells;
            for (const Variant& v : r) cells << (v.isNull() ? QStringLiteral("-") : v.toString());
            out << cells.join(u'|');
        }
        return out;
    }
    std::vector<Row> rawRows() {
        std::vector<Row> out;
        const auto dump = dao::testhooks::dumpTable(fact(), QStringLiteral("Fact"));
        QStringList names;
        for (const auto& f : dump.fields) names << f.name;
        for (const auto& r : dump.rows) {
            Row row;
            for (const char* n : {"Product", "Region", "Sales", "Units"}) row.push_back(r[names.indexOf(QString::fromLatin1(n))]);
            out.push_back(row);
        }
        return out;
    }
    void chooseMode(const char* radio) { sim().choose(QString::fromLatin1(radio)); }
    QStringList progress() {
        auto& nodes = ctl<ui::TreeView>(QStringLiteral("trvProgress"))->nodes();
        QStringList out;
        for (int i = 1; i <= nodes.count(); ++i) out << nodes.item(i)->text();
        return out;
    }
    QStringList progressTail() {
        QStringList p = progress();
        QStringList out;
        for (const QString& t : p) out << t.section(QStringLiteral(" - "), 0, 0);
        return out;
    }
    QString errorLog() {
        QFile f(appDir + QStringLiteral("/Error.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // A copy of the process has none of its threads: the painting's thread pool is emptied before
    // the copy is made, so that the copy starts threads of its own.
    static void settleThreads() { QThreadPool::globalInstance()->waitForDone(); }
    // Runs a load in a program of its own (killed_load_child.cpp) on this application folder, which
    // is killed the moment the load reaches `point`: the file route with this input, or the report
    // route of toReportLoadStep when there is none.
    void killedAt(const QString& point, const QByteArray& input = {}) {
        const QString root = testkit::freshFolder(QStringLiteral("killed-load"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VT_KILLED_LOAD_FOLDER"), appDir);
        env.insert(QStringLiteral("VT_KILLED_LOAD_POINT"), point);
        env.insert(QStringLiteral("VT_KILLED_LOAD_INPUT"), QString::fromUtf8(input));
        env.insert(QStringLiteral("TMPDIR"), root);  // what the killed program leaves goes with the folder
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(VT_KILLED_LOAD_CHILD), {});
        ASSERT_TRUE(child.waitForStarted(10000));
        if (!child.waitForFinished(300000)) child.kill();
        child.waitForFinished(10000);
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit)
            << "the load was not killed at " << point.toStdString() << ":\n" << child.readAll().toStdString();
        QDir(root).removeRecursively();
    }
    // Runs `check` while this process's files cannot grow beyond `bytes`, as on a disk that is
    // full (a write past the limit fails instead of raising its signal); the limit goes when
    // `check` ends. True when it answered true.
    bool withFullDisk(rlim_t bytes, const std::function<bool()>& check) {
        settleThreads();
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        struct Restore {
            rlimit limit;
            void (*handler)(int);
            ~Restore() {
                setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, handler);
            }
        } restore{before, signalBefore};
        return check();
    }
    // A new wizard (as after a start of the program) opens the cube and goes on to the file page.
    void openTheCubeAgain() {
        host().unload();
        start();
        next();
        next();
        ASSERT_EQ(wizard()->step(), 3);
    }
    // The member of a local cube file by its unique name, or nothing.
    static bool cubeHasMember(const QString& cubPath, const QString& unique) {
        olap::KConnection cn;
        cn.openLocalCube(cn.providers().item(1)->name(), cubPath);
        return cn.catalogs().item(0)->cubes().item(0)->session()->memberByName(unique) != nullptr;
    }
    // The store's definition of the cube "Sales".
    CubeRef storedCube() {
        const QString saved = testkit::freshFolder(QStringLiteral("stored")) + QStringLiteral("/Sales.vtc");
        auto cube = std::make_shared<Cube>();
        if (applicationStore().extractItem(storePath, QStringLiteral("Sales"), saved, 1)) cube->load(saved, false);
        return cube;
    }
};

const Variant N = Variant::null();
Variant d(double v) { return Variant(v); }
Variant s(const char* t) { return Variant(QString::fromUtf8(t)); }

TEST_F(LoadTest, LinesAreWrittenTheCubeRebuiltAndTheAuditTrailStored) {
    seed({});
    toLoadStep("product,Region,Sales\r\nApples,North,3\r\nPears,South,4.5\r\n");
    EXPECT_FALSE(enabled("butFinish"));
    run();
    EXPECT_EQ(rows(), text(std::vector<Row>{{s("Apples"), s("North"), d(3), N}, {s("Pears"), s("South"), d(4.5), N}}));
    EXPECT_EQ(progressTail(), QStringList({"Data Import started", "Importing... 100%", "Processing Cube...",
                                           "Reconnecting to cube", "Data Import Completed", "Records Processed : 2",
                                           "Records Loaded : 2", "Records Not Loaded : 0"}));
    EXPECT_EQ(cubeValue(cub(), "Sales", "Pears", "South"), 4.5);
    for (const char* b : {"butRun", "butSave", "butFinish", "butBack", "butViewAudit"}) EXPECT_TRUE(enabled(b)) << b;
    EXPECT_FALSE(enabled("butCancel"));
    EXPECT_FALSE(enabled("butViewError"));

    // The audit trail: one item of the store, named by the date and time.
    auto& viewer = ui::forms(deliverable()).get<frmViewAudit>();
    ASSERT_FALSE(viewer.AuditFile.isEmpty());
    const QString out = testkit::freshFolder(QStringLiteral("audit")) + QStringLiteral("/a.txt");
    ASSERT_TRUE(applicationStore().extractItem(storePath, viewer.AuditFile, out, 10));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList audit = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_EQ(audit.mid(0, 4), QStringList({"Importing From File.", "Cube Name : Sales", "Overwriting Data",
                                            audit.value(3)}));
    EXPECT_TRUE(audit.value(3).startsWith("Data import started : - "));
    EXPECT_TRUE(audit.contains("1: Product-Apples : Region-North : Measures-Sales = 3"));
    EXPECT_TRUE(audit.contains("2: Product-Pears : Region-South : Measures-Sales = 4.5"));
    EXPECT_TRUE(audit.contains("Records Loaded :  2"));

    // Finish is allowed now.
    user().answerMsgBox(ui::vbNo);
    sim().click(QStringLiteral("butFinish"));
    EXPECT_EQ(results, QList<bool>({true}));
}

// Each mode against the same "Fact": two rows for Apples/North (overwrite zeroes the second),
// Pears/South with Units only (a Null Sales), and a line twice for the same members.
TEST_F(LoadTest, EachModeWritesByItsRule) {
    struct Case {
        const char* radio;
        std::vector<Row> expected;
    };
    const std::vector<Row> before = {{s("Apples"), s("North"), d(100), d(1)},
                                     {s("Apples"), s("North"), d(50), d(2)},
                                     {s("Pears"), s("South"), N, d(7)}};
    const QByteArray input = "product,Region,Sales\r\nApples,North,40\r\nPears,South,5\r\nPears,North,2\r\nPears,North,3\r\n";
    const Case cases[] = {
        {"radInitialize", {{s("Apples"), s("North"), d(40), N}, {s("Pears"), s("South"), d(5), N}, {s("Pears"), s("North"), d(3), N}}},
        {"radOverwrite",
         {{s("Apples"), s("North"), d(40), d(1)}, {s("Apples"), s("North"), d(0), d(2)}, {s("Pears"), s("South"), d(5), d(7)},
          {s("Pears"), s("North"), d(3), N}}},
        {"radAppend",
         {{s("Apples"), s("North"), d(140), d(1)}, {s("Apples"), s("North"), d(50), d(2)}, {s("Pears"), s("South"), d(5), d(7)},
          {s("Pears"), s("North"), d(5), N}}},
        {"radReverse",
         {{s("Apples"), s("North"), d(60), d(1)}, {s("Apples"), s("North"), d(50), d(2)}, {s("Pears"), s("South"), d(-5), d(7)},
          {s("Pears"), s("North"), d(-5), N}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        TearDown();
        SetUp();
        seed(before);
        toLoadStep(input);
        chooseMode(c.radio);
        run();
        EXPECT_EQ(rows(), text(c.expected));
    }
}

// Every kind of bad line is rejected with its reason; the good ones load; nothing else changes.
// Qualified fields may hold the separator and the qualifier. The error log gives each rejected
// line as it was read and its reason alone on the next line.
TEST_F(LoadTest, BadLinesAreLoggedWithTheirReasonsAndNothingElseIsTouched) {
    seed({{s("Pears"), s("South"), d(1), N}});
    toLoadStep("product,Region,Sales\r\n"
               "Apples,North,3\r\n"          // 2 good
               "Apples,North\r\n"            // 3 too few fields
               "Apples,North,three\r\n"      // 4 text in a measure
               "Kiwis,North,1\r\n"           // 5 unknown member
               "\r\n"                        // 6 empty
               "\"Apples\",\"North\",\"2\"\r\n"  // 7 good, qualified
               "\"Pe,ars\",South,1\r\n"      // 8 a separator inside a qualified field: no such member
               "x'); DROP TABLE Fact; --,North,1\r\n"  // 9 no such member
               "Pears,South,\r\n"            // 10 good, blank measure keeps the value
               "Pears,South,1,234\r\n"       // 11 too many fields: a number written with its grouping
               "Pears,North,5,\r\n"          // 12 good: an export that ends its lines with a separator
               "Pears,North,6,,\r\n");       // 13 too many fields: two after the last
    run();
    EXPECT_EQ(rows(), text(std::vector<Row>{
                          {s("Pears"), s("South"), d(1), N}, {s("Apples"), s("North"), d(2), N}, {s("Pears"), s("North"), d(5), N}}));
    const QStringList p = progressTail();
    EXPECT_TRUE(p.contains("Records Processed : 12")) << p.join('|').toStdString();
    EXPECT_TRUE(p.contains("Records Loaded : 4"));
    EXPECT_TRUE(p.contains("Records Not Loaded : 8"));
    const QString log = errorLog();
    const QString expected = QStringLiteral(
        "Importing data from file error(s) :\r\nproduct,Region,Sales\r\n"
        "Apples,North\r\nThe line has 2 of the 3 fields expected.\r\n"
        "Apples,North,three\r\nA measure value is not numeric\r\n"
        "Kiwis,North,1\r\nNo member or incorrect member specified for the product field.\r\n"
        "\r\nThe line is empty.\r\n"
        "\"Pe,ars\",South,1\r\nNo member or incorrect member specified for the product field.\r\n"
        "x'); DROP TABLE Fact; --,North,1\r\nNo member or incorrect member specified for the product field.\r\n"
        "Pears,South,1,234\r\nThe line has 4 fields, more than the 3 expected.\r\n"
        "Pears,North,6,,\r\nThe line has 5 fields, more than the 3 expected.\r\n");
    EXPECT_TRUE(log.endsWith(expected)) << log.toStdString();
    EXPECT_TRUE(enabled("butViewError"));
}

TEST_F(LoadTest, StopOnErrorsKeepsTheLinesBeforeTheBadOne) {
    toLoadStep("product,Region,Sales\r\nApples,North,1\r\nPears,North,2\r\nPears,South,x\r\nApples,South,4\r\n");
    sim().pick(QStringLiteral("cmbError"), QStringLiteral("Stop on errors"));
    run();
    EXPECT_EQ(rows().size(), 2u);
    const QStringList p = progressTail();
    EXPECT_TRUE(p.contains("Data Import Failed"));
    EXPECT_TRUE(p.contains("Records Processed : 3"));
    EXPECT_TRUE(p.contains("Records Loaded : 2"));
    EXPECT_TRUE(p.contains("Records Not Loaded : 1"));
    EXPECT_TRUE(p.contains("Processing Cube..."));
    EXPECT_EQ(cubeValue(cub(), "Sales", "Pears", "North"), 2.0);
}

TEST_F(LoadTest, RecordCountAndStartLineChooseTheLinesHandled) {
    seed({});
    toLoadStep("product,Region,Sales\r\nApples,North,1\r\nPears,North,2\r\nPears,South,3\r\nApples,South,4\r\n");
    sim().tick(QStringLiteral("chkProcessAll"), false);
    sim().retype(QStringLiteral("edtRecords"), QStringLiteral("2"));
    run();
    EXPECT_EQ(rows(), text(std::vector<Row>{{s("Apples"), s("North"), d(1), N}, {s("Pears"), s("North"), d(2), N}}));
    EXPECT_TRUE(progressTail().contains("Importing... 100%"));

    // A count that is not a whole number above 0 is refused before anything happens.
    sim().retype(QStringLiteral("edtRecords"), QStringLiteral("0"));
    user().answerMsgBox(ui::vbOK);
    run();
    EXPECT_EQ(takeMessages(), QStringList({"Invalid entry specified for records to process."}));
}

TEST_F(LoadTest, InitialisingWithNothingLoadableStillRebuildsTheCube) {
    seed({{s("Apples"), s("North"), d(9), N}});
    toLoadStep("product,Region,Sales\r\nKiwis,North,1\r\n");
    chooseMode("radInitialize");
    run();
    // The builder keeps a placeholder row of its own in an empty "Fact"; the old value is gone.
    EXPECT_FALSE(rows().contains("Apples|North|9|-"));
    EXPECT_TRUE(progressTail().contains("Processing Cube..."));
    EXPECT_NE(cubeValue(cub(), "Sales", "Apples", "North"), 9.0);
}

TEST_F(LoadTest, AFactDatabaseThatCannotBeOpenedIsReported) {
    toLoadStep("product,Region,Sales\r\nApples,North,1\r\n");
    QFile::remove(fact());
    writeInput(QStringLiteral("Sales.vtf"), "not a database");
    user().answerMsgBox(ui::vbOK);
    run();
    const QStringList m = takeMessages();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m[0].startsWith("Could not open the database file : ")) << m[0].toStdString();
    EXPECT_TRUE(enabled("butRun"));
    EXPECT_EQ(progress().size(), 1);
}

// Cancel while the lines are written stops the load and undoes all of it, the clearing of
// initialise mode included; the wizard stays open and the cube is not rebuilt.
TEST_F(LoadTest, CancelDuringTheLoadUndoesItAll) {
    seed({{s("Apples"), s("North"), d(100), d(1)}});
    const QByteArray cubBefore = fileHash(cub());
    toLoadStep("product,Region,Sales\r\nApples,North,1\r\nPears,North,2\r\nPears,South,3\r\nApples,South,4\r\n");
    chooseMode("radInitialize");
    ManualClock& clock = useManualClock(QDateTime(QDate(2026, 12, 12), QTime(11, 31, 6)));
    clock.setAdvancePerPump(10);
    Timer press;
    int presses = 0;
    press.onTick = [&] {
        press.setEnabled(false);
        ++presses;
        EXPECT_TRUE(enabled("butCancel"));
        sim().click(QStringLiteral("butCancel"));
    };
    press.setInterval(5);
    press.setEnabled(true);
    run();
    useRealClock();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(rows(), text({{s("Apples"), s("North"), d(100), d(1)}}));
    EXPECT_EQ(fileHash(cub()), cubBefore);
    const QStringList p = progressTail();
    EXPECT_TRUE(p.contains("Data Import Cancelled")) << p.join('|').toStdString();
    EXPECT_TRUE(p.contains("Records Loaded : 0"));
    EXPECT_FALSE(p.contains("Processing Cube..."));
    EXPECT_TRUE(results.isEmpty());
    EXPECT_FALSE(enabled("butCancel"));
    EXPECT_TRUE(enabled("butRun"));
}

// A cube whose Product members carry a quote, a semicolon and non-ASCII letters, loaded from a
// file in code page 1252 with qualified fields holding the separator and the qualifier.
TEST_F(LoadTest, OddMemberNamesAndAFileInCodePage1252) {
    {
        const CubeRef cube = modeltest::flatCube(
            QStringLiteral("Sales"), {{"Measures", DIMENSION_TYPE_MEASURES, {"Sales", "Units"}},
                                      {"Product", DIMENSION_TYPE_CATEGORY, {QStringLiteral("\u00c4pfel"), "O'Neil; Ltd", "Say \"hi\", ok"}},
                                      {"Region", DIMENSION_TYPE_CATEGORY, {"North", "South"}}});
        const QString vtc = testkit::freshFolder(QStringLiteral("odd")) + QStringLiteral("/Sales.vtc");
        cube->Save(vtc, false);
        applicationStore().addItem(storePath, QStringLiteral("Sales"), vtc, 1);
        QFile::remove(fact());
        QFile::remove(cub());
        cubFile b;
        b.setTheCube(cube);
        b.setTheMDB(fact());
        b.setTheCub(cub());
        b.setTheProvider(QStringLiteral("MSOLAP.2"));
        ASSERT_EQ(b.execute(CREATE_MDB | INITIALIZE_FACT | MAKE_CUB), cuberrorsuccess) << b.lastError().toStdString();
    }
    seed({});
    // \xC4 is A with diaeresis in code page 1252.
    toLoadStep("product,Region,Sales\r\n"
               "\xC4pfel,North,1\r\n"
               "O'Neil; Ltd,South,2\r\n"
               "\"Say \"\"hi\"\", ok\",North,3\r\n"
               "\xC4pfel',North,4\r\n");
    run();
    EXPECT_EQ(rows(), text(std::vector<Row>{{Variant(QStringLiteral("\u00c4pfel")), s("North"), d(1), N},
                                            {s("O'Neil; Ltd"), s("South"), d(2), N},
                                            {s("Say \"hi\", ok"), s("North"), d(3), N}}));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("\u00c4pfel',North,4\r\nNo member")));
    EXPECT_EQ(cubeValue(cub(), "Sales", "O'Neil; Ltd", "South"), 2.0);
}

// Parsing one line against the cube: fields without a rule are skipped, the first of two rules
// reading one field wins, default rules follow the line's own fields, and a member of another
// dimension is not a member of this one.
TEST_F(LoadTest, LinesParseByTheFirstRuleOfEachFieldThenTheDefaults) {
    start();
    next();
    next();
    ASSERT_NE(wizard()->model(), nullptr);
    olap::KConnection cn;
    cn.openLocalCube(cn.providers().item(1)->name(), cub());
    const olap::KSessionRef session = cn.catalogs().item(0)->cubes().item(0)->session();
    const RelationList rules = {{"P", "Product", kLoadInto, ""},
                                {"P", "Region", kLoadInto, ""},
                                {"S", "Sales", kLoadInto, ""},
                                {"", "Region", kDefaultTo, "South"},
                                {"", "Units", kDefaultTo, "7"},
                                {"", "Region", kDefaultTo, "Nowhere"}};
    const LineParser parser(rules, {"P", "X", "S"}, ",", "\"", false, wizard()->model(), session);
    struct Case {
        const char* line;
        const char* dims;      // DimensionFields=MemberNames, joined by "|"
        const char* measures;  // MeasureFields=MeasureValues, joined by "|"
        const char* error;
    } cases[] = {
        {"Apples,anything,120", "Product=Apples|Region=South", "Sales=120|Units=7", ""},
        {"apples,x,1", "", "", "No member or incorrect member specified for the P field."},  // members compare exactly
        {"Pears,, ", "Product=Pears|Region=South", "Sales= |Units=7", ""},                   // a blank measure is kept
        {"North,x,1", "", "", "No member or incorrect member specified for the P field."},  // another dimension's member
        {"Pears,x,12abc", "", "", "A measure value is not numeric"},
        {"Pears,x", "", "", "The line has 2 of the 3 fields expected."},
        {"Pears,x,1,234", "", "", "The line has 4 fields, more than the 3 expected."},
        {"Pears,x,\"1,234\"", "Product=Pears|Region=South", "Sales=1,234|Units=7", ""},  // qualified, one field
    };
    for (const Case& c : cases) {
        DataInfo d;
        QString why;
        const bool ok = parser.GetDataInfo(QString::fromUtf8(c.line), d, why);
        EXPECT_EQ(ok, QByteArray(c.error).isEmpty()) << c.line;
        EXPECT_EQ(why, QString::fromUtf8(c.error)) << c.line;
        if (!ok) continue;
        QStringList dims, measures;
        for (int i = 0; i < d.DimensionFields.size(); ++i) dims << d.DimensionFields[i] + "=" + d.MemberNames[i];
        for (int i = 0; i < d.MeasureFields.size(); ++i) measures << d.MeasureFields[i] + "=" + d.MeasureValues[i];
        EXPECT_EQ(dims.join('|'), QString::fromUtf8(c.dims)) << c.line;
        EXPECT_EQ(measures.join('|'), QString::fromUtf8(c.measures)) << c.line;
    }
    EXPECT_TRUE(LineParser::containsInvalidChars("Gross-Margin"));
    EXPECT_FALSE(LineParser::containsInvalidChars("Gross Margin"));
}

// A load killed part way, after it emptied "Fact" and wrote many rows, leaves "Fact" and the local
// cube file as they were.
TEST_F(LoadTest, ALoadKilledPartWayLeavesFactAndTheCubeAsTheyWere) {
    seed({{s("Apples"), s("North"), d(100), d(1)}, {s("Pears"), s("South"), N, d(7)}});
    const auto before = rows();
    const QByteArray cubBefore = fileHash(cub());
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(VT_LOAD_CRASH_CHILD), {fact()});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("open") && child.waitForReadyRead(60000)) out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("open")) << out.constData();
    EXPECT_TRUE(QFileInfo::exists(fact() + QStringLiteral("-journal")));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(fileHash(cub()), cubBefore);
    // The file has no index left behind and takes a load again.
    const auto dump = dao::testhooks::dumpTable(fact(), QStringLiteral("Fact"));
    EXPECT_EQ(dump.rows.size(), 2u);
}

// Names with quotes, brackets and semicolons are data, never SQL.
TEST(FactWriterTest, NamesAndValuesAreNeverPartOfTheStatements) {
    const QString path = testkit::freshFolder(QStringLiteral("writer")) + QStringLiteral("/odd.vtf");
    {
        auto db = dao::DBEngine::instance().Workspaces(0).CreateDatabase(path);
        auto t = db->CreateTableDef(QStringLiteral("Fact"));
        t->Fields().Append(t->CreateField(QStringLiteral("Pro\"duct; x"), dao::dbText));
        t->Fields().Append(t->CreateField(QStringLiteral("Re gion"), dao::dbText));
        t->Fields().Append(t->CreateField(QStringLiteral("Sa'les"), dao::dbDouble));
        db->TableDefs().Append(t);
        db->Close();
    }
    const QString odd = QStringLiteral("O'Neil\"; [x] DELETE FROM Fact; --");
    FactWriter w;
    ASSERT_TRUE(w.open(path));
    w.begin();
    FactRecord r;
    r.conditions = {{QStringLiteral("Pro\"duct; x"), odd}};
    r.measures = {{QStringLiteral("Sa'les"), 2.0}};
    w.write(r, LoadMode::Append);
    w.write(r, LoadMode::Append);
    // A field name with a blank makes a row of its own outside overwrite mode.
    r.scanned = {{QStringLiteral("Re gion"), QStringLiteral("a")}};
    w.write(r, LoadMode::Append);
    w.write(r, LoadMode::Overwrite);
    // Members are found without regard to the case of their letters, as "Fact" compares them.
    FactRecord lower, upper;
    lower.conditions = {{QStringLiteral("Pro\"duct; x"), QStringLiteral("apples")}};
    lower.measures = {{QStringLiteral("Sa'les"), 1.0}};
    upper = lower;
    upper.conditions[0].member = QStringLiteral("APPLES");
    w.write(lower, LoadMode::Append);
    w.write(upper, LoadMode::Append);
    w.commit();
    w.close();
    const auto dump = dao::testhooks::dumpTable(path, QStringLiteral("Fact"));
    ASSERT_EQ(dump.rows.size(), 3u);
    EXPECT_EQ(dump.rows[0], (Row{Variant(odd), N, d(4)}));
    EXPECT_EQ(dump.rows[1], (Row{Variant(odd), s("a"), d(2)}));
    EXPECT_EQ(dump.rows[2], (Row{s("apples"), N, d(2)}));
    // The load's own index is gone from the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index'", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Rows added by records of one set of condition columns are found by records of another.
TEST(FactWriterTest, RowsAreFoundWhateverShapeOfRecordAddedThem) {
    const QString path = testkit::freshFolder(QStringLiteral("writer")) + QStringLiteral("/shapes.vtf");
    {
        auto db = dao::DBEngine::instance().Workspaces(0).CreateDatabase(path);
        auto t = db->CreateTableDef(QStringLiteral("Fact"));
        t->Fields().Append(t->CreateField(QStringLiteral("A"), dao::dbText));
        t->Fields().Append(t->CreateField(QStringLiteral("B"), dao::dbText));
        t->Fields().Append(t->CreateField(QStringLiteral("M"), dao::dbDouble));
        db->TableDefs().Append(t);
        db->Close();
    }
    auto record = [](std::vector<FactRecord::Dim> dims, double value) {
        FactRecord r;
        r.conditions = std::move(dims);
        r.measures = {{QStringLiteral("M"), value}};
        return r;
    };
    const QString A = QStringLiteral("A"), B = QStringLiteral("B");
    FactWriter w;
    ASSERT_TRUE(w.open(path));
    w.begin();
    w.write(record({{A, QStringLiteral("x")}, {B, QStringLiteral("y")}}, 1), LoadMode::Append);
    w.write(record({{A, QStringLiteral("z")}}, 1), LoadMode::Append);
    w.write(record({{A, QStringLiteral("q")}, {B, QStringLiteral("r")}}, 1), LoadMode::Append);
    w.write(record({{A, QStringLiteral("Q")}}, 5), LoadMode::Append);
    w.write(record({{A, QStringLiteral("x")}, {B, QStringLiteral("Y")}}, 2), LoadMode::Append);
    w.write(record({{A, QStringLiteral("z")}, {B, QStringLiteral("y")}}, 4), LoadMode::Append);
    w.commit();
    w.close();
    const auto dump = dao::testhooks::dumpTable(path, QStringLiteral("Fact"));
    EXPECT_EQ(dump.rows, (std::vector<Row>{{s("x"), s("y"), d(3)}, {s("z"), N, d(1)}, {s("q"), s("r"), d(6)}, {s("z"), s("y"), d(4)}}));
}

// Figures of the file that a calculated cell computes in the cube are loaded, as every figure of a
// file is, and the run says which they are and which cell computes what the cube shows for them.
TEST_F(LoadTest, FileFiguresUnderACalculatedCellAreLoadedAndNamed) {
    seed({});
    // The rule "South Net" on the sales of South, in the store's definition of the cube.
    const CubeRef cube = storedCube();
    auto rule = std::make_shared<CalculatedCell>();
    rule->setTheCube(cube);
    rule->setName(QStringLiteral("South Net"));
    rule->setEnabled(true);
    rule->setSubCubeFormula(QStringLiteral("[Measures].[Sales]*0.9"));
    rule->checkSubCube(cube->memberByName(QStringLiteral("[Measures].[Sales]")));
    rule->checkSubCube(cube->memberByName(QStringLiteral("[Region].[South]")));
    cube->addCalculatedCell(rule);
    const QString definition = testkit::freshFolder(QStringLiteral("with-rule")) + QStringLiteral("/Sales.vtc");
    cube->Save(definition, false);
    applicationStore().addItem(storePath, QStringLiteral("Sales"), definition, 1);

    toLoadStep("product,Region,Sales,Units\r\nApples,North,3,1\r\nPears,South,4,2\r\nApples,South,5,\r\n");
    run();
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(rows(), text(std::vector<Row>{{s("Apples"), s("North"), d(3), d(1)},
                                            {s("Pears"), s("South"), d(4), d(2)},
                                            {s("Apples"), s("South"), d(5), N}}));
    const QStringList shown = progressTail();
    EXPECT_TRUE(shown.contains("Records Loaded : 3")) << shown.join(" | ").toStdString();
    auto& nodes = ctl<ui::TreeView>(QStringLiteral("trvProgress"))->nodes();
    ui::Node* group = nullptr;
    for (int i = 1; i <= nodes.count(); ++i)
        if (nodes.item(i)->text().startsWith(QStringLiteral("Loaded, though"))) group = nodes.item(i);
    ASSERT_NE(group, nullptr) << shown.join(" | ").toStdString();
    EXPECT_EQ(group->text(), "Loaded, though the calculated cell 'South Net' computes what the cube shows for these figures : 2");
    EXPECT_TRUE(group->expanded());
    QStringList lines;
    for (ui::Node* n : group->childNodes()) lines << n->text();
    EXPECT_EQ(lines, QStringList({"Line 3 : Product-Pears : Region-South : Sales = 4", "Line 4 : Product-Apples : Region-South : Sales = 5"}));
}

// The report route's run creates the pending new members in the cube (the model, the hierarchy
// table, the definition in the store and the rebuilt local cube) and loads the report's values,
// the new member's among them; the pending list is empty afterwards.
TEST_F(LoadTest, TheReportLoadCreatesThePendingNewMembers) {
    seed({});
    toReportLoadStep();
    ASSERT_NE(wizard()->model(), nullptr);
    sim().tick(QStringLiteral("chkAuditReports"), true);
    clickRunReports();

    EXPECT_EQ(LoadProbe::reportProgress(wizard()),
              QStringList({"Data Import Started", "Creating new members... 100%", "Importing... 100%",
                           "Saving new structure...", "New structure saved...", "Processing Cube...", "Reconnecting to cube",
                           "Data Import Completed", "Records Processed : 6", "Records Loaded : 6", "Records Not Loaded : 0"}));
    EXPECT_FALSE(AnyNewMembers(pendingNewMembers()));
    EXPECT_EQ(cubeValue(cub(), "Sales", "Apples", "East _ West"), 3.0);
    EXPECT_EQ(cubeValue(cub(), "Sales", "Pears", "South"), 6.0);
    ASSERT_NE(wizard()->model()->memberByName("[Region].[East _ West]"), nullptr);
    // The hierarchy table holds the member's row; the store's definition and the cube file have it.
    const auto dump = dao::testhooks::dumpTable(fact(), QStringLiteral("RegionRegion"));
    bool inTable = false;
    for (const auto& r : dump.rows) inTable = inTable || r[0] == Variant(QStringLiteral("East _ West"));
    EXPECT_TRUE(inTable);
    const QString saved = testkit::freshFolder(QStringLiteral("saved")) + QStringLiteral("/Sales.vtc");
    ASSERT_TRUE(applicationStore().extractItem(storePath, QStringLiteral("Sales"), saved, 1));
    auto reloaded = std::make_shared<Cube>();
    reloaded->load(saved, true);
    ASSERT_NE(reloaded->memberByName("[Region].[East _ West]"), nullptr);
    EXPECT_EQ(reloaded->memberByName("[Region].[East _ West]")->caption(), "East & West");
    EXPECT_TRUE(enabled("butFinish"));
}

// A load killed after it committed its rows and before the cube file was rebuilt from them leaves
// the cube file older than "Fact", with a mark saying so; the next time the wizard opens the cube it
// stores what the load meant to store and rebuilds the cube file. The file route, then the report
// route with a new member (whose definition reaches the store only after the commit).
TEST_F(LoadTest, ALoadKilledAfterItsCommitIsFinishedWhenTheCubeIsNextOpened) {
    seed({});
    const QByteArray cubBefore = fileHash(cub());
    killedAt(QStringLiteral("committed"), "product,Region,Sales\r\nApples,North,3\r\n");
    EXPECT_EQ(rows(), text(std::vector<Row>{{s("Apples"), s("North"), d(3), N}}));
    EXPECT_EQ(fileHash(cub()), cubBefore);
    EXPECT_TRUE(readRebuildMark(fact()).pending);

    // The program starts again and the wizard opens the cube.
    ASSERT_NO_FATAL_FAILURE(openTheCubeAgain());
    EXPECT_EQ(cubeValue(cub(), "Sales", "Apples", "North"), 3.0);
    EXPECT_FALSE(readRebuildMark(fact()).pending);

    host().unload();
    killedAt(QStringLiteral("committed"));
    EXPECT_EQ(storedCube()->memberByName("[Region].[East _ West]"), nullptr);
    EXPECT_FALSE(cubeHasMember(cub(), "[Region].[East _ West]"));
    openReport();
    start();
    next();
    next();
    ASSERT_EQ(wizard()->step(), 3);
    EXPECT_TRUE(takeMessages().isEmpty());
    ASSERT_NE(storedCube()->memberByName("[Region].[East _ West]"), nullptr);
    EXPECT_EQ(storedCube()->memberByName("[Region].[East _ West]")->caption(), "East & West");
    EXPECT_NE(wizard()->model()->memberByName("[Region].[East _ West]"), nullptr);
    EXPECT_TRUE(cubeHasMember(cub(), "[Region].[East _ West]"));
    // The rebuilt cube holds what the killed load committed: the report's values.
    EXPECT_EQ(cubeValue(cub(), "Sales", "Apples", "East _ West"), 3.0);
    EXPECT_EQ(cubeValue(cub(), "Sales", "Apples", "North"), 1.0);
    EXPECT_FALSE(readRebuildMark(fact()).pending);
}

// Another process holding the fact database: the run is undone, the user is told the cause, and the
// wizard stays open with everything as it was (on the report route the members still to be created
// too); once the other process lets go the same run goes through.
TEST_F(LoadTest, AFactDatabaseLockedByAnotherProcessIsToldAndTheWizardStaysOpen) {
    seed({{s("Apples"), s("North"), d(1), N}});
    const QByteArray cubBefore = fileHash(cub());
    toLoadStep("product,Region,Sales\r\nPears,South,4\r\n");
    const QString told = QStringLiteral("Another process has the fact database of this cube locked :  \r\r");
    const QString advice = QStringLiteral("\r\rNothing has been loaded. Please run the data load again when the other process has finished.");
    // A lock that keeps the file from being read at all is named the same way.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fact()).constData(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    user().answerMsgBox(ui::vbOK);
    run();
    sqlite3_exec(reader, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    QStringList shown = takeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(told)) << shown[0].toStdString();
    EXPECT_TRUE(enabled("butRun"));
    EXPECT_TRUE(enabled("butBack"));

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(fact()).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    user().answerMsgBox(ui::vbOK);
    run();
    shown = takeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(told)) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("Sales.VTF") + advice, Qt::CaseInsensitive));
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(wizard()->step(), 7);
    EXPECT_EQ(rows(), text(std::vector<Row>{{s("Apples"), s("North"), d(1), N}}));
    EXPECT_EQ(fileHash(cub()), cubBefore);
    for (const char* b : {"butRun", "butSave", "butBack", "butCancel"}) EXPECT_TRUE(enabled(b)) << b;
    EXPECT_FALSE(enabled("butFinish"));
    EXPECT_EQ(wizard()->hourglassCount(), 0);
    EXPECT_TRUE(progressTail().contains("Data Import Failed"));

    // The report route with a member to create.
    host().unload();
    toReportLoadStep();
    user().answerMsgBox(ui::vbOK);
    clickRunReports();
    shown = takeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(told));
    EXPECT_TRUE(AnyNewMembers(pendingNewMembers()));
    EXPECT_EQ(wizard()->model()->memberByName("[Region].[East _ West]"), nullptr);
    EXPECT_TRUE(results.isEmpty());

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    clickRunReports();
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_NE(wizard()->model()->memberByName("[Region].[East _ West]"), nullptr);
    EXPECT_EQ(rows().size(), 6);  // the report's six values, its Apples in the North on the row there
    EXPECT_TRUE(enabled("butFinish"));
}

// A disk that takes no more: the run is undone (on the report route the new member it had added to
// the cube model too), the user is told the cause, and the wizard stays open; with room again the
// same run goes through.
TEST_F(LoadTest, AFullDiskIsToldAndTheWizardStaysOpen) {
    seed({{s("Apples"), s("North"), d(1), N}});
    toLoadStep("product,Region,Sales\r\nPears,South,4\r\n");
    const QString told = QStringLiteral("The disk is full or cannot be written. The data could not be saved in the fact "
                                        "database of this cube :  \r\r");
    auto unlimited = [] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_FSIZE, &limit);
    };
    auto complain = [](const char* what, const QString& detail = QString()) {
        std::fprintf(stderr, "%s %s\n", what, detail.toLocal8Bit().constData());
        return false;
    };
    const bool fileRoute = withFullDisk(1024, [&] {
        user().answerMsgBox(ui::vbOK);
        run();
        const QStringList shown = takeMessages();
        if (shown.size() != 1 || !shown[0].startsWith(told)) return complain("message:", shown.join(" | "));
        if (!results.isEmpty() || wizard()->step() != 7 || !enabled("butRun") || !enabled("butCancel"))
            return complain("the wizard did not stay open");
        if (rows() != text(std::vector<Row>{{s("Apples"), s("North"), d(1), N}})) return complain("rows:", rows().join(" "));
        unlimited();
        run();
        if (const QStringList shown = takeMessages(); !shown.isEmpty())
            return complain("with room on the disk:", shown.join(" | "));
        return rows().size() == 2 || complain("rows:", rows().join(" "));
    });
    EXPECT_TRUE(fileRoute);

    host().unload();
    toReportLoadStep();
    const bool reportRoute = withFullDisk(1024, [&] {
        user().answerMsgBox(ui::vbOK);
        clickRunReports();
        const QStringList shown = takeMessages();
        if (shown.size() != 1 || !shown[0].startsWith(told)) return complain("message:", shown.join(" | "));
        if (wizard()->model()->memberByName("[Region].[East _ West]")) return complain("the new member stayed in the model");
        if (!AnyNewMembers(pendingNewMembers())) return complain("the member to create was forgotten");
        if (!results.isEmpty()) return complain("the wizard closed");
        unlimited();
        clickRunReports();
        if (const QStringList shown = takeMessages(); !shown.isEmpty())
            return complain("with room on the disk:", shown.join(" | "));
        return wizard()->model()->memberByName("[Region].[East _ West]") != nullptr || complain("no new member");
    });
    EXPECT_TRUE(reportRoute);
    EXPECT_NE(storedCube()->memberByName("[Region].[East _ West]"), nullptr);
}

// Appending to or taking from a value can leave the numbers a double holds (1.7e308 twice is
// beyond them, as 1e309 written in the file is): such a line is not loaded, with its reason, and
// the row keeps its value.
TEST_F(LoadTest, AValueAddedBeyondTheLargestNumberIsRefusedWithItsLine) {
    struct Case {
        const char* radio;
        const char* input;
        double kept;
    };
    const Case cases[] = {
        {"radAppend", "product,Region,Sales\r\nApples,North,1.7e308\r\nApples,North,1.7e308\r\nPears,North,2\r\n", 1.7e308},
        {"radReverse", "product,Region,Sales\r\nApples,North,1.7e308\r\nApples,North,1.7e308\r\nPears,North,2\r\n", -1.7e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        TearDown();
        SetUp();
        seed({});
        toLoadStep(c.input);
        chooseMode(c.radio);
        run();
        const std::vector<Row> r = rawRows();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_EQ(r[0][2].toDouble(), c.kept);
        const QStringList p = progressTail();
        EXPECT_TRUE(p.contains("Records Loaded : 2")) << p.join('|').toStdString();
        EXPECT_TRUE(p.contains("Records Not Loaded : 1"));
        EXPECT_TRUE(errorLog().endsWith(QString::fromLatin1(c.input).split("\r\n").at(2) +
                                        "\r\nThe value added to the one already loaded gives a number too large to be stored.\r\n"))
            << errorLog().toStdString();
    }
}

// A file from a system that ends its lines with a carriage return alone reads line by line: its
// header gives the fields to match and every line loads.
TEST_F(LoadTest, LinesEndedByACarriageReturnAloneAreLines) {
    seed({});
    toLoadStep("product,Region,Sales\rApples,North,3\rPears,South,4\r");
    run();
    EXPECT_EQ(rows(), text(std::vector<Row>{{s("Apples"), s("North"), d(3), N}, {s("Pears"), s("South"), d(4), N}}));
    EXPECT_TRUE(progressTail().contains("Records Loaded : 2"));
}

// Once the rows are committed the data is loaded, whatever fails after it: the cube file held by
// another holder (its rebuild waits for the next time the cube is opened), or the store locked by
// another process when the audit trail is stored. The person is told that the data was loaded and
// what failed; the summary shows the records loaded and Finish is allowed.
TEST_F(LoadTest, AFailureAfterTheCommitSaysTheDataWasLoadedAndWhatFailed) {
    seed({});
    toLoadStep("product,Region,Sales\r\nApples,North,3\r\n");
    const QString loaded = "The data has been loaded into the fact database of this cube, but ";
    {
        FileHold held(cub());
        user().answerMsgBox(ui::vbOK);
        run();
    }
    QStringList shown = takeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(loaded + "rebuilding the cube failed after the load :  \r\r")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith("\r\rThe cube will be rebuilt from the loaded data the next time it is opened."));
    EXPECT_TRUE(progressTail().contains("Records Loaded : 1")) << progressTail().join('|').toStdString();
    EXPECT_EQ(rows(), text(std::vector<Row>{{s("Apples"), s("North"), d(3), N}}));
    EXPECT_TRUE(readRebuildMark(fact()).pending);
    EXPECT_TRUE(enabled("butFinish"));
    EXPECT_EQ(wizard()->hourglassCount(), 0);
    // Opened again, the cube is rebuilt from the loaded data.
    ASSERT_NO_FATAL_FAILURE(openTheCubeAgain());
    EXPECT_EQ(cubeValue(cub(), "Sales", "Apples", "North"), 3.0);
    EXPECT_FALSE(readRebuildMark(fact()).pending);

    // The store locked while the audit trail is stored.
    host().unload();
    toLoadStep("product,Region,Sales\r\nPears,South,4\r\n");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    user().answerMsgBox(ui::vbOK);
    run();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    shown = takeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(loaded + "storing the audit trail failed after the load :  \r\r")) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains("rebuilt"));
    const QStringList p = progressTail();
    EXPECT_TRUE(p.contains("Data Import Completed")) << p.join('|').toStdString();
    EXPECT_TRUE(p.contains("Records Loaded : 1"));
    EXPECT_TRUE(p.last().startsWith("Storing the audit trail failed : "));
    EXPECT_EQ(cubeValue(cub(), "Sales", "Pears", "South"), 4.0);
    EXPECT_TRUE(enabled("butFinish"));
    EXPECT_FALSE(enabled("butViewAudit"));
    EXPECT_EQ(applicationStore().itemCount(storePath, FTYPE_AUDIT_TRAILS), 1);
}

}  // namespace
}  // namespace test
}  // namespace vt::dataimport
