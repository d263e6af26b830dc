#include "addin/wizard_host.h"

#include "addin/command_support.h"
#include "addin/shell_context.h"
#include "cubebuild/rebuild_mark.h"
#include "runtime/trap.h"
#include "ui/factory.h"
#include "ui/msgbox.h"
#include "ui/screen.h"

namespace vt::vtmain {

bool toolInstalled(const HostedTool& tool) { return ui::isProgIdRegistered(QString::fromLatin1(tool.progId)); }

void reportToolMissing(const HostedTool& tool) {
    ui::MsgBox(QStringLiteral("The %1 is not available: its control library %2 is not installed.")
                   .arg(QString::fromLatin1(tool.toolName), QString::fromLatin1(tool.library)),
               ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Error"));
}

WizardHostForm::WizardHostForm(ui::FormSet* set, const QString& formName, HostedTool tool, const char* controlName)
    : Form(set, formName),
      tool_(tool),
      controlName_(QString::fromLatin1(controlName)),
      module_((formName + QStringLiteral(".frm")).toLatin1()) {
    // A wizard's window is a dialog: Escape closes it as its close box does.
    setEscapeCloses(true);
}

void finishPendingRebuilds(const QString& cubeName) {
    if (shell().storeFile.isEmpty()) return;
    Hourglass hourglass;
    hourglass.wait();
    std::vector<PendingRebuild> finished;
    if (cubeName.isEmpty())
        finished = vt::finishPendingRebuilds(shell().storeFile);
    else if (std::optional<PendingRebuild> one = vt::finishPendingRebuild(shell().storeFile, cubeName))
        finished.push_back(*one);
    for (const PendingRebuild& p : finished) {
        if (p.error.isEmpty()) continue;
        hourglass.normal();
        ui::MsgBox(QStringLiteral("The cube file of ") + p.cubeName +
                       QStringLiteral(" could not be brought up to date with the data last loaded into the cube :  \r\r") +
                       p.error,
                   ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, QStringLiteral("Warning"));
    }
}

bool WizardHostForm::toolAvailable() const {
    if (!toolInstalled(tool_)) {
        reportToolMissing(tool_);
        return false;
    }
    finishPendingRebuilds();
    return true;
}

ui::Control* WizardHostForm::hostedControl() {
    touch();
    return control_.data();
}

void WizardHostForm::createHostedControl(ui::Geom g) {
    control_ = nullptr;
    if (!toolInstalled(tool_)) return;
    control_ = ui::createControl(*this, QString::fromLatin1(tool_.progId), controlName_, g);
}

void WizardHostForm::onToolEvent(const char* eventName, std::function<void(QList<Variant>&)> handler) {
    if (control_) ui::lateConnect(control_, QString::fromLatin1(eventName), std::move(handler));
}

void WizardHostForm::letTool(const char* property, const Variant& value) {
    ui::Control* c = hostedControl();
    if (!c) raiseError(err::ObjectNotSet);
    ui::lateLet(c, QString::fromLatin1(property), value);
}

Variant WizardHostForm::callTool(const char* method, const QList<Variant>& args) {
    ui::Control* c = hostedControl();
    if (!c) raiseError(err::ObjectNotSet);
    return ui::lateCall(c, QString::fromLatin1(method), args);
}

Variant WizardHostForm::getTool(const char* property) {
    ui::Control* c = hostedControl();
    if (!c) raiseError(err::ObjectNotSet);
    return ui::lateGet(c, QString::fromLatin1(property));
}

void WizardHostForm::centreOnScreen() {
    // The quotients keep their fractions until the position is set in whole twips.
    const double left = (ui::Screen::width() - width()) / 2.0;
    const double top = (ui::Screen::height() - height()) / 2.0;
    move(static_cast<int>(left), static_cast<int>(top));
}

void WizardHostForm::moveOffScreen() {
    // Out of the way while the person works in the spreadsheet: the window steps aside (hidden,
    // the form still loaded and shown) and keeps its place for when it comes back. Moved past the
    // screen's top edge, a window manager would leave it hanging there; minimised, it would take
    // the spreadsheet it belongs to with it. A second request while it is away changes nothing.
    stepAside();
}

void WizardHostForm::moveBackOnScreen() {
    stepBack();
    closingWindowCall();
}

bool WizardHostForm::dropWhenToolMissing() {
    if (control_) return false;
    reportToolMissing(tool_);
    unload();
    return true;
}

}  // namespace vt::vtmain
