// Connection strings, CREATE CUBE and INSERT INTO as the cube builder writes them.

#include "olap/connection_string.h"
#include "olap/create_cube_parser.h"
#include "olap/insert_into_parser.h"
#include "olap/olap_error.h"

#include "runtime/testing/qt_printers.h"

#include <gtest/gtest.h>

using namespace vt;
using namespace vt::olap;

namespace {

// Runs the call and hands back the text of the VtError it throws, so a refusal can be compared
// with its full message in one line. The error number is checked here as well, which spares each
// caller from doing so. An exception of another type is not caught and fails the test that made
// the call.
QString descriptionOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const VtError& e) {
        // EXPECT rather than ASSERT: the ASSERT macros return without a value and would not
        // compile in a function that returns a QString.
        EXPECT_EQ(e.number(), kErrFailure);
        return e.description();
    }
    // Reached when nothing was thrown. The null string differs from every message expected below,
    // so a statement wrongly accepted shows up as a failed comparison.
    return QString();
}

// Clauses are parted by commas alone: a LEVEL belongs to the DIMENSION before it and a PROPERTY to
// the LEVEL before it. The line breaks and indentation only mirror the builder's layout.
const QString kSalesCube = QStringLiteral(
    "CREATE CUBE [Sales] (\r\n"
    "\r\n"
    "DIMENSION [Product] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), \r\n"
    "      LEVEL [Category] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF "
    "ROOT_IF_PARENT_IS_BLANK, \r\n"
    "         PROPERTY [Order] CAPTION [Order],\r\n"
    "      LEVEL [Item] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF "
    "ROOT_IF_PARENT_IS_BLANK, \r\n"
    "         PROPERTY [Order] CAPTION [Order],\r\n"
    "\r\n"
    "MEASURE [Amount] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8)");

}  // namespace

TEST(ConnectionStringTest, ReadsTheBuilderForms) {
    // Three ways of writing a value stand side by side: bare, in double quotes with inner quotes
    // doubled, and bare over several lines. Blank lines part some of the properties, and spaces
    // surround some of the equals signs.
    const QString text = QStringLiteral(
        "PROVIDER=MSOLAP.2;DATA SOURCE=/a/b/Sales.CUB;SOURCE_DSN=Vantrel;\r\n\r\n"
        "CREATECUBE = \"CREATE CUBE [S] (DIMENSION [P] DATA_MEMBER_CAPTION_TEMPLATE \"\"(* data)\"\", LEVEL [x;y])\";\r\n\r\n"
        "INSERTINTO = INSERT INTO [S] (\r\n   [P].KEY)\r\n\r\nSELECT \r\n   [PH].[Code]\r\n\r\nFROM \r\n   [PH];");
    const ConnectionString cs = ConnectionString::parse(text);
    // Property names are found whatever their case: the text has PROVIDER and DATA SOURCE, the
    // look-ups use other spellings.
    EXPECT_EQ(cs.value("provider"), "MSOLAP.2");
    EXPECT_EQ(cs.value("Data Source"), "/a/b/Sales.CUB");
    // Inside the quotes a doubled quote reads as one, and the semicolon in [x;y] is part of the
    // value. Were it taken as a separator, the statement would be cut off after [x.
    EXPECT_EQ(cs.value("CREATECUBE"),
              "CREATE CUBE [S] (DIMENSION [P] DATA_MEMBER_CAPTION_TEMPLATE \"(* data)\", LEVEL [x;y])");
    // An unquoted value runs to the next semicolon. Its inner line breaks are kept, while the
    // space after the equals sign is dropped.
    EXPECT_EQ(cs.value("INSERTINTO"),
              "INSERT INTO [S] (\r\n   [P].KEY)\r\n\r\nSELECT \r\n   [PH].[Code]\r\n\r\nFROM \r\n   [PH]");
    EXPECT_FALSE(cs.contains("LOCATION"));

    // A bare word in first place, here OLEDB, is accepted without a value; a later one is refused,
    // as RefusesMalformedText shows. Single quotes work like double ones, so 'it''s.cub' gives
    // it's.cub.
    const ConnectionString pivot = ConnectionString::parse(
        "OLEDB;Provider=MSOLAP.2;Data Source='it''s.cub';Initial Catalog=\"A;B\"");
    EXPECT_EQ(pivot.value("DATA SOURCE"), "it's.cub");
    EXPECT_EQ(pivot.value("initial catalog"), "A;B");
}

TEST(ConnectionStringTest, ValuesReadBackAsWritten) {
    // Each value but the first holds something that could be misread if written bare: a separator,
    // quotes inside, outer spaces that would be trimmed, quotes that look like delimiters, or an
    // equals sign.
    for (const QString& v : {QStringLiteral("/apps/Sales.CUB"), QStringLiteral("a;b"), QStringLiteral("say \"hi\""),
                             QStringLiteral(" padded "), QStringLiteral("'quoted'"), QStringLiteral("x=y")}) {
        // The second property shows that the value ended where it should: a missing or surplus
        // quote would swallow B or make the parse throw.
        const ConnectionString cs = ConnectionString::parse("A=" + connectionValue(v) + ";B=1");
        EXPECT_EQ(cs.value("A"), v);
        EXPECT_EQ(cs.value("B"), "1");
    }
    EXPECT_EQ(connectionValue("/apps/Sales.CUB"), "/apps/Sales.CUB");  // ordinary values stay as they are
}

TEST(ConnectionStringTest, RefusesMalformedText) {
    EXPECT_EQ(descriptionOf([] { ConnectionString::parse("Provider=MSOLAP;Data Source"); }),
              "The connection string is not valid: the property 'Data Source' has no value");
    EXPECT_EQ(descriptionOf([] { ConnectionString::parse("A=\"open"); }),
              "The connection string is not valid: the value of A has no closing quote");
    // After the closing quote the value is over, so the y before the semicolon is an error rather
    // than being joined to x.
    EXPECT_EQ(descriptionOf([] { ConnectionString::parse("A=\"x\" y;B=2"); }),
              "The connection string is not valid: the quoted value of A is followed by other text");
}

TEST(CreateCubeParserTest, ReadsTheSalesExample) {
    const CubeDef def = parseCreateCube(kSalesCube);
    EXPECT_EQ(def.name, "Sales");
    // Sizes are checked with ASSERT because the next lines index into the vector: on a wrong count
    // the test stops instead of reading past the end.
    ASSERT_EQ(def.dimensions.size(), 1u);
    const DimensionDef& d = def.dimensions[0];
    EXPECT_EQ(d.name, "Product");
    EXPECT_EQ(d.options, OptAllowSiblingsWithSameName);
    EXPECT_FALSE(d.parentChild);
    // The statement has no HIERARCHY clause, so the levels go into a single hierarchy that takes
    // the dimension's own name.
    ASSERT_EQ(d.hierarchies.size(), 1u);
    EXPECT_EQ(d.hierarchies[0].name, "Product");
    ASSERT_EQ(d.hierarchies[0].levels.size(), 2u);
    const LevelDef& item = d.hierarchies[0].levels[1];
    EXPECT_EQ(item.name, "Item");
    EXPECT_EQ(item.sortProperty, "Order");
    EXPECT_EQ(item.hideRule, HideParentName);
    EXPECT_EQ(item.rootRule, RootIfParentIsBlank);
    // Both levels declare a property called Order. A count of one shows that each went to its own
    // level and did not pile up on the last.
    ASSERT_EQ(item.properties.size(), 1u);
    EXPECT_EQ(item.properties[0].name, "Order");
    ASSERT_EQ(def.measures.size(), 1u);
    EXPECT_EQ(def.measures[0].name, "Amount");
    EXPECT_EQ(def.measures[0].function, AggregateFunction::Sum);
    EXPECT_EQ(def.measures[0].format, "#.#");
    EXPECT_EQ(def.measures[0].dataType, "DBTYPE_R8");
}

TEST(CreateCubeParserTest, ReadsEveryClauseTheBuilderWrites) {
    // Besides the full clauses, this text has the forms that are easy to break: keywords with
    // nothing after them, an empty OPTIONS list, doubled spaces, a space before a comma, and
    // brackets, quotes and separators inside names and strings.
    const CubeDef def = parseCreateCube(QStringLiteral(
        "CREATE CUBE [C] (\r\n\r\n"
        "DIMENSION [Time] TYPE TIME, \r\n"
        "      LEVEL [All] TYPE ALL, \r\n"
        "      LEVEL [Year] TYPE YEAR OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF ROOT_MEMBER_IF , \r\n"
        "         PROPERTY [Order] CAPTION [Order],\r\n"
        "      LEVEL [Month] TYPE MONTH OPTIONS (NOTRELATEDTOFACTTABLE, SORTBYPROPERTY [Order]) HIDE_MEMBER_IF "
        "BLANK_NAME ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING, \r\n"
        "         PROPERTY [Order] CAPTION [Order],\r\n"
        "         PROPERTY [Season] CAPTION [Season of year],\r\n"
        "DIMENSION [Accounts] DIMENSION_STRUCTURE PARENT_CHILD MEMBERS_WITH_DATA_IF  NON_LEAF_MEMBERS_VISIBLE "
        "DATA_MEMBER_CAPTION_TEMPLATE \"(* data)\", \r\n"
        "      LEVEL [Group;Account] OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF "
        "ROOT_IF_PARENT_IS_BLANK, \r\n"
        "         PROPERTY [Order] CAPTION [Order],\r\n"
        "DIMENSION [Region] OPTIONS (UNIQUE_KEY, UNIQUE_NAME), \r\n"
        "   HIERARCHY [Area],\r\n"
        "      LEVEL [City] , \r\n"
        "   HIERARCHY [Sales]],Team],\r\n"
        "      LEVEL [City] , \r\n"
        "DIMENSION [Plain] , \r\n"
        "      LEVEL [P] , \r\n"
        "DIMENSION [Empty] OPTIONS (), \r\n"
        "      LEVEL [E] , \r\n"
        "\r\n"
        "MEASURE [Amount] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8, \r\n"
        "MEASURE [Low] FUNCTION MIN FORMAT 'it''s' TYPE DBTYPE_I4 HIDDEN , \r\n"
        "MEASURE [N] FORMAT '' , \r\n"
        "\r\n"
        "COMMAND (CREATE MEMBER [C].[Measures].[Margin] AS '[Measures].[Amount]*0.1'), \r\n"
        "COMMAND (CREATE CELL CALCULATION [C].[Plan] FOR '({[Region].[Area].[Rome]})' AS "
        "'IIF(x.name<>\"a\", 1, 2)', CONDITION = '[Measures].[Amount]>0'), \r\n"
        "COMMAND (CREATE CELL CALCULATION [C].[All] FOR '()' AS '1'))"));
    ASSERT_EQ(def.dimensions.size(), 5u);
    const DimensionDef& time = def.dimensions[0];
    EXPECT_EQ(time.dimensionType, DimTime);
    ASSERT_EQ(time.hierarchies[0].levels.size(), 3u);
    EXPECT_TRUE(time.hierarchies[0].levels[0].isAll());
    EXPECT_EQ(time.hierarchies[0].levels[1].levelType, LevelYear);
    // HIDE_MEMBER_IF and ROOT_MEMBER_IF stand here without a rule. The parser must not take the
    // next keyword or the comma for one, and both rules come out as their neutral values.
    EXPECT_EQ(time.hierarchies[0].levels[1].hideRule, HideNever);
    EXPECT_EQ(time.hierarchies[0].levels[1].rootRule, 0);
    // SORTBYPROPERTY is in the same list but adds no flag: options equals the one flag exactly.
    EXPECT_EQ(time.hierarchies[0].levels[2].options, OptNotRelatedToFactTable);
    // The longest root rule is compared with a bare number, so renumbering the rule constants
    // breaks this line even if the parser still agrees with them.
    EXPECT_EQ(time.hierarchies[0].levels[2].rootRule, 7);
    // Name and caption differ only for this property, so it is the one that shows the caption is
    // read from its own clause. It has index 1 because Order comes first in the level.
    EXPECT_EQ(time.hierarchies[0].levels[2].properties[1].caption, "Season of year");

    const DimensionDef& accounts = def.dimensions[1];
    EXPECT_TRUE(accounts.parentChild);
    EXPECT_EQ(accounts.membersWithData, NonLeafMembersVisible);
    EXPECT_EQ(accounts.dataMemberCaptionTemplate, "(* data)");
    // A single LEVEL clause named [Group;Account] yields two levels in this parent-child
    // dimension; the part after the semicolon names the second.
    ASSERT_EQ(accounts.hierarchies[0].levels.size(), 2u);
    EXPECT_EQ(accounts.hierarchies[0].levels[1].name, "Account");

    const DimensionDef& region = def.dimensions[2];
    EXPECT_EQ(region.options, OptUniqueKey | OptUniqueName);
    // Both hierarchies have a level called City. That is no duplicate, since the two belong to
    // different hierarchies.
    ASSERT_EQ(region.hierarchies.size(), 2u);
    // In a bracketed name ]] stands for one ], and a comma does not end the clause: [Sales]],Team]
    // reads as Sales],Team.
    EXPECT_EQ(region.hierarchies[1].name, "Sales],Team");
    EXPECT_EQ(def.dimensions[3].options, 0);
    // An empty list, OPTIONS (), gives the same result as leaving the clause out, as the dimension
    // before it does.
    EXPECT_EQ(def.dimensions[4].options, 0);

    ASSERT_EQ(def.measures.size(), 3u);
    EXPECT_EQ(def.measures[1].function, AggregateFunction::Min);
    EXPECT_EQ(def.measures[1].format, "it's");
    EXPECT_TRUE(def.measures[1].hidden);
    // The measure [N] names no function, and SUM is the default.
    EXPECT_EQ(def.measures[2].function, AggregateFunction::Sum);
    ASSERT_EQ(def.calculatedMembers.size(), 1u);
    // The three-part name [C].[Measures].[Margin] is taken apart: the last part is the name, the
    // middle one the dimension.
    EXPECT_EQ(def.calculatedMembers[0].name, "Margin");
    EXPECT_EQ(def.calculatedMembers[0].dimension, "Measures");
    EXPECT_EQ(def.calculatedMembers[0].expression, "[Measures].[Amount]*0.1");
    ASSERT_EQ(def.cellCalculations.size(), 2u);
    EXPECT_EQ(def.cellCalculations[0].forSet, "({[Region].[Area].[Rome]})");
    // The formula holds commas, double quotes and a closing parenthesis. Inside single quotes none
    // of them may end the formula or the COMMAND around it.
    EXPECT_EQ(def.cellCalculations[0].formula, "IIF(x.name<>\"a\", 1, 2)");
    EXPECT_EQ(def.cellCalculations[0].condition, "[Measures].[Amount]>0");
    // The set is kept as text with its parentheses, so an empty one reads as () and not as an
    // empty string. This calculation also has no CONDITION, which is optional.
    EXPECT_EQ(def.cellCalculations[1].forSet, "()");
}

TEST(CreateCubeParserTest, NamesTheLineAndTextAtFault) {
    struct Case {
        const char* statement;
        const char* description;
    } cases[] = {
        {"CREATE CUBE [S] (\r\nDIMENSION [P] , \r\n      LEVEL Item, \r\nMEASURE [A])",
         "The CREATE CUBE statement has an error in line 3 near 'Item,': the level name in square brackets expected"},
        {"CREATE CUBE [S] (\r\nDIMENSION [P] , \r\n      LEVEL [I] TYPE FORTNIGHT, \r\nMEASURE [A])",
         "The CREATE CUBE statement has an error in line 3 near 'FORTNIGHT,': a level type expected"},
        {"CREATE CUBE [S] (\r\nDIMENSION [P] , \r\n      LEVEL [I], \r\nMEASURE [A] FUNCTION AVG)",
         "The CREATE CUBE statement has an error in line 4 near 'AVG)': SUM, MIN, MAX or COUNT expected"},
        {"CREATE CUBE [S] (\r\nDIMENSION [P] , \r\n      LEVEL [I, \r\nMEASURE [A])",
         "The CREATE CUBE statement has an error in line 3 near '[I,': the name in brackets is not closed"},
        {"CREATE CUBE [S] (\r\nDIMENSION [P] , \r\n      LEVEL [I], \r\nMEASURE [A]",
         "The CREATE CUBE statement has an error in line 4 at its end: \")\" expected"},
        {"CREATE CUBE [S] (\r\nLEVEL [I], \r\nMEASURE [A])",
         "The CREATE CUBE statement has an error in line 2 near 'LEVEL [I],': LEVEL outside a dimension"},
        {"CREATE CUBE [S] (\r\nDIMENSION [P] , \r\n      LEVEL [I], \r\n      LEVEL [All] TYPE ALL, \r\nMEASURE [A])",
         "The CREATE CUBE statement has an error in line 4 near 'LEVEL [All] TYPE ALL,': the ALL level [All] is not the "
         "first level of its hierarchy"},
        {"CREATE CUBE [S] (\r\nDIMENSION [P] , \r\nMEASURE [A])",
         "The CREATE CUBE statement has an error in line 3 at its end: the dimension [P] has no level"},
        {"CREATE CUBE [S] (\r\nDIMENSION [P] , \r\n      LEVEL [I], \r\nMEASURE [A], \r\nMEASURE [a])",
         "The CREATE CUBE statement has an error in line 5 near '[a])': the measure [a] is defined twice"},
        {"CREATE CUBE [S] (\r\nDIMENSION [P] , \r\n      LEVEL [I])",
         "The CREATE CUBE statement has an error in line 3 at its end: the cube has no measure"},
        {"CREATE CUBE [S] (MEASURE [A], COMMAND (CREATE MEMBER [S].[Measures].[M] AS [x]))",
         "The CREATE CUBE statement has an error in line 1 near '[x]))': the expression in single quotes expected"},
    };
    // EXPECT lets the remaining rows run after one fails, and the statement streamed after it
    // tells which row that was.
    for (const Case& c : cases)
        EXPECT_EQ(descriptionOf([&] { parseCreateCube(QString::fromUtf8(c.statement)); }), QString::fromUtf8(c.description))
            << c.statement;
}

TEST(InsertIntoParserTest, BindsColumnsOfEveryKind) {
    // Product has one hierarchy, Region two with equal level names, and Accounts is parent-child:
    // each needs a different form of column name below.
    const CubeDef def = parseCreateCube(QStringLiteral(
        "CREATE CUBE [Sales] (DIMENSION [Product], LEVEL [Category], LEVEL [Item], PROPERTY [Colour], "
        "DIMENSION [Region], HIERARCHY [Area], LEVEL [City], HIERARCHY [Team], LEVEL [City], "
        "DIMENSION [Accounts] DIMENSION_STRUCTURE PARENT_CHILD, LEVEL [Group;Account], PROPERTY [Order], PROPERTY [Note], "
        "MEASURE [Amount], MEASURE [Units])"));
    const InsertDef ins = parseInsertInto(QStringLiteral(
        "INSERT INTO [Sales] (\r\n"
        "   [Product].[Category].KEY, \r\n"
        "   [Product].[Item].NAME, \r\n"
        "   [Product].[Item].[Order],\r\n"
        "   [Product].[Item].[Colour],\r\n"
        "   [Region].[Team].[City].KEY, \r\n"
        "   [Accounts].PARENT,\r\n"
        "   [Accounts].[Order],\r\n"
        "   [Accounts].[Note],\r\n"
        "   [Measures].[Units])\r\n\r\nSELECT \r\n   [a].[b]"), def);
    EXPECT_EQ(ins.cubeName, "Sales");
    ASSERT_EQ(ins.columns.size(), 9u);
    EXPECT_EQ(ins.columns[0].kind, InsertColumn::LevelKey);
    // Levels are numbered from 0 within their hierarchy: Category is 0 and Item is 1.
    EXPECT_EQ(ins.columns[0].level, 0);
    EXPECT_EQ(ins.columns[1].kind, InsertColumn::LevelName);
    EXPECT_EQ(ins.columns[1].level, 1);
    // Order is a kind of its own and needs no declaration: the level [Item] declares only Colour,
    // yet [Order] is bound.
    EXPECT_EQ(ins.columns[2].kind, InsertColumn::LevelOrder);
    EXPECT_EQ(ins.columns[3].kind, InsertColumn::LevelProperty);
    EXPECT_EQ(ins.columns[3].property, "Colour");
    EXPECT_EQ(ins.columns[4].dimension, 1);
    // City exists under both Area and Team, so only the hierarchy named in the column tells them
    // apart; Team is the second, index 1.
    EXPECT_EQ(ins.columns[4].hierarchy, 1);
    // Columns of a parent-child dimension name no level: PARENT, the order or a property follows
    // the dimension directly.
    EXPECT_EQ(ins.columns[5].kind, InsertColumn::ParentParent);
    // The cube declares Order as a property here, but the column is still bound as the order and
    // not as ParentProperty.
    EXPECT_EQ(ins.columns[6].kind, InsertColumn::ParentOrder);
    EXPECT_EQ(ins.columns[7].kind, InsertColumn::ParentProperty);
    EXPECT_EQ(ins.columns[8].kind, InsertColumn::Measure);
    EXPECT_EQ(ins.columns[8].measure, 1);
    // The query begins at SELECT: the blank lines after the column list are dropped, and the
    // breaks inside the query stay.
    EXPECT_EQ(ins.query, "SELECT \r\n   [a].[b]");
}

TEST(InsertIntoParserTest, NamesTheColumnAtFault) {
    // Region has two hierarchies so that [Region].[City] is ambiguous, while [Product].[Item]
    // needs no hierarchy name because Product has just one.
    const CubeDef def = parseCreateCube(QStringLiteral(
        "CREATE CUBE [Sales] (DIMENSION [Product], LEVEL [Item], DIMENSION [Region], HIERARCHY [Area], LEVEL [City], "
        "HIERARCHY [Team], LEVEL [City], MEASURE [Amount])"));
    // A faulty column appears twice in the message, as the text at that place and as the column's
    // name before the reason. For the list that is never closed, the text starts at the beginning
    // of the statement and is cut after 40 characters, which is why it ends in KE.
    struct Case {
        const char* statement;
        const char* description;
    } cases[] = {
        {"INSERT INTO [Sales] (\r\n   [Product].[Itm].KEY)\r\nSELECT x",
         "The INSERT INTO statement has an error in line 2 near '[Product].[Itm].KEY)': the column [Product].[Itm].KEY: "
         "the hierarchy [Product] has no level [Itm]"},
        {"INSERT INTO [Sales] (\r\n   [Region].[City].KEY)\r\nSELECT x",
         "The INSERT INTO statement has an error in line 2 near '[Region].[City].KEY)': the column [Region].[City].KEY: "
         "the dimension [Region] has several hierarchies; the column must name one"},
        {"INSERT INTO [Sales] (\r\n   [Measures].[Units])\r\nSELECT x",
         "The INSERT INTO statement has an error in line 2 near '[Measures].[Units])': the column [Measures].[Units]: "
         "the cube has no measure [Units]"},
        {"INSERT INTO [Sales] (\r\n   [Place].[City].KEY)\r\nSELECT x",
         "The INSERT INTO statement has an error in line 2 near '[Place].[City].KEY)': the column [Place].[City].KEY: "
         "the cube has no dimension [Place]"},
        {"INSERT INTO [Sales] (\r\n   [Product].[Item].PARENT)\r\nSELECT x",
         "The INSERT INTO statement has an error in line 2 near '[Product].[Item].PARENT)': the column "
         "[Product].[Item].PARENT: KEY or NAME expected"},
        {"INSERT INTO [Other] ([Product].[Item].KEY) SELECT x",
         "The INSERT INTO statement has an error in line 1 near '[Other] ([Product].[Item].KEY)': the cube [Other] is not "
         "the cube [Sales] being built"},
        {"INSERT INTO [Sales] ([Product].[Item].KEY SELECT x",
         "The INSERT INTO statement has an error in line 1 near 'INSERT INTO [Sales] ([Product].[Item].KE': the "
         "column list is not closed"},
        {"INSERT INTO [Sales] ([Product].[Item].KEY)",
         "The INSERT INTO statement has no query after its column list"},
    };
    // The cube definition is parsed once and used for every row; a row that fails must therefore
    // leave nothing behind that the next would notice.
    for (const Case& c : cases)
        EXPECT_EQ(descriptionOf([&] { parseInsertInto(QString::fromUtf8(c.statement), def); }),
                  QString::fromUtf8(c.description))
            << c.statement;
}
