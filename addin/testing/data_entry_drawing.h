#pragma once
// A data entry workbook drawn from a prepared query the way the data entry wizard draws one: the
// grid sheet with its corner, headers and values, the Hidden, Coordinates, If and Copy sheets, and
// the Details sheet with the saved query. For tests and benchmarks that start in data entry mode
// without running the wizard.

#include "olap/k_types.h"
#include "sheet/events.h"
#include "sheet/fwd.h"

#include <QString>
#include <QStringList>

namespace vt::vtmain::testing {

struct DataEntryDrawing {
    QStringList rows, cols, slice;       // dimension names down, across and in the corner
    QStringList rowMembers, colMembers;  // unique names of the members shown down and across
    QString nullText = QStringLiteral("0");
    bool server = false;  // a server cube (Finance, Budgets, Sales) rather than the local cube Sales
    QString serverName = QStringLiteral("Finance");
    QString catalogName = QStringLiteral("Budgets");
};

// The workbook, its first sheet active; nullptr when the query's details could not be written
// into `workFolder`.
sheet::WorkbookRef drawDataEntryWorkbook(const sheet::ApplicationRef& app, const olap::KCommandRef& cmd,
                                         const DataEntryDrawing& drawing, const QString& workFolder);

}  // namespace vt::vtmain::testing
