#pragma once
// The report add-in stand-in with its macro runs recorded, for the tests that check what the add-in
// shell asks of it. Registered in place of the plain stand-in:
//
//   auto report = vt::outside::testing::registerRecordedReportAddIn(*app);
//   app->Run("setSelectedApp", {storePath});
//   report->calls();   // {"setSelectedApp(<storePath>)"}

#include "outside/report_addin.h"

#include <QStringList>
#include <memory>

namespace vt::outside::testing {

class RecordedReportAddIn : public ReportAddIn {
public:
    Variant runMacro(const QString& name, const std::vector<Variant>& args) override;
    // Each run as "name(argument, ...)", in order.
    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    QStringList calls_;
};

std::shared_ptr<RecordedReportAddIn> registerRecordedReportAddIn(sheet::Application& app);

}  // namespace vt::outside::testing
