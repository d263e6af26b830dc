#pragma once
// A database file as a whole, for code that replaces it by another: the files SQLite keeps beside
// it, and bringing a file that a killed writer left with its journal back to its last committed
// state, so that the file alone holds it.
//
//   vt::dao::settleDatabaseFile(target);           // the old file whole, its journal rolled back
//   ... rename the new file over the target ...
//   for (const QString& f : vt::dao::databaseCompanions(target)) QFile::remove(f);

#include <QString>
#include <QStringList>

namespace vt::dao {

// The files SQLite keeps beside a database: its rollback journal, its write-ahead log and the
// log's shared index ("<path>-journal", "<path>-wal", "<path>-shm"), whether they exist or not.
QStringList databaseCompanions(const QString& path);

// When a journal or a write-ahead log lies beside the database, opens it once, so that SQLite
// rolls back what a killed writer left unfinished (or takes the log in) and removes them. Nothing
// else is changed; a file that is no database is left as it is. Raises nothing.
void settleDatabaseFile(const QString& path);

}  // namespace vt::dao
