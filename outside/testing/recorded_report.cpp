/*
 * Notes each macro run as text and then lets the plain report add-in carry it out; the recording
 * version is registered under the same file name.
 */
#include "outside/testing/recorded_report.h"

#include "sheet/application.h"

namespace vt::outside::testing {

Variant RecordedReportAddIn::runMacro(const QString& name, const std::vector<Variant>& args) {
    QStringList shown;
    for (const Variant& a : args) shown << a.toString();
    // Noted before the run, so a macro that raises is in the list too.
    calls_ << name + QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
    return ReportAddIn::runMacro(name, args);
}

std::shared_ptr<RecordedReportAddIn> registerRecordedReportAddIn(sheet::Application& app) {
    auto addIn = std::make_shared<RecordedReportAddIn>();
    app.registerAddInImplementation(kReportAddInFile, addIn);
    return addIn;
}

}  // namespace vt::outside::testing
