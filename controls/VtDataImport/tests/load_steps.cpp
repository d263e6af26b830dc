/*
 * Takes the wizard to its load step by the file route (step 7) or the report route (step 6) and
 * leaves starting the load to the caller.
 */
#include "load_steps.h"

#include "frm_data_range.h"
#include "import_private.h"
#include "new_members.h"

#include "sheet/testing/sheet_kit.h"
#include "ui/testing/simulator.h"

namespace vt::dataimport::test {

void LoadSteps::toLoadStep(const QByteArray& text) {
    writeInput(QStringLiteral("sales.csv"), text);
    toMatchPage(QStringLiteral("sales.csv"));
    next();
    ASSERT_EQ(wizard()->step(), 7);
}

void LoadSteps::openReport() {
    // Products stand in row 3 and regions in column B, so C4 is the value 1 for Apples in North.
    sheet::buildWorkbook(*app, QStringLiteral("sheet Report\nA2 Sales\nC3 Apples\nD3 Pears\nB4 North\nC4 1\nD4 2\n"
                                              "B5 East & West\nC5 3\nD5 4\nB6 South\nC6 5\nD6 6\n"));
}

void LoadSteps::toReportLoadStep() {
    openReport();
    start();
    next();
    next();  // the cube "Sales", report route
    ASSERT_EQ(wizard()->step(), 3);
    next();  // the report's range
    next();  // the default members
    ASSERT_EQ(wizard()->step(), 5) << takeMessages().join(" | ").toStdString();
    // B5 holds "East & West", a region the cube lacks; it is selected before the click that adds
    // it.
    ASSERT_TRUE(atWindow().select(QStringLiteral("B5")));
    sim().click(QStringLiteral("cmdAddMembers"));
    // Set before butOK is clicked, because the modal form has to be answered while that click is
    // still running.
    user().onModal(QStringLiteral("frmNewMembers"), [](ui::Form& f) { ui::testing::Simulator(f).click(QStringLiteral("cmdOk")); });
    ui::testing::Simulator(ui::forms(deliverable()).get<frmDataRange>()).click(QStringLiteral("butOK"));
    user().clearModalHandlers();
    // The member is only pending here; the load itself creates it in the cube.
    ASSERT_TRUE(AnyNewMembers(pendingNewMembers()));
    next();
    ASSERT_EQ(wizard()->step(), 6) << takeMessages().join(" | ").toStdString();
}

}  // namespace vt::dataimport::test
