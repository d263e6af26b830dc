#include "appstore/testing/store_kit.h"

#include "dao/testing/dao_kit.h"
#include "runtime/error.h"

namespace vt::storehooks {

namespace {
StoreRecorder* g_recorder = nullptr;
const QString kPrefix = QStringLiteral("applicationStore.");

// Records each call while a recorder exists, then raises the failure injected for it.
class TestWatcher : public StoreWatcher {
public:
    void calling(const StoreCall& call) override {
        if (g_recorder) g_recorder->record(call);
        if (const auto number = dao::testhooks::takeInjectedFailure(kPrefix + call.operation))
            raiseError(*number, runtimeErrorText(*number) + QStringLiteral(" (injected)"), QStringLiteral("applicationStore"));
    }
};

StoreWatcher* g_watcher = nullptr;

void watch() {
    static TestWatcher watcher;
    g_watcher = &watcher;
}
}  // namespace

// The watcher of the tests, once a recorder or an injected failure asked for it (store_watch.h).
StoreWatcher* storeWatcher() { return g_watcher; }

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
