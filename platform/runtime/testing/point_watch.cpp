/*
 * Hands each named point to the watchers in the order they were added. The hub calls the single
 * Points object, which goes through g_watchers; watchPoints uses the same path with one static
 * watcher whose function it swaps. Points stays in the hub after the last watcher has gone and
 * then returns at once.
 */
#include "runtime/testing/point_watch.h"

#include "runtime/testing/watch_hub.h"

#include <algorithm>
#include <vector>

namespace vt {
namespace {

std::vector<PointWatcher*> g_watchers;

// The point watchers' part of the test programs' watcher.
class Points : public Watcher {
public:
    void passPoint(const char* operation, const QString& point) override {
        if (g_watchers.empty()) return;
        const QString name = QString::fromLatin1(operation);
        // A copy: a watcher may take itself away.
        const std::vector<PointWatcher*> watchers = g_watchers;
        // A watcher removed during this round is still called from the copy, so it must exist
        // until the round ends.
        for (PointWatcher* w : watchers) w->passed(name, point);
    }
};

}  // namespace

void addPointWatcher(PointWatcher* watcher) {
    static Points* points = new Points;  // never destroyed, as the hub
    // Called at each add: the hub ignores a part it already has but puts itself in place again.
    testkit::addWatcher(points);
    if (std::find(g_watchers.begin(), g_watchers.end(), watcher) == g_watchers.end()) g_watchers.push_back(watcher);
}

void removePointWatcher(PointWatcher* watcher) {
    g_watchers.erase(std::remove(g_watchers.begin(), g_watchers.end(), watcher), g_watchers.end());
}

}  // namespace vt

namespace vt::testkit {
namespace {

class FunctionWatcher : public PointWatcher {
public:
    void passed(const QString& operation, const QString& point) override {
        // Empty when an earlier watcher in the same round has cleared the watch.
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
