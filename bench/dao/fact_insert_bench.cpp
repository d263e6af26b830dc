// Inserting fact rows: one million rows of three text columns and two double columns, written
// through the database layer (AddNew, values by field name, Update, in one workspace transaction)
// and, in the same run, through one raw prepared SQLite statement in one transaction. Prints both
// rates and their ratio. With --quick (bench/quick.h), 2,000 rows.

#include "bench/quick.h"
#include "dao/dao.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstdio>

namespace {

// Both timed loops, the printed rates and the final count checks share this one number, so it is
// settled in main before the first of them reads it.
int kRows = 1000000;

// The three text values repeat by remainder and depend only on the row number, so both paths write
// identical rows: row 501 is "Product 1", "Region 21", "M33".
QString product(int i) { return QStringLiteral("Product %1").arg(i % 500); }
QString region(int i) { return QStringLiteral("Region %1").arg(i % 40); }
QString month(int i) { return QStringLiteral("M%1").arg(i % 36); }

// Called once per path, so each starts with an empty table of its own and neither count includes
// the other's rows.
void createFact(const QString& path) {
    using namespace vt::dao;
    auto db = DBEngine::instance().Workspaces(0).CreateDatabase(path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
    auto t = db->CreateTableDef(QStringLiteral("Fact"));
    for (const char* name : {"Product", "Region", "Time"}) t->Fields().Append(t->CreateField(QString::fromUtf8(name), dbText));
    for (const char* name : {"Amount", "Units"}) t->Fields().Append(t->CreateField(QString::fromUtf8(name), dbDouble));
    db->TableDefs().Append(t);
    db->Close();
}

// The rows of the table written through the layer: the count its recordset reports.
int rowsThroughDao = 0;

// Opening the database and the recordset stays outside the timing, as opening and preparing do in
// the raw run; the commit is inside it in both.
double throughDao(const QString& path) {
    using namespace vt::dao;
    auto& ws = DBEngine::instance().Workspaces(0);
    auto db = ws.OpenDatabase(path);
    auto rs = db->OpenRecordset(QStringLiteral("Fact"));
    const QString fProduct = QStringLiteral("Product"), fRegion = QStringLiteral("Region"),
                  fTime = QStringLiteral("Time"), fAmount = QStringLiteral("Amount"), fUnits = QStringLiteral("Units");
    QElapsedTimer timer;
    timer.start();
    // The transaction is begun on the workspace that opened the database, so that it spans all the
    // rows.
    ws.BeginTrans();
    for (int i = 0; i < kRows; ++i) {
        rs->AddNew();
        rs->setValue(fProduct, product(i));
        rs->setValue(fRegion, region(i));
        rs->setValue(fTime, month(i));
        rs->setValue(fAmount, i * 0.5);
        rs->setValue(fUnits, double(i % 7));
        rs->Update();
    }
    ws.CommitTrans();
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Read after the clock has been taken, so that counting costs the figure nothing, and before
    // the recordset is closed.
    rowsThroughDao = rs->RecordCount();
    rs->Close();
    db->Close();
    return seconds;
}

// The rows the raw statements wrote.
int rowsThroughRaw = 0;

double throughRawStatement(const QString& path) {
    sqlite3* db = nullptr;
    // Without the create flag SQLite opens only an existing file, so createFact must have run on
    // this path.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO \"Fact\" (\"Product\", \"Region\", \"Time\", \"Amount\", \"Units\") VALUES (?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    QElapsedTimer timer;
    timer.start();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray p = product(i).toUtf8(), r = region(i).toUtf8(), m = month(i).toUtf8();
        // The length is in UTF-8 bytes, not characters. SQLITE_TRANSIENT makes SQLite copy the
        // text, since the byte arrays last for one pass only.
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, r.constData(), int(r.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, m.constData(), int(m.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 4, i * 0.5);
        sqlite3_bind_double(st, 5, double(i % 7));
        // A step that does not finish adds 0, so a failed insert shows up as a short count in
        // main.
        rowsThroughRaw += sqlite3_step(st) == SQLITE_DONE;
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = timer.nsecsElapsed() / 1e9;
    // sqlite3_close refuses a connection that still has an unfinalized statement.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (vt::bench::takeQuick(argc, argv)) kRows = 2000;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString daoPath = QDir(dir.path()).filePath(QStringLiteral("dao.VTF"));
    const QString rawPath = QDir(dir.path()).filePath(QStringLiteral("raw.VTF"));
    createFact(daoPath);
    createFact(rawPath);
    const double raw = throughRawStatement(rawPath);
    const double dao = throughDao(daoPath);
    std::printf("fact rows inserted: %d\n", kRows);
    std::printf("raw prepared statement: %.2f s (%.0f rows/s)\n", raw, kRows / raw);
    std::printf("database layer:         %.2f s (%.0f rows/s)\n", dao, kRows / dao);
    // Seconds are divided the other way round to give a ratio of speeds: raw 2 s and layer 4 s
    // give 0.50. The goal is only printed.
    std::printf("database layer speed / raw speed: %.2f (goal: at least 0.50)\n", raw / dao);
    vt::bench::Check check;
    check.count("rows written through the database layer", rowsThroughDao, kRows);
    check.count("rows written through the raw statement", rowsThroughRaw, kRows);
    check.figure("raw seconds", raw);
    check.figure("database layer seconds", dao);
    return check.exitCode();
}
