/*
 * Hosts the cube editor inside a wizard frame and decides when a design is saved, dropped or still
 * open. The setters store what the host hands over and start the editor once a cube is given or a
 * new one is wanted; startEditor then takes a snapshot of the design as bytes. Finish and Cancel
 * both compare against or renew that snapshot, and end in wizardResult. Saving writes the cube
 * into the store first and then, for a renamed cube, moves its data and rebuilds its cube file.
 * Without the editor only a text step is shown.
 */
#include "outside/excel_cube_ctrl.h"

#include "appstore/application_store.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/renamed_cube.h"
#include "model/cube.h"
#include "outside/outside.h"
#include "registry/registry.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/tempfiles.h"
#include "sheet/latebound.h"
#include "ui/factory.h"
#include "ui/msgbox.h"

#include <QFile>
#include <QFileInfo>

namespace vt::outside {

namespace {

const QString kTitle = QStringLiteral("Cube Wizard");
const QString kAutoSaveProgId = QStringLiteral("VmAutoSave.VtAutoSaveCtrl");

// Whether the user enabled autosave in the preferences.
bool autosaveEnabled() {
    reg::Key key;
    if (reg::openKey(reg::Root::CurrentUser, QStringLiteral("Software\\Vantrel\\Preferences"), reg::KeyRead, key) !=
        reg::Success)
        return false;
    uint32_t type = 0;
    QByteArray data;
    uint32_t size = 16;
    // A missing key, a missing value or a value of another type than Dword all count as autosave
    // being off.
    if (reg::queryValue(key, QStringLiteral("AutosaveActive"), &type, &data, &size) != reg::Success) return false;
    return type == reg::Dword && reg::dwordOf(data) != 0;
}

// A cube the user has not named yet.
bool unnamed(const Cube& cube) {
    return cube.name().isEmpty() || cube.name().compare(QLatin1String("Untitled"), Qt::CaseInsensitive) == 0;
}

// Removes a temporary file on every way out.
struct TempFile {
    QString path = newTempFile();
    ~TempFile() { QFile::remove(path); }
};

}  // namespace

const QString kFreeformProgId = QStringLiteral("VmFreeFormEdit.VmFreeformEditCtrl");

void VmExcelCubeCtrl::build() {
    add(lblStep, {240, 240, 7800, 1500})->setWordWrap(true);
    add(butBack, {3240, 5880, 1095, 375})->setCaption(QStringLiteral("< &Back"));
    add(butNext, {4440, 5880, 1095, 375})->setCaption(QStringLiteral("&Next >"));
    add(butFinish, {5640, 5880, 1095, 375})->setCaption(QStringLiteral("&Finish"));
    add(butCancel, {6840, 5880, 1095, 375})->setCaption(QStringLiteral("Cancel"));
    butFinish->Click = [this] { finishClicked(); };
    butCancel->Click = [this] { cancelClicked(); };
    butBack->Click = [this] { setEditorStep(1); };
    butNext->Click = [this] {
        // A design that fails validateDims leaves the wizard on step 1.
        if (editor_ && ui::lateCall(editor_, QStringLiteral("validateDims")).toBool()) setEditorStep(2);
    };
    // Both stay hidden until showStep finds an editor, since the plain text step has nowhere to go
    // back or forward to.
    butBack->setVisible(false);
    butNext->setVisible(false);
    try {
        editor_ = ui::createControl(*this, kFreeformProgId, QStringLiteral("VmFreeformEditCtrl1"), {0, 0, 8310, 5760});
    } catch (const VtError& e) {
        // Error 429 means the component could not be created. It leaves editor_ null, which the
        // rest of the class takes as running without an editor; any other error is passed on.
        if (e.number() != 429) throw;
    }
    if (!editor_) return;
    editor_->setVisible(false);
    ui::lateConnect(editor_, QStringLiteral("minimizeForm"), [this](QList<Variant>&) { Q_EMIT minimizeForm(); });
    ui::lateConnect(editor_, QStringLiteral("restoreForm"), [this](QList<Variant>&) { Q_EMIT restoreForm(); });
    ui::lateConnect(editor_, QStringLiteral("disableButtons"), [this](QList<Variant>& a) {
        // Back and Next come back as the step allows them.
        const bool off = a.value(0).toBool();
        butBack->setEnabled(!off && editorStep_ != 1);
        butNext->setEnabled(!off && editorStep_ == 1);
        butFinish->setEnabled(!off);
    });
}

// Needs editor_ to be set; the callers check it. It may run again when another cube is handed
// over, and then replaces the design, the baseline and the autosave target.
void VmExcelCubeCtrl::startEditor() {
    // The cube to design: the one handed over, or a new one.
    designedCube_ = Variant();
    if (cubeModel_.isObject() && !cubeModel_.isNothing()) designedCube_ = cubeModel_;
    if (designedCube_.isEmpty()) {
        auto cube = std::make_shared<Cube>();
        cube->setApplicationPath(storePath_);
        designedCube_ = Variant(cube);
    }
    ui::lateLet(editor_, QStringLiteral("selectedApp"), storePath_);
    ui::lateSet(editor_, QStringLiteral("theXLApp"), excelApplication_);
    ui::lateLet(editor_, QStringLiteral("isTemplate"), false);
    ui::lateLet(editor_, QStringLiteral("cubeOpened"), openExisting_);
    ui::lateLet(editor_, QStringLiteral("goingBack"), int16_t(0));
    ui::lateSet(editor_, QStringLiteral("theCube"), designedCube_);
    // The name is checked only after the cube and the step have reached the editor, because a new
    // cube starts without one.
    setEditorStep(1);
    const CubeRef cube = designedCube_.objectAs<Cube>();
    if (!openExisting_ && unnamed(*cube)) {
        // The user gave the new cube no name: there is nothing to design.
        designedCube_ = Variant();
        // Set before the signal: designedCube_ is empty again, so a host that answers by setting
        // openExisting to False would otherwise start a second design.
        ended_ = true;
        Q_EMIT wizardResult(false);
        return;
    }
    handedOverName_ = openExisting_ ? cube->name() : QString();
    // Taken after the editor has received the cube, so anything it alters while loading is not
    // counted as the user's change.
    savedDesign_ = designSnapshot();
    startAutoSave();
}

// The autosave control is created once; later calls only point it at the current cube and folder.
// When autosave is off or not installed, autoSaver_ stays null and nothing else depends on it.
void VmExcelCubeCtrl::startAutoSave() {
    if (!autoSaver_) {
        if (!autosaveEnabled() || !ui::isProgIdRegistered(kAutoSaveProgId)) return;
        autoSaver_ = ui::createControl(*this, kAutoSaveProgId, QStringLiteral("VtAutoSaveCtrl1"), {0, 0, 675, 675});
        if (!autoSaver_) return;
        autoSaver_->setVisible(false);  // it works unseen
    }
    // A cube handed over again is the one saved from now on.
    const QString folder = QFileInfo(storePath_).absolutePath() + QLatin1Char('/');
    ui::lateCall(autoSaver_, QStringLiteral("theCube"), {designedCube_});
    // For a store at C:/Apps/Sales.dat the folder passed is C:/Apps/, with the closing slash.
    ui::lateCall(autoSaver_, QStringLiteral("appPath"), {folder});
    ui::lateCall(autoSaver_, QStringLiteral("resumeTime"));
}

// Saves the cube to a temporary file and reads the bytes back, so two designs are equal when their
// archives are. Although const, it changes the cube's time stamp for the length of the save.
// Without a cube, or when the file cannot be opened, the result is empty.
QByteArray VmExcelCubeCtrl::designSnapshot(bool withStamp) const {
    const CubeRef cube = designedCube_.isObject() ? designedCube_.objectAs<Cube>() : nullptr;
    if (!cube) return {};
    // The autosave's time stamp is no change of the design.
    const QString stamp = cube->lastSaved();
    if (!withStamp) cube->setLastSaved(QString());
    TempFile temp;
    QByteArray bytes;
    try {
        cube->Save(temp.path, false);
        QFile f(temp.path);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    } catch (...) {
        // The cube is the live design, so its stamp has to be put back on the failing path too.
        cube->setLastSaved(stamp);
        throw;
    }
    cube->setLastSaved(stamp);
    return bytes;
}

// Two comparisons: first with the last snapshot, without the stamp, then with the item in the
// store. If the editor has saved the design itself, the first differs but the second matches, and
// the user is not asked needlessly.
bool VmExcelCubeCtrl::designChanged() const {
    if (!designedCube_.isObject()) return false;
    if (designSnapshot() == savedDesign_) return false;
    // The editor's own save and build store the design too: what the store holds counts as saved.
    const CubeRef cube = designedCube_.objectAs<Cube>();
    applicationStore store;
    if (store.findItem(storePath_, cube->name(), kCubeItemType).isEmpty()) return true;
    TempFile stored;
    // A stored item that cannot be extracted or read counts as a change, so the user is asked
    // rather than losing the design silently.
    if (!store.extractItem(storePath_, cube->name(), stored.path, kCubeItemType)) return true;
    QFile f(stored.path);
    // The stored archive carries its time stamp, so the snapshot compared with it must keep the
    // stamp as well.
    return !f.open(QIODevice::ReadOnly) || f.readAll() != designSnapshot(true);
}

// All refusals come before the first write, so a False return from them leaves the store as it
// was. With no cube there is nothing to save and the result is True.
bool VmExcelCubeCtrl::saveDesign() {
    const CubeRef cube = designedCube_.isObject() ? designedCube_.objectAs<Cube>() : nullptr;
    if (!cube) return true;
    if (unnamed(*cube)) {
        ui::MsgBox(QStringLiteral("Please enter a name for the cube."), ui::vbExclamation, QStringLiteral("Error"));
        return false;
    }
    applicationStore store;
    // An opened cube renamed onto another cube of the store would overwrite that cube.
    if (openExisting_ && cube->name().compare(handedOverName_, Qt::CaseInsensitive) != 0 &&
        !store.findItem(storePath_, cube->name(), kCubeItemType).isEmpty()) {
        ui::MsgBox(QStringLiteral("Cube ") + cube->name() + QStringLiteral(" already exists. Please, enter a different name."),
                   ui::vbExclamation, QStringLiteral("Error"));
        return false;
    }
    // An opened cube saved under a new name takes its data along, as the editor's Build Cube does:
    // first every file that moves must be free.
    const bool renamed = openExisting_ && !handedOverName_.isEmpty() &&
                         cube->name().compare(handedOverName_, Qt::CaseInsensitive) != 0;
    // A cube opened as Sales and now called Budget is renamed; one now called SALES is not, as
    // case is ignored. A new cube never is, because its handedOverName_ is empty.
    if (renamed) {
        for (const QString& file : renamedCubeFiles(storePath_, handedOverName_)) {
            const FileUse use = fileUse(file);
            if (use.by == FileUse::By::Nobody) continue;
            // Owners are named only when this program holds the file and the owner list is not
            // empty; otherwise the message stays general.
            const bool named = use.by == FileUse::By::ThisProgram && !use.owners.isEmpty();
            ui::MsgBox(QStringLiteral("The cube ") + handedOverName_ + QStringLiteral(" cannot be saved as ") + cube->name() +
                           QStringLiteral(" while ") +
                           (named ? use.owners.join(QStringLiteral(" and ")) + QStringLiteral(" of this program holds")
                                  : use.by == FileUse::By::ThisProgram ? QStringLiteral("this program holds")
                                                                       : QStringLiteral("another process holds")) +
                           QStringLiteral(" its files open.  Close ") + (named ? QStringLiteral("that workbook") : QStringLiteral("it")) +
                           QStringLiteral(" and choose Finish again."),
                       ui::vbExclamation, QStringLiteral("Error"));
            return false;
        }
    }
    {
        // The inner block ends the temporary file's life as soon as the store has taken the item
        // in.
        TempFile temp;
        cube->Save(temp.path, false);
        store.addItem(storePath_, cube->name(), temp.path, kCubeItemType);
    }
    if (renamed && carryOverRenamedCube(storePath_, handedOverName_, cube->name())) {
        // The data now under the new name is built into the cube file of that name.
        const QString folder = QFileInfo(storePath_).absolutePath() + QLatin1Char('/');
        const QString facts = folder + cube->name() + QStringLiteral(".VTF");
        // Without a .VTF file under the new name there is no data to build from, and the build is
        // skipped.
        if (fileExists(facts)) {
            cubFile builder;
            builder.setTheCub(folder + cube->name() + QStringLiteral(".CUB"));
            builder.setTheCube(cube);
            builder.setTheMDB(resolvePath(facts));
            builder.setTheProvider(QStringLiteral("MSOLAP.2"));
            builder.execute(CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA);
            // A build error is shown but does not turn the result to False: the design is already
            // in the store by now.
            if (!builder.lastError().isEmpty())
                ui::MsgBox(QStringLiteral("Error updating cube ") + builder.lastError(), ui::vbExclamation, QStringLiteral("Error"));
        }
    }
    // The next rename is measured from here: after Sales was saved as Budget, a change to Plan
    // moves Budget's files.
    if (renamed) handedOverName_ = cube->name();
    savedDesign_ = designSnapshot();
    return true;
}

// designChanged returns True only when designedCube_ holds an object, so the cube can be used
// below without another check.
bool VmExcelCubeCtrl::queryClose() {
    if (!designChanged()) return true;
    const CubeRef cube = designedCube_.objectAs<Cube>();
    const int answer =
        ui::MsgBox(QStringLiteral("Do you want to save the changes you made to the cube '%1'?").arg(cube->name()),
                   ui::vbYesNoCancel + ui::vbExclamation, kTitle);
    if (answer == ui::vbCancelButton) return false;
    if (answer == ui::vbYes) return saveDesign();
    // Only the baseline moves; the edits remain in the cube object.
    savedDesign_ = designSnapshot();  // dropped: not asked again
    return true;
}

// When saveDesign refuses, no result is raised and the wizard stays open for another try.
void VmExcelCubeCtrl::finishClicked() {
    if (saveDesign()) Q_EMIT wizardResult(true);
}

// The result is False even when the user answered Yes and the design was saved.
void VmExcelCubeCtrl::cancelClicked() {
    if (queryClose()) Q_EMIT wizardResult(false);
}

void VmExcelCubeCtrl::setEditorStep(short step) {
    if (!editor_) return;
    // goingBack must be set before theStep, so the editor knows the direction when the step
    // arrives. From 2 to 1 it is 1, from 1 to 2 it is 0; afterwards it is cleared again.
    ui::lateLet(editor_, QStringLiteral("goingBack"), int16_t(step < editorStep_ ? 1 : 0));
    editorStep_ = step;
    ui::lateLet(editor_, QStringLiteral("theStep"), step);
    ui::lateLet(editor_, QStringLiteral("goingBack"), int16_t(0));
    butBack->setEnabled(step != 1);
    butNext->setEnabled(step == 1);
}

void VmExcelCubeCtrl::setStorePath(const QString& path) {
    storePath_ = path;
    if (editor_) ui::lateLet(editor_, QStringLiteral("selectedApp"), path);
}

void VmExcelCubeCtrl::setExcelApplication(const Variant& app) {
    excelApplication_ = app;
    if (editor_) ui::lateSet(editor_, QStringLiteral("theXLApp"), app);
}

// Repeated False values do not restart the editor, because designedCube_ is filled after the first
// start.
void VmExcelCubeCtrl::setOpenExisting(bool open) {
    openExisting_ = open;
    // A new cube is designed once the host says so; an existing one when it is handed over.
    if (editor_ && !open && designedCube_.isEmpty() && !ended_) startEditor();
    // startEditor may just have ended the wizard for want of a name; the step must not be shown
    // after that.
    if (ended_) return;
    if (started_) showStep();
}

// Each real object handed over restarts the editor; an empty or Nothing value is only stored.
void VmExcelCubeCtrl::setCubeModel(const Variant& cube) {
    cubeModel_ = cube;
    if (editor_ && cube.isObject() && !cube.isNothing()) startEditor();
    if (started_) showStep();
}

void VmExcelCubeCtrl::setEditorMode(bool on) {
    editorMode_ = on;
}

void VmExcelCubeCtrl::setStartStep(short step) {
    startStep_ = step;
    if (started_) showStep();
}

void VmExcelCubeCtrl::startWizard() {
    started_ = true;
    showStep();
}

void VmExcelCubeCtrl::UserControl_Show() {
    if (started_) showStep();
}

QString VmExcelCubeCtrl::stepText() const { return lblStep ? lblStep->caption() : QString(); }

// Runs again after each setter that affects the step, so it must be repeatable; stepDescription is
// raised every time, with step number 1 even on the editor's second step.
void VmExcelCubeCtrl::showStep() {
    if (editor_) {
        lblStep->setVisible(false);
        editor_->setVisible(true);
        butBack->setVisible(true);
        butNext->setVisible(true);
        Q_EMIT stepDescription(QStringLiteral("Cube Wizard"), 1);
        return;
    }
    QString text = QStringLiteral("The cube editor is not installed.");
    // With openExisting set, a cube given and startStep 2, the text reads "start at step 2".
    if (openExisting_ && !cubeModel_.isEmpty() && !cubeModel_.isNothing())
        text += QStringLiteral(" An existing cube was handed over (start at step %1).").arg(startStep_);
    else
        text += QStringLiteral(" A new cube would be designed here.");
    text += QStringLiteral(" Choose Finish or Cancel to close the wizard.");
    lblStep->setCaption(text);
    Q_EMIT stepDescription(QStringLiteral("Cube Wizard"), 1);
}

}  // namespace vt::outside
