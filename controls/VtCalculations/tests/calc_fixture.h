#pragma once
// The fixture of the calculations wizard's tests: a small cube (Measures with Sales, Cost,
// Opening, Closing and Result; Time by Year, Quarter and Month over two years; Scenario with Actual
// and Budget; Product with the hierarchies Catalog and Brand), a host form with the wizard created
// by its ProgID and reached late-bound, the wizardResult events it raised, and the user's actions
// through the simulator.

#include "calculations.h"
#include "vm_calculations_ctrl.h"

#include "model/calculated_cell.h"
#include "model/testing/model_fixture.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/form.h"
#include "ui/testing/simulator.h"

#include <QPointer>
#include <QStringList>
#include <utility>

namespace vt::calculations::test {

// Refusals: OK, exclamation, system-modal, foreground.
constexpr int kRefusalStyle = 69680;

class frmCalcHost : public ui::Form {
public:
    explicit frmCalcHost(ui::FormSet* set) : Form(set, QStringLiteral("frmCalcHost")) {}
    QPointer<ui::Control> VmCalculationsCtrl1;

protected:
    void build() override;
};

// The form the dimension editor hosts the wizard on, driven as it drives it: at every activation
// the member and cube last right-clicked, then the start page, then (for "Edit Existing Rule") the
// cell to edit, all by dispatch number; any result unloads the form.
class frmCalculations : public ui::Form {
public:
    explicit frmCalculations(ui::FormSet* set) : Form(set, QStringLiteral("frmCalculations")) {}
    QPointer<ui::Control> VmCalculationsCtrl1;
    int16_t calctype = 0;
    MemberRef popupMember;
    CubeRef popupCube;
    CalculatedCellRef ruleToEdit;

protected:
    void build() override;
    void Form_Activate() override;
};

class CalcTest : public modeltest::ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The cube of the wizard's tests.
    void buildSalesCube();

    frmCalcHost& host() { return forms.get<frmCalcHost>(); }
    QObject* control() { return host().VmCalculationsCtrl1; }
    VmCalculationsCtrl* wizard() { return qobject_cast<VmCalculationsCtrl*>(control()); }
    ui::testing::Simulator sim() { return ui::testing::Simulator(host()); }
    template <class T>
    T* ctl(const QString& name, int index = -1) {
        return sim().as<T>(name, index);
    }

    // A host starting a new cell: member, cube, then the page.
    void open(int page, const MemberRef& member);
    // A host editing a cell: cube, then the cell.
    void edit(const CalculatedCellRef& cell);
    // Replaces the text of a name box as the user would.
    void retype(const QString& box, const QString& text);
    // Presses Finish expecting the result event with a cell; returns it.
    CalculatedCellRef finish();
    // Presses Finish expecting this refusal only: no event, no new cell, the page kept.
    void expectRefusal(const QString& message);
    // A cell made beforehand, named so.
    CalculatedCellRef addCell(const QString& name, const MemberRef& member);

    // The subcube items of a cell as "dimension=set" (with member name, level name or MDX).
    static QStringList subcube(const CalculatedCellRef& cell);

    ui::FormSet forms{QStringLiteral("VtCalculationsTests")};
    QList<std::pair<bool, CalculatedCellRef>> results;

    DimensionRef measures, time, scenario, product;
    HierarchyRef calendar, catalog, brand;
    LevelRef yearLevel, quarterLevel, monthLevel;
    MemberRef sales, cost, opening, closing, result, actual, budget, fruit, apples, pears, cola;
};

}  // namespace vt::calculations::test
