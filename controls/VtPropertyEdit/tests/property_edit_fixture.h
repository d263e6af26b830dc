#pragma once
// The fixture of the member property editor's tests: a host form with the editor created by its
// ProgID and driven late-bound, as the freeform cube editor's Properties page drives it; a small
// hierarchy Geography with the levels Country (France, Spain; properties Capital and Currency)
// and City (Paris, Lyon; no properties); the editor's events as readable lines, and the user's
// keys on the grid and answers in the new-property dialog.

#include "controls/VtPropertyEdit/property_edit.h"
#include "controls/VtPropertyEdit/vm_property_edit_ctrl.h"

#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/property.h"
#include "runtime/testing/qt_printers.h"
#include "ui/controls/flexgrid.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/simulator.h"
#include "ui/testing/ui_test.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

namespace vt::propertyedit::test {

class frmPropertyHost : public ui::Form {
public:
    explicit frmPropertyHost(ui::FormSet* set) : Form(set, QStringLiteral("frmPropertyHost")) {}
    QPointer<ui::Control> VmPropertyEditCtrl1;

protected:
    void build() override;
};

class PropertyEditTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    frmPropertyHost& host() { return forms.get<frmPropertyHost>(); }
    QObject* control() { return host().VmPropertyEditCtrl1; }
    VmPropertyEditCtrl* editor() { return qobject_cast<VmPropertyEditCtrl*>(host().VmPropertyEditCtrl1.data()); }
    ui::testing::Simulator sim() { return ui::testing::Simulator(host()); }
    ui::FlexGrid* grid() { return editor()->grdProperties; }

    // Hands a level to the editor as the host does: enabled, then the level.
    void showLevel(const LevelRef& lev);

    // The grid's texts, a line per row, cells joined by "|".
    QStringList gridLines();
    // The user puts the current cell at (row, col) and types; keys by code (Enter, Backspace,
    // Escape) or characters with a shift state.
    void goTo(int row, int col);
    void typeInGrid(const QString& text);
    void keyInGrid(int16_t keyCode, int16_t shift = 0);

    // The new-property dialog (loaded or not) and its answers through the input box.
    ui::Form& dialog();
    void enterName(const QString& name);

    static PropertyRef addProperty(const LevelRef& lev, const QString& name);
    static MemberRef addTop(const LevelRef& lev, const QString& name);

    ui::FormSet forms{QStringLiteral("VtPropertyEditTests")};
    HierarchyRef geography;
    LevelRef country, city;
    MemberRef france, spain;
    QStringList events;
};

}  // namespace vt::propertyedit::test
