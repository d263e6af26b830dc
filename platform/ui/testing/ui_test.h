#pragma once
// The fixture of every test that shows forms or prompts: the scripted user with a fresh script and
// record, script failures reported as test failures, a fixed screen (1024 x 768 pixels) with text
// measured in the interface font as the program measures it, empty recorders, activation on the
// spreadsheet window. At the end it checks that every scripted answer was used and destroys the
// windows of unloaded forms.
//
//     class MyFormTest : public vt::ui::testing::UiTest {};
//     TEST_F(MyFormTest, AsksBeforeDeleting) {
//         user().answerMsgBox(vbYes);
//         ...
//         EXPECT_EQ(user().record().at(0).text, "Really delete Q1");
//     }

#include "ui/testing/user.h"

#include <gtest/gtest.h>

namespace vt::ui::testing {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    User& user() { return User::instance(); }
    // Runs pending events (deferred destruction, posted work) as the event loop would.
    static void pumpEvents();
};

}  // namespace vt::ui::testing
