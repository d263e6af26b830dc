#include "appstore/testing/store_kit.h"

#include "dao/testing/dao_kit.h"
#include "runtime/error.h"
#include "runtime/testing/watch_hub.h"

namespace vt::storehooks {

namespace {
StoreRecorder* g_recorder = nullptr;
const QString kPrefix = QStringLiteral("applicationStore.");

// The store's part of the test programs' watcher: records each call while a recorder exists, then
// raises the failure injected for it.
class Calls : public Watcher {
public:
    void storeCalling(const StoreCall& call) override {
        if (g_recorder) g_recorder->record(call);
        if (const auto number = dao::testhooks::takeInjectedFailure(kPrefix + call.operation))
            raiseError(*number, runtimeErrorText(*number) + QStringLiteral(" (injected)"), QStringLiteral("applicationStore"));
    }
};

// From the first recorder or injected failure on.
void watch() {
    static Calls* calls = new Calls;  // never destroyed, as the hub
    testkit::addWatcher(calls);
}
}  // namespace

StoreRecorder::StoreRecorder() {
    watch();
    g_recorder = this;
}

StoreRecorder::~StoreRecorder() {
    if (g_recorder == this) g_recorder = nullptr;
}

void injectStoreFailure(const QString& operation, int number, int times) {
    watch();
    dao::testhooks::injectFailure(kPrefix + operation, number, times);
}

void clearStoreFailures() { dao::testhooks::clearInjectedFailures(); }

}  // namespace vt::storehooks
