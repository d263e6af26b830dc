/*
 * Turns a prepared query and its result into the cells of the grid, and records beside each
 * written member or value what it stands for in the cube. Axis 0 of the command gives the
 * background rows, axis 2 of the result the row headers and axis 1 the column headers; the data
 * cells combine the last two. The layout gives each item two places: its cell on the grid, and a
 * position shared by the hidden sheet and the coordinates sheet, so a pointer and its unique names
 * always meet at the same address. The steps share the set of header columns, which has to be full
 * before the widths are fitted.
 */
#include "controls/VtDataEntry/grid_writer.h"

#include "olap/k_command.h"
#include "olap/k_session.h"
#include "runtime/trap.h"
#include "runtime/variant.h"
#include "sheet/range.h"
#include "sheet/worksheet.h"

namespace vt::dataentry {

using namespace vt::dataentry::workbook;

namespace {

// The status from getValue that makes dataCells show the text for nulls in place of the value.
constexpr int kEmptyCell = 12;
constexpr int kRightAligned = -4152;
constexpr int kSolid = 1;

sheet::RangeRef at(const sheet::WorksheetRef& s, const Cell& c) { return s->Cells(c.row, c.column); }

void fillHeader(const sheet::RangeRef& cell) {
    cell->Interior()->setColorIndex(kHeaderFill);
    cell->Interior()->setPattern(kSolid);
}

void addHiddenComment(const sheet::RangeRef& cell, const QString& text) {
    // A cell holds one comment at most and AddComment fails where one exists, so an old one goes
    // first.
    if (cell->Comment()) cell->Comment()->Delete();
    const sheet::CommentRef comment = cell->AddComment();
    comment->setVisible(false);
    comment->Text(text);
    comment->Shape()->setWidth(kCommentWidth);
}

// The key of a position's members, and the comment that names them.
void keyAndComment(const olap::KMemberSetRef& members, QString& key, QString& comment) {
    QStringList uniqueNames;
    for (int k = 0; k < members->count(); ++k) {
        const olap::KMemberRef m = members->item(k);
        uniqueNames << m->uniqueName();
        // Appended, not assigned, so the caller passes an empty string. The line break after each
        // member lets dataCells join the row and column comments directly.
        comment += m->dimension()->name() + QStringLiteral(" : ") + m->caption() + QStringLiteral("\n");
    }
    key = memberKey(uniqueNames);
}

}  // namespace

// The columns form a set, so one that holds many headers is fitted once.
void GridWriter::header(const sheet::RangeRef& cell) { headerColumns_.insert(cell->Column()); }

void GridWriter::pointTo(const Cell& position, const sheet::RangeRef& gridCell) {
    at(sheets_.hidden, position)->setFormula(Variant(hiddenFormula(sheets_.grid->Name(), gridCell->Address())));
}

sheet::RangeRef GridWriter::memberHeader(const Cell& gridCell, const Cell& position, const olap::KMemberRef& member, QString& before) {
    const sheet::RangeRef cell = at(sheets_.grid, gridCell);
    // Only the caption is left out; the fill, the pointer and the unique name are still written,
    // so a blank header cell still leads to its member. Captions 2003, 2003, 2004 show as 2003,
    // blank, 2004.
    if (!options_.removeDuplicates || member->caption() != before) writeText(cell, member->caption());
    fillHeader(cell);
    before = member->caption();
    header(cell);
    pointTo(position, cell);
    writeText(at(sheets_.coords, position), member->uniqueName());
    return cell;
}

void GridWriter::backgroundRows(const olap::KCommandRef& command) {
    // Axis 0 holds the dimensions that were not moved to the rows or columns.
    const auto& background = command->axes().item(0)->dimensions();
    for (int s = 0; s < background.count(); ++s) {
        const olap::KAxisDimensionRef d = background.item(s);
        const QString dimName = d->dimension()->name();
        const sheet::RangeRef nameCell = at(sheets_.grid, layout_.backgroundNameCell(s));
        writeText(nameCell, dimName);
        pointTo(Layout::backgroundNamePosition(s), nameCell);
        nameCell->Font()->setColorIndex(kBackgroundFont);
        nameCell->Font()->setBold(true);
        header(nameCell);
        // One member stands for the whole dimension: the first of its member set.
        const olap::KMemberRef member = d->memberSet()->item(0);
        const sheet::RangeRef memberCell = at(sheets_.grid, layout_.backgroundMemberCell(s));
        writeText(memberCell, member->caption());
        pointTo(Layout::backgroundMemberPosition(s), memberCell);
        writeText(at(sheets_.coords, Layout::backgroundNamePosition(s)), d->uniqueName());
        writeText(at(sheets_.coords, Layout::backgroundMemberPosition(s)), member->uniqueName());
        memberCell->Font()->setColorIndex(kBackgroundFont);
        memberCell->Font()->setBold(true);
        header(memberCell);
        addHiddenComment(memberCell, QStringLiteral("Double click here to change the selected ") + dimName);
    }
}

void GridWriter::rowHeaders(const olap::KResultRef& result) {
    const auto& positions = result->axes().item(2)->positions();
    // One previous caption per dimension, kept from position to position, so a caption is compared
    // only with its own dimension's. Dimension k uses slot k + 1; slot 0 stays unused.
    QStringList captions(layout_.NR + 1);
    for (int i = 0; i < positions.count(); ++i) {
        const olap::KMemberSetRef members = positions.item(i)->members();
        // Merged, a whole position shares one cell: North and Boston become "North   Boston", the
        // trailing spaces trimmed. Its coordinates cell then holds the combined key of all its
        // members rather than one unique name.
        if (layout_.merged) {
            QString label;
            QStringList uniqueNames;
            for (int k = 0; k < members->count(); ++k) {
                label += members->item(k)->caption() + QStringLiteral("   ");
                uniqueNames << members->item(k)->uniqueName();
            }
            const sheet::RangeRef cell = at(sheets_.grid, layout_.mergedRowHeaderCell(i));
            writeText(cell, label.trimmed());
            fillHeader(cell);
            header(cell);
            pointTo(layout_.mergedRowHeaderPosition(i), cell);
            writeText(at(sheets_.coords, layout_.mergedRowHeaderPosition(i)), memberKey(uniqueNames));
            continue;
        }
        for (int k = 0; k < members->count(); ++k)
            memberHeader(layout_.rowHeaderCell(k, i), layout_.rowHeaderPosition(k, i), members->item(k), captions[k + 1]);
    }
}

void GridWriter::columnHeaders(const olap::KResultRef& result) {
    const auto& positions = result->axes().item(1)->positions();
    QStringList captions(layout_.NC + 1);
    for (int j = 0; j < positions.count(); ++j) {
        const olap::KMemberSetRef members = positions.item(j)->members();
        for (int k = 0; k < members->count(); ++k)
            memberHeader(layout_.columnHeaderCell(k, j), layout_.columnHeaderPosition(k, j), members->item(k), captions[k + 1])
                ->setHorizontalAlignment(kRightAligned);
    }
}

void GridWriter::dataCells(const olap::KResultRef& result) {
    const auto& rows = result->axes().item(2)->positions();
    const auto& columns = result->axes().item(1)->positions();
    // Puts the first data column among those to fit; an empty result has no such cell.
    if (rows.count() > 0 && columns.count() > 0) header(at(sheets_.grid, layout_.dataCell(0, 0)));
    const Variant nulls(options_.nulls);
    // A leading apostrophe makes the spreadsheet keep the entry as text, so n/a is written as
    // 'n/a. A number such as 0 goes in without it and stays usable in calculations.
    const Variant emptyShows = nulls.isNumeric() ? nulls : Variant(QStringLiteral("'") + options_.nulls);
    for (int i = 0; i < rows.count(); ++i) {
        QString rowKey, rowComment;
        keyAndComment(rows.item(i)->members(), rowKey, rowComment);
        // Rows from this limit on keep their headers but get no data cell, pointer, copy or change
        // detector.
        if (layout_.dataRow() + i >= kFirstRowWithoutData) continue;
        for (int j = 0; j < columns.count(); ++j) {
            QString columnKey, columnComment;
            keyAndComment(columns.item(j)->members(), columnKey, columnComment);
            int status = 0;
            Variant value;
            result->cells().getValue(i, j, status, value);
            const sheet::RangeRef cell = at(sheets_.grid, layout_.dataCell(i, j));
            cell->setValue(status == kEmptyCell ? emptyShows : value);
            cell->setNumberFormat(kDataFormat);
            if (options_.comments) addHiddenComment(cell, rowComment + columnComment);
            pointTo(layout_.dataPosition(i, j), cell);
            writeText(at(sheets_.coords, layout_.dataPosition(i, j)), cellCoordinates(rowKey, columnKey));
            // The copy takes the value as the query returned it, not the text shown for nulls. It
            // lies at the same address as the grid cell, so ifFormula needs one address for both
            // sheets.
            at(sheets_.copy, layout_.dataCell(i, j))->setValue(value);
            at(sheets_.ifs, layout_.dataCell(i, j))->setFormula(Variant(ifFormula(sheets_.grid->Name(), sheets_.copy->Name(), cell->Address())));
        }
    }
}

void GridWriter::fitHeaderColumns() {
    // Widths are only for looks, so a failure must not stop the run; it does end the loop, and the
    // columns after it keep their width. Called last, because AutoFit measures what the cells hold
    // at that moment.
    ignoreErrors([&] {
        for (int column : headerColumns_) sheets_.grid->Cells(1, column)->EntireColumn()->AutoFit();
    });
}

}  // namespace vt::dataentry
