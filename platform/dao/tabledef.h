#pragma once
// TableDef: a table's definition. Made with Database::CreateTableDef, given its fields with
// CreateField and Fields().Append, and created in the file by TableDefs().Append, always complete.
// Taken from TableDefs() it stands for an existing table, whose Fields().Append adds a column
// (existing rows hold Null), Fields().Delete drops one, and whose field renames rename columns.

#include "dao/field.h"

#include <QString>
#include <memory>
#include <vector>

namespace vt::dao {

class TableDef;
using TableDefPtr = std::shared_ptr<TableDef>;

class TableDef : public Object, public std::enable_shared_from_this<TableDef>, private FieldOwner {
public:
    QString Name() const { return name_; }
    void setName(const QString& name);  // before the table is appended (3219 after)
    bool isAppended() const { return conn_ != nullptr; }

    // A new field definition; types 10 (text), 3 (16-bit integer), 4 (long), 7 (double), anything
    // else fails with 3421. A size applies to text fields.
    FieldPtr CreateField(const QString& name, int type, int size = 0);
    FieldCollection& Fields() { return fieldsView_; }

private:
    friend class Database;
    friend class TableDefCollection;
    friend class Field;
    TableDef() : fieldsView_(this) {}
    static TableDefPtr makeNew(const QString& name);
    static TableDefPtr makeExisting(std::shared_ptr<detail::Connection> conn, const QString& name);

    int fieldCount() override;
    FieldPtr fieldAt(int index) override;
    FieldPtr fieldNamed(const QString& name) override;
    void appendField(const FieldPtr& field) override;
    void deleteField(const QString& name) override;

    // Reads the table's columns again when its file's schema changed.
    void refreshIfChanged();
    void bindColumns(const std::vector<detail::ColumnInfo>& columns);
    void renameField(Field& field, const QString& newName);
    void becomeAppended(std::shared_ptr<detail::Connection> conn);

    std::shared_ptr<detail::Connection> conn_;
    QString name_;
    std::vector<FieldPtr> fields_;
    int64_t schemaStamp_ = -1;
    FieldCollection fieldsView_;
};

}  // namespace vt::dao
