#pragma once
// Each operation of the application store tells the tests' watcher of its call, with its
// arguments, before it touches anything (runtime/watcher.h: storeCalling; the program has none);
// the watcher may make the operation fail there by raising an error.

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

}  // namespace vt::storehooks
