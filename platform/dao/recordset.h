#pragma once
// Recordset: the rows of one table, visited one at a time.
//
// A table recordset holds every row of the table at the time it was opened, a dynaset the rows
// that matched its criteria then; both in insertion order, and rows added through the recordset
// join at the end. The recordset keeps the row identities, not an open statement: every call is
// its own short statement, so an open recordset never blocks another handle.
//
// Positioning: EOF past the last row, BOF before the first, both when empty. MoveFirst and
// MoveLast fail with 3021 on an empty recordset, MoveNext at EOF and MovePrevious at BOF too.
// After Delete there is no current row until the next move; MoveNext then goes on with the row
// after the deleted one. After AddNew and Update the row that was current before AddNew is
// current again. Any move abandons a pending AddNew or Edit.
//
//     auto rs = db->OpenRecordset("Fact");
//     rs->AddNew();
//     rs->Fields("Product")->setValue("Apples");   // or rs->setValue("Product", "Apples")
//     rs->Update();

#include "dao/field.h"
#include "dao/sqlite_util.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vt::dao {

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

enum RecordsetType : int { dbOpenTable = 1, dbOpenDynaset = 2 };

// One condition of a dynaset: the field equals the value (text without regard to case).
struct Criterion {
    QString field;
    Variant value;
};

class Recordset : public Object, public std::enable_shared_from_this<Recordset>, private FieldOwner {
public:
    ~Recordset() override;

    QString Name() const { return table_; }
    int Type() const { return type_; }
    // The number of rows the recordset holds now (rows it deleted are not counted).
    int RecordCount() const;
    bool isEOF() const;  // EOF
    bool isBOF() const;  // BOF

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int rows);

    void AddNew();
    void Edit();
    // Writes the pending new row or change: 3020 without AddNew or Edit; 3163 for a text longer
    // than its field's size; 3315 for an empty text in a field that does not allow it.
    void Update();
    void CancelUpdate();
    void Delete();

    FieldCollection& Fields() { return fieldsView_; }
    // The same as Fields(name)->Value() and Fields(name)->setValue(value).
    Variant value(const QString& field);
    void setValue(const QString& field, const Variant& value);

    // Closes the recordset; any later use, a second Close included, fails with 3420.
    void Close();
    bool isClosed() const { return closed_; }

private:
    friend class Database;
    friend class Field;
    friend class detail::Connection;
    Recordset() : fieldsView_(this) {}
    static RecordsetPtr open(std::shared_ptr<detail::Connection> conn, const QString& table, int type,
                             const std::vector<Criterion>& criteria);

    int fieldCount() override;
    FieldPtr fieldAt(int index) override;
    FieldPtr fieldNamed(const QString& name) override;
    void appendField(const FieldPtr& field) override;
    void deleteField(const QString& name) override;

    void ensureOpen() const;
    void loadColumns();
    void refreshColumnsIfChanged();
    int columnIndex(const QString& name);
    bool hasCurrentRow() const;
    void ensureCurrentRow() const;
    void loadRow();
    Variant valueAt(int index);
    void setValueAt(int index, const Variant& value);
    Variant convertForColumn(int index, const Variant& value) const;
    void abandonEdit();
    void closeQuietly();
    int64_t nextLive(int64_t from) const;
    int64_t previousLive(int64_t from) const;
    void setPosition(int64_t index);

    enum class Mode { None, Adding, Editing };
    static constexpr int64_t kBof = -1;
    static constexpr int64_t kEof = INT64_MAX;

    std::shared_ptr<detail::Connection> conn_;
    QString table_;
    int type_ = dbOpenTable;
    bool closed_ = false;

    std::vector<int64_t> rowids_;
    std::vector<char> deleted_;
    int64_t live_ = 0;
    int64_t pos_ = kBof;  // kBof, an index into rowids_, or kEof
    mutable int64_t firstLiveHint_ = 0;

    std::vector<detail::ColumnInfo> columns_;
    std::vector<FieldPtr> fields_;
    QHash<QString, int> columnIndex_;       // by folded name
    QHash<QString, int> exactColumnIndex_;  // by the name as stored
    uint64_t columnsGeneration_ = 0;

    bool rowLoaded_ = false;
    std::vector<Variant> row_;
    Mode mode_ = Mode::None;
    std::vector<Variant> buffer_;
    std::vector<char> dirty_;

    detail::Statement selectRow_;
    detail::Statement insertRow_;
    detail::Statement deleteRow_;
    detail::Statement updateRow_;  // for the fields marked in updateDirty_
    std::vector<char> updateDirty_;
    FieldCollection fieldsView_;
};

}  // namespace vt::dao
