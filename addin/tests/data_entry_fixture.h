#pragma once
// The fixture of the data entry sheet tests: the add-in connected to a real spreadsheet, a store
// holding the cube "Sales" (Measures: Amount, Units; Product: Fruit > Apples, Pears, Veg > Carrots;
// Region: North, South; Apples is captioned "Green apples") with its fact database and local cube file, and a data entry workbook
// written for it the way the data entry wizard writes one (Product on rows, Measures on columns,
// Region in the background; start cell A1, row headers not merged).

#include "addin/data_entry.h"
#include "addin/tests/shell_fixture.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

#include <QStringList>

namespace vt::vtmain::testing {

class DataEntryTest : public ShellTest {
protected:
    void SetUp() override;
    void TearDown() override;

    struct Layout {
        QStringList rows = {QStringLiteral("Product")};
        QStringList cols = {QStringLiteral("Measures")};
        QStringList slice = {QStringLiteral("Region")};
        // Unique names of the members shown, per row and column dimension.
        QStringList rowMembers = {QStringLiteral("[Product].[Fruit]"), QStringLiteral("[Product].[Fruit].[Apples]"),
                                  QStringLiteral("[Product].[Fruit].[Pears]"), QStringLiteral("[Product].[Veg].[Carrots]")};
        QStringList colMembers = {QStringLiteral("[Measures].[Amount]"), QStringLiteral("[Measures].[Units]")};
        QString nullText = QStringLiteral("0");
        // A cube of the OLAP server "Finance", catalog "Budgets" (publish it first), not the store's.
        bool server = false;
        QString serverName = QStringLiteral("Finance");
        QString catalogName = QStringLiteral("Budgets");
    };

    // Writes the workbook (the add-in looking away, as while the wizard builds it) and leaves it
    // open with another sheet active.
    sheet::WorkbookRef makeWorkbook(const Layout& layout);
    sheet::WorkbookRef makeWorkbook() { return makeWorkbook(Layout()); }
    // The person clicks the grid sheet's tab: data entry mode starts.
    void enter(const sheet::WorkbookRef& wb);
    // The person clicks the tab of the workbook's other sheet, "Sheet1": data entry mode ends.
    void leave(const sheet::WorkbookRef& wb);

    sheet::WorksheetRef sheetOf(const sheet::WorkbookRef& wb, const QString& name) const;
    // The grid cell of a row member and a measure (the layout above: row 4 on, column B on).
    QString gridCell(const QString& rowMember, const QString& measure) const;
    // Rows of a table of the fact database, each "field|field|..." ("-" for Null).
    QStringList rowsOf(const QString& table) const;
    // The "Data Entry" popup on the worksheet menu bar (nullptr when none).
    sheet::ControlRef dataEntryMenu() const;
    // The texts of the message and input boxes shown since the last call.
    QStringList messages();
    // Rebuilds the fact database and the cube file with these fact rows ("Product|Region|Amount|Units").
    void buildCube(const QStringList& facts);

    QString cubPath, mdbPath;
    CubeRef cube;
    Layout shown;
};

}  // namespace vt::vtmain::testing
