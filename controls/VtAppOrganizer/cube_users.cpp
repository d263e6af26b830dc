// The open workbooks that use a cube of the application: a pivot table whose cache reads the
// cube's local cube file, or a data entry workbook made on the cube of this store.

#include "controls/VtAppOrganizer/organizer_private.h"

#include "common/excel_app.h"
#include "controls/VtDataEntry/data_entry_workbook.h"
#include "olap/connection_string.h"
#include "runtime/trap.h"
#include "sheet/application.h"
#include "sheet/pivot.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QDir>
#include <QFileInfo>

namespace vt::organizer {

namespace {

// Compares the cleaned absolute paths without regard to case, so "x/../Sales.cub" and "SALES.CUB"
// match. Links are not resolved, and neither file has to exist.
bool samePath(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()).compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()),
                                                                   Qt::CaseInsensitive) == 0;
}

bool pivotReads(const sheet::WorkbookRef& book, const QString& cubPath) {
    const auto caches = book->PivotCaches();
    for (int i = 1; i <= caches->Count(); ++i) {
        QString source;
        // A cache whose connection cannot be read or parsed leaves source empty and is passed
        // over, so one odd cache does not stop the search through the others.
        ignoreErrors([&] { source = olap::ConnectionString::parse(caches->Item(i)->Connection()).value(QStringLiteral("Data Source")); });
        if (!source.isEmpty() && samePath(source, cubPath)) return true;
    }
    return false;
}

// The first worksheet with the details name decides the answer; later sheets are not looked at.
// Sheets that are not worksheets give a null cast and are skipped.
bool entryMadeOn(const sheet::WorkbookRef& book, const QString& storePath, const QString& cubeName) {
    const auto sheets = book->Worksheets();
    for (int i = 1; i <= sheets->Count(); ++i) {
        const auto details = std::dynamic_pointer_cast<sheet::Worksheet>(sheets->Item(i));
        if (!details || details->Name() != dataentry::workbook::kDetailsSheet) continue;
        const dataentry::workbook::Details d = dataentry::workbook::readDetails(details);
        // A cube of the same name in another store does not count, nor does a server cube.
        return !d.serverCube && d.cubeIdentity.compare(cubeName, Qt::CaseInsensitive) == 0 && samePath(d.storePath, storePath);
    }
    return false;
}

}  // namespace

// Gives the names in the order of the Workbooks collection, each workbook once even if both tests
// would match. The list is empty when there is no spreadsheet application to ask.
QStringList openWorkbooksUsingCube(const QString& storePath, const QString& cubeName, const QString& cubPath) {
    QStringList names;
    const auto app = std::dynamic_pointer_cast<sheet::Application>(common::excelApp(deliverable()));
    if (!app) return names;
    const auto books = app->Workbooks();
    for (int i = 1; i <= books->Count(); ++i) {
        const sheet::WorkbookRef book = books->Item(i);
        if (pivotReads(book, cubPath) || entryMadeOn(book, storePath, cubeName)) names << book->Name();
    }
    return names;
}

}  // namespace vt::organizer
