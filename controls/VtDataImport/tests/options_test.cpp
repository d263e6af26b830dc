// The load options of the last step and the log viewers.

#include "import_fixture.h"

#include "frm_view_audit.h"
#include "frm_view_error.h"

#include "appstore/application_store.h"
#include "runtime/testing/test_env.h"
#include "ui/controls/basic.h"
#include "ui/controls/lists.h"
#include "ui/controls/richtext.h"
#include "ui/msgbox.h"

#include <QFile>

namespace vt::dataimport::test {
namespace {

// Fixture for the tests of the options page. The small accessors look a control up by name at each
// call, so a test holds no pointer to one between steps.
class OptionsTest : public ImportTest {
protected:
    // Writes the text as sales.csv and walks the wizard through matching to step 7. A failed
    // ASSERT here only leaves this helper, so the calling test would run on and fail at its own
    // checks.
    void toOptions(const QByteArray& text) {
        writeInput("sales.csv", text);
        toMatchPage("sales.csv");
        next();
        ASSERT_EQ(wizard()->step(), 7);
    }
    ui::TextBox* box(const char* name) { return ctl<ui::TextBox>(QString::fromLatin1(name)); }
    ui::CheckBox* check(const char* name) { return ctl<ui::CheckBox>(QString::fromLatin1(name)); }
};

// Two records under a header. The lower-case "product" still pairs with the dimension Product, so
// the match page can be left without making rules by hand.
const QByteArray kSales = "product,Region,Sales\r\nApples,North,3\r\nPears,South,4\r\n";

TEST_F(OptionsTest, AnErrorLogIsNeededWhileErrorsAreIgnored) {
    toOptions(kSales);
    EXPECT_EQ(box("edtErrorLog")->text(), appDir + "/Error.log");
    EXPECT_EQ(ctl<ui::ComboBox>("cmbError")->text(), "Ignore Errors");
    EXPECT_EQ(check("chkErrorLog")->value(), 1);
    EXPECT_EQ(check("chkAuditLog")->value(), 1);
    EXPECT_TRUE(ctl<ui::OptionButton>("radOverwrite")->value());
    EXPECT_FALSE(enabled("butViewAudit"));
    EXPECT_FALSE(enabled("butViewError"));

    // Answers are queued before the action, because the message comes up while the tick is being
    // handled.
    user().answerMsgBox(ui::vbOK);
    sim().tick("chkErrorLog", false);
    EXPECT_EQ(takeMessages(), QStringList({"You must specify an error log file when ignoring errors."}));
    // The refusal has to put the tick back, otherwise errors would be ignored with no log to
    // record them.
    EXPECT_EQ(check("chkErrorLog")->value(), 1);

    // Once errors stop the load the log is optional, so the same untick now goes through and
    // disables the path and its browse button.
    sim().pick("cmbError", "Stop on errors");
    sim().tick("chkErrorLog", false);
    EXPECT_FALSE(box("edtErrorLog")->enabled());
    EXPECT_FALSE(enabled("butBrowse"));
    // Ignoring errors again ticks the box again.
    sim().pick("cmbError", "Ignore Errors");
    EXPECT_EQ(check("chkErrorLog")->value(), 1);
    EXPECT_TRUE(enabled("butBrowse"));

    // The path is never typed.
    sim().type("edtErrorLog", "x");
    // Backspace is tried apart from typing, since an edit that only deletes must leave the path
    // whole too.
    sim().key("edtErrorLog", ui::vbKeyBack);
    EXPECT_EQ(box("edtErrorLog")->text(), appDir + "/Error.log");
}

TEST_F(OptionsTest, TheLogFileIsChosenByBrowsingAndNeverAStoreOrCubeFile) {
    toOptions(kSales);
    const QString current = appDir + "/Error.log";
    // Cancel, the same file, or a name without a three-letter extension keep the old path.
    user().cancelDialog();
    sim().click("butBrowse");
    user().answerFile(current);
    sim().click("butBrowse");
    user().answerFile(appDir + "/noextension");
    sim().click("butBrowse");
    EXPECT_EQ(box("edtErrorLog")->text(), current);
    EXPECT_EQ(user().prompts(ui::PromptKind::OpenFile).at(0).title, "Select error log file...");
    EXPECT_EQ(user().prompts(ui::PromptKind::OpenFile).at(0).filter, "Log files (*.log)|*.log|Text (*.txt)|*.txt");

    // The store file and the cube's files are refused in any letter case; the dialog opens again.
    for (const char* refused : {"/Vantrel.VTS", "/Sales.vtf", "/Sales.CUB", "/other.vtc"}) {
        // One click on Browse uses up all of these: four refused files, each with its message,
        // then loads.log.
        user().answerFile(appDir + QString::fromLatin1(refused));
        user().answerMsgBox(ui::vbOK);
    }
    user().answerFile(appDir + "/loads.log");
    // Drops the record of the three earlier dialogs but keeps the queued answers, which the next
    // click depends on.
    user().clearRecord();
    sim().click("butBrowse");
    EXPECT_EQ(takeMessages(), QStringList(4, "Not a valid file extension. Please select a different one."));
    EXPECT_EQ(box("edtErrorLog")->text(), appDir + "/loads.log");
    EXPECT_EQ(box("edtErrorLog")->toolTipText(), appDir + "/loads.log");
    // The wizard's own value is checked besides the box and its tooltip, so the three cannot drift
    // apart.
    EXPECT_EQ(wizard()->errorLog(), appDir + "/loads.log");
}

TEST_F(OptionsTest, RecordsToProcessStayWithinTheFile) {
    QByteArray text = "product,Region,Sales\r\n";
    for (int i = 0; i < 100; ++i) text += "Apples,North,1\r\n";
    toOptions(text);
    EXPECT_EQ(check("chkProcessAll")->value(), 1);
    // The header line is not counted: 101 lines in the file give 100 records.
    EXPECT_EQ(box("edtRecords")->text(), "100");
    EXPECT_FALSE(box("edtRecords")->enabled());
    sim().tick("chkProcessAll", false);
    EXPECT_TRUE(box("edtRecords")->enabled());
    // Without the letter and the sign the digits make 500, which is more than the 100 records, so
    // the box ends at 100.
    sim().retype("edtRecords", "5a0!0");
    EXPECT_EQ(box("edtRecords")->text(), "100");
    sim().retype("edtRecords", "7");
    sim().paste("edtRecords", "seven");  // pasted text that is not a number leaves the last good value

    // A count of 0 is refused; an accepted one runs the load, after which Finish is allowed.
    sim().retype("edtRecords", "0");
    user().answerMsgBox(ui::vbOK);
    sim().click("butRun");
    EXPECT_EQ(takeMessages(), QStringList({"Invalid entry specified for records to process."}));
    EXPECT_FALSE(enabled("butFinish"));
    sim().retype("edtRecords", "7");
    sim().click("butRun");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_TRUE(enabled("butFinish"));
}

class LogViewerTest : public ImportTest {};

TEST_F(LogViewerTest, ErrorLogShowsItsFileOrSaysItIsGone) {
    auto& viewer = ui::forms(deliverable()).get<frmViewError>();
    // The path stays in the form's field after the form is unloaded; the removal and the second
    // show below rely on that.
    viewer.errorFile = writeInput("Error.log", "line 1: bad value\r\nline 7: unknown member M\u00fcller\r\n");
    viewer.show();
    EXPECT_EQ(viewer.edtError->text(), QStringLiteral("line 1: bad value\r\nline 7: unknown member M\u00fcller\r\n"));
    // Scrolled to the end (the box counts a line break as one position).
    EXPECT_EQ(viewer.edtError->selStart(), QString(viewer.edtError->text()).remove(u'\r').size());
    EXPECT_EQ(viewer.lblPath->caption(), viewer.errorFile);
    EXPECT_EQ(viewer.lblPath->toolTipText(), viewer.errorFile);
    ui::testing::Simulator(viewer).click("butClose");
    EXPECT_FALSE(viewer.isLoaded());

    // With the file gone, the second show must give the message and an empty box, not the text of
    // the first show.
    QFile::remove(viewer.errorFile);
    user().answerMsgBox(ui::vbOK);
    viewer.show();
    EXPECT_EQ(takeMessages(), QStringList({"Could not find the error log : \r\r" + appDir + "/Error.log"}));
    EXPECT_TRUE(viewer.edtError->text().isEmpty());
    viewer.unload();

    // The layout follows the window.
    viewer.errorFile.clear();
    user().answerMsgBox(ui::vbOK);
    viewer.show();
    viewer.resizeClient(6000, 4000);
    const ui::Geom text = viewer.edtError->geometry();
    // The text keeps a margin of 10 on each side, 6000 - 20 = 5980, and leaves 500 below, 4000 -
    // 500 = 3500. The button's top follows at 10 + 3500 + 50 = 3560.
    EXPECT_EQ(QList<int>({text.left, text.top, text.width, text.height}), QList<int>({10, 10, 5980, 3500}));
    EXPECT_EQ(viewer.butClose->top(), 3560);
    EXPECT_EQ(viewer.butClose->left(), 5980 - viewer.butClose->width() - 50);
    EXPECT_EQ(viewer.lblPath->top(), 3660);
    takeMessages();
}

TEST_F(LogViewerTest, AuditTrailComesFromTheStore) {
    const QString source = writeInput("audit.txt", "Loaded 2 records into Sales\r\n");
    applicationStore().addItem(storePath, "Sun Dec 13 2026 10.00.00", source, 10);
    auto& viewer = ui::forms(deliverable()).get<frmViewAudit>();
    viewer.SelectedApp = storePath;
    // Must equal the name the item was stored under, as the viewer finds the trail by store path
    // and item name.
    viewer.AuditFile = "Sun Dec 13 2026 10.00.00";
    // Shown twice because closing only hides this form: the second pass runs on a form that is
    // still loaded.
    for (int shown = 0; shown < 2; ++shown) {
        // Registered before ShowForm, which is modal: the handler makes the checks while the form
        // is up and must then close it.
        user().onModal("frmViewAudit", [](ui::Form& f) {
            EXPECT_EQ(static_cast<frmViewAudit&>(f).edtAudit->text(), "Loaded 2 records into Sales\r\n");
            ui::testing::Simulator(f).click("butClose");
        });
        viewer.ShowForm();
        EXPECT_TRUE(viewer.isLoaded());
    }
    // An item that is not there shows an empty text.
    viewer.AuditFile = "missing";
    user().onModal("frmViewAudit", [](ui::Form& f) {
        EXPECT_TRUE(static_cast<frmViewAudit&>(f).edtAudit->text().isEmpty());
        f.hide();
    });
    viewer.ShowForm();
    // Checked last, so it covers both showings and the missing item as well.
    EXPECT_TRUE(testkit::leftoverTempFiles().isEmpty());
}

}  // namespace
}  // namespace vt::dataimport::test
