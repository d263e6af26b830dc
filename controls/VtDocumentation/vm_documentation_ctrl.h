#pragma once
// VmDocumentationCtrl: writes a plain listing of one cube: its name; each dimension with its
// hierarchies; each hierarchy's levels (each followed by its member properties) and then all its
// members; then every calculation rule with the dimensions its sub-cube covers. Two outputs, chosen
// with the option buttons: a worksheet "Cube Documentation" in a new workbook (coloured labels in
// column A, names indented by kind into columns B to E, every name written as literal text), or a
// text file with one labelled line per item (UTF-8, CR LF). OK writes and raises
// wizardResult(True); Cancel raises wizardResult(False). The cube is only read.

#include "model/model_types.h"
#include "runtime/variant.h"
#include "ui/usercontrol.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vt {
class ReplacingFile;
}

namespace vt::sheet {
class Application;
}

namespace vt::ui {
class CommandButton;
class Frame;
class OptionButton;
class TextBox;
}  // namespace vt::ui

namespace vt::documentation {

class VmDocumentationCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmDocumentation.VmDocumentationCtrl")
    Q_PROPERTY(vt::Variant theXLapp READ theXLappValue WRITE setTheXLappValue)
    Q_PROPERTY(vt::Variant theCube READ theCubeValue WRITE setTheCubeValue)
    Q_CLASSINFO("event 1", "wizardResult")
    Q_CLASSINFO("event 2", "stepDescription")
public:
    using UserControl::UserControl;

    Variant theXLappValue() const;
    void setTheXLappValue(const Variant& v);
    Variant theCubeValue() const;
    void setTheCubeValue(const Variant& v);
    // Write-only: kept, never read.
    Q_INVOKABLE void selectedApp(const QString& anApp);
    Q_INVOKABLE void mouseNormal();
    Q_INVOKABLE void mouseWait();

    bool usesTextFile() const { return useTextFile_; }

Q_SIGNALS:
    void wizardResult(bool result);
    void stepDescription(QString description, short stepNumber);

protected:
    void build() override;
    void UserControl_Initialize() override;

private:
    void rbOption_Click(int Index);
    void btOk_Click();
    void btCancel_Click();
    void createWorksheet();
    void createFile(ReplacingFile& file);
    void successBox();

    // The walk over the cube; `out` writes one labelled item (kind, name). Returns false when a step
    // failed and was reported.
    struct Item {
        enum Kind { Dimension, Hierarchy, Level, Property, Member, Rule, AppliedTo, AppliedName };
        Kind kind;
        QString name;
    };
    bool walk(const std::function<void(const Item&)>& out);

    ui::Ctl<ui::Frame> Frame1{this, "Frame1"};
    ui::CtlArray<ui::OptionButton> rbOption{this, "rbOption"};
    ui::Ctl<ui::TextBox> txtFile{this, "txtFile"};
    ui::Ctl<ui::CommandButton> btCancel{this, "btCancel"};
    ui::Ctl<ui::CommandButton> btOk{this, "btOk"};

    std::shared_ptr<sheet::Application> xlApp_;
    CubeRef cube_;
    QString storePath_;
    bool useTextFile_ = false;
};

}  // namespace vt::documentation
