/*
 * Holds the error trap and the scope guards that build steps run in. StepDatabase and
 * TransactionScope use the same default workspace, so a transaction covers writes to a database
 * opened through StepDatabase.
 */
#include "cubebuild/build_support.h"

#include "cubebuild/cub_file.h"
#include "runtime/trap.h"

namespace vt::makecub {

std::optional<QString> trapStep(const char* procedure, const std::function<void()>& body) {
    std::optional<QString> failure;
    trap({deliverable(), "cubFile.cls"}, procedure, [&] {
        try {
            body();
        } catch (const VtError& e) {
            failure = e.description();
            // Rethrown so that the surrounding trap still reports the error after its text was
            // kept.
            throw;
        } catch (const std::exception&) {
            failure = errorFromCurrentException().description();
            throw;
        }
    });
    return failure;
}

StepDatabase::~StepDatabase() {
    // A destructor may run while another exception unwinds, so a failing close must not throw.
    if (!db_->isClosed()) ignoreErrors([&] { db_->Close(); });
}

dao::Workspace& workspace() { return dao::DBEngine::instance().Workspaces(0); }

TransactionScope::TransactionScope() { workspace().BeginTrans(); }

TransactionScope::~TransactionScope() {
    if (open_) ignoreErrors([] { workspace().Rollback(); });
}

void TransactionScope::commit() {
    open_ = false;
    workspace().CommitTrans();
}

}  // namespace vt::makecub
