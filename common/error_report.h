#pragma once
// Gives a deliverable its error report: every trap of the deliverable fills and shows the
// deliverable's own frmErrorHand, created on first use among the deliverable's forms
// (ui::forms(deliverable)).
//
//   vt::common::installErrorReport(deliverable());   // once, when the library starts

#include "runtime/deliverable.h"

namespace vt::common {

class frmErrorHand;

void installErrorReport(DeliverableContext& deliverable);

// The deliverable's report form (created, not loaded, when none exists yet).
frmErrorHand& errorReportForm(DeliverableContext& deliverable);

}  // namespace vt::common
