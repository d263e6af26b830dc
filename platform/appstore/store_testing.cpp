/*
 * Keeps the one recorder in force and passes injected failures to the database layer's list, under
 * operation names prefixed with the store's own name. checkStoreFailure takes a pending failure
 * from that list and raises it.
 */
#include "appstore/store_testing.h"

#include "dao/dao_testing.h"
#include "runtime/error.h"

namespace vt::storehooks {

namespace {
StoreRecorder* g_recorder = nullptr;
const QString kPrefix = QStringLiteral("applicationStore.");
}  // namespace

StoreRecorder::StoreRecorder() { g_recorder = this; }

StoreRecorder::~StoreRecorder() {
    // A newer recorder stays in force when an older one is destroyed.
    if (g_recorder == this) g_recorder = nullptr;
}

StoreRecorder* currentRecorder() { return g_recorder; }

void injectStoreFailure(const QString& operation, int number, int times) {
    dao::testhooks::injectFailure(kPrefix + operation, number, times);
}

void clearStoreFailures() { dao::testhooks::clearInjectedFailures(); }

void checkStoreFailure(const QString& operation) {
    if (const auto number = dao::testhooks::takeInjectedFailure(kPrefix + operation))
        raiseError(*number, runtimeErrorText(*number) + QStringLiteral(" (injected)"), QStringLiteral("applicationStore"));
}

}  // namespace vt::storehooks
