/*
 * Carries out the add-in's macros by name and looks after the menu and command bar it shows while
 * loaded. The path given to setSelectedApp is kept until Vtconnect hands it to the wizard,
 * together with the application that load stored. The free functions do the rest of the set-up:
 * they register the add-in, make its file and append the sheets that mark a workbook as a report.
 */
#include "outside/report_addin.h"

#include "runtime/error.h"
#include "runtime/fileopen.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/constants.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QDir>
#include <QFile>

namespace vt::outside {

namespace {

const QStringList kMacros = {QStringLiteral("setSelectedApp"), QStringLiteral("Vtconnect"), QStringLiteral("SheetChange")};

// Case is ignored here as in runMacro, so a name accepted by hasMacro is also recognised there.
bool listed(const QStringList& names, const QString& name) { return names.contains(name, Qt::CaseInsensitive); }

}  // namespace

bool ReportAddIn::hasMacro(const QString& name) const { return listed(kMacros, name); }

Variant ReportAddIn::runMacro(const QString& name, const std::vector<Variant>& args) {
    if (name.compare(QLatin1String("setSelectedApp"), Qt::CaseInsensitive) == 0) {
        // Any count but one raises 450 before the stored path changes.
        if (args.size() != 1) raiseError(450);
        selectedApp_ = args.front().toString();
    }
    // Does nothing before load or after unload, when no application is set. The path may still be
    // empty here if setSelectedApp never ran.
    if (name.compare(QLatin1String("Vtconnect"), Qt::CaseInsensitive) == 0 && app_) wizard().start(*app_, selectedApp_);
    return Variant();
}

void ReportAddIn::load(sheet::Application& app) {
    ++loads_;
    app_ = &app;
    menu_ = app.CommandBars()->Item(1)->Controls()->Add(sheet::msoControlPopup, std::nullopt, Variant(), std::nullopt, true);
    menu_->setCaption(kReportMenuCaption);
    bar_ = app.CommandBars()->Add(kReportBarName, true);
}

void ReportAddIn::unload(sheet::Application& app) {
    ++unloads_;
    // The wizard keeps its own pointer to the application, so its form goes before the add-in lets
    // go of its pointer.
    forms_.unloadAll();
    app_ = nullptr;
    // The control may have been deleted from outside in the meantime; only a living one is deleted
    // here.
    if (menu_ && menu_->alive()) menu_->Delete();
    if (bar_ && bar_->alive()) bar_->Delete();
    menu_.reset();
    bar_.reset();
}

std::shared_ptr<ReportAddIn> registerReportAddIn(sheet::Application& app) {
    auto addIn = std::make_shared<ReportAddIn>();
    app.registerAddInImplementation(kReportAddInFile, addIn);
    return addIn;
}

QString installReportAddInFile(const QString& systemFolder) {
    QDir().mkpath(systemFolder);
    const QString path = joinPath(systemFolder, kReportAddInFile);
    // A file already there is left as it is. A new one stays empty, since it is opened and closed
    // without a write.
    if (!vt::fileExists(path)) {
        QFile file;
        openFileForStatement(file, path, FileOpenMode::WriteInPlace);
        closeFileForStatement(file);
    }
    return resolvePath(path);
}

QString reportConnectionSheetName(const QString& cubeName) {
    // A sheet name holds at most 31 characters and none of : \ / ? * [ ]; only its ending marks
    // the workbook, so the cube's part is cut to what is left.
    QString part;
    for (const QChar c : cubeName)
        if (!QStringLiteral(":\\/?*[]").contains(c)) part += c;
    // The suffix takes 10 characters and leaves 21 for the cube: a name of 30 characters keeps its
    // first 21. Two cubes alike in those 21 get the same sheet name.
    return part.left(31 - kReportConnectionSuffix.size()) + kReportConnectionSuffix;
}

void markReportWorkbook(sheet::Workbook& workbook, const QString& cubeName) {
    auto sheets = workbook.Worksheets();
    // Both sheets are added after the last one, so they end up as the final two; the wizard's
    // clean-up relies on this when it deletes from the end.
    sheets->Add(nullptr, sheets->Item(sheets->Count()))->setName(reportConnectionSheetName(cubeName));
    auto hidden = sheets->Add(nullptr, sheets->Item(sheets->Count()));
    hidden->setName(kReportHiddenSheet);
    hidden->setVisible(sheet::xlSheetHidden);
}

}  // namespace vt::outside
