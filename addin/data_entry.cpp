// The data entry sheet support's entry points and the stand-in used until the support is built.

#include "addin/data_entry.h"

#include "addin/menus.h"
#include "addin/shell_context.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"

namespace vt::vtmain {

namespace {

constexpr const char* kModule = "Menus.cls";

struct SupportSlot {
    std::shared_ptr<DataEntrySupport> installed;
    DataEntrySupport standIn;
};

SupportSlot& slot() { return deliverable().singleton<SupportSlot>(); }

}  // namespace

DataEntryState& dataEntry() { return deliverable().singleton<DataEntryState>(); }

DataEntrySupport& dataEntrySupport() {
    SupportSlot& s = slot();
    return s.installed ? *s.installed : s.standIn;
}

void setDataEntrySupport(std::shared_ptr<DataEntrySupport> support) { slot().installed = std::move(support); }

void DataEntrySupport::createDataEntryMenu(Menus&) { dataEntry().deActive = true; }

bool DataEntrySupport::removeDataEntryMenu(Menus& menus) {
    ignoreErrors([&] { menus.xlApp->CommandBars()->Item(QStringLiteral("Data Entry"))->Delete(); });
    DataEntryState& de = dataEntry();
    if (!de.deDetailsSheet) return true;
    de.deSheet = de.deDetailsSheet = de.deHiddenSheet = de.deCoordinatesSheet = de.deIfSheet = de.deCopySheet = nullptr;
    de.deActive = false;
    de.deCommand = nullptr;
    return true;
}

void dataValueChanged(const sheet::RangeRef& theTarget) { dataEntrySupport().dataValueChanged(theTarget); }

void sheetDoubleClicked(const sheet::RangeRef& theTarget) { dataEntrySupport().sheetDoubleClicked(theTarget); }

void Menus::createDataEntryMenu() {
    trap({deliverable(), kModule}, "Public Sub createDataEntryMenu()", [&] { dataEntrySupport().createDataEntryMenu(*this); });
}

bool Menus::removeDataEntryMenu() {
    return trapResult<bool>({deliverable(), kModule}, "Public Function removeDataEntryMenu() As Boolean",
                            [&](bool& ended) {
                                ended = true;
                                ended = dataEntrySupport().removeDataEntryMenu(*this);
                            });
}

}  // namespace vt::vtmain
