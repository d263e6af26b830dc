// The grey cells a calculated cell computes, named on the page after the analysis: the key's
// description shows them whenever the mouse is over no sample, so the person reads why those
// figures will not be loaded without hovering over anything.

#include "vm_data_import_ctrl.h"

#include "import_private.h"
#include "load_run_end.h"
#include "load_runs.h"
#include "report_types.h"

#include "sheet/range.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"

#include <map>
#include <vector>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

// Cells as a person reads their addresses ("B3:D3, B5"); a long list ends with its count.
QString cellsText(const sheet::RangeRef& cells) {
    constexpr int kLongest = 90;
    QString text = cells->Address().remove(QLatin1Char('$')).replace(QLatin1Char(','), QStringLiteral(", "));
    if (text.size() <= kLongest) return text;
    text.truncate(text.lastIndexOf(QStringLiteral(", "), kLongest));
    return text + QStringLiteral(", ...");
}

}  // namespace

void VmDataImportCtrl::showCalculatedCellsNote() {
    calculatedCellsNote_.clear();
    if (repDetails_ && repDetails_->CalculatedCellsRange && repDetails_->DataSheet && cubeModel) {
        std::vector<FigureGroup> groups;
        std::map<QString, sheet::RangeRef> cellsOfCalc;
        for (const sheet::RangeRef& cell : report::cellsOf(repDetails_->CalculatedCellsRange)) {
            ReportCellInfo info;
            if (!readReportCell(cell, info)) continue;
            const QString calc = calcCellComputing(info);
            if (calc.isEmpty()) continue;
            addFigure(groups, calc, QString());
            cellsOfCalc[calc] = report::unite(cellsOfCalc[calc], report::RangeOnWorksheet(repDetails_->DataSheet, cell));
        }
        QStringList notes;
        for (const FigureGroup& g : groups) {
            const qsizetype count = g.lines.size();
            notes << QStringLiteral("Grey cells not loaded: the calculated cell '%1' computes the %2 of %3 (%4).")
                         .arg(g.heading, count == 1 ? QStringLiteral("figure") : QStringLiteral("figures"),
                              count == 1 ? QStringLiteral("one cell") : QString::number(count) + QStringLiteral(" cells"),
                              cellsText(cellsOfCalc[g.heading]));
        }
        calculatedCellsNote_ = notes.join(QLatin1Char('\r'));
    }
    if (keyDescription_) keyDescription_->setCaption(calculatedCellsNote_);
}

}  // namespace vt::dataimport
