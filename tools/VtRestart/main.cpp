// VtRestart: asks the spreadsheet host to close after a fatal error. A failure of its own shows the
// program's error report form, and the program runs until that form is closed.

#include "common/error_report.h"
#include "common/frm_error_hand.h"
#include "tools/VtRestart/restart.h"

#include "ui/look.h"

#include <QApplication>

int main(int argc, char** argv) {
    vt::ui::prepareInterfaceLook();
    QApplication app(argc, argv);
    vt::ui::useInterfaceLook();
    vt::DeliverableContext& deliverable = vt::restart::deliverable();
    vt::common::installErrorReport(deliverable);
    if (vt::restart::Main()) return 0;

    vt::common::frmErrorHand& report = vt::common::errorReportForm(deliverable);
    if (!report.isLoaded() || !report.visible()) return 1;
    report.Unloaded.add([] { QCoreApplication::exit(1); });
    return app.exec();
}
