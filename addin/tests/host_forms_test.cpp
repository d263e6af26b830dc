// The wizard host forms driving a control that speaks the host protocol: what they hand it, when
// they start it, their caption, result, minimise and restore handling, and a missing library.

#include "addin/frm_briefing_book.h"
#include "addin/frm_data_entry_sheet.h"
#include "addin/frm_data_loading_profile.h"
#include "addin/frm_about.h"
#include "addin/frm_pivot_report.h"
#include "addin/frm_velmora_model.h"
#include "addin/data_entry.h"
#include "addin/shell_hooks.h"
#include "addin/testing/commands_fixture.h"
#include "outside/excel_cube_ctrl.h"
#include "outside/outside.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/factory.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/testing/simulator.h"

using vt::ui::testing::Simulator;

namespace vt::vtmain::testing {
namespace {

class HostFormsTest : public CommandsTest {
protected:
    template <class F>
    F& form() {
        return ui::forms(deliverable()).get<F>();
    }
    static ProtocolDouble* tool(const Protocol& p) { return ProtocolDouble::last(p.progId); }
};

TEST_F(HostFormsTest, DataLoadFormStartsItsWizardOnActivationAndClosesOnTheResult) {
    ProtocolDouble::install(kDataImportProtocol);
    clickMenu({"Vantrel", "New", "Data Loading Profile"});
    auto& f = form<frmDataLoadingProfile>();
    ASSERT_TRUE(f.visible());
    ProtocolDouble* d = tool(kDataImportProtocol);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->log(), QStringList({QStringLiteral("let SelectedApp=") + shell().storeFile, QStringLiteral("let XLApp=<object>"),
                                     QStringLiteral("call Begin()")}));
    EXPECT_EQ(d->value(QStringLiteral("XLApp")).toObject(), app);
    EXPECT_EQ(f.theDLL, menus.get());
    EXPECT_TRUE(menus->changesMade);

    d->raise(QStringLiteral("stepDescription"), {QStringLiteral("Step 2 of 7 - Choose the cube"), int16_t(2)});
    EXPECT_EQ(f.caption(), QStringLiteral("Step 2 of 7 - Choose the cube"));

    // Off the screen while the user works in the spreadsheet, and back to exactly where it was.
    const int top = f.top(), left = f.left();
    const int activations = f.activateCount();
    d->raise(QStringLiteral("FormMinimize"));
    EXPECT_FALSE(f.window()->isVisible());
    EXPECT_TRUE(f.visible());
    d->raise(QStringLiteral("FormMinimize"));  // a second request does not lose the place
    d->raise(QStringLiteral("RestoreForm"));
    EXPECT_TRUE(f.window()->isVisible());
    EXPECT_EQ(f.top(), top);
    EXPECT_EQ(f.left(), left);
    EXPECT_EQ(f.activateCount(), activations);  // back without starting the wizard again

    menus->changesMade = false;
    d->raise(QStringLiteral("wizardResult"), {false});
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(menus->changesMade);  // cancelled or finished alike
}

TEST_F(HostFormsTest, ClosingTheDataLoadFormCancelsTheWizardOnce) {
    ProtocolDouble::install(kDataImportProtocol);
    clickMenu({"Vantrel", "New", "Data Loading Profile"});
    auto& f = form<frmDataLoadingProfile>();
    ProtocolDouble* d = tool(kDataImportProtocol);
    // The wizard's cancel ends in its result event while the form is already closing.
    d->onCall[QStringLiteral("DoCancel")] = [d](QList<Variant>&) {
        d->raise(QStringLiteral("wizardResult"), {false});
        return Variant();
    };
    menus->changesMade = false;
    Simulator(f).close();
    EXPECT_FALSE(f.isLoaded());
    EXPECT_EQ(ProtocolDouble::lastLog(kDataImportProtocol.progId).count(QStringLiteral("call DoCancel()")), 1);  // d went with the form
    EXPECT_TRUE(menus->changesMade);

    // Unloaded by code (the result, the add-in's shutdown): no cancel.
    clickMenu({"Vantrel", "New", "Data Loading Profile"});
    ASSERT_EQ(ProtocolDouble::created(kDataImportProtocol.progId), 2);
    ProtocolDouble* second = tool(kDataImportProtocol);
    ASSERT_NE(second, nullptr);
    f.unload();
    EXPECT_FALSE(second->log().contains(QStringLiteral("call DoCancel()")));
}

TEST_F(HostFormsTest, AnActivationAfterAnErrorReportOnlyClearsTheFlag) {
    ProtocolDouble::install(kPivotProtocol);
    deliverable().setErrorShown(true);
    clickMenu({"Vantrel", "New", "PivotTable"});
    auto& f = form<frmPivotReport>();
    ProtocolDouble* d = tool(kPivotProtocol);
    EXPECT_TRUE(d->log().isEmpty());
    EXPECT_FALSE(deliverable().errorShown());

    // Coming back from another form of the add-in starts the wizard, and again on every return.
    auto& about = form<frmAbout>();
    about.show();
    Simulator(f).activate();
    EXPECT_EQ(d->log(), QStringList({QStringLiteral("let ApplicationPath=") + shell().storeFile, QStringLiteral("let xlApp=<object>"),
                                     QStringLiteral("call Begin()")}));
    Simulator(about).activate();
    Simulator(f).activate();
    EXPECT_EQ(d->log().count(QStringLiteral("call Begin()")), 2);
    // Coming from the spreadsheet does not.
    Simulator::activateSpreadsheet();
    Simulator(f).activate();
    EXPECT_EQ(d->log().count(QStringLiteral("call Begin()")), 2);
}

TEST_F(HostFormsTest, PivotAndBriefingBookResultsCloseWithoutMarkingChanges) {
    ProtocolDouble::install(kPivotProtocol);
    ProtocolDouble::install(kBriefingBookProtocol);
    clickMenu({"Vantrel", "New", "PivotTable"});
    clickMenu({"Vantrel", "New", "Briefing Book"});
    menus->changesMade = false;
    tool(kPivotProtocol)->raise(QStringLiteral("wizardStep"), {QStringLiteral("Pivot Table Wizard - Layout"), int16_t(3)});
    EXPECT_EQ(form<frmPivotReport>().caption(), QStringLiteral("Pivot Table Wizard - Layout"));
    tool(kPivotProtocol)->raise(QStringLiteral("PivotResult"), {true});
    ProtocolDouble* book = tool(kBriefingBookProtocol);
    book->raise(QStringLiteral("wizardResult"), {true});
    EXPECT_FALSE(form<frmPivotReport>().isLoaded());
    EXPECT_FALSE(form<frmBriefingBook>().isLoaded());
    EXPECT_FALSE(menus->changesMade);
    // The briefing book form lets its wizard release the viewer as it goes.
    EXPECT_EQ(book->log(), QStringList({QStringLiteral("let ApplicationPath=") + shell().storeFile, QStringLiteral("call begin()"),
                                        QStringLiteral("call KillObjects()")}));
}

TEST_F(HostFormsTest, BriefingBookFormGrowsForTheBookAndComesBack) {
    ProtocolDouble::install(kBriefingBookProtocol);
    clickMenu({"Vantrel", "New", "Briefing Book"});
    auto& f = form<frmBriefingBook>();
    ProtocolDouble* d = tool(kBriefingBookProtocol);
    const QString caption = QStringLiteral("Briefing Book Wizard");

    f.move(600, 900);
    d->raise(QStringLiteral("stepDescription"), {caption, int16_t(1)});
    EXPECT_EQ(f.caption(), caption);
    EXPECT_EQ(f.width(), 8430);
    EXPECT_EQ(f.height(), 6720);
    EXPECT_EQ(f.left(), 600);  // not re-centred
    EXPECT_EQ(f.top(), 900);
    EXPECT_FALSE(f.isSizable());

    d->raise(QStringLiteral("stepDescription"), {caption, int16_t(3)});
    EXPECT_EQ(f.width(), 10200);
    EXPECT_EQ(f.height(), 7500);
    EXPECT_EQ(f.left(), (ui::Screen::width() - 10200) / 2);
    EXPECT_EQ(f.top(), (ui::Screen::height() - 7500) / 2);
    EXPECT_TRUE(f.isSizable());
    EXPECT_EQ(f.borderStyle(), ui::vbSizable);
    // The hosted control fills the form below its top.
    EXPECT_EQ(d->height(), f.scaleHeight() - d->top());
    EXPECT_EQ(d->width(), f.scaleWidth());

    // Resizing while minimised leaves the control as it is.
    const int controlHeight = d->height();
    f.setWindowState(ui::vbMinimized);
    f.setHeight(8000);
    EXPECT_EQ(d->height(), controlHeight);

    // Maximised in the book's step, then back to step 2: normal, smaller, centred, fixed again.
    f.setWindowState(ui::vbMaximized);
    d->raise(QStringLiteral("stepDescription"), {caption, int16_t(2)});
    EXPECT_EQ(f.windowState(), ui::vbNormal);
    EXPECT_EQ(f.width(), 8430);
    EXPECT_EQ(f.height(), 6720);
    EXPECT_EQ(f.left(), (ui::Screen::width() - 8430) / 2);
    EXPECT_EQ(f.top(), (ui::Screen::height() - 6720) / 2);
    EXPECT_FALSE(f.isSizable());
    EXPECT_EQ(f.borderStyle(), ui::vbFixedSingle);
}

TEST_F(HostFormsTest, CubeFormStartsItsWizardOnLoadBeforeTheCommandSetsItUp) {
    ProtocolDouble::install(kCubeWizardProtocol);
    clickMenu({"Vantrel", "New", "Cube"});
    auto& f = form<frmVelmoraModel>();
    ProtocolDouble* d = tool(kCubeWizardProtocol);
    EXPECT_EQ(d->log(), QStringList({QStringLiteral("let storePath=") + shell().storeFile, QStringLiteral("let excelApplication=<object>"),
                                     QStringLiteral("call startWizard()"), QStringLiteral("let openExisting=False")}));
    EXPECT_TRUE(menus->changesMade);
    // A second New Cube: the same form, the wizard is not restarted.
    clickMenu({"Vantrel", "New", "Cube"});
    EXPECT_EQ(ProtocolDouble::created(kCubeWizardProtocol.progId), 1);
    EXPECT_EQ(d->log().count(QStringLiteral("call startWizard()")), 1);

    const int top = f.top();
    d->raise(QStringLiteral("minimizeForm"));
    EXPECT_FALSE(f.window()->isVisible());
    d->raise(QStringLiteral("restoreForm"));
    EXPECT_TRUE(f.window()->isVisible());
    EXPECT_EQ(f.top(), top);
    menus->changesMade = false;
    d->raise(QStringLiteral("wizardResult"), {false});
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(menus->changesMade);
}

TEST_F(HostFormsTest, CubeFormDrivesTheOutsideCubeWizard) {
    outside::registerControls();
    clickMenu({"Vantrel", "New", "Cube"});
    auto& f = form<frmVelmoraModel>();
    auto* wizard = qobject_cast<outside::VmExcelCubeCtrl*>(f.VmExcelCubeCtrl1());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->storePath(), shell().storeFile);
    EXPECT_EQ(wizard->excelApplication().toObject(), app);
    EXPECT_FALSE(wizard->openExisting());
    // The wizard's first step names the window.
    EXPECT_EQ(f.caption(), QStringLiteral("Cube Wizard"));
    menus->changesMade = false;
    Simulator(f).click(QStringLiteral("butFinish"));
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(menus->changesMade);
    pumpEvents();
    ui::unregisterProgId(outside::kExcelCubeProgId);
}

TEST_F(HostFormsTest, DataEntryFormMakesTheBuiltWorkbookLive) {
    ProtocolDouble::install(kDataEntryProtocol);
    clickMenu({"Vantrel", "New", "Data Entry Worksheet"});
    auto& f = form<frmDataEntrySheet>();
    ProtocolDouble* d = tool(kDataEntryProtocol);
    EXPECT_EQ(d->log(), QStringList({QStringLiteral("let selectedApp=") + shell().storeFile, QStringLiteral("let theXLApp=<object>"),
                                     QStringLiteral("call begin()")}));
    d->raise(QStringLiteral("startDataEntry"));
    EXPECT_TRUE(shell().ignoreEvents);
    EXPECT_TRUE(dataEntry().creatingSheet);
    // The wizard writes the workbook's six sheets, then reports it built.
    auto book = app->Workbooks()->Add();
    const char* names[] = {"Data Entry", "Data Entry Details", "Data Entry Hidden", "Data Entry Coordinates", "Data Entry If",
                           "Data Entry Copy"};
    for (int i = 1; i <= 3; ++i) book->Worksheets()->Item(i)->setName(QString::fromLatin1(names[i - 1]));
    for (int i = 3; i < 6; ++i) book->Worksheets()->Add()->setName(QString::fromLatin1(names[i]));
    // It names the cube on the details sheet and shows the grid it wrote: while it works, the
    // add-in takes no sheet into use and says nothing.
    const auto details = std::static_pointer_cast<sheet::Worksheet>(book->Worksheets()->Item(QStringLiteral("Data Entry Details")));
    details->Range(QStringLiteral("A1"))->setValue(QStringLiteral("Sales"));
    book->Worksheets()->Item(QStringLiteral("Data Entry"))->Activate();
    EXPECT_TRUE(user().record().isEmpty());
    EXPECT_FALSE(dataEntry().dataEntryActive);
    menus->changesMade = false;
    // The new workbook is taken into use at once: here its cube is not in the store.
    user().answerMsgBox(ui::vbOK);
    d->raise(QStringLiteral("wizardResult"), {true});
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(menus->changesMade);
    EXPECT_FALSE(shell().ignoreEvents);
    EXPECT_FALSE(dataEntry().creatingSheet);
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text, QStringLiteral("The cube that this data entry sheet is based on no longer exists"));
}

TEST_F(HostFormsTest, AToolWhoseLibraryIsMissingIsReportedPlainly) {
    user().answerMsgBox(ui::vbOK);
    clickMenu({"Vantrel", "New", "PivotTable"});
    ASSERT_EQ(user().record().size(), 1);
    EXPECT_EQ(user().record()[0].text,
              QStringLiteral("The Pivot Table Wizard is not available: its control library VtPivotWizard is not installed."));
    EXPECT_EQ(user().record()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(user().record()[0].style, 69680);
    EXPECT_FALSE(form<frmPivotReport>().isLoaded());
    EXPECT_FALSE(menus->changesMade);

    // Shown all the same (from a template marker): it says so once and goes away.
    user().answerMsgBox(ui::vbOK);
    ui::Form* f = hostFormWithTheDLL(QStringLiteral("frmVelmoraModel"), *menus);
    ASSERT_NE(f, nullptr);
    f->show();
    EXPECT_FALSE(f->isLoaded());
    EXPECT_EQ(user().record().last().text,
              QStringLiteral("The Cube Wizard is not available: its control library VtExcelCube is not installed."));
    EXPECT_EQ(hostFormWithTheDLL(QStringLiteral("frmNothing"), *menus), nullptr);
}

}  // namespace
}  // namespace vt::vtmain::testing
