#pragma once
// Database: one SQLite file opened shared and read-write, with its table definitions and
// recordsets. Several Database objects may have the same file open at once, in one process or
// several. The file stays in rollback-journal mode, so that it is complete on its own whenever no
// write runs and can be copied, zipped and restored as a plain file.

#include "dao/recordset.h"
#include "dao/tabledef.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace vt::dao {

class Database;
using DatabasePtr = std::shared_ptr<Database>;

// The TableDefs collection: user tables in creation order, positions from 0, names matched
// without regard to case; a missing table fails with 3265.
class TableDefCollection {
public:
    int Count() const;
    TableDefPtr Item(int index) const;
    TableDefPtr Item(const QString& name) const;
    TableDefPtr operator()(int index) const { return Item(index); }
    TableDefPtr operator()(const QString& name) const { return Item(name); }
    // Creates the table with every field appended to the definition: 3010 when a table of that
    // name exists, 3125 for an invalid name, 3264 without fields.
    void Append(const TableDefPtr& table);
    // Drops the table: 3265 when there is none, 3211 while another handle has a recordset on it.
    void Delete(const QString& name);
    void Refresh() {}

private:
    friend class Database;
    explicit TableDefCollection(Database* db) : db_(db) {}
    TableDefPtr cached(const QString& storedName) const;
    Database* db_;
    mutable QHash<QString, TableDefPtr> cache_;
};

class Database : public Object, public std::enable_shared_from_this<Database> {
public:
    ~Database() override;

    QString Name() const;  // the file path
    TableDefCollection& TableDefs();
    TableDefPtr CreateTableDef(const QString& name = QString());
    // A table recordset (type 1, the default) or a dynaset of every row (type 2).
    RecordsetPtr OpenRecordset(const QString& name, int type = dbOpenTable);
    // A dynaset of the rows whose fields equal every criterion's value (text without regard to case).
    RecordsetPtr OpenDynaset(const QString& table, const std::vector<Criterion>& criteria = {});

    // Closes the database and every recordset still open on it; later use fails with 3420.
    void Close();
    bool isClosed() const;

private:
    friend class Workspace;
    friend class TableDefCollection;
    explicit Database(std::shared_ptr<detail::Connection> conn);
    const std::shared_ptr<detail::Connection>& connection() const { return conn_; }

    std::shared_ptr<detail::Connection> conn_;
    TableDefCollection tableDefs_;
};

}  // namespace vt::dao
