#pragma once
// The report add-in stand-in: the spreadsheet add-in "VtQuillfold.xla" titled "Vantrel Tessivo",
// as the add-in shell relies on it. "Vtconnect" shows its report wizard (report_wizard.h) on the
// application "setSelectedApp" named.
//
// - Macros run by name with the spreadsheet's Run: "setSelectedApp"(store path), "Vtconnect"(),
//   "SheetChange"(); Run fails (1004) while the add-in is not installed.
// - While installed (loaded): a popup "&Report" on the worksheet menu bar and a command bar
//   "Select Background Dimension Member"; both go when it is uninstalled. Installing it makes the
//   spreadsheet write its start-up entry ("OPEN"...), which the shell empties at shutdown when the
//   user loads reports on demand.
// - Its workbooks hold a sheet "VtQuillfoldHidden"; a report workbook holds a sheet whose name
//   ends in "Connection" (markReportWorkbook).
//
//     auto report = vt::outside::registerReportAddIn(*app);
//     vt::outside::installReportAddInFile(systemFolder);
//     app->AddIns()->Add(systemFolder + "/VtQuillfold.xla")->setInstalled(true);
//     app->Run("setSelectedApp", {storePath});
//     report->selectedApp();   // storePath

#include "outside/report_wizard.h"
#include "runtime/variant.h"
#include "sheet/addins.h"
#include "sheet/fwd.h"
#include "ui/form.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vt::outside {

// The add-in's file name and its title in the spreadsheet's add-in list.
inline const QString kReportAddInFile = QStringLiteral("VtQuillfold.xla");
inline const QString kReportAddInTitle = QStringLiteral("Vantrel Tessivo");
// Its own user interface.
inline const QString kReportMenuCaption = QStringLiteral("&Report");
inline const QString kReportBarName = QStringLiteral("Select Background Dimension Member");
// Its marker sheets.
inline const QString kReportHiddenSheet = QStringLiteral("VtQuillfoldHidden");
inline const QString kReportConnectionSuffix = QStringLiteral("Connection");

class ReportAddIn : public sheet::AddInImplementation {
public:
    QString title() const override { return kReportAddInTitle; }
    bool hasMacro(const QString& name) const override;
    Variant runMacro(const QString& name, const std::vector<Variant>& args) override;
    void load(sheet::Application& app) override;
    void unload(sheet::Application& app) override;

    // The store path the last "setSelectedApp" gave.
    const QString& selectedApp() const { return selectedApp_; }
    // How often the spreadsheet loaded and unloaded it.
    int loads() const { return loads_; }
    int unloads() const { return unloads_; }
    // The report wizard "Vtconnect" shows.
    frmReportWizard& wizard() { return forms_.get<frmReportWizard>(); }

private:
    QString selectedApp_;
    int loads_ = 0, unloads_ = 0;
    sheet::ControlRef menu_;
    sheet::CommandBarRef bar_;
    sheet::Application* app_ = nullptr;
    ui::FormSet forms_{QStringLiteral("VtQuillfold")};
};

// Registers the stand-in as the implementation of "VtQuillfold.xla" on the application.
std::shared_ptr<ReportAddIn> registerReportAddIn(sheet::Application& app);

// Makes the add-in's file in a folder (an installation's "System", made too) when it is missing;
// its path.
QString installReportAddInFile(const QString& systemFolder);

// The name of a report's connection sheet: "<cubeName>Connection", the cube's part without the
// characters a sheet name refuses and cut so that the name has at most 31 characters.
QString reportConnectionSheetName(const QString& cubeName);
// Adds the report add-in's marker sheets to a workbook: the connection sheet and
// "VtQuillfoldHidden" (hidden), as the add-in's report wizard leaves them.
void markReportWorkbook(sheet::Workbook& workbook, const QString& cubeName);

}  // namespace vt::outside
