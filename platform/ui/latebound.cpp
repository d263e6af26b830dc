/*
 * Reads, writes, calls and connects members of an object found by name at run time, turning
 * Variants into the members' declared types and back. The get, let, call and connect functions
 * first see whether the object is a DynamicObject; if so, its answer is final and the meta-object
 * is not searched. Otherwise findProperty() and findMethods() search the meta-object without
 * regard to case, and invoke() makes the method calls. The functions taking a number look up the
 * name and go the same way. Signals travel back through an EventSink, which runs the handler and
 * copies changed arguments to the sender.
 */
#include "ui/latebound.h"

#include "ui/event.h"
#include "runtime/error.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace vt::ui {
namespace {

constexpr int32_t kWrongArguments = 450;

[[noreturn]] void notSupported() { raiseError(err::NotSupported); }

// A cast across to an unrelated base: null unless the object's class derives from DynamicObject as
// well as QObject.
DynamicObject* dyn(QObject* obj) { return dynamic_cast<DynamicObject*>(obj); }

// The most derived class's property first: a control's own member shadows a base member of the
// same name (VmPropertyEditCtrl's `enabled` over the extender's Enabled).
int findProperty(const QMetaObject* mo, const QString& name) {
    // Qt numbers inherited properties before a class's own, so counting down meets the derived
    // class first.
    for (int i = mo->propertyCount() - 1; i >= 0; --i)
        if (QString::fromLatin1(mo->property(i).name()).compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Returns each match, overloads included, the most derived class first. Slots have a method type
// of their own, so a search for Method does not find them.
QList<QMetaMethod> findMethods(const QMetaObject* mo, const QString& name, QMetaMethod::MethodType type) {
    QList<QMetaMethod> r;
    for (int i = mo->methodCount() - 1; i >= 0; --i) {
        QMetaMethod m = mo->method(i);
        if (m.methodType() != type) continue;
        if (type == QMetaMethod::Method && m.access() != QMetaMethod::Public) continue;
        if (QString::fromLatin1(m.name()).compare(name, Qt::CaseInsensitive) == 0) r.append(m);
    }
    return r;
}

QString classInfo(const QMetaObject* mo, const QString& key) {
    for (int i = 0; i < mo->classInfoCount(); ++i) {
        const QMetaClassInfo ci = mo->classInfo(i);
        if (QString::fromLatin1(ci.name()).compare(key, Qt::CaseInsensitive) == 0) return QString::fromLatin1(ci.value());
    }
    return QString();
}

// Converts the raw argument of a signal to a Variant; pointers are dereferenced.
Variant argFrom(QMetaType t, void* raw) {
    const QByteArray n = t.name();
    if (n.endsWith('*')) {
        // The raw pointer leads to the argument, which is itself a pointer, so it takes two steps
        // to reach the value.
        void* p = *reinterpret_cast<void**>(raw);
        if (!p) return Variant::nothing();
        if (n == "vt::Variant*") return *static_cast<Variant*>(p);
        if (n == "bool*") return Variant(*static_cast<bool*>(p));
        if (n == "int*") return Variant(static_cast<int32_t>(*static_cast<int*>(p)));
        if (n == "short*") return Variant(static_cast<int16_t>(*static_cast<short*>(p)));
        if (n == "double*") return Variant(*static_cast<double*>(p));
        if (n == "QString*") return Variant(*static_cast<QString*>(p));
        if (t.flags() & QMetaType::PointerToQObject) return fromQObject(static_cast<QObject*>(p));
        // A pointer to a type not listed above reaches the handler as nothing instead of raising
        // an error.
        return Variant::nothing();
    }
    return fromQVariant(QVariant(t, raw));
}

// The reverse of argFrom() for by-reference arguments. If a signal has a bool* parameter and the
// handler sets that argument to True, the sender's bool is true when the emit returns. Values and
// object pointers are left as they were.
void argBack(QMetaType t, void* raw, const Variant& v) {
    const QByteArray n = t.name();
    if (!n.endsWith('*') || n == "QObject*" || (t.flags() & QMetaType::PointerToQObject)) return;
    void* p = *reinterpret_cast<void**>(raw);
    if (!p) return;
    if (n == "vt::Variant*") *static_cast<Variant*>(p) = v;
    else if (n == "bool*") *static_cast<bool*>(p) = v.toBool();
    else if (n == "int*") *static_cast<int*>(p) = v.toInt32();
    else if (n == "short*") *static_cast<short*>(p) = v.toInt16();
    else if (n == "double*") *static_cast<double*>(p) = v.toDouble();
    else if (n == "QString*") *static_cast<QString*>(p) = v.toString();
}

// Receives one signal of one object and hands its arguments to a LateHandler.
class EventSink : public QObject {
public:
    // The sink is a child of the sender, so it and the handler live exactly as long as the sender
    // unless deleted sooner.
    EventSink(QObject* sender, QMetaMethod signal, LateHandler h) : QObject(sender), signal_(signal), handler_(std::move(h)) {}
    // The class has no meta-object of its own and answers one hand-numbered method.
    // QObject::qt_metacall() takes off the count of QObject's own methods, so the number
    // lateConnect() connected to arrives here as 0.
    int qt_metacall(QMetaObject::Call call, int id, void** a) override {
        id = QObject::qt_metacall(call, id, a);
        if (id < 0) return id;
        if (call == QMetaObject::InvokeMetaMethod) {
            if (id == 0) deliver(a);
            --id;
        }
        return id;
    }

private:
    void deliver(void** a) {
        QList<Variant> args;
        // Slot a[0] is for the return value, so argument i is found at a[i + 1].
        for (int i = 0; i < signal_.parameterCount(); ++i) args.append(argFrom(signal_.parameterMetaType(i), a[i + 1]));
        {
            DispatchScope scope;
            handler_(args);
        }
        // The handler may have shortened the list; parameters beyond its end keep their values.
        for (int i = 0; i < signal_.parameterCount() && i < args.size(); ++i) argBack(signal_.parameterMetaType(i), a[i + 1], args[i]);
    }
    QMetaMethod signal_;
    LateHandler handler_;
};

// Needs the exact argument count, since defaults are not filled in here. Each argument is
// converted to its declared type before the call, so a failed conversion raises its error without
// the method having run.
Variant invoke(QObject* obj, const QMetaMethod& m, const QList<Variant>& args) {
    if (m.parameterCount() != args.size()) raiseError(kWrongArguments, QStringLiteral("Wrong number of arguments or invalid property assignment"));
    // QGenericArgument keeps only a pointer to the data, so the converted values must stay in this
    // list until the call is over.
    QList<QVariant> holders;
    for (int i = 0; i < args.size(); ++i) holders.append(toQVariant(args[i], m.parameterMetaType(i)));
    QGenericArgument ga[10];
    for (int i = 0; i < holders.size() && i < 10; ++i) ga[i] = QGenericArgument(m.parameterMetaType(i).name(), holders[i].constData());
    QVariant ret;
    QGenericReturnArgument gr;
    if (m.returnMetaType().isValid() && m.returnMetaType().id() != QMetaType::Void) {
        // The result is written straight into this QVariant, so it must already hold a value of
        // the return type. For a void method it stays invalid and an empty Variant is returned.
        ret = QVariant(m.returnMetaType());
        gr = QGenericReturnArgument(m.returnMetaType().name(), ret.data());
    }
    DispatchScope scope;
    if (!m.invoke(obj, Qt::DirectConnection, gr, ga[0], ga[1], ga[2], ga[3], ga[4], ga[5], ga[6], ga[7], ga[8], ga[9]))
        raiseError(kWrongArguments, QStringLiteral("Wrong number of arguments or invalid property assignment"));
    return ret.isValid() ? fromQVariant(ret) : Variant();
}

// Prefers the method with the right argument count. Failing that it gives the first of the name,
// so that invoke() reports a wrong count (450) and not a missing member (438). It returns null
// only if the list is empty; otherwise the result points to the caller's `out`.
const QMetaMethod* pick(const QList<QMetaMethod>& ms, int argc, QMetaMethod& out) {
    for (const auto& m : ms)
        if (m.parameterCount() == argc) {
            out = m;
            return &out;
        }
    if (!ms.isEmpty()) {
        out = ms.first();
        return &out;
    }
    return nullptr;
}

}  // namespace

// The handle does not own the object; it holds a QPointer, so once the object is deleted
// toQObject() gives nullptr.
Variant fromQObject(QObject* o) {
    if (!o) return Variant::nothing();
    return Variant(ObjectRef(std::make_shared<QObjectHandle>(o)));
}

QObject* toQObject(const Variant& v) {
    if (v.isNothing() || v.isEmpty()) return nullptr;
    auto h = v.objectAs<QObjectHandle>();
    if (!h) raiseError(err::TypeMismatch);
    return h->object;
}

Variant fromQVariant(const QVariant& v) {
    if (!v.isValid()) return Variant();
    const QMetaType t = v.metaType();
    // Tested before the switch, because the id of a registered type such as Variant is not a
    // compile-time constant.
    if (t == QMetaType::fromType<Variant>()) return v.value<Variant>();
    switch (t.id()) {
    case QMetaType::QString: return Variant(v.toString());
    case QMetaType::Bool: return Variant(v.toBool());
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar: return Variant(static_cast<int16_t>(v.toInt()));
    case QMetaType::Int:
    case QMetaType::UInt: return Variant(static_cast<int32_t>(v.toInt()));
    // Whole numbers wider than 32 bits travel as Double, exact up to 2^53: 9007199254740993
    // arrives as 9007199254740992.
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return Variant(v.toDouble());
    case QMetaType::Void: return Variant();
    default: break;
    }
    if (t.flags() & QMetaType::PointerToQObject) return fromQObject(v.value<QObject*>());
    // Other types that Qt can turn into text, such as QUrl, arrive as that text.
    if (v.canConvert<QString>()) return Variant(v.toString());
    raiseError(err::TypeMismatch);
}

// Accepts fewer types than fromQVariant() does: a qint64 property can be read, but writing it
// raises a type mismatch.
QVariant toQVariant(const Variant& v, QMetaType target) {
    if (target == QMetaType::fromType<Variant>()) return QVariant::fromValue(v);
    switch (target.id()) {
    case QMetaType::QString: return QVariant(v.toString());
    case QMetaType::Bool: return QVariant(v.toBool());
    case QMetaType::Short: return QVariant::fromValue(static_cast<short>(v.toInt16()));
    case QMetaType::Int: return QVariant(static_cast<int>(v.toInt32()));
    case QMetaType::Double: return QVariant(v.toDouble());
    case QMetaType::Float: return QVariant(static_cast<float>(v.toDouble()));
    default: break;
    }
    if (target.flags() & QMetaType::PointerToQObject) {
        // Made with the declared pointer type first and filled afterwards, so that even a null
        // object has the type the member expects.
        QVariant r(target);
        QObject* o = toQObject(v);
        *static_cast<QObject**>(r.data()) = o;
        return r;
    }
    raiseError(err::TypeMismatch);
}

// Without arguments a property is tried before a method; with arguments only methods are
// considered, or dynCall() on a dynamic object.
Variant lateGet(QObject* obj, const QString& name, const QList<Variant>& args) {
    if (!obj) raiseError(err::ObjectNotSet);
    if (auto* d = dyn(obj)) {
        Variant out;
        if (args.isEmpty() && d->dynGet(name, out)) return out;
        // dynCall() may change its arguments, so it gets a copy and the caller's list stays as it
        // was.
        QList<Variant> a = args;
        if (d->dynCall(name, a, out)) return out;
        notSupported();
    }
    const QMetaObject* mo = obj->metaObject();
    if (args.isEmpty()) {
        const int p = findProperty(mo, name);
        if (p >= 0) {
            DispatchScope scope;
            return fromQVariant(mo->property(p).read(obj));
        }
    }
    QMetaMethod m;
    if (pick(findMethods(mo, name, QMetaMethod::Method), static_cast<int>(args.size()), m)) return invoke(obj, m, args);
    notSupported();
}

void lateLet(QObject* obj, const QString& name, const Variant& value) {
    if (!obj) raiseError(err::ObjectNotSet);
    if (auto* d = dyn(obj)) {
        if (d->dynLet(name, value)) return;
        notSupported();
    }
    const QMetaObject* mo = obj->metaObject();
    const int p = findProperty(mo, name);
    if (p >= 0) {
        QMetaProperty prop = mo->property(p);
        // A read-only property ends the search here; a method of the same name is not tried.
        if (!prop.isWritable()) raiseError(383, QStringLiteral("'%1' property is read-only").arg(name));
        DispatchScope scope;
        prop.write(obj, toQVariant(value, prop.metaType()));
        return;
    }
    // A method named like the property with one argument ("setX" style setters are not looked for).
    QMetaMethod m;
    // pick() can fall back to a method with another count, so the count is checked again. A name
    // with only a two-argument method thus ends in error 438, not 450.
    if (pick(findMethods(mo, name, QMetaMethod::Method), 1, m) && m.parameterCount() == 1) {
        invoke(obj, m, {value});
        return;
    }
    notSupported();
}

// The opposite order to lateGet(): a method is tried first, and a property is read only if no
// method has the name and there are no arguments.
Variant lateCall(QObject* obj, const QString& name, const QList<Variant>& args) {
    if (!obj) raiseError(err::ObjectNotSet);
    if (auto* d = dyn(obj)) {
        Variant out;
        QList<Variant> a = args;
        if (d->dynCall(name, a, out)) return out;
        if (args.isEmpty() && d->dynGet(name, out)) return out;
        notSupported();
    }
    const QMetaObject* mo = obj->metaObject();
    QMetaMethod m;
    if (pick(findMethods(mo, name, QMetaMethod::Method), static_cast<int>(args.size()), m)) return invoke(obj, m, args);
    if (args.isEmpty()) {
        const int p = findProperty(mo, name);
        if (p >= 0) return fromQVariant(mo->property(p).read(obj));
    }
    notSupported();
}

// Each call adds another sink, so a handler connected twice runs twice for each signal.
bool lateConnect(QObject* obj, const QString& eventName, LateHandler handler) {
    if (!obj) raiseError(err::ObjectNotSet);
    if (auto* d = dyn(obj)) return d->dynConnect(eventName, std::move(handler));
    const auto sigs = findMethods(obj->metaObject(), eventName, QMetaMethod::Signal);
    if (sigs.isEmpty()) return false;
    const QMetaMethod sig = sigs.first();
    auto* sink = new EventSink(obj, sig, std::move(handler));
    // The target number is the first after QObject's own methods, which the sink sees as 0. The
    // connection must be direct: the argument pointers are valid only during the emit, and changes
    // must be written back before it returns.
    QMetaObject::connect(obj, sig.methodIndex(), sink, QObject::staticMetaObject.methodCount(), Qt::DirectConnection, nullptr);
    return true;
}

QString memberNameOf(QObject* obj, int32_t dispid) {
    if (!obj) raiseError(err::ObjectNotSet);
    if (auto* d = dyn(obj)) {
        const QString n = d->dynNameOf(dispid);
        if (n.isEmpty()) notSupported();
        return n;
    }
    // The hexadecimal key has no leading zeros and shows a negative number as unsigned: 2 becomes
    // "dispid 0x2" and -1 becomes "dispid 0xffffffff". The decimal form, "dispid -1", is tried
    // next.
    const QString hex = QStringLiteral("dispid 0x%1").arg(static_cast<uint32_t>(dispid), 0, 16);
    QString n = classInfo(obj->metaObject(), hex);
    if (n.isEmpty()) n = classInfo(obj->metaObject(), QStringLiteral("dispid %1").arg(dispid));
    if (n.isEmpty()) notSupported();
    return n;
}

QString eventNameOf(QObject* obj, int eventNumber) {
    if (!obj) raiseError(err::ObjectNotSet);
    if (auto* d = dyn(obj)) {
        const QString n = d->dynEventOf(eventNumber);
        if (n.isEmpty()) notSupported();
        return n;
    }
    const QString n = classInfo(obj->metaObject(), QStringLiteral("event %1").arg(eventNumber));
    if (n.isEmpty()) notSupported();
    return n;
}

Variant lateGetId(QObject* obj, int32_t dispid, const QList<Variant>& args) { return lateGet(obj, memberNameOf(obj, dispid), args); }
void lateLetId(QObject* obj, int32_t dispid, const Variant& value) { lateLet(obj, memberNameOf(obj, dispid), value); }
Variant lateCallId(QObject* obj, int32_t dispid, const QList<Variant>& args) { return lateCall(obj, memberNameOf(obj, dispid), args); }
// An unknown number raises error 438, while a known number whose name has no signal returns false
// on a plain Qt object.
bool lateConnectId(QObject* obj, int eventNumber, LateHandler handler) {
    return lateConnect(obj, eventNameOf(obj, eventNumber), std::move(handler));
}

// Looks only at members declared to Qt; a DynamicObject is not asked about names it answers
// itself. A null object gives false, not an error.
bool hasMember(QObject* obj, const QString& name) {
    if (!obj) return false;
    const QMetaObject* mo = obj->metaObject();
    return findProperty(mo, name) >= 0 || !findMethods(mo, name, QMetaMethod::Method).isEmpty() ||
           !findMethods(mo, name, QMetaMethod::Signal).isEmpty();
}

}  // namespace vt::ui
