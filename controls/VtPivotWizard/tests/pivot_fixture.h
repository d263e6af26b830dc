#pragma once
// The pivot table wizard's tests: a host form that creates the wizard by ProgID and drives it
// late-bound, as the add-in's pivot table window does, over a real application folder (the
// provider's sales cube as the application cube "Sales": its definition in the store, its local
// cube file and fact database beside it), a headless spreadsheet, the real cube selector and help
// panel, and a member tree stand-in under the dimension editor's ProgID.

#include "controls/VtPivotWizard/pivot_wizard.h"
#include "controls/VtPivotWizard/tests/member_tree_double.h"
#include "controls/VtPivotWizard/vm_pivot_wizard_ctrl.h"
#include "olap/testing/fact_fixture.h"
#include "sheet/sheet.h"
#include "sheet/testing/sheet_kit.h"
#include "runtime/testing/qt_printers.h"
#include "ui/form.h"
#include "ui/testing/ui_test.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

namespace vt::pivotwizard::testing {

class frmPivotHost : public ui::Form {
public:
    explicit frmPivotHost(ui::FormSet* set) : Form(set, QStringLiteral("frmPivotHost")) {}
    QPointer<ui::Control> wizard;
    QStringList events;  // "step <n> <caption>", "result True|False"

protected:
    void build() override;
};

class PivotWizardTest : public ui::testing::UiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the host (creating the wizard) and hands it the store and the spreadsheet.
    frmPivotHost& host();
    VmPivotWizardCtrl* wizard();
    // The user clicks Back 0, Next 1, Finish 2, Cancel 3.
    void click(int button);
    // Enabled state of Back, Next, Finish, Cancel ("0101").
    QString buttons();
    // The cube selector's choice.
    void chooseApplicationCube(const QString& name);
    void chooseLocalCube(const QString& path);
    // Walks from the welcome page to the page given (each Next expected to pass).
    void walkTo(int page);
    // The list box of a control array and its entries.
    QStringList entries(const QString& list, int index);
    MemberTreeDouble* tree(int rowsOrCols, int index);
    MemberTreeDouble* measuresTree();
    // The worksheet of the active workbook by name.
    sheet::WorksheetRef sheetNamed(const QString& name);
    void setWelcomeSwitch(const QString& value);

    // Every value cell the table shows compared with the store library's answers for the tuple of its
    // row member, column member and measure (the row and column fields' top levels, one measure),
    // the other dimensions counted whole.
    // Answers the number of cells compared.
    int compareWithCube(const sheet::WorksheetRef& ws, const QString& rowDim, const QString& colDim, const QString& measure);

    olap::testing::FactFixture fx;  // its folder is the application folder
    QString storePath;
    sheet::ApplicationRef app;
    sheet::ScriptedPrompts prompts;
    ui::FormSet forms{QStringLiteral("VtPivotWizardTests")};

private:
    QByteArray savedHome_;
};

}  // namespace vt::pivotwizard::testing
