#pragma once
// Injected failures and counts of pivot tables for tests (the test-only library
// platform_sheet_testing): the first use adds a part to the test programs' watcher that acts on
// them (runtime/testing/watch_hub.h).

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace vt::sheet {

struct PivotHooks {
    // Failures raised instead of the next CreatePivotTable or Format: number and description.
    std::optional<std::pair<int, QString>> failCreatePivotTable, failFormat;
    // How often a table opened its cube.
    int cubeOpens = 0;
    // Every text given as a member name of a pivot field, in order, taken or refused.
    QStringList memberNames;
};
PivotHooks& pivotHooks();
void resetPivotHooks();

}  // namespace vt::sheet
