#pragma once
// Late-bound calls between a host and a hosted control, through Qt's meta-object system.
//
// Properties are Q_PROPERTYs, methods Q_INVOKABLEs, events Qt signals. Arguments and results are
// Variants, converted to and from the member's declared types (QString, int, short, bool, double,
// vt::Variant, QObject pointers; a vt::Variant property or parameter carries model objects).
// A member the object does not have fails with error 438; a wrong argument count with 450.
//
// Dispatch numbers: a class declares its table with Q_CLASSINFO("dispid 0x68030002", "theWizard")
// and its event numbers with Q_CLASSINFO("event 1", "wizardResult"); calls by number look the
// name up there.
//
// Test doubles and other dynamic objects implement DynamicObject instead of declaring members.

#include "runtime/variant.h"

#include <QList>
#include <QMetaObject>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

Q_DECLARE_METATYPE(vt::Variant)

namespace vt::ui {

// A Qt object held by a Variant (a control passed late-bound).
class QObjectHandle : public Object {
public:
    explicit QObjectHandle(QObject* o) : object(o) {}
    QPointer<QObject> object;
};
Variant fromQObject(QObject* o);
QObject* toQObject(const Variant& v);  // nullptr for nothing; error 13 for a non-object

// Conversions between Variant and QVariant.
Variant fromQVariant(const QVariant& v);
QVariant toQVariant(const Variant& v, QMetaType target);

// Handler of a late-bound event: the arguments in order; by-reference ones may be changed.
using LateHandler = std::function<void(QList<Variant>& args)>;

// An object that answers late-bound calls itself.
class DynamicObject {
public:
    virtual ~DynamicObject() = default;
    virtual bool dynGet(const QString& name, Variant& out) = 0;
    virtual bool dynLet(const QString& name, const Variant& value) = 0;
    virtual bool dynCall(const QString& name, QList<Variant>& args, Variant& out) = 0;
    virtual bool dynConnect(const QString& eventName, LateHandler handler) = 0;
    // Dispatch numbers of members and events (0 / "" when unknown).
    virtual QString dynNameOf(int32_t dispid) { return QString(); }
    virtual QString dynEventOf(int eventNumber) { return QString(); }
};

Variant lateGet(QObject* obj, const QString& name, const QList<Variant>& args = {});
void lateLet(QObject* obj, const QString& name, const Variant& value);
// Property set by reference (an object); the same as lateLet for Qt properties.
inline void lateSet(QObject* obj, const QString& name, const Variant& value) { lateLet(obj, name, value); }
Variant lateCall(QObject* obj, const QString& name, const QList<Variant>& args = {});
// Connects a handler to an event (signal) by name. Returns false when there is no such event.
bool lateConnect(QObject* obj, const QString& eventName, LateHandler handler);

// By dispatch number.
QString memberNameOf(QObject* obj, int32_t dispid);  // error 438 when unknown
QString eventNameOf(QObject* obj, int eventNumber);  // error 438 when unknown
Variant lateGetId(QObject* obj, int32_t dispid, const QList<Variant>& args = {});
void lateLetId(QObject* obj, int32_t dispid, const Variant& value);
Variant lateCallId(QObject* obj, int32_t dispid, const QList<Variant>& args = {});
bool lateConnectId(QObject* obj, int eventNumber, LateHandler handler);

// Whether the object has a member of that name (property, method or event).
bool hasMember(QObject* obj, const QString& name);

}  // namespace vt::ui
