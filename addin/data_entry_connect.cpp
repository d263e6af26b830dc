// Connecting a data entry workbook to its local or server cube: the check against the cube, the
// query rebuilt from the Details sheet, the write-back connection and its first result.

#include "addin/data_entry_format.h"
#include "addin/data_entry_private.h"
#include "addin/menu_access.h"
#include "addin/wizard_host.h"
#include "addin/shell_context.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "common/wait_cursor.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/cube_checker.h"
#include "olap/connection_string.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/olap_error.h"
#include "olap/server_cube.h"
#include "runtime/heldfiles.h"
#include "runtime/paths.h"
#include "runtime/trap.h"
#include "runtime/waiting.h"
#include "sheet/application.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QTextStream>

namespace vt::vtmain {

using detail::deMessage;
using detail::kCrLf;

namespace {

// The same provider name is written out again in the connection string of adoMDConnect and in the
// commit's rebuildCubeFile, so a change here has to be made in those places too.
const QString kProvider = QStringLiteral("MSOLAP.2");

// The wait pointer and the status bar text for the time of a connection, restored on every way out.
struct ConnectingScope {
    ConnectingScope() {
        common::mouseWait(deliverable());
        if (shell().excelApp) shell().excelApp->setStatusBar(QStringLiteral("Connecting to Cube..."));
    }
    ~ConnectingScope() {
        common::mouseNormal(deliverable());
        // Errors are swallowed here because this runs in a destructor, where an exception getting
        // out would end the program.
        if (shell().excelApp) ignoreErrors([] { shell().excelApp->setStatusBar(QString()); });
    }
};

void error(const QString& text, bool exclamation = true) {
    deMessage(text, ui::vbOKOnly + (exclamation ? ui::vbExclamation : 0), QStringLiteral("Error"));
}

// Builds the local cube's files; False after the failure message.
bool buildLocalCube(const QString& cub, const QString& mdb, int32_t options) {
    // The builder reports failure through lastError, not through a return value. Its text only
    // decides the outcome; the person sees the general message. dataEntry().theCube must be set
    // before this is called.
    cubFile builder;
    builder.setTheCub(cub);
    builder.setTheCube(dataEntry().theCube);
    builder.setTheMDB(mdb);
    builder.setTheProvider(kProvider);
    builder.execute(options);
    if (!builder.lastError().trimmed().isEmpty()) {
        error(QStringLiteral("Cube creation failed - Data Entry cannot be done on this cube"), false);
        return false;
    }
    return true;
}

// The local cube: its files present (built when missing), opened and checked.
bool connectLocal(const QString& cub, const QString& mdb) {
    DataEntryState& de = dataEntry();
    de.theConnection = std::make_shared<olap::KConnection>();
    const bool cubExists = fileExists(cub);
    const bool mdbExists = fileExists(mdb);
    if (!cubExists || !mdbExists) {
        if (!cubExists)
            deMessage(QStringLiteral("The CUB file for this cube does not exist.") + kCrLf +
                          QStringLiteral("A new one will be created."),
                      ui::vbOKOnly + ui::vbInformation, QStringLiteral("No Fact"));
        // With only the CUB missing, RETAIN_DATA keeps the existing facts and no question is
        // asked. With the fact database missing, the person must agree first, and INITIALIZE_FACT
        // takes the place of RETAIN_DATA. Answering anything but Yes leaves before a file is
        // built.
        int32_t options = CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA;
        if (!mdbExists) {
            if (deMessage(QStringLiteral("The Fact table for this cube does not exist.") + kCrLf +
                              QStringLiteral("By creating a new fact table, you will lose all data in your cube.") + kCrLf +
                              QStringLiteral("Do you wish to proceed"),
                          ui::vbYesNo + ui::vbInformation, QStringLiteral("No Fact")) != ui::vbYes)
                return false;
            options = INITIALIZE_FACT | CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE;
        }
        if (!buildLocalCube(cub, mdb, options)) return false;
        if (!cubExists)
            deMessage(QStringLiteral("Cube creation successful."), ui::vbOKOnly, QStringLiteral("Information"));
        if (!mdbExists)
            deMessage(QStringLiteral("Fact Table creation successful."), ui::vbOKOnly, QStringLiteral("Information"));
    }
    // A load that stopped before it rebuilt the cube file is finished before the cube opens.
    finishPendingRebuilds(QFileInfo(cub).completeBaseName());
    // This must come before openLocalCube, because finishing a commit rewrites the CUB file. If
    // that rebuild fails, the "deCommitLog" rows stay and the next connection tries again.
    finishUnfinishedCommit(cub, mdb);
    const bool opened = silentTrap([&] {
        const auto& providers = de.theConnection->providers();
        // The last provider in the list is used: with three providers that is item(2).
        de.theConnection->openLocalCube(providers.item(providers.count() - 1)->name(), cub);
    });
    if (!opened) {
        error(QStringLiteral("The local cube could not be found.  This data entry sheet cannot be reconnected"));
        return false;
    }
    // A local file is read through its first catalog and first cube. Unlike connectServer, no
    // catalog or cube name from the Details sheet is looked up.
    de.theSession = de.theConnection->catalogs().item(0)->cubes().item(0)->session();
    return checkCube(de.theSession, de.detailSheet, de.coordSheet);
}

// Connects with the names kept on the Details sheet, then narrows down from server to catalog to
// cube to session, refusing at the first check that fails. A server that is away is left for the
// caller to handle through awayText, while the other refusals show their message here.
bool connectServer() {
    DataEntryState& de = dataEntry();
    const sheet::WorksheetRef& details = de.detailSheet;
    de.theConnection = std::make_shared<olap::KConnection>();
    const CancelWatch watch;
    const QString server = deformat::detailsText(details, deformat::kServerName);
    // ignoreErrors hands back the trapped error, so an empty result means the connection was made.
    const std::optional<VtError> failure = ignoreErrors([&] {
        de.theConnection->connect(deformat::detailsText(details, deformat::kProviderName), server, QString(), QString());
    });
    if (failure) {
        de.theConnection = nullptr;
        // A server away, or a wait the person stopped: the caller keeps the sheet taking figures
        // for when it connects (the person who stopped the wait knows why it is not connected).
        if (watch.cancelled() || failure->number() == err::UserInterrupt) {
            // A filled awayText is what tells callers that the server is merely away: deCommit
            // then opens the sheet with openSheetWhileAway, and deViewChanges lists the kept
            // figures. It must stay empty for refusals that waiting cannot cure.
            de.awayStopped = true;
            de.awayText = QStringLiteral("This sheet is not connected to the OLAP server '%1': connecting to it was stopped.").arg(server);
        } else if (failure->number() == olap::kErrUnreachable || failure->number() == olap::kErrTimeout) {
            de.awayText = failure->description();
        } else {
            error(QStringLiteral("The server could not be found.  This data entry sheet cannot be reconnected"));
        }
        return false;
    }
    // Used by the refusals below, so that a cube turned down after the server answered leaves
    // neither a session nor a connection in the shared state.
    auto release = [&] {
        de.theSession = nullptr;
        de.theConnection = nullptr;
    };
    const QString catalogName = deformat::detailsText(details, deformat::kCatalogName);
    olap::KCatalogRef catalog;
    // The comparison is exact, including upper and lower case, so a catalog renamed only in its
    // case counts as gone. The cube search below works the same way.
    for (const auto& c : de.theConnection->catalogs())
        if (c->name() == catalogName) {
            catalog = c;
            break;
        }
    if (!catalog) {
        error(QStringLiteral("The Catalog no longer exists"), false);
        release();
        return false;
    }
    const QString cubeName = deformat::detailsText(details, deformat::kServerCubeName);
    olap::KCubeRef cube;
    for (const auto& c : catalog->cubes())
        if (c->name() == cubeName) {
            cube = c;
            break;
        }
    if (!cube) {
        error(QStringLiteral("The Cube no longer exists"), false);
        release();
        return false;
    }
    // The tracking database is made and deleted in the application directory: its name must be a
    // plain file name and must not be the fact database of a store cube.
    const QString trackingName = cube->catalogName() + QStringLiteral("_") + cube->displayName();
    // For a catalog "Sales" and a cube "Budget" the name is "Sales_Budget" and the file
    // "Sales_Budget.VTF". Both parts come from the server and may hold characters that would make
    // the result a path.
    if (!isPlainFileName(trackingName) ||
        !applicationStore().findItem(shell().storeFile, trackingName, 1).isEmpty()) {
        error(QStringLiteral("The change tracking file of this cube (%1.VTF) would replace a file of the application.  "
                             "Data entry cannot be performed on this cube")
                  .arg(trackingName));
        release();
        return false;
    }
    // A person the server does not let read or write back to the cube is told what right is
    // lacking and whom to ask.
    try {
        de.theSession = cube->session();
    } catch (const VtError& e) {
        // Only a missing right is turned into a message; other errors travel on to the caller of
        // dataEntryConnectToCube.
        if (e.number() != olap::kErrNoAccess) throw;
        error(e.description());
        release();
        return false;
    }
    if (!de.theSession->writeEnabled()) {
        error(QStringLiteral("This cube is not write enabled.  Data entry cannot be performed on this cube"));
        release();
        return false;
    }
    // serverCubeOf gives null when the session's data is not a server cube, and then there is no
    // further refusal to ask for. An empty writeRefusal means that writing is allowed.
    if (const olap::ServerCube* server = olap::serverCubeOf(de.theSession->core()->data())) {
        const QString refused = server->writeRefusal();
        if (!refused.isEmpty()) {
            error(refused);
            release();
            return false;
        }
    }
    // Set only once the refusals above are passed. adoMDConnect uses it as the location to open,
    // and reportSkippedEntries uses it to tell servers apart.
    de.serverName = deformat::detailsText(details, deformat::kServerName);
    return checkCube(de.theSession, details, de.coordSheet);
}

// The member a Details text names: by name, else in the hierarchies of its dimension.
olap::KMemberRef memberForText(const olap::KSessionRef& session, const QString& dimUnique, const QString& text) {
    if (olap::KMemberRef m = session->memberByName(text)) return m;
    olap::KDimensionRef d;
    // An unknown dimension ends in a null member, not an error, and buildQuery then leaves that
    // text out of the set.
    ignoreErrors([&] { d = session->dimensions().item(dimUnique); });
    if (!d) return nullptr;
    for (const auto& h : d->hierarchies())
        if (olap::KMemberRef m = findMember(h, text)) return m;
    return nullptr;
}

void buildQuery() {
    DataEntryState& de = dataEntry();
    const sheet::WorksheetRef& details = de.detailSheet;
    de.theCommand = std::make_shared<olap::KCommand>();
    de.theCommand->setSession(de.theSession);
    // Axes 2 and 1 are emptied onto axis 0, the background, so that dimensions the Details sheet
    // does not place end up there. Taking item(0) repeatedly works because a move shortens the
    // list.
    for (int axis : {2, 1}) {
        const olap::KAxisRef a = de.theCommand->axes().item(axis);
        while (a->dimensions().count() > 0)
            de.theCommand->moveDimension(a->dimensions().item(0)->uniqueName(), 0, 0, nullptr);
    }
    // The Details column, counted on through all three groups: row dimensions, column dimensions,
    // then slices. With two row dimensions, one column dimension and three slices, the rows use
    // columns 2 and 3, the column dimension uses 4 and the slices use 5 to 7.
    int c = 2;
    const int counts[2] = {deformat::detailsNumber(details, deformat::kRowDims),
                           deformat::detailsNumber(details, deformat::kColDims)};
    const int axes[2] = {2, 1};
    for (int k = 0; k < 2; ++k) {
        for (int i = 1; i <= counts[k]; ++i, ++c) {
            const QString dimUnique = QStringLiteral("[") + deformat::dimensionName(details, c) + QStringLiteral("]");
            const olap::KMemberSetRef set = de.theSession->newMemberSet();
            for (const QString& text : deformat::memberTexts(details, c))
                if (olap::KMemberRef m = memberForText(de.theSession, dimUnique, text)) set->add(m);
            de.theCommand->moveDimension(dimUnique, axes[k], i - 1, set);
        }
    }
    const int S = deformat::detailsNumber(details, deformat::kSliceDims);
    const olap::KAxisRef background = de.theCommand->axes().item(0);
    for (int i = 1; i <= S; ++i, ++c) {
        const QString dimUnique = QStringLiteral("[") + deformat::dimensionName(details, c) + QStringLiteral("]");
        // The slice shown on the coordinates sheet comes first, and the Details text is the
        // fallback. The fallback cells run diagonally: with three row and column dimensions
        // together, the second slice has i = 2 and c = 6, so it reads row 2, column 2 of the
        // coordinates sheet, then row 3, column 6 of Details.
        olap::KMemberRef m = de.theSession->memberByName(deformat::cellText(de.coordSheet, i, 2));
        if (!m) {
            olap::KDimensionRef d;
            ignoreErrors([&] { d = de.theSession->dimensions().item(dimUnique); });
            const QString text = dimUnique + QStringLiteral(".") + deformat::cellText(details, i + 1, c);
            if (d)
                for (const auto& h : d->hierarchies())
                    if ((m = findMember(h, text))) break;
        }
        // A slice whose member is not found leaves its dimension on the background with the member
        // set it already had.
        if (!m) continue;
        const olap::KMemberSetRef set = de.theSession->newMemberSet();
        set->add(m);
        // The member's own dimension decides where the set goes, since the name on the coordinates
        // sheet was looked up across the whole session and not within dimUnique.
        const QString memberDim = m->dimension()->uniqueName();
        for (const auto& ad : background->dimensions())
            if (ad->uniqueName() == memberDim) {
                ad->setMemberSet(set);
                break;
            }
    }
    de.theCommand->prepare();
}

void saveQuery() {
    DataEntryState& de = dataEntry();
    const QString file = common::getATempFileName(deliverable());
    cubeChecker checker;
    checker.saveCommandDetails(de.theCommand, file);
    QString text;
    {
        // The inner block closes the file before it is removed, as Windows does not delete a file
        // that is still open. readLine drops the line ends, so the query is stored as one run of
        // text.
        QFile f(file);
        if (f.open(QIODevice::ReadOnly)) {
            QTextStream in(&f);
            while (!in.atEnd()) text += in.readLine();
        }
    }
    QFile::remove(file);
    IgnoreEvents ignoring;
    deformat::writeSavedQuery(de.detailSheet, text);
}

}  // namespace

std::function<QString()> dataEntryHolderName() {
    // A weak pointer, so that holding on to the returned function does not keep a closed workbook
    // alive. The name is read when the function is called, so a workbook saved under another name
    // gives its current one; a closed workbook gives an empty text.
    std::weak_ptr<sheet::Workbook> workbook;
    if (dataEntry().detailSheet) workbook = dataEntry().detailSheet->Parent();
    return [workbook] {
        const auto wb = workbook.lock();
        return wb ? QStringLiteral("the workbook ") + wb->Name() : QString();
    };
}

bool dataEntryConnectToCube() {
    DataEntryState& de = dataEntry();
    ConnectingScope scope;
    const CancelWatch watch;
    // What an earlier attempt left is cleared first, because callers read awayText after a False
    // to learn whether the server was away in this attempt.
    de.uncommitted.clear();
    de.awayText.clear();
    de.awayStopped = false;
    HoldOwner owner(dataEntryHolderName());
    de.parentChanged = false;
    de.cubeLocation = deformat::detailsText(de.detailSheet, deformat::kCubeName);
    de.nullText = deformat::detailsText(de.detailSheet, deformat::kNullText);

    QString cub, mdb;
    if (!de.serverCube) {
        cub = detailsFilePath(QStringLiteral(".CUB"));
        mdb = detailsFilePath(QStringLiteral(".VTF"));
        if (cub.isEmpty()) return false;
        // For a local cube the name from Details is replaced by the full path, which adoMDConnect
        // opens and deCommit rebuilds. A server cube keeps the name.
        de.cubeLocation = cub;
        // Asked before connectLocal, which may rebuild the file. A missing file cannot be held and
        // goes on to be built.
        if (fileExists(cub) && isHeld(cub)) {
            error(QStringLiteral("Another process has this cube open.  Data Entry cannot be performed on this cube"));
            return false;
        }
    }
    if (deformat::cellText(de.detailSheet, deformat::kQueryFirstRow, 1).isEmpty()) {
        error(QStringLiteral("This data entry worksheet was created in an earlier version of Vantrel Tessivo, and cannot "
                             "be used.") +
                  kCrLf + QStringLiteral("Please re-create the worksheet."),
              false);
        return false;
    }
    if (!(de.serverCube ? connectServer() : connectLocal(cub, mdb))) return false;

    // The order matters: buildQuery needs the session just connected, saveQuery needs the command
    // it makes, and adoMDConnect runs that command's query text.
    buildQuery();
    saveQuery();

    if (!adoMDConnect()) {
        if (!watch.cancelled()) error(QStringLiteral("There was a problem connecting.  Data Entry cannot be performed on this cube"));
        return false;
    }
    return true;
}

// Committed changes of the cube that name cells it does not have are left out of its figures:
// the person is told once, by what they were.
static void reportSkippedEntries() {
    // Kept for as long as the program runs, because adoMDConnect is called again after commits and
    // would otherwise repeat the message. The QChar(1) separators keep "AB" with "C" from making
    // the same key as "A" with "BC".
    static QSet<QString> told;  // server, cube and entry
    DataEntryState& de = dataEntry();
    QStringList lines;
    for (const olap::Connection::SkippedEntry& k : de.adoConnection->skippedEntries()) {
        const QString key = de.serverName + QChar(1) + k.cube + QChar(1) + QString::number(k.id);
        if (told.contains(key)) continue;
        told.insert(key);
        lines << QStringLiteral("%1 by %2 at %3").arg(k.tuple, k.user, k.written.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    if (lines.isEmpty()) return;
    // At most ten entries are listed: 13 give ten lines and "and 3 more". The unlisted ones are
    // already marked as told and do not come up again.
    const int shown = static_cast<int>(std::min<qsizetype>(lines.size(), 10));
    // The first arg fills %1 and the second call fills the endings. One entry reads "1 committed
    // change of this cube names cells ... and is left out", three read "3 committed changes of
    // this cube name cells ... and are left out".
    QString text = QStringLiteral("%1 committed change%2 of this cube name%3 cells the cube does not have and %4 left out of its figures:")
                       .arg(lines.size())
                       .arg(lines.size() == 1 ? QString() : QStringLiteral("s"), lines.size() == 1 ? QStringLiteral("s") : QString(),
                            lines.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    for (int i = 0; i < shown; ++i) text += kCrLf + lines[i];
    if (lines.size() > shown) text += kCrLf + QStringLiteral("and %1 more").arg(lines.size() - shown);
    deMessage(text, ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Data Entry"));
}

// Also called on its own after a server commit, so it relies on theSession and theCommand still
// being set from the last full connection.
bool adoMDConnect() {
    DataEntryState& de = dataEntry();
    if (shell().excelApp) shell().excelApp->setStatusBar(QStringLiteral("Connecting to Cube..."));
    if (de.serverCube) {
        de.useAllocation = true;
        de.useWeighted = false;
    }
    de.transStarted = false;
    // An open connection is rolled back and closed before it is opened again, so entries not
    // committed are dropped from it. Errors are ignored because the old connection is being given
    // up anyway.
    if (de.adoConnection && de.adoConnection->State() != 0) {
        ignoreErrors([&] { de.adoConnection->RollbackTrans(); });
        ignoreErrors([&] { de.adoConnection->Close(); });
    }
    if (!de.adoConnection) de.adoConnection = std::make_shared<olap::Connection>();
    const QString catalog = de.theSession->cube()->catalogName();
    const QString location = de.serverCube ? de.serverName : de.cubeLocation;
    const QString text = QStringLiteral("Location=") + olap::connectionValue(location) + QStringLiteral(";") +
                         QStringLiteral("Provider=MSOLAP.2;") + QStringLiteral("User ID=") +
                         olap::connectionValue(GetThisUserName()) + QStringLiteral(";") +
                         QStringLiteral("Default Isolation Mode=False;") + QStringLiteral("Auto Synch Period=1;") +
                         QStringLiteral("Initial Catalog=") + olap::connectionValue(catalog);
    de.adoConnection->CommandTimeout = 0;
    de.adoConnection->ConnectionTimeout = 30;
    if (de.serverCube) {
        // The tracking database has to exist before a server cube is opened for entry, since the
        // pending changes are kept there.
        createDataEntryTableForServer(de.theSession);
        if (!fileExists(detailsFilePath(QStringLiteral(".VTF")))) return false;
    }
    de.adoConnection->IsolationLevel = 4096;
    de.adoConnection->Mode = 16;
    de.adoConnection->Open(text, QString(), QString(), -1);
    // Server entries are made inside this transaction, which deCommit ends with CommitTrans. A
    // local cube needs none here, because its commit is a transaction of the tracking database.
    if (de.adoConnection->State() == 1 && de.serverCube) de.adoConnection->BeginTrans();
    const bool result = RunQuery(de.theCommand->queryText());
    if (result && de.serverCube) reportSkippedEntries();
    de.parentWarningDone = false;
    if (shell().excelApp) ignoreErrors([] { shell().excelApp->setStatusBar(QString()); });
    return result;
}

bool RunQuery(const QString& sQuery) {
    DataEntryState& de = dataEntry();
    // The result says whether the body ran through without an error. The new cellset is assigned
    // before it is opened, so after a failed query theCellset is set but not open, and users must
    // check its State as CellSetIsWritable does.
    return silentTrap([&] {
        if (de.theCellset && de.theCellset->State() == 1) de.theCellset->Close();
        de.theCellset = std::make_shared<olap::Cellset>();
        de.theCellset->Open(sQuery, de.adoConnection);
    });
}

bool CellSetIsWritable() {
    const DataEntryState& de = dataEntry();
    if (!de.theCellset || de.theCellset->State() != 1) return false;
    const auto& positions = de.theCellset->FilterAxis().positions();
    for (int i = 0; i < positions.count(); ++i) {
        // A slice on a member with children is a total, not a single cell's own figure: a year
        // with 12 months gives False, a month without children passes. Only the filter axis is
        // looked at, and a filter axis without positions counts as writable.
        const olap::KMemberSetRef members = positions.item(i)->members();
        if (members->count() > 0 && members->item(0)->childCount() != 0) return false;
    }
    return true;
}

}  // namespace vt::vtmain
