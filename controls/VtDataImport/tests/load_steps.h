#pragma once
// The wizard's load step reached as a person reaches it, on the file route and on the report
// route, and the load started there: for the load tests and for the program in which a load runs
// until a test kills it.

#include "import_fixture.h"

#include <QByteArray>

namespace vt::dataimport::test {

class LoadSteps : public ImportTest {
protected:
    QString fact() { return appDir + QStringLiteral("/Sales.vtf"); }
    QString cub() { return appDir + QStringLiteral("/Sales.cub"); }

    // Walks the file route to the load step with this input; the match step pairs the header's
    // names with the cube's fields.
    void toLoadStep(const QByteArray& text);
    void run() { sim().click(QStringLiteral("butRun")); }
    // The report of toReportLoadStep open in the spreadsheet.
    void openReport();
    // The report route to its load step as a person takes it: a report of Sales by Product and
    // Region (North: Apples 1, Pears 2; East & West: Apples 3, Pears 4; South: Apples 5, Pears 6)
    // is analysed, the Region member "East & West" it names is added as a new member in the
    // corrections, and Next leads to the load step.
    void toReportLoadStep();
    void clickRunReports() { sim().click(QStringLiteral("butRunReports")); }
};

}  // namespace vt::dataimport::test
