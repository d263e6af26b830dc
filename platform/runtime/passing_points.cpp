#include "runtime/passing_points.h"

#include <algorithm>
#include <vector>

namespace vt {
namespace {
std::vector<PointWatcher*> g_watchers;
}

void passPoint(const char* operation, const QString& point) {
    if (g_watchers.empty()) return;
    const QString name = QString::fromLatin1(operation);
    // A copy: a watcher may take itself away.
    const std::vector<PointWatcher*> watchers = g_watchers;
    for (PointWatcher* w : watchers) w->passed(name, point);
}

void addPointWatcher(PointWatcher* watcher) {
    if (std::find(g_watchers.begin(), g_watchers.end(), watcher) == g_watchers.end()) g_watchers.push_back(watcher);
}

void removePointWatcher(PointWatcher* watcher) {
    g_watchers.erase(std::remove(g_watchers.begin(), g_watchers.end(), watcher), g_watchers.end());
}

}  // namespace vt
