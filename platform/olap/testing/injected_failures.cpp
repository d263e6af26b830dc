/*
 * Holds failures by operation name and raises each one when running code passes the point of that
 * name. Injecting fills the shared table, the point watcher takes entries out as it raises them,
 * and clearing drops those not yet met.
 */
#include "olap/testing/injected_failures.h"

#include "olap/olap_error.h"
#include "runtime/error.h"
#include "runtime/testing/point_watch.h"

#include <QHash>

namespace vt::olap {
namespace {

struct InjectedFailure {
    int32_t number;
    QString description;
};

QHash<QString, InjectedFailure>& injected() {
    static QHash<QString, InjectedFailure> failures;
    return failures;
}

// Raises the failure injected for an operation as it passes its point (once).
class Injector : public PointWatcher {
public:
    void passed(const QString& operation, const QString& point) override {
        if (operation != QLatin1String("olap")) return;
        auto it = injected().find(point);
        if (it == injected().end()) return;
        // The copy is needed because erase invalidates the iterator. Erasing before raising makes
        // the next pass of the same point go through.
        const InjectedFailure f = *it;
        injected().erase(it);
        raiseError(f.number, f.description, olapErrorSource());
    }
};

}  // namespace

void injectFailure(const QString& operation, int32_t number, const QString& description) {
    static Injector injector;
    addPointWatcher(&injector);
    injected().insert(operation, InjectedFailure{number, description});
}

void clearInjectedFailures() { injected().clear(); }

}  // namespace vt::olap
