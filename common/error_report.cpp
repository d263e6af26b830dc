/*
 * Connects a deliverable's traps to its own report form, which is fetched when the provider is
 * called, so installing creates no form.
 */
#include "common/error_report.h"

#include "common/frm_error_hand.h"
#include "ui/form.h"

namespace vt::common {

frmErrorHand& errorReportForm(DeliverableContext& deliverable) {
    auto& form = ui::forms(deliverable).get<frmErrorHand>();
    form.setDeliverable(deliverable);
    return form;
}

void installErrorReport(DeliverableContext& deliverable) {
    deliverable.setReporterProvider([&deliverable]() -> ErrorReporter* { return &errorReportForm(deliverable); });
}

}  // namespace vt::common
