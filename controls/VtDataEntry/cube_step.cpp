// The cube step: a cube item of the application store (tab 0) or a cube of an OLAP server
// (tab 3). Next loads a store cube in full, makes sure its local cube file and fact database are
// there (building them with the cube builder when they are not) and refuses a cube file that
// another process holds open; a server cube must have one hierarchy per dimension and be write
// enabled, and the person must be let write back to it.

#include "appstore/application_store.h"
#include "common/global.h"
#include "controls/VtDataEntry/data_entry_private.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "controls/VtStoreLoad/file_type.h"
#include "cubebuild/cub_file.h"
#include "model/dimension.h"
#include "model/recent_servers.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/server_cube.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/paths.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/tabbed.h"
#include "ui/latebound.h"

namespace vt::dataentry {

using namespace vt::ui;

namespace {

// Fills the two cube sources of the wizard step and, on Next, decides whether the chosen cube can
// be used for data entry. setupStep2 prepares the tabs and calls tabCube_Click, which fills the
// source shown; on the server tab, Connect then lists the catalogs and a catalog lists its cubes.
// postProcessStep2 records the source in the shared flags and hands over to the server or the
// store checks. These leave their result in theSession_ or theCube_, and a refusal sets
// stayOnStep_ to true. The store checks run in a fixed order, because the file paths are built
// from the loaded cube's name.
const QString kSeparator = QStringLiteral("/");

// Called from destructors, where an exception that escaped would end the program, so a failed
// delete is swallowed. The file may also not exist, when the extraction failed before writing it.
void deleteQuietly(const QString& path) {
    ignoreErrors([&] { deleteFile(path); });
}

// Shared by the server and store checks. It only tells the user; the caller still has to set
// stayOnStep_ and return.
void refuseMultipleHierarchies() {
    MsgBox(QStringLiteral("Data Entry cannot be performed on cubes with multiple hierarchies"), kRefusal, QStringLiteral("Warning"));
}

}  // namespace

QString VmDataEntryCtrl::applicationDirectory() const {
    // Every part of the store path but the last, each followed by the separator.
    QStringList parts;
    const int count = common::splitLine(selectedApp_, kSeparator, parts);
    QString folder;
    // Parts count from 1 and the last is the file name. With "C:/data/store.x" the parts are "C:",
    // "data" and "store.x", and the result is "C:/data/". The closing separator lets callers
    // append a file name directly. A path without a separator gives an empty string, so names
    // built on it are relative.
    for (int i = 1; i < count; ++i) folder += parts[i] + kSeparator;
    return folder;
}

void VmDataEntryCtrl::setupStep2() {
    trap(site(this), "Private Sub setupStep2()", [&] {
        butFinish->setEnabled(true);
        // With tabs 1 and 2 disabled, the store tab and the server tab are the two sources left to
        // the user.
        tabCube->setTabEnabled(1, false);
        tabCube->setTabEnabled(2, false);
        VmStoreLoadCtrl1->setVisible(true);
        theCube_.reset();
        // The argument is the previous tab, not the one to fill: the handler asks tabCube which
        // tab is shown. If the server tab is still in front when the step is set up, its lists are
        // the ones refilled.
        tabCube_Click(0);
    });
}

void VmDataEntryCtrl::tabCube_Click(int16_t PreviousTab) {
    trap(site(this), "Private Sub tabCube_Click(PreviousTab As Integer)", [&] {
        if (tabCube->tab() == 0) {
            // The file name has to be in place before drawFiles, which lists the items of that
            // store.
            lateLet(VmStoreLoadCtrl1, QStringLiteral("applicationFileName"), Variant(selectedApp_));
            lateCall(VmStoreLoadCtrl1, QStringLiteral("drawFiles"), {Variant(int32_t(ftype_models))});
            return;
        }
        if (tabCube->tab() != 3) return;
        cmbProvider->clear();
        // The first provider is proposed unless a description contains "8.0", and the last such
        // match wins: with matches at positions 1 and 2, preferred ends as 2. Without a connection
        // object the list stays empty and nothing is selected.
        int preferred = 0;
        if (theConnection_) {
            const auto& providers = theConnection_->providers();
            for (int i = 0; i < providers.count(); ++i) {
                const QString description = providers.item(i)->description();
                cmbProvider->addItem(description);
                if (description.contains(QStringLiteral("8.0"))) preferred = i;
            }
        }
        if (cmbProvider->listCount() > 0) cmbProvider->setListIndex(preferred);

        const model::RecentServers recent = model::recentServerChoice();
        cmbServer->clear();
        for (const QString& server : recent.servers) cmbServer->addItem(server);
        // A negative proposal means there is no server to preselect.
        if (recent.proposed >= 0) cmbServer->setListIndex(recent.proposed);
        // Catalogs and cubes belong to an earlier connection, so they are emptied and the user has
        // to connect again before choosing a cube.
        cmbCatalog->clear();
        cmbCube->clear();
    });
}

void VmDataEntryCtrl::VmStoreLoadCtrl1_itemClicked(const QString& theItem) {
    trap(site(this), "Private Sub VmStoreLoadCtrl1_itemClicked(theItem As String)", [&] {
        // This cube serves the description shown beside the list. On Next, postProcessStoreCube
        // discards it and loads the selected item again in full.
        theCube_ = std::make_shared<Cube>();
        const QString temp = common::getATempFileName(deliverable());
        // Deletes the temporary file when the scope ends. It is set up before the extraction, so
        // the file also goes when extracting or loading throws.
        struct Remove {
            QString path;
            ~Remove() { deleteQuietly(path); }
        } remove{temp};
        applicationStore().extractItem(selectedApp_, theItem, temp, ftype_models);
        theCube_->quickLoad(temp, false);
        lblCubeDesc->setCaption(theCube_->description());
        // Another cube: the layout step starts afresh.
        rowDims_.reset();
        colDims_.reset();
        sliceDims_.reset();
    });
}

// Adds a typed server name to the list, because postProcessServerCube stores the list entries and
// not the text of the box. The comparison is case-sensitive, so "SRV" and "srv" become two
// entries.
void VmDataEntryCtrl::cmbServer_LostFocus() {
    trap(site(this), "Private Sub cmbServer_LostFocus()", [&] {
        const QString text = cmbServer->text();
        if (text.isEmpty()) return;
        for (int i = 0; i < cmbServer->listCount(); ++i)
            if (cmbServer->list(i) == text) return;
        cmbServer->addItem(text);
    });
}

void VmDataEntryCtrl::butConnect_Click() {
    trap(site(this), "Private Sub butConnect_Click()", [&] {
        if (cmbServer->text().isEmpty()) {
            MsgBox(QStringLiteral("Please select a server"), kRefusal, QStringLiteral("Error"));
            return;
        }
        // The failure is caught here instead of reaching trap, so a server that cannot be reached
        // ends in a message and the user can try another one. The lists below are touched only
        // after a successful connection.
        if (auto failure = ignoreErrors([&] {
                // A missing connection object is turned into an ordinary failure, so it is
                // reported by the same message as a failed login.
                if (!theConnection_) raiseError(err::ObjectNotSet);
                // The list shows descriptions but connect needs the provider's name, so the
                // provider is looked up by position. The list must therefore keep the order of
                // providers().
                const QString provider = theConnection_->providers().item(cmbProvider->listIndex())->name();
                theConnection_->connect(provider, cmbServer->text(), QString(), QString());
            })) {
            // A person who stopped the wait knows why nothing was listed.
            if (failure->number() != err::UserInterrupt)
                MsgBox(QStringLiteral("Unable to login to server - ") + failure->description(), kRefusal, QStringLiteral("Error"));
            return;
        }
        // The server is offered again in every server list of the program at once, not only after
        // this wizard's cube step is done.
        model::rememberServer(cmbServer->text());
        cmbCatalog->setEnabled(true);
        cmbCatalog->clear();
        const auto& catalogs = theConnection_->catalogs();
        // Added in collection order, since cmbCatalog_Change and postProcessServerCube find the
        // catalog again by its list position.
        for (int i = 0; i < catalogs.count(); ++i) cmbCatalog->addItem(catalogs.item(i)->name());
        if (cmbCatalog->listCount() > 0) cmbCatalog->setListIndex(0);
    });
}

void VmDataEntryCtrl::cmbCatalog_Click() {
    trap(site(this), "Private Sub cmbCatalog_Click()", [&] { cmbCatalog_Change(); });
}

void VmDataEntryCtrl::cmbCatalog_Change() {
    trap(site(this), "Private Sub cmbCatalog_Change()", [&] {
        cmbCube->setEnabled(true);
        // Emptied before the index is tested, so that with no catalog selected the cubes of the
        // previous one do not stay on offer.
        cmbCube->clear();
        if (cmbCatalog->listIndex() < 0) return;
        const auto& cubes = theConnection_->catalogs().item(cmbCatalog->listIndex())->cubes();
        // Cubes are later found by position, not by this display name, so the list must keep the
        // collection's order. Two cubes with the same display name stay distinct.
        for (int i = 0; i < cubes.count(); ++i) cmbCube->addItem(cubes.item(i)->displayName());
        if (cmbCube->listCount() > 0) cmbCube->setListIndex(0);
    });
}

void VmDataEntryCtrl::postProcessStep2() {
    trap(site(this), "Private Sub postProcessStep2()", [&] {
        // Set anew on each Next, so going back and changing the source is picked up. Any tab other
        // than 3 counts as the store. The two methods called below have no trap of their own;
        // their errors surface in this one.
        sharedFlags().serverCube = tabCube->tab() == 3;
        if (sharedFlags().serverCube)
            postProcessServerCube();
        else
            postProcessStoreCube();
    });
}

void VmDataEntryCtrl::postProcessServerCube() {
    if (cmbCube->listIndex() >= 0) {
        // The session is kept before the checks run, so theSession_ can hold a refused cube;
        // stayOnStep_ is what tells that the choice was turned down.
        theSession_ = theConnection_->catalogs().item(cmbCatalog->listIndex())->cubes().item(cmbCube->listIndex())->session();
        const auto dims = theSession_->dimensions();
        for (int i = 0; i < dims.count(); ++i) {
            // Dimensions with no hierarchy or one pass; the first with two or more ends the check.
            if (dims.item(i)->hierarchies().count() >= 2) {
                refuseMultipleHierarchies();
                stayOnStep_ = true;
                return;
            }
        }
        if (!theSession_->writeEnabled()) {
            MsgBox(QStringLiteral("This cube is not write enabled.  Data entry cannot be performed on this cube"), kRefusal,
                   QStringLiteral("Error"));
            stayOnStep_ = true;
            return;
        }
        // A person the server does not let write back is told so now, with whom to ask, before
        // choosing any member.
        if (const olap::ServerCube* server = olap::serverCubeOf(theSession_->core()->data())) {
            const QString refused = server->writeRefusal();
            if (!refused.isEmpty()) {
                MsgBox(refused, kRefusal, QStringLiteral("Error"));
                stayOnStep_ = true;
                return;
            }
        }
    } else {
        MsgBox(QStringLiteral("Please select a cube"), kPlain, QStringLiteral("Error"));
        stayOnStep_ = true;
    }
    // The remembered servers: the whole list as it stands.
    QStringList servers;
    // Reached when the cube passed and also when none was selected. The refusals above return
    // earlier and leave the stored list as it was.
    for (int i = 0; i < cmbServer->listCount(); ++i) servers << cmbServer->list(i);
    model::storeServers(servers);
}

void VmDataEntryCtrl::postProcessStoreCube() {
    // Drops the cube loaded by a click, so a null pointer further down reliably means that no item
    // is selected now.
    theCube_.reset();
    const QString item = lateGet(VmStoreLoadCtrl1, QStringLiteral("selectedFile")).toString();
    if (!item.isEmpty()) {
        theCube_ = std::make_shared<Cube>();
        const QString temp = common::getATempFileName(deliverable());
        struct Remove {
            QString path;
            ~Remove() { deleteQuietly(path); }
        } remove{temp};
        applicationStore().extractItem(selectedApp_, item, temp, ftype_models);
        theCube_->load(temp, true);
        // The name is needed for the file paths below, so a cube loaded without one goes no
        // further.
        if (theCube_->name().isEmpty()) {
            stayOnStep_ = true;
            return;
        }
        // Model dimensions count from 1 up to and including the count, unlike the session's
        // collections, which count from 0.
        for (int i = 1; i <= theCube_->dimensionCount(); ++i) {
            if (theCube_->dimensionAt(i)->hierarchyCount() >= 2) {
                refuseMultipleHierarchies();
                stayOnStep_ = true;
                return;
            }
        }
    }
    if (!theCube_) {
        MsgBox(QStringLiteral("Please select a cube"), kPlain, QStringLiteral("Error"));
        stayOnStep_ = true;
        return;
    }
    // The cube's name names its files in the application folder.
    if (!isPlainFileName(theCube_->name() + QStringLiteral(".CUB"))) {
        MsgBox(QStringLiteral("The cube name '%1' cannot be used as a file name.  Data Entry cannot be done on this cube")
                   .arg(theCube_->name()),
               kRefusal, QStringLiteral("Error"));
        stayOnStep_ = true;
        return;
    }
    // For a store in "C:/data/" and a cube named Sales, the pair is "C:/data/Sales.CUB" for the
    // cube file and "C:/data/Sales.VTF" for the fact database.
    const QString cubPath = applicationDirectory() + theCube_->name() + QStringLiteral(".CUB");
    const QString mdbPath = applicationDirectory() + theCube_->name() + QStringLiteral(".VTF");
    if (common::fileExists(cubPath)) {
        if (checkIfCubeIsOpen(selectedApp_, theCube_->name())) {
            mouseNormal();
            stayOnStep_ = true;
            return;
        }
    } else {
        MsgBox(QStringLiteral("The CUB file for this cube does not exist.") + kNewLine + QStringLiteral("A new one will be created."),
               kNotice, QStringLiteral("No Fact Table"));
        // An existing fact database is kept: RETAIN_DATA is passed and INITIALIZE_FACT left out.
        // Without one it is the other way round. The other three flags are the same in both cases.
        const int32_t options = common::fileExists(mdbPath)
                                    ? (CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA)
                                    : (INITIALIZE_FACT | CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE);
        if (!buildLocalCube(cubPath, mdbPath, options)) {
            MsgBox(QStringLiteral("Cube creation failed - Data Entry cannot be done on this cube"), kPlain, QStringLiteral("Error"));
            mouseNormal();
            stayOnStep_ = true;
            return;
        }
        MsgBox(QStringLiteral("Cube creation successful."), kPlain, QStringLiteral("Information"));
    }
    // Looks at the disk again after any build above, so a build that wrote the fact database
    // passes without a question. The usual case here is a cube file that exists without its fact
    // database.
    if (!common::fileExists(mdbPath)) {
        const int answer = MsgBox(QStringLiteral("The Fact table for this cube does not exist.") + kNewLine +
                                      QStringLiteral("By creating a new fact table, you will lose all data in your cube.") +
                                      kNewLine + QStringLiteral("Do you wish to proceed"),
                                  kQuestion, QStringLiteral("No Cub File"));
        if (answer == vbYes) {
            // Rebuilds the cube file together with an initialized fact table, which is why the
            // user is asked first. On success stayOnStep_ is left alone and the wizard can go on.
            if (!buildLocalCube(cubPath, mdbPath, INITIALIZE_FACT | CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE)) {
                MsgBox(QStringLiteral("Cube creation failed - Data Entry cannot be done on this cube"), kPlain,
                       QStringLiteral("Error"));
                stayOnStep_ = true;
                mouseNormal();
            } else {
                MsgBox(QStringLiteral("Fact Table creation successful."), kPlain, QStringLiteral("Information"));
            }
        } else {
            mouseNormal();
            stayOnStep_ = true;
        }
    }
}

// Needs theCube_ loaded in full, as postProcessStoreCube does before calling. An exception from
// the builder is not turned into false; it travels up to the trap in postProcessStep2.
bool VmDataEntryCtrl::buildLocalCube(const QString& cubPath, const QString& mdbPath, int32_t options) {
    cubFile builder;
    builder.setTheCub(cubPath);
    builder.setTheCube(theCube_);
    builder.setTheMDB(mdbPath);
    builder.setTheProvider(kBuildProvider);
    builder.execute(options);
    // The builder reports failure through its error text, so blank text, even if it is only
    // spaces, counts as success.
    return builder.lastError().trimmed().isEmpty();
}

// Shows the message itself, so a caller that gets true only has to keep the user on the step. A
// missing file and a file nobody holds both return early without setting held.
bool VmDataEntryCtrl::checkIfCubeIsOpen(const QString& app, const QString& cubeName) {
    return trapResult<bool>({deliverable(), "VmDataEntryCtrl", this},
                            "Private Function checkIfCubeIsOpen(app As String, cubeName As String) As Boolean", [&](bool& held) {
                                const QString cubPath = applicationDirectory() + cubeName + QStringLiteral(".cub");
                                if (!common::fileExists(cubPath)) return;
                                // The file layer tells whether another user holds the file open;
                                // the file itself is not touched.
                                if (!isHeld(cubPath)) return;
                                MsgBox(QStringLiteral("This cube is being held open by another process.  You cannot do data "
                                                      "entry on this cube until you close the other process"),
                                       kRefusal, QStringLiteral("Warning"));
                                held = true;
                            });
}

}  // namespace vt::dataentry
