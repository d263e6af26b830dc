// The wizard with the briefing book viewer, the local cube file and the store: a cube opened in the
// viewer, a saved book filed as a pointer item and opened again with its pages, the item names, the
// saves that add nothing, and a damaged book.

#include "controls/VtBBookWizard/tests/bbook_fixture.h"

#include "appstore/application_store.h"
#include "common/registry.h"
#include "runtime/textfile.h"
#include "runtime/testing/test_env.h"
#include "ui/latebound.h"
#include "ui/msgbox.h"
#include "runtime/testing/fresh_start.h"

#include <QFile>

namespace vt::bbookwizard::testing {
namespace {

constexpr int32_t kBriefingBooks = 6;

class BookLinkTest : public BookWizardTest {
protected:
    // Welcome, then the cube step, then the book on the store's cube.
    void walkToTheBook() {
        host().show();
        ui::lateLet(host().wizard, QStringLiteral("ApplicationPath"), Variant(storePath));
        ui::lateCall(host().wizard, QStringLiteral("begin"));
        click(QStringLiteral("butNext"));
        click(QStringLiteral("butNext"));
        ASSERT_EQ(wizard()->shownStep(), 3);
    }
    // The first line of a store item.
    QString pointerOf(const QString& name) {
        const QString target = testkit::freshFolder(QStringLiteral("extract")) + QStringLiteral("/item.txt");
        if (!applicationStore().extractItem(storePath, name, target, kBriefingBooks)) return QStringLiteral("<none>");
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(BookLinkTest, ABookSavedOnTheCubeIsFiledInTheStoreAndOpensAgainWithItsPages) {
    walkToTheBook();
    const QString cubeFile = fx.folder + QStringLiteral("/Sales.cub");
    EXPECT_EQ(wizard()->cubeFilePath(), cubeFile);
    EXPECT_EQ(wizard()->catalogName(), QStringLiteral("Sales"));
    EXPECT_EQ(wizard()->cubeName(), QStringLiteral("Sales"));
    ASSERT_TRUE(viewer()->isOpen());
    EXPECT_EQ(viewer()->lblCube->caption(), QStringLiteral("Sales (Sales)"));
    EXPECT_TRUE(viewer()->bookFile().isEmpty());  // a new book

    // The person adds a page and saves the book in the viewer.
    click(QStringLiteral("butNewPage"));
    const QString book = fx.folder + QStringLiteral("/Q1.Review.ka3");
    user().answerFile(book);
    click(QStringLiteral("butSave"));
    ASSERT_TRUE(QFile::exists(book));
    EXPECT_EQ(storeItems(kBriefingBooks), QStringList({"Q1"}));
    EXPECT_EQ(pointerOf(QStringLiteral("Q1")), book + QStringLiteral("\r\n"));

    click(QStringLiteral("butFinish"));
    EXPECT_EQ(host().events.last(), QStringLiteral("result True"));
    EXPECT_FALSE(viewer()->isOpen());
    EXPECT_FALSE(viewer()->visible());
    // The host unloads; closing the closed viewer again is no error.
    forms.unloadAll();
    pumpEvents();

    // Open Briefing Book: loadBB before the window shows, then begin.
    frmBookHost& again = host();
    ui::lateLet(again.wizard, QStringLiteral("ApplicationPath"), Variant(storePath));
    ui::lateCall(again.wizard, QStringLiteral("loadBB"), {Variant(book)});
    EXPECT_EQ(wizard()->shownStep(), 3);
    EXPECT_EQ(buttons(), QStringLiteral("00101"));
    again.show();
    ui::lateCall(again.wizard, QStringLiteral("begin"));
    EXPECT_EQ(again.events, QStringList({"step 3 Briefing Book Wizard", "step 3 Briefing Book Wizard"}));
    EXPECT_TRUE(viewer()->isOpen());
    EXPECT_EQ(viewer()->bookFile(), book);
    EXPECT_EQ(viewer()->pages().size(), 2u);
    ui::lateCall(again.wizard, QStringLiteral("DoCancel"));
    EXPECT_EQ(again.events.last(), QStringLiteral("result False"));
}

TEST_F(BookLinkTest, TheItemIsTheBookNameBeforeItsFirstDotAndPointsAtTheSavedFile) {
    walkToTheBook();
    const QString saved = testkit::freshFolder(QStringLiteral("saved"));
    for (const QString& name : {QStringLiteral("Q1.Sales.ka3"), QStringLiteral("Plain")}) {
        user().answerFile(saved + u'/' + name);
        click(QStringLiteral("butSave"));
    }
    EXPECT_EQ(storeItems(kBriefingBooks), QStringList({"Q1", "Plain"}));
    EXPECT_EQ(pointerOf(QStringLiteral("Q1")), saved + QStringLiteral("/Q1.Sales.ka3\r\n"));
    // The save dialog gave the name without an extension the books' own.
    EXPECT_EQ(pointerOf(QStringLiteral("Plain")), saved + QStringLiteral("/Plain.ka3\r\n"));
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).isEmpty());
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());
}

TEST_F(BookLinkTest, WithoutAnApplicationDirectoryOrItsStoreASaveAddsNothing) {
    walkToTheBook();
    const QString key = QStringLiteral("Software\\Vantrel\\Defaults");
    const QString books = testkit::freshFolder(QStringLiteral("books"));
    common::fDeleteValue(QStringLiteral("HKCU"), key, QStringLiteral("ApplicationDir"));
    user().answerFile(books + QStringLiteral("/A.ka3"));
    click(QStringLiteral("butSave"));
    common::fWriteValue(QStringLiteral("HKCU"), key, QStringLiteral("ApplicationDir"), QStringLiteral("S"),
                        Variant(testkit::freshFolder(QStringLiteral("empty"))));
    user().answerFile(books + QStringLiteral("/B.ka3"));
    click(QStringLiteral("butSave"));
    EXPECT_TRUE(storeItems(kBriefingBooks).isEmpty());
    EXPECT_TRUE(user().prompts(ui::PromptKind::MessageBox).isEmpty());
}

TEST_F(BookLinkTest, ADamagedBookIsReportedTheWindowClosesAndTheStoreIsUntouched) {
    const QString book = fx.folder + QStringLiteral("/Broken.ka3");
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a briefing book");
    f.close();
    frmBookHost& h = host();
    h.show();
    ui::lateCall(h.wizard, QStringLiteral("loadBB"), {Variant(book)});
    pumpEvents();
    ASSERT_TRUE(deliverable().lastTrap());
    EXPECT_EQ(deliverable().lastTrap()->procedure, QStringLiteral("Public Sub loadBB(ByVal FileName As String)"));
    EXPECT_EQ(deliverable().lastTrap()->moduleName, QStringLiteral("VmBriefingBookWizardCtrl"));
    EXPECT_FALSE(forms.get<frmBookHost>().isLoaded());
    EXPECT_TRUE(storeItems(kBriefingBooks).isEmpty());
    vt::freshStart(deliverable());
}

}  // namespace
}  // namespace vt::bbookwizard::testing
