#pragma once
// The database engine and its one workspace, through which databases are created and opened.
//
//     auto& ws = vt::dao::DBEngine::instance().Workspaces(0);
//     auto db = ws.CreateDatabase(path, ";LANGID=0x0409;CP=1252;COUNTRY=0");
//     auto table = db->CreateTableDef("Fact");
//     table->Fields().Append(table->CreateField("Product", vt::dao::dbText));
//     db->TableDefs().Append(table);
//     db->Close();

#include "dao/database.h"

#include <QString>
#include <memory>
#include <vector>

namespace vt::dao {

class Workspace {
public:
    // Creates an empty database; the locale text is accepted and ignored. 3204 when the file
    // exists (whatever the letter case of its name), 3044 when its folder is missing or cannot
    // be written.
    DatabasePtr CreateDatabase(const QString& path, const QString& locale = QString());
    // Opens a database shared and read-write; the file is found whatever the letter case of its
    // name. 3024 when it is missing, 3051 when it is not a database.
    DatabasePtr OpenDatabase(const QString& path);

    // A transaction on every database open in the workspace (and those opened before it ends).
    // Transactions nest.
    void BeginTrans();
    void CommitTrans();
    void Rollback();

private:
    friend class DBEngine;
    Workspace() = default;
    DatabasePtr track(DatabasePtr db);
    std::vector<std::weak_ptr<detail::Connection>> open_;
    int transactionLevel_ = 0;
};

class DBEngine {
public:
    // The engine, created on first use and kept for the program's life.
    static DBEngine& instance();
    // Only the default workspace, 0, exists (3265 otherwise).
    Workspace& Workspaces(int index);

private:
    DBEngine() = default;
    Workspace workspace_;
};

}  // namespace vt::dao
