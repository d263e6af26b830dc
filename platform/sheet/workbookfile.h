#pragma once
// Workbook files: Office Open XML packages, whatever the file's name or extension (the system's
// workbooks keep ".xls" names).
//
// Writing: the cells, formulas with their last results, column and row sizes and formats,
// comments, visibility and sheet protection are written with libxlsxwriter; a second pass with
// libzip and QtXml completes the package with what that library cannot write: the stylesheet
// (palette colour indexes, the text prefix), error values, very hidden sheets, workbook
// protection and the password hashes the layer keeps, numbers it would round, and one private
// part with the exact values the standard parts cannot hold (xlsx_state.h). The file is written
// beside the target under a temporary name and renamed over it only when complete, so a failed
// save leaves the file that was there as it was.
//
// Reading: recognises a package by its content; the layer's own files come back as they were
// saved (sheets with their names, order, kind, visibility and protection; the active sheet;
// values of every type with the prefix; formulas with their last results; formats; widths and
// heights; comments with their boxes; workbook protection). Files of other programs give their
// worksheets, values, formulas with cached results (shared formulas expanded; a formula the
// evaluator cannot take keeps its result as a value), styles as far as they map onto the palette,
// and comments. Defined names, drawings and charts inside worksheets are not read. A legacy
// binary workbook, or anything else that is not a package, raises 1004.

#include "sheet/files.h"

#include <QString>

namespace vt::sheet {

class OoxmlFileFormat : public WorkbookFileFormat {
public:
    void read(Workbook& workbook, const QString& path) override;
    void write(Workbook& workbook, const QString& path) override;
};

void writeWorkbookFile(Workbook& workbook, const QString& path);
// Fills a workbook that has no sheets yet.
void readWorkbookFile(Workbook& workbook, const QString& path);

}  // namespace vt::sheet
