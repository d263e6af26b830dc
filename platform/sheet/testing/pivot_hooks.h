#pragma once
// Switches and counts of pivot tables for tests (the test-only library platform_sheet_testing):
// the first use puts a watcher in place that acts on them (setPivotWatcher).

#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace vt::sheet {

struct PivotHooks {
    // Which texts name a member: the unique names the cube reports, or every reference the cube
    // resolves ("&[" key markers, caption paths).
    enum class NameForms { UniqueNames, AnyReference };
    NameForms nameForms = NameForms::UniqueNames;
    // When set, a member name it refuses is refused (narrows the accepted forms further).
    std::function<bool(const QString&)> acceptName;
    // Failures raised instead of the next CreatePivotTable or Format: number and description.
    std::optional<std::pair<int, QString>> failCreatePivotTable, failFormat;
    // Chart.Location embeds the chart in the first worksheet whatever sheet it names.
    bool chartLandsOnFirstWorksheet = false;
    // How often a table opened its cube.
    int cubeOpens = 0;
};
PivotHooks& pivotHooks();
void resetPivotHooks();

}  // namespace vt::sheet
