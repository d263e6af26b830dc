// The cube definition, the insert statement and the fact query written from the model.

#include "cubebuild/cube_file_step.h"
#include "cubebuild/cube_statements.h"
#include "model/testing/model_fixture.h"
#include "olap/connection_string.h"
#include "olap/create_cube_parser.h"
#include "olap/insert_into_parser.h"

using namespace vt;

namespace {

// Texts below are written with "⏎" where a CR LF stands, one line of the source per line of text.
QString withCrLf(const char* text) {
    // The mark is not ASCII, so the literal has to be read as UTF-8 for the replacements to find
    // it.
    QString s = QString::fromUtf8(text);
    // The mark is replaced together with its source line break first. In the other order every
    // marked line would end in CR LF and a further LF. The second step takes marks with no line
    // break after them.
    s.replace(QStringLiteral("⏎\n"), QStringLiteral("\r\n"));
    s.replace(QStringLiteral("⏎"), QStringLiteral("\r\n"));
    return s;
}

// These tests compare texts written from the model in memory; no database or cube file is made.
// SetUp() gives the smallest useful cube, and each test adds what it needs.
class CubeStatementsTest : public modeltest::ModelTest {
protected:
    DimensionRef product, measures;
    HierarchyRef catalog, measureHier;
    LevelRef category, item, measureLevel;
    MemberRef fruit, apple, amount;

    // The cube Sales: Product (Catalog: Category, Item) and the measure Amount.
    void SetUp() override {
        ModelTest::SetUp();
        cube->setName(QStringLiteral("Sales"));
        product = addDimension(QStringLiteral("Product"));
        // A regular hierarchy has a code and a name column for each level, as in Category_Code. A
        // parent-child one has Code, Name and Parent once for the whole dimension.
        product->setIsParentChild(false);
        catalog = addHierarchy(product, QStringLiteral("Catalog"));
        category = addLevel(catalog, QStringLiteral("Category"));
        item = addLevel(catalog, QStringLiteral("Item"));
        fruit = addTop(category, QStringLiteral("Fruit"));
        apple = addChild(fruit, QStringLiteral("Item A"));
        addChild(fruit, QStringLiteral("Pear"));
        measures = addDimension(QStringLiteral("Measures"), DIMENSION_TYPE_MEASURES);
        measureHier = addHierarchy(measures, QStringLiteral("Measures"));
        measureLevel = addLevel(measureHier, QStringLiteral("MeasuresLevel"));
        amount = addTop(measureLevel, QStringLiteral("Amount"));
    }

    // The parent-child setting is not touched, and the tests expect the result to be written as
    // PARENT_CHILD with its two levels in one clause.
    DimensionRef addAccounts() {
        DimensionRef accounts = addDimension(QStringLiteral("Accounts"));
        HierarchyRef chart = addHierarchy(accounts, QStringLiteral("Chart"));
        LevelRef group = addLevel(chart, QStringLiteral("Group"));
        addLevel(chart, QStringLiteral("Account"));
        addChild(addTop(group, QStringLiteral("Assets")), QStringLiteral("Cash"));
        return accounts;
    }

    // The cube and the caller share the cell, so what a test sets after this call still appears in
    // the next statement. Its definition already has an item for each dimension used here, reached
    // by name.
    CalculatedCellRef addCell(const QString& name, const QString& formula) {
        auto cell = std::make_shared<CalculatedCell>();
        cell->setName(name);
        cell->setTheCube(cube);
        cell->setSubCubeFormula(formula);
        cell->setEnabled(true);
        cube->addCalculatedCell(cell);
        return cell;
    }

    QString insertColumns() { return createInsertStatement(cube); }
    // Returns only the SELECT part, for tests that do not look at FROM and WHERE.
    QString select() {
        QString from, sel, where;
        createSQL(cube, from, sel, where);
        return sel;
    }
};

}  // namespace

TEST_F(CubeStatementsTest, WorkedExampleTextsAreExact) {
    // The model sets no options, sort order or properties, so this text shows the defaults.
    // [Order] is written for both levels although no such property was added.
    EXPECT_EQ(createCubeStatement(cube), withCrLf(R"T(CREATECUBE = "CREATE CUBE [Sales] (⏎
⏎
DIMENSION [Product] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), ⏎
      LEVEL [Category] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK, ⏎
         PROPERTY [Order] CAPTION [Order],⏎
      LEVEL [Item] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK, ⏎
         PROPERTY [Order] CAPTION [Order],⏎
⏎
MEASURE [Amount] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8)")T"));
    // The levels themselves also report the sort by Order that the text names.
    for (const LevelRef& l : {category, item}) {
        QString sortProperty;
        l->getSortOption(SORTBYPROPERTY, sortProperty);
        EXPECT_EQ(l->sortOption(), SORTBYPROPERTY);
        EXPECT_EQ(sortProperty, "Order");
    }

    // The columns here and the fields of the SELECT below pair up by position: Category.KEY with
    // Category_Code, Category.NAME with Category_Name, and so on to the measure. A change to one
    // list needs the same change in the other.
    EXPECT_EQ(createInsertStatement(cube), withCrLf(R"T(INSERTINTO = INSERT INTO [Sales] (⏎
   [Product].[Category].KEY, ⏎
   [Product].[Category].NAME, ⏎
   [Product].[Category].[Order],⏎
   [Product].[Item].KEY, ⏎
   [Product].[Item].NAME, ⏎
   [Product].[Item].[Order],⏎
⏎
   [Measures].[Amount]))T"));

    // The arguments start with text in them to show that createSQL() replaces what they hold
    // instead of adding to it.
    QString from = "stale", sel = "stale", where = "stale";
    createSQL(cube, from, sel, where);
    EXPECT_EQ(sel, withCrLf(R"T(SELECT ⏎
   [ProductCatalog].[Category_Code],⏎
   [ProductCatalog].[Category_Name],⏎
   [ProductCatalog].[Order],⏎
   [ProductCatalog].[Item_Code],⏎
   [ProductCatalog].[Item_Name],⏎
   [ProductCatalog].[Order],⏎
⏎
   [Fact].[Amount])T"));
    EXPECT_EQ(from, withCrLf(R"T(FROM ⏎
   [ProductCatalog],[Fact])T"));
    // Only the code of the lowest level is joined to the fact table; the columns of the higher
    // levels come from the same row of the dimension table.
    EXPECT_EQ(where, withCrLf(R"T(WHERE ⏎
   [ProductCatalog].[Item_Code]=[Fact].[Product])T"));

    // The parts are separated by blank lines. No semicolon stands between INSERTINTO and the
    // query, so the SELECT, FROM and WHERE belong to the INSERTINTO value, and the final semicolon
    // closes it.
    const QString connection = makecub::providerConnectionString("MSOLAP.2", "P", createCubeStatement(cube),
                                                                 createInsertStatement(cube), sel, from, where);
    EXPECT_EQ(connection, withCrLf(R"T(PROVIDER=MSOLAP.2;DATA SOURCE=P;SOURCE_DSN=Vantrel;⏎
⏎
CREATECUBE = "CREATE CUBE [Sales] (⏎
⏎
DIMENSION [Product] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), ⏎
      LEVEL [Category] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK, ⏎
         PROPERTY [Order] CAPTION [Order],⏎
      LEVEL [Item] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK, ⏎
         PROPERTY [Order] CAPTION [Order],⏎
⏎
MEASURE [Amount] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8)";⏎
⏎
INSERTINTO = INSERT INTO [Sales] (⏎
   [Product].[Category].KEY, ⏎
   [Product].[Category].NAME, ⏎
   [Product].[Category].[Order],⏎
   [Product].[Item].KEY, ⏎
   [Product].[Item].NAME, ⏎
   [Product].[Item].[Order],⏎
⏎
   [Measures].[Amount])⏎
⏎
SELECT ⏎
   [ProductCatalog].[Category_Code],⏎
   [ProductCatalog].[Category_Name],⏎
   [ProductCatalog].[Order],⏎
   [ProductCatalog].[Item_Code],⏎
   [ProductCatalog].[Item_Name],⏎
   [ProductCatalog].[Order],⏎
⏎
   [Fact].[Amount]⏎
⏎
FROM ⏎
   [ProductCatalog],[Fact]⏎
⏎
WHERE ⏎
   [ProductCatalog].[Item_Code]=[Fact].[Product];)T"));
}

TEST_F(CubeStatementsTest, DimensionAndLevelClauses) {
    // These options take the place of ALLOWSIBLINGSWITHSAMENAME, which is written when none are
    // set.
    product->setDimensionOptions(UNIQUE_KEY | UNIQUE_NAME);
    item->setLevelOptions(NOTRELATEDTOFACTTABLE);
    // The sort order goes in the same parentheses as the level option, after it.
    item->setSortOption(SORTBYPROPERTY, "Order");
    // With no hole condition the keyword HIDE_MEMBER_IF is still written, and ROOT_MEMBER_IF
    // follows it directly.
    item->setHoleDefinition(0);
    item->setRootValue(ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING);
    auto colour = std::make_shared<Property>();
    colour->setName("Colour");
    // The caption differs from the name, so the text shows which goes where: PROPERTY takes the
    // name, CAPTION the caption.
    colour->setCaption("Colour shown");
    item->addProperty(colour);

    DimensionRef time = addDimension("Time", DIMENSION_TYPE_TIME);
    HierarchyRef calendar = addHierarchy(time, "Calendar");
    LevelRef all = addLevel(calendar, "All");
    // This level type is written as TYPE ALL, and such a level gets no sort option, no member
    // conditions and no [Order] property.
    all->setLevelType(1);
    LevelRef year = addLevel(calendar, "Year");
    year->setLevelType(LEVEL_TYPE_YEAR);
    LevelRef quarter = addLevel(calendar, "Quarter");
    quarter->setLevelType(LEVEL_TYPE_QUARTER);
    LevelRef month = addLevel(calendar, "Month");
    month->setLevelType(LEVEL_TYPE_MONTH);
    // Built from the inside out, this gives one member for each level: All periods, 2000, Q1, Jan.
    addChild(addChild(addChild(addTop(all, "All periods"), "2000"), "Q1"), "Jan");
    DimensionRef accounts = addAccounts();

    const QString s = createCubeStatement(cube);
    EXPECT_TRUE(s.contains("DIMENSION [Product] OPTIONS (UNIQUE_KEY, UNIQUE_NAME), \r\n")) << s.toStdString();
    EXPECT_TRUE(s.contains("      LEVEL [Item] OPTIONS (NOTRELATEDTOFACTTABLE, SORTBYPROPERTY [Order]) HIDE_MEMBER_IF "
                           "ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING, \r\n"
                           "         PROPERTY [Order] CAPTION [Order],\r\n"
                           "         PROPERTY [Colour] CAPTION [Colour shown],\r\n"))
        << s.toStdString();
    EXPECT_TRUE(s.contains("\r\nDIMENSION [Time] TYPE TIME, \r\n"
                           "      LEVEL [All] TYPE ALL, \r\n"
                           "      LEVEL [Year] TYPE YEAR OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME "
                           "ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK, \r\n"
                           "         PROPERTY [Order] CAPTION [Order],\r\n"
                           "      LEVEL [Quarter] TYPE QUARTER OPTIONS"))
        << s.toStdString();
    EXPECT_TRUE(s.contains("      LEVEL [Month] TYPE MONTH OPTIONS")) << s.toStdString();
    // The levels of a parent-child dimension are folded into one clause, [Group;Account]. The
    // quotes round the caption template are doubled because the whole statement stands inside a
    // quoted value.
    EXPECT_TRUE(s.contains("\r\nDIMENSION [Accounts] DIMENSION_STRUCTURE PARENT_CHILD MEMBERS_WITH_DATA_IF  "
                           "NON_LEAF_MEMBERS_HIDDEN DATA_MEMBER_CAPTION_TEMPLATE \"\"(* data)\"\", \r\n"
                           "      LEVEL [Group;Account] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME "
                           "ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK, \r\n"
                           "         PROPERTY [Order] CAPTION [Order],\r\n\r\nMEASURE"))
        << s.toStdString();
    // Although the two levels share one clause, each of them reports the sort by Order.
    for (int l = 1; l <= 2; ++l) {
        QString sortProperty;
        accounts->hierarchyAt(1)->levelAt(l)->getSortOption(SORTBYPROPERTY, sortProperty);
        EXPECT_EQ(sortProperty, "Order");
    }
    // The provider reads all of it.
    const olap::CubeDef def = olap::parseCreateCube(olap::ConnectionString::parse(s).value("CREATECUBE"));
    // Product, Time and Accounts, in the order they were added. Measures is a dimension in the
    // model but is not among these.
    EXPECT_EQ(def.dimensions.size(), 3u);
    EXPECT_TRUE(def.dimensions[2].parentChild);
}

TEST_F(CubeStatementsTest, TwoHierarchiesAndTimeDimensionsMarkedParentChild) {
    // A second hierarchy brings a HIERARCHY line for each one and adds the hierarchy to the column
    // names, so [Product].[Item] becomes [Product].[Catalog].[Item].
    HierarchyRef brand = addHierarchy(product, "Brand");
    LevelRef maker = addLevel(brand, "Maker");
    addLevel(brand, "Item");
    // Brand lacks Catalog's Pear. Writing the statements does not compare the hierarchies; that is
    // left to the cube file step.
    addChild(addTop(maker, "Acme"), "Item A");
    DimensionRef time = addDimension("Time", DIMENSION_TYPE_TIME);
    // Set on purpose against the type of the dimension: writing the statement turns it off, and
    // the join uses Year_Code as for a regular hierarchy.
    time->setIsParentChild(true);
    addTop(addLevel(addHierarchy(time, "Time"), "Year"), "2000");

    const QString s = createCubeStatement(cube);
    EXPECT_TRUE(s.contains("DIMENSION [Product] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), \r\n   HIERARCHY [Catalog],\r\n"
                           "      LEVEL [Category] "))
        << s.toStdString();
    EXPECT_TRUE(s.contains("   HIERARCHY [Brand],\r\n      LEVEL [Maker] ")) << s.toStdString();
    EXPECT_FALSE(time->isParentChild());

    const QString ins = insertColumns();
    EXPECT_TRUE(ins.contains("   [Product].[Catalog].[Item].KEY, \r\n")) << ins.toStdString();
    EXPECT_TRUE(ins.contains("   [Product].[Brand].[Maker].KEY, \r\n")) << ins.toStdString();
    QString from, sel, where;
    createSQL(cube, from, sel, where);
    EXPECT_EQ(from, "FROM \r\n   [ProductCatalog],[ProductBrand],[TimeTime],[Fact]");
    // Each hierarchy has its own table and its own join, and both joins for Product go to the same
    // fact column.
    EXPECT_EQ(where, "WHERE \r\n   [ProductCatalog].[Item_Code]=[Fact].[Product] AND \r\n"
                     "   [ProductBrand].[Item_Code]=[Fact].[Product] AND \r\n   [TimeTime].[Year_Code]=[Fact].[Time]");
}

TEST_F(CubeStatementsTest, MeasuresAndCalculations) {
    amount->setHidden(true);
    // Margin stands between the two stored measures in the model, yet it is written as a COMMAND
    // after both of them.
    MemberRef margin = addTop(measureLevel, "Margin");
    margin->setCommandExpression("[Measures].[Amount]*0.1");
    MemberRef units = addTop(measureLevel, "Units");
    units->setMeasureFunction(FUNCTION_COUNT);
    units->setMeasureNumericType(DBTYPE_I4);
    units->setFormat("#");

    CalculatedCellRef plan = addCell("Plan", "[Measures].[Amount]*2");
    plan->subCubeDefinition()->item("Product")->setSubCubeMemberSet(A_SINGLE_MEMBER);
    plan->subCubeDefinition()->item("Product")->setSubCubeMember(apple);
    // The quotes in this formula must be doubled in the text, since the whole CREATECUBE value is
    // quoted.
    CalculatedCellRef guarded = addCell("Guarded", "IIF(1, \"x\", \"y\")");
    guarded->setSubCubeCondition("[Measures].[Amount]>0");
    guarded->subCubeDefinition()->item("Product")->setSubCubeMemberSet(A_SINGLE_LEVEL);
    guarded->subCubeDefinition()->item("Product")->setSubCubeLevel(item);
    CalculatedCellRef below = addCell("Below", "1");
    // This choice uses two settings, the member to start from and the level to reach, and both
    // appear in DESCENDANTS.
    below->subCubeDefinition()->item("Product")->setSubCubeMemberSet(DESCENDANTS_OF_A_MEMBER_AT_A_LEVEL);
    below->subCubeDefinition()->item("Product")->setSubCubeMember(fruit);
    below->subCubeDefinition()->item("Product")->setSubCubeLevel(item);
    // The expression is taken as it stands, braces included, and follows the Product piece after a
    // comma.
    below->subCubeDefinition()->item("Measures")->setSubCubeMemberSet(CUSTOM_MDX_EXPRESSION);
    below->subCubeDefinition()->item("Measures")->setSubCubeMDX("{[Measures].[Amount]}");
    // A disabled cell must leave no COMMAND in the text.
    addCell("Off", "3")->setEnabled(false);

    const QString s = createCubeStatement(cube);
    // Measures come first, then calculated members, then cells in the order they were added. A
    // dimension that a cell does not narrow adds nothing to its FOR set: Plan names only Product.
    EXPECT_TRUE(s.endsWith(withCrLf(R"T(⏎
MEASURE [Amount] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8 HIDDEN , ⏎
⏎
MEASURE [Units] FUNCTION COUNT FORMAT '#' TYPE DBTYPE_I4, ⏎
COMMAND (CREATE MEMBER [Sales].[Measures].[Margin] AS '[Measures].[Amount]*0.1'), ⏎
COMMAND (CREATE CELL CALCULATION [Sales].[Plan] FOR '({[Product].[Item A]})' AS '[Measures].[Amount]*2'), ⏎
COMMAND (CREATE CELL CALCULATION [Sales].[Guarded] FOR '([Product].[Item].MEMBERS)' AS 'IIF(1, ""x"", ""y"")', CONDITION = '[Measures].[Amount]>0'), ⏎
COMMAND (CREATE CELL CALCULATION [Sales].[Below] FOR '(DESCENDANTS([Product].[Fruit], [Product].[Item]),{[Measures].[Amount]})' AS '1'))")T")))
        << s.toStdString();

    const QString ins = insertColumns();
    // Margin is missing here and in the SELECT because its value is calculated, so the two lists
    // still pair up.
    EXPECT_TRUE(ins.endsWith("   [Measures].[Amount], \r\n   [Measures].[Units])"))  << ins.toStdString();
    EXPECT_TRUE(select().endsWith("   [Fact].[Amount],\r\n   [Fact].[Units]"));
}

TEST_F(CubeStatementsTest, ACustomExpressionBeforeAnotherPieceIsSeparatedFromIt) {
    // Here the custom expression comes first and a single member follows, so the comma has to be
    // written after text that the model's user supplied.
    CalculatedCellRef custom = addCell("Custom", "1");
    custom->subCubeDefinition()->item("Product")->setSubCubeMemberSet(CUSTOM_MDX_EXPRESSION);
    custom->subCubeDefinition()->item("Product")->setSubCubeMDX("{[Product].[Fruit]}");
    custom->subCubeDefinition()->item("Measures")->setSubCubeMemberSet(A_SINGLE_MEMBER);
    custom->subCubeDefinition()->item("Measures")->setSubCubeMember(amount);
    EXPECT_TRUE(createCubeStatement(cube).endsWith(
        "COMMAND (CREATE CELL CALCULATION [Sales].[Custom] FOR '({[Product].[Fruit]},{[Measures].[Amount]})' AS '1'))\""))
        << createCubeStatement(cube).toStdString();
}

TEST_F(CubeStatementsTest, CellSetsCoverTheWholeCubeWhenNothingIsNarrowed) {
    // The new cell narrows neither Product nor Measures, so no piece is written and the
    // parentheses stay empty.
    addCell("Everything", "1");
    EXPECT_TRUE(createCubeStatement(cube).endsWith("COMMAND (CREATE CELL CALCULATION [Sales].[Everything] FOR '()' AS '1'))\""));
}

TEST_F(CubeStatementsTest, ParentChildAndPropertyColumns) {
    auto colour = std::make_shared<Property>();
    colour->setName("Colour");
    item->addProperty(colour);
    DimensionRef accounts = addAccounts();
    auto note = std::make_shared<Property>();
    note->setName("Note");
    // The property is on the second level only, but the dimension has one table, so Note appears
    // once, after the shared [Order] column.
    accounts->hierarchyAt(1)->levelAt(2)->addProperty(note);
    // Has a level but no members. It must be left out of all four texts, for a column or join in
    // only some of them would break the pairing.
    DimensionRef empty = addDimension("Empty");
    addLevel(addHierarchy(empty, "Empty"), "Nothing");

    EXPECT_EQ(insertColumns(), withCrLf(R"T(INSERTINTO = INSERT INTO [Sales] (⏎
   [Product].[Category].KEY, ⏎
   [Product].[Category].NAME, ⏎
   [Product].[Category].[Order],⏎
   [Product].[Item].KEY, ⏎
   [Product].[Item].NAME, ⏎
   [Product].[Item].[Order],⏎
   [Product].[Item].[Colour],⏎
⏎
   [Accounts].KEY,⏎
   [Accounts].NAME,⏎
   [Accounts].PARENT,⏎
   [Accounts].[Order],⏎
   [Accounts].[Note],⏎
⏎
   [Measures].[Amount]))T"));
    QString from, sel, where;
    createSQL(cube, from, sel, where);
    EXPECT_EQ(sel, withCrLf(R"T(SELECT ⏎
   [ProductCatalog].[Category_Code],⏎
   [ProductCatalog].[Category_Name],⏎
   [ProductCatalog].[Order],⏎
   [ProductCatalog].[Item_Code],⏎
   [ProductCatalog].[Item_Name],⏎
   [ProductCatalog].[Order],⏎
   [ProductCatalog].[Colour],⏎
⏎
   [AccountsChart].[Code],⏎
   [AccountsChart].[Name],⏎
   [AccountsChart].[Parent],⏎
   [AccountsChart].[Order],⏎
   [AccountsChart].[Note],⏎
⏎
   [Fact].[Amount])T"));
    EXPECT_EQ(from, "FROM \r\n   [ProductCatalog],[AccountsChart],[Fact]");
    // A parent-child dimension joins on Code, which holds members of every level, so facts on a
    // parent are found too.
    EXPECT_EQ(where, "WHERE \r\n   [ProductCatalog].[Item_Code]=[Fact].[Product] AND \r\n   [AccountsChart].[Code]=[Fact].[Accounts]");
}

TEST(SortQuotesTest, DoublesEveryDoubleQuote) {
    const std::pair<QString, QString> cases[] = {
        {"a\"b", "a\"\"b"}, {"ends\"", "ends\"\""}, {"", ""}, {"plain", "plain"}, {"\"x\"", "\"\"x\"\""},
    };
    for (const auto& [in, out] : cases) {
        // sortQuotes() works in place, so the constant input is copied first. Each quote is
        // doubled once: a"b has one and becomes a""b.
        QString text = in;
        sortQuotes(text);
        EXPECT_EQ(text, out);
    }
}

TEST_F(CubeStatementsTest, NamesThatWouldBreakTheStatementsReadBackUnchanged) {
    // Ordinary names keep the exact texts (above); captions may hold what the statements quote.
    const QString odd = QStringLiteral("Net \"A]\";B's");
    // The statements name measures and members by caption, so it is the caption that has to carry
    // the difficult characters.
    amount->setCaption(odd);
    apple->setCaption(QStringLiteral("It's [x]"));
    // MDX writes a closing bracket inside a bracketed name twice, so the formula refers to the
    // measure as [Net "A]]";B's].
    CalculatedCellRef plan = addCell("Plan", "[Measures].[" + QString(odd).replace("]", "]]") + "]*2");
    plan->subCubeDefinition()->item("Product")->setSubCubeMemberSet(A_SINGLE_MEMBER);
    plan->subCubeDefinition()->item("Product")->setSubCubeMember(apple);
    // The format is written between apostrophes, so its own apostrophes have to be quoted as well.
    amount->setFormat("0.0' units'");

    QString from, sel, where;
    createSQL(cube, from, sel, where);
    // The texts are read back with the provider's parsers instead of being compared, so what
    // counts is that each value survives, not how it was quoted.
    const olap::ConnectionString cs = olap::ConnectionString::parse(makecub::providerConnectionString(
        "MSOLAP.2", "/apps/a;b/Sales.CUB", createCubeStatement(cube), createInsertStatement(cube), sel, from, where));
    // A semicolon separates the entries of a connection string; unquoted, the one in this path
    // would cut it to /apps/a.
    EXPECT_EQ(cs.value("DATA SOURCE"), "/apps/a;b/Sales.CUB");
    EXPECT_EQ(cs.value("SOURCE_DSN"), "Vantrel");
    const olap::CubeDef def = olap::parseCreateCube(cs.value("CREATECUBE"));
    ASSERT_EQ(def.measures.size(), 1u);
    // The parsed name is the caption itself, with all quoting taken off.
    EXPECT_EQ(def.measures[0].name, odd);
    EXPECT_EQ(def.measures[0].format, "0.0' units'");
    ASSERT_EQ(def.cellCalculations.size(), 1u);
    // Only closing brackets are doubled. The caption It's [x] becomes It's [x]], and the bracket
    // that ends the name makes three in a row.
    EXPECT_EQ(def.cellCalculations[0].forSet, "({[Product].[It's [x]]]})");
    EXPECT_EQ(def.cellCalculations[0].formula, "[Measures].[Net \"A]]\";B's]*2");
    // The parsed definition is passed in as well, and the last column is recognised as the measure
    // in spite of its name.
    const olap::InsertDef ins = olap::parseInsertInto(cs.value("INSERTINTO"), def);
    EXPECT_EQ(ins.columns.back().kind, olap::InsertColumn::Measure);
    // The full last join is still there, so neither the quote nor the semicolon in the measure's
    // name ended the value early.
    EXPECT_TRUE(ins.query.endsWith("[ProductCatalog].[Item_Code]=[Fact].[Product]"));
    EXPECT_TRUE(ins.query.contains("[Fact].[Net \"A]]\";B's]"));
}
