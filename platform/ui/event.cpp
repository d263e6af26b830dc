#include "ui/event.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>

namespace vt::ui {
namespace {

int g_depth = 0;
QList<QPointer<QObject>> g_pending;
bool g_posted = false;

// Receives the posted request to destroy deferred objects from the event loop.
class Flusher : public QObject {
public:
    static Flusher& instance() {
        static Flusher* f = new Flusher;
        return *f;
    }
    static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 731);
    void post() {
        if (g_posted || !QCoreApplication::instance()) return;
        g_posted = true;
        QCoreApplication::postEvent(this, new QEvent(kType));
    }
    bool event(QEvent* e) override {
        if (e->type() != kType) return QObject::event(e);
        g_posted = false;
        // A nested event loop inside a running dispatch: wait for the dispatch to end.
        if (g_depth == 0) flushDeferred();
        return true;
    }
};

}  // namespace

DispatchScope::DispatchScope() { ++g_depth; }

DispatchScope::~DispatchScope() {
    if (--g_depth == 0 && !g_pending.isEmpty()) Flusher::instance().post();
}

int DispatchScope::depth() { return g_depth; }

void deferDelete(QObject* object) {
    if (!object) return;
    g_pending.append(object);
    if (g_depth == 0) Flusher::instance().post();
}

void flushDeferred() {
    while (!g_pending.isEmpty()) {
        auto batch = g_pending;
        g_pending.clear();
        for (auto& p : batch) delete p.data();
    }
}

int deferredCount() {
    int n = 0;
    for (auto& p : g_pending)
        if (p) ++n;
    return n;
}

}  // namespace vt::ui
