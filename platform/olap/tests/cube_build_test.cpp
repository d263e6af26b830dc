// Building a local cube through the connection, and the values of the cube at every level.

#include "olap/testing/fact_fixture.h"
#include "olap/ado_connection.h"
#include "olap/connection_string.h"
#include "olap/cube_data.h"
#include "olap/olap_error.h"
#include "olap/sqlite_db.h"
#include "registry/seed.h"
#include "runtime/clock.h"
#include "runtime/heldfiles.h"
#include "runtime/testing/point_watch.h"
#include "runtime/testing/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/manual_clock.h"

#include <gtest/gtest.h>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

// Returns the description of the error that Open throws, after checking that it carries the
// general failure number and leaves the connection closed. If Open succeeds the result is a null
// string, which differs from each message the tests expect, so an open that wrongly works shows up
// as a failed comparison.
QString openFailure(const QString& connectionString) {
    Connection cn;
    try {
        cn.Open(connectionString, "", "", -1);
    } catch (const VtError& e) {
        EXPECT_EQ(e.number(), kErrFailure);
        EXPECT_EQ(cn.State(), 0);
        return e.description();
    }
    return QString();
}

// Hashes the whole content, so equal hashes mean an unchanged file. A file that cannot be opened
// gives an empty array instead of an error, and two such results compare equal.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The key path of a member from the top.
QStringList keyPath(const HierarchyData& h, int m) {
    // Walks the parent links up to the negative parent of a top member, prepending so that the top
    // key comes first: member 1 of the products gives Fruit, then Apple. A negative m gives an
    // empty path.
    QStringList path;
    for (; m >= 0; m = h.members[m].parent) path.prepend(h.members[m].key);
    return path;
}

// Puts each key in single quotes without escaping, so a key must not hold an apostrophe. Fruit's
// leaves become a list such as ('Apple','Pear').
QString inList(const QStringList& keys) {
    QStringList quoted;
    for (const QString& k : keys) quoted << "'" + k + "'";
    return "(" + quoted.join(",") + ")";
}

// An empty field means that the cube must have no value there, which is not the same as a value of
// 0.
struct Expected {
    std::optional<double> sum, low, high, count;
};

// The values a cell must have, computed by SQL from "Fact" itself.
Expected fromFact(const QString& database, const QString& where) {
    SqliteDb db;
    EXPECT_TRUE(db.open(database, SqliteDb::Mode::ReadOnly));
    SqliteStatement s;
    // Column 3 counts only the rows where Units is not NULL, column 4 counts every row. The second
    // is not a measure; it only tells whether the cell has facts at all.
    s.prepare(db, ("SELECT SUM(Amount), MIN(Amount), MAX(Amount), COUNT(Units), COUNT(*) FROM Fact WHERE " + where).toUtf8(),
              "expected");
    EXPECT_TRUE(s.step("expected"));
    Expected e;
    // SUM, MIN and MAX give NULL when no row matches or no matching row has an Amount, and the
    // field then stays empty.
    if (!s.isNull(0)) e.sum = s.number(0);
    if (!s.isNull(1)) e.low = s.number(1);
    if (!s.isNull(2)) e.high = s.number(2);
    // COUNT gives 0, never NULL, when no row matches, while the cube has no value for a cell
    // without facts. So the count is set only if rows exist: rows whose Units are all NULL expect
    // 0, no rows at all expect nothing.
    if (s.integer(4) > 0) e.count = s.number(3);
    return e;
}

}  // namespace

TEST(CubeBuildTest, ValuesAreRightAtEveryLevel) {
    const FactFixture f = FactFixture::create("build");
    Connection cn;
    cn.Open(f.connectionString(), "", "", -1);
    ASSERT_EQ(cn.State(), 1);
    ASSERT_TRUE(QFile::exists(f.cubePath));
    // The connection is closed before the file is read, so the values below cannot come from the
    // cube this connection holds in memory.
    cn.Close();
    EXPECT_EQ(cn.State(), 0);

    // What is checked is the file, read back.
    const auto cube = CubeData::load(f.cubePath);
    const int product = cube->hierarchyIndex(0, 0), region = cube->hierarchyIndex(1, 0), accounts = cube->hierarchyIndex(2, 0);
    ASSERT_GE(accounts, 0);
    const auto& P = cube->hierarchies[product];
    const auto& R = cube->hierarchies[region];
    const auto& A = cube->hierarchies[accounts];
    int checked = 0;
    // In each loop -1 stands for a hierarchy left out of the coordinate, which then covers all of
    // its members. With all three at -1 the cell is the grand total.
    for (int p = -1; p < static_cast<int>(P.members.size()); ++p)
        for (int r = -1; r < static_cast<int>(R.members.size()); ++r)
            for (int a = -1; a < static_cast<int>(A.members.size()); ++a) {
                std::vector<CellMember> coordinate;
                // The condition that is always true keeps the SQL valid when no member is chosen;
                // each chosen member adds one more part joined by AND.
                QStringList where{"1=1"};
                if (p >= 0) {
                    // A cell may name a member of any level, but Fact holds keys of the level
                    // where the rows were entered. The member's path is therefore turned into the
                    // keys below it before it is compared with the column.
                    coordinate.push_back({product, p});
                    where << "Product IN " + inList(productLeaves(keyPath(P, p)));
                }
                if (r >= 0) {
                    coordinate.push_back({region, r});
                    where << "Region IN " + inList(regionLeaves(keyPath(R, r)));
                }
                if (a >= 0) {
                    // The key alone is enough here, without a path, because a key may occur only
                    // once in a parent-child hierarchy: a build with a key given twice fails.
                    coordinate.push_back({accounts, a});
                    where << "Accounts IN " + inList(accountMembers(A.members[a].key));
                }
                // Opens the database anew for each coordinate, read-only, so the expected values
                // owe nothing to the cube code's own aggregation.
                const Expected e = fromFact(f.database, where.join(" AND "));
                const QString at = where.join(" AND ");
                // Measures 0 to 3 are the sum, minimum and maximum of Amount and the count of
                // Units. The optionals are compared exactly, with no tolerance, so amounts in the
                // fixture should add up without rounding, as 0.25 does and 0.1 does not. An empty
                // value equals only another empty one.
                EXPECT_EQ(cube->value(coordinate, 0), e.sum) << at.toStdString();
                EXPECT_EQ(cube->value(coordinate, 1), e.low) << at.toStdString();
                EXPECT_EQ(cube->value(coordinate, 2), e.high) << at.toStdString();
                EXPECT_EQ(cube->value(coordinate, 3), e.count) << at.toStdString();
                ++checked;
            }
    // Guards against loops that run over too few members and so pass without checking much. The
    // products give 7 members plus -1, the other two hierarchies 5 plus -1: 288 cells.
    EXPECT_EQ(checked, 8 * 6 * 6);  // every member and "not given", in each hierarchy
}

TEST(CubeBuildTest, MembersComeFromTheTablesInTheirOrder) {
    const FactFixture f = FactFixture::create("members");
    const QDateTime buildTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    // The clock must be set before Open, since the build takes its creation time from it. The file
    // stores that time in UTC, hence the conversion in the comparison.
    useManualClock(buildTime);
    Connection cn;
    cn.Open(f.connectionString(), "", "", -1);
    EXPECT_EQ(CubeData::load(f.cubePath)->info.created, buildTime.toUTC());
    const auto cube = cn.cube();
    const auto& P = cube->hierarchies[0];
    QStringList names;
    // The depth becomes as many dashes, so one string checks order and nesting together: Fruit has
    // depth 0 and no dash, Apple has depth 1 and one dash.
    for (const MemberData& m : P.members) names << QString(m.depth, u'-') + m.name;
    // Sorted by [Order]: Fruit first (its smallest Order is Apple's), Kale without facts, Nuts a
    // leaf on the Category level.
    EXPECT_EQ(names.join(" "), "Fruit -Apple -Pear Vegetables -Leek -Kale Nuts");
    // The argument is the member's position in the list above: 1 is Apple and 5 is Kale.
    EXPECT_EQ(QStringList(P.properties(1).begin(), P.properties(1).end()), QStringList({"1", "Red"}));
    // A property without a value must read as null, not as an empty string, which isNull tells
    // apart.
    EXPECT_TRUE(P.properties(5)[1].isNull());

    const auto& A = cube->hierarchies[2];
    names.clear();
    // Keys are listed here, not names, since the two differ in a parent-child table, as in 'Petty'
    // with the name 'Petty cash'.
    for (const MemberData& m : A.members) names << QString(m.depth, u'-') + m.key;
    EXPECT_EQ(names.join(" "), "Assets -Cash -Bank Liabilities -Loans");
    const HierarchyDef& chart = cube->hierarchyDef(2);
    ASSERT_EQ(chart.levels.size(), 2u);
    EXPECT_EQ(chart.levels[1].name, "Account");

    // The data member of Assets stands for the rows of Assets alone.
    const std::vector<CellMember> own{{2, 0, true}};
    // The third field of the coordinate asks for the data member. Without it, member 0 would also
    // take in the rows of Cash and Bank.
    EXPECT_EQ(cube->value(own, 0), 1.0);
    // Keys are found without regard to case, and the path runs from the top. Milan comes after
    // Italy and Rome, so its position is 2.
    EXPECT_EQ(cube->findMember(1, {"italy", "MILAN"}), 2);
    EXPECT_EQ(cube->def.calculatedMembers.size(), 1u);
    // The statement is kept in the cube word for word, with the doubled quotes of the connection
    // string undone.
    EXPECT_EQ(cube->info.createCube, FactFixture::createCube());
}

TEST(CubeBuildTest, DeeperParentChildMembersGetLevelsOfTheirOwn) {
    const FactFixture f = FactFixture::create("deep");
    // The rows go in before Open because the build reads the tables then. Petty hangs under Cash,
    // itself under Assets, which makes the chart three deep.
    f.exec("INSERT INTO AccountsChart VALUES('Petty','Petty cash','Cash',1); "
           "INSERT INTO Fact VALUES('Pear','Rome','Petty',5,NULL);");
    Connection cn;
    cn.Open(f.connectionString(), "", "", -1);
    const HierarchyDef& chart = cn.cube()->hierarchyDef(2);
    ASSERT_EQ(chart.levels.size(), 3u);
    // A level deeper than the ones the cube definition names gets a name made from its position
    // counted from 1, so index 2 becomes 3.
    EXPECT_EQ(chart.levels[2].name, "Level 3");
    const std::vector<CellMember> cash{{2, cn.cube()->findMember(2, {"Assets", "Cash"})}};
    // The first four amounts are the rows of Cash itself and the last is Petty's. A parent's value
    // holds its own rows as well as those below it: 106.25 + 5 = 111.25.
    EXPECT_EQ(cn.cube()->value(cash, 0), 10 + -4 + 100 + 0.25 + 5);
}

// Where only leaves hold data, a fact row of a member that has children is left out: Cash, under
// which Petty comes, keeps Petty's row alone.
TEST(CubeBuildTest, WhereOnlyLeavesHoldDataAParentsOwnRowsAreLeftOut) {
    const FactFixture f = FactFixture::create("leaves-only");
    f.exec("INSERT INTO AccountsChart VALUES('Petty','Petty cash','Cash',1); "
           "INSERT INTO Fact VALUES('Pear','Rome','Petty',5,NULL);");
    QString connection = f.connectionString();
    // If the fixture stopped using this word, the replacement would change nothing and the test
    // would run in the other mode, so its presence is checked first.
    ASSERT_TRUE(connection.contains(QStringLiteral("NON_LEAF_MEMBERS_HIDDEN")));
    connection.replace(QStringLiteral("NON_LEAF_MEMBERS_HIDDEN"), QStringLiteral("LEAF_MEMBERS_ONLY"));
    Connection cn;
    cn.Open(connection, "", "", -1);
    const std::vector<CellMember> cash{{2, cn.cube()->findMember(2, {"Assets", "Cash"})}};
    // The same data gives 111.25 when parents may hold data; here the 106.25 from Cash's own rows
    // is missing.
    EXPECT_EQ(cn.cube()->value(cash, 0), 5);
    // Bank has no children, so its rows must stay. This shows that the rule turns on having
    // children and not on the level, as Bank and Cash share one.
    const std::vector<CellMember> bank{{2, cn.cube()->findMember(2, {"Assets", "Bank"})}};
    EXPECT_TRUE(cn.cube()->value(bank, 0).has_value()) << "a leaf's rows count";
}

TEST(CubeBuildTest, AFailedBuildNamesThePartAtFaultAndKeepsTheOldFile) {
    const FactFixture f = FactFixture::create("failures");
    {
        // The scope ends the connection, and with it its hold on the cube file, before the file is
        // hashed and copied.
        Connection cn;
        cn.Open(f.connectionString(), "", "", -1);
    }
    const QByteArray before = fileHash(f.cubePath);
    // An empty hash would also match a file that is missing later, and the comparisons below would
    // then prove nothing.
    ASSERT_FALSE(before.isEmpty());

    // A case goes wrong in one of two ways: through SQL that changes the tables, or through a
    // connection string that differs from the standard one. The connection is made by a function
    // because it holds the paths of a fixture that is created only when the case runs.
    struct Case {
        QString name;
        QString spoil;  // SQL run in the fact database before the build
        QString (*connection)(const FactFixture&);
        QString description;
    };
    auto standard = [](const FactFixture& fx) { return fx.connectionString(); };
    // The key 'apple' clashes with 'Apple' because keys are compared without regard to case, and
    // the message shows the later spelling. Cases that edit the connection string need the fixture
    // to hold the replaced text exactly. If it does not, replace changes nothing, the open
    // succeeds and the case fails on an empty description, so an outdated case cannot pass
    // unnoticed.
    const std::vector<Case> cases = {
        {"an item key twice", "INSERT INTO ProductCatalog VALUES('Veg','Vegetables','apple','Apple 2',6,NULL)", standard,
         "Dimension Product: the member key 'apple' occurs more than once, so the fact rows for it cannot be placed"},
        {"a parent-child key twice", "INSERT INTO AccountsChart VALUES('Cash','Cash 2','Liabilities',3)", standard,
         "Dimension Accounts: the member key 'Cash' occurs more than once, so the fact rows for it cannot be placed"},
        {"a missing parent", "INSERT INTO AccountsChart VALUES('Tax','Tax','Debts',3)", standard,
         "Dimension Accounts: the parent 'Debts' of the member 'Tax' is not a member"},
        {"a cycle", "INSERT INTO AccountsChart VALUES('A1','A1','A2',3); INSERT INTO AccountsChart VALUES('A2','A2','A1',4)",
         standard, "Dimension Accounts: the member 'A1' is its own ancestor"},
        {"a text measure", "INSERT INTO Fact VALUES('Pear','Rome','Cash','lots',1)", standard,
         "The query gives the value 'lots' for the measure [Measures].[Amount], which is not a number"},
        {"a missing table", "DROP TABLE RegionArea", standard,
         "The query of the INSERT INTO statement cannot run: no such table: RegionArea"},
        {"a missing column",
         "",
         [](const FactFixture& fx) { return fx.connectionString().replace("[Fact].[Units]\r\n", "[Fact].[Units], [Fact].[Amount]\r\n"); },
         "The INSERT INTO list names 21 columns but the query returns 22"},
        {"a computed key",
         "",
         [](const FactFixture& fx) { return fx.connectionString().replace("   [RegionArea].[City_Name],", "   [RegionArea].[City_Name] || 'x',"); },
         "The query column [RegionArea].[City_Name]||'x' for [Region].[City].NAME (column 12 of the INSERT INTO list) is not "
         "a column of a table"},
        {"a second statement",
         "",
         [](const FactFixture& fx) {
             // A double quote inside a quoted connection value is written twice. The statement
             // goes between quotes below, so its own quotes are doubled first; connectionValue
             // prepares the query that follows.
             QString createCube = FactFixture::createCube().replace("\"", "\"\"");
             return "PROVIDER=MSOLAP.2;DATA SOURCE=" + fx.cubePath + ";SOURCE_DSN=Vantrel;CREATECUBE=\"" + createCube +
                    "\";INSERTINTO=" + connectionValue(FactFixture::insertInto() + "; DELETE FROM Fact") + ";";
         },
         "The query of the INSERT INTO statement holds more than one statement"},
        {"a bad calculation",
         "",
         [](const FactFixture& fx) { return fx.connectionString().replace("[Measures].[Amount]*0.1", "Median([Measures].[Amount])"); },
         "The calculated member 'Margin' uses 'Median', which this provider does not support"},
        {"another provider", "", [](const FactFixture& fx) { return fx.connectionString().replace("MSOLAP.2", "SQLOLEDB"); },
         "Provider SQLOLEDB is not installed"},
        {"no data source",
         "",
         [](const FactFixture& fx) { return fx.connectionString().replace("SOURCE_DSN=Vantrel", "SOURCE_DSN=Elsewhere"); },
         "The data source 'Elsewhere' names no database (no DBQ value)"},
    };
    for (const Case& c : cases) {
        // Each case has a fixture of its own, so that the SQL of one does not spoil the tables for
        // the next. The good cube is copied in to play the old file that a failed build must leave
        // alone.
        const FactFixture g = FactFixture::create("failure");
        QFile::copy(f.cubePath, g.cubePath);
        if (!c.spoil.isEmpty()) g.exec(c.spoil);
        EXPECT_EQ(openFailure(c.connection(g)), c.description) << c.name.toStdString();
        EXPECT_EQ(fileHash(g.cubePath), before) << c.name.toStdString();
        // Hidden files are listed too, so a partly written file left behind by the failed build
        // would show up beside the cube and the fact database.
        EXPECT_EQ(QDir(g.folder).entryList(QDir::Files | QDir::Hidden).join(","), "Sales.CUB,Sales.VTF")
            << c.name.toStdString();
    }
}

TEST(CubeBuildTest, AMissingFactDatabaseFailsTheOpen) {
    const FactFixture f = FactFixture::create("nodb");
    QFile::remove(f.database);
    EXPECT_EQ(openFailure(f.connectionString()), QString("The fact database '%1' cannot be opened").arg(f.database));
    // There was no cube before, and a failed build must not leave one, not even an empty file.
    EXPECT_FALSE(QFile::exists(f.cubePath));
}

TEST(CubeBuildTest, AHeldCubeFileIsNotReplaced) {
    const FactFixture f = FactFixture::create("held");
    // Declared outside the scope below, as it must stay open while the second build is tried.
    Connection reader;
    {
        Connection cn;
        cn.Open(f.connectionString(), "", "", -1);
    }
    const QByteArray before = fileHash(f.cubePath);
    // Without CREATECUBE and INSERTINTO the connection opens the existing cube and builds nothing.
    // It holds the file until it is closed.
    reader.Open("Provider=MSOLAP;Data Source=" + f.cubePath);
    EXPECT_TRUE(isHeld(f.cubePath));
    EXPECT_EQ(openFailure(f.connectionString()), QString("The cube file %1 is in use by another process").arg(f.cubePath));
    EXPECT_EQ(fileHash(f.cubePath), before);
    reader.Close();
    EXPECT_FALSE(isHeld(f.cubePath));
    // The same connection string that failed above now works, so the reader's hold was the only
    // obstacle and the refused build left nothing in the way.
    Connection again;
    again.Open(f.connectionString(), "", "", -1);
    EXPECT_EQ(again.State(), 1);
}

TEST(CubeBuildTest, OnlyCubeFilesOpen) {
    const QString folder = vt::testkit::freshFolder("notcube");
    const QString text = QDir(folder).filePath("notes.cub");
    {
        // The scope closes the file, so its text is written out before the connection looks at it.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("just some words, long enough to look like a file header ........................");
    }
    EXPECT_EQ(openFailure("Provider=MSOLAP.2;Data Source=" + text), QString("The file %1 is not a cube file").arg(text));

    const QString other = QDir(folder).filePath("other.cub");
    {
        // This file is a valid SQLite database but has none of a cube's content, so checking the
        // file format alone would not be enough to refuse it.
        SqliteDb db;
        ASSERT_TRUE(db.open(other, SqliteDb::Mode::ReadWriteCreate));
        db.exec("CREATE TABLE t(x)", "fixture");
    }
    EXPECT_EQ(openFailure("Provider=MSOLAP.2;Data Source=" + other), QString("The file %1 is not a cube file").arg(other));
    // With no statements to build from, a missing file is an error with a message of its own, and
    // is not created.
    EXPECT_EQ(openFailure("Provider=MSOLAP.2;Data Source=" + QDir(folder).filePath("missing.cub")),
              QString("The cube file %1 cannot be found").arg(QDir(folder).filePath("missing.cub")));
}

// A query that only joins the hierarchy tables to "Fact" is answered by reading "Fact" once; the
// cube must hold exactly the facts SQLite's own join gives (a query with one more condition), for
// joins of two columns and joins by the deepest code of a ragged hierarchy (COALESCE).
TEST(CubeBuildTest, ReadingTheFactTableGivesTheFactsOfTheJoin) {
    struct Case {
        const char* name;
        const char* spoil;
    };
    // Each entry adds rows on which a scan could differ from SQLite's join. SQLite's comparison
    // without case folds ASCII letters only, so 'PEAR' can meet 'Pear' but the accented key
    // cannot; a trailing blank, a NULL and a blob must each be treated as the join treats them.
    // The doubled hierarchy row makes one fact match twice. In the last entry the rebuilt column
    // has no collation of its own, so upper-case keys compare differently.
    const Case cases[] = {
        {"as made", ""},
        {"keys in other cases, blank and unknown keys",
         "INSERT INTO Fact VALUES('PEAR','rOME','cash',1000,1); INSERT INTO Fact VALUES(NULL,'Rome','Cash',1,1); "
         "INSERT INTO Fact VALUES('Pear ','Rome','Cash',1,1); INSERT INTO Fact VALUES('Plum','Rome','Cash',1,1); "
         "INSERT INTO Fact VALUES('Pear','Rome',X'43617368',1,1); INSERT INTO Fact VALUES('P\u00c9AR','Rome','Cash',1,1); "
         "INSERT INTO Fact VALUES('nuts','Rome','Cash',3,1)"},
        {"a hierarchy row twice", "INSERT INTO RegionArea VALUES('Italy','Italia','Rome','Roma',1)"},
        {"a fact column compared without regard to case only by its own collation",
         "CREATE TABLE F2(Product TEXT, Region TEXT, Accounts TEXT, Amount DOUBLE, Units DOUBLE); "
         "INSERT INTO F2 SELECT upper(Product), Region, Accounts, Amount, Units FROM Fact; "
         "INSERT INTO F2 VALUES('Nuts','Rome','Cash',3,1); DROP TABLE Fact; ALTER TABLE F2 RENAME TO Fact"},
    };
    // Must match the text in the fixture's query exactly, because it is what gets replaced below.
    // Otherwise all three joins would run the same query.
    const QString itemJoin = "[ProductCatalog].[Item_Code]=[Fact].[Product]";
    // COALESCE falls back to the category code where the item code is NULL, so a fact can belong
    // to a category without items, as the 'nuts' row does. The last form swaps the sides and drops
    // a blank, which must not change the result.
    const QString joins[] = {itemJoin, "COALESCE([ProductCatalog].[Item_Code], [ProductCatalog].[Category_Code])=[Fact].[Product]",
                             "[Fact].[Product] = COALESCE([ProductCatalog].[Item_Code],[ProductCatalog].[Category_Code])"};
    // Builds a cube at the given path from the given query, the rest of the definition being the
    // fixture's. The cube is used after this connection is gone, so it must not depend on it.
    auto build = [](const FactFixture& f, const QString& cubePath, const QString& query) {
        QString statement = FactFixture::createCube();
        statement.replace("\"", "\"\"");
        Connection cn;
        cn.Open("PROVIDER=MSOLAP.2;DATA SOURCE=" + cubePath + ";SOURCE_DSN=Vantrel;CREATECUBE=\"" + statement +
                    "\";INSERTINTO=" + connectionValue(query) + ";",
                "", "", -1);
        return cn.cube();
    };
    for (const Case& c : cases)
        for (const QString& join : joins) {
            const FactFixture f = FactFixture::create("scan");
            if (*c.spoil) f.exec(QString::fromUtf8(c.spoil));
            const QString query = FactFixture::insertInto().replace(itemJoin, join);
            const auto scanned = build(f, f.cubePath, query);
            // The extra condition excludes no row but makes the query more than a plain join, so
            // SQLite runs it. The cube goes to a second file, so that neither build replaces the
            // other.
            const auto joined = build(f, QDir(f.folder).filePath("Joined.CUB"), query + " AND 1=1");
            const std::string what = std::string(c.name) + ", " + join.toStdString();
            ASSERT_TRUE(scanned && joined) << what;
            // The number of facts is compared too, since a lost or doubled row can leave some of
            // the values unchanged, such as a minimum.
            EXPECT_EQ(scanned->factCount, joined->factCount) << what;
            // Every member of every hierarchy, alone and with every member of the next hierarchy.
            for (int h = 0; h < 3; ++h)
                for (int m = 0; m < static_cast<int>(scanned->hierarchies[h].members.size()); ++m)
                    for (int n = -1; n < static_cast<int>(scanned->hierarchies[(h + 1) % 3].members.size()); ++n) {
                        // Taking the next hierarchy modulo 3 pairs 0 with 1, 1 with 2 and 2 with
                        // 0, so each pair is covered once; n = -1 is the member alone.
                        std::vector<CellMember> at{{h, m}};
                        if (n >= 0) at.push_back({(h + 1) % 3, n});
                        for (int measure = 0; measure < 4; ++measure)
                            EXPECT_EQ(scanned->value(at, measure), joined->value(at, measure))
                                << what << ": hierarchy " << h << " member " << m << " with " << n << " measure " << measure;
                    }
        }
}

namespace {

// The fixture's cube built, and opened twice: one copy reads its cells alone, the other reads
// them ahead; the members of each of its three hierarchies.
struct TwoCopies {
    FactFixture fixture;
    // Loaded separately because a cube keeps the cells it has read. With one shared object, a
    // wrong cell read ahead would be compared with itself.
    std::shared_ptr<const CubeData> alone, ahead;
    int sizes[3];
};

TwoCopies twoCopies(const char* name) {
    TwoCopies t{FactFixture::create(name), nullptr, nullptr, {}};
    {
        // Only the file is wanted from this connection; the scope closes it before the two copies
        // are loaded.
        Connection cn;
        cn.Open(t.fixture.connectionString(), "", "", -1);
    }
    t.alone = CubeData::load(t.fixture.cubePath);
    t.ahead = CubeData::load(t.fixture.cubePath);
    for (int h = 0; h < 3; ++h) t.sizes[h] = static_cast<int>(t.alone->hierarchies[h].members.size());
    return t;
}

}  // namespace

// A grid's cells read ahead in one batch hold what each cell read alone holds, for cells of
// several combinations of levels (data members included) and cells that leave hierarchies out.
TEST(CubeBuildTest, CellsReadAheadHoldWhatCellsReadAloneHold) {
    const TwoCopies copies = twoCopies("ahead");
    const auto& alone = copies.alone;
    const auto& ahead = copies.ahead;
    const int* sizes = copies.sizes;
    std::vector<std::vector<CellMember>> grid;
    for (int p = -1; p < sizes[0]; ++p)
        for (int r = -1; r < sizes[1]; ++r)
            for (int a = -1; a < 2 * sizes[2]; ++a) {
                std::vector<CellMember> cell;
                // Accounts go in before the products and regions, so a coordinate need not list
                // its hierarchies in their order.
                if (a >= 0) cell.push_back({2, a % sizes[2], a >= sizes[2]});  // the second round: data members
                if (p >= 0) cell.push_back({0, p});
                if (r >= 0) cell.push_back({1, r});
                grid.push_back(std::move(cell));
            }
    // Half of the grid read ahead first, then all of it: later batches meet cells already there.
    ahead->prefetch(std::span(grid).first(grid.size() / 2));
    // The first half is asked for again here and must be neither counted twice nor overwritten
    // with something else.
    ahead->prefetch(grid);
    for (const auto& cell : grid)
        for (int measure = 0; measure < 4; ++measure)
            EXPECT_EQ(ahead->value(cell, measure), alone->value(cell, measure)) << "cell of " << cell.size() << " members";
}

// A grid read ahead as the product of its columns and rows: columns of two hierarchies mixing
// their levels (data members and a hierarchy left out among them), rows of the third, every
// member and none. Each cell holds what it holds read alone; a column and a row that share a
// hierarchy are not a product, and nothing is read.
TEST(CubeBuildTest, AGridReadAheadAsColumnsByRowsHoldsWhatItsCellsReadAloneHold) {
    const TwoCopies copies = twoCopies("product");
    const auto& alone = copies.alone;
    const auto& ahead = copies.ahead;
    const int* sizes = copies.sizes;
    std::vector<CellMember> columnMembers, rowMembers;
    std::vector<uint32_t> columnEnds, rowEnds;
    std::vector<std::vector<CellMember>> columns, rows;
    for (int p = -1; p < sizes[0]; ++p)
        for (int a = -1; a < 2 * sizes[2]; a += 2) {
            std::vector<CellMember> column;
            if (p >= 0) column.push_back({0, p});
            if (a >= 0) column.push_back({2, a % sizes[2], a >= sizes[2]});
            columnMembers.insert(columnMembers.end(), column.begin(), column.end());
            // The members of all columns lie in one flat list, and each end marks where a column
            // stops and the next begins. The first column has no members, so its end is 0; the
            // next two hold one account each and end at 1 and 2.
            columnEnds.push_back(static_cast<uint32_t>(columnMembers.size()));
            columns.push_back(std::move(column));
        }
    // Rows run backwards, so nothing can rely on members coming in order. The last row has no
    // member and repeats the end before it: 1, 2, 3, 4, 5, 5.
    for (int r = sizes[1] - 1; r >= -1; --r) {
        if (r >= 0) rowMembers.push_back({1, r});
        rowEnds.push_back(static_cast<uint32_t>(rowMembers.size()));
        rows.push_back(r >= 0 ? std::vector<CellMember>{{1, r}} : std::vector<CellMember>{});
    }
    int factsRead = 0;
    // Counts the passes over the facts made by either copy, which is how the test tells a cell
    // that was kept from one that is read again.
    testkit::watchPoints([&](const QString& operation, const QString& point) {
        if (operation == QLatin1String("olap") && point == QLatin1String("FactsRead")) ++factsRead;
    });
    // Rows of the columns' first hierarchy: not a product.
    const std::vector<CellMember> shared{{0, 0}};
    const std::vector<uint32_t> sharedEnds{1};
    EXPECT_FALSE(ahead->prefetchProduct(columnMembers, columnEnds, shared, sharedEnds));
    EXPECT_EQ(factsRead, 0);
    ASSERT_TRUE(ahead->prefetchProduct(columnMembers, columnEnds, rowMembers, rowEnds));
    EXPECT_EQ(factsRead, 1) << "one pass over the facts for every cell";
    int withValue = 0, cells = 0;
    for (const auto& row : rows)
        for (const auto& column : columns) {
            std::vector<CellMember> cell = column;
            cell.insert(cell.end(), row.begin(), row.end());
            for (int measure = 0; measure < 4; ++measure) {
                // Taken anew for each measure, because the reading from the other copy below may
                // pass over the facts and raise the same counter. For that reason the count is
                // also checked before that reading.
                const int before = factsRead;
                const std::optional<double> got = ahead->value(cell, measure);
                ASSERT_EQ(factsRead, before) << "cell " << cells << " read again";
                const std::optional<double> expected = alone->value(cell, measure);
                EXPECT_EQ(got, expected) << "cell " << cells << " measure " << measure;
                withValue += expected.has_value();
            }
            ++cells;
        }
    // The callback refers to the local counter, so it is removed before the function ends.
    testkit::watchPoints(nullptr);
    // Shows that the grid has both kinds of cell. An empty cell must be remembered as empty, or
    // asking for it would start another pass over the facts.
    EXPECT_GT(withValue, 0);
    EXPECT_LT(withValue, 4 * cells) << "cells without facts are read too";
}
