#pragma once
// Pivot tables and charts in workbook files: one more private part ("vantrel/pivot-state.xml",
// related from the package) with every pivot table (its cache's connection and command, its
// fields as the cube had them, their places, member selection, subtotals and formats, the area
// its last drawing covered), every chart object (name, place, size, the table it shows) and the
// table each chart sheet shows. The drawn cells themselves are ordinary cells of the sheet. A
// reopened table draws again only when its layout changes. Layer internals.

#include "sheet/xlsx_package.h"

#include <QDomDocument>

namespace vt::sheet {

class Workbook;

inline constexpr char kPivotPart[] = "vantrel/pivot-state.xml";
inline constexpr char kPivotRelType[] = "urn:vantrel:relationships:pivot-state";
inline constexpr char kPivotContentType[] = "application/vnd.vantrel.pivot-state+xml";
inline constexpr char kPivotNs[] = "urn:vantrel:pivot-state";

// Adds the part to a package being completed, related from the package's relationships (the
// document the writer completes); false, adding nothing, when the workbook has no pivot table and
// no chart. typePivotPart then gives the part its content type.
bool addPivotPart(Workbook& workbook, xlsx::PackageEditor& package, QDomDocument& rootRelationships);
void typePivotPart(QDomDocument& contentTypes);
// Restores what the part holds into a workbook just read; a damaged part, or one that names
// sheets the workbook does not have, is passed over piece by piece.
void readPivotPart(Workbook& workbook, const xlsx::PackageReader& package);

}  // namespace vt::sheet
