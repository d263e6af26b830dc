// The cube model, the cube builder and the cube checker each report a trapped failure on their own
// error report form.

#include "common/frm_error_hand.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/cube_checker.h"
#include "model/cube.h"
#include "model/model_library.h"
#include "ui/form.h"
#include "ui/testing/ui_test.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

class OwnReportForm : public ui::testing::UiTest {};

TEST_F(OwnReportForm, EachLibraryShowsItsOwnReportForm) {
    struct Case {
        const char* library;
        DeliverableContext& (*deliverable)();
    };
    const Case cases[] = {
        {"VtSupport", &model::deliverable},
        {"VtMakeCub", &makecub::deliverable},
        {"VtCubeChecker", &cubechecker::deliverable},
    };
    for (const Case& c : cases) {
        DeliverableContext& d = c.deliverable();
        d.runTrap(VtError(5, QStringLiteral("Invalid procedure call or argument"), QString::fromLatin1(c.library)),
                  "module.cpp", "procedure", nullptr);
        ASSERT_TRUE(ui::forms(d).has<common::frmErrorHand>()) << c.library;
        auto& form = ui::forms(d).get<common::frmErrorHand>();
        EXPECT_TRUE(form.visible()) << c.library;
        EXPECT_EQ(form.VtErrNumber, 5) << c.library;
        EXPECT_EQ(form.VtErrSource, QString::fromLatin1(c.library));
        EXPECT_EQ(d.reporter(), static_cast<ErrorReporter*>(&form)) << c.library;
    }

    // A failure trapped inside the model reaches the model's form.
    auto cube = std::make_shared<Cube>();
    cube->addDimension(nullptr);
    EXPECT_EQ(ui::forms(model::deliverable()).get<common::frmErrorHand>().VtErrNumber, err::ObjectNotSet);
}

}  // namespace
}  // namespace vt
