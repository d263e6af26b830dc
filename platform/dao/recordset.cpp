/*
 * Walks a table through a list of rowids taken once at open, and fetches or writes the row at pos_
 * with short prepared statements. rowids_ and deleted_ run in parallel and do not shrink, so an
 * index stays valid after deletes, and live_ counts the unmarked entries. Reads go through loadRow
 * into row_; AddNew and Edit fill buffer_, setValueAt changes it and Update writes it. A schema
 * change, seen through the connection's generation number, drops columns, statements and the
 * pending edit together, since they all depend on the column order.
 */
#include "dao/recordset.h"

#include "dao/dao_errors.h"
#include "dao/sql_text.h"
#include "runtime/numtext.h"
#include "runtime/passing_points.h"

#include <sqlite3.h>

namespace vt::dao {

namespace {
const QString kSource = QStringLiteral("DAO.Recordset");
}

RecordsetPtr Recordset::open(std::shared_ptr<detail::Connection> conn, const QString& table, int type,
                             const std::vector<Criterion>& criteria) {
    conn->ensureOpen(kSource);
    const QString stored = conn->tableName(table);
    if (stored.isNull()) raiseDao(daoerr::ItemNotFound, kSource, table);
    if (type != dbOpenTable && type != dbOpenDynaset)
        raiseDao(daoerr::InvalidOperation, kSource, QStringLiteral("recordset type %1").arg(type));

    // The shared pointer must own the object before loadColumns runs, because the fields take
    // weak_from_this, which is empty until then.
    RecordsetPtr rs(new Recordset);
    rs->conn_ = std::move(conn);
    rs->table_ = stored;
    rs->type_ = type;
    rs->loadColumns();

    QString sql = QStringLiteral("SELECT rowid FROM ") + quoteIdentifier(stored);
    for (size_t i = 0; i < criteria.size(); ++i) {
        // An unknown field raises ItemNotFound here, before any SQL runs. The name put in the text
        // is the stored one, not the caller's spelling.
        const int column = rs->columnIndex(criteria[i].field);
        sql += (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
               quoteIdentifier(rs->columns_[column].name) + QStringLiteral(" = ?");
    }
    sql += QStringLiteral(" ORDER BY rowid");
    detail::Statement s(rs->conn_->db(), sql, kSource);
    for (size_t i = 0; i < criteria.size(); ++i) {
        const int column = rs->columnIndex(criteria[i].field);
        // Converted like a value to be stored, so it is compared in the column's own type. A null
        // criterion binds NULL, and since "= NULL" is not true in SQL for any row, the recordset
        // is then empty.
        s.bind(static_cast<int>(i) + 1, rs->convertForColumn(column, criteria[i].value));
    }
    while (s.step()) rs->rowids_.push_back(s.columnInt64(0));
    s.reset();
    rs->deleted_.assign(rs->rowids_.size(), 0);
    rs->live_ = static_cast<int64_t>(rs->rowids_.size());
    rs->pos_ = rs->rowids_.empty() ? kEof : 0;

    detail::registerOpenTable(rs->conn_->canonicalPath(), stored, rs->conn_.get());
    rs->conn_->addRecordset(rs);
    return rs;
}

Recordset::~Recordset() { closeQuietly(); }

// Shared by Close and the destructor. closed_ makes the second call do nothing, so the table is
// unregistered once. The statements are finalized here because an unfinalized one keeps SQLite
// from fully closing the connection.
void Recordset::closeQuietly() {
    if (closed_) return;
    closed_ = true;
    selectRow_.finalize();
    insertRow_.finalize();
    deleteRow_.finalize();
    updateRow_.finalize();
    updateDirty_.clear();
    if (conn_) detail::unregisterOpenTable(conn_->canonicalPath(), table_, conn_.get());
}

void Recordset::Close() {
    ensureOpen();
    closeQuietly();
}

void Recordset::ensureOpen() const {
    if (closed_ || !conn_ || conn_->isClosed()) raiseDao(daoerr::ObjectClosed, kSource, table_);
}

// Rebuilds everything that is indexed by column. Field objects handed out earlier are not updated
// but still work, as they hold just an index and a link to this recordset.
void Recordset::loadColumns() {
    columns_ = conn_->columns(table_, kSource);
    columnsGeneration_ = conn_->schemaGeneration();
    columnIndex_.clear();
    exactColumnIndex_.clear();
    std::vector<FieldPtr> fields;
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        columnIndex_.insert(foldCase(columns_[i].name), i);
        exactColumnIndex_.insert(columns_[i].name, i);
        FieldPtr f = Field::make(Field::Kind::RecordsetColumn, columns_[i]);
        // Weak, because fields_ owns the field: a shared pointer back would form a cycle and the
        // recordset would not be freed.
        f->recordset_ = weak_from_this();
        f->index_ = i;
        fields.push_back(f);
    }
    fields_ = std::move(fields);
    // These statements name the old columns in the old order, so they are dropped and prepared
    // again on next use.
    selectRow_.finalize();
    insertRow_.finalize();
    deleteRow_.finalize();
    updateRow_.finalize();
    updateDirty_.clear();
    rowLoaded_ = false;
}

void Recordset::refreshColumnsIfChanged() {
    if (columnsGeneration_ == conn_->schemaGeneration()) return;
    // buffer_ and dirty_ follow the old column order, so a pending AddNew or Edit cannot survive
    // the reload.
    abandonEdit();
    loadColumns();
}

int Recordset::columnIndex(const QString& name) {
    // Callers mostly spell names as stored: look that up before folding the case.
    auto exact = exactColumnIndex_.constFind(name);
    if (exact != exactColumnIndex_.constEnd()) return *exact;
    auto it = columnIndex_.constFind(foldCase(name));
    if (it == columnIndex_.constEnd()) raiseDao(daoerr::ItemNotFound, QStringLiteral("DAO.Fields"), name);
    return *it;
}

int Recordset::fieldCount() {
    ensureOpen();
    refreshColumnsIfChanged();
    return static_cast<int>(fields_.size());
}

FieldPtr Recordset::fieldAt(int index) {
    ensureOpen();
    refreshColumnsIfChanged();
    if (index < 0 || index >= static_cast<int>(fields_.size()))
        raiseDao(daoerr::ItemNotFound, QStringLiteral("DAO.Fields"), QString::number(index));
    return fields_[index];
}

FieldPtr Recordset::fieldNamed(const QString& name) {
    ensureOpen();
    refreshColumnsIfChanged();
    return fields_[columnIndex(name)];
}

void Recordset::appendField(const FieldPtr&) { raiseDao(daoerr::InvalidOperation, QStringLiteral("DAO.Fields")); }

void Recordset::deleteField(const QString&) { raiseDao(daoerr::InvalidOperation, QStringLiteral("DAO.Fields")); }

int Recordset::RecordCount() const {
    ensureOpen();
    return static_cast<int>(live_);
}

bool Recordset::isEOF() const {
    ensureOpen();
    // Testing live_ too makes both ends true once the last remaining row is deleted, although pos_
    // still holds that row's index.
    return live_ == 0 || pos_ == kEof;
}

bool Recordset::isBOF() const {
    ensureOpen();
    return live_ == 0 || pos_ == kBof;
}

// Finds the first undeleted index after from, which may be kBof but must not be kEof, as adding 1
// would overflow. firstLiveHint_ keeps repeated MoveFirst and Delete from scanning the same
// deleted rows: with rows 0 to 2 deleted, the first scan stops at 3 and stores it, and the next
// starts there. The hint stays right because marks are not removed and new rows join at the end.
int64_t Recordset::nextLive(int64_t from) const {
    const auto n = static_cast<int64_t>(rowids_.size());
    int64_t i = from + 1;
    if (i < firstLiveHint_) i = firstLiveHint_;
    while (i < n && deleted_[i]) ++i;
    if (from < firstLiveHint_) firstLiveHint_ = i;  // nothing live before i
    return i < n ? i : kEof;
}

int64_t Recordset::previousLive(int64_t from) const {
    int64_t i = (from == kEof ? static_cast<int64_t>(rowids_.size()) : from) - 1;
    while (i >= 0 && deleted_[i]) --i;
    return i >= 0 ? i : kBof;
}

// The moves end here, after the target has been found, so a move that raises NoCurrentRecord
// leaves the position and a pending edit as they were.
void Recordset::setPosition(int64_t index) {
    abandonEdit();
    pos_ = index;
    rowLoaded_ = false;
}

void Recordset::MoveFirst() {
    ensureOpen();
    if (live_ == 0) raiseDao(daoerr::NoCurrentRecord, kSource);
    setPosition(nextLive(kBof));
}

void Recordset::MoveLast() {
    ensureOpen();
    if (live_ == 0) raiseDao(daoerr::NoCurrentRecord, kSource);
    setPosition(previousLive(kEof));
}

void Recordset::MoveNext() {
    ensureOpen();
    if (live_ == 0 || pos_ == kEof) raiseDao(daoerr::NoCurrentRecord, kSource);
    setPosition(nextLive(pos_));
}

void Recordset::MovePrevious() {
    ensureOpen();
    if (live_ == 0 || pos_ == kBof) raiseDao(daoerr::NoCurrentRecord, kSource);
    setPosition(previousLive(pos_));
}

void Recordset::Move(int rows) {
    ensureOpen();
    if (rows == 0) {
        // Move(0) stays on the row but still drops a pending edit and the cached values, so the
        // next read fetches the row again.
        ensureCurrentRow();
        setPosition(pos_);
        return;
    }
    if (live_ == 0 || (rows > 0 && pos_ == kEof) || (rows < 0 && pos_ == kBof))
        raiseDao(daoerr::NoCurrentRecord, kSource);
    int64_t p = pos_;
    // Just one of the two loops runs, and deleted rows are not counted. With row 1 of 0 to 3
    // deleted, Move(2) from row 0 lands on row 3, and Move(5) stops at kEof instead of failing.
    for (int i = 0; i < rows && p != kEof; ++i) p = nextLive(p);
    for (int i = 0; i > rows && p != kBof; --i) p = previousLive(p);
    setPosition(p);
}

bool Recordset::hasCurrentRow() const {
    // kBof and kEof are not indexes, so they must be ruled out before deleted_ is read.
    return pos_ != kBof && pos_ != kEof && !deleted_[pos_];
}

void Recordset::ensureCurrentRow() const {
    if (!hasCurrentRow()) raiseDao(daoerr::NoCurrentRecord, kSource, table_);
}

// Fills row_ for the current position unless it is already there. Moves, writes and column reloads
// clear rowLoaded_; a change made through another handle does not, so it shows after the next move
// or Update.
void Recordset::loadRow() {
    if (rowLoaded_) return;
    ensureCurrentRow();
    if (!selectRow_.isPrepared()) {
        QString sql = QStringLiteral("SELECT ");
        for (size_t i = 0; i < columns_.size(); ++i) {
            if (i) sql += QStringLiteral(", ");
            sql += quoteIdentifier(columns_[i].name);
        }
        sql += QStringLiteral(" FROM ") + quoteIdentifier(table_) + QStringLiteral(" WHERE rowid = ?1");
        selectRow_ = detail::Statement(conn_->db(), sql, kSource);
    }
    selectRow_.bindInt64(1, rowids_[pos_]);
    if (!selectRow_.step()) {
        selectRow_.reset();
        // The entry is not marked in deleted_, so RecordCount still counts this row and moves
        // still stop on it.
        raiseDao(daoerr::NoCurrentRecord, kSource, QStringLiteral("the row was deleted by another handle"));
    }
    row_.resize(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) row_[i] = selectRow_.column(static_cast<int>(i));
    // Ends the read at once, as a statement left on a row would keep its read lock on the
    // database.
    selectRow_.reset();
    rowLoaded_ = true;
}

Variant Recordset::valueAt(int index) {
    ensureOpen();
    refreshColumnsIfChanged();
    if (index < 0 || index >= static_cast<int>(columns_.size()))
        raiseDao(daoerr::ItemNotFound, QStringLiteral("DAO.Fields"), QString::number(index));
    // During AddNew or Edit the pending values are returned: a field not yet set reads as Null
    // after AddNew and as the stored value after Edit.
    if (mode_ != Mode::None) return buffer_[index];
    loadRow();
    return row_[index];
}

Variant Recordset::convertForColumn(int index, const Variant& value) const {
    // Null and empty variants become Null whatever the column type; whether text may be empty is
    // checked later, in Update.
    if (value.isNull() || value.isEmpty()) return Variant::null();
    const auto& column = columns_[index];
    if (value.isObject() || value.isArray() || value.isError())
        raiseDao(daoerr::TypeConversion, QStringLiteral("DAO.Field"), column.name);
    try {
        switch (column.type) {
        case dbText: return Variant(value.toString());
        case dbInteger:
        case dbLong: return Variant(value.toInt32());
        case dbDouble: return Variant(value.toDouble());
        default: return Variant(value.toString());
        }
    } catch (const VtError&) {
        raiseDao(daoerr::TypeConversion, QStringLiteral("DAO.Field"),
                 column.name + QStringLiteral(": ") + value.toString());
    }
}

void Recordset::setValueAt(int index, const Variant& value) {
    ensureOpen();
    refreshColumnsIfChanged();
    if (index < 0 || index >= static_cast<int>(columns_.size()))
        raiseDao(daoerr::ItemNotFound, QStringLiteral("DAO.Fields"), QString::number(index));
    if (mode_ == Mode::None) raiseDao(daoerr::NoEditInProgress, QStringLiteral("DAO.Field"), columns_[index].name);
    // Conversion comes first, so a value that does not convert leaves the buffer and the mark
    // untouched. The mark is set even when the new value equals the old one.
    buffer_[index] = convertForColumn(index, value);
    dirty_[index] = 1;
}

Variant Recordset::value(const QString& field) {
    ensureOpen();
    refreshColumnsIfChanged();
    return valueAt(columnIndex(field));
}

void Recordset::setValue(const QString& field, const Variant& value) {
    ensureOpen();
    refreshColumnsIfChanged();
    setValueAt(columnIndex(field), value);
}

void Recordset::abandonEdit() {
    mode_ = Mode::None;
}

// Starts a row of Nulls and replaces any pending edit. pos_ is left alone, which is why the former
// row is current again after Update.
void Recordset::AddNew() {
    ensureOpen();
    refreshColumnsIfChanged();
    buffer_.assign(columns_.size(), Variant::null());
    dirty_.assign(columns_.size(), 0);
    mode_ = Mode::Adding;
}

void Recordset::Edit() {
    ensureOpen();
    refreshColumnsIfChanged();
    // Done before loadRow, so that if the row cannot be read no earlier edit is left pending.
    abandonEdit();
    loadRow();
    buffer_ = row_;
    dirty_.assign(columns_.size(), 0);
    mode_ = Mode::Editing;
}

void Recordset::CancelUpdate() {
    ensureOpen();
    if (mode_ == Mode::None) raiseDao(daoerr::NoEditInProgress, kSource);
    abandonEdit();
}

// Checks the text fields, then inserts or updates. mode_ is cleared at the very end, so after a
// failed check or statement the edit is still pending and can be corrected, retried or cancelled.
void Recordset::Update() {
    ensureOpen();
    if (mode_ == Mode::None) raiseDao(daoerr::NoEditInProgress, kSource);
    passPoint("database", QStringLiteral("Update"));
    for (size_t i = 0; i < columns_.size(); ++i) {
        const auto& column = columns_[i];
        if (column.type != dbText || !buffer_[i].isString()) continue;
        // In an edit, just the changed fields are checked, so a stored text that breaks the limits
        // does not block a change to another field.
        if (mode_ == Mode::Editing && !dirty_[i]) continue;
        const QString text = buffer_[i].toString();
        // A size of 0 means no limit. With size 5, "Apples" has 6 characters and is refused.
        if (column.size > 0 && text.size() > column.size)
            raiseDao(daoerr::FieldTooSmall, kSource, column.name);
        if (text.isEmpty() && !column.allowZeroLength) raiseDao(daoerr::ZeroLengthText, kSource, column.name);
    }

    if (mode_ == Mode::Adding) {
        if (!insertRow_.isPrepared()) {
            QString names;
            QString marks;
            // The insert names every column and unset ones are bound as NULL, so a default
            // declared on a column does not apply, and one statement serves all later inserts.
            for (size_t i = 0; i < columns_.size(); ++i) {
                if (i) {
                    names += QStringLiteral(", ");
                    marks += QStringLiteral(", ");
                }
                names += quoteIdentifier(columns_[i].name);
                marks += QLatin1Char('?');
            }
            insertRow_ = detail::Statement(
                conn_->db(),
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoteIdentifier(table_), names, marks), kSource);
        }
        for (size_t i = 0; i < columns_.size(); ++i) insertRow_.bind(static_cast<int>(i) + 1, buffer_[i]);
        insertRow_.exec();
        // Read directly after the insert, because the next insert on this connection would replace
        // it. The row joins the lists once the insert has succeeded.
        rowids_.push_back(sqlite3_last_insert_rowid(conn_->db()));
        deleted_.push_back(0);
        ++live_;
    } else {
        int bound = 0;
        for (size_t i = 0; i < columns_.size(); ++i)
            if (dirty_[i]) ++bound;
        // An Edit without any set field writes nothing and still ends normally.
        if (bound > 0) {
            // The statement of the last edit serves again when it changed the same fields.
            if (!updateRow_.isPrepared() || updateDirty_ != dirty_) {
                QString sets;
                int named = 0;
                // The SET list and the binding below go through dirty_ in the same order. With
                // fields A, B, C and marks 1, 0, 1 the text is "A" = ?, "C" = ?, so A is bound at
                // 1, C at 2 and the rowid at 3.
                for (size_t i = 0; i < columns_.size(); ++i) {
                    if (!dirty_[i]) continue;
                    if (named++) sets += QStringLiteral(", ");
                    sets += quoteIdentifier(columns_[i].name) + QStringLiteral(" = ?");
                }
                updateRow_.finalize();
                updateDirty_.clear();
                updateRow_ = detail::Statement(
                    conn_->db(), QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoteIdentifier(table_), sets), kSource);
                updateDirty_ = dirty_;
            }
            detail::Statement& s = updateRow_;
            int p = 1;
            for (size_t i = 0; i < columns_.size(); ++i) {
                if (dirty_[i]) s.bind(p++, buffer_[i]);
            }
            s.bindInt64(p, rowids_[pos_]);
            s.exec();
            // SQLite counts a matched row even if its values stay the same, so 0 means that the
            // rowid no longer exists.
            if (sqlite3_changes(conn_->db()) == 0)
                raiseDao(daoerr::NoCurrentRecord, kSource, QStringLiteral("the row was deleted by another handle"));
        }
    }
    mode_ = Mode::None;
    // Makes the next read fetch the row as the database stored it.
    rowLoaded_ = false;
}

void Recordset::Delete() {
    ensureOpen();
    ensureCurrentRow();
    passPoint("database", QStringLiteral("Delete"));
    abandonEdit();
    if (!deleteRow_.isPrepared())
        deleteRow_ = detail::Statement(conn_->db(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(table_)),
                                       kSource);
    deleteRow_.bindInt64(1, rowids_[pos_]);
    deleteRow_.exec();
    // The entry is marked, not removed, and pos_ stays on it. Deleting row 1 of 0 to 2 leaves no
    // current row; MoveNext then goes to 2 and MovePrevious to 0.
    deleted_[pos_] = 1;
    --live_;
    rowLoaded_ = false;
}

}  // namespace vt::dao
