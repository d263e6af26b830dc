#pragma once
// The data entry sheet support as the add-in's event handling sees it: the state of the data
// entry workbook in use and the edit and double-click handling the events pass on. The support
// itself (connection to the cube, change tracking, commit, the "Data Entry" command bar) is not
// built yet: until it is, a data entry sheet never becomes live, and the handlers below do
// nothing.

#include "runtime/variant.h"
#include "sheet/fwd.h"

namespace vt::vtmain {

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

// The edit handling of the live data entry sheet.
void dataValueChanged(const sheet::RangeRef& theTarget);
// The double-click handling of the live data entry sheet.
void sheetDoubleClicked(const sheet::RangeRef& theTarget);

}  // namespace vt::vtmain
