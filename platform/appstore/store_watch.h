#pragma once
// Each operation of the application store tells the watcher put in place (the program has none)
// of its call, with its arguments, before it touches anything; the watcher may make the operation
// fail there by raising an error.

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
// Puts a watcher in place (not owned); nullptr: none.
void setStoreWatcher(StoreWatcher* watcher);

}  // namespace vt::storehooks
