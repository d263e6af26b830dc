#pragma once
// Test machinery of the application store (the test-only library platform_appstore_testing): a
// recorder that sees every call with its arguments (and a copy of the content added, for tests
// whose source file is gone right after), and failures injected by operation name. Both watch the
// store's calls (store_watch.h).

#include "appstore/store_watch.h"

#include <QString>
#include <vector>

namespace vt::storehooks {

// Records the calls made while it exists.
class StoreRecorder {
public:
    StoreRecorder();
    ~StoreRecorder();
    StoreRecorder(const StoreRecorder&) = delete;
    StoreRecorder& operator=(const StoreRecorder&) = delete;
    const std::vector<StoreCall>& calls() const { return calls_; }
    void record(StoreCall call) { calls_.push_back(std::move(call)); }

private:
    std::vector<StoreCall> calls_;
};

// The next `times` calls of the operation raise the error number before touching anything (kept
// with the database layer's injected failures).
void injectStoreFailure(const QString& operation, int number, int times = 1);
void clearStoreFailures();

}  // namespace vt::storehooks
