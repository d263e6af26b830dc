/*
 * Builds the local cube file by preparing the fact database, composing the statements and opening
 * one provider connection that carries them. makeCub runs the steps in a fixed order: renames,
 * schema check, fact repair, record check, statements, data source, connection, and last a look
 * for the finished file. A step that fails ends the build with a text in lastError_ and a result
 * code. checkStructure is separate and reads only the model: it refuses repeated fact keys and
 * hierarchies whose base members differ, telling the user in a message box.
 */
#include "cubebuild/cube_file_step.h"

#include "cubebuild/build_support.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/cube_statements.h"
#include "cubebuild/fact_layout.h"
#include "common/global.h"
#include "common/registry.h"
#include "dao/dao.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "olap/ado_connection.h"
#include "olap/connection_string.h"
#include "runtime/paths.h"
#include "runtime/tempfiles.h"
#include "runtime/textfile.h"
#include "ui/msgbox.h"

#include <QScopeGuard>
#include <QSet>

namespace vt {

using makecub::BuildRefusal;

namespace makecub {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kFact = QStringLiteral("Fact");
const QString kChanges = QStringLiteral("deFact");

// Stores `value` in the field of every row of a table.
void fillColumn(dao::Database& db, const QString& table, const QString& field, const Variant& value) {
    auto rs = db.OpenRecordset(table);
    auto close = qScopeGuard([&] { rs->Close(); });
    // MoveFirst needs a current record, so an empty table is left before the transaction starts.
    if (rs->RecordCount() == 0) return;
    TransactionScope transaction;
    rs->MoveFirst();
    while (!rs->isEOF()) {
        rs->Edit();
        rs->setValue(field, value);
        rs->Update();
        rs->MoveNext();
    }
    // Reached only after the last row, so the new values of the column are committed together.
    transaction.commit();
}

// The first leaf of a hierarchy: its first member, then first children downwards.
MemberRef firstLeaf(const HierarchyRef& h) {
    // Members count from 1. A hierarchy without members gives null, which the caller has to test
    // before it asks for a name.
    MemberRef m = h->memberCount() >= 1 ? h->memberAt(1) : nullptr;
    while (m && m->childCount() >= 1) m = m->childAt(1);
    return m;
}

void runCheckSchema(const CubeRef& cube, const QString& mdb) {
    if (!common::fileExists(mdb)) return;
    dao::DatabasePtr db = workspace().OpenDatabase(mdb);
    auto closeDb = qScopeGuard([&] {
        if (!db->isClosed()) db->Close();
    });
    // A database without "Fact" gets a new, empty one; its other tables and rows stay.
    if (!cubFile::tableExists(*db, kFact)) appendFactTable(*db, cube);

    for (int i = 1; i <= cube->dimensionCount(); ++i) {
        const DimensionRef d = cube->dimensionAt(i);
        if (d->dimensionType() == DIMENSION_TYPE_MEASURES) {
            if (d->hierarchyCount() < 1) continue;
            const HierarchyRef first = d->hierarchyAt(1);
            // Columns are named by caption, the name createSQL later selects them under.
            // Calculated measures are not left out here, and a column that already exists keeps
            // its values.
            for (int k = 1; k <= first->memberCount(); ++k) {
                const QString caption = first->memberAt(k)->caption();
                auto fact = db->TableDefs().Item(kFact);
                if (cubFile::fieldExists(*fact, caption)) continue;
                appendFactField(fact, caption, dao::dbDouble);
                fillColumn(*db, kFact, caption, 0.0);
            }
            continue;
        }
        for (int k = 1; k <= d->hierarchyCount(); ++k) {
            auto fact = db->TableDefs().Item(kFact);
            // The column belongs to the dimension, not to the hierarchy. With two hierarchies and
            // no column yet, the pass for k = 1 adds it and the pass for k = 2 finds it present,
            // so the filling member comes from the first hierarchy.
            if (cubFile::fieldExists(*fact, d->name())) continue;
            appendFactField(fact, d->name(), dao::dbText);
            const MemberRef leaf = firstLeaf(d->hierarchyAt(k));
            if (!leaf) continue;
            fillColumn(*db, kFact, d->name(), leaf->name());
            // Pending data entry changes get the same member, where their table has the column.
            if (cubFile::tableExists(*db, kChanges)) {
                auto changes = db->TableDefs().Item(kChanges);
                if (cubFile::fieldExists(*changes, d->name())) fillColumn(*db, kChanges, d->name(), leaf->name());
            }
        }
    }
}

// Whether the fact database exists and has its table "Fact".
bool hasFactTable(const QString& mdb) {
    // A missing file and a missing table give the same answer, which lets makeCub skip the upkeep
    // of "Fact" in both cases.
    if (!common::fileExists(mdb)) return false;
    dao::DatabasePtr db = workspace().OpenDatabase(mdb);
    const bool found = cubFile::tableExists(*db, kFact);
    db->Close();
    return found;
}

bool isWrittenDimension(const DimensionRef& d) {
    // Has to agree with the isWritten test of the statement builder: makeCub relies on it to know
    // that at least one DIMENSION clause will be written.
    return d->memberCount() >= 1 && d->dimensionType() != DIMENSION_TYPE_MEASURES;
}

}  // namespace

QString debugFilePath() { return joinPath(tempFolder(), QStringLiteral("DDL.txt")); }

QString providerConnectionString(const QString& provider, const QString& cubePath, const QString& createCube,
                                 const QString& insertHead, const QString& cSelect, const QString& cFrom,
                                 const QString& cWhere) {
    // The insert statement is an unquoted value; one holding ";" or a double quote is quoted so
    // that it cannot end early or add properties.
    const QString insertKey = QStringLiteral("INSERTINTO = ");
    // insertHead must start with exactly this key, as createInsertStatement writes it. Its 13
    // characters are cut off so that the rest can be quoted as one value together with the query,
    // and the key is put back in front below.
    const QString insertValue = insertHead.mid(insertKey.size()) + kCrLf + kCrLf + cSelect + kCrLf + kCrLf + cFrom + kCrLf +
                                kCrLf + cWhere;
    // createCube goes in as it stands, because it already brings its own property name and
    // enclosing double quotes; passing it through connectionValue would quote it a second time.
    return QStringLiteral("PROVIDER=") + olap::connectionValue(provider) + QLatin1Char(';') + QStringLiteral("DATA SOURCE=") +
           olap::connectionValue(cubePath) + QLatin1Char(';') + QStringLiteral("SOURCE_DSN=") + kDataSourceName +
           QLatin1Char(';') + kCrLf + kCrLf + createCube + QLatin1Char(';') + kCrLf + kCrLf + insertKey +
           olap::connectionValue(insertValue) + QLatin1Char(';');
}

std::optional<QString> checkSchema(const CubeRef& theCube, const QString& theMDB) {
    std::optional<QString> refusal;
    const auto failure = trapStep("Private Sub checkSchema()", [&] {
        // A refusal is caught inside the trapped step, so its own message is what the caller gets.
        // Other failures leave through trapStep, and an empty result means that the check passed.
        try {
            runCheckSchema(theCube, theMDB);
        } catch (const BuildRefusal& r) {
            refusal = r.message();
        }
    });
    return failure ? failure : refusal;
}

}  // namespace makecub

eCubFileErrors cubFile::makeCub() {
    if (!theCube_) {
        lastError_ = QStringLiteral("There is no cube to build the cube file from.");
        return cubErrorFailMakeCube;
    }
    eCubFileErrors result = cuberrorsuccess;
    const auto failure = makecub::trapStep("Private Function makeCub() As eCubFileErrors", [&] {
        // A failed step of "Fact" upkeep ends the build with its description (lastError). Without
        // a fact database, or before the schema check has made a missing "Fact", there is nothing
        // to keep in line.
        if (makecub::hasFactTable(theMDB_) && !checkFactForRenamedDimensions()) {
            result = cubErrorFailMakeCube;
            return;
        }
        // Member names matter only for rows that are kept, so this step is left out when data is
        // not retained.
        if (retainData_ && makecub::hasFactTable(theMDB_) && !checkFactForRenamedMembers()) {
            result = cubErrorFailMakeCube;
            return;
        }
        if (const auto schema = makecub::checkSchema(theCube_, theMDB_)) {
            lastError_ = *schema;
            result = cubErrorFailMakeCube;
            return;
        }
        // The question is asked again because the schema check may just have created "Fact".
        if (makecub::hasFactTable(theMDB_) && !fixFact()) {
            result = cubErrorFailMakeCube;
            return;
        }
        // The returned answer is not used here; only an error text stops the build at this point.
        // Whether there are records is decided by the second call, just before the connection is
        // opened.
        checkForRecordInFactTable();
        if (!lastError_.isEmpty()) {
            result = cubErrorFailMakeCube;
            return;
        }

        // The statements need a dimension with members and a stored measure.
        bool anyDimension = false;
        // The statement builders cut a fixed number of characters off their ends and count on a
        // clause being there. Without a written dimension, createSQL would cut 7 characters from
        // the bare "WHERE " and its line break and leave "W".
        for (int i = 1; i <= theCube_->dimensionCount(); ++i)
            anyDimension = anyDimension || makecub::isWrittenDimension(theCube_->dimensionAt(i));
        if (!anyDimension || makecub::storedMeasures(theCube_).empty()) {
            lastError_ = QStringLiteral("The cube cannot be built: it needs at least one dimension with members and one "
                                        "stored measure.");
            result = cubErrorFailMakeCube;
            return;
        }
        // This call has to come first of the three: it turns off the parent-child flag of time
        // dimensions in the model, and the insert statement and the query choose their columns by
        // that flag.
        const QString createCube = createCubeStatement(theCube_);
        const QString insertHead = createInsertStatement(theCube_);
        QString cFrom, cSelect, cWhere;
        createSQL(theCube_, cFrom, cSelect, cWhere);

        // The provider finds the fact database through the data source named in SOURCE_DSN, so its
        // DBQ value must point at theMDB_ before the connection is opened. A status other than 0
        // counts as failure.
        const int32_t status = common::fWriteValue(QStringLiteral("HKLM"), makecub::kDataSourceKey, QStringLiteral("DBQ"),
                                                   QStringLiteral("S"), theMDB_);
        if (status != 0) {
            lastError_ = QStringLiteral("The data source %1 cannot be pointed at the fact database %2 (registry status %3).")
                             .arg(makecub::kDataSourceName, theMDB_)
                             .arg(status);
            result = cubErrorFailMakeCube;
            return;
        }
        const QString connectionString =
            makecub::providerConnectionString(theProvider_, theCub_, createCube, insertHead, cSelect, cFrom, cWhere);
        // Written before the connection is opened, so the text is there to read when the provider
        // rejects it.
        if (debugMode_) {
            TextWriter debug(makecub::debugFilePath());
            debug.writeLine(connectionString);
            debug.close();
        }

        // Opening the connection is what makes the provider build the file; nothing is executed on
        // it, and it is closed at once. An empty error text after a negative answer means that
        // there are no records to build from, not that the check failed.
        if (checkForRecordInFactTable()) {
            olap::Connection connection;
            try {
                connection.Open(connectionString, QString(), QString(), -1);
                connection.Close();
            } catch (const VtError& e) {
                // Caught here so that lastError_ holds the provider's own description and the
                // remaining steps are skipped.
                lastError_ = e.description();
                result = cubErrorFailMakeCube;
                return;
            }
            result = cuberrorsuccess;
        } else if (!lastError_.isEmpty()) {
            result = cubErrorFailMakeCube;
            return;
        } else {
            lastError_ = QStringLiteral("No Fact Table");
            result = cubErrorNoFactTable;
        }
        // An Open that raises nothing is not taken as proof of a cube; the file itself has to be
        // there.
        if (!common::fileExists(theCub_)) {
            lastError_ = QStringLiteral("Cube file failed to be created - possibly caused by invalid calculation rules");
            result = cubErrorCubNotCreated;
        }
    });
    // A trapped failure overrides whatever result and text the steps had set before it.
    if (failure) {
        lastError_ = *failure;
        return cubErrorFailMakeCube;
    }
    return result;
}

namespace makecub {
namespace {

// The first key that two rows of one of the dimension's hierarchy tables would carry as the key
// the facts join on: a leaf's name in a regular hierarchy, any member's name in a parent-child
// one. The provider finds keys without regard to case, so "Jan" and "JAN" are the same key.
std::optional<QString> repeatedFactKey(const DimensionRef& d) {
    for (int k = 1; k <= d->hierarchyCount(); ++k) {
        const HierarchyRef h = d->hierarchyAt(k);
        // A new set for each hierarchy, since the same leaf normally stands in several hierarchies
        // of one dimension and that is no repetition.
        QSet<QString> seen;
        for (int m = 1; m <= h->memberCount(); ++m) {
            const MemberRef member = h->memberAt(m);
            // In a regular hierarchy facts join on leaves only, so a parent may share its name
            // with another member. In a parent-child one each member's row has a key.
            if (!d->isParentChild() && member->childCount() > 0) continue;
            const QString key = member->name().toCaseFolded();
            // The name is returned in the spelling of the later member: "Jan" followed by "JAN"
            // folds to "jan" twice and reports "JAN".
            if (seen.contains(key)) return member->name();
            seen.insert(key);
        }
    }
    return std::nullopt;
}

}  // namespace
}  // namespace makecub

bool cubFile::checkStructure() {
    bool passes = true;
    const auto failure = makecub::trapStep("Private Function checkStructure() As Boolean", [&] {
        // Without a cube there is nothing to refuse and the check passes; makeCub reports the
        // missing cube itself.
        if (!theCube_) return;
        auto refuse = [&](const QString& text) {
            ui::MsgBox(text + QStringLiteral("\r\n") + QStringLiteral("The cube cannot be built until this has been corrected"),
                       ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Cube error"));
            passes = false;
        };
        // Facts are stored by the leaf's name: a name that two leaves share cannot say which one
        // a row is on.
        for (int i = 1; i <= theCube_->dimensionCount(); ++i) {
            const DimensionRef d = theCube_->dimensionAt(i);
            if (d->dimensionType() == DIMENSION_TYPE_MEASURES) continue;
            if (const auto key = makecub::repeatedFactKey(d)) {
                refuse(QStringLiteral("Dimension %1: the member key '%2' occurs more than once, so the fact rows for it cannot be placed")
                           .arg(d->name(), *key));
                // Stops at the first refusal, so the user sees one message for each run of the
                // check.
                return;
            }
        }
        for (int i = 1; i <= theCube_->dimensionCount(); ++i) {
            const DimensionRef d = theCube_->dimensionAt(i);
            if (d->hierarchyCount() <= 1) continue;
            // The members of every hierarchy's base level, in their order.
            std::vector<MemberCollection> lists;
            int most = 0;
            for (int k = 1; k <= d->hierarchyCount(); ++k) {
                const HierarchyRef h = d->hierarchyAt(k);
                MemberCollection base;
                // The base level is the last one. A hierarchy without levels contributes an empty
                // list, so a base member of another hierarchy will not be found in it.
                if (const LevelRef l = h->levelCount() >= 1 ? h->levelAt(h->levelCount()) : nullptr)
                    for (int m = 1; m <= l->memberCount(); ++m) base.add(l->memberAt(m));
                // The count has to be read before the list is moved away on the next line.
                most = std::max(most, base.count());
                lists.push_back(std::move(base));
            }
            // Goes through the lists position by position and looks each member up in every list,
            // so a surplus on either side is found. With base members A, B, C and A, B, most is 3;
            // at j = 3 the second list is passed over as too short, and C from the first is
            // missing in the second.
            for (int j = 1; j <= most; ++j) {
                for (const MemberCollection& from : lists) {
                    if (from.count() < j) continue;
                    const MemberRef member = from.item(j);
                    for (const MemberCollection& in : lists) {
                        if (getMemberFromList(in, member)) continue;
                        refuse(QStringLiteral("Dimension ") + d->name() +
                               QStringLiteral(" has more that one hierarchy and the base level members are not the same."));
                        return;
                    }
                }
            }
        }
    });
    // A trapped failure counts as a refusal, even when no message was shown by refuse.
    return passes && !failure;
}

}  // namespace vt
