#pragma once
// The control factory: user control classes by programmatic identifier (ProgID), so that a host
// creates a control whose class it does not link, and can tell when its library is not installed.
//
// A control library registers its makers once; a host creates the control on a form (or a user
// control's surface) by ProgID and reaches it late-bound (latebound.h). ProgIDs compare without
// regard to letter case; an unknown ProgID fails with error 429.
//
// Classes that are not controls (a timer object, a helper class of a library) have a factory of
// their own: the library registers a maker that returns a new object, and a caller creates one by
// ProgID, holds it as long as it needs it and reaches it late-bound:
//
//   vt::ui::registerClassProgId("VtQuillfoldDLL.VtQuillfoldD", [] { return std::make_shared<VtQuillfoldD>(); });
//   std::shared_ptr<QObject> timer = vt::ui::createObject("VtQuillfoldDLL.VtQuillfoldD");  // 429 when unknown
//   vt::ui::lateConnect(timer.get(), "timeUp", [](QList<vt::Variant>&) { ... });
//   vt::ui::lateCall(timer.get(), "start");

#include "ui/control.h"
#include "ui/form.h"
#include "ui/units.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace vt::ui {

// Makes one control on a host: name, place, container (nullptr: the host itself), array index.
using ControlMaker =
    std::function<Control*(ControlHost& host, const QString& name, Geom g, ControlBase* container, int index)>;

void registerProgId(const QString& progId, ControlMaker make);
void unregisterProgId(const QString& progId);
bool isProgIdRegistered(const QString& progId);
QStringList registeredProgIds();

// Creates a control of the class registered under progId; error 429 when none is registered.
Control* createControl(ControlHost& host, const QString& progId, const QString& name, Geom g = {},
                       ControlBase* container = nullptr, int index = -1);

// ----- classes that are not controls -----

// Makes one new object of a class.
using ObjectMaker = std::function<std::shared_ptr<QObject>()>;

void registerClassProgId(const QString& progId, ObjectMaker make);
void unregisterClassProgId(const QString& progId);
bool isClassProgIdRegistered(const QString& progId);
QStringList registeredClassProgIds();

// Creates an object of the class registered under progId; error 429 when none is registered (or
// when the maker makes nothing).
std::shared_ptr<QObject> createObject(const QString& progId);

}  // namespace vt::ui
