#pragma once
// The fixture of the dimension editor's tests: a host form that creates the editor by its ProgID
// and drives it late-bound as the wizards and the freeform editor do, a small cube, the editor's
// events as readable lines, and the user's actions on the tree, the toolbar and the popups.

#include "controls/VtDimEdit/dim_edit.h"
#include "controls/VtDimEdit/vm_dim_edit_ctrl.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/testing/model_builders.h"
#include "runtime/testing/qt_printers.h"
#include "ui/form.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"
#include "ui/windows.h"
#include "ui/screen.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

namespace vt::dimedit::test {

// Message styles of the editor.
constexpr int kWarning = 69680;  // OK, exclamation
constexpr int kPlain = 69632;    // OK, no icon
constexpr int kConfirm = 69636;  // Yes and No, no icon

class frmDimEditHost : public ui::Form {
public:
    explicit frmDimEditHost(ui::FormSet* set) : Form(set, QStringLiteral("frmDimEditHost")) {}
    QPointer<ui::Control> VmDimEditCtrl1;

protected:
    void build() override;
};

class DimEditTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    frmDimEditHost& host() { return forms.get<frmDimEditHost>(); }
    QObject* control() { return host().VmDimEditCtrl1; }
    VmDimEditCtrl* editor() { return qobject_cast<VmDimEditCtrl*>(host().VmDimEditCtrl1.data()); }
    ui::testing::Simulator sim() { return ui::testing::Simulator(host()); }
    ui::TreeView* tree() { return editor()->trvMembers; }

    // Measures (Measures > MeasuresLevel: Amount, Units) and Region, not parent-child (Geography > Country > City >
    // Store: France > Paris > Louvre, Opera; France > Lyon; Italy > Rome), each member captioned as
    // its name.
    void buildCube();
    MemberRef member(const QString& name) const;
    // Hands the dimension to the editor late-bound.
    void show(const DimensionRef& d) { ui::lateSet(control(), QStringLiteral("Dimension"), Variant(d)); }

    // The node of a member (by its present path); nullptr when not drawn.
    ui::Node* node(const QString& name);
    QString keyOf(const QString& name) { return QStringLiteral("K") + member(name)->fullPathI(); }
    // A left press on a member's node; a right press answers its popup with the entry (empty: dismiss).
    void press(const QString& name, int16_t button = ui::vbLeftButton);
    // Opens the branches above a member's node, as a user would before reaching it.
    void reveal(const QString& name);
    void rightPress(const QString& name, const QString& entry);
    // The entries of the last popup: "caption" for enabled, "(caption)" for disabled, visible only.
    QStringList lastMenu();
    // Enabled states of UP, DOWN, DELETE, ZOOM as "1010".
    QString buttons();
    // Node texts in tree order, indented by two blanks per depth.
    QStringList treeLines();
    // Member names in child order ("a b c").
    static QString childNames(const MemberRef& m);
    // The three status panels joined by "|".
    QString status();

    ui::FormSet forms{QStringLiteral("VtDimEditTests")};
    CubeRef cube;
    DimensionRef measures, region;
    HierarchyRef geography;
    LevelRef country, city, store;
    QStringList events;
};

// Model helpers.
using modeltest::addChild;
using modeltest::addDimension;
using modeltest::addHierarchy;
using modeltest::addLevel;
using modeltest::addTop;

}  // namespace vt::dimedit::test
