#pragma once
// What a pivot table of measures across shows, read from the sheet's cells as a person reads them:
// the column headers above the row of measures, and every value cell with its row's member, its
// column's header and measure. For tables with members down, headers (periods) across and the
// measures under each header.

#include "sheet/fwd.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vt::host::testing {

// The headers across the top of the sheet's first pivot table, left to right: the cells of the
// row above the row of measures (the row whose second column is `firstMeasure`).
QStringList periodsShown(const sheet::WorksheetRef& ws, const QString& firstMeasure);

// A value cell of a pivot table: the row's member, the column's header and measure, the value.
struct TableFigure {
    QString member, period, measure;
    double value = 0;
};
// Every value cell of the sheet's first pivot table (a failure when it shows no row of measures).
std::vector<TableFigure> tableFigures(const sheet::WorksheetRef& ws, const QString& firstMeasure);

// Checks every value cell of the sheet's first pivot table against the figure `expected` gives for
// its member, header and measure; how many it checked.
int checkTableSums(const sheet::WorksheetRef& ws, const QString& firstMeasure,
                   const std::function<double(const QString&, const QString&, const QString&)>& expected);

}  // namespace vt::host::testing
