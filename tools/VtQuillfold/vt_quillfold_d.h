#pragma once
// VtQuillfoldD: turns a call into a deferred callback for the report add-in. After start() the
// object raises timeUp from the event loop on the next tick of a one-millisecond timer, that is
// after the caller's current work has returned; ok() raises it at once.
//
// The objects of the library share one hidden form (Form1) with the timer: creating an object loads
// it, releasing any object unloads it, and the tick calls back the object that called start() last.
//
//   auto timer = vt::quillfold::createVtQuillfoldD();
//   QObject::connect(timer.get(), &vt::quillfold::VtQuillfoldD::timeUp, [] { refreshReport(); });
//   timer->start();
//
// A program registers the class once (vt::quillfold::registerClasses()); a caller that does not
// link the library creates it by its ProgID through the ui layer's factory (ui/factory.h).

#include "runtime/deliverable.h"

#include <QObject>
#include <QString>
#include <memory>

namespace vt::quillfold {

DeliverableContext& deliverable();

// The name the class is registered under.
inline const QString kProgId = QStringLiteral("VtQuillfoldDLL.VtQuillfoldD");

class VtQuillfoldD : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VtQuillfoldDLL.VtQuillfoldD")
    Q_CLASSINFO("event 1", "timeUp")
public:
    VtQuillfoldD();
    ~VtQuillfoldD() override;

    // Raises timeUp at once.
    Q_INVOKABLE void ok();
    // Hands this object to Form1 and enables its timer: timeUp follows on the next tick.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void timeUp();
};

std::unique_ptr<VtQuillfoldD> createVtQuillfoldD();

// Registers VtQuillfoldD under its ProgID with the factory of classes. Calling it again does no harm.
void registerClasses();

}  // namespace vt::quillfold
