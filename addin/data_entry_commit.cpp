// Committing the pending changes and their audit trail.
//
// A local cube's commit is one transaction of the tracking database: the changes go into "Fact",
// "deFact" is emptied and the audit trail is kept in "deCommitLog". Only then is the cube file
// rebuilt, the audit trail put into the store and its "deCommitLog" row deleted. A commit that is
// stopped on the way (a failure, or the program killed) leaves either every change pending or every
// change in "Fact"; in the second case the next connection finishes the rebuild and the audit trail
// (finishUnfinishedCommit).

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "cubebuild/cub_file.h"
#include "dao/engine.h"
#include "model/dimension.h"
#include "olap/olap_error.h"
#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/numtext.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "runtime/passing_points.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <cmath>
#include <vector>

namespace vt::vtmain {

using detail::deMessage;
using detail::kCrLf;

void showDataEntryChanges();

namespace {

const QString kCommitLog = QStringLiteral("deCommitLog");
const QString kOriginal = QStringLiteral("Original Value");
const QString kNew = QStringLiteral("New Value");
const QString kComment = QStringLiteral("Comment");

// The named points of a local commit (data_entry.h).
void reachPoint(const QString& point) { passPoint("commit", point); }

// A value rounded to two decimals, in invariant text.
QString numberText(const Variant& v) {
    if (v.isNull() || v.isEmpty()) return QString();
    const double x = v.toDouble();
    // A value that already is the double nearest to a whole number of hundredths rounds to itself.
    if (x != 0 && std::fabs(x) < 1e13 && std::round(x * 100) / 100 == x) return numberToInvariantText(x);
    return numberToInvariantText(textToDouble(formatNumber(x, QStringLiteral("#0.00"))));
}

struct AuditTrail {
    QString itemName;
    QStringList lines;
};

AuditTrail startAuditTrail(const dao::RecordsetPtr& changes) {
    AuditTrail a;
    const DateValue started = now();
    a.itemName = format(Variant(started), QStringLiteral("ddd mmm d yyyy")) + QStringLiteral(" ") +
                 format(Variant(started), QStringLiteral("hh.mm.ss"));
    const DateValue created = now();
    a.lines << QStringLiteral("Data Entry Audit Trail");
    a.lines << QStringLiteral("Created ") + format(Variant(created), QStringLiteral("dddd, mmm d yyyy")) +
                   QStringLiteral(" ") + format(Variant(created), QStringLiteral("hh:mm:ss"));
    a.lines << QStringLiteral("Changes made by : ") + (shell().excelApp ? shell().excelApp->UserName() : QString());
    a.lines << QString();
    QStringList names;
    for (int i = 0; i < changes->Fields().Count(); ++i) names << trimSpaces(changes->Fields().Item(i)->Name());
    a.lines << names.join(QLatin1Char(','));
    return a;
}

QString auditText(const AuditTrail& a) { return a.lines.join(kCrLf) + kCrLf; }

// The values and comment that end a change line.
QString lineTail(const Variant& original, const Variant& changed, const Variant& comment) {
    QString tail = numberText(original) + QStringLiteral(",") + numberText(changed) + QStringLiteral(",");
    ignoreErrors([&] {
        if (!comment.isNull() && !comment.isEmpty()) tail += trimSpaces(comment.toString());
    });
    return tail;
}
QString lineTail(const dao::RecordsetPtr& changes) {
    Variant comment;
    ignoreErrors([&] { comment = changes->value(kComment); });
    return lineTail(changes->value(kOriginal), changes->value(kNew), comment);
}

// Puts an audit trail into the application store.
void storeAuditTrail(const QString& itemName, const QString& text) {
    const QString file = common::getATempFileName(deliverable());
    struct Cleanup {
        QString path;
        ~Cleanup() { QFile::remove(path); }
    } cleanup{file};
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) raiseError(err::PermissionDenied);
        f.write(text.toUtf8());
    }
    IgnoreEvents ignoring;
    applicationStore().addItem(shell().storeFile, itemName, file, 10);
}

void ensureCommitLog(const dao::DatabasePtr& db) {
    if (tableExists(db, kCommitLog)) return;
    auto table = db->CreateTableDef(kCommitLog);
    table->Fields().Append(table->CreateField(QStringLiteral("Item Name"), dao::dbText, 255));
    table->Fields().Append(table->CreateField(QStringLiteral("Audit Trail"), dao::dbText));
    db->TableDefs().Append(table);
}

// The pending changes read from "deFact": its field names and types, and every row's values.
struct PendingChanges {
    QStringList names;
    std::vector<bool> text;
    std::vector<std::vector<Variant>> rows;
    int field(const QString& name) const { return static_cast<int>(names.indexOf(name)); }
};

PendingChanges readChanges(const dao::RecordsetPtr& changes, int n) {
    PendingChanges p;
    auto& fields = changes->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        p.names << fields.Item(i)->Name();
        p.text.push_back(fields.Item(i)->Type() == dao::dbText);
    }
    changes->MoveFirst();
    for (int row = 0; row < n; ++row) {
        std::vector<Variant> values;
        for (int i = 0; i < fields.Count(); ++i) values.push_back(fields.Item(i)->Value());
        p.rows.push_back(std::move(values));
        changes->MoveNext();
    }
    return p;
}

// Writes one change into the current (edited or new) row of "Fact"; its audit trail line.
QString applyChange(const PendingChanges& p, const std::vector<Variant>& change, const QString& measureName,
                    const dao::RecordsetPtr& fact) {
    QString line;
    for (int i = 0; i < p.names.size(); ++i) {
        const QString& name = p.names[i];
        if (name == kOriginal || name == kNew || name == kComment) continue;
        const Variant& v = change[i];
        if (name == measureName) {
            const int newValue = p.field(kNew);
            fact->setValue(v.toString(), newValue >= 0 ? change[newValue] : Variant::null());
            line += v.toString() + QStringLiteral(",");
        } else {
            // A member field the row already holds is left as it is.
            if (!v.isNull()) {
                const Variant held = fact->value(name);
                if (held.isNull() || held.toString() != v.toString()) fact->setValue(name, v);
            }
            const Variant stored = fact->value(name);
            line += stored.isNull() ? QStringLiteral("-,") : trimSpaces(stored.toString()) + QStringLiteral(",");
        }
    }
    auto valueOf = [&](const QString& name) {
        const int i = p.field(name);
        return i >= 0 ? change[i] : Variant::null();
    };
    return line + lineTail(valueOf(kOriginal), valueOf(kNew), valueOf(kComment));
}

// Applies the pending changes to "Fact", empties "deFact" and logs the audit trail, in one
// transaction. True when there was something to commit.
//
// A change goes to the first "Fact" row whose member fields (the text fields of "deFact" but the
// measure name and the comment) hold the change's members; a change that finds none adds a row,
// which later changes of the same members then go to. "Fact" is read once for all the changes.
bool copyDEFact() {
    DataEntryState& de = dataEntry();
    if (de.deFactRS) ignoreErrors([&] { de.deFactRS->Close(); });
    ensureCommitLog(de.deDatabase);
    auto& ws = dao::DBEngine::instance().Workspaces(0);
    ws.BeginTrans();
    bool committed = false;
    struct Rollback {
        dao::Workspace& ws;
        bool& done;
        ~Rollback() {
            if (!done) ignoreErrors([&] { ws.Rollback(); });
        }
    } rollback{ws, committed};

    de.deFactRS = de.deDatabase->OpenRecordset(QStringLiteral("deFact"));
    const dao::RecordsetPtr& changes = de.deFactRS;
    AuditTrail audit = startAuditTrail(changes);
    const int n = realRecordCount(changes);
    if (n == 0) return false;
    const QString measureName = de.theCube && de.theCube->measureDimension() ? de.theCube->measureDimension()->name()
                                                                             : QStringLiteral("Measures");
    const PendingChanges pending = readChanges(changes, n);
    std::vector<int> keyFields;
    for (int i = 0; i < pending.names.size(); ++i)
        if (pending.text[i] && pending.names[i] != kComment && pending.names[i] != measureName) keyFields.push_back(i);

    // The changes by their members, in the order of "deFact".
    QHash<QStringList, std::vector<int>> byMembers;
    std::vector<QStringList> keys(n);
    for (int row = 0; row < n; ++row) {
        for (int i : keyFields) {
            const Variant& v = pending.rows[row][i];
            keys[row] << (v.isNull() ? QString() : v.toString());
        }
        byMembers[keys[row]].push_back(row);
    }

    dao::RecordsetPtr fact = de.deDatabase->OpenRecordset(QStringLiteral("Fact"));
    QStringList lines(n);
    QSet<QStringList> found;
    auto applyGroup = [&](const std::vector<int>& group) {
        for (int row : group) lines[row] = applyChange(pending, pending.rows[row], measureName, fact);
        fact->Update();
    };
    // The member fields of "Fact", as named in "deFact"; without one of them no row matches.
    std::vector<dao::FieldPtr> factFields;
    auto& all = fact->Fields();
    for (int i : keyFields)
        for (int f = 0; f < all.Count(); ++f)
            if (all.Item(f)->Name() == pending.names[i]) {
                factFields.push_back(all.Item(f));
                break;
            }
    const int factRows = realRecordCount(fact);
    if (factFields.size() == keyFields.size() && factRows > 0) {
        fact->MoveFirst();
        QStringList key;
        for (int row = 0; row < factRows && found.size() < byMembers.size(); ++row, fact->MoveNext()) {
            key.clear();
            bool complete = true;
            for (const dao::FieldPtr& f : factFields) {
                const Variant v = f->Value();
                if (v.isNull()) {
                    complete = false;
                    break;
                }
                key << v.toString();
            }
            if (!complete || found.contains(key)) continue;
            const auto group = byMembers.constFind(key);
            if (group == byMembers.constEnd()) continue;
            found.insert(key);
            fact->Edit();
            applyGroup(*group);
        }
    }
    for (int row = 0; row < n; ++row) {
        if (found.contains(keys[row])) continue;
        found.insert(keys[row]);
        fact->AddNew();
        applyGroup(byMembers.value(keys[row]));
    }
    fact->Close();
    audit.lines << lines;
    reachPoint(QStringLiteral("applied"));
    clearTable(changes);
    dao::RecordsetPtr log = de.deDatabase->OpenRecordset(kCommitLog);
    log->AddNew();
    log->setValue(QStringLiteral("Item Name"), Variant(audit.itemName));
    log->setValue(QStringLiteral("Audit Trail"), Variant(auditText(audit)));
    log->Update();
    log->Close();
    ws.CommitTrans();
    committed = true;
    return true;
}

// Rebuilds the local cube file from the fact database; the builder's error text, empty on success.
QString rebuildCubeFile(const QString& cub, const QString& mdb) {
    cubFile builder;
    builder.setTheCub(cub);
    builder.setTheCube(dataEntry().theCube);
    builder.setTheMDB(mdb);
    builder.setTheProvider(QStringLiteral("MSOLAP.2"));
    builder.execute(MAKE_CUB);
    return trimSpaces(builder.lastError());
}

// Puts the logged audit trails into the store and deletes their log rows.
void deliverLoggedAuditTrails(const dao::DatabasePtr& db) {
    if (!tableExists(db, kCommitLog)) return;
    dao::RecordsetPtr log = db->OpenRecordset(kCommitLog);
    while (realRecordCount(log) > 0) {
        log->MoveFirst();
        storeAuditTrail(log->value(QStringLiteral("Item Name")).toString(), log->value(QStringLiteral("Audit Trail")).toString());
        log->Delete();
    }
    log->Close();
}

// A server cube's pending changes as an audit trail; "deFact" emptied.
AuditTrail serverAuditTrail() {
    DataEntryState& de = dataEntry();
    if (de.deFactRS) ignoreErrors([&] { de.deFactRS->Close(); });
    de.deFactRS = de.deDatabase->OpenRecordset(QStringLiteral("deFact"));
    const dao::RecordsetPtr& changes = de.deFactRS;
    AuditTrail audit = startAuditTrail(changes);
    // The server records every entry under the role that committed it: the trail names that one.
    const QString role = de.adoConnection ? de.adoConnection->serverUser() : QString();
    if (!role.isEmpty()) audit.lines[2] = QStringLiteral("Changes made by : ") + role;
    const int n = realRecordCount(changes);
    QString measureName;
    ignoreErrors([&] { measureName = de.theSession->measures().item(0)->dimension()->name(); });
    auto& fields = changes->Fields();
    if (n > 0) changes->MoveFirst();
    for (int row = 0; row < n; ++row) {
        QString line;
        for (int i = 0; i < fields.Count(); ++i) {
            const QString name = fields.Item(i)->Name();
            if (name == kOriginal || name == kNew || name == kComment) continue;
            const Variant v = fields.Item(i)->Value();
            if (name == measureName)
                line += v.toString() + QStringLiteral(",");
            else
                line += v.isNull() ? QStringLiteral("-,") : trimSpaces(v.toString()) + QStringLiteral(",");
        }
        audit.lines << line + lineTail(changes);
        changes->MoveNext();
    }
    return audit;
}

void refreshForced() {
    DataEntryState& de = dataEntry();
    const bool kept = de.autoUpdate;
    de.autoUpdate = true;
    struct Restore {
        bool kept;
        ~Restore() { dataEntry().autoUpdate = kept; }
    } restore{kept};
    refreshData();
}

}  // namespace


void finishUnfinishedCommit(const QString& cub, const QString& mdb) {
    dao::DatabasePtr db = dao::DBEngine::instance().Workspaces(0).OpenDatabase(mdb);
    struct Close {
        dao::DatabasePtr db;
        ~Close() { ignoreErrors([&] { db->Close(); }); }
    } close{db};
    if (!tableExists(db, kCommitLog)) return;
    {
        dao::RecordsetPtr log = db->OpenRecordset(kCommitLog);
        const int n = realRecordCount(log);
        log->Close();
        if (n == 0) return;
    }
    if (!rebuildCubeFile(cub, mdb).isEmpty()) return;
    deliverLoggedAuditTrails(db);
}

void deCommit(bool leaving) {
    DataEntryState& de = dataEntry();
    if (pendingChangeCount() <= 0) {
        deMessage(QStringLiteral("You have no changes to commit"), ui::vbOKOnly + ui::vbExclamation + ui::vbInformation,
                  QStringLiteral("Error"));
        return;
    }
    // A sheet whose server could not be reached connects first, entering again the figures it kept;
    // still away, they stay kept (connectKeptSheet says so).
    if (de.serverCube && !de.theSession && !de.awayText.isEmpty()) {
        if (!connectKeptSheet()) return;
        if (pendingChangeCount() <= 0) {
            deMessage(QStringLiteral("The figures this sheet kept are those the cube now holds: there is nothing to commit."),
                      ui::vbOKOnly + ui::vbInformation, QStringLiteral("Commit"));
            return;
        }
    }
    if (!de.serverCube) {
        const QString cub = de.cubeLocation;
        const QString mdb = detailsFilePath(QStringLiteral(".VTF"));
        if (mdb.isEmpty()) return;
        copyDEFact();
        reachPoint(QStringLiteral("committed"));
        de.theCommand = nullptr;
        de.theSession = nullptr;
        de.theConnection = nullptr;
        if (de.theCellset && de.theCellset->State() == 1) ignoreErrors([&] { de.theCellset->Close(); });
        if (de.adoConnection) {
            ignoreErrors([&] { de.adoConnection->RollbackTrans(); });
            ignoreErrors([&] { de.adoConnection->Close(); });
        }
        const QString error = rebuildCubeFile(cub, mdb);
        de.parentValues.emplace();
        if (error.isEmpty()) {
            deliverLoggedAuditTrails(de.deDatabase);
            dataEntryConnectToCube();
            de.parentWarningDone = false;
            adoMDConnect();
            dataEntryConnectToMDB();
            refreshForced();
            deMessage(QStringLiteral("Data Entry Commit Successful"), ui::vbOKOnly + ui::vbInformation,
                      QStringLiteral("Commit"));
        } else {
            deMessage(QStringLiteral("Data Entry Commit Failed") + QStringLiteral("\r") + error,
                      ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Commit"));
        }
        return;
    }

    if (shell().excelApp) shell().excelApp->setStatusBar(QStringLiteral("Committing changes..."));
    const std::optional<VtError> refused = ignoreErrors([&] { de.adoConnection->CommitTrans(); });
    // What the connection found on the way (the cube published again, a commit whose answer was
    // lost that had landed) is told before the outcome.
    for (const QString& notice : de.adoConnection->takeNotices())
        deMessage(notice, ui::vbOKOnly + ui::vbInformation, QStringLiteral("Commit"));
    if (!refused) {
        // The audit trail lists changes the cube now holds.
        const AuditTrail audit = serverAuditTrail();
        clearTable(de.deFactRS);
        storeAuditTrail(audit.itemName, auditText(audit));
        if (shell().excelApp) shell().excelApp->setStatusBar(QString());
        adoMDConnect();
        dataEntryConnectToMDB();
        refreshForced();
        deMessage(QStringLiteral("Data Entry Commit Successful"), ui::vbOKOnly + ui::vbInformation, QStringLiteral("Commit"));
        return;
    }
    if (refused->number() == err::UserInterrupt) {
        // The person stopped the commit: nothing was written, the changes wait as they were.
        if (shell().excelApp) shell().excelApp->setStatusBar(QString());
        return;
    }
    if (refused->number() == olap::kErrUnreachable || refused->number() == olap::kErrTimeout) {
        // The server went away: nothing was written, and the changes wait for the next commit.
        if (shell().excelApp) shell().excelApp->setStatusBar(QString());
        deMessage(refused->description() + QStringLiteral("\r\rYour changes are kept: commit them again when the server can be reached."),
                  ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
        return;
    }
    if (refused->number() == olap::kErrNoAccess) {
        // The right was taken away: nothing was written, the person is told what they lack and
        // whom to ask, and the changes wait, on the sheet still connected, for the right to come back.
        if (shell().excelApp) shell().excelApp->setStatusBar(QString());
        deMessage(refused->description() + QStringLiteral("\r\rYour changes are kept: commit them again once you have been given the right."),
                  ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
        return;
    }
    // A cube that was removed is told so in plain words.
    const bool plain = refused->number() == olap::kErrCubeGone;
    deMessage(QStringLiteral("This cube cannot be written to.") + (plain ? QStringLiteral("\r\r") + refused->description() : QString()),
              ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Error"));
    ignoreErrors([&] { de.adoConnection->RollbackTrans(); });
    if (shell().excelApp) shell().excelApp->setStatusBar(QString());
    // Leaving, the sheet is not connected again only to be left: a cube that turned read-only
    // would say so in the middle of the person's exit. The figures stay in the tracking database.
    if (leaving) return;
    // A cube that can no longer be connected (it turned read-only) has said why: the sheet takes no
    // figures until it is connected again.
    if (!dataEntryConnectToCube()) {
        // The server went away meanwhile: the sheet keeps taking figures for when it connects.
        if (!de.awayText.isEmpty()) openSheetWhileAway();
        return;
    }
    de.parentWarningDone = false;
    adoMDConnect();
    dataEntryConnectToMDB();
    refreshForced();
}

void deViewChanges() {
    const DataEntryState& de = dataEntry();
    // Without its server the sheet lists what it keeps; the list of changes needs the cube.
    if (!de.theSession && !de.awayText.isEmpty()) {
        const QStringList kept = keptFigureLines();
        if (kept.isEmpty()) {
            deMessage(QStringLiteral("You have made no changes"), ui::vbOKOnly + ui::vbInformation, QStringLiteral("Error"));
            return;
        }
        deMessage(de.awayText + kCrLf + kCrLf + QStringLiteral("These figures are kept on this sheet for your next commit:") + kCrLf +
                      kept.join(kCrLf),
                  ui::vbOKOnly + ui::vbInformation, QStringLiteral("Data Entry - Changes Made"));
        return;
    }
    if (pendingChangeCount() > 0) {
        showDataEntryChanges();
        return;
    }
    deMessage(QStringLiteral("You have made no changes"), ui::vbOKOnly + ui::vbInformation, QStringLiteral("Error"));
}

}  // namespace vt::vtmain
