/*
 * Builds a small fact database in a fresh folder and supplies the cube statements and expected
 * leaf lists that go with it. Creating the fixture writes the hierarchy tables and facts and
 * points the data source Vantrel at the file; the connection string then carries both cube
 * statements to the provider. The fact rows stay in the fixture, so tests can compute expected
 * values from them with the leaf lists. Those lists repeat the table contents by hand and must
 * change with them.
 */
#include "olap/testing/fact_fixture.h"

#include "olap/sqlite_db.h"
#include "registry/seed.h"
#include "runtime/testing/test_env.h"

#include <QDir>
#include <gtest/gtest.h>

namespace vt::olap::testing {

namespace {

// The rows cover the awkward cases of a hierarchy: they are inserted out of their Order, Nuts is a
// category without an item, Kale has no facts and no colour, and a root account has either NULL
// (Liabilities) or an empty string (Assets) as parent. The NOCASE columns let the fact key apple
// join the item Apple.
const char* const kTables = R"sql(
CREATE TABLE "ProductCatalog"("Category_Code" TEXT COLLATE NOCASE, "Category_Name" TEXT COLLATE NOCASE,
    "Item_Code" TEXT COLLATE NOCASE, "Item_Name" TEXT COLLATE NOCASE, "Order" SMALLINT, "Colour" TEXT COLLATE NOCASE);
INSERT INTO "ProductCatalog" VALUES('Veg','Vegetables','Leek','Leek',3,'Green');
INSERT INTO "ProductCatalog" VALUES('Fruit','Fruit','Pear','Pear',2,'Green');
INSERT INTO "ProductCatalog" VALUES('Fruit','Fruit','Apple','Apple',1,'Red');
INSERT INTO "ProductCatalog" VALUES('Veg','Vegetables','Kale','Kale',4,NULL);
INSERT INTO "ProductCatalog" VALUES('Nuts','Nuts',NULL,NULL,5,NULL);
CREATE TABLE "RegionArea"("Country_Code" TEXT COLLATE NOCASE, "Country_Name" TEXT COLLATE NOCASE,
    "City_Code" TEXT COLLATE NOCASE, "City_Name" TEXT COLLATE NOCASE, "Order" SMALLINT);
INSERT INTO "RegionArea" VALUES('Italy','Italia','Rome','Roma',1);
INSERT INTO "RegionArea" VALUES('Italy','Italia','Milan','Milano',2);
INSERT INTO "RegionArea" VALUES('France','France','Paris','Paris',3);
CREATE TABLE "AccountsChart"("Code" TEXT COLLATE NOCASE, "Name" TEXT COLLATE NOCASE, "Parent" TEXT COLLATE NOCASE,
    "Order" SMALLINT);
INSERT INTO "AccountsChart" VALUES('Liabilities','Liabilities',NULL,2);
INSERT INTO "AccountsChart" VALUES('Loans','Loans','Liabilities',1);
INSERT INTO "AccountsChart" VALUES('Assets','Assets','',1);
INSERT INTO "AccountsChart" VALUES('Bank','Bank','Assets',2);
INSERT INTO "AccountsChart" VALUES('Cash','Cash','Assets',1);
CREATE TABLE "Fact"("Product" TEXT COLLATE NOCASE, "Region" TEXT COLLATE NOCASE, "Accounts" TEXT COLLATE NOCASE,
    "Amount" DOUBLE, "Units" DOUBLE);
)sql";

std::vector<FactRow> fixtureFacts() {
    return {
        {"Apple", "Rome", "Cash", 10, 1},      {"apple", "Milan", "Bank", 2.5, 2},   {"Pear", "Rome", "Cash", -4, {}},
        {"Pear", "Paris", "Loans", 7, 3},      {"Leek", "Paris", "Cash", 100, 4},    {"Leek", "Rome", "Assets", 1, 5},
        {"Apple", "Paris", "Loans", {}, 6},    {"Apple", "Rome", "Cash", 0.25, {}},  {"Leek", "Milan", "Bank", 33, 7},
        {"Pear", "Milan", "Liabilities", 8, 8},
    };
}

// Quotes a text for SQL by doubling its single quotes; it works on a copy because replace changes
// the string in place.
QString q(const QString& s) { return QStringLiteral("'%1'").arg(QString(s).replace("'", "''")); }

// Seventeen significant digits bring a double back unchanged from its text, and a missing value
// becomes NULL, not 0.
QString num(const std::optional<double>& v) { return v ? QString::number(*v, 'g', 17) : QStringLiteral("NULL"); }

}  // namespace

FactFixture FactFixture::create(const QString& name) {
    FactFixture f;
    f.folder = vt::testkit::freshFolder(name);
    f.database = QDir(f.folder).filePath(QStringLiteral("Sales.VTF"));
    f.cubePath = QDir(f.folder).filePath(QStringLiteral("Sales.CUB"));
    f.facts = fixtureFacts();
    QString sql = QString::fromUtf8(kTables);
    for (const FactRow& r : f.facts)
        sql += QStringLiteral("INSERT INTO \"Fact\" VALUES(%1,%2,%3,%4,%5);\n")
                   .arg(q(r.product), q(r.region), q(r.account), num(r.amount), num(r.units));
    f.exec(QStringLiteral("BEGIN;\n") + sql + QStringLiteral("COMMIT;"));
    EXPECT_EQ(reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software\\ODBC\\ODBC.INI\\Vantrel"),
                           {reg::SeedValue::text(QStringLiteral("DBQ"), f.database)}),
              0);
    return f;
}

void FactFixture::exec(const QString& sql) const {
    SqliteDb db;
    // ASSERT_TRUE leaves only this function, so after a failed open the caller goes on with the
    // failure recorded.
    ASSERT_TRUE(db.open(database, SqliteDb::Mode::ReadWriteCreate));
    db.exec(sql.toUtf8().constData(), QStringLiteral("fixture"));
}

QString FactFixture::createCube() {
    // Every level shares this ending. It closes with a comma, so a property, level, dimension or
    // measure must follow each use.
    const QString level = QStringLiteral(
        " OPTIONS (SORTBYPROPERTY [Order]) HIDE_MEMBER_IF PARENT_NAME ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK, \r\n"
        "         PROPERTY [Order] CAPTION [Order],\r\n");
    return QStringLiteral("CREATE CUBE [Sales] (\r\n\r\n"
                          "DIMENSION [Product] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), \r\n"
                          "      LEVEL [Category]") +
           level + QStringLiteral("      LEVEL [Item]") + level +
           QStringLiteral("         PROPERTY [Colour] CAPTION [Colour],\r\n"
                          "DIMENSION [Region] OPTIONS (ALLOWSIBLINGSWITHSAMENAME), \r\n"
                          "      LEVEL [Country]") +
           level + QStringLiteral("      LEVEL [City]") + level +
           QStringLiteral("DIMENSION [Accounts] DIMENSION_STRUCTURE PARENT_CHILD MEMBERS_WITH_DATA_IF  "
                          "NON_LEAF_MEMBERS_HIDDEN DATA_MEMBER_CAPTION_TEMPLATE \"(* data)\", \r\n"
                          "      LEVEL [Group;Account]") +
           level +
           QStringLiteral("\r\n"
                          "MEASURE [Amount] FUNCTION SUM FORMAT '#.#' TYPE DBTYPE_R8, \r\n"
                          "MEASURE [Low] FUNCTION MIN FORMAT '#.#' TYPE DBTYPE_R8, \r\n"
                          "MEASURE [High] FUNCTION MAX FORMAT '#.#' TYPE DBTYPE_R8, \r\n"
                          "MEASURE [Units] FUNCTION COUNT FORMAT '#' TYPE DBTYPE_R8, \r\n"
                          "\r\n"
                          "COMMAND (CREATE MEMBER [Sales].[Measures].[Margin] AS '[Measures].[Amount]*0.1'))");
}

// Columns and SELECT expressions pair by position, so an entry added to one list needs its partner
// in the other. [Fact].[Amount] is selected three times because Amount, Low and High aggregate the
// same column differently. A NULL item code equals nothing in the WHERE clause, so the Nuts row
// joins no fact.
QString FactFixture::insertInto() {
    return QStringLiteral(
        "INSERT INTO [Sales] (\r\n"
        "   [Product].[Category].KEY, \r\n   [Product].[Category].NAME, \r\n   [Product].[Category].[Order],\r\n"
        "   [Product].[Item].KEY, \r\n   [Product].[Item].NAME, \r\n   [Product].[Item].[Order],\r\n"
        "   [Product].[Item].[Colour],\r\n\r\n"
        "   [Region].[Country].KEY, \r\n   [Region].[Country].NAME, \r\n   [Region].[Country].[Order],\r\n"
        "   [Region].[City].KEY, \r\n   [Region].[City].NAME, \r\n   [Region].[City].[Order],\r\n\r\n"
        "   [Accounts].KEY,\r\n   [Accounts].NAME,\r\n   [Accounts].PARENT,\r\n   [Accounts].[Order],\r\n\r\n"
        "   [Measures].[Amount], \r\n   [Measures].[Low], \r\n   [Measures].[High], \r\n   [Measures].[Units])\r\n\r\n"
        "SELECT \r\n"
        "   [ProductCatalog].[Category_Code],\r\n   [ProductCatalog].[Category_Name],\r\n   [ProductCatalog].[Order],\r\n"
        "   [ProductCatalog].[Item_Code],\r\n   [ProductCatalog].[Item_Name],\r\n   [ProductCatalog].[Order],\r\n"
        "   [ProductCatalog].[Colour],\r\n\r\n"
        "   [RegionArea].[Country_Code],\r\n   [RegionArea].[Country_Name],\r\n   [RegionArea].[Order],\r\n"
        "   [RegionArea].[City_Code],\r\n   [RegionArea].[City_Name],\r\n   [RegionArea].[Order],\r\n\r\n"
        "   [AccountsChart].[Code],\r\n   [AccountsChart].[Name],\r\n   [AccountsChart].[Parent],\r\n"
        "   [AccountsChart].[Order],\r\n\r\n"
        "   [Fact].[Amount],\r\n   [Fact].[Amount],\r\n   [Fact].[Amount],\r\n   [Fact].[Units]\r\n\r\n"
        "FROM \r\n   [ProductCatalog],[RegionArea],[AccountsChart],[Fact]\r\n\r\n"
        "WHERE \r\n   [ProductCatalog].[Item_Code]=[Fact].[Product] AND \r\n"
        "   [RegionArea].[City_Code]=[Fact].[Region] AND \r\n   [AccountsChart].[Code]=[Fact].[Accounts]");
}

QString FactFixture::connectionString() const {
    QString statement = createCube();
    // The data member template in the statement holds double quotes, which are doubled because the
    // whole statement is itself quoted.
    statement.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QStringLiteral("PROVIDER=MSOLAP.2;DATA SOURCE=%1;SOURCE_DSN=Vantrel;\r\n\r\nCREATECUBE = \"%2\";\r\n\r\nINSERTINTO = %3;")
        .arg(cubePath, statement, insertInto());
}

// An empty path gives every item, one key the items of that category and two keys the one item:
// {"Fruit"} gives Pear and Apple, in table order, and {"Nuts"} gives nothing. The comparison is
// case-sensitive, so the fact key apple differs from the Apple returned here.
QStringList productLeaves(const QStringList& path) {
    const QList<QStringList> rows = {{"Veg", "Leek"}, {"Fruit", "Pear"}, {"Fruit", "Apple"}, {"Veg", "Kale"}};
    QStringList out;
    for (const QStringList& r : rows)
        if (path.isEmpty() || (r[0] == path[0] && (path.size() == 1 || r[1] == path[1]))) out << r[1];
    return out;
}

QStringList regionLeaves(const QStringList& path) {
    const QList<QStringList> rows = {{"Italy", "Rome"}, {"Italy", "Milan"}, {"France", "Paris"}};
    QStringList out;
    for (const QStringList& r : rows)
        if (path.isEmpty() || (r[0] == path[0] && (path.size() == 1 || r[1] == path[1]))) out << r[1];
    return out;
}

// The account itself belongs to the list because facts are booked on parents too: for Liabilities
// the amounts 8 (its own) and 7 (Loans) make 15. An account without children, or an unknown key,
// gives just itself.
QStringList accountMembers(const QString& key) {
    if (key == "Assets") return {"Assets", "Cash", "Bank"};
    if (key == "Liabilities") return {"Liabilities", "Loans"};
    return {key};
}

}  // namespace vt::olap::testing
