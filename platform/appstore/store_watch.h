#pragma once
// Each operation of the application store tells the watcher of its call, with its arguments,
// before it touches anything; the watcher may make the operation fail there by raising an error.
// The program has no watcher: its storeWatcher() answers none. The tests' library
// (appstore/testing/store_kit.cpp) defines storeWatcher() again, and the linker takes that
// definition for every program that links it; the program's is a weak symbol for that reason.

#include <QByteArray>
#include <QString>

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

class StoreWatcher {
public:
    virtual ~StoreWatcher() = default;
    virtual void calling(const StoreCall& call) = 0;
};

// The watcher in place, or none.
StoreWatcher* storeWatcher();

}  // namespace vt::storehooks
