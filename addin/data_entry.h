#pragma once
// The data entry sheet support as the add-in's event handling sees it: the state of the data
// entry workbook in use, and the support's entry points that the events and the data entry menu
// members of Menus call.
//
// The support itself (connection to the cube, change tracking, commit, the "Data Entry" command
// bar, the edit and double-click handling) is a DataEntrySupport installed with
// setDataEntrySupport(). Until one is installed the built-in one stands in: it makes a complete
// data entry sheet live and ends it again, and does nothing with edits and double clicks.

#include "runtime/variant.h"
#include "sheet/fwd.h"

#include <memory>

namespace vt::vtmain {

class Menus;

struct DataEntryState {
    // The sheets of the data entry workbook in use: "Data Entry", "Data Entry Details",
    // "Data Entry Hidden", "Data Entry Coordinates", "Data Entry If" and "Data Entry Copy".
    sheet::SheetRef deSheet;
    sheet::SheetRef deDetailsSheet, deHiddenSheet, deCoordinatesSheet, deIfSheet, deCopySheet;
    bool deActive = false;    // a data entry sheet is live
    bool deBusy = false;      // the data entry code writes into the sheet itself
    bool deBuilding = false;  // the data entry wizard builds a workbook, or the sheet is being switched back to
    ObjectRef deCommand;      // the live sheet's OLAP command; empty without a live cube connection
};

// The add-in's data entry state (one per deliverable context).
DataEntryState& dataEntry();

class DataEntrySupport {
public:
    virtual ~DataEntrySupport() = default;
    // Makes the data entry workbook whose six sheet references are set live.
    virtual void createDataEntryMenu(Menus& menus);
    // Removes the "Data Entry" command bar and, when a data entry workbook is in use, closes its
    // connection (asking about uncommitted changes). False when the user chose to go back to the
    // data entry sheet, which then stays live.
    virtual bool removeDataEntryMenu(Menus& menus);
    // The edit handling of the live data entry sheet.
    virtual void dataValueChanged(const sheet::RangeRef& theTarget) {}
    // The double-click handling of the live data entry sheet.
    virtual void sheetDoubleClicked(const sheet::RangeRef& theTarget) {}
};

// The support in use (the built-in stand-in until another is installed; nullptr puts it back).
DataEntrySupport& dataEntrySupport();
void setDataEntrySupport(std::shared_ptr<DataEntrySupport> support);

// The entry points the event handlers call.
void dataValueChanged(const sheet::RangeRef& theTarget);
void sheetDoubleClicked(const sheet::RangeRef& theTarget);

}  // namespace vt::vtmain
