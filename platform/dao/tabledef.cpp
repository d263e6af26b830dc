/*
 * Keeps a table definition and its field objects in step with the table in the file. Without a
 * connection the fields are gathered in memory. Once the definition has one, adding, dropping or
 * renaming a field runs ALTER TABLE first and changes the objects after it has succeeded. Field
 * access starts by comparing the connection's schema version with the stamp of the last read, and
 * a difference reads the columns again. Field objects survive such a read when their names match,
 * so callers can go on using the ones they hold.
 */
#include "dao/tabledef.h"

#include "dao/dao_errors.h"
#include "dao/sql_text.h"
#include "runtime/numtext.h"

namespace vt::dao {

namespace {
const QString kSource = QStringLiteral("DAO.TableDef");
const QString kFieldsSource = QStringLiteral("DAO.Fields");
}  // namespace

TableDefPtr TableDef::makeNew(const QString& name) {
    TableDefPtr t(new TableDef);
    t->name_ = name;
    return t;
}

// The field list starts empty and the stamp at -1, which stands for not read yet, so the columns
// are fetched at the first field access.
TableDefPtr TableDef::makeExisting(std::shared_ptr<detail::Connection> conn, const QString& name) {
    TableDefPtr t(new TableDef);
    t->name_ = name;
    t->conn_ = std::move(conn);
    return t;
}

void TableDef::setName(const QString& name) {
    if (isAppended()) raiseDao(daoerr::InvalidOperation, kSource, name_);
    name_ = name;
}

FieldPtr TableDef::CreateField(const QString& name, int type, int size) {
    if (type != dbText && type != dbInteger && type != dbLong && type != dbDouble)
        raiseDao(daoerr::TypeConversion, kSource, QStringLiteral("field type %1").arg(type));
    detail::ColumnInfo info;
    info.name = name;
    info.type = type;
    // A size given for a number type is dropped: dbDouble with size 8 is stored with size 0.
    info.size = type == dbText ? size : 0;
    return Field::make(Field::Kind::Definition, info);
}

void TableDef::refreshIfChanged() {
    if (!isAppended()) return;
    conn_->ensureOpen(kSource);
    // The stamp is taken before the columns are read. If the schema changes in between, the older
    // stamp is kept and the next access reads again.
    const int64_t stamp = conn_->schemaVersion();
    if (stamp == schemaStamp_) return;
    bindColumns(conn_->columns(name_, kSource));
    schemaStamp_ = stamp;
}

void TableDef::bindColumns(const std::vector<detail::ColumnInfo>& columns) {
    std::vector<FieldPtr> fields;
    fields.reserve(columns.size());
    for (const auto& column : columns) {
        // Keep the objects callers may hold for columns that are still there.
        FieldPtr kept;
        for (const auto& old : fields_) {
            // The match is exact, so a column whose letter case was changed elsewhere gets a new
            // Field object.
            if (old->info_.name == column.name) kept = old;
        }
        if (!kept) kept = Field::make(Field::Kind::TableColumn, column);
        kept->kind_ = Field::Kind::TableColumn;
        kept->info_ = column;
        // A weak reference, because the table already owns its fields and a shared one would form
        // a cycle that is not freed.
        kept->table_ = weak_from_this();
        fields.push_back(kept);
    }
    fields_ = std::move(fields);
}

int TableDef::fieldCount() {
    refreshIfChanged();
    return static_cast<int>(fields_.size());
}

FieldPtr TableDef::fieldAt(int index) {
    refreshIfChanged();
    if (index < 0 || index >= static_cast<int>(fields_.size()))
        raiseDao(daoerr::ItemNotFound, kFieldsSource, QString::number(index));
    return fields_[index];
}

FieldPtr TableDef::fieldNamed(const QString& name) {
    refreshIfChanged();
    for (const auto& f : fields_) {
        if (equalsNoCase(f->info_.name, name)) return f;
    }
    raiseDao(daoerr::ItemNotFound, kFieldsSource, name);
}

void TableDef::appendField(const FieldPtr& field) {
    // A field that already belongs to an existing table has the kind TableColumn and is refused
    // here, so one object cannot serve two tables in the file.
    if (!field || field->kind_ != Field::Kind::Definition) raiseDao(daoerr::InvalidOperation, kFieldsSource);
    detail::checkName(field->info_.name, kFieldsSource);
    refreshIfChanged();
    for (const auto& f : fields_) {
        if (equalsNoCase(f->info_.name, field->info_.name))
            raiseDao(daoerr::DuplicateField, kFieldsSource, field->info_.name);
    }
    // Before the table exists its fields stay definitions, and becomeAppended() turns them into
    // columns.
    if (!isAppended()) {
        fields_.push_back(field);
        return;
    }
    conn_->ensureNotHeldByOthers(name_, kFieldsSource);
    detail::execute(conn_->db(),
                    QStringLiteral("ALTER TABLE %1 ADD COLUMN %2")
                        .arg(quoteIdentifier(name_), detail::columnDefinition(field->info_)),
                    kFieldsSource);
    conn_->schemaChanged();
    field->kind_ = Field::Kind::TableColumn;
    field->table_ = weak_from_this();
    fields_.push_back(field);
    // Makes the next access read the column back from the file. bindColumns() finds this object by
    // its name and keeps it.
    schemaStamp_ = -1;
}

void TableDef::deleteField(const QString& name) {
    refreshIfChanged();
    // No refresh may come between this search and the erase below, because bindColumns() replaces
    // the vector and would leave the iterator dangling.
    auto it = std::find_if(fields_.begin(), fields_.end(),
                           [&](const FieldPtr& f) { return equalsNoCase(f->info_.name, name); });
    if (it == fields_.end()) raiseDao(daoerr::ItemNotFound, kFieldsSource, name);
    if (isAppended()) {
        conn_->ensureNotHeldByOthers(name_, kFieldsSource);
        detail::execute(conn_->db(),
                        QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                            .arg(quoteIdentifier(name_), quoteIdentifier((*it)->info_.name)),
                        kFieldsSource);
        conn_->schemaChanged();
        schemaStamp_ = -1;
        (*it)->kind_ = Field::Kind::Definition;
        (*it)->table_.reset();
    }
    fields_.erase(it);
}

void TableDef::renameField(Field& field, const QString& newName) {
    detail::checkName(newName, QStringLiteral("DAO.Field"));
    refreshIfChanged();
    for (const auto& f : fields_) {
        // The field itself is left out of the check, so changing Region to REGION is not taken for
        // a duplicate.
        if (f.get() != &field && equalsNoCase(f->info_.name, newName))
            raiseDao(daoerr::DuplicateField, QStringLiteral("DAO.Field"), newName);
    }
    if (field.info_.name == newName) return;
    conn_->ensureNotHeldByOthers(name_, QStringLiteral("DAO.Field"));
    detail::execute(conn_->db(),
                    QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                        .arg(quoteIdentifier(name_), quoteIdentifier(field.info_.name), quoteIdentifier(newName)),
                    QStringLiteral("DAO.Field"));
    conn_->schemaChanged();
    schemaStamp_ = -1;
    // Has to follow the rename in the file: the next bindColumns() looks for the new name and
    // would otherwise replace the object.
    field.info_.name = newName;
}

void TableDef::becomeAppended(std::shared_ptr<detail::Connection> conn) {
    conn_ = std::move(conn);
    for (const auto& f : fields_) {
        f->kind_ = Field::Kind::TableColumn;
        f->table_ = weak_from_this();
    }
    schemaStamp_ = -1;
}

}  // namespace vt::dao
