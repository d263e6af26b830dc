#pragma once
// The wizard host protocol: the add-in shows each wizard control in a small host form of its own,
// created by the control's ProgID (the control's library may not be installed), and drives it
// late-bound: it hands the control the store path and the spreadsheet, starts it, shows the
// control's step text as its caption, unloads on the control's result, and moves itself off the
// screen and back when the control asks.
//
// ----- Developer guide ---------------------------------------------------------------------------
// A host form derives from WizardHostForm, names its tool and creates the control in build():
//
//     frmPivotReport(ui::FormSet* set)
//         : WizardHostForm(set, "frmPivotReport", {"VmPivotWizard.VmPivotWizardCtrl", "VtPivotWizard",
//                                                  "Pivot Table Wizard"}, "VmPivotWizardCtrl1") {}
//     void build() override {
//         ... caption, border, size ...
//         createHostedControl({0, 0, 8370, 6465});
//         onToolEvent("wizardStep", [this](QList<Variant>& a) { ... });
//     }
//
// A command asks toolAvailable() before it shows the form: when the library is not installed the
// user is told so and nothing else happens. A form shown all the same (by a template marker) tells
// the user on its first activation and unloads itself.
// ------------------------------------------------------------------------------------------------

#include "runtime/variant.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/latebound.h"

#include <QPointer>
#include <QString>
#include <functional>

namespace vt::vtmain {

class Menus;

// A tool a host form shows: the control's ProgID, the library that holds it and the name the user
// knows the tool by.
struct HostedTool {
    const char* progId;
    const char* library;
    const char* toolName;
};

// A load stopped before it rebuilt its cube file leaves the cube older than its facts. Every tool
// starts on cubes that are up to date: this finishes that work for the application's cubes (or the
// one named) and tells the user of a cube it could not bring up to date. Every command that starts
// a tool runs it (toolAvailable), and data entry before it connects its workbook to the cube.
void finishPendingRebuilds(const QString& cubeName = QString());

// Whether a control library answers for the ProgID.
bool toolInstalled(const HostedTool& tool);
// Tells the user that the tool cannot be used because its library is not installed.
void reportToolMissing(const HostedTool& tool);

class WizardHostForm : public ui::Form {
public:
    WizardHostForm(ui::FormSet* set, const QString& formName, HostedTool tool, const char* controlName);

    // The add-in object, assigned by the command that shows the form; the form never clears it.
    Menus* theDLL = nullptr;

    const HostedTool& tool() const { return tool_; }
    // Whether the tool's library is installed; when it is not, tells the user and answers False.
    // Does not load the form. Every command that starts a tool asks it first, so it is also where
    // the application's cubes are brought up to date (finishPendingRebuilds).
    bool toolAvailable() const;
    // The hosted control; touching it loads the form. nullptr when the library is not installed.
    ui::Control* hostedControl();
    const QString& controlName() const { return controlName_; }

protected:
    // Creates the hosted control by ProgID at a place (in build()); nothing when not installed.
    void createHostedControl(ui::Geom g);
    // Handles an event of the hosted control by name (its arguments in order).
    void onToolEvent(const char* eventName, std::function<void(QList<Variant>&)> handler);
    // Property writes and calls on the hosted control by name.
    void letTool(const char* property, const Variant& value);
    Variant callTool(const char* method, const QList<Variant>& args = {});
    Variant getTool(const char* property);

    // The module name of the form's procedures in error reports ("<form>.frm").
    const char* moduleName() const { return module_.constData(); }

    // Centres the form on the screen (fractions kept until the twips are set).
    void centreOnScreen();
    // The minimise and restore requests: the window steps aside, off the screen, and comes back
    // where it was.
    void moveOffScreen();
    void moveBackOnScreen();
    // The one call on its own window at the end of an activation or a restore: a repaint.
    void closingWindowCall() { refresh(); }
    // On activation, when the control could not be created: tells the user and unloads the form.
    // True when it did.
    bool dropWhenToolMissing();

    // The hosted control as the form last created it (no loading).
    ui::Control* control() const { return control_.data(); }

private:
    HostedTool tool_;
    QString controlName_;
    QByteArray module_;
    QPointer<ui::Control> control_;
};

}  // namespace vt::vtmain
