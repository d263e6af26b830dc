// The change tracking database: the table "deFact" of pending changes, in the cube's fact database
// (local cube) or in a database of its own made at every connection (server cube).

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "common/wait_cursor.h"
#include "dao/engine.h"
#include "model/dimension.h"
#include "runtime/heldfiles.h"
#include "runtime/paths.h"
#include "runtime/trap.h"

#include <QFile>

namespace vt::vtmain {

using detail::deMessage;

namespace {

// Closes a database ignoring any failure.
void closeQuietly(const dao::DatabasePtr& db) {
    if (db) ignoreErrors([&] { db->Close(); });
}

}  // namespace

// Adds to the figures already in the state and clears nothing first, so two calls on the same
// table would list its rows twice. The list is complete before the first one is added: a failure
// while reading the table adds none.
void keepUncommittedFigures(const dao::DatabasePtr& db) {
    for (UncommittedFigure& f : trackedFigures(db)) dataEntry().uncommitted.push_back(std::move(f));
}

// Turns each row of "deFact" into a figure through a recordset of its own, leaving the state's
// deFactRS alone. A database without the table gives an empty list, as does an empty table.
std::vector<UncommittedFigure> trackedFigures(const dao::DatabasePtr& db) {
    std::vector<UncommittedFigure> out;
    if (!tableExists(db, QStringLiteral("deFact"))) return out;
    const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("deFact"));
    const int n = realRecordCount(rs);
    if (n > 0) {
        auto& fields = rs->Fields();
        QStringList names;
        for (int f = 0; f < fields.Count(); ++f) {
            const QString name = fields.Item(f)->Name();
            // Whatever is not one of the three fixed columns counts as a dimension, so the
            // dimensions are learned from the table itself and no cube model is needed.
            if (name != QLatin1String("Original Value") && name != QLatin1String("New Value") && name != QLatin1String("Comment"))
                names << name;
        }
        rs->MoveFirst();
        // MoveNext stands in the loop header so that the `continue` below for a row without a
        // usable value still advances the recordset.
        for (int row = 0; row < n; ++row, rs->MoveNext()) {
            UncommittedFigure figure;
            for (const QString& name : names) {
                const Variant v = rs->value(name);
                // A dimension with no member in this row is left out of the map rather than stored
                // as empty text. Keys are case-folded, so look-ups must fold the name too.
                if (!v.isNull()) figure.members.insert(name.toCaseFolded(), v.toString());
            }
            const Variant value = rs->value(QStringLiteral("New Value"));
            if (value.isNull() || !value.isNumeric()) continue;
            figure.value = value.toDouble();
            out.push_back(std::move(figure));
        }
    }
    rs->Close();
    return out;
}

// Replaces the server cube's tracking file with an empty one: release the old file, rescue its
// figures, delete it, then create the database and its table. The new database is closed again at
// the end; dataEntryConnectToMDB opens the one the state holds.
void createDataEntryTableForServer(const olap::KSessionRef& theSess) {
    DataEntryState& de = dataEntry();
    const olap::KCubeRef cube = theSess->cube();
    // Catalog "Sales" and cube "Budget" give the file name "Sales_Budget.VTF".
    const QString name = cube->catalogName() + QStringLiteral("_") + cube->displayName();
    const QString path = applicationDirectory() + name + QStringLiteral(".VTF");
    if (fileExists(path)) {
        // The state lets go of the database and recordset before the file is deleted, as a file
        // still open may refuse deletion.
        closeQuietly(de.deDatabase);
        de.deDatabase = nullptr;
        de.deFactRS = nullptr;
        // Figures taken before and never committed (a commit the server did not take): the person
        // is offered them again once the sheet is drawn.
        ignoreErrors([&] {
            dao::DatabasePtr old = dao::DBEngine::instance().Workspaces(0).OpenDatabase(path);
            // Closes the old database when the lambda ends, also when reading its figures fails,
            // and so before the file is removed below.
            struct Close {
                dao::DatabasePtr db;
                ~Close() { closeQuietly(db); }
            } close{old};
            keepUncommittedFigures(old);
        });
        QFile::remove(path);
        // Whether the file is really gone decides, not the result of remove(). Stopping here keeps
        // CreateDatabase from meeting a file that already exists.
        if (fileExists(path)) raiseError(err::PermissionDenied);
    }
    dao::DatabasePtr db;
    const bool created = silentTrap([&] {
        db = dao::DBEngine::instance().Workspaces(0).CreateDatabase(path, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
    });
    if (!created) {
        deMessage(QStringLiteral("Unable to create data entry tracking file."), ui::vbOKOnly + ui::vbExclamation,
                  QStringLiteral("Error"));
        // No error is raised on this path: the person sees the message and the caller gets a
        // normal return.
        return;
    }
    QStringList dimensions;
    const olap::KDimensions dims = theSess->dimensions();
    for (int i = 0; i < dims.count(); ++i) dimensions << dims.item(i)->name();
    createTrackingTable(db, dimensions);
    db->Close();
}

// The columns are appended to the definition first and the definition to the database last, since
// DAO creates the table at that final append. The three fixed names must match those that
// trackedFigures and ChangeRecorder::open leave out when they gather the dimension columns.
void createTrackingTable(const dao::DatabasePtr& db, const QStringList& dimensions) {
    auto table = db->CreateTableDef(QStringLiteral("deFact"));
    for (const QString& name : dimensions) table->Fields().Append(table->CreateField(name, dao::dbText));
    table->Fields().Append(table->CreateField(QStringLiteral("Original Value"), dao::dbDouble));
    table->Fields().Append(table->CreateField(QStringLiteral("New Value"), dao::dbDouble));
    table->Fields().Append(table->CreateField(QStringLiteral("Comment"), dao::dbText, 255));
    db->TableDefs().Append(table);
}

// Opens the tracking database for the session and leaves the state with an empty "deFact" and an
// open recordset on it.
void dataEntryConnectToMDB() {
    DataEntryState& de = dataEntry();
    HoldOwner owner(dataEntryHolderName());
    common::mouseWait(deliverable());
    // A destructor restores the cursor, so it also happens when one of the steps below raises an
    // error.
    struct Normal {
        ~Normal() { common::mouseNormal(deliverable()); }
    } normal;
    const QString path = detailsFilePath(QStringLiteral(".VTF"));
    if (path.isEmpty()) raiseError(err::FileNotFound);
    de.deDatabase = dao::DBEngine::instance().Workspaces(0).OpenDatabase(path);
    de.deFactRS = de.deDatabase->OpenRecordset(QStringLiteral("deFact"));
    // A local cube's figures taken before and never committed are offered again.
    if (!de.serverCube) keepUncommittedFigures(de.deDatabase);
    clearTable(de.deFactRS);
    de.deFactRS->Close();
    de.deFactRS = de.deDatabase->OpenRecordset(QStringLiteral("deFact"));
}

// MoveFirst raises an error on an empty DAO recordset; the trap turns that, like any other
// failure, into 0. A successful call leaves the recordset on its first row, so a caller in the
// middle of a walk loses its place.
int realRecordCount(const dao::RecordsetPtr& recSet) {
    int n = 0;
    if (!recSet) return 0;
    if (!silentTrap([&] {
            recSet->MoveFirst();
            n = recSet->RecordCount();
        }))
        return 0;
    return n;
}

// The count is taken once, before rows start to disappear. Each pass moves to the first remaining
// row, because after Delete a DAO recordset has no usable current row until it is moved.
void clearTable(const dao::RecordsetPtr& recSet) {
    const int n = realRecordCount(recSet);
    for (int i = 0; i < n; ++i) {
        recSet->MoveFirst();
        recSet->Delete();
    }
}

bool tableExists(const dao::DatabasePtr& theDB, const QString& tableName) {
    auto& defs = theDB->TableDefs();
    for (int i = 0; i < defs.Count(); ++i)
        if (defs.Item(i)->Name().toUpper() == tableName.toUpper()) return true;
    return false;
}

// Returns the position counted from 1, or -1, unlike ChangeRecorder::find, which counts from 0: a
// match in the third row gives 3. The recordset is left on the matching row.
int findRecordPos(const QStringList& fNames, const QStringList& fValues, const dao::RecordsetPtr& factRS) {
    if (realRecordCount(factRS) == 0) return -1;
    factRS->MoveFirst();
    const int n = realRecordCount(factRS);
    QString measureName;
    const DataEntryState& de = dataEntry();
    if (de.theCube)
        if (DimensionRef m = de.theCube->measureDimension()) measureName = m->name();
    auto& fields = factRS->Fields();
    for (int row = 1; row <= n; ++row) {
        bool matches = true;
        for (int j = 0; j < fNames.size() && matches; ++j) {
            const QString& name = fNames[j];
            // Skipped names do not restrict the match; if every name is skipped, the first row
            // matches and the result is 1.
            if (name.isEmpty() || name == QLatin1String("Comment") || name == measureName) continue;
            dao::FieldPtr field;
            for (int f = 0; f < fields.Count(); ++f) {
                if (fields.Item(f)->Name() == name) {
                    field = fields.Item(f);
                    break;
                }
            }
            // A name the table has no column for fails every row, so the result is -1. Names are
            // compared here with their case.
            if (!field) {
                matches = false;
                break;
            }
            // The field follows the recordset's current row, so `fields` can be fetched once,
            // before the loop. A null never matches, not even an empty wanted value.
            const Variant v = field->Value();
            matches = !v.isNull() && v.toString() == fValues.value(j);
        }
        if (matches) return row;
        factRS->MoveNext();
    }
    return -1;
}

// Counts over a connection of its own, closed again before returning, and leaves the state's
// database and recordset as they are.
int pendingChangeCount() {
    const QString path = detailsFilePath(QStringLiteral(".VTF"));
    if (path.isEmpty()) raiseError(err::FileNotFound);
    dao::DatabasePtr db = dao::DBEngine::instance().Workspaces(0).OpenDatabase(path);
    dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("deFact"));
    const int n = realRecordCount(rs);
    rs->Close();
    db->Close();
    return n;
}

}  // namespace vt::vtmain

namespace vt::vtmain::detail {

namespace {

const QString kOriginalValue = QStringLiteral("Original Value");
const QString kNewValue = QStringLiteral("New Value");
const QString kComment = QStringLiteral("Comment");

}  // namespace

// Begins the transaction and copies the members of every row into rows_, whose index is the row's
// distance from the first record. record() relies on that to reach a row with Move.
void ChangeRecorder::open() {
    DataEntryState& de = dataEntry();
    dao::DBEngine::instance().Workspaces(0).BeginTrans();
    // Set as soon as the transaction has begun, so that the destructor still ends it if reading
    // the table fails.
    open_ = true;
    de.deFactRS = de.deDatabase->OpenRecordset(QStringLiteral("deFact"));
    const dao::RecordsetPtr& rs = de.deFactRS;
    const int n = realRecordCount(rs);
    if (n == 0) return;
    auto& fields = rs->Fields();
    QStringList names;
    for (int f = 0; f < fields.Count(); ++f) {
        const QString name = fields.Item(f)->Name();
        if (name != kOriginalValue && name != kNewValue && name != kComment) names << name;
    }
    rs->MoveFirst();
    rows_.reserve(static_cast<size_t>(n));
    for (int row = 0; row < n; ++row, rs->MoveNext()) {
        Row r;
        for (const QString& name : names) {
            const Variant v = rs->value(name);
            if (!v.isNull()) r.members.insert(name.toCaseFolded(), v.toString());
        }
        rows_.push_back(std::move(r));
    }
}

// The first row whose fields (names case-folded, as the table matches them) hold these member
// names (from 0), or -1.
int ChangeRecorder::find(const QStringList& fields, const QStringList& names) {
    // An index is built the first time a list of fields is asked for, and then kept. The list's
    // order is part of the key, and `names` must follow the same order. Rows may hold more fields
    // than asked for: with rows (Apples, North) and (Pears, North), asking for the region North
    // alone gives 0.
    auto index = byFields_.find(fields);
    if (index == byFields_.end()) {
        index = byFields_.insert(fields, {});
        for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
            QStringList held;
            for (const QString& f : fields) {
                const auto it = rows_[row].members.constFind(f);
                if (it == rows_[row].members.constEnd()) break;
                held << *it;
            }
            // A row lacking one of the fields leaves `held` short and is not indexed. The contains
            // test keeps the first of several equal rows.
            if (held.size() == fields.size() && !index->contains(held)) index->insert(held, row);
        }
    }
    return index->value(names, -1);
}

void ChangeRecorder::record(const std::vector<olap::KMemberRef>& members, double value, double oldValue) {
    QStringList fields, names;
    for (const auto& m : members) {
        fields << m->dimension()->name();
        names << getMemberName(m);
    }
    record(fields, names, value, oldValue);
}

void ChangeRecorder::record(const QStringList& fields, const QStringList& names, double value, double oldValue) {
    if (!open_) open();
    const dao::RecordsetPtr& rs = dataEntry().deFactRS;
    QStringList keys;
    for (const QString& f : fields) keys << f.toCaseFolded();
    // Without this test an empty field list would match row 0 of any filled table and overwrite
    // its value.
    const int row = fields.isEmpty() ? -1 : find(keys, names);
    if (row >= 0) {
        rs->MoveFirst();
        // Row 2 is reached by two steps from the first record.
        if (row > 0) rs->Move(row);
        rs->Edit();
        // "Original Value" stays as first recorded: a cell changed from 10 to 14 and then to 20
        // ends as one row with 10 and 20.
        rs->setValue(kNewValue, Variant(value));
        rs->Update();
        return;
    }
    rs->AddNew();
    Row added;
    for (int i = 0; i < fields.size(); ++i) {
        rs->setValue(fields[i], Variant(names[i]));
        added.members.insert(keys[i], names[i]);
    }
    rs->setValue(kOriginalValue, Variant(oldValue));
    rs->setValue(kNewValue, Variant(value));
    rs->Update();
    // The new row is found again by every set of fields it holds.
    const int at = static_cast<int>(rows_.size());
    // find() never rebuilds an existing index, so the new row is entered in each of them here. An
    // index built later picks it up from rows_.
    for (auto index = byFields_.begin(); index != byFields_.end(); ++index) {
        QStringList held;
        for (const QString& f : index.key()) {
            const auto it = added.members.constFind(f);
            if (it == added.members.constEnd()) break;
            held << *it;
        }
        if (held.size() == index.key().size() && !index->contains(held)) index->insert(held, at);
    }
    rows_.push_back(std::move(added));
}

void ChangeRecorder::finish() {
    if (!open_) return;
    // Cleared before the commit, so that a commit that fails is not tried a second time by the
    // destructor.
    open_ = false;
    struct Close {
        // Runs on leaving the function, hence after the commit, and also when the commit raises an
        // error.
        ~Close() { ignoreErrors([] { dataEntry().deFactRS->Close(); }); }
    } close;
    dao::DBEngine::instance().Workspaces(0).CommitTrans();
}

ChangeRecorder::~ChangeRecorder() {
    // Errors are swallowed because an exception leaving a destructor would end the program.
    if (open_) ignoreErrors([this] { finish(); });
}

}  // namespace vt::vtmain::detail
