// The data entry sheet support's entry points, as far as the add-in's event handling needs them
// before the support itself exists.

#include "addin/data_entry.h"

#include "addin/menus.h"
#include "addin/shell_context.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"

namespace vt::vtmain {

DataEntryState& dataEntry() { return deliverable().singleton<DataEntryState>(); }

void dataValueChanged(const sheet::RangeRef&) {}

void sheetDoubleClicked(const sheet::RangeRef&) {}

void Menus::createDataEntryMenu() {}

bool Menus::removeDataEntryMenu() {
    return trapResult<bool>({deliverable(), "Menus.cls"}, "Public Function removeDataEntryMenu() As Boolean", [&](bool& ended) {
        ended = true;
        ignoreErrors([&] { xlApp->CommandBars()->Item(QStringLiteral("Data Entry"))->Delete(); });
        DataEntryState& de = dataEntry();
        if (!de.deDetailsSheet) return;
        // Closing the data entry connection (no changes can be pending without the support).
        de.deSheet = de.deDetailsSheet = de.deHiddenSheet = de.deCoordinatesSheet = de.deIfSheet = de.deCopySheet = nullptr;
        de.deActive = false;
        de.deCommand = nullptr;
    });
}

}  // namespace vt::vtmain
