/*
 * Prepares everything a data entry benchmark needs before its timing starts. Constructing a Host
 * sets up the folder, registry and scripted user, starts the application with its add-in, then
 * writes the model, fills the fact database through raw SQLite and builds the cube file from it.
 * makeWorkbook reads that cube file back to draw the grid, and enter and leaveDiscarding switch
 * data entry on and off purely by activating sheets. The add-in state, registry and scripted user
 * are reached through global functions, so two Hosts alive at once would disturb each other.
 * Failures end the process through fail, so later steps rely on earlier ones.
 */
#include "bench/dataentry/dataentry_sheet.h"

#include "addin/data_entry.h"
#include "addin/shell_context.h"
#include "addin/testing/data_entry_drawing.h"
#include "appstore/application_store.h"
#include "cubebuild/cub_file.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/testing/model_builders.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "outside/report_addin.h"
#include "registry/registry.h"
#include "registry/seed.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/ui/user_prompts.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/event.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/user.h"
#include "ui/windows.h"
#include "ui/testing/desktop_double.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vt::bench::dataentry {

using namespace vt::vtmain;

// Pads to four digits, so item(7) is "P0007". The model, the fact rows and the sheet's member
// names all come from here and from city, which is what makes them match.
QString item(int i) { return QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')); }
QString city(int i) { return QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')); }
// Repeats within 0.5 to 99.5: item 2 and city 5 give 14 + 15 = 29, so 29.5. Halves are exact in
// binary, so a value read back can be compared without a tolerance.
double amount(int p, int r) { return (p * 7 + r * 3) % 100 + 0.5; }

// std::exit does not unwind the stack, so a Host still alive in a caller is not destroyed and its
// disconnection steps do not run.
void fail(const QString& what) {
    std::fprintf(stderr, "FAILED: %s\n", qPrintable(what));
    std::exit(1);
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The process's processor time, so that other work on the machine weighs little.
double cpuSeconds() {
    // This clock adds up the time of all threads in the process, so with several threads busy it
    // can advance faster than the wall clock.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    // SQLite may leave message null, in which case the statement itself is reported.
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) fail(QString::fromUtf8(message ? message : sql));
}

sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database. The
    // caller closes the handle.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("open " + path);
    return db;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) fail(QString::fromUtf8(sqlite3_errmsg(db)));
    return st;
}

void bindText(sqlite3_stmt* st, int i, const QString& text) {
    const QByteArray b = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because b is gone when this returns
    // while the statement runs later. Parameter numbers start at 1.
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void stepDone(sqlite3* db, sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) fail(QString::fromUtf8(sqlite3_errmsg(db)));
    // The reset lets the same statement run again. It keeps the bound values, so a caller has to
    // rebind whatever changes between rows.
    sqlite3_reset(st);
}

double scalar(const QString& path, const char* sql) {
    sqlite3* db = openRaw(path);
    sqlite3_stmt* st = prepare(db, sql);
    // A query without rows gives -1, and so does a failed step; an SQL NULL reads as 0.
    double v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

namespace {

CubeRef makeCubeModel(int cities) {
    using namespace modeltest;
    auto cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Sales"));
    // A dimension of one hierarchy named after it, with these levels; its first level.
    auto dimension = [&](const QString& name, int32_t type, const QStringList& levels) {
        const HierarchyRef h = addHierarchy(addDimension(cube, name, type), name);
        for (const QString& l : levels) addLevel(h, l);
        return h->levelAt(1);
    };
    const LevelRef measures = dimension(QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES, {QStringLiteral("MeasuresLevel")});
    addTop(measures, QStringLiteral("Amount"));
    addTop(measures, QStringLiteral("Units"));
    const LevelRef category = dimension(QStringLiteral("Product"), DIMENSION_TYPE_CATEGORY, {QStringLiteral("Category"), QStringLiteral("Item")});
    // Items are numbered straight through the categories: c = 3 and i = 7 give P0307 under C03.
    // kItems has to stay a multiple of kPerParent, or the last items would have facts but no
    // member.
    for (int c = 0; c < kItems / kPerParent; ++c) {
        const MemberRef parent = addTop(category, QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')));
        for (int i = 0; i < kPerParent; ++i) addChild(parent, item(c * kPerParent + i));
    }
    const LevelRef area = dimension(QStringLiteral("Region"), DIMENSION_TYPE_CATEGORY, {QStringLiteral("Area"), QStringLiteral("City")});
    // The number of areas rounds up and the last may be partly filled: 250 cities make A00 and A01
    // with 100 each and A02 with 50.
    for (int a = 0; a * kPerParent < cities; ++a) {
        const MemberRef parent = addTop(area, QStringLiteral("A%1").arg(a, 2, 10, QLatin1Char('0')));
        for (int i = 0; i < kPerParent && a * kPerParent + i < cities; ++i) addChild(parent, city(a * kPerParent + i));
    }
    return cube;
}

void fillFacts(const QString& mdb, int cities) {
    sqlite3* db = openRaw(mdb);
    sqlite3_stmt* st = prepare(db, "INSERT INTO \"Fact\" (\"Product\", \"Region\", \"Amount\", \"Units\") VALUES (?, ?, ?, ?)");
    // One transaction for all rows; otherwise SQLite would commit each insert on its own, which is
    // far slower.
    exec(db, "BEGIN");
    // Last item first: the sheet's facts are the last rows of the table, the farthest to find.
    for (int p = kItems - 1; p >= 0; --p)
        for (int r = 0; r < cities; ++r) {
            bindText(st, 1, item(p));
            bindText(st, 2, city(r));
            sqlite3_bind_double(st, 3, amount(p, r));
            sqlite3_bind_double(st, 4, 1);
            stepDone(db, st);
        }
    exec(db, "COMMIT");
    // The statement goes first, since sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace

Host::Host(const QString& folderPath, int factCount) : folder(folderPath), facts(factCount) {
    // Guarantees whole cities and at least kSide of them for the grid: with kSide at 100, 250000
    // facts give 250 cities, while 250500 or 90000 are refused. kSide is read here, so a quick run
    // has to lower it before constructing the Host.
    if (facts < kItems * kSide || facts % kItems != 0)
        fail(QStringLiteral("facts must be a multiple of %1, at least %2").arg(kItems).arg(kItems * kSide));
    cities = facts / kItems;

    // The environment, logon name, scripted user and registry values are set before the
    // application and add-in are created, so both find them in place from the start.
    qputenv("VANTREL_HOME", (folder + "/home").toLocal8Bit());
    reg::closeAllHives();
    reg::setLogonName(QStringLiteral("bench"));
    ui::setUserNameForTests(QStringLiteral("bench"));
    ui::User::instance().reset();
    ui::User::instance();  // the scripted user answers every prompt
    ui::User::instance().setFailureHandler([](const QString& m) { fail("unexpected prompt: " + m); });
    appDir = folder + "/Applications/Main";
    const QString installDir = folder + "/Installation";
    for (const QString& d : {appDir, appDir + "/Reports", installDir + "/System", installDir + "/Help", folder + "/Templates"})
        QDir().mkpath(d);
    reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software\\Vantrel\\Defaults"),
                 {reg::SeedValue::text("ApplicationDir", appDir), reg::SeedValue::text("OutputDir", appDir + "/Reports"),
                  reg::SeedValue::text("Installed", installDir), reg::SeedValue::text("ShowDataLoadingWizardStep1", "True")});
    sheet::ApplicationOptions options;
    options.settingsFile = folder + "/sheethost.json";
    options.templatesPath = folder + "/Templates";
    options.path = folder + "/Program";
    app = sheet::Application::create(options);
    app->setPrompts(&sheet::userPrompts());
    outside::registerReportAddIn(*app);
    outside::installReportAddInFile(installDir + "/System");
    menus_ = std::make_shared<Menus>();
    menus_->OnConnection(app, sheet::ext_cm_Startup, nullptr, custom_);

    std::printf("Preparing a local cube of %d facts (1000 items x %d cities)...\n", facts, cities);
    std::fflush(stdout);
    applicationStore().createStore(shell().storeFile);
    CubeRef cube = makeCubeModel(cities);
    cube->Save(folder + "/Sales.cube", false);
    applicationStore().addItem(shell().storeFile, QStringLiteral("Sales"), folder + "/Sales.cube", 1);
    cubPath = QDir(appDir).filePath("Sales.CUB");
    mdbPath = QDir(appDir).filePath("Sales.VTF");
    auto start = Clock::now();
    cubFile builder;
    builder.setTheCube(cube);
    builder.setTheMDB(mdbPath);
    builder.setTheCub(cubPath);
    builder.setTheProvider(QStringLiteral("MSOLAP.2"));
    // The build is split in two so that fillFacts can run in between: the tables have to exist
    // before the rows go in, and the rows before MAKE_CUB builds the cube from them.
    if (builder.execute(CREATE_MDB | CREATE_DATA_ENTRY_TABLE | INITIALIZE_FACT) != cuberrorsuccess) fail(builder.lastError());
    fillFacts(mdbPath, cities);
    const double filled = secondsSince(start);
    start = Clock::now();
    if (builder.execute(MAKE_CUB) != cuberrorsuccess) fail(builder.lastError());
    std::printf("  fact database %.2f s, first cube build %.2f s\n", filled, secondsSince(start));
}

// The add-in is disconnected while the application still exists, since app is released only after
// this body ends. Resetting the global states keeps a later Host from starting with this one's,
// and the last two calls let queued work run before the members go.
Host::~Host() {
    menus_->OnDisconnection(0, custom_);
    menus_.reset();
    dataEntry() = DataEntryState();
    shell() = ShellState();
    app->setPrompts(nullptr);
    ui::forms(deliverable()).unloadAll();
    QCoreApplication::processEvents();
    ui::flushDeferred();
}

sheet::WorkbookRef Host::makeWorkbook() {
    auto cn = std::make_shared<olap::KConnection>();
    cn->openLocalCube(QStringLiteral("MSOLAP.2"), cubPath);
    olap::KSessionRef session = cn->catalogs().item(0)->cubes().item(0)->session();
    auto cmd = std::make_shared<olap::KCommand>();
    cmd->setSession(session);
    // Moves every dimension from rows (2) and columns (1) to axis 0. Each move shortens the list,
    // so the next one is again item 0; a rising index would skip some. After Product and Region
    // are placed below, Measures is left as the slice.
    for (int axis : {2, 1}) {
        auto a = cmd->axes().item(axis);
        while (a->dimensions().count() > 0) cmd->moveDimension(a->dimensions().item(0)->uniqueName(), 0, 0, nullptr);
    }
    QStringList rowMembers, colMembers;
    for (int i = 0; i < kSide; ++i) {
        // C00 and A00 hold numbers 0 to 99, so a kSide above 100 would name members that do not
        // exist and stop in setOf.
        rowMembers << QStringLiteral("[Product].[C00].[%1]").arg(item(i));
        colMembers << QStringLiteral("[Region].[A00].[%1]").arg(city(i));
    }
    auto setOf = [&](const QStringList& names) {
        auto set = session->newMemberSet();
        for (const QString& n : names) {
            olap::KMemberRef m = session->memberByName(n);
            if (!m) fail("no member " + n);
            set->add(m);
        }
        return set;
    };
    cmd->moveDimension(QStringLiteral("[Product]"), 2, 0, setOf(rowMembers));
    cmd->moveDimension(QStringLiteral("[Region]"), 1, 0, setOf(colMembers));
    cmd->prepare();

    // The drawing has to describe the same layout as the command prepared above: the same
    // dimensions on each axis and the same members in the same order.
    vtmain::testing::DataEntryDrawing drawing;
    drawing.rows = {QStringLiteral("Product")};
    drawing.cols = {QStringLiteral("Region")};
    drawing.slice = {QStringLiteral("Measures")};
    drawing.rowMembers = rowMembers;
    drawing.colMembers = colMembers;
    auto wb = vtmain::testing::drawDataEntryWorkbook(app, cmd, drawing, folder);
    if (!wb) fail("no query details");
    return wb;
}

void Host::enter(const sheet::WorkbookRef& wb) {
    std::static_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(QStringLiteral("Data Entry")))->Activate();
    // Nothing here starts the mode directly; activating the sheet has to do it, so both the flag
    // and the command are checked before a benchmark goes on.
    if (!dataEntry().dataEntryActive || !dataEntry().theCommand) fail("data entry mode did not start");
}

void Host::leaveDiscarding(const sheet::WorkbookRef& wb) {
    // The answer is queued before the activation because the question comes up during it. Without
    // pending changes no question is expected, so none is queued.
    if (pendingChangeCount() > 0) ui::User::instance().answerMsgBox(ui::vbNo);  // "... commit them?"
    std::static_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(QStringLiteral("Sheet1")))->Activate();
    if (dataEntry().dataEntryActive) fail("data entry mode did not end");
    // An answer left in the queue would be taken by some later prompt.
    if (ui::User::instance().pendingAnswers() != 0) fail("the commit question was not asked");
}

}  // namespace vt::bench::dataentry
