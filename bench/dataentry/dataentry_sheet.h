#pragma once
// What the data entry benchmarks share: the add-in connected to a headless spreadsheet, a local
// cube "Sales" of N facts in its store, the 100 x 100 data entry workbook the wizard writes for it
// (10 x 10 in a benchmark's quick mode),
// and small raw SQLite helpers for the reference timings.
//
// The cube: Measures (Amount, Units), Product (10 categories of 100 items), Region (areas of 100
// cities); one fact row per item and city, so N facts take N / 1000 cities. The sheet shows the
// 100 items of the first category on rows by the 100 cities of the first area on columns, with
// Amount in the background; its grid starts at A1 (the first data cell is B4).

#include "addin/menus.h"
#include "runtime/variant.h"
#include "sheet/fwd.h"

#include <QString>
#include <chrono>
#include <memory>
#include <sqlite3.h>

namespace vt::bench::dataentry {

constexpr int kItems = 1000;  // Product leaves: 10 categories of 100
constexpr int kPerParent = 100;
inline int kSide = 100;  // the sheet: kSide x kSide cells (100; 10 in a benchmark's quick mode)

QString item(int i);
QString city(int i);
// The fact value of Amount for an item and a city.
double amount(int p, int r);

[[noreturn]] void fail(const QString& what);

// Wall and processor seconds.
using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start);
double cpuSeconds();
struct Times {
    double wall = 0, cpu = 0;
};
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    double cpu = cpuSeconds();
    Times elapsed() const { return {secondsSince(wall), cpuSeconds() - cpu}; }
};

// Raw SQLite on a file; every failure ends the run.
sqlite3* openRaw(const QString& path);
void exec(sqlite3* db, const char* sql);
sqlite3_stmt* prepare(sqlite3* db, const char* sql);
void bindText(sqlite3_stmt* st, int i, const QString& text);
void stepDone(sqlite3* db, sqlite3_stmt* st);
double scalar(const QString& path, const char* sql);

// The add-in in a headless spreadsheet for the logon name "bench", its questions answered by the
// scripted user (an unscripted one ends the run), with the store, the cube, its fact database of
// `facts` rows and its cube file in the application folder under `folder`.
class Host {
public:
    Host(const QString& folder, int facts);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Writes the data entry workbook as the wizard does and leaves another sheet active.
    sheet::WorkbookRef makeWorkbook();
    // Activates the grid: data entry mode starts, as for the person.
    void enter(const sheet::WorkbookRef& wb);
    // Activates another sheet, discarding the pending changes (No to the commit question).
    void leaveDiscarding(const sheet::WorkbookRef& wb);

    sheet::ApplicationRef app;
    QString folder, appDir, cubPath, mdbPath;
    int facts = 0, cities = 0;

private:
    std::shared_ptr<vtmain::Menus> menus_;
    VariantArray custom_;
};

}  // namespace vt::bench::dataentry
