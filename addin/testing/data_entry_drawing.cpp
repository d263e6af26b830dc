/*
 * Fills a new workbook from the result of a prepared query, where axis 0 holds the corner
 * dimensions, axis 1 the columns and axis 2 the rows. Each result cell is spread over parallel
 * sheets: the grid shows it, Hidden refers to the grid by formula, Coordinates keeps the unique
 * names behind it, Copy keeps the value as read, and If compares grid and Copy. Details then
 * receives the counts, the dimension names with their members and the saved query. The sheets must
 * agree on positions, so a change of layout has to be made in all of them.
 */
#include "addin/testing/data_entry_drawing.h"

#include "addin/data_entry.h"
#include "addin/data_entry_format.h"
#include "addin/shell_context.h"
#include "cubebuild/cube_checker.h"
#include "olap/k_command.h"
#include "olap/k_session.h"
#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QFile>
#include <QTextStream>

namespace vt::vtmain::testing {

namespace {

// The quotes around the sheet name are required because it contains a space.
QString hiddenFormula(const sheet::RangeRef& grid) { return QStringLiteral("='Data Entry'!") + grid->Address(); }

}  // namespace

sheet::WorkbookRef drawDataEntryWorkbook(const sheet::ApplicationRef& app, const olap::KCommandRef& cmd,
                                         const DataEntryDrawing& drawing, const QString& workFolder) {
    // Both flags stay set for the whole drawing and are cleared on every way out, the nullptr
    // return and exceptions included. They end as false whatever they were before, so a caller
    // that had set them must set them again.
    shell().ignoreEvents = true;
    dataEntry().creatingSheet = true;
    struct Restore {
        ~Restore() {
            dataEntry().creatingSheet = false;
            shell().ignoreEvents = false;
        }
    } restore;
    auto wb = app->Workbooks()->Add();
    // The sheet is found by name, so this works only after the loop below has named it.
    auto sheetOf = [&wb](const char* name) {
        return std::static_pointer_cast<sheet::Worksheet>(wb->Worksheets()->Item(QLatin1String(name)));
    };
    for (const char* name : {"Data Entry", "Data Entry Hidden", "Data Entry Coordinates", "Data Entry If", "Data Entry Copy",
                             "Data Entry Details"})
        wb->Worksheets()->Add()->setName(name);
    auto grid = sheetOf("Data Entry");
    auto hidden = sheetOf("Data Entry Hidden");
    auto coord = sheetOf("Data Entry Coordinates");
    auto ifs = sheetOf("Data Entry If");
    auto copy = sheetOf("Data Entry Copy");
    auto details = sheetOf("Data Entry Details");

    const int S = cmd->axes().item(0)->dimensions().count();
    // NR and NC come from the drawing while the header loops run over the members the query
    // returns. The drawing must therefore list as many row and column dimensions as axes 2 and 1
    // hold, or headers run into the value area.
    const int NR = drawing.rows.size(), NC = drawing.cols.size();
    const int r0 = 1, c0 = 1;
    for (int s = 0; s < S; ++s) {
        auto ad = cmd->axes().item(0)->dimensions().item(s);
        // The leading apostrophe marks the entry as text, so a name such as 001 is not turned into
        // a number.
        grid->Cells(r0 + s, c0)->setValue("'" + ad->dimension()->name());
        hidden->Cells(s + 1, 1)->setValue(hiddenFormula(grid->Cells(r0 + s, c0)));
        coord->Cells(s + 1, 1)->setValue("'" + ad->uniqueName());
        // The corner shows the first member of each dimension's set, so that set must not be
        // empty.
        auto m = ad->memberSet()->item(0);
        grid->Cells(r0 + s, c0 + 1)->setValue("'" + m->caption());
        hidden->Cells(s + 1, 2)->setValue(hiddenFormula(grid->Cells(r0 + s, c0 + 1)));
        coord->Cells(s + 1, 2)->setValue("'" + m->uniqueName());
    }
    const auto result = cmd->result();
    const auto& rowPositions = result->axes().item(2)->positions();
    const auto& colPositions = result->axes().item(1)->positions();
    // D is the first value row, H the first column header row and DC the first value column. With
    // S=1, NC=1 and NR=2 they are 4, 3 and 3: the corner is in row 1, row 2 stays blank, headers
    // are in row 3 and values start at C4. Hidden and Coordinates count from 1 without r0 and c0,
    // so they match the grid's positions only while both are 1.
    const int D = r0 + NC + S + 1, H = r0 + S + 1, DC = c0 + NR;
    for (int i = 0; i < rowPositions.count(); ++i) {
        auto members = rowPositions.item(i)->members();
        for (int k = 0; k < members->count(); ++k) {
            grid->Cells(D + i, c0 + k)->setValue("'" + members->item(k)->caption());
            hidden->Cells(i + NC + S + 2, k + 1)->setValue(hiddenFormula(grid->Cells(D + i, c0 + k)));
            coord->Cells(i + NC + S + 2, k + 1)->setValue("'" + members->item(k)->uniqueName());
        }
    }
    for (int j = 0; j < colPositions.count(); ++j) {
        auto members = colPositions.item(j)->members();
        for (int k = 0; k < members->count(); ++k) {
            grid->Cells(H + k, DC + j)->setValue("'" + members->item(k)->caption());
            hidden->Cells(k + 2 + S, j + NR + 1)->setValue(hiddenFormula(grid->Cells(H + k, DC + j)));
            coord->Cells(k + 2 + S, j + NR + 1)->setValue("'" + members->item(k)->uniqueName());
        }
    }
    for (int i = 0; i < rowPositions.count(); ++i) {
        // Each member name is closed by character 1, and character 2 parts the row key from the
        // column key. Row members A and B with column member C give A,1,B,1,2,C,1, which can be
        // split again without ambiguity.
        QString rowKey;
        for (const auto& m : rowPositions.item(i)->members()->members()) rowKey += m->uniqueName() + QChar(1);
        for (int j = 0; j < colPositions.count(); ++j) {
            QString colKey;
            for (const auto& m : colPositions.item(j)->members()->members()) colKey += m->uniqueName() + QChar(1);
            int status = 0;
            Variant value;
            result->cells().getValue(i, j, status, value);
            auto g = grid->Cells(D + i, DC + j);
            // For status 12 the grid shows the null text, while Copy below still receives the
            // value as read.
            g->setValue(status == 12 ? Variant(drawing.nullText) : value);
            g->setNumberFormat("0.00");
            hidden->Cells(i + 2 + NC + S, j + NR + 1)->setValue(hiddenFormula(g));
            coord->Cells(i + 2 + NC + S, j + NR + 1)->setValue("'" + rowKey + QChar(2) + colKey);
            copy->Cells(D + i, DC + j)->setValue(value);
            const QString a = g->Address();
            // The If cell is empty while grid and Copy agree and shows the grid's value once they
            // differ: 12 against 10 gives 12. SUM over a reference counts blanks and text as 0, so
            // a null shown as 0 equals a blank copy.
            ifs->Cells(D + i, DC + j)->setValue("=IF(sum('Data Entry'!" + a + ")=sum('Data Entry Copy'!" + a +
                                                "),\"\",'Data Entry'!" + a + ")");
        }
    }

    // Every entry of column 1 has a fixed row. Row 9 is not written here, and rows 14 to 17 are
    // filled only for a server cube.
    details->Cells(1, 1)->setValue(NR);
    details->Cells(2, 1)->setValue(NC);
    details->Cells(3, 1)->setValue(drawing.slice.size());
    details->Cells(4, 1)->setValue("'" + shell().storeFile);
    // With the default catalog name a server cube gives "Budgets_Sales".
    details->Cells(5, 1)->setValue(drawing.server ? "'" + drawing.catalogName + "_Sales" : QStringLiteral("'Sales"));
    details->Cells(6, 1)->setValue("'1");
    details->Cells(7, 1)->setValue("'1");
    details->Cells(8, 1)->setValue(0);
    details->Cells(10, 1)->setValue(drawing.nullText);
    details->Cells(11, 1)->setValue(rowPositions.count());
    details->Cells(12, 1)->setValue(colPositions.count());
    details->Cells(13, 1)->setValue(drawing.server);
    if (drawing.server) {
        details->Cells(14, 1)->setValue("'" + drawing.serverName);
        details->Cells(15, 1)->setValue("'" + drawing.catalogName);
        details->Cells(16, 1)->setValue("Sales");
        details->Cells(17, 1)->setValue("MSOLAP.2");
    }
    details->Cells(18, 1)->setValue(1);
    details->Cells(19, 1)->setValue(1);
    int c = 2;
    // Each call takes the next column from 2 on, with the dimension name in row 1 and members from
    // row 2. With two row dimensions and one column dimension, they take columns 2 and 3, then 4,
    // and the corner starts at 5. All dimensions of one direction get the same member list; those
    // of the corner get none.
    auto dimColumn = [&](const QString& dim, const QStringList& members) {
        details->Cells(1, c)->setValue("'" + dim);
        for (int r = 0; r < members.size(); ++r) details->Cells(r + 2, c)->setValue("'" + members[r]);
        ++c;
    };
    for (const QString& d : drawing.rows) dimColumn(d, drawing.rowMembers);
    for (const QString& d : drawing.cols) dimColumn(d, drawing.colMembers);
    for (const QString& d : drawing.slice) dimColumn(d, {});

    const QString file = workFolder + QStringLiteral("/query.details");
    // The query's details go through a file and come back as one string; readLine drops the line
    // ends, so the text has no breaks.
    cubeChecker().saveCommandDetails(cmd, file);
    QString text;
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return nullptr;
        QTextStream in(&f);
        while (!in.atEnd()) text += in.readLine();
    }
    deformat::writeSavedQuery(details, text);

    sheetOf("Sheet1")->Activate();
    return wb;
}

}  // namespace vt::vtmain::testing
