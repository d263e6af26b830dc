#include "outside/excel_cube_ctrl.h"

#include "runtime/error.h"
#include "sheet/latebound.h"

namespace vt::outside {

namespace {
QString shownValue(const Variant& v) {
    if (v.isObject()) return v.isNothing() ? QStringLiteral("Nothing") : sheet::typeName(v);
    return v.toString();
}
}  // namespace

void VmExcelCubeCtrl::build() {
    add(lblStep, {240, 240, 7800, 1500})->setWordWrap(true);
    add(butFinish, {5640, 5880, 1095, 375})->setCaption(QStringLiteral("&Finish"));
    add(butCancel, {6840, 5880, 1095, 375})->setCaption(QStringLiteral("Cancel"));
    butFinish->Click = [this] { Q_EMIT wizardResult(true); };
    butCancel->Click = [this] { Q_EMIT wizardResult(false); };
}

void VmExcelCubeCtrl::setStorePath(const QString& path) {
    record(QStringLiteral("storePath=") + path);
    storePath_ = path;
}

void VmExcelCubeCtrl::setExcelApplication(const Variant& app) {
    record(QStringLiteral("excelApplication=") + shownValue(app));
    excelApplication_ = app;
}

void VmExcelCubeCtrl::setOpenExisting(bool open) {
    record(QStringLiteral("openExisting=") + (open ? QStringLiteral("True") : QStringLiteral("False")));
    openExisting_ = open;
    if (started_) showStep();
}

void VmExcelCubeCtrl::setCubeModel(const Variant& cube) {
    record(QStringLiteral("cubeModel=") + shownValue(cube));
    cubeModel_ = cube;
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

void VmExcelCubeCtrl::showStep() {
    QString text = QStringLiteral("The cube editor is not installed.");
    if (openExisting_ && !cubeModel_.isEmpty() && !cubeModel_.isNothing())
        text += QStringLiteral(" An existing cube was handed over (start at step %1).").arg(startStep_);
    else
        text += QStringLiteral(" A new cube would be designed here.");
    text += QStringLiteral(" Choose Finish or Cancel to close the wizard.");
    lblStep->setCaption(text);
    Q_EMIT stepDescription(QStringLiteral("Cube Wizard"), 1);
}

void VmExcelCubeCtrl::raise(const QString& event, const QList<Variant>& args) {
    if (event == QLatin1String("minimizeForm")) Q_EMIT minimizeForm();
    else if (event == QLatin1String("restoreForm")) Q_EMIT restoreForm();
    else if (event == QLatin1String("stepDescription"))
        Q_EMIT stepDescription(args.value(0).toString(), args.value(1).toInt16());
    else if (event == QLatin1String("wizardResult")) Q_EMIT wizardResult(args.value(0).toBool());
    else raiseError(438);
}

}  // namespace vt::outside
