#include "runtime/testing/point_watch.h"

#include "runtime/passing_points.h"

namespace vt::testkit {
namespace {

class FunctionWatcher : public PointWatcher {
public:
    void passed(const QString& operation, const QString& point) override {
        if (f) f(operation, point);
    }
    std::function<void(const QString&, const QString&)> f;
};

FunctionWatcher g_watcher;

}  // namespace

void watchPoints(std::function<void(const QString& operation, const QString& point)> f) {
    g_watcher.f = std::move(f);
    if (g_watcher.f)
        addPointWatcher(&g_watcher);
    else
        removePointWatcher(&g_watcher);
}

}  // namespace vt::testkit
