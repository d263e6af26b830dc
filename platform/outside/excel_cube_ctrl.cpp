/*
 * Frames a cube editor control, created by ProgID, with Back, Next, Finish and Cancel, and drives
 * it late-bound; when the editor cannot be created, a label explains that instead. The host's
 * calls are recorded and their values kept, so they may arrive before or after startWizard.
 * startEditor hands the kept values and a cube to the editor, and setEditorStep then moves it
 * between steps 1 and 2. Answers go back to the host as signals: wizardResult from Finish and
 * Cancel, and minimizeForm and restoreForm passed on from the editor.
 */
#include "outside/excel_cube_ctrl.h"

#include "model/cube.h"
#include "runtime/error.h"
#include "sheet/latebound.h"
#include "ui/factory.h"

namespace vt::outside {

namespace {
// An object is recorded by its type name, such as "Application", because the record holds only
// text.
QString shownValue(const Variant& v) {
    if (v.isObject()) return v.isNothing() ? QStringLiteral("Nothing") : sheet::typeName(v);
    return v.toString();
}
}  // namespace

const QString kFreeformProgId = QStringLiteral("VmFreeFormEdit.VmFreeformEditCtrl");

void VmExcelCubeCtrl::build() {
    add(lblStep, {240, 240, 7800, 1500})->setWordWrap(true);
    add(butBack, {3240, 5880, 1095, 375})->setCaption(QStringLiteral("< &Back"));
    add(butNext, {4440, 5880, 1095, 375})->setCaption(QStringLiteral("&Next >"));
    add(butFinish, {5640, 5880, 1095, 375})->setCaption(QStringLiteral("&Finish"));
    add(butCancel, {6840, 5880, 1095, 375})->setCaption(QStringLiteral("Cancel"));
    butFinish->Click = [this] { Q_EMIT wizardResult(true); };
    butCancel->Click = [this] { Q_EMIT wizardResult(false); };
    butBack->Click = [this] { setEditorStep(1); };
    // Step 2 is reached only when the editor's validateDims answers true; without an editor the
    // click does nothing.
    butNext->Click = [this] {
        if (editor_ && ui::lateCall(editor_, QStringLiteral("validateDims")).toBool()) setEditorStep(2);
    };
    butBack->setVisible(false);
    butNext->setVisible(false);
    try {
        editor_ = ui::createControl(*this, kFreeformProgId, QStringLiteral("VmFreeformEditCtrl1"), {0, 0, 8310, 5760});
    } catch (const VtError& e) {
        // 429 is the error for a component that cannot be created: the control then goes on
        // without an editor. Any other error is passed to the caller.
        if (e.number() != 429) throw;
    }
    if (!editor_) return;
    editor_->setVisible(false);
    ui::lateConnect(editor_, QStringLiteral("minimizeForm"), [this](QList<Variant>&) { Q_EMIT minimizeForm(); });
    ui::lateConnect(editor_, QStringLiteral("restoreForm"), [this](QList<Variant>&) { Q_EMIT restoreForm(); });
    ui::lateConnect(editor_, QStringLiteral("disableButtons"), [this](QList<Variant>& a) {
        // Back and Next come back as the step allows them.
        const bool off = a.value(0).toBool();
        // At step 1 a False brings back Next but not Back, at step 2 Back but not Next.
        butBack->setEnabled(!off && editorStep_ != 1);
        butNext->setEnabled(!off && editorStep_ == 1);
        butFinish->setEnabled(!off);
    });
}

// Uses editor_ unchecked, so the caller must know there is one. Each run drops the cube designed
// before and returns to step 1.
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
    setEditorStep(1);
}

void VmExcelCubeCtrl::setEditorStep(short step) {
    if (!editor_) return;
    // goingBack is 1 only while theStep is being set to a lower step: from 2 to 1 the editor sees
    // 1, from 1 to 2 it sees 0. It is cleared right after.
    ui::lateLet(editor_, QStringLiteral("goingBack"), int16_t(step < editorStep_ ? 1 : 0));
    // Set before theStep, so that a disableButtons event raised during the change already works
    // with the new step.
    editorStep_ = step;
    ui::lateLet(editor_, QStringLiteral("theStep"), step);
    ui::lateLet(editor_, QStringLiteral("goingBack"), int16_t(0));
    butBack->setEnabled(step != 1);
    butNext->setEnabled(step == 1);
}

void VmExcelCubeCtrl::setStorePath(const QString& path) {
    record(QStringLiteral("storePath=") + path);
    storePath_ = path;
    if (editor_) ui::lateLet(editor_, QStringLiteral("selectedApp"), path);
}

void VmExcelCubeCtrl::setExcelApplication(const Variant& app) {
    record(QStringLiteral("excelApplication=") + shownValue(app));
    excelApplication_ = app;
    if (editor_) ui::lateSet(editor_, QStringLiteral("theXLApp"), app);
}

void VmExcelCubeCtrl::setOpenExisting(bool open) {
    record(QStringLiteral("openExisting=") + (open ? QStringLiteral("True") : QStringLiteral("False")));
    // The editor gets this flag as cubeOpened only in startEditor, so it has to be set before the
    // cube is handed over.
    openExisting_ = open;
    // A new cube is designed once the host says so; an existing one when it is handed over.
    if (editor_ && !open && designedCube_.isEmpty()) startEditor();
    if (started_) showStep();
}

// Nothing is kept as the model but starts no editing.
void VmExcelCubeCtrl::setCubeModel(const Variant& cube) {
    record(QStringLiteral("cubeModel=") + shownValue(cube));
    cubeModel_ = cube;
    if (editor_ && cube.isObject() && !cube.isNothing()) startEditor();
    if (started_) showStep();
}

void VmExcelCubeCtrl::setEditorMode(bool on) {
    record(QStringLiteral("editorMode=") + (on ? QStringLiteral("True") : QStringLiteral("False")));
    editorMode_ = on;
}

void VmExcelCubeCtrl::setStartStep(short step) {
    record(QStringLiteral("startStep=%1").arg(step));
    startStep_ = step;
    if (started_) showStep();
}

void VmExcelCubeCtrl::startWizard() {
    record(QStringLiteral("startWizard()"));
    started_ = true;
    showStep();
}

void VmExcelCubeCtrl::UserControl_Show() {
    if (started_) showStep();
}

QString VmExcelCubeCtrl::stepText() const { return lblStep ? lblStep->caption() : QString(); }

// Runs at the start and again for later settings that affect what is shown, so the host must
// expect stepDescription more than once.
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
    // Both the flag and a cube are needed: openExisting with no cube still gives the text for a
    // new one.
    if (openExisting_ && !cubeModel_.isEmpty() && !cubeModel_.isNothing())
        text += QStringLiteral(" An existing cube was handed over (start at step %1).").arg(startStep_);
    else
        text += QStringLiteral(" A new cube would be designed here.");
    text += QStringLiteral(" Choose Finish or Cancel to close the wizard.");
    lblStep->setCaption(text);
    Q_EMIT stepDescription(QStringLiteral("Cube Wizard"), 1);
}

// Raises an event by name as if the control had done so itself. Arguments left out become default
// values, and an unknown name raises 438.
void VmExcelCubeCtrl::raise(const QString& event, const QList<Variant>& args) {
    if (event == QLatin1String("minimizeForm")) Q_EMIT minimizeForm();
    else if (event == QLatin1String("restoreForm")) Q_EMIT restoreForm();
    else if (event == QLatin1String("stepDescription"))
        Q_EMIT stepDescription(args.value(0).toString(), args.value(1).toInt16());
    else if (event == QLatin1String("wizardResult")) Q_EMIT wizardResult(args.value(0).toBool());
    else raiseError(438);
}

}  // namespace vt::outside
