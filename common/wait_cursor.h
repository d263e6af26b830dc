#pragma once
// The wait cursor: the hourglass over the deliverable's forms, and the spreadsheet's wait cursor
// through the application object the deliverable holds (excel_app.h); without one, the forms only.

#include "runtime/deliverable.h"

namespace vt::common {

void mouseWait(DeliverableContext& deliverable);
void mouseNormal(DeliverableContext& deliverable);

}  // namespace vt::common
