// Step 2 of both routes: the cube of the application to load into. Next checks the cube's files
// beside the store, loads its definition from the store into the wizard's own model, finishes a
// load that was stopped before it rebuilt the cube file, and opens its local cube file.

#include "vm_data_import_ctrl.h"

#include "import_private.h"
#include "rebuild_mark.h"

#include "appstore/application_store.h"
#include "common/global.h"
#include "model/cube.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/clock.h"
#include "ui/latebound.h"

#include <optional>

namespace vt::dataimport {

using namespace vt::ui;

void VmDataImportCtrl::SetUpCubeSelector() {
    if (!VmCubeSelectorCtrl1) return;
    lateCall(VmCubeSelectorCtrl1, QStringLiteral("HideRightSide"), {true});
    lateCall(VmCubeSelectorCtrl1, QStringLiteral("localTab_NATitle"), {true});
    lateCall(VmCubeSelectorCtrl1, QStringLiteral("localTab_enabled"), {false});
    lateCall(VmCubeSelectorCtrl1, QStringLiteral("serverTab_NATitle"), {true});
    lateCall(VmCubeSelectorCtrl1, QStringLiteral("serverTab_enabled"), {false});
}

void VmDataImportCtrl::setupStep2() {
    trap(site(this), "Private Sub setupStep2()", [&] {
        ShowHourglass();
        if (movingForward && VmCubeSelectorCtrl1 &&
            lateGet(VmCubeSelectorCtrl1, QStringLiteral("SelectedApp")).toString().isEmpty())
            lateLet(VmCubeSelectorCtrl1, QStringLiteral("SelectedApp"), storePath);
        UnShowHourglass();
    });
}

QString VmDataImportCtrl::cubeFile(const QString& name, const char* extension) const {
    return storeFolder + name + QLatin1Char('.') + QString::fromLatin1(extension);
}

bool VmDataImportCtrl::plainFileName(const QString& name) {
    if (name.trimmed().isEmpty()) return false;
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(':'))) return false;
    if (name == QLatin1String("..") || name == QLatin1String(".")) return false;
    for (QChar c : name)
        if (c.unicode() < 32) return false;
    return true;
}

void VmDataImportCtrl::releaseCube() {
    olapCommand.reset();
    olapSession.reset();
    olapConnection.reset();
    cubeModel.reset();
}

void VmDataImportCtrl::openLocalCube() {
    olapConnection = std::make_shared<olap::KConnection>();
    const QString provider = olapConnection->providers().item(1)->name();
    olapConnection->openLocalCube(provider, localCubePath);
    providerName = olapConnection->providers().item(1)->name();
    olapSession = olapConnection->catalogs().item(0)->cubes().item(0)->session();
    olapCommand = std::make_shared<olap::KCommand>();
    olapCommand->setSession(olapSession);
}

void VmDataImportCtrl::postProcessStep2() {
    trap(site(this), "Private Sub postProcessStep2()", [&] {
        const QString name =
            VmCubeSelectorCtrl1 ? lateGet(VmCubeSelectorCtrl1, QStringLiteral("cubeName")).toString() : QString();
        if (!plainFileName(name)) {
            refuse(QStringLiteral("Please select an Application cube to import data into"));
            return;
        }
        const QString cubPath = cubeFile(name, "cub");
        if (!common::fileExists(cubPath)) {
            refuse(QStringLiteral("Could not find the 'cub' file for this cube :  \r\r") + cubPath);
            return;
        }
        const QString vtfPath = cubeFile(name, "vtf");
        if (!common::fileExists(vtfPath)) {
            refuse(QStringLiteral("Could not find the 'vtf' file for this cube :  \r\r") + vtfPath);
            return;
        }
        if (name == loadedCubeName && cubeModel) {
            stepAccepted = true;
            return;
        }
        if (CubFileIsOpen(cubPath)) {
            refuse(QStringLiteral("Another process has this cube open. Data Loading cannot be performed on this cube."));
            return;
        }
        ShowHourglass();
        const QString tmp = common::getATempFileName(deliverable());
        {
            applicationStore store;
            store.extractItem(storePath, name, tmp, ftype_models);
        }
        releaseCube();
        cubeModel = std::make_shared<Cube>();
        bool loaded = true;
        onError([&] { cubeModel->load(tmp, true); }, [&](const VtError&) { loaded = false; });
        doEvents();
        ignoreErrors([&] { deleteFile(tmp); });
        if (!loaded) {
            // Nothing of the failed load stays: the next Next loads again.
            releaseCube();
            loadedCubeName.clear();
            UnShowHourglass();
            refuse(QStringLiteral("the wizard was unable to load the cube : \r\r") + name);
            return;
        }
        loadedCubeName = name;
        localCubePath = cubPath;
        finishInterruptedLoad(vtfPath);
        onError([&] { openLocalCube(); }, [&](const VtError& e) {
            releaseCube();
            loadedCubeName.clear();
            throw e;
        });
        rescanNeeded = reanalysisNeeded = reportSheetNeeded = true;
        CheckReportDetails();
        stepAccepted = true;
        cubeChanged = true;
        UnShowHourglass();
    });
}

void VmDataImportCtrl::finishInterruptedLoad(const QString& vtfPath) {
    // A load was stopped after it committed its rows and before the cube file was rebuilt from
    // them: the cube builder stores the definition it meant to store and rebuilds the cube file.
    if (!readRebuildMark(vtfPath).pending) return;
    const std::optional<PendingRebuild> finished = finishPendingRebuild(storePath, loadedCubeName);
    if (!finished) return;
    if (!finished->error.isEmpty()) {
        refuse(QStringLiteral("The cube file could not be brought up to date with the data last loaded into the cube :  \r\r") +
               finished->error);
        return;
    }
    // The wizard works on the definition the store holds now.
    const QString tmp = common::getATempFileName(deliverable());
    struct Remove {
        QString path;
        ~Remove() { ignoreErrors([&] { deleteFile(path); }); }
    } remove{tmp};
    auto definition = std::make_shared<Cube>();
    if (applicationStore().extractItem(storePath, loadedCubeName, tmp, ftype_models) &&
        !ignoreErrors([&] { definition->load(tmp, true); }))
        cubeModel = definition;
}

bool VmDataImportCtrl::CubFileIsOpen(const QString& aCubFilePath) {
    // The file layer knows who holds the file open; the file itself is not touched, so it keeps
    // its name as it is spelled on disk.
    return isHeld(resolvePath(aCubFilePath));
}

}  // namespace vt::dataimport
