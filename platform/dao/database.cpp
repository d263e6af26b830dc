/*
 * Puts a database and its collection of table definitions on top of one shared connection. Lookups
 * read the table names from the file again, and the cache merely keeps the definition object for a
 * name, so a table made or dropped by another handle is noticed without a refresh. Append and
 * Delete run their checks before the SQL statement, then mark the schema as changed and bring the
 * cache into line.
 */
#include "dao/database.h"

#include "dao/dao_errors.h"
#include "dao/sql_text.h"
#include "runtime/numtext.h"
#include "runtime/passing_points.h"

namespace vt::dao {

namespace {
const QString kSource = QStringLiteral("DAO.Database");
const QString kTableDefsSource = QStringLiteral("DAO.TableDefs");
}  // namespace

Database::Database(std::shared_ptr<detail::Connection> conn) : conn_(std::move(conn)), tableDefs_(this) {}

Database::~Database() = default;

QString Database::Name() const { return conn_->path(); }

bool Database::isClosed() const { return conn_->isClosed(); }

void Database::Close() {
    conn_->ensureOpen(kSource);
    conn_->close();
}

TableDefCollection& Database::TableDefs() {
    conn_->ensureOpen(kSource);
    return tableDefs_;
}

TableDefPtr Database::CreateTableDef(const QString& name) {
    conn_->ensureOpen(kSource);
    return TableDef::makeNew(name);
}

RecordsetPtr Database::OpenRecordset(const QString& name, int type) {
    return Recordset::open(conn_, name, type, {});
}

RecordsetPtr Database::OpenDynaset(const QString& table, const std::vector<Criterion>& criteria) {
    return Recordset::open(conn_, table, dbOpenDynaset, criteria);
}

TableDefPtr TableDefCollection::cached(const QString& storedName) const {
    const QString key = foldCase(storedName);
    auto it = cache_.find(key);
    // The key ignores case, so the exact name is compared as well: if another handle drops Items
    // and creates ITEMS, the old definition is found under the same key but is not handed out.
    if (it != cache_.end() && (*it)->Name() == storedName && (*it)->conn_ == db_->connection()) return *it;
    TableDefPtr t = TableDef::makeExisting(db_->connection(), storedName);
    cache_.insert(key, t);
    return t;
}

int TableDefCollection::Count() const {
    return static_cast<int>(db_->connection()->tableNames().size());
}

TableDefPtr TableDefCollection::Item(int index) const {
    const auto names = db_->connection()->tableNames();
    if (index < 0 || index >= static_cast<int>(names.size()))
        raiseDao(daoerr::ItemNotFound, kTableDefsSource, QString::number(index));
    return cached(names[index]);
}

TableDefPtr TableDefCollection::Item(const QString& name) const {
    const QString stored = db_->connection()->tableName(name);
    if (stored.isNull()) raiseDao(daoerr::ItemNotFound, kTableDefsSource, name);
    return cached(stored);
}

void TableDefCollection::Append(const TableDefPtr& table) {
    const auto& conn = db_->connection();
    conn->ensureOpen(kTableDefsSource);
    if (!table || table->isAppended()) raiseDao(daoerr::InvalidOperation, kTableDefsSource);
    detail::checkName(table->Name(), kTableDefsSource);
    // tableName ignores case, so appending items while Items exists is refused here with 3010
    // before any SQL runs.
    if (!conn->tableName(table->Name()).isNull()) raiseDao(daoerr::TableExists, kTableDefsSource, table->Name());
    if (table->fields_.empty()) raiseDao(daoerr::NoFields, kTableDefsSource, table->Name());
    QString columns;
    for (size_t i = 0; i < table->fields_.size(); ++i) {
        if (i) columns += QStringLiteral(", ");
        columns += detail::columnDefinition(table->fields_[i]->info_);
    }
    detail::execute(conn->db(), QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteIdentifier(table->Name()), columns),
                    kTableDefsSource);
    // When the statement raises, none of this runs: the definition stays unattached and the
    // generation keeps its value.
    conn->schemaChanged();
    table->becomeAppended(conn);
    cache_.insert(foldCase(table->Name()), table);
}

void TableDefCollection::Delete(const QString& name) {
    const auto& conn = db_->connection();
    conn->ensureOpen(kTableDefsSource);
    passPoint("database", QStringLiteral("TableDefs.Delete"));
    const QString stored = conn->tableName(name);
    if (stored.isNull()) raiseDao(daoerr::ItemNotFound, kTableDefsSource, name);
    // Recordsets registered under this same connection do not block the drop; those of another one
    // do.
    conn->ensureNotHeldByOthers(stored, kTableDefsSource);
    detail::execute(conn->db(), QStringLiteral("DROP TABLE %1").arg(quoteIdentifier(stored)), kTableDefsSource);
    conn->schemaChanged();
    // Without this, a table created later under the same name could get the dropped table's
    // definition from the cache.
    cache_.remove(foldCase(stored));
}

}  // namespace vt::dao
