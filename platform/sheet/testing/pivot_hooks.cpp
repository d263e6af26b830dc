#include "sheet/testing/pivot_hooks.h"

#include "runtime/error.h"
#include "sheet/pivot.h"

namespace vt::sheet {
namespace {

class HooksWatcher : public PivotWatcher {
public:
    explicit HooksWatcher(PivotHooks& hooks) : hooks_(hooks) {}
    void cubeOpened() override { ++hooks_.cubeOpens; }
    void creatingTable() override { raiseIfSet(hooks_.failCreatePivotTable); }
    void formatting() override { raiseIfSet(hooks_.failFormat); }
    bool namesByAnyReference() const override { return hooks_.nameForms == PivotHooks::NameForms::AnyReference; }
    bool acceptsName(const QString& name) const override { return !hooks_.acceptName || hooks_.acceptName(name); }
    bool chartOnFirstWorksheet() const override { return hooks_.chartLandsOnFirstWorksheet; }

private:
    static void raiseIfSet(std::optional<std::pair<int, QString>>& failure) {
        if (auto f = std::exchange(failure, std::nullopt)) raiseError(f->first, f->second);
    }
    PivotHooks& hooks_;
};

PivotWatcher* g_watcher = nullptr;

}  // namespace

PivotHooks& pivotHooks() {
    static PivotHooks hooks;
    static HooksWatcher watcher(hooks);
    g_watcher = &watcher;
    return hooks;
}

// The watcher of the tests, once they asked for the hooks (pivot.h).
PivotWatcher* pivotWatcher() { return g_watcher; }

void resetPivotHooks() { pivotHooks() = PivotHooks{}; }

}  // namespace vt::sheet
