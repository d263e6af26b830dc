// The briefing book wizard as a person reaches it: the add-in's New Briefing Book command opens it
// in the briefing book window, the person walks to the cube's book, saves it and finishes; Open
// Briefing Book lists the saved book and opens it again with its pages.

#include "addin/frm_briefing_book.h"
#include "addin/menus.h"
#include "addin/testing/commands_fixture.h"
#include "appstore/application_store.h"
#include "common/registry.h"
#include "controls/VtBBookWizard/bbook_wizard.h"
#include "controls/VtBBookWizard/vm_brief_book_wizard_ctrl.h"
#include "controls/VtCubeSelector/cube_selector.h"
#include "controls/VtHelp/help_library.h"
#include "controls/VtStoreLoad/store_load.h"
#include "model/cube.h"
#include "olap/ado_connection.h"
#include "olap/testing/fact_fixture.h"
#include "runtime/files.h"
#include "runtime/heldfiles.h"
#include "runtime/testing/test_env.h"
#include "ui/testing/simulator.h"
#include "vendor/proclarity.h"
#include "vendor/vendor.h"

#include <QFile>

namespace vt::vtmain::testing {
namespace {

using ui::testing::Simulator;

class AddinBookTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        storeload::registerControls();
        cubeselector::registerControls();
        help::registerControls();
        vendor::registerControls();
        bbookwizard::registerControls();
        common::fWriteValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ApplicationDir"),
                            QStringLiteral("S"), Variant(appDir));
        // The cube "Sales": its definition in the store, its local cube file beside the store.
        auto fx = olap::testing::FactFixture::create(QStringLiteral("book"));
        olap::Connection cn;
        cn.Open(fx.connectionString());
        cn.Close();
        copyFile(fx.cubePath, appFile(QStringLiteral("Sales.CUB")));
        auto cube = std::make_shared<Cube>();
        cube->setName(QStringLiteral("Sales"));
        const QString archive = testkit::freshFolder(QStringLiteral("archive")) + QStringLiteral("/Sales.vtc");
        cube->Save(archive, false);
        applicationStore().addItem(shell().storeFile, QStringLiteral("Sales"), archive, 1);
    }
    frmBriefingBook& bookForm() { return ui::forms(deliverable()).get<frmBriefingBook>(); }
    bbookwizard::VmBriefBookWizardCtrl* wizard() {
        return qobject_cast<bbookwizard::VmBriefBookWizardCtrl*>(bookForm().VmBriefBookWizardCtrl1());
    }
    vendor::KProClarity* viewer() { return qobject_cast<vendor::KProClarity*>(wizard()->viewer()); }
};

TEST_F(AddinBookTest, APersonMakesABookFromTheMenuAndOpensItAgainFromTheStore) {
    clickMenu({"Vantrel", "New", "Briefing Book"});
    ASSERT_TRUE(bookForm().visible());
    ASSERT_NE(wizard(), nullptr);
    EXPECT_EQ(bookForm().caption(), QStringLiteral("Briefing Book Wizard"));
    EXPECT_EQ(wizard()->shownStep(), 1);
    Simulator sim(bookForm());
    sim.click(QStringLiteral("butNext"));
    sim.click(QStringLiteral("butNext"));
    ASSERT_EQ(wizard()->shownStep(), 3);
    EXPECT_TRUE(bookForm().isSizable());
    ASSERT_TRUE(viewer()->isOpen());

    // The person saves the book in the viewer, then finishes; the window closes.
    const QString book = appFile(QStringLiteral("Review.ka3"));
    sim.click(QStringLiteral("butNewPage"));
    user().answerFile(book);
    sim.click(QStringLiteral("butSave"));
    sim.click(QStringLiteral("butFinish"));
    pumpEvents();
    EXPECT_FALSE(bookForm().isLoaded());
    EXPECT_EQ(applicationStore().findItem(shell().storeFile, QStringLiteral("Review"), 6), QStringLiteral("Review"));

    // Open Briefing Book lists it; choosing it opens the book on its step with its pages.
    user().onModal(QStringLiteral("frmOpen"), [](ui::Form& f) {
        Simulator open(f);
        open.clickItem(QStringLiteral("lstStore"), QStringLiteral("#1"));
        open.click(QStringLiteral("butOpen"));
    });
    clickMenu({"Vantrel", "Open", "Briefing Book"});
    ASSERT_TRUE(bookForm().visible());
    EXPECT_EQ(wizard()->shownStep(), 3);
    EXPECT_EQ(viewer()->pages().size(), 2u);
    EXPECT_EQ(viewer()->bookFile(), book);
    bookForm().unload();
    pumpEvents();
    EXPECT_FALSE(vt::isHeld(appFile(QStringLiteral("Sales.CUB"))));  // the viewer let the cube go
}

}  // namespace
}  // namespace vt::vtmain::testing
