/*
 * Keeps the registered add-ins in one list and takes them from registration through connection to
 * release. The object pointer of an entry is the connection state: connect fills it, disconnect
 * clears it, and the other methods test it. Handlers run through call, which turns an exception
 * into a failure reported to the application, so one add-in cannot stop a loop over the others.
 */
#include "sheet/comaddin.h"

#include "sheet/application.h"
#include "sheet/constants.h"

namespace vt::sheet {

// The pointer leads into entries_, so it holds only until add appends another entry.
ComAddIns::Entry* ComAddIns::find(const QString& progId) {
    for (Entry& e : entries_)
        if (e.progId.compare(progId, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

const ComAddIns::Entry* ComAddIns::find(const QString& progId) const {
    return const_cast<ComAddIns*>(this)->find(progId);
}

void ComAddIns::add(const QString& progId, const QString& description, Factory create) {
    if (Entry* e = find(progId)) {
        // While connected, the entry keeps its description and factory, and the new registration
        // is dropped silently.
        if (e->object) return;
        e->description = description;
        e->create = std::move(create);
        return;
    }
    entries_.push_back({progId, description, std::move(create), nullptr});
}

QStringList ComAddIns::progIds() const {
    QStringList out;
    for (const Entry& e : entries_) out << e.progId;
    return out;
}

QString ComAddIns::description(const QString& progId) const {
    const Entry* e = find(progId);
    return e ? e->description : QString();
}

bool ComAddIns::isConnected(const QString& progId) const {
    const Entry* e = find(progId);
    return e && e->object;
}

std::shared_ptr<ComAddIn> ComAddIns::object(const QString& progId) const {
    const Entry* e = find(progId);
    return e ? e->object : nullptr;
}

// Dereferences e.object without a test, so callers make sure it is set. The handler name only
// labels the reported failure.
bool ComAddIns::call(const Entry& e, const char* handler, const std::function<void(ComAddIn&)>& f) {
    try {
        f(*e.object);
        return true;
    } catch (const std::exception& ex) {
        app_->containFailure(e.progId + QLatin1Char('.') + QString::fromLatin1(handler), QString::fromUtf8(ex.what()));
    } catch (...) {
        app_->containFailure(e.progId + QLatin1Char('.') + QString::fromLatin1(handler), QStringLiteral("unknown failure"));
    }
    return false;
}

bool ComAddIns::connect(const QString& progId, int connectMode) {
    Entry* e = find(progId);
    if (!e || e->object || !e->create) return false;
    // Creation has its own try because call needs an object that already exists.
    try {
        e->object = e->create();
    } catch (const std::exception& ex) {
        app_->containFailure(e->progId + QStringLiteral(" (create)"), QString::fromUtf8(ex.what()));
        e->object.reset();
    }
    // Also reached when the factory returned null without throwing.
    if (!e->object) return false;
    VariantArray custom;
    // The object is already stored here, so isConnected gives true inside OnConnection; a failure
    // takes it back below.
    const bool ok = call(*e, "OnConnection", [&](ComAddIn& a) { a.OnConnection(app_, connectMode, nullptr, custom); });
    if (!ok) e->object.reset();
    return ok;
}

bool ComAddIns::disconnect(const QString& progId, int removeMode) {
    Entry* e = find(progId);
    if (!e || !e->object) return false;
    VariantArray custom;
    // The result is ignored on purpose of release: a handler that throws still loses its
    // connection.
    call(*e, "OnDisconnection", [&](ComAddIn& a) { a.OnDisconnection(removeMode, custom); });
    e->object.reset();
    return true;
}

void ComAddIns::connectAll() {
    // progIds returns a separate list, so an add-in registered from within OnConnection does not
    // disturb the loop and is not connected by it.
    for (const QString& id : progIds()) connect(id, ext_cm_Startup);
}

void ComAddIns::startupComplete() {
    // The copied entries share ownership, so an add-in object outlives its own handler even if
    // that handler disconnects it.
    for (const Entry& e : std::vector<Entry>(entries_))
        if (e.object) {
            VariantArray custom;
            call(e, "OnStartupComplete", [&](ComAddIn& a) { a.OnStartupComplete(custom); });
        }
}

void ComAddIns::beginShutdown() {
    for (const Entry& e : std::vector<Entry>(entries_))
        if (e.object) {
            VariantArray custom;
            call(e, "OnBeginShutdown", [&](ComAddIn& a) { a.OnBeginShutdown(custom); });
        }
}

void ComAddIns::disconnectAll(int removeMode) {
    for (const QString& id : progIds()) disconnect(id, removeMode);
}

}  // namespace vt::sheet
