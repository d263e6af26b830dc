/*
 * Reads the sheet's first pivot table back from its cells, so that tests can compare what is shown
 * with expected sums. The row whose second column holds the first measure's name anchors the
 * reading: periods stand in the row above it, members in the first column below.
 */
#include "host/testing/pivot_figures.h"

#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

#include <gtest/gtest.h>

namespace vt::host::testing {

QStringList periodsShown(const sheet::WorksheetRef& ws, const QString& firstMeasure) {
    const sheet::RangeRef table = ws->PivotTables()->Item(1)->TableRange2();
    QStringList out;
    for (int r = table->Row(); r < table->Row() + table->Rows()->Count(); ++r) {
        // Looks one row ahead, so r is the period row when the row beneath it names the measures.
        if (ws->Cells(r + 1, table->Column() + 1)->Value().toString().trimmed() != firstMeasure) continue;
        for (int c = table->Column() + 1; c < table->Column() + table->Columns()->Count(); ++c)
            if (const QString t = ws->Cells(r, c)->Value().toString().trimmed(); !t.isEmpty()) out << t;
    }
    return out;
}

std::vector<TableFigure> tableFigures(const sheet::WorksheetRef& ws, const QString& firstMeasure) {
    const sheet::RangeRef table = ws->PivotTables()->Item(1)->TableRange2();
    const int top = table->Row(), left = table->Column();
    const int rows = table->Rows()->Count(), columns = table->Columns()->Count();
    const auto text = [&](int r, int c) { return ws->Cells(r, c)->Value().toString().trimmed(); };
    int measuresRow = -1;
    for (int r = top; r < top + rows && measuresRow < 0; ++r)
        if (text(r, left + 1) == firstMeasure) measuresRow = r;
    if (measuresRow < 0) {
        ADD_FAILURE() << "the table shows no row of measures";
        return {};
    }
    std::vector<TableFigure> figures;
    for (int c = left + 1; c < left + columns; ++c) {
        const QString measure = text(measuresRow, c);
        QString period;
        // A period is written only over the first of its measures, so the search goes left: with a
        // period in column 2 and measures in 2 and 3, column 3 finds it in 2.
        for (int k = c; k > left && period.isEmpty(); --k) period = text(measuresRow - 1, k);
        for (int r = measuresRow + 1; r < top + rows; ++r)
            if (const QString member = text(r, left); !member.isEmpty())
                figures.push_back({member, period, measure, ws->Cells(r, c)->Value().toDouble()});
    }
    return figures;
}

int checkTableSums(const sheet::WorksheetRef& ws, const QString& firstMeasure,
                   const std::function<double(const QString&, const QString&, const QString&)>& expected) {
    int checked = 0;
    for (const TableFigure& f : tableFigures(ws, firstMeasure)) {
        // The comparison is exact, without tolerance.
        EXPECT_EQ(f.value, expected(f.member, f.period, f.measure))
            << f.member.toStdString() << " " << f.period.toStdString() << " " << f.measure.toStdString();
        ++checked;
    }
    // The count lets a caller notice that nothing was compared.
    return checked;
}

}  // namespace vt::host::testing
