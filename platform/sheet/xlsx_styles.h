#pragma once
// Cell formats in workbook files: the stylesheet part written from the layer's styles, and the
// formats of a stylesheet read back (colours by palette index, as far as they map). Layer internals.

#include "sheet/cellstore.h"

#include <QByteArray>
#include <vector>

namespace vt::sheet::xlsx {

// The format a cell refers to in a file: its style and whether it was entered with the text prefix.
struct CellFormat {
    Style style;
    bool prefix = false;
    bool operator==(const CellFormat&) const = default;
};
size_t qHash(const CellFormat& f, size_t seed = 0);

// A stylesheet whose cell formats are formats[0], formats[1], ... (formats[0] is the default).
QByteArray writeStylesheet(const std::vector<CellFormat>& formats);
// The cell formats of a stylesheet, by their index.
std::vector<CellFormat> readStylesheet(const QByteArray& xml);

// Pattern constants and their names in files ("solid", "gray125", ...).
QString patternName(int pattern);
int patternFromName(const QString& name);
// Built-in number format ids ("0" is 1, "#,##0.00" is 4 ...); -1 for a format without one.
int builtInNumberFormatId(const QString& code);
QString builtInNumberFormat(int id);  // empty when the id is not built in

}  // namespace vt::sheet::xlsx
