// The highlighted cube in the documentation window, the highlighted audit trail in its window, and
// the last autosave's description and restore.

#include "controls/VtAppOrganizer/organizer_windows.h"
#include "controls/VtAppOrganizer/tests/organizer_fixture.h"

#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/richtext.h"
#include "ui/msgbox.h"

#include <QFile>

namespace vt::organizer::testing {
namespace {

using ui::testing::Simulator;

// Covers the two cases in which the command does nothing, then a run ended with btOk and one ended
// with btCancel. The modal handler acts as the person while the window is up, so the call returns
// after the window has closed.
TEST_F(OrganizerTest, TheHighlightedCubeIsDocumentedInItsWindowWhichClosesOnTheResult) {
    addItem(QStringLiteral("Q1"), kReports, "report");
    // The names Sales and Area set here are what the test later looks for in the cells of the
    // documentation sheet.
    cube->setName(QStringLiteral("Sales"));
    const DimensionRef region = addDimension(QStringLiteral("Region"));
    addTop(addLevel(addHierarchy(region, QStringLiteral("Region")), QStringLiteral("Area")), QStringLiteral("North"));
    addCubeItem(cube);
    open(QStringLiteral("Reports"));
    highlight(QStringLiteral("Q1"));
    call("documentSelectedCube");  // not a cube: nothing
    EXPECT_FALSE(ui::forms(deliverable()).get<frmCubeDocument>().isLoaded());
    // Showing the Cubes type is not enough, because the command needs an item highlighted under
    // it.
    clickType(kCubesType);
    call("documentSelectedCube");  // no item highlighted: nothing
    EXPECT_FALSE(ui::forms(deliverable()).get<frmCubeDocument>().isLoaded());

    highlight(QStringLiteral("Sales"));
    int windows = 0;
    // The handler counts its own runs. Without the count, a window that failed to open would leave
    // the checks inside the handler unrun and unnoticed.
    user().onModal(QStringLiteral("frmCubeDocument"), [&](ui::Form& f) {
        ++windows;
        EXPECT_EQ(f.caption(), QStringLiteral("Cube Documentation"));
        Simulator(f).click(QStringLiteral("btOk"));
    });
    // Queued for the message box that comes up in the btOk run.
    user().answerMsgBox(ui::vbOK);
    call("documentSelectedCube");
    EXPECT_EQ(windows, 1);
    EXPECT_FALSE(ui::forms(deliverable()).get<frmCubeDocument>().isLoaded());
    // The result is a worksheet that becomes the active one, with the cube's name in row 1, column
    // 2 and the level's name in row 4, column 4.
    EXPECT_EQ(app->ActiveSheet()->Name(), QStringLiteral("Cube Documentation"));
    EXPECT_EQ(app->Cells(1, 2)->Value().toString(), QStringLiteral("Sales"));
    EXPECT_EQ(app->Cells(4, 4)->Value().toString(), QStringLiteral("Area"));
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());
    // Again: a fresh window; Cancel closes it without output.
    user().onModal(QStringLiteral("frmCubeDocument"), [&](ui::Form& f) {
        ++windows;
        Simulator(f).click(QStringLiteral("btCancel"));
    });
    // The count going from 1 to 2 shows that the command opens the window again after an earlier
    // run closed it. No message box answer is queued for the cancelled run.
    call("documentSelectedCube");
    EXPECT_EQ(windows, 2);
}

// Starts with a cube highlighted, which brings up a message in place of the window, then shows the
// real trail. The text is read inside the modal handler, while the form is still open.
TEST_F(OrganizerTest, TheHighlightedAuditTrailIsShownWholeInItsWindow) {
    const QByteArray trail = "12/12/2026 10:00:00,Sales,Load,1200 rows\r\n12/12/2026 11:00:00,Sales,Commit,3 cells\r\n";
    addItem(QStringLiteral("Load"), kAuditType, trail);
    addItem(QStringLiteral("Sales"), kCubesType, "c");
    open(QStringLiteral("Cubes"));
    highlight(QStringLiteral("Sales"));
    // Not an audit trail: no window, and the person is told what to highlight.
    user().answerMsgBox(ui::vbOK);
    call("showSelectedAuditTrail");
    EXPECT_FALSE(ui::forms(deliverable()).get<frmAudit>().isLoaded());
    // This has to be an ASSERT, because calling last() on an empty list is not allowed and the
    // test must stop first.
    ASSERT_FALSE(user().prompts(ui::PromptKind::MessageBox).isEmpty());
    EXPECT_EQ(user().prompts(ui::PromptKind::MessageBox).last().text,
              QStringLiteral("Highlight an audit trail under Audit Trails to see it.  Each data load and each commit of data "
                             "entry changes leaves one there."));
    clickType(kAuditType);
    highlight(QStringLiteral("Load"));
    QString shown;
    user().onModal(QStringLiteral("frmAudit"), [&](ui::Form& f) {
        shown = Simulator(f).as<ui::RichTextBox>(QStringLiteral("lblAudit"))->text();
        // Checked while the window is still open, so the trail's text must not depend on a
        // temporary file that stays until the window closes.
        EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());
        // A person enlarging the window: Close stays at the corner, the text grows with the window,
        // and the enlarged window still passes the layout check.
        Simulator sim(f);
        auto* close = sim.as<ui::CommandButton>(QStringLiteral("butClose"));
        auto* text = sim.as<ui::RichTextBox>(QStringLiteral("lblAudit"));
        // These are the distances from the button's left and top edges to the inner right and
        // bottom of the form. A button that keeps to the corner leaves both unchanged at the new
        // size.
        const int right = f.scaleWidth() - close->left();
        const int bottom = f.scaleHeight() - close->top();
        const int textWidth = text->width(), textHeight = text->height();
        // The two amounts differ so that a mix-up of width and height would show: the text must
        // gain exactly 1500 across and 900 down.
        sim.resize(f.width() + 1500, f.height() + 900);
        EXPECT_EQ(f.scaleWidth() - close->left(), right);
        EXPECT_EQ(f.scaleHeight() - close->top(), bottom);
        EXPECT_EQ(text->width(), textWidth + 1500);
        EXPECT_EQ(text->height(), textHeight + 900);
        sim.click(QStringLiteral("butClose"));
    });
    call("showSelectedAuditTrail");
    // Line ends are reduced to \n on both sides, since the text box may hand them back in another
    // form. The rest must match in full. The trail is copied first because replace() changes the
    // array it is called on.
    EXPECT_EQ(shown.toUtf8().replace("\r\n", "\n"), QByteArray(trail).replace("\r\n", "\n"));
}

// Follows one open control through three states of Autosave.vtc: absent, valid and damaged. The
// description has to come from the file as it is at each call, since the control is not reopened
// in between.
TEST_F(OrganizerTest, TheLastAutosaveIsDescribedAndRestoredAndAnUnreadableOneCountsAsNone) {
    addItem(QStringLiteral("Q1"), kReports, "r");
    VmAppOrganizerCtrl* o = open(QStringLiteral("Reports"));
    EXPECT_EQ(o->getAutoSaveDescription(), QString());
    // With no autosave on disk, restoring leaves the store without a cube item.
    call("restoreAutoSave");
    EXPECT_TRUE(items(kCubesType).isEmpty());

    auto saved = std::make_shared<Cube>();
    saved->setName(QStringLiteral("Sales"));
    // The description is the cube's name, a space and this text unchanged, giving "Sales
    // 03/03/2001 14:05:09".
    saved->setLastSaved(QStringLiteral("03/03/2001 14:05:09"));
    saved->Save(appFile(QStringLiteral("Autosave.vtc")), false);
    // Called by name through the host form's control, where the other checks use the C++ pointer,
    // so the method must also be reachable by late binding.
    EXPECT_EQ(ui::lateCall(forms.get<frmOrgHost>().organizer, QStringLiteral("getAutoSaveDescription")).toString(),
              QStringLiteral("Sales 03/03/2001 14:05:09"));
    tickItem(QStringLiteral("Q1"));
    call("restoreAutoSave");
    // The restored item gets the fixed name "Last Autosave", not the cube's own name Sales, and
    // its bytes are those of the autosave file.
    EXPECT_EQ(items(kCubesType), QStringList({"Last Autosave"}));
    EXPECT_EQ(itemBytes(QStringLiteral("Last Autosave"), kCubesType), readFile(appFile(QStringLiteral("Autosave.vtc"))));
    EXPECT_EQ(listed(), QStringList({"Q1"}));  // the type shown stays, the checks go

    // Overwrites the valid autosave with bytes that are not a cube. The description must go back
    // to empty, the same answer as when there was no file.
    writeFile(appFile(QStringLiteral("Autosave.vtc")), "damaged");
    EXPECT_EQ(o->getAutoSaveDescription(), QString());
}

}  // namespace
}  // namespace vt::organizer::testing
