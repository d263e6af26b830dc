// Helper program of the organizer's tests: another program that uses a database the way SQLite
// programs do, with no hold of ours on it. The first argument names the database, the second what
// it does, after which it prints "ready":
//   lock    keeps a write transaction open (the lock SQLite takes for it) until standard input closes
//   open    reads once and keeps the database open, without a lock, until standard input closes
//   write   writes into a new table inside a transaction until pages reach the file and its journal,
//           then waits to be killed in the middle of it

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

bool exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

void untilInputCloses() {
    while (std::fgetc(stdin) != EOF) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 3;
    const char* mode = argv[2];
    if (std::strcmp(mode, "lock") == 0) {
        if (!exec(db, "BEGIN IMMEDIATE")) return 4;
        ready();
        untilInputCloses();
        exec(db, "ROLLBACK");
    } else if (std::strcmp(mode, "open") == 0) {
        if (!exec(db, "SELECT count(*) FROM sqlite_schema")) return 4;
        ready();
        untilInputCloses();
    } else if (std::strcmp(mode, "write") == 0) {
        // More than the page cache holds, so that pages reach the file and the journal holds the
        // pages they replaced.
        if (!exec(db, "PRAGMA cache_size = 100") || !exec(db, "BEGIN") ||
            !exec(db, "CREATE TABLE Unfinished(filler)") ||
            !exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                      "INSERT INTO Unfinished SELECT randomblob(400) FROM n") ||
            !exec(db, "UPDATE \"Fact\" SET \"Amount\" = -1"))
            return 4;
        ready();
        for (;;) ::pause();
    } else {
        return 2;
    }
    sqlite3_close(db);
    return 0;
}
