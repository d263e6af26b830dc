#pragma once
// VmExcelCubeCtrl: the cube model wizard control of the outside library VtExcelCube, hosted by the
// add-in's cube form (frmVelmoraModel) and reached late-bound by its ProgID
// "VmExcelCube.VmExcelCubeCtrl". In this form it keeps what its host gives it and lets the user
// design the cube in the freeform cube editor ("VmFreeFormEdit.VmFreeformEditCtrl", hosted by its
// ProgID; a plain step when that library is missing), with Back, Next, Finish and Cancel: Next
// checks the design (validateDims) and shows the editor's build page, Back returns to the editor.
// A new cube (no cubeModel given) is made by the control itself; when the user gives it no name,
// the wizard ends at once (wizardResult(False)).
//
// Finish saves the design into the store of storePath as the cube item of the cube's name, then
// raises wizardResult(True). Cancel, and queryClose() (which the host calls when its window is
// closed by the user or the program ends), ask first whether to save a design changed since it
// was handed over or last saved: Yes saves, No drops the changes, Cancel keeps the wizard open.
// With autosave enabled in the preferences ("AutosaveActive"), the control hosts the autosave
// control ("VmAutoSave.VtAutoSaveCtrl", when installed) on the design and the application folder.
//
//   storePath (text), excelApplication (object), openExisting (Boolean), cubeModel (the Cube to
//   edit), editorMode (Boolean), startStep (16-bit): stored. They may arrive before or after
//   startWizard and in any order; the step shown reflects them whenever the control is shown.
//   startWizard(): starts the wizard: the step is shown and stepDescription raised.
//   events: minimizeForm(), restoreForm(), stepDescription(description, stepNumber),
//   wizardResult(result): Finish raises wizardResult(True), Cancel wizardResult(False).

#include "runtime/variant.h"
#include "ui/controls/basic.h"
#include "ui/latebound.h"
#include "ui/usercontrol.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace vt::outside {

inline const QString kExcelCubeProgId = QStringLiteral("VmExcelCube.VmExcelCubeCtrl");

class VmExcelCubeCtrl : public ui::UserControl {
    Q_OBJECT
    Q_PROPERTY(QString storePath READ storePath WRITE setStorePath)
    Q_PROPERTY(vt::Variant excelApplication READ excelApplication WRITE setExcelApplication)
    Q_PROPERTY(bool openExisting READ openExisting WRITE setOpenExisting)
    Q_PROPERTY(vt::Variant cubeModel READ cubeModel WRITE setCubeModel)
    Q_PROPERTY(bool editorMode READ editorMode WRITE setEditorMode)
    Q_PROPERTY(short startStep READ startStep WRITE setStartStep)
    Q_CLASSINFO("event 1", "minimizeForm")
    Q_CLASSINFO("event 2", "restoreForm")
    Q_CLASSINFO("event 3", "stepDescription")
    Q_CLASSINFO("event 4", "wizardResult")
public:
    using UserControl::UserControl;

    QString storePath() const { return storePath_; }
    void setStorePath(const QString& path);
    Variant excelApplication() const { return excelApplication_; }
    void setExcelApplication(const Variant& app);
    bool openExisting() const { return openExisting_; }
    void setOpenExisting(bool open);
    Variant cubeModel() const { return cubeModel_; }
    void setCubeModel(const Variant& cube);
    bool editorMode() const { return editorMode_; }
    void setEditorMode(bool on);
    short startStep() const { return startStep_; }
    void setStartStep(short step);

    Q_INVOKABLE void startWizard();
    // Whether the wizard may close: True when the design is unchanged or the user chose to save it
    // (and it was saved) or to drop it; False when the user chose Cancel or the save failed.
    Q_INVOKABLE bool queryClose();

    // What the step shows now.
    QString stepText() const;

    // The hosted freeform editor (nullptr when its library is not installed) and the cube it edits.
    QObject* freeformEditor() const { return editor_; }
    Variant designedCube() const { return designedCube_; }
    // The hosted autosave control (nullptr when autosave is off or not installed).
    QObject* autoSaver() const { return autoSaver_; }
    // Whether the design differs from what was handed over or last saved, and from what the store
    // holds under its name.
    bool designChanged() const;

    ui::Ctl<ui::Label> lblStep{this, "lblStep"};
    ui::Ctl<ui::CommandButton> butBack{this, "butBack"};
    ui::Ctl<ui::CommandButton> butNext{this, "butNext"};
    ui::Ctl<ui::CommandButton> butFinish{this, "butFinish"};
    ui::Ctl<ui::CommandButton> butCancel{this, "butCancel"};

Q_SIGNALS:
    void minimizeForm();
    void restoreForm();
    void stepDescription(const QString& description, short stepNumber);
    void wizardResult(bool result);

protected:
    void build() override;
    void UserControl_Show() override;

private:
    void showStep();
    void startEditor();
    void setEditorStep(short step);
    // Saves the design into the store; False (the user told why) when it cannot be saved.
    bool saveDesign();
    // The design as the cube archive holds it (without the autosave's time stamp unless asked).
    QByteArray designSnapshot(bool withStamp = false) const;
    void startAutoSave();
    void finishClicked();
    void cancelClicked();

    QString storePath_;
    Variant excelApplication_;
    bool openExisting_ = false;
    Variant cubeModel_;
    bool editorMode_ = false;
    short startStep_ = 0;
    bool started_ = false;
    bool ended_ = false;  // the wizard has given its result
    QPointer<ui::Control> editor_;
    Variant designedCube_;
    QString handedOverName_;  // the name of an opened cube when it was handed over
    QByteArray savedDesign_;  // the design as handed over or last saved
    QPointer<ui::Control> autoSaver_;
    short editorStep_ = 1;
};

}  // namespace vt::outside
