#pragma once
// The control factory: user control classes by programmatic identifier (ProgID), so that a host
// creates a control whose class it does not link, and can tell when its library is not installed.
//
// A control library registers its makers once; a host creates the control on a form (or a user
// control's surface) by ProgID and reaches it late-bound (latebound.h). ProgIDs compare without
// regard to letter case; an unknown ProgID fails with error 429.

#include "ui/control.h"
#include "ui/form.h"
#include "ui/units.h"

#include <QString>
#include <QStringList>
#include <functional>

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

}  // namespace vt::ui
