// Commits 10,000 changed cells of a data entry sheet to a local cube, and in the same run writes the
// same 10,000 values into a copy of the fact database with raw SQLite (an index on the member
// columns, one prepared UPDATE per row, all in one transaction: the best a user could do by hand).
// Reports both times and their ratio (goal: the commit without the cube rebuild at least 0.25 of
// the raw speed), the cube rebuild separately, and the refresh of the 100 x 100 sheet. Three rounds;
// the best wall and processor times of each.
//
// The cube "Sales": Measures (Amount, Units), Product (10 categories of 100 items), Region (areas
// of 100 cities); one fact row per item and city, so N facts take N / 1000 cities. The sheet shows
// the 100 items of the first category on rows by the 100 cities of the first area on columns, with
// Amount in the background; every one of its 10,000 cells is changed. The changes are put into
// "deFact" with raw SQL, as the sheet's edits leave them, so that only the commit is measured.
//
// Run: build-release/bench/dataentry/dataentry_commit_bench [facts (default 1000000)] [folder]

#include "addin/data_entry.h"
#include "addin/data_entry_format.h"
#include "addin/menus.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/cube_checker.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "outside/report_addin.h"
#include "registry/registry.h"
#include "registry/seed.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/testing.h"
#include "sheet/ui/user_prompts.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/event.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/user.h"
#include "ui/windows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

using namespace vt;
using namespace vt::vtmain;

namespace {

constexpr int kItems = 1000;   // Product leaves: 10 categories of 100
constexpr int kPerParent = 100;
constexpr int kSide = 100;     // the sheet: 100 x 100 cells

constexpr int kRounds = 3;

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The process's processor time, so that other work on the machine weighs little.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Wall and processor seconds of a piece of work (and of its index, for the raw reference).
struct Times {
    double wall = 0, cpu = 0;
    double index = 0;
};
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = cpuSeconds();
    Times elapsed() const { return {secondsSince(wall), cpuSeconds() - cpu}; }
};
void keepBest(Times& best, const Times& t) {
    if (t.wall < best.wall) best.index = t.index;
    best.wall = std::min(best.wall, t.wall);
    best.cpu = std::min(best.cpu, t.cpu);
}

[[noreturn]] void fail(const QString& what) {
    std::fprintf(stderr, "FAILED: %s\n", qPrintable(what));
    std::exit(1);
}

QString item(int i) { return QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')); }
QString city(int i) { return QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')); }
double amount(int p, int r) { return (p * 7 + r * 3) % 100 + 0.5; }

CubeRef makeCubeModel(int cities) {
    auto cube = std::make_shared<Cube>();
    cube->setName(QStringLiteral("Sales"));
    auto dimension = [&](const QString& name, int32_t type, const QStringList& levels) {
        auto d = std::make_shared<Dimension>();
        d->setName(name);
        d->setDimensionType(type);
        cube->addDimension(d);
        auto h = std::make_shared<Hierarchy>();
        h->setName(name);
        d->addHierarchy(h);
        LevelRef first;
        for (const QString& l : levels) {
            auto lv = std::make_shared<level>();
            lv->setName(l);
            h->addLevel(lv);
            if (!first) first = lv;
        }
        return first;
    };
    auto top = [](const LevelRef& l, const QString& name) {
        auto m = std::make_shared<Member>();
        m->setName(name);
        l->addMember(m);
        return m;
    };
    auto child = [](const MemberRef& parent, const QString& name) {
        auto m = std::make_shared<Member>();
        m->setName(name);
        m->setParent(parent);
    };
    LevelRef measures = dimension(QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES, {QStringLiteral("MeasuresLevel")});
    top(measures, QStringLiteral("Amount"));
    top(measures, QStringLiteral("Units"));
    LevelRef category = dimension(QStringLiteral("Product"), DIMENSION_TYPE_CATEGORY, {QStringLiteral("Category"), QStringLiteral("Item")});
    for (int c = 0; c < kItems / kPerParent; ++c) {
        MemberRef parent = top(category, QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0')));
        for (int i = 0; i < kPerParent; ++i) child(parent, item(c * kPerParent + i));
    }
    LevelRef area = dimension(QStringLiteral("Region"), DIMENSION_TYPE_CATEGORY, {QStringLiteral("Area"), QStringLiteral("City")});
    for (int a = 0; a * kPerParent < cities; ++a) {
        MemberRef parent = top(area, QStringLiteral("A%1").arg(a, 2, 10, QLatin1Char('0')));
        for (int i = 0; i < kPerParent && a * kPerParent + i < cities; ++i) child(parent, city(a * kPerParent + i));
    }
    return cube;
}

// Raw SQLite on a file: runs `sql`, failing the run on an error.
void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) fail(QString::fromUtf8(message ? message : sql));
}
sqlite3* openRaw(const QString& path) {
    sqlite3* db = nullptr;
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
    sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}
void stepDone(sqlite3* db, sqlite3_stmt* st) {
    if (sqlite3_step(st) != SQLITE_DONE) fail(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_reset(st);
}
double scalar(const QString& path, const char* sql) {
    sqlite3* db = openRaw(path);
    sqlite3_stmt* st = prepare(db, sql);
    double v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return v;
}

void fillFacts(const QString& mdb, int cities) {
    sqlite3* db = openRaw(mdb);
    sqlite3_stmt* st = prepare(db, "INSERT INTO \"Fact\" (\"Product\", \"Region\", \"Amount\", \"Units\") VALUES (?, ?, ?, ?)");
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
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The new value of a cell in a round.
double changed(int p, int r, int round) { return amount(p, r) + 1000 * (round + 1); }

// The changes of the sheet's 100 x 100 cells, as "deFact" rows.
void fillChanges(const QString& mdb, int round) {
    sqlite3* db = openRaw(mdb);
    sqlite3_stmt* st = prepare(db, "INSERT INTO \"deFact\" (\"Measures\", \"Product\", \"Region\", \"Original Value\", \"New Value\") "
                                   "VALUES ('Amount', ?, ?, ?, ?)");
    exec(db, "BEGIN");
    for (int p = 0; p < kSide; ++p)
        for (int r = 0; r < kSide; ++r) {
            bindText(st, 1, item(p));
            bindText(st, 2, city(r));
            sqlite3_bind_double(st, 3, round == 0 ? amount(p, r) : changed(p, r, round - 1));
            sqlite3_bind_double(st, 4, changed(p, r, round));
            stepDone(db, st);
        }
    exec(db, "COMMIT");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The raw reference: the same 10,000 values into "Fact" of a copy of the fact database.
Times rawWrite(const QString& mdb, int round) {
    const Stopwatch watch;
    sqlite3* db = openRaw(mdb);
    exec(db, "BEGIN");
    exec(db, "CREATE INDEX \"bench_fact_members\" ON \"Fact\" (\"Product\", \"Region\")");
    const double indexed = watch.elapsed().wall;
    sqlite3_stmt* st = prepare(db, "UPDATE \"Fact\" SET \"Amount\" = ? WHERE \"Product\" = ? AND \"Region\" = ?");
    for (int p = 0; p < kSide; ++p)
        for (int r = 0; r < kSide; ++r) {
            sqlite3_bind_double(st, 1, changed(p, r, round));
            bindText(st, 2, item(p));
            bindText(st, 3, city(r));
            stepDone(db, st);
        }
    sqlite3_finalize(st);
    exec(db, "DROP INDEX \"bench_fact_members\"");
    exec(db, "COMMIT");
    sqlite3_close(db);
    Times t = watch.elapsed();
    t.index = indexed;
    return t;
}

// The data entry workbook the wizard writes for the sheet (start cell A1, Product on rows, Region
// on columns, Measures in the background), left open with another sheet active.
sheet::WorkbookRef makeWorkbook(const sheet::ApplicationRef& app, const QString& cubPath, const QString& folder) {
    shell().ignoreEvents = true;
    dataEntry().creatingSheet = true;
    auto cn = std::make_shared<olap::KConnection>();
    cn->openLocalCube(QStringLiteral("MSOLAP.2"), cubPath);
    olap::KSessionRef session = cn->catalogs().item(0)->cubes().item(0)->session();
    auto cmd = std::make_shared<olap::KCommand>();
    cmd->setSession(session);
    for (int axis : {2, 1}) {
        auto a = cmd->axes().item(axis);
        while (a->dimensions().count() > 0) cmd->moveDimension(a->dimensions().item(0)->uniqueName(), 0, 0, nullptr);
    }
    QStringList rowMembers, colMembers;
    for (int i = 0; i < kSide; ++i) {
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

    auto wb = app->Workbooks()->Add();
    auto sheetOf = [&](const QString& name) { return std::static_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(name)); };
    for (const char* name : {"Data Entry", "Data Entry Hidden", "Data Entry Coordinates", "Data Entry If", "Data Entry Copy",
                             "Data Entry Details"})
        wb->Worksheets()->Add()->setName(name);
    auto grid = sheetOf("Data Entry");
    auto hidden = sheetOf("Data Entry Hidden");
    auto coord = sheetOf("Data Entry Coordinates");
    auto ifs = sheetOf("Data Entry If");
    auto copy = sheetOf("Data Entry Copy");
    auto details = sheetOf("Data Entry Details");
    auto hiddenFormula = [](const sheet::RangeRef& g) { return QStringLiteral("='Data Entry'!") + g->Address(); };

    const int S = cmd->axes().item(0)->dimensions().count();
    const int NR = 1, NC = 1, r0 = 1, c0 = 1;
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
            g->setValue(status == 12 ? Variant(QStringLiteral("0")) : value);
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
    details->Cells(3, 1)->setValue(1);
    details->Cells(4, 1)->setValue("'" + shell().storeFile);
    details->Cells(5, 1)->setValue("'Sales");
    details->Cells(6, 1)->setValue("'1");
    details->Cells(7, 1)->setValue("'1");
    details->Cells(8, 1)->setValue(0);
    details->Cells(10, 1)->setValue(QStringLiteral("0"));
    details->Cells(11, 1)->setValue(rowPositions.count());
    details->Cells(12, 1)->setValue(colPositions.count());
    details->Cells(13, 1)->setValue(false);
    details->Cells(18, 1)->setValue(1);
    details->Cells(19, 1)->setValue(1);
    int c = 2;
    auto dimColumn = [&](const QString& dim, const QStringList& members) {
        details->Cells(1, c)->setValue("'" + dim);
        for (int r = 0; r < members.size(); ++r) details->Cells(r + 2, c)->setValue("'" + members[r]);
        ++c;
    };
    dimColumn(QStringLiteral("Product"), rowMembers);
    dimColumn(QStringLiteral("Region"), colMembers);
    dimColumn(QStringLiteral("Measures"), {});

    const QString file = folder + "/query.details";
    cubeChecker().saveCommandDetails(cmd, file);
    QString text;
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) fail("no query details");
        QTextStream in(&f);
        while (!in.atEnd()) text += in.readLine();
    }
    deformat::writeSavedQuery(details, text);

    sheetOf(QStringLiteral("Sheet1"))->Activate();
    dataEntry().creatingSheet = false;
    shell().ignoreEvents = false;
    return wb;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    const int facts = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (facts < kItems * kSide || facts % kItems != 0) fail("facts must be a multiple of 1000, at least 100000");
    const int cities = facts / kItems;
    QTemporaryDir tmp(argc > 2 ? QString::fromLocal8Bit(argv[2]) + "/dataentry-XXXXXX" : QDir::tempPath() + "/dataentry-XXXXXX");
    if (!tmp.isValid()) fail("no temporary folder");
    const QString folder = tmp.path();

    // The add-in connected to a headless spreadsheet, for the logon name "bench", its questions
    // answered by the scripted user.
    qputenv("VANTREL_HOME", (folder + "/home").toLocal8Bit());
    reg::closeAllHives();
    reg::setLogonName(QStringLiteral("bench"));
    reg::setMachineReadOnly(false);
    ui::setUserNameForTests(QStringLiteral("bench"));
    ui::User::instance().reset();
    ui::User::instance().setScripted(true);
    ui::User::instance().setFailureHandler([](const QString& m) { fail("unexpected prompt: " + m); });
    const QString appDir = folder + "/Applications/Main";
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
    sheet::ApplicationRef app = sheet::Application::create(options);
    app->setPrompts(&sheet::userPrompts());
    auto report = outside::registerReportAddIn(*app);
    outside::installReportAddInFile(installDir + "/System");
    auto menus = std::make_shared<Menus>();
    VariantArray custom;
    menus->OnConnection(app, sheet::ext_cm_Startup, nullptr, custom);

    // The store with the cube, its fact database and its cube file.
    std::printf("Preparing a local cube of %d facts (1000 items x %d cities)...\n", facts, cities);
    std::fflush(stdout);
    applicationStore().createStore(shell().storeFile);
    CubeRef cube = makeCubeModel(cities);
    cube->Save(folder + "/Sales.cube", false);
    applicationStore().addItem(shell().storeFile, QStringLiteral("Sales"), folder + "/Sales.cube", 1);
    const QString cubPath = QDir(appDir).filePath("Sales.CUB");
    const QString mdbPath = QDir(appDir).filePath("Sales.VTF");
    auto start = Clock::now();
    {
        cubFile builder;
        builder.setTheCube(cube);
        builder.setTheMDB(mdbPath);
        builder.setTheCub(cubPath);
        builder.setTheProvider(QStringLiteral("MSOLAP.2"));
        if (builder.execute(CREATE_MDB | CREATE_DATA_ENTRY_TABLE | INITIALIZE_FACT) != cuberrorsuccess) fail(builder.lastError());
        fillFacts(mdbPath, cities);
        const double filled = secondsSince(start);
        start = Clock::now();
        if (builder.execute(MAKE_CUB) != cuberrorsuccess) fail(builder.lastError());
        std::printf("  fact database %.2f s, first cube build %.2f s\n", filled, secondsSince(start));
    }

    // The sheet, entered as the person does.
    start = Clock::now();
    sheet::WorkbookRef wb = makeWorkbook(app, cubPath, folder);
    std::printf("  workbook written %.2f s\n", secondsSince(start));
    start = Clock::now();
    std::static_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(QStringLiteral("Data Entry")))->Activate();
    if (!dataEntry().dataEntryActive || !dataEntry().theCommand) fail("data entry mode did not start");
    std::printf("  entering data entry mode %.2f s\n", secondsSince(start));

    // The refresh of the 100 x 100 sheet: best of three.
    double refresh = 1e9;
    dataEntry().autoUpdate = true;
    for (int round = 0; round < 3; ++round) {
        start = Clock::now();
        refreshData();
        refresh = std::min(refresh, secondsSince(start));
    }
    dataEntry().autoUpdate = false;
    std::printf("  refresh of the sheet %.2f s\n", refresh);

    // Rounds of 10,000 changes; the raw reference works on a copy of the fact database as it is
    // before each round.
    const QString rawCopy = folder + "/raw.VTF";
    Times commit{1e9, 1e9}, raw{1e9, 1e9}, rebuild{1e9, 1e9};
    for (int round = 0; round < kRounds; ++round) {
        QFile::remove(rawCopy);
        if (!QFile::copy(mdbPath, rawCopy)) fail("cannot copy the fact database");
        fillChanges(mdbPath, round);
        if (pendingChangeCount() != kSide * kSide) fail("the changes are not pending");
        Times committed{};
        Stopwatch watch;
        setCommitHookForTests([&](const QString& point) {
            if (point == QLatin1String("committed")) committed = watch.elapsed();
        });
        ui::User::instance().answerMsgBox(ui::vbOK);  // "Data Entry Commit Successful"
        std::printf("Committing %d changes (round %d)...\n", kSide * kSide, round + 1);
        std::fflush(stdout);
        watch = Stopwatch();
        deCommit();
        const Times all = watch.elapsed();
        setCommitHookForTests(nullptr);
        if (committed.wall == 0) fail("the commit did not commit");
        if (ui::User::instance().pendingAnswers() != 0) fail("the commit did not report success");
        keepBest(commit, committed);
        keepBest(rebuild, {all.wall - committed.wall, all.cpu - committed.cpu});
        keepBest(raw, rawWrite(rawCopy, round));

        // Both wrote the same values.
        const QByteArray changedSql =
            QStringLiteral("SELECT COUNT(*) FROM \"Fact\" WHERE \"Amount\" >= %1").arg(1000 * (round + 1)).toUtf8();
        const double committedRows = scalar(mdbPath, changedSql.constData());
        const double rawRows = scalar(rawCopy, changedSql.constData());
        const double pending = scalar(mdbPath, "SELECT COUNT(*) FROM \"deFact\"");
        if (committedRows != kSide * kSide || rawRows != kSide * kSide || pending != 0 ||
            scalar(mdbPath, "SELECT COUNT(*) FROM \"Fact\"") != facts)
            fail(QStringLiteral("results differ: commit %1 rows, raw %2 rows, %3 pending").arg(committedRows).arg(rawRows).arg(pending));
    }

    // Entering changes as the person does: a pasted block of n x n cells, for a look at how the
    // taking of edits grows (it is not part of the commit).
    std::vector<std::pair<int, double>> pastes;
    for (int n : {10, 20, 40}) {
        std::vector<QStringList> block(n);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) block[r] << QString::number(5000 + n + r * n + c);
        sheet::Person person(app);
        const auto pasteStart = Clock::now();
        if (!person.paste(QStringLiteral("B4"), block)) fail("the paste was refused");
        pastes.emplace_back(n, secondsSince(pasteStart));
    }
    if (pendingChangeCount() != 40 * 40) fail("the pasted changes are not pending");

    std::printf("\n%d facts, %d changed cells, best of %d rounds       wall s   processor s\n", facts, kSide * kSide, kRounds);
    std::printf("  commit (changes into Fact, audit trail logged): %8.3f  %8.3f\n", commit.wall, commit.cpu);
    std::printf("  raw SQLite (index, prepared UPDATEs, 1 txn):    %8.3f  %8.3f\n", raw.wall, raw.cpu);
    std::printf("    of which building the index:                  %8.3f\n", raw.index);
    std::printf("  commit speed / raw speed (goal >= 0.25):        %8.3f  %8.3f\n", raw.wall / commit.wall, raw.cpu / commit.cpu);
    std::printf("  cube rebuild, reconnect and redraw after it:    %8.3f  %8.3f\n", rebuild.wall, rebuild.cpu);
    std::printf("  refresh of the 100 x 100 sheet (best of 3):     %8.3f\n", refresh);
    for (const auto& [n, seconds] : pastes)
        std::printf("  entering a pasted block of %2d x %2d cells:       %8.3f\n", n, n, seconds);
    if (deliverable().trapCount() != 0) std::printf("  WARNING: %d traps fired\n", deliverable().trapCount());
    std::fflush(stdout);

    ui::User::instance().answerMsgBox(ui::vbNo);  // the pasted changes are not committed
    std::static_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(QStringLiteral("Sheet1")))->Activate();
    menus->OnDisconnection(0, custom);
    menus.reset();
    dataEntry() = DataEntryState();
    shell() = ShellState();
    app->setPrompts(nullptr);
    ui::forms(deliverable()).unloadAll();
    QCoreApplication::processEvents();
    ui::flushDeferred();
    return 0;
}
