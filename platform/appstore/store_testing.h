#pragma once
// Test hooks of the application store: a recorder that sees every call with its arguments (and a
// copy of the content added, for tests whose source file is gone right after), and failures
// injected by operation name. The program installs neither.

#include <QByteArray>
#include <QString>
#include <vector>

namespace vt::storehooks {

struct StoreCall {
    QString operation;  // "createStore", "addItem", "extractItem", "itemCount", ...
    QString store;
    QString name;
    QString file;       // source or target file
    int type = 0;
    int index = 0;
    QByteArray content;  // addItem: the bytes added
};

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

// The recorder in force, or none.
StoreRecorder* currentRecorder();

// The next `times` calls of the operation raise the error number before touching anything (kept
// with the database layer's injected failures).
void injectStoreFailure(const QString& operation, int number, int times = 1);
void clearStoreFailures();
void checkStoreFailure(const QString& operation);

}  // namespace vt::storehooks
