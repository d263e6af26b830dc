// Helper program of the load tests: a load run as a person runs it, in a program of its own, which
// kills itself the moment the load reaches a point. VT_KILLED_LOAD_FOLDER names the application
// folder (its store, fact database and cube file), VT_KILLED_LOAD_POINT the point ("committed");
// the file route loads the text of VT_KILLED_LOAD_INPUT, or, when there is none, the report route
// loads the report of LoadSteps. A load that ends in any other way fails.

#include "load_steps.h"

#include "import_private.h"
#include "runtime/testing/point_watch.h"

#include <csignal>
#include <unistd.h>

namespace vt::dataimport::test {
namespace {

class KilledLoad : public LoadSteps {
protected:
    void SetUp() override {
        LoadSteps::SetUp();
        appDir = qEnvironmentVariable("VT_KILLED_LOAD_FOLDER");
        storePath = appDir + QStringLiteral("/Vantrel.VTS");
    }
};

TEST_F(KilledLoad, RunsUntilKilled) {
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("VT_KILLED_LOAD_FOLDER"));
    const QString point = qEnvironmentVariable("VT_KILLED_LOAD_POINT");
    testkit::watchPoints([point](const QString& operation, const QString& at) {
        if (operation == QLatin1String("load") && at == point) ::kill(::getpid(), SIGKILL);
    });
    const QByteArray input = qgetenv("VT_KILLED_LOAD_INPUT");
    if (input.isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(toReportLoadStep());
        clickRunReports();
    } else {
        ASSERT_NO_FATAL_FAILURE(toLoadStep(input));
        run();
    }
    ADD_FAILURE() << "the load ended without reaching \"" << point.toStdString() << "\"";
}

}  // namespace
}  // namespace vt::dataimport::test
