// Member import from text files: the file dialog, the lines taken and refused, the error list,
// and the tree redrawn with its open branches.

#include "dim_edit_fixture.h"

#include "controls/VtDimEdit/frm_load_errors.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"

#include <QDir>
#include <QFile>
#include <QLabel>

namespace vt::dimedit::test {
namespace {

// Each test writes a small text file, imports it through the popup of the tree, and checks the
// hierarchy, the redrawn tree and the lines of the error window. The import() helper queues the
// answers first and presses the mouse button last, because the menu, the file dialog and the error
// window open one after another inside that press. Free-form mode is switched on for the whole
// class, since the import entries belong to the free-form popup.
class ImportTest : public DimEditTest {
protected:
    void SetUp() override {
        // The base class goes first because control() is used below.
        DimEditTest::SetUp();
        folder = testkit::freshFolder(QStringLiteral("dimedit_import"));
        ui::lateLet(control(), QStringLiteral("freeFormMode"), true);
    }
    QString file(const QString& name, const QByteArray& text) {
        const QString path = QDir(folder).filePath(name);
        QFile f(path);
        // A helper that returns a value cannot use ASSERT_TRUE, so a failed open is recorded and
        // the helper goes on. The file is opened without text mode, which keeps the line ends
        // exactly as the test wrote them, and it is closed when f goes out of scope.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Runs an import entry of the popup on a node (or empty space), answering the file dialog,
    // and closing the error list when one shows; returns the listed lines.
    QStringList import(const QString& onNode, const QString& entry, const QString& path) {
        QStringList listed;
        // The handler runs during the press below, while listed is still alive, so capturing it by
        // reference is sound.
        user().onModal(QStringLiteral("frmLoadErrors"), [&](ui::Form& f) {
            auto& list = static_cast<frmLoadErrors&>(f);
            for (int i = 0; i < list.lstErrors->listCount(); ++i) listed << list.lstErrors->list(i);
            // The caption is put in front of the error lines. An empty result therefore means that
            // the window never opened, since an opened one gives at least its caption.
            listed.prepend(list.lblFile->caption());
            ui::testing::Simulator(f).click(QStringLiteral("butOK"));
        });
        user().choose(entry);
        // An empty path stands for a user who cancels the file dialog.
        if (path.isEmpty())
            user().cancelDialog();
        else
            user().answerFile(path);
        press(onNode, ui::vbRightButton);
        return listed;
    }
    QString folder;
};

TEST_F(ImportTest, LinesWithParentsBuildABranchAndAddLevels) {
    auto products = addDimension(cube, QStringLiteral("Products"), DIMENSION_TYPE_CATEGORY);
    products->setIsParentChild(false);
    const auto h = addHierarchy(products, QStringLiteral("Goods"));
    addTop(addLevel(h, QStringLiteral("Family")), QStringLiteral("Tools"));
    addChild(h->memberAt(1), QStringLiteral("Saws"));
    show(products);
    // Opened before the import, so that the check after the redraw has a branch to find open
    // again.
    sim().expandNode(QStringLiteral("trvMembers"), QStringLiteral("K[Goods].[Tools]"));
    // The first four lines give members, each parent standing before its children, and the
    // trailing comma after Pears does no harm. The line without a name, the one with three fields
    // and the blank one are passed over without an entry in the error list.
    const QString path = file(QStringLiteral("goods.csv"), "Food\r\nFruit,Food\r\nApples,Fruit\r\nPears,Fruit,\r\n,Food\r\nA,B,C\r\n\r\n");
    EXPECT_TRUE(import(QString(), QStringLiteral("mnuImport"), path).isEmpty());
    // Food sits on the level Family, Fruit on the second and Apples on the third. The levels below
    // Family are named by their position.
    ASSERT_EQ(h->levelCount(), 3);
    EXPECT_EQ(h->levelAt(2)->name(), "Level 2");
    EXPECT_EQ(h->levelAt(3)->name(), "Level 3");
    const MemberRef fruit = h->memberByName(QStringLiteral("[Goods].[Food].[Fruit]"));
    ASSERT_NE(fruit, nullptr);
    EXPECT_EQ(childNames(fruit), "Apples Pears");
    // The six are Tools, Saws, Food, Fruit, Apples and Pears.
    EXPECT_EQ(h->memberCount(), 6);
    // Redrawn, with the branch that was open open again.
    EXPECT_NE(tree()->nodes().find(QStringLiteral("K[Goods].[Food]")), nullptr);
    EXPECT_TRUE(tree()->nodes().find(QStringLiteral("K[Goods].[Tools]"))->expanded());
    const ui::Prompt dialog = user().prompts(ui::PromptKind::OpenFile).first();
    EXPECT_EQ(dialog.title, "Select File To Import");
    EXPECT_EQ(dialog.filter, "Text Files (*.txt)|*.txt|Comma Seperated Files (*.csv)|*.csv|All Files (*.*)|*.*");
}

TEST_F(ImportTest, RefusedLinesAreListedAndTheGoodOnesKept) {
    buildCube();
    show(region);
    // Two lines are refused in the middle, Berlin for its unknown parent and France as a
    // duplicate. Sevilla after them must still arrive, so a refusal does not end the import.
    const QString path = file(QStringLiteral("cities.txt"), "Spain\r\nMadrid,Spain\r\nBerlin,Germany\r\nFrance\r\nSevilla,Spain\r\n");
    const QStringList listed = import(QString(), QStringLiteral("mnuImport"), path);
    EXPECT_EQ(listed, QStringList({path, "Berlin cannot be imported - Parent member Germany does not exist",
                                   "France cannot be imported - member already exists"}));
    EXPECT_EQ(childNames(member("Spain")), "Madrid Sevilla");
    // One match proves that the redraw did not leave a second node for Spain.
    EXPECT_EQ(treeLines().filter(QStringLiteral("Spain")), QStringList({"Spain"}));
}

TEST_F(ImportTest, BranchesOpenBelowAClosedAncestorArePassedOverAfterTheImport) {
    buildCube();
    // Louvre needs a child of its own, or there would be no branch to open on it.
    addChild(member("Louvre"), QStringLiteral("Wing"));
    show(region);
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("France"));
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("Paris"));
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("Louvre"));
    // Closing France last leaves Paris and Louvre open beneath a closed ancestor.
    sim().expandNode(QStringLiteral("trvMembers"), keyOf("France"), false);
    const QString path = file(QStringLiteral("more.txt"), "Spain\r\n");
    EXPECT_TRUE(import(QStringLiteral("Italy"), QStringLiteral("mnuImport"), path).isEmpty());
    EXPECT_NE(member("Spain"), nullptr);
    EXPECT_FALSE(node("France")->expanded());
    EXPECT_TRUE(node("Paris")->expanded());
    // Louvre was open before the import but has no node in the redrawn tree. Restoring the
    // branches has to cope with a remembered key that finds nothing, and the trap count below
    // shows that it does so quietly.
    EXPECT_EQ(node("Louvre"), nullptr);
    EXPECT_EQ(deliverable().trapCount(), 0);
}

TEST_F(ImportTest, ACancelledDialogOrAMissingFile) {
    buildCube();
    show(region);
    const int before = geography->memberCount();
    EXPECT_TRUE(import(QString(), QStringLiteral("mnuImport"), QString()).isEmpty());
    const QString missing = QDir(folder).filePath(QStringLiteral("missing.txt"));
    // A missing file is reported in the same window as refused lines, with the path in the place
    // of the member name, whereas a cancelled dialog opens no window.
    EXPECT_EQ(import(QString(), QStringLiteral("mnuImport"), missing),
              QStringList({missing, missing + " cannot be imported - the file does not exist"}));
    EXPECT_EQ(geography->memberCount(), before);
}

TEST_F(ImportTest, UnderAMemberOfTheLastLevelTheImportStops) {
    buildCube();
    show(region);
    // Tower names its own parent and lands under Paris, although the import was started on Louvre.
    // New has no parent and would go below Louvre, where there is no level, so the import ends
    // there: Later is neither added nor listed, and Tower stays.
    const QString path = file(QStringLiteral("under.txt"), "Tower,Paris\r\nNew\r\nLater\r\n");
    const QStringList listed = import(QStringLiteral("Louvre"), QStringLiteral("mnuImportUnder"), path);
    EXPECT_EQ(listed, QStringList({path, path + " cannot be imported - No level exists"}));
    EXPECT_EQ(childNames(member("Paris")), "Louvre Opera Tower");
    EXPECT_EQ(geography->memberByName(QStringLiteral("[Geography].[New]")), nullptr);
    EXPECT_EQ(geography->memberByName(QStringLiteral("[Geography].[Later]")), nullptr);
}

TEST_F(ImportTest, APathTooLongForTheErrorWindowShowsItsStartAndItsFileNameAndWholeInTheToolTip) {
    buildCube();
    show(region);
    QString deep = folder;
    // Six names of 34 characters and their slashes add 210 characters to the path.
    for (int i = 1; i <= 6; ++i) deep += QStringLiteral("/a folder with a rather long name %1").arg(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    const QChar ellipsis(0x2026);
    const auto lastComponentOf = [](const QString& p) { return p.mid(p.lastIndexOf(u'/')); };
    const QString longPath = QDir(deep).filePath(QStringLiteral("regions of the world.txt"));
    for (const QString& path : {file(QStringLiteral("r.txt"), "Berlin,Germany\r\n"), longPath}) {
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Germany does not exist in the cube, so the line is refused and the error window opens
        // for either path.
        f.write("Berlin,Germany\r\n");
        f.close();
        QString shown, tip;
        int room = 0, needed = 0, whole = 0;
        user().onModal(QStringLiteral("frmLoadErrors"), [&](ui::Form& form) {
            // What the person sees in the label.
            auto* label = qobject_cast<QLabel*>(ui::testing::Simulator(form).as<ui::Label>(QStringLiteral("lblFile"))->widget());
            ASSERT_NE(label, nullptr);
            shown = label->text();
            tip = label->toolTip();
            // The widths are measured while the window is open and carried out in local variables,
            // because the click on butOK closes it.
            room = label->contentsRect().width();
            needed = label->fontMetrics().horizontalAdvance(shown);
            whole = label->fontMetrics().horizontalAdvance(path);
            ui::testing::Simulator(form).click(QStringLiteral("butOK"));
        });
        user().choose(QStringLiteral("mnuImport"));
        user().answerFile(path);
        press(QString(), ui::vbRightButton);
        EXPECT_LE(needed, room);
        // Whether a path fits depends on the font and the temporary folder, so the measured width
        // picks the branch, not the position in the loop.
        if (whole <= room) {
            EXPECT_EQ(shown, path);
            EXPECT_EQ(tip, QString());
        } else {
            EXPECT_TRUE(shown.endsWith(ellipsis + lastComponentOf(path))) << shown.toStdString();
            EXPECT_TRUE(path.startsWith(shown.section(ellipsis, 0, 0)));
            // At least eleven characters of the start must remain before the ellipsis.
            EXPECT_GT(shown.indexOf(ellipsis), 10);
            EXPECT_EQ(tip, path);
        }
        // Without this, a wide label could let the long path take the first branch and leave the
        // shortening untested.
        if (path == longPath) EXPECT_GT(whole, room);
    }
}

}  // namespace
}  // namespace vt::dimedit::test
