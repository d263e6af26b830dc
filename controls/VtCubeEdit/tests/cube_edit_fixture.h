#pragma once
// The fixture of the cube structure editor's tests: a host form with the editor created by its
// ProgID, a small cube (Measures, Time with Year > Quarter, Region with Country > City and a few
// members), the editor's events as readable lines, and the user's actions on the tree, the
// toolbar and the popups.

#include "controls/VtCubeEdit/cube_edit.h"
#include "controls/VtCubeEdit/vm_cube_edit_ctrl.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/testing/qt_printers.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

namespace vt::cubeedit::test {

// Message styles of the editor.
constexpr int kWarning = 69680;  // OK, exclamation
constexpr int kPlain = 69632;    // OK, no icon
constexpr int kConfirm = 69636;  // Yes and No, no icon

class frmCubeEditHost : public ui::Form {
public:
    explicit frmCubeEditHost(ui::FormSet* set) : Form(set, QStringLiteral("frmCubeEditHost")) {}
    QPointer<ui::Control> VmCubeEditCtrl1;

protected:
    void build() override;
};

class CubeEditTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    frmCubeEditHost& host() { return forms.get<frmCubeEditHost>(); }
    QObject* control() { return host().VmCubeEditCtrl1; }
    VmCubeEditCtrl* editor() { return qobject_cast<VmCubeEditCtrl*>(host().VmCubeEditCtrl1.data()); }
    ui::testing::Simulator sim() { return ui::testing::Simulator(host()); }
    ui::TreeView* tree() { return editor()->trvCube; }

    // Measures (Measures > MeasuresLevel: Amount), Time (Period > Year > Quarter: 2024 > Q1),
    // Region (Geography > Country > City: France > Paris).
    void buildCube();
    // Gives the cube its own word for a term.
    void setKeyword(const QString& term, const QString& word) {
        cube->keywordNames() << term;
        cube->keywordValues() << word;
    }
    // Hands the cube to the editor late-bound.
    void showCube();

    // The node of a text (the last one in tree order, as drawCube selects).
    ui::Node* node(const QString& text);
    QString keyOf(const QString& text) { return node(text)->key(); }
    // A press on a node; a right press answers its popup with the entry (empty: dismiss).
    void press(const QString& text, int16_t button = ui::vbLeftButton);
    void rightPress(const QString& text, const QString& entry);
    // The entries of the last popup shown: "caption" for enabled, "(caption)" for disabled, only
    // the visible ones.
    QStringList lastMenu();
    // Enabled states of UP, DOWN, DELETE, PROPERTIES, ACTIONS as "10110".
    QString buttons();
    // The toolbar button by key.
    ui::ToolButton* button(const QString& key) { return editor()->Toolbar->button(key); }
    // Node texts in tree order, each indented by two blanks per depth.
    QStringList treeLines();
    // Selects the whole text of a box of a dialog and types over it, as a person does.
    static void retype(ui::testing::Simulator& s, const QString& box, const QString& text) { s.retype(box, text); }

    ui::FormSet forms{QStringLiteral("VtCubeEditTests")};
    CubeRef cube;
    DimensionRef measures, time, region;
    HierarchyRef period, geography;
    LevelRef year, quarter, country, city;
    QStringList events;
};

}  // namespace vt::cubeedit::test
