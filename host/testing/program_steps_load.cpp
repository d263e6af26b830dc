// The data loading steps of ProgramSteps: the load wizard's file and report routes, and a saved
// profile run again.

#include "host/testing/program_steps.h"

#include "addin/frm_data_loading_profile.h"
#include "controls/VtDataImport/data_import.h"
#include "controls/VtDataImport/frm_data_range.h"
#include "host/sheetview.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"
#include "ui/controls/listview.h"
#include "ui/form.h"
#include "ui/msgbox.h"
#include "ui/testing/realinput.h"
#include "ui/testing/simulator.h"

namespace vt::host::test {

using ui::testing::Simulator;

void ProgramSteps::newFileLoadProfile(const QString& folderName, const QString& file, const QString& profile) {
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
    ASSERT_TRUE(loadForm().visible());
    picture(QStringLiteral("load-welcome"));
    {
        Simulator wizard(loadForm());
        wizard.click(QStringLiteral("butNext"));
        // The wizard counts 6 steps until a route is chosen; with the file route it counts 7, as
        // the caption checked after the next click shows.
        EXPECT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step 2 of 6)"));
        picture(QStringLiteral("load-cube"));
        wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
        wizard.choose(QStringLiteral("optnFromFile"));
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(newMessages(), QStringList());
        // Fatal, because loadFileFromInputPage works on the controls of this page and does not
        // check that it is shown.
        ASSERT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step 3 of 7)"));
    }
    ASSERT_NO_FATAL_FAILURE(loadFileFromInputPage(folderName, file));
    picture(QStringLiteral("loaded-first"));
    // The answers are used in the order the wizard asks: Yes to saving, the profile's name, OK to
    // the notice. The list checked below has two entries for these three answers, as the input box
    // is not among the messages.
    user().answerMsgBox(ui::vbYes);
    user().answerInputBox(profile);
    user().answerMsgBox(ui::vbOK);
    Simulator(loadForm()).click(QStringLiteral("butFinish"));
    EXPECT_FALSE(loadForm().isLoaded());
    EXPECT_EQ(newMessages(), QStringList({QStringLiteral("Warning: Do you want to save the wizard information in a profile?"),
                                          QStringLiteral("Information: Profile '%1' has been saved.").arg(profile)}));
}

// Starts with the wizard on step 3 and leaves it open on step 7 after the run, so that the caller
// decides how to finish.
void ProgramSteps::loadFileFromInputPage(const QString& folderName, const QString& file) {
    Simulator wizard(loadForm());
    // The page opens on the application folder; the files' folder is inside it.
    wizard.openFolder(QStringLiteral("DirInput"), folderName);
    wizard.pick(QStringLiteral("FileInput"), file);
    picture(QStringLiteral("load-file"));
    // Four clicks lead from step 3 to step 7, where the run button is used; each caption is
    // checked, so a page that refuses to go on is named by its step.
    for (int step = 4; step <= 7; ++step) {
        wizard.click(QStringLiteral("butNext"));
        EXPECT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step %1 of 7)").arg(step));
        if (step == 6) picture(QStringLiteral("load-rules"));
    }
    EXPECT_EQ(newMessages(), QStringList());
    wizard.click(QStringLiteral("butRun"));
    EXPECT_EQ(newMessages(), QStringList());
}

void ProgramSteps::loadWithProfileAgain(const QString& profile) {
    // The list must equal this one name, so the store may hold no other profile when the step is
    // taken.
    EXPECT_EQ(openFromStore({"Va&ntrel", "&Open", "Data &Loading Profile"}, true), QStringList{profile});
    ASSERT_TRUE(loadForm().visible());
    EXPECT_EQ(loadForm().caption(), QStringLiteral("Data Load Wizard (Step 7 of 7)"));
    picture(QStringLiteral("profile-opened"));
    // No folder or file is chosen here: the run relies on what the profile has stored.
    Simulator(loadForm()).click(QStringLiteral("butRun"));
    EXPECT_EQ(newMessages(), QStringList());
    ASSERT_TRUE(loadForm().visible());
    picture(QStringLiteral("loaded-second"));
    // Save Loading Profile under the same name, and OK: the wizard stays in front of the sheet.
    user().answerInputBox(profile);
    // After the name, Yes answers the question about overwriting and OK the notice that the
    // profile was saved; the order has to match the messages checked below.
    user().answerMsgBox(ui::vbYes);
    user().answerMsgBox(ui::vbOK);
    Simulator(loadForm()).click(QStringLiteral("butSave"));
    EXPECT_EQ(newMessages(),
              QStringList({QStringLiteral("Overwrite profile: The profile '%1' already exists. Do you want to overwrite?").arg(profile),
                           QStringLiteral("Information: Profile '%1' has been saved.").arg(profile)}));
    ASSERT_TRUE(loadForm().visible());
    picture(QStringLiteral("profile-saved-again"));
    Simulator(loadForm()).click(QStringLiteral("butFinish"));
    EXPECT_FALSE(loadForm().isLoaded());
    // Finish asks nothing here, unlike in newFileLoadProfile, where it offers to save the wizard's
    // information.
    EXPECT_EQ(newMessages(), QStringList());
}

// The sheet with the report must be active before the call, since the wizard proposes its range
// from there.
void ProgramSteps::loadReportAddingMember(const QString& range, const QString& dimension, const QString& member) {
    ASSERT_TRUE(clickMenu({"Va&ntrel", "&New", "Data &Loading Profile"}));
    ASSERT_TRUE(loadForm().visible());
    Simulator wizard(loadForm());
    wizard.click(QStringLiteral("butNext"));
    wizard.clickItem(QStringLiteral("VmStoreLoadCtrl1.lstStore"), QStringLiteral("#1"));
    wizard.choose(QStringLiteral("optnFromReport"));
    wizard.click(QStringLiteral("butNext"));
    EXPECT_EQ(newMessages(), QStringList());
    EXPECT_EQ(wizard.as<ui::TextBox>(QStringLiteral("txtReportRange"))->text(), range);
    picture(QStringLiteral("report-range"));
    wizard.click(QStringLiteral("butNext"));
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("report-defaults"));
    wizard.click(QStringLiteral("butNext"));
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("report-analysed"));
    // The analysis leaves a sheet named Report Data active, and the cell is picked on that sheet,
    // not on the original report.
    const auto analysed = std::dynamic_pointer_cast<sheet::Worksheet>(app->ActiveSheet());
    ASSERT_NE(analysed, nullptr);
    EXPECT_EQ(analysed->Name(), QStringLiteral("Report Data"));
    // Holds (column, row). Sheet cells count from 1, so the null point (0, 0) can stand for not
    // found.
    QPoint named;
    // Only A1:E10 is searched, and the text must match exactly, without trimming. The loops do not
    // stop at a match, so the last of several cells with the name is the one picked.
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 5; ++c)
            if (analysed->Cells(r, c)->Value().toString() == member) named = QPoint(c, r);
    ASSERT_FALSE(named.isNull());
    auto& picker = ui::forms(dataimport::deliverable()).get<dataimport::frmDataRange>();
    wizard.click(QStringLiteral("cmdAddMembers"));
    ASSERT_TRUE(picker.visible());
    // The picker is open but not modal, which lets the click reach the sheet behind it; cellPoint
    // takes the row first, hence y before x.
    ui::input::click(host->grid()->viewport(), cellPoint(named.y(), named.x()));
    pumpEvents();
    picture(QStringLiteral("report-cell-picked"));  // the picker stays in front of the sheet
    QStringList toCreate;
    // Set before the picker's OK, which brings up this dialog. The handler only collects the rows,
    // and they are compared after the click has returned.
    user().onModal(QStringLiteral("frmNewMembers"), [&](ui::Form& f) {
        Simulator dialog(f);
        auto* rows = dialog.as<ui::ListView>(QStringLiteral("lstVwNewMembers"));
        for (int i = 1; i <= rows->listItems().count(); ++i)
            toCreate << rows->listItems().item(i)->text() + u'|' + rows->listItems().item(i)->subItem(1);
        picture(QStringLiteral("report-new-members"));
        dialog.click(QStringLiteral("cmdOk"));
    });
    Simulator(picker).click(QStringLiteral("butOK"));
    EXPECT_FALSE(picker.visible());
    // One row is expected, written as dimension and member: Region and Asia give Region|Asia. A
    // second proposed member would fail here.
    EXPECT_EQ(toCreate, QStringList{dimension + u'|' + member});
    EXPECT_EQ(newMessages(), QStringList());
    wizard.click(QStringLiteral("butNext"));
    EXPECT_EQ(newMessages(), QStringList());
    wizard.click(QStringLiteral("butRunReports"));
    EXPECT_EQ(newMessages(), QStringList());
    picture(QStringLiteral("report-loaded"));
    // On this route Finish is expected to close the wizard without offering to save a profile.
    wizard.click(QStringLiteral("butFinish"));
    EXPECT_FALSE(loadForm().isLoaded());
    EXPECT_EQ(newMessages(), QStringList());
}

}  // namespace vt::host::test
