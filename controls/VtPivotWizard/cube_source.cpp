// The cube page: the cube selector's choice copied into the cube source and checked; the chosen
// cube loaded as a cube model (an application cube) or through the store library (a local cube
// file or a server cube), with the first layout of its dimensions.

#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"

#include "controls/VtPivotWizard/pivot_private.h"

#include "appstore/application_store.h"
#include "common/global.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "olap/k_connection.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"
#include "runtime/files.h"
#include "runtime/tempfiles.h"
#include "ui/controls/lists.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"

namespace vt::pivotwizard {

using namespace vt::ui;

namespace {

// Type codes of the store library's dimensions. Model dimensions are tested against the
// DIMENSION_TYPE_ constants instead.
constexpr int kOlapTimeDimension = 1;
constexpr int kOlapMeasuresDimension = 2;

// A cube name that can stand as a file name beside the store.
bool plainFileName(const QString& name) {
    // Separators and dot names would make folder plus name point somewhere other than a file
    // directly in the store's folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && name != QStringLiteral("..") &&
           name != QStringLiteral(".");
}

}  // namespace

// Uses the provider that the connection lists last. Each call makes a new connection, so callers
// do not share one.
olap::KConnectionRef openCubeFile(const QString& path) {
    auto cn = std::make_shared<olap::KConnection>();
    const auto& providers = cn->providers();
    cn->openLocalCube(providers.item(providers.count() - 1)->name(), path);
    return cn;
}

void VmPivotWizardCtrl::SetUpConnectionDialog() {
    trap(site(this), "Private Sub SetUpConnectionDialog()",
         [&] { lateLet(VmCubeSelectorCtrl1, QStringLiteral("SelectedApp"), Variant(applicationPath_)); });
}

// Joins the parts of the application path before the last one, each followed by a slash: with n =
// 3, parts 1 and 2 are kept. The result ends in a slash, so callers append a file name directly;
// with n = 1 it is empty.
QString VmPivotWizardCtrl::storeFolder() const {
    QStringList parts;
    const int n = common::splitLine(applicationPath_, QStringLiteral("/"), parts);
    QString folder;
    for (int i = 1; i < n; ++i) folder += parts[i] + QLatin1Char('/');
    return folder;
}

// GetCube uses this path in its load message and as the record of what is loaded; the definition
// itself is read from the store.
QString VmPivotWizardCtrl::GetStoreCubePath() const { return storeFolder() + cubeSource_.cubeName + QStringLiteral(".VTC"); }

// Works in two passes: the selector's choice is copied into cubeSource_, then checked. The copy is
// not undone when a check fails, so cubeSource_ may hold a refused choice and the return value has
// to be heeded.
bool VmPivotWizardCtrl::CheckValidFileSelected() {
    return trapResult<bool>(site(this), "Private Function CheckValidFileSelected() As Boolean", [&](bool& ok) {
        // Emptied for every choice, so that a path from an earlier local cube file does not
        // outlive a change of source.
        cubeFilePath_.clear();
        auto get = [&](const char* p) { return lateGet(VmCubeSelectorCtrl1, QString::fromLatin1(p)).toString(); };
        cubeSource_.sourceType = lateGet(VmCubeSelectorCtrl1, QStringLiteral("selectionType")).toInt32();
        switch (cubeSource_.sourceType) {
        case SELECTION_TYPE_VT_CUBE:
        case SELECTION_TYPE_LOCAL_CUB:
            cubeSource_.cubeName = get("cubeName");
            cubeSource_.catalogName.clear();
            cubeSource_.providerText = QStringLiteral("MSOLAP.2");
            cubeSource_.serverName.clear();
            // For a local cube file, cubeName holds the file's path rather than the name of a
            // cube.
            if (cubeSource_.sourceType == SELECTION_TYPE_LOCAL_CUB) cubeFilePath_ = cubeSource_.cubeName;
            break;
        case SELECTION_TYPE_SERVER:
            cubeSource_.cubeName = get("cubeName");
            cubeSource_.catalogName = get("catalogName");
            cubeSource_.providerText = get("providerName");
            cubeSource_.serverName = get("serverName");
            break;
        default: break;
        }
        const QString title = QStringLiteral("File required");
        switch (cubeSource_.sourceType) {
        case SELECTION_TYPE_VT_CUBE:
            if (cubeSource_.cubeName.isEmpty()) {
                showMessage(50008, QString(), title);
                return;
            }
            ok = checkForCubAndIac(cubeSource_.cubeName);
            return;
        case SELECTION_TYPE_LOCAL_CUB: {
            const QString& path = cubeSource_.cubeName;
            // An empty path skips this message and is caught by the length test below.
            if (!path.isEmpty() && !fileExists(path)) {
                showMessage(50021, path, title);
                return;
            }
            // Five characters means at least one before the extension: "a.cub" passes, ".cub" does
            // not. The extension may be in either case.
            if (path.size() < 5 || path.right(4).toUpper() != QStringLiteral(".CUB")) {
                showMessage(50018, QString(), title);
                return;
            }
            ok = true;
            return;
        }
        case SELECTION_TYPE_SERVER:
            if (cubeSource_.serverName.isEmpty()) {
                showMessage(50019, QString(), QStringLiteral("Server Error"));
                return;
            }
            if (cubeSource_.cubeName.isEmpty()) {
                showMessage(50009, QString(), QStringLiteral("Server Error"));
                return;
            }
            ok = true;
            return;
        // A source type other than the three above is accepted without a check.
        default: ok = true; return;
        }
    });
}

// An application cube needs two companion files in the store's folder: for a cube named Sales,
// Sales.cub and then Sales.vtf. The first one missing is reported by its full path.
bool VmPivotWizardCtrl::checkForCubAndIac(const QString& aCube) {
    return trapResult<bool>(site(this), "Private Function checkForCubAndIac(ByVal aCube As String) As Boolean", [&](bool& ok) {
        const QString folder = storeFolder();
        const bool plain = plainFileName(cubeSource_.cubeName);
        const QString cub = folder + cubeSource_.cubeName + QStringLiteral(".cub");
        // A name that is not a plain file name is reported as a missing file without looking on
        // the disk.
        if (!plain || !fileExists(cub)) {
            showMessage(50022, cub, QStringLiteral("File Missing Error"));
            return;
        }
        const QString vtf = folder + cubeSource_.cubeName + QStringLiteral(".vtf");
        if (!fileExists(vtf)) {
            showMessage(50023, vtf, QStringLiteral("File Missing Error"));
            return;
        }
        ok = true;
    });
}

// Builds the model from the stored definition, then opens the companion .cub file to learn the
// names used inside it. The failures reported here return before result is set, and
// loadedCubePath_ changes only at the end.
CubeRef VmPivotWizardCtrl::GetCube() {
    return trapResult<CubeRef>(site(this), "Private Function GetCube() As Cube", [&](CubeRef& result) {
        const QString folder = storeFolder();
        const QString localCube = folder + cubeSource_.cubeName + QStringLiteral(".cub");
        const QString definition = GetStoreCubePath();
        // The definition is always taken fresh from the store, into a file of our own; a file of
        // that name beside the store is neither read nor removed.
        const QString extracted = newTempFile();
        bool read = false;
        {
            // The block ends the store's life before the extracted file is loaded or deleted.
            applicationStore store;
            read = store.extractItem(applicationPath_, cubeSource_.cubeName, extracted, 1);
        }
        if (!read) {
            // A failed delete is ignored so that it cannot replace the read error shown next.
            ignoreErrors([&] { deleteFile(extracted); });
            showMessage(50010, cubeSource_.cubeName, QStringLiteral("Read Error"), kCriticalStyle);
            return;
        }
        auto cube = std::make_shared<Cube>();
        bool loaded = true;
        // The error becomes a flag, so that the temporary file is deleted on both outcomes before
        // anything is reported.
        onError([&] { cube->load(extracted, true); }, [&](const VtError&) { loaded = false; });
        ignoreErrors([&] { deleteFile(extracted); });
        if (!loaded) {
            showMessage(50011, definition, QStringLiteral("Cube load"), kCriticalStyle);
            return;
        }
        olap::KConnectionRef cn = openCubeFile(localCube);
        olap::KCatalogRef catalog = cn->catalogs().item(0);
        // The catalog and cube names inside the file can differ from cubeName. The pivot's
        // connection string, its command text and pivotCube() rely on these two.
        cubeSource_.localCatalogName = catalog->name();
        cubeSource_.localCubeName = catalog->cubes().item(0)->name();
        cn.reset();
        loadedCubePath_ = definition;
        result = cube;
    });
}

// Fills list 2, then list 3, then puts everything else in list 1. With all three empty, A, B, C
// and D end up as A in 2, B in 3, and C and D in 1. The outcome depends on what the lists already
// hold, so callers add fixed entries first.
void VmPivotWizardCtrl::placeByDefault(const QString& name) {
    if (lstCubeDetails(2)->listCount() == 0)
        lstCubeDetails(2)->addItem(name);
    else if (lstCubeDetails(3)->listCount() == 0)
        lstCubeDetails(3)->addItem(name);
    else
        lstCubeDetails(1)->addItem(name);
}

// Loads an application cube and lays out its dimensions. The inputs are cleared only after the
// cube has proved to have measures, so a refused cube does not reach that step.
bool VmPivotWizardCtrl::LoadCubeDetails() {
    return trapResult<bool>(site(this), "Private Function LoadCubeDetails() As Boolean", [&](bool& ok) {
        modelCube_ = nullptr;
        modelCube_ = GetCube();
        if (!modelCube_) {
            // A zero type records that no cube is loaded; loadedSourceType_ is what
            // LoadKCubeDetails compares to decide whether it must reload.
            loadedSourceType_ = 0;
            return;
        }
        DimensionRef measures = modelCube_->actingMeasureDimension();
        if (!measures) {
            // A cube saved without measures cannot give a pivot table.
            MsgBox(QStringLiteral("The cube '") + modelCube_->name() +
                       QStringLiteral("' has no measures dimension, so no PivotTable can be built on it."),
                   kExclamationStyle, QStringLiteral("Measures required"));
            modelCube_ = nullptr;
            loadedSourceType_ = 0;
            return;
        }
        loadedSourceType_ = cubeSource_.sourceType;
        ClearInputBoxes();
        measuresDimensionName_ = measures->name();
        measuresActAsDimension_ = measures->actingAsMeasures();
        // A dimension acting as measures takes list 2 at once, so the placement below moves on to
        // list 3 or list 1.
        if (measuresActAsDimension_) lstCubeDetails(2)->addItem(measures->name());
        QString firstTime;
        // The first time dimension claims list 3 before the loop. Without one, firstTime stays
        // empty and list 3 goes to an ordinary dimension.
        if (modelCube_->timeDimensionCount() > 0) {
            firstTime = modelCube_->timeDimensionAt(1)->name();
            lstCubeDetails(3)->addItem(firstTime);
        }
        for (int i = 1; i <= modelCube_->dimensionCount(); ++i) {
            DimensionRef d = modelCube_->dimensionAt(i);
            // Leaves out the two entries already placed: the first time dimension and the one
            // acting as measures. With time dimension Period and categories Region and Product,
            // Period is in list 3, Region goes to 2 and Product to 1.
            const bool qualifies = ((d->dimensionType() == DIMENSION_TYPE_TIME && d->name() != firstTime) ||
                                    d->dimensionType() == DIMENSION_TYPE_CATEGORY) &&
                                   !d->actingAsMeasures();
            if (qualifies) placeByDefault(d->name());
        }
        ok = true;
    });
}

// Upper case makes a change of case alone count as the same server cube.
QString VmPivotWizardCtrl::serverKey() const {
    return (cubeSource_.serverName + cubeSource_.providerText + cubeSource_.catalogName + cubeSource_.cubeName).toUpper();
}

// Loads a local cube file or a server cube. An unchanged choice returns early and leaves the
// layout alone; otherwise the new session is opened in a local variable and replaces olapSession_
// only once it has been found.
bool VmPivotWizardCtrl::LoadKCubeDetails() {
    return trapResult<bool>(site(this), "Private Function LoadKCubeDetails() As Boolean", [&](bool& ok) {
        const int type = cubeSource_.sourceType;
        if (olapSession_) {
            bool changed = loadedSourceType_ != type;
            // A local file is recognised by its path, a server cube by its key, both without
            // regard to case.
            if (!changed && type == SELECTION_TYPE_LOCAL_CUB)
                changed = loadedCubePath_.toUpper() != cubeSource_.cubeName.toUpper();
            else if (!changed)
                changed = loadedServerKey_ != serverKey();
            if (!changed) {
                ok = true;
                return;
            }
        }
        olap::KSessionRef session;
        bool opened = silentTrap([&] {
            if (type == SELECTION_TYPE_LOCAL_CUB) {
                // A cube file is represented by the first cube of its first catalog.
                session = openCubeFile(cubeSource_.cubeName)->catalogs().item(0)->cubes().item(0)->session();
                return;
            }
            auto cn = std::make_shared<olap::KConnection>();
            const auto& providers = cn->providers();
            QString providerName;
            for (int i = 0; i < providers.count(); ++i) {
                // The selector supplies the provider's description, while connect takes its name
                // and the pivot's connection string its id, so both are looked up here.
                if (providers.item(i)->description() == cubeSource_.providerText) {
                    providerName = providers.item(i)->name();
                    cubeSource_.providerId = providers.item(i)->id();
                    break;
                }
            }
            cn->connect(providerName, cubeSource_.serverName, QString(), QString());
            const auto& catalogs = cn->catalogs();
            // Catalog and cube must match exactly. The search ends at the first catalog of that
            // name, and session stays null if the cube is not in it.
            for (int i = 0; i < catalogs.count() && !session; ++i) {
                if (catalogs.item(i)->name() != cubeSource_.catalogName) continue;
                const auto& cubes = catalogs.item(i)->cubes();
                for (int j = 0; j < cubes.count(); ++j)
                    if (cubes.item(j)->name() == cubeSource_.cubeName) {
                        session = cubes.item(j)->session();
                        break;
                    }
                break;
            }
        });
        if (!opened) return;  // the session stays as it was
        // The connection worked but the cube was not there. Clearing the record keeps the next
        // call from taking the old session for a match.
        if (!session) {
            loadedSourceType_ = 0;
            loadedServerKey_.clear();
            loadedCubePath_.clear();
            return;
        }
        olapSession_ = session;
        // Reads olapSession_, so it must come after the assignment.
        CheckMultiHierarchies();
        loadedSourceType_ = type;
        // One of the two identities is set and the other emptied, matching the comparison at the
        // top of this method.
        if (type == SELECTION_TYPE_LOCAL_CUB) {
            loadedCubePath_ = cubeSource_.cubeName;
            loadedServerKey_.clear();
        } else {
            loadedCubePath_.clear();
            loadedServerKey_ = serverKey();
        }
        ClearInputBoxes();
        const olap::KDimensions dims = olapSession_->dimensions();
        measuresDimensionName_ = dims.measuresDimension()->caption();
        // Makes LoadMeasureDetails offer the caption stored above instead of asking the cube
        // model.
        measuresActAsDimension_ = false;
        QString firstTime;
        // Indexes count from 0 here, but from 1 in the cube model. The first time dimension takes
        // list 3 before the others are placed, so the next goes to list 2 and the rest to list 1.
        for (int i = 0; i < dims.count(); ++i)
            if (dims.item(i)->dimensionType() == kOlapTimeDimension) {
                firstTime = dims.item(i)->caption();
                lstCubeDetails(3)->addItem(firstTime);
                break;
            }
        for (int i = 0; i < dims.count(); ++i) {
            olap::KDimensionRef d = dims.item(i);
            // The measures dimension is kept out of the layout lists; LoadMeasureDetails offers it
            // separately.
            if (d->dimensionType() != kOlapMeasuresDimension && d->caption() != firstTime) placeByDefault(d->caption());
        }
        ok = true;
    });
}

// Warns once, at the first dimension with two or more hierarchies. The result is true either way,
// so the warning does not stop the load.
bool VmPivotWizardCtrl::CheckMultiHierarchies() {
    trap(site(this), "Private Function CheckMultiHierarchies() As Boolean", [&] {
        const olap::KDimensions dims = olapSession_->dimensions();
        for (int i = 0; i < dims.count(); ++i)
            if (dims.item(i)->hierarchies().count() >= 2) {
                MsgBox(QStringLiteral("The cube you have selected contains multiple hierarchies.\r\r"
                                      "You may have to drag the dimensions which contain multiple hierarchies on to the "
                                      "PivotTable yourself."),
                       kInformationStyle, QStringLiteral("Warning"));
                break;
            }
    });
    return true;
}

// Fills the measures chooser once; while it holds an entry, later calls change nothing.
void VmPivotWizardCtrl::LoadMeasureDetails() {
    trap(site(this), "Private Sub LoadMeasureDetails()", [&] {
        if (lstCubeOptions(0)->listCount() != 0) return;
        // When another dimension acts as the measures, the model's own measure dimension is
        // offered if it has one.
        if (measuresActAsDimension_ && modelCube_ && modelCube_->measureDimension())
            lstCubeOptions(0)->addItem(modelCube_->measureDimension()->name());
        else
            lstCubeOptions(0)->addItem(measuresDimensionName_);
        lstCubeOptions(0)->setListIndex(0);
    });
}

// Copies a layout list into its chooser: type 1 takes list 2, any other type list 3.
void VmPivotWizardCtrl::LoadDimensionDetails(int dimType) {
    trap(site(this), "Private Sub LoadDimensionDetails(ByVal dimType As Byte)", [&] {
        ListBox* chooser = lstCubeOptions(dimType);
        ListBox* layout = lstCubeDetails(dimType == 1 ? 2 : 3);
        chooser->clear();
        // Keeps the current dimension selected when it is still in the list. For Region and
        // Product with Product current, match is 1; if the current name has gone, the first entry
        // is selected.
        int match = -1;
        for (int i = 0; i < layout->listCount(); ++i) {
            chooser->addItem(layout->list(i));
            if (layout->list(i) == currentDimensionName_) match = i;
        }
        // An empty list has no entry to select, so it returns before setting an index.
        if (chooser->listCount() == 0) return;
        if (!currentDimensionName_.isEmpty())
            chooser->setListIndex(match >= 0 ? match : 0);
        else
            chooser->setListIndex(0);
    });
}

}  // namespace vt::pivotwizard
