/*
 * Lets a test plan one pivot failure and read back what pivot tables did. A watcher writes counts
 * and names into one shared hooks object and raises the failures set there.
 */
#include "sheet/testing/pivot_hooks.h"

#include "runtime/error.h"
#include "runtime/testing/watch_hub.h"

namespace vt::sheet {
namespace {

// The pivot tables' part of the test programs' watcher.
class HooksWatcher : public Watcher {
public:
    explicit HooksWatcher(PivotHooks& hooks) : hooks_(hooks) {}
    void pivotCubeOpened() override { ++hooks_.cubeOpens; }
    void pivotTableCreating() override { raiseIfSet(hooks_.failCreatePivotTable); }
    void pivotFormatting() override { raiseIfSet(hooks_.failFormat); }
    void pivotMemberNamed(const QString& name) override { hooks_.memberNames << name; }

private:
    static void raiseIfSet(std::optional<std::pair<int, QString>>& failure) {
        // The exchange empties the slot before raising, so a planned failure strikes once.
        if (auto f = std::exchange(failure, std::nullopt)) raiseError(f->first, f->second);
    }
    PivotHooks& hooks_;
};

}  // namespace

PivotHooks& pivotHooks() {
    // Never destroyed, as the hub.
    static PivotHooks* hooks = new PivotHooks;
    static HooksWatcher* watcher = new HooksWatcher(*hooks);
    testkit::addWatcher(watcher);
    return *hooks;
}

// Assigns over the one object, so the watcher's reference stays valid.
void resetPivotHooks() { pivotHooks() = PivotHooks{}; }

}  // namespace vt::sheet
