// The spreadsheet's questions answered by the ui layer's scripted user.

#include "sheet/sheet.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/ui/user_prompts.h"
#include "runtime/testing/test_env.h"
#include "ui/testing/user.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vt::sheet::testing {

// The scripted user is one shared instance, so it is reset before and after; otherwise answers and
// records would carry over between tests.
TEST(UserPromptsTest, SaveQuestionAndSaveAsDialogGoThroughTheScriptedUser) {
    auto& user = ui::User::instance();
    user.reset();
    const QString folder = vt::testkit::freshFolder("userprompts");
    ApplicationOptions options;
    options.settingsFile = folder + "/sheethost.json";
    auto app = Application::create(options);
    app->setPrompts(&userPrompts());
    auto files = std::make_shared<DumpFileFormat>();
    app->setFileFormat(files);
    auto wb = app->Workbooks()->Add();
    std::static_pointer_cast<Worksheet>(wb->Worksheets()->Item(1))->Range("A1")->setValue(1);

    // Queued first, because Show() takes its answer from the script while it runs.
    user.answerFile(folder + "/answer.xls");
    EXPECT_TRUE(app->Dialogs(xlDialogSaveAs)->Show());
    EXPECT_TRUE(QFile::exists(folder + "/answer.xls"));
    std::static_pointer_cast<Worksheet>(wb->Worksheets()->Item(1))->Range("A1")->setValue(2);
    // The new value in A1 makes the workbook unsaved again, so Close has a reason to ask.
    user.answerMsgBox(vbNo);
    wb->Close();
    EXPECT_FALSE(wb->alive());
    ASSERT_EQ(user.record().size(), 2);
    EXPECT_EQ(user.record()[0].kind, ui::PromptKind::SaveFile);
    // The dialog proposes the bare workbook name, with neither folder nor extension.
    EXPECT_EQ(user.record()[0].fileName, QStringLiteral("Book1"));
    EXPECT_EQ(user.record()[1].text, QStringLiteral("Do you want to save the changes you made to 'answer.xls'?"));
    EXPECT_EQ(user.record()[1].style, vbYesNoCancel | vbExclamation);
    // One write in total: the Save As. Answering No closed the workbook and dropped the value 2.
    EXPECT_EQ(files->written.size(), 1);
    EXPECT_TRUE(user.failures().isEmpty());
    user.reset();
}

}  // namespace vt::sheet::testing
