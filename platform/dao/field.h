#pragma once
// Field: one column of a table. The same class serves three uses: a definition made with
// TableDef::CreateField and not yet appended, a column of an existing table (renaming it renames
// the column and keeps its values), and a column of a recordset, whose Value is that of the
// recordset's current row.

#include "dao/connection.h"
#include "runtime/variant.h"

#include <QString>
#include <memory>

namespace vt::dao {

class TableDef;
class Recordset;
class Field;
using FieldPtr = std::shared_ptr<Field>;

// Field types, with the old engine's numbers.
enum FieldType : int { dbInteger = 3, dbLong = 4, dbDouble = 7, dbText = 10 };

class Field : public Object {
public:
    QString Name() const;
    // On an appended table's field: renames the column (its values stay); 3191 when another field
    // has the name, 3211 while another handle has a recordset on the table.
    void setName(const QString& name);
    int Type() const;
    int Size() const;  // declared text size; 0 when none
    bool AllowZeroLength() const;
    void setAllowZeroLength(bool allow);  // only before the field is appended (3219 after)

    // The value in the current row of the field's recordset (3021 without a current row; 3219 for
    // a field that belongs to no recordset). Setting is allowed between AddNew or Edit and Update
    // only (3020); the value is converted to the field's type (3421 when it does not convert).
    Variant Value() const;
    void setValue(const Variant& value);

private:
    friend class TableDef;
    friend class TableDefCollection;
    friend class Recordset;
    enum class Kind { Definition, TableColumn, RecordsetColumn };
    Field() = default;
    static FieldPtr make(Kind kind, const detail::ColumnInfo& info);

    Kind kind_ = Kind::Definition;
    detail::ColumnInfo info_;
    std::weak_ptr<TableDef> table_;
    std::weak_ptr<Recordset> recordset_;
    int index_ = -1;
};

// What a fields collection shows: a table definition's fields or a recordset's.
class FieldOwner {
public:
    virtual ~FieldOwner() = default;
    virtual int fieldCount() = 0;
    virtual FieldPtr fieldAt(int index) = 0;
    virtual FieldPtr fieldNamed(const QString& name) = 0;
    virtual void appendField(const FieldPtr& field) = 0;
    virtual void deleteField(const QString& name) = 0;
};

// The Fields collection: positions count from 0; names match without regard to case; a missing
// field fails with 3265.
class FieldCollection {
public:
    explicit FieldCollection(FieldOwner* owner) : owner_(owner) {}
    int Count() const { return owner_->fieldCount(); }
    FieldPtr Item(int index) const { return owner_->fieldAt(index); }
    FieldPtr Item(const QString& name) const { return owner_->fieldNamed(name); }
    FieldPtr operator()(int index) const { return Item(index); }
    FieldPtr operator()(const QString& name) const { return Item(name); }
    void Append(const FieldPtr& field) { owner_->appendField(field); }
    void Delete(const QString& name) { owner_->deleteField(name); }

private:
    FieldOwner* owner_;
};

}  // namespace vt::dao
