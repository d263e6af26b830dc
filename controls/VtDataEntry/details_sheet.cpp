// The "Data Entry Details" sheet of a new workbook: the layout counts, the cube and how to reach
// it, the sheet options and, per dimension, the chosen members (data_entry_workbook.h gives the
// cells).

#include "controls/VtDataEntry/data_entry_private.h"
#include "controls/VtDataEntry/data_entry_workbook.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "model/dimension.h"
#include "olap/k_connection.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"
#include "ui/controls/basic.h"

namespace vt::dataentry {

using namespace vt::dataentry::workbook;

namespace {

// How the readers find a chosen member again.
QString memberText(const ChosenMember& member, const QString& dimensionText) {
    // A choice without a model member has only its stored name to go by, so that is written as it
    // is.
    if (!member.model) return member.name();
    const MemberRef& m = member.model;
    const DimensionRef d = m->Dimension();
    if (!d) raiseError(err::ObjectNotSet);
    // The type of the dimension decides the form. A measure with the caption Sales becomes
    // [Sales], with no dimension in front; a time member gets the bracketed dimension name, a dot
    // and its full path; other members use their olapName().
    switch (d->dimensionType()) {
    case DIMENSION_TYPE_MEASURES: return QStringLiteral("[") + m->caption() + QStringLiteral("]");
    case DIMENSION_TYPE_TIME: return QStringLiteral("[") + dimensionText + QStringLiteral("].") + m->fullPath();
    default: return m->olapName();
    }
}

// Writes the dimensions from `firstColumn` on; the product of their member counts.
long long writeDimensions(const sheet::WorksheetRef& sheet, const DimChoices& dims, int firstColumn) {
    // Starts at 1, so an empty list gives 1, while a dimension with no members turns the product
    // into 0.
    long long product = 1;
    for (size_t i = 0; i < dims.size(); ++i) {
        const int column = firstColumn + static_cast<int>(i);
        writeText(sheet->Cells(1, column), dims[i].name);
        // Row 1 holds the dimension's name, so member j, counted from 0, goes to row j + 2.
        for (size_t j = 0; j < dims[i].members.size(); ++j)
            writeText(sheet->Cells(static_cast<int>(j) + 2, column), memberText(dims[i].members[j], dims[i].name));
        product *= static_cast<long long>(dims[i].members.size());
    }
    return product;
}

}  // namespace

// Runs after createDataEntrySheet has checked that the three dimension choices are set, and before
// it lets go of the session and the connection, which the server branches read here.
void VmDataEntryCtrl::saveDataEntryDetails(const sheet::WorkbookRef& dataEntryBook) {
    trap(site(this), "Private Sub saveDataEntryDetails(dataEntryBook As Excel.Workbook)", [&] {
        const auto sheet = std::dynamic_pointer_cast<sheet::Worksheet>(dataEntryBook->Worksheets()->Add());
        // createDataEntrySheet fetches the sheet again by this name.
        sheet->setName(kDetailsSheet);
        if (!sharedFlags().debugOn) sheet->setVisible(Variant(int32_t(kVeryHidden)));
        const DimChoices& rows = *rowDims_;
        const DimChoices& cols = *colDims_;
        const DimChoices& slice = *sliceDims_;
        const auto R = static_cast<int32_t>(rows.size()), C = static_cast<int32_t>(cols.size());
        // The single values all sit in column 1, one per row; the dimension lists start in column
        // 2, so the two cannot overlap.
        const auto cell = [&](int row) { return sheet->Cells(row, 1); };
        cell(kRowDimensionCount)->setValue(Variant(R));
        cell(kColumnDimensionCount)->setValue(Variant(C));
        cell(kBackgroundDimensionCount)->setValue(Variant(static_cast<int32_t>(slice.size())));
        writeText(cell(kStorePath), selectedApp_);
        const bool server = sharedFlags().serverCube;
        if (server) {
            const olap::KCubeRef cube = theSession_->cube();
            cell(kCubeIdentity)->setValue(Variant(cube->catalogName() + QStringLiteral("_") + cube->displayName()));
        } else {
            writeText(cell(kCubeIdentity), theCube_->name());
        }
        writeText(cell(kStartRow), txtRow->caption());
        writeText(cell(kStartColumn), txtCol->caption());
        cell(kMergeRowHeaders)->setValue(Variant(static_cast<int16_t>(chkMerge->value())));
        cell(kNullsText)->setValue(Variant(edtNulls->text()));
        cell(kServerCube)->setValue(Variant(server));
        // These cells are left unwritten for a store cube, which is named by its identity cell
        // alone.
        if (server) {
            cell(kServerName)->setValue(Variant(theConnection_->serverName()));
            cell(kCatalogName)->setValue(Variant(theConnection_->catalogName()));
            cell(kServerCubeName)->setValue(Variant(theSession_->cube()->name()));
            cell(kProviderName)->setValue(Variant(theConnection_->provider() ? theConnection_->provider()->name() : QString()));
        }
        cell(kHighlightCalculated)->setValue(Variant(static_cast<int16_t>(chkHighlightCalcs->value())));
        cell(kHighlightParents)->setValue(Variant(static_cast<int16_t>(chkHighlightParents->value())));
        // The areas lie side by side, one column per dimension. With R = 2 and C = 1 the rows take
        // columns 2 and 3, the columns take column 4 and the background starts in column 5.
        const long long gridRows = writeDimensions(sheet, rows, 2);
        const long long gridColumns = writeDimensions(sheet, cols, 2 + R);
        // The product is not needed here: a background dimension takes one row of the grid however
        // many members it has.
        writeDimensions(sheet, slice, 2 + R + C);
        // Counted from the chosen members, not from a query result: row dimensions with 3 and 4
        // members give 12.
        cell(kGridRowCount)->setValue(Variant(gridRows));
        cell(kGridColumnCount)->setValue(Variant(gridColumns));
    });
}

}  // namespace vt::dataentry
