// The fact database: its layout, its creation from the model and the emptying of "Fact".
//
// Tables, in the order they are made: one per hierarchy of every dimension other than the
// measures dimension (named dimension name + hierarchy name), "Fact" (a text column per dimension
// other than the measures dimension, a double column per stored measure, named by its caption)
// and "deFact" (a text column per dimension, measures included, then "Original Value", "New
// Value" and "Comment").

#include "cubebuild/build_support.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/fact_layout.h"
#include "common/global.h"
#include "dao/dao.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/property.h"
#include "runtime/files.h"
#include "runtime/numtext.h"
#include "runtime/trap.h"

#include <QSet>

namespace vt {

using dao::TableDefPtr;
using makecub::BuildRefusal;
using makecub::TransactionScope;

namespace {

// Handed to CreateDatabase when a new file is made. An existing file that is kept does not go
// through it and keeps the locale it was created with.
const QString kLocale = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");

// Appends a field to a new table definition; a name the database refuses, or one the table
// already has, ends the step with a message that names the table and the field.
void appendField(const TableDefPtr& table, const QString& name, int type, int size = 0, bool allowZeroLength = false) {
    // The field must be fully set up before it is appended, and a table gets its fields before
    // appendTable adds it to the database.
    auto field = table->CreateField(name, type, size);
    if (allowZeroLength) field->setAllowZeroLength(true);
    try {
        table->Fields().Append(field);
    } catch (const VtError& e) {
        if (e.number() == dao::daoerr::DuplicateField)
            throw BuildRefusal(QStringLiteral("The table %1 of the fact database would have two fields named %2.")
                                   .arg(table->Name(), name));
        if (e.number() == dao::daoerr::InvalidName)
            throw BuildRefusal(QStringLiteral("The name \"%1\" cannot be used for a field of the table %2 of the fact "
                                              "database.")
                                   .arg(name, table->Name()));
        // Errors other than the two translated above carry on unchanged to trapStep, which the
        // calling step runs under.
        throw;
    }
}

// Called after all fields are in place and before a recordset is opened on the table by name. Only
// an unusable name becomes a BuildRefusal; other database errors pass through.
void appendTable(dao::Database& db, const TableDefPtr& table) {
    try {
        db.TableDefs().Append(table);
    } catch (const VtError& e) {
        if (e.number() == dao::daoerr::InvalidName)
            throw BuildRefusal(
                QStringLiteral("The name \"%1\" cannot be used for a table of the fact database.").arg(table->Name()));
        throw;
    }
}

// The member properties of every level of the hierarchy, in level order.
void appendPropertyFields(const TableDefPtr& table, const HierarchyRef& hier) {
    for (int l = 1; l <= hier->levelCount(); ++l) {
        const LevelRef lev = hier->levelAt(l);
        for (int p = 1; p <= lev->propertyCount(); ++p) appendField(table, lev->propertyAt(p)->name(), dao::dbText);
    }
}

// Stores the member's values of its level's properties; empty values stay Null.
void storeProperties(dao::Recordset& rs, const MemberRef& member, const LevelRef& lev) {
    // A member without a level has no property list to go by, so nothing is stored for it.
    if (!lev) return;
    for (int p = 1; p <= lev->propertyCount(); ++p) {
        const QString name = lev->propertyAt(p)->name();
        const QString value = member->getPropertyValue(name);
        // Property fields are made without allowing zero-length text, so an empty value is skipped
        // instead of being written.
        if (!value.isEmpty()) rs.setValue(name, value);
    }
}

// Every root of the hierarchy followed by its descendants, depth first.
std::vector<MemberRef> membersInTreeOrder(const HierarchyRef& hier) {
    std::vector<MemberRef> out;
    for (int i = 1; i <= hier->memberCount(); ++i) {
        const MemberRef root = hier->memberAt(i);
        // A member with a parent is left out here because it arrives through the descendants of
        // its root; taking it here as well would list it twice.
        if (!root || root->parent()) continue;
        out.push_back(root);
        MemberCollection descendants;
        hier->getDescendants(root, descendants);
        for (int d = 1; d <= descendants.count(); ++d) out.push_back(descendants.item(d));
    }
    return out;
}

// Builds one row per leaf, with the whole path to its root spread over a _Code and _Name pair for
// each level. The table definition is appended before the transaction begins, so the transaction
// covers the rows alone.
void buildRegularTable(dao::Database& db, const QString& tableName, const HierarchyRef& hier) {
    auto table = db.CreateTableDef(tableName);
    for (int l = 1; l <= hier->levelCount(); ++l) {
        const QString levelName = hier->levelAt(l)->name();
        appendField(table, levelName + QStringLiteral("_Code"), dao::dbText);
        appendField(table, levelName + QStringLiteral("_Name"), dao::dbText);
    }
    appendField(table, QStringLiteral("Order"), dao::dbInteger);
    // Properties of all levels share one table with the fixed columns. A property called Order, or
    // one name used on two levels, therefore ends in the refusal for duplicate fields.
    appendPropertyFields(table, hier);
    appendTable(db, table);

    TransactionScope transaction;
    auto rs = db.OpenRecordset(tableName);
    int32_t order = 1;
    for (const MemberRef& leaf : membersInTreeOrder(hier)) {
        // Members with children get no row of their own; their codes and names are repeated in the
        // row of each leaf below them.
        if (leaf->childCount() != 0) continue;
        rs->AddNew();
        MemberRef current = leaf;
        const LevelRef leafLevel = leaf->level();
        // Climbs from the leaf to its root, filling one level per pass. With levels Year and
        // Month, the leaf Jan under 2023 fills Month at depth 2, then Year at depth 1. A leaf 2024
        // directly on Year starts at depth 1, and its Month columns stay unset.
        for (int depth = leafLevel ? leafLevel->depth() : 0; depth >= 1 && current; --depth) {
            storeProperties(*rs, current, current->level());
            const QString levelName = hier->levelAt(depth)->name();
            rs->setValue(levelName + QStringLiteral("_Code"), current->name());
            rs->setValue(levelName + QStringLiteral("_Name"), current->caption());
            current = current->parent();
        }
        rs->setValue(QStringLiteral("Order"), order);
        rs->Update();
        // Counts written rows only, since the skip above comes first. If 2023 has the leaves Jan
        // and Feb and 2024 is itself a leaf, the rows get 1, 2 and 3.
        ++order;
    }
    rs->Close();
    transaction.commit();
}

// Builds one row per member, leaf or not, and keeps the tree through the parent's name in the
// Parent column instead of through columns per level.
void buildParentChildTable(dao::Database& db, const QString& tableName, const HierarchyRef& hier) {
    // A hierarchy with a single level gets no Parent column. The same flag guards the write below,
    // because setting a field the table lacks would fail.
    const bool withParent = hier->levelCount() > 1;
    auto table = db.CreateTableDef(tableName);
    appendField(table, QStringLiteral("Code"), dao::dbText, 0, true);
    appendField(table, QStringLiteral("Name"), dao::dbText, 0, true);
    if (withParent) appendField(table, QStringLiteral("Parent"), dao::dbText, 0, true);
    appendField(table, QStringLiteral("Order"), dao::dbInteger);
    appendPropertyFields(table, hier);
    appendTable(db, table);

    TransactionScope transaction;
    auto rs = db.OpenRecordset(tableName);
    for (const MemberRef& member : membersInTreeOrder(hier)) {
        rs->AddNew();
        rs->setValue(QStringLiteral("Code"), member->name());
        rs->setValue(QStringLiteral("Name"), member->caption());
        if (withParent) {
            const MemberRef parent = member->parent();
            // A root has no parent and passes an empty text, which the column accepts because it
            // was created with zero-length text allowed.
            rs->setValue(QStringLiteral("Parent"), parent ? parent->name() : QString());
        }
        // This is the member's own sibling position, not a running row number as in
        // buildRegularTable.
        rs->setValue(QStringLiteral("Order"), member->siblingPosition());
        // The columns cover the properties of all levels, so each member is asked for all of them;
        // those it has no value for are skipped in storeProperties.
        for (int l = 1; l <= hier->levelCount(); ++l) storeProperties(*rs, member, hier->levelAt(l));
        rs->Update();
    }
    rs->Close();
    transaction.commit();
}

void buildFactTable(dao::Database& db, const CubeRef& cube) {
    auto table = db.CreateTableDef(QStringLiteral("Fact"));
    for (int i = 1; i <= cube->dimensionCount(); ++i) {
        const DimensionRef d = cube->dimensionAt(i);
        if (d->dimensionType() != DIMENSION_TYPE_MEASURES) appendField(table, d->name(), dao::dbText);
    }
    // Measure captions share the column names with the dimensions, so a stored measure captioned
    // like a dimension is refused by appendField.
    for (const MemberRef& m : makecub::storedMeasures(cube)) appendField(table, m->caption(), dao::dbDouble);
    // The database engine does not accept a table without fields, so this case is refused with a
    // clear message before appendTable.
    if (table->Fields().Count() == 0)
        throw BuildRefusal(QStringLiteral("The cube has neither dimensions nor stored measures for the table Fact."));
    appendTable(db, table);
}

void buildChangeTable(dao::Database& db, const CubeRef& cube) {
    auto table = db.CreateTableDef(QStringLiteral("deFact"));
    for (int i = 1; i <= cube->dimensionCount(); ++i) appendField(table, cube->dimensionAt(i)->name(), dao::dbText);
    appendField(table, QStringLiteral("Original Value"), dao::dbDouble);
    appendField(table, QStringLiteral("New Value"), dao::dbDouble);
    appendField(table, QStringLiteral("Comment"), dao::dbText, 255);
    appendTable(db, table);
}

}  // namespace

namespace makecub {

// Gives code outside this source file access to the helper in the unnamed namespace, with its
// default size and without zero-length text.
void appendFactField(const dao::TableDefPtr& table, const QString& name, int type) { vt::appendField(table, name, type); }

void appendFactTable(dao::Database& db, const CubeRef& cube) { vt::buildFactTable(db, cube); }

}  // namespace makecub

bool cubFile::tableExists(dao::Database& theDB, const QString& tableName) {
    // Table names are compared without regard to case, as the database engine does. The DAO
    // collections count from 0, unlike the model's, which count from 1.
    const QString wanted = tableName.toUpper();
    auto& tables = theDB.TableDefs();
    for (int i = 0; i < tables.Count(); ++i) {
        if (tables.Item(i)->Name().toUpper() == wanted) return true;
    }
    return false;
}

bool cubFile::fieldExists(dao::TableDef& theTable, const QString& fieldName) {
    auto& fields = theTable.Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        if (fields.Item(i)->Name() == fieldName) return true;
    }
    return false;
}

eCubFileErrors cubFile::createMDB() {
    eCubFileErrors result = cuberrorsuccess;
    const auto failure = makecub::trapStep("Private Function createMDB() As eCubFileErrors", [&] {
        // The refusal is caught inside the trapped step so that its own message reaches
        // lastError_; anything else that trapStep reports is handled after it.
        try {
            result = buildFactDatabase();
        } catch (const BuildRefusal& refusal) {
            lastError_ = refusal.message();
            result = cubErrorCannotCreateCub;
        }
    });
    if (failure) {
        lastError_ = *failure;
        return cubErrorCannotCreateCub;
    }
    return result;
}

eCubFileErrors cubFile::buildFactDatabase() {
    if (!theCube_) throw BuildRefusal(QStringLiteral("There is no cube to build the fact database from."));
    const CubeRef cube = theCube_;
    // Without retained data the build starts from a new file. With retainData_ set, an existing
    // file stays and its hierarchy tables are replaced one by one.
    if (!retainData_ && common::fileExists(theMDB_)) deleteFile(theMDB_);
    auto& ws = makecub::workspace();
    if (!common::fileExists(theMDB_)) {
        try {
            // Closed at once, because the rest of the step works through its own StepDatabase on
            // the same path.
            ws.CreateDatabase(theMDB_, kLocale)->Close();
        } catch (const VtError&) {
            return cubErrorInvalidMDB;
        }
    }
    makecub::StepDatabase db(theMDB_);

    QSet<QString> made;  // hierarchy tables of this run, by upper-cased name
    for (int i = 1; i <= cube->dimensionCount(); ++i) {
        const DimensionRef d = cube->dimensionAt(i);
        if (d->dimensionType() == DIMENSION_TYPE_MEASURES) continue;
        for (int h = 1; h <= d->hierarchyCount(); ++h) {
            const HierarchyRef hier = d->hierarchyAt(h);
            const QString tableName = d->name() + hier->name();
            // Joined names can coincide: dimension Sales with hierarchy Region and dimension
            // SalesReg with hierarchy ion both give SalesRegion. The check must come before the
            // delete below, which would otherwise drop the table just built for the first one.
            if (made.contains(tableName.toUpper()))
                throw BuildRefusal(QStringLiteral("Two hierarchies would share the table %1 in the fact database: "
                                                  "rename the dimension or the hierarchy.")
                                       .arg(tableName));
            made.insert(tableName.toUpper());
            if (tableExists(*db, tableName)) db->TableDefs().Delete(tableName);
            // The choice is made per dimension and read from the model at this moment. Since
            // createCubeStatement turns off parent-child for time dimensions, running it earlier
            // changes which table shape they get here.
            if (d->isParentChild())
                buildParentChildTable(*db, tableName, hier);
            else
                buildRegularTable(*db, tableName, hier);
        }
    }
    // With retained data, Fact is not touched, so its rows survive while the hierarchy tables
    // around it are rebuilt.
    if (!retainData_) {
        if (tableExists(*db, QStringLiteral("Fact"))) db->TableDefs().Delete(QStringLiteral("Fact"));
        buildFactTable(*db, cube);
        if (tableExists(*db, QStringLiteral("deFact"))) db->TableDefs().Delete(QStringLiteral("deFact"));
    }
    if (buildDataEntryTable_) {
        if (tableExists(*db, QStringLiteral("deFact"))) {
            // The table is replaced even when data is retained, so earlier entries in it are
            // dropped. A failed delete ends the step with its own error code instead of going
            // through trapStep.
            if (ignoreErrors([&] { db->TableDefs().Delete(QStringLiteral("deFact")); })) return cubErrorMDBLocked;
        }
        buildChangeTable(*db, cube);
    }
    db->Close();
    return cuberrorsuccess;
}

eCubFileErrors cubFile::initializeFACT() {
    eCubFileErrors result = cuberrorsuccess;
    const auto failure = makecub::trapStep("Private Function initializeFACT() As eCubFileErrors", [&] {
        if (!common::fileExists(theMDB_)) {
            lastError_ = QStringLiteral("The fact database %1 does not exist.").arg(theMDB_);
            result = cubErrorInvalidMDB;
            // Leaves only the lambda. trapStep then has no failure to report, and the code set in
            // result is what the method returns.
            return;
        }
        makecub::StepDatabase db(theMDB_);
        if (!tableExists(*db, QStringLiteral("Fact"))) {
            lastError_ = QStringLiteral("The fact database %1 has no table Fact.").arg(theMDB_);
            result = cubErrorNoFactTable;
            return;
        }
        TransactionScope transaction;
        auto rs = db->OpenRecordset(QStringLiteral("Fact"));
        // The count is taken once, before rows start to disappear. An empty table gives 0, so
        // MoveFirst is not called where there is no record to move to.
        const int n = rs->RecordCount();
        for (int i = 0; i < n; ++i) {
            // After a delete the current record is gone, so each pass goes back to whichever row
            // is now first; three rows take three passes.
            rs->MoveFirst();
            rs->Delete();
        }
        rs->Close();
        // Reached only when all rows are deleted; an error in the loop leaves before the commit.
        transaction.commit();
    });
    if (failure) {
        lastError_ = *failure;
        return cubErrorCannotCreateCub;
    }
    return result;
}

}  // namespace vt
