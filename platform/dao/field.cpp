/*
 * Gives one column object three behaviours, chosen by kind_. A definition changes its own info_, a
 * table column hands a rename to its table, and a recordset column reads and writes through its
 * recordset by index_. The links to table and recordset are weak, so a field kept by a caller does
 * not hold them alive.
 */
#include "dao/field.h"

#include "dao/dao_errors.h"
#include "dao/recordset.h"
#include "dao/tabledef.h"

namespace vt::dao {

namespace {
const QString kSource = QStringLiteral("DAO.Field");
}

FieldPtr Field::make(Kind kind, const detail::ColumnInfo& info) {
    FieldPtr f(new Field);
    f->kind_ = kind;
    f->info_ = info;
    return f;
}

// A recordset column finds its name by position, so a field object taken before a rename shows the
// new name; info_.name serves once the recordset is closed or gone.
QString Field::Name() const {
    if (kind_ == Kind::RecordsetColumn) {
        if (auto rs = recordset_.lock(); rs && !rs->isClosed()) {
            rs->refreshColumnsIfChanged();
            if (index_ < static_cast<int>(rs->columns_.size())) return rs->columns_[index_].name;
        }
    }
    return info_.name;
}

void Field::setName(const QString& name) {
    switch (kind_) {
    case Kind::Definition: info_.name = name; return;
    case Kind::TableColumn: {
        auto table = table_.lock();
        if (!table) raiseDao(daoerr::ObjectClosed, kSource);
        table->renameField(*this, name);
        return;
    }
    case Kind::RecordsetColumn: raiseDao(daoerr::InvalidOperation, kSource, info_.name);
    }
}

int Field::Type() const { return info_.type; }

int Field::Size() const { return info_.size; }

bool Field::AllowZeroLength() const { return info_.allowZeroLength; }

void Field::setAllowZeroLength(bool allow) {
    if (kind_ != Kind::Definition) raiseDao(daoerr::InvalidOperation, kSource, info_.name);
    info_.allowZeroLength = allow;
}

Variant Field::Value() const {
    auto rs = recordset_.lock();
    // Tested before rs, because a definition has no recordset either and would otherwise report
    // ObjectClosed.
    if (kind_ != Kind::RecordsetColumn) raiseDao(daoerr::InvalidOperation, kSource, info_.name);
    if (!rs) raiseDao(daoerr::ObjectClosed, kSource, info_.name);
    return rs->valueAt(index_);
}

void Field::setValue(const Variant& value) {
    auto rs = recordset_.lock();
    if (kind_ != Kind::RecordsetColumn) raiseDao(daoerr::InvalidOperation, kSource, info_.name);
    if (!rs) raiseDao(daoerr::ObjectClosed, kSource, info_.name);
    rs->setValueAt(index_, value);
}

}  // namespace vt::dao
