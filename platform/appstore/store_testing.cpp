#include "appstore/store_testing.h"

#include "runtime/error.h"

#include <QHash>

namespace vt::storehooks {

namespace {
StoreRecorder* g_recorder = nullptr;

struct Pending {
    int number = 0;
    int times = 0;
};
QHash<QString, Pending>& pending() {
    static QHash<QString, Pending> table;
    return table;
}
}  // namespace

StoreRecorder::StoreRecorder() { g_recorder = this; }

StoreRecorder::~StoreRecorder() {
    if (g_recorder == this) g_recorder = nullptr;
}

StoreRecorder* currentRecorder() { return g_recorder; }

void injectStoreFailure(const QString& operation, int number, int times) { pending()[operation] = {number, times}; }

void clearStoreFailures() { pending().clear(); }

void checkStoreFailure(const QString& operation) {
    auto& table = pending();
    if (table.isEmpty()) return;
    auto it = table.find(operation);
    if (it == table.end() || it->times <= 0) return;
    const int number = it->number;
    if (--it->times == 0) table.erase(it);
    raiseError(number, runtimeErrorText(number) + QStringLiteral(" (injected)"), QStringLiteral("applicationStore"));
}

}  // namespace vt::storehooks
