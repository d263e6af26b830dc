/*
 * Switches the mouse pointer in the spreadsheet application and on the forms together, through one
 * shared helper run inside a trap. No nesting is counted here, so a single mouseNormal resets the
 * pointer after several mouseWait calls.
 */
#include "common/wait_cursor.h"

#include "common/excel_app.h"
#include "runtime/trap.h"
#include "ui/screen.h"
#include "ui/units.h"

namespace vt::common {

namespace {
void setPointers(DeliverableContext& deliverable, int32_t excelCursor, int formPointer) {
    auto& slot = deliverable.singleton<ExcelAppSlot>();
    // Both the application and its setCursor function must be present; otherwise only the form
    // pointer changes.
    if (slot.app && slot.setCursor) slot.setCursor(*slot.app, excelCursor);
    ui::Screen::setMousePointer(formPointer);
}
}  // namespace

void mouseWait(DeliverableContext& deliverable) {
    trap({deliverable, "global.bas"}, "Public Sub mouseWait()",
         [&] { setPointers(deliverable, xlWait, ui::vbHourglass); });
}

void mouseNormal(DeliverableContext& deliverable) {
    trap({deliverable, "global.bas"}, "Public Sub mouseNormal()",
         [&] { setPointers(deliverable, xlDefault, ui::vbDefault); });
}

}  // namespace vt::common
