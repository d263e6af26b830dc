// Write-back: UPDATE CUBE with each allocation on a cube of a PostgreSQL server, transactions,
// visibility to later connections, writes into a local cube's cell set, the writes that are
// refused, and the statement text itself.

#include "olap/testing/eval_fixture.h"
#include "library_fixture.h"
#include "olap/adomd_cellset.h"
#include "olap/ado_connection.h"
#include "olap/k_command.h"
#include "olap/pg_connection.h"
#include "olap/query_text.h"
#include "olap/server_cube.h"
#include "olap/update_cube.h"
#include "runtime/testing/expect_error.h"
#include "olap/testing/injected_failures.h"
#include "olap/testing/pg_test_server.h"

#include <map>
#include <random>

using namespace vt;
using namespace vt::olap;
using namespace vt::olap::testing;

namespace {

using P = PlanCube;

QString update(const QString& tuple, const QString& value, const QString& clause = "USE_EQUAL_ALLOCATION") {
    return "UPDATE CUBE [Plan]\r\n   SET (" + tuple + ") = " + value + "\r\n   " + clause;
}

class WritebackTest : public EvalTest {
protected:
    void SetUp() override {
        EvalTest::SetUp();
        publishToServer(cubePath, finance.name(), "Budgets", true);
    }

    static std::shared_ptr<Connection> server(const QString& catalog = "Budgets") {
        auto cn = std::make_shared<Connection>();
        cn->Open("Location=Finance;Provider=MSOLAP.2;User ID=ann;Default Isolation Mode=False;Auto Synch Period=1;"
                 "Initial Catalog=" + catalog);
        return cn;
    }

    // A cell of Sales (or `measure`) read through a new cell set on the connection.
    static Variant valueOn(const std::shared_ptr<Connection>& cn, const QString& time, const QString& product,
                           const QString& scenario = P::scenario("Actual"), const QString& measure = P::measure("Sales")) {
        Cellset cs;
        cs.Open(buildQueryText("Plan", {{measure}}, {{time}}, {product, scenario}), cn);
        return cs.Item(0, 0)->Value();
    }

    static double stored(int m, int item, int scenario = 0) { return P::sales(m, item, scenario); }

    OwnServer finance;
};

}  // namespace

TEST_F(WritebackTest, UpdateCubeSharesTheValueByEachAllocation) {
    const std::vector<int> q1 = P::months(0, 0);
    double oldQ1 = 0, costQ1 = 0, salesQ1 = 0;
    for (int m : q1)
        for (int i : {0, 1}) {
            oldQ1 += stored(m, i);
            costQ1 += *P::cost(m, i, 0);
            salesQ1 += stored(m, i);
        }
    struct Row {
        QString tuple;
        QString clause;
        std::function<double(int, int)> atom;  // the new value of (month, item)
    };
    const QString q1Name = P::quarter(0, 0);
    const Row rows[] = {
        // Dimensions the tuple leaves out take their default member: Fruit, Actual.
        {q1Name + ", [Measures].[Sales]", "USE_EQUAL_ALLOCATION", [](int, int) { return 600.0 / 6; }},
        {q1Name + ", [Product].[Fruit], [Scenario].[Actual], [Measures].[Sales]", "USE_EQUAL_INCREMENT",
         [&](int m, int i) { return stored(m, i) + (600 - oldQ1) / 6; }},
        {q1Name + ", [Product].[Fruit], [Measures].[Sales]", "USE_WEIGHTED_ALLOCATION BY\r\n      [Measures].[Cost]",
         [&](int m, int i) { return 600 * *P::cost(m, i, 0) / costQ1; }},
        {q1Name + ", [Measures].[Sales]", "USE_WEIGHTED_INCREMENT BY\r\n      [Measures].[Sales]",
         [&](int m, int i) { return stored(m, i) + (600 - oldQ1) * stored(m, i) / salesQ1; }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.clause.toStdString());
        auto cn = server();
        cn->BeginTrans();
        cn->Execute(update(r.tuple, "600", r.clause), nullptr, -1);
        double year = 0;
        for (int m : P::months(0)) year += stored(m, 0) + stored(m, 1);
        EXPECT_NEAR(valueOn(cn, q1Name, P::category(0)).toDouble(), 600, 1e-9);
        EXPECT_NEAR(valueOn(cn, P::year(0), P::category(0)).toDouble(), year - oldQ1 + 600, 1e-9);
        for (int m : q1)
            for (int i : {0, 1}) EXPECT_NEAR(valueOn(cn, P::month(m), P::item(i)).toDouble(), r.atom(m, i), 1e-9);
        // Other products and scenarios keep their values.
        EXPECT_DOUBLE_EQ(valueOn(cn, P::month(0), P::item(2)).toDouble(), stored(0, 2));
        EXPECT_DOUBLE_EQ(valueOn(cn, P::month(0), P::item(0), P::scenario("Budget")).toDouble(), stored(0, 0, 1));
        cn->RollbackTrans();
        EXPECT_DOUBLE_EQ(valueOn(cn, P::month(0), P::item(0)).toDouble(), stored(0, 0));
    }
}

TEST_F(WritebackTest, CommittedWritesAreSeenByLaterConnections) {
    auto writer = server();
    auto before = server();
    writer->BeginTrans();
    writer->Execute(update(P::month(0) + ", " + P::item(0) + ", [Measures].[Sales]", "123.5"));
    writer->Execute(update(P::month(0) + ", " + P::item(0) + ", [Measures].[Sales]", "-.5", "USE_EQUAL_INCREMENT"));
    EXPECT_DOUBLE_EQ(valueOn(writer, P::month(0), P::item(0)).toDouble(), -0.5);
    EXPECT_DOUBLE_EQ(valueOn(before, P::month(0), P::item(0)).toDouble(), stored(0, 0));
    writer->CommitTrans();
    EXPECT_FALSE(writer->inTransaction());

    auto later = server();
    EXPECT_DOUBLE_EQ(valueOn(later, P::month(0), P::item(0)).toDouble(), -0.5);
    EXPECT_DOUBLE_EQ(valueOn(later, P::month(0), P::category(0)).toDouble(), -0.5 + stored(0, 1));
    // The store library's sessions read the same write-back.
    auto k = std::make_shared<KConnection>();
    k->connect("MSOLAP.2", "Finance", "", "");
    const KSessionRef s = k->catalogs().item(0)->cubes().item(0)->session();
    expectCell(evaluateCell(*s->core(), ids(s, {P::month(0), P::item(0), P::scenario("Actual"), P::measure("Sales")})), -0.5,
               "session");

    // Outside a transaction a server write is committed at once.
    later->Execute(update(P::month(1) + ", " + P::item(1) + ", [Measures].[Sales]", "7"));
    EXPECT_DOUBLE_EQ(valueOn(server(), P::month(1), P::item(1)).toDouble(), 7);

    const ServerCube* cube = serverCubeOf(*later->cube());
    ASSERT_TRUE(cube);
    auto admin = PgConnection::open(finance.name());
    const PgResult rows = admin->exec("SELECT tuple, method, value, user_name FROM " + cube->table("writeback") + " ORDER BY id", "test");
    QStringList written;
    for (int r = 0; r < rows.rows(); ++r)
        written << rows.text(r, 0) + " " + rows.text(r, 1) + " " + QString::number(rows.number(r, 2)) + " " + rows.text(r, 3);
    // The user of each entry is the role that connected (the User ID "ann" of the connection
    // string is the client's word only).
    const QString role = admin->exec("SELECT current_user", "test").text(0, 0);
    EXPECT_EQ(written, QStringList({"(" + P::month(0) + ", " + P::item(0) + ", [Scenario].[Actual], [Measures].[Sales]) ALLOCATION 123.5 " + role,
                                    "(" + P::month(0) + ", " + P::item(0) + ", [Scenario].[Actual], [Measures].[Sales]) INCREMENT -124 " + role,
                                    "(" + P::month(1) + ", " + P::item(1) + ", [Scenario].[Actual], [Measures].[Sales]) ALLOCATION 7 " + role}));
}

TEST_F(WritebackTest, RollbackAndCloseDiscardPendingWrites) {
    auto cn = server();
    EXPECT_FALSE(errorOf([&] { cn->RollbackTrans(); }).description.isEmpty());
    EXPECT_EQ(cn->BeginTrans(), 1);
    EXPECT_FALSE(errorOf([&] { cn->BeginTrans(); }).description.isEmpty());
    cn->Execute(update(P::year(1) + ", [Measures].[Sales]", "1E+16"));
    EXPECT_DOUBLE_EQ(valueOn(cn, P::year(1), P::category(0)).toDouble(), 1e16);
    cn->RollbackTrans();
    EXPECT_DOUBLE_EQ(valueOn(cn, P::year(1), P::category(0)).toDouble(), *fruitSales(P::months(1)));

    cn->BeginTrans();
    cn->Execute(update(P::year(1) + ", [Measures].[Sales]", "5"));
    Cellset open;
    open.Open(buildQueryText("Plan", {{P::measure("Sales")}}, {{P::year(1)}}, {}), cn);
    cn->Close();
    EXPECT_EQ(open.State(), 0);
    cn->Open("Location=Finance;Provider=MSOLAP.2;Initial Catalog=Budgets");
    EXPECT_DOUBLE_EQ(valueOn(cn, P::year(1), P::category(0)).toDouble(), *fruitSales(P::months(1)));
}

TEST_F(WritebackTest, WritesThatCannotBeMadeAreRefused) {
    publishToServer(cubePath, finance.name(), "ReadOnly", false);
    auto cn = server();
    cn->BeginTrans();
    const QString jan = P::month(0);
    struct Row {
        QString text;
        QString says;
    };
    const Row rows[] = {
        {update(jan + ", [Measures].[Margin]", "1"), "The cell cannot be written: [Measures].[Margin] is a calculated member"},
        {update(jan + ", [Measures].[Smallest]", "1"), "The cell cannot be written: the measure [Measures].[Smallest] is not a SUM measure"},
        {update(jan + ", [Measures].[Growth]", "1"), "The cell cannot be written: the calculated cell 'Growth' computes it"},
        {update(jan + ", " + P::year(1) + ", [Measures].[Sales]", "1"), "The cell cannot be written: it names two members of the dimension [Time]"},
        {update(jan + ", [Product].[Nothing]", "1"), "The cube Plan has no member [Product].[Nothing]"},
        {update(jan + ", [Measures].[Sales]", "1", "USE_WEIGHTED_ALLOCATION BY [Measures].[Blank]"),
         "The cell cannot be written: its weights add up to 0"},
        {"SELECT {} ON COLUMNS FROM [Plan]", "The provider runs UPDATE CUBE statements only"},
        {"UPDATE CUBE [Other]\r\n   SET (" + jan + ") = 1", "The cube 'Other' does not exist in the catalog 'Budgets'"},
        {"UPDATE CUBE [Plan]\r\n   SET () = 1", "The UPDATE CUBE statement has a syntax error near ') = 1'"},
    };
    for (const Row& r : rows) {
        const ErrorOf e = errorOf([&] { cn->Execute(r.text); });
        EXPECT_EQ(e.description, r.says);
        EXPECT_EQ(e.number, kErrFailure);
    }
    EXPECT_DOUBLE_EQ(valueOn(cn, jan, P::item(0)).toDouble(), stored(0, 0));

    auto readOnly = server("ReadOnly");
    readOnly->BeginTrans();
    EXPECT_EQ(errorOf([&] { readOnly->Execute(update(jan + ", [Measures].[Sales]", "1")); }).description, "The cube Plan is not write-enabled");
}

TEST_F(WritebackTest, AWriteEnabledCubeWithoutItsTableCannotBeRead) {
    // Published write-enabled; then its write-back table is lost on the server.
    publishToServer(cubePath, finance.name(), "Broken", true);
    {
        const auto data = openServerCube(finance.name(), "Broken", "Plan");
        auto admin = PgConnection::open(finance.name());
        admin->command("DROP TABLE " + serverCubeOf(*data)->table("writeback"), "test");
    }
    const QString says = "The writeback table of cube Plan does not exist or is invalid";
    auto cn = server("Broken");
    Cellset cs;
    cs.Open(buildQueryText("Plan", {{P::measure("Sales")}}, {{P::month(0)}}, {}), cn);
    EXPECT_EQ(errorOf([&] { cs.Item(0, 0); }).description, says);
    cn->BeginTrans();
    EXPECT_EQ(errorOf([&] { cn->Execute(update(P::month(0) + ", [Measures].[Sales]", "1")); }).description, says);

    auto k = std::make_shared<KConnection>();
    k->connect("MSOLAP.2", "Data Source=Finance;Initial Catalog=Broken", "", "");
    ASSERT_EQ(k->catalogs().count(), 1);
    const KSessionRef s = k->catalogs().item(0)->cubes().item(0)->session();
    EXPECT_EQ(errorOf([&] { evaluateCell(*s->core(), ids(s, {P::month(0)})); }).description, says);
    EXPECT_EQ(errorOf([&] { k->connect("MSOLAP.2", "Data Source=Finance;Initial Catalog=Gone", "", ""); }).description,
              "The catalog 'Gone' does not exist on the OLAP server 'Finance'");
}

TEST_F(WritebackTest, ALocalCubeTakesCellValuesUntilRollback) {
    auto cn = std::make_shared<Connection>();
    cn->Open("Location=" + cubePath + ";Provider=MSOLAP.2;User ID=ann;Initial Catalog=Plan");
    auto other = std::make_shared<Connection>();
    other->Open("Location=" + cubePath + ";Provider=MSOLAP.2;Initial Catalog=Plan");
    auto cs = std::make_shared<Cellset>();
    cs->Open(buildQueryText("Plan", {{P::measure("Sales")}}, {{P::month(0), P::month(1), P::month(2), P::quarter(0, 0)}},
                            {P::category(0), P::scenario("Actual")}),
             cn);
    EXPECT_FALSE(errorOf([&] { cs->Item(0, 0)->setValue(Variant(50.0)); }).description.isEmpty());  // no transaction
    cn->BeginTrans();
    EXPECT_FALSE(errorOf([&] { cs->Item(0, 0)->setValue(Variant(QStringLiteral("abc"))); }).description.isEmpty());
    cs->Item(0, 0)->setValue(Variant(50.0));
    EXPECT_DOUBLE_EQ(cs->Item(0, 0)->Value().toDouble(), 50);
    EXPECT_DOUBLE_EQ(cs->Item(0, 3)->Value().toDouble(), 50 + *fruitSales({1, 2}));
    // A parent takes its value by equal allocation over its months and items.
    cs->Item(0, 3)->setValue(Variant(300.0));
    for (int row = 0; row < 3; ++row) EXPECT_DOUBLE_EQ(cs->Item(0, row)->Value().toDouble(), 100);
    EXPECT_DOUBLE_EQ(valueOn(cn, P::month(1), P::item(0)).toDouble(), 50);
    // Other connections never see a local cube's writes, and they cannot be committed.
    EXPECT_DOUBLE_EQ(valueOn(other, P::month(1), P::item(0)).toDouble(), stored(1, 0));
    EXPECT_EQ(errorOf([&] { cn->CommitTrans(); }).description, "Local cube files cannot be written back");
    cn->RollbackTrans();
    EXPECT_DOUBLE_EQ(cs->Item(0, 3)->Value().toDouble(), *fruitSales(P::months(0, 0)));
    // The connection's own transaction gives no way around the calculations.
    cn->BeginTrans();
    Cellset growth;
    growth.Open(buildQueryText("Plan", {{P::measure("Growth")}}, {{P::month(1)}}, {}), cn);
    EXPECT_EQ(errorOf([&] { growth.Item(0, 0)->setValue(Variant(1.0)); }).description, "The cell cannot be written: the calculated cell 'Growth' computes it");
}

// Writes at both levels, over each other, read back cell by cell; then a rollback and as many
// other writes, which must not be mistaken for the ones rolled back.
TEST_F(WritebackTest, WritesOverEachOtherAtEveryLevelAddUpAndARollbackForgetsThem) {
    auto cn = std::make_shared<Connection>();
    cn->Open("Location=" + cubePath + ";Provider=MSOLAP.2;Initial Catalog=Plan");
    const QString query = buildQueryText("Plan", {{P::item(0), P::item(1), P::category(0)}},
                                         {{P::month(0), P::month(1), P::month(2), P::quarter(0, 0)}},
                                         {P::scenario("Actual"), P::measure("Sales")});
    auto read = [&] {
        // Columns Apple, Pear, Fruit; rows January, February, March, the first quarter.
        Cellset cs;
        cs.Open(query, cn);
        std::vector<std::vector<double>> grid(4, std::vector<double>(3));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) grid[r][c] = cs.Item(c, r)->Value().toDouble();
        return grid;
    };
    auto write = [&](int c, int r, double value) {
        Cellset cs;
        cs.Open(query, cn);
        cs.Item(c, r)->setValue(Variant(value));
    };
    using Grid = std::vector<std::vector<double>>;
    auto facts = [](int m, int i) { return stored(m, i); };
    auto withTotals = [](Grid g) {
        for (auto& row : g) row.push_back(row[0] + row[1]);
        g.push_back({g[0][0] + g[1][0] + g[2][0], g[0][1] + g[1][1] + g[2][1], g[0][2] + g[1][2] + g[2][2]});
        return g;
    };
    const Grid untouched = withTotals({{facts(0, 0), facts(0, 1)}, {facts(1, 0), facts(1, 1)}, {facts(2, 0), facts(2, 1)}});
    EXPECT_EQ(read(), untouched);

    cn->BeginTrans();
    write(0, 0, 100);  // January's apples
    EXPECT_EQ(read(), withTotals({{100, facts(0, 1)}, {facts(1, 0), facts(1, 1)}, {facts(2, 0), facts(2, 1)}}));
    write(2, 3, 600);  // the quarter's fruit: 100 for each month and item
    write(1, 1, 40);   // February's pears
    write(2, 0, 50);   // January's fruit: 25 each
    EXPECT_EQ(read(), withTotals({{25, 25}, {100, 40}, {100, 100}}));
    cn->RollbackTrans();
    EXPECT_EQ(read(), untouched);

    // Written by statements, so that nothing is read before all four are in.
    cn->BeginTrans();
    const QString actual = ", " + P::scenario("Actual") + ", " + P::measure("Sales");
    cn->Execute(update(P::month(2) + ", " + P::item(1) + actual, "1"));
    cn->Execute(update(P::month(2) + ", " + P::item(0) + actual, "2"));
    cn->Execute(update(P::quarter(0, 0) + ", " + P::item(0) + actual, "36"));  // 12 a month
    cn->Execute(update(P::month(0) + ", " + P::item(1) + actual, "5"));
    EXPECT_EQ(read(), withTotals({{12, 5}, {12, facts(1, 1)}, {12, 1}}));
}

// A year read before anything under it, over writes of three shapes in a transaction: summing the
// quarter's allocation under it reads what that quarter held before it, a cell of another shape,
// in the middle of the year's own reading. The year still reads as the sum of its leaves.
TEST_F(WritebackTest, AYearReadFirstAddsUpWritesOfEveryShapeUnderIt) {
    auto cn = std::make_shared<Connection>();
    cn->Open("Location=" + cubePath + ";Provider=MSOLAP.2;Initial Catalog=Plan");
    cn->BeginTrans();
    const QString actual = ", " + P::scenario("Actual") + ", " + P::measure("Sales");
    cn->Execute(update(P::month(0) + ", " + P::item(0) + actual, "10", "USE_EQUAL_INCREMENT"));
    cn->Execute(update(P::month(1) + ", " + P::item(1) + actual, "3"));
    cn->Execute(update(P::quarter(0, 0) + ", " + P::category(0) + actual, "600"));
    cn->Execute(update(P::month(1) + ", " + P::category(0) + actual, "30", "USE_EQUAL_INCREMENT"));
    cn->Execute(update(P::month(4) + ", " + P::category(0) + actual, "44", "USE_EQUAL_INCREMENT"));
    const double year = valueOn(cn, P::year(0), P::category(0)).toDouble();
    double leaves = 0;
    for (int m = 0; m < 12; ++m)
        for (int i = 0; i < 2; ++i) leaves += valueOn(cn, P::month(m), P::item(i)).toDouble();
    double untouched = 0;
    for (int m = 5; m < 12; ++m)
        for (int i = 0; i < 2; ++i) untouched += stored(m, i);
    // The quarter's fruit 100 a month and item but February's, set to 30 in all; April's as stored,
    // May's set to 44.
    EXPECT_NEAR(leaves, 400 + 30 + stored(3, 0) + stored(3, 1) + 44 + untouched, 1e-6);
    EXPECT_NEAR(year, leaves, 1e-6);
}

// Many writes at every level, of both methods, over each other, in two scenarios (members of the
// top level, which has more than one): every quarter and category of each reads as the sum of its
// months and items. The leaves are read entry by entry; the upper cells through the running sums of
// the entries under them, so the two ways must agree.
TEST_F(WritebackTest, UpperCellsAddUpTheirLeavesUnderManyWrites) {
    auto cn = std::make_shared<Connection>();
    cn->Open("Location=" + cubePath + ";Provider=MSOLAP.2;Initial Catalog=Plan");
    auto writer = server();
    cn->BeginTrans();
    writer->BeginTrans();
    const QStringList scenarios{P::scenario("Actual"), P::scenario("Budget")};
    std::mt19937 rng(7);
    // More writes than an index takes in one by one: a connection opened after the commit takes
    // them all at once.
    for (int i = 0; i < 320; ++i) {
        const int month = static_cast<int>(rng() % 6), item = static_cast<int>(rng() % 4);
        const QString time = rng() % 4 == 0 ? P::quarter(0, month / 3) : P::month(month);
        const QString product = rng() % 4 == 0 ? P::category(item / 2) : P::item(item);
        const QString scenario = scenarios[static_cast<int>(rng() % 2)];
        const QString statement = update(time + ", " + product + ", " + scenario + ", " + P::measure("Sales"),
                                         QString::number(static_cast<int>(rng() % 200) - 50), rng() % 2 ? "USE_EQUAL_ALLOCATION" : "USE_EQUAL_INCREMENT");
        cn->Execute(statement);
        writer->Execute(statement);
    }
    auto check = [&](const std::shared_ptr<Connection>& on, const char* which) {
        for (const QString& scenario : scenarios) {
            auto value = [&](const QString& time, const QString& product) { return valueOn(on, time, product, scenario).toDouble(); };
            for (int q = 0; q < 2; ++q)
                for (int c = 0; c < 2; ++c) {
                    double leaves = 0;
                    for (int m = 3 * q; m < 3 * q + 3; ++m)
                        for (int i = 2 * c; i < 2 * c + 2; ++i) leaves += value(P::month(m), P::item(i));
                    EXPECT_NEAR(value(P::quarter(0, q), P::category(c)), leaves, 1e-6)
                        << which << " " << qPrintable(scenario) << " " << q << "/" << c;
                }
        }
    };
    check(cn, "pending");
    writer->CommitTrans();
    const auto later = server();
    check(later, "committed");
    for (int q = 0; q < 2; ++q)
        EXPECT_NEAR(valueOn(later, P::quarter(0, q), P::category(1), scenarios[1]).toDouble(),
                    valueOn(cn, P::quarter(0, q), P::category(1), scenarios[1]).toDouble(), 1e-6);
}

TEST_F(WritebackTest, InjectedFailuresReachTheCaller) {
    auto cn = server();
    cn->BeginTrans();
    cn->Execute(update(P::month(0) + ", [Measures].[Sales]", "1"));
    olap::injectFailure("CommitTrans", -2147467259, "The server refused the commit");
    EXPECT_EQ(errorOf([&] { cn->CommitTrans(); }).description, "The server refused the commit");
    cn->RollbackTrans();  // the transaction stayed open
    olap::injectFailure("Value", kErrRecursion, "Infinite recursion");
    EXPECT_EQ(testkit::errorNumberOf([&] { valueOn(cn, P::month(0), P::item(0)); }), kErrRecursion);
    olap::injectFailure("Execute", -2147467259, "No");
    EXPECT_EQ(errorOf([&] { cn->Execute("UPDATE CUBE Plan SET ([Measures].[Sales]) = 1"); }).description, "No");
}

TEST(UpdateCubeTest, StatementsReadAsWritten) {
    const UpdateCubeStatement u =
        parseUpdateCube("UPDATE CUBE Budget\r\n   SET ([Time].[1999],[Measures].[Amount]) = 1250.5\r\n   USE_EQUAL_ALLOCATION");
    EXPECT_EQ(u.cube, "Budget");
    EXPECT_EQ(u.members, QStringList({"[Time].[1999]", "[Measures].[Amount]"}));
    EXPECT_DOUBLE_EQ(u.value, 1250.5);
    EXPECT_EQ(u.allocation, UpdateCubeStatement::EqualAllocation);

    struct Row {
        const char* text;
        const char* cube;
        double value;
        UpdateCubeStatement::Allocation allocation;
        const char* weight;
    };
    const Row rows[] = {
        {"update cube [Sales]] 2000]\r\n   SET ([A].&[1]) = .5", "Sales] 2000", 0.5, UpdateCubeStatement::EqualAllocation, ""},
        {"UPDATE CUBE My Cube\r\n   SET ([A].[x, y]) = -.25\r\n   USE_EQUAL_INCREMENT", "My Cube", -0.25,
         UpdateCubeStatement::EqualIncrement, ""},
        {"UPDATE CUBE Plan SET ([A]) = 1E+16 USE_WEIGHTED_INCREMENT BY\r\n      [Measures].[Units] * 2", "Plan", 1e16,
         UpdateCubeStatement::WeightedIncrement, "[Measures].[Units] * 2"},
        {"UPDATE CUBE [P]\nSET ([A]) = 1.23456789012346E+17\nUSE_WEIGHTED_ALLOCATION BY\n[M].[W]", "P", 1.23456789012346e17,
         UpdateCubeStatement::WeightedAllocation, "[M].[W]"},
    };
    for (const Row& r : rows) {
        const UpdateCubeStatement s = parseUpdateCube(QString::fromUtf8(r.text));
        EXPECT_EQ(s.cube, QString::fromUtf8(r.cube)) << r.text;
        EXPECT_DOUBLE_EQ(s.value, r.value) << r.text;
        EXPECT_EQ(s.allocation, r.allocation) << r.text;
        EXPECT_EQ(s.weight, QString::fromUtf8(r.weight)) << r.text;
    }
    EXPECT_EQ(parseUpdateCube("UPDATE CUBE [P] SET ([A].[x, y], [B]) = 1").members, QStringList({"[A].[x, y]", "[B]"}));
    for (const char* bad : {"UPDATE CUBE [P] SET ([A]) = abc", "UPDATE CUBE [P] SET ([A]) = 1 USE_SOMETHING",
                            "UPDATE CUBE [P] SET ([A]) = 1 USE_WEIGHTED_ALLOCATION BY", "UPDATE [P] SET ([A]) = 1"})
        EXPECT_EQ(testkit::errorNumberOf([&] { parseUpdateCube(QString::fromUtf8(bad)); }), kErrFailure) << bad;
}

// A parent of a parent-child dimension whose own fact rows count: its data member is one of the
// atomic cells a write on the parent shares the value among.
class DataMemberWriteTest : public LibraryTest {};

TEST_F(DataMemberWriteTest, AParentSharesAWriteWithItsDataMember) {
    auto cn = std::make_shared<Connection>();
    cn->Open("Provider=MSOLAP.2;Data Source=" + fx.cubePath);
    Cellset cs;
    cs.Open(buildQueryText("Sales", {{"[Measures].[Amount]"}},
                           {{"[Accounts].[Assets]", "[Accounts].[Assets].[Cash]", "[Accounts].[Assets].[Assets]", "[Accounts].[Liabilities]"}},
                           {"[Product].[Fruit].[Apple]", "[Region].[Italy].[Rome]"}),
            cn);
    const double liabilities = cs.Item(0, 3)->Value().isNull() ? 0 : cs.Item(0, 3)->Value().toDouble();
    cn->BeginTrans();
    cs.Item(0, 0)->setValue(Variant(30.0));
    EXPECT_DOUBLE_EQ(cs.Item(0, 0)->Value().toDouble(), 30);
    EXPECT_DOUBLE_EQ(cs.Item(0, 1)->Value().toDouble(), 10);  // Cash, Bank and the data member
    EXPECT_DOUBLE_EQ(cs.Item(0, 2)->Value().toDouble(), 10);
    EXPECT_DOUBLE_EQ(cs.Item(0, 3)->Value().isNull() ? 0 : cs.Item(0, 3)->Value().toDouble(), liabilities);
    cs.Item(0, 2)->setValue(Variant(4.0));
    EXPECT_DOUBLE_EQ(cs.Item(0, 0)->Value().toDouble(), 24);
}

// Writes among many leaves: the running sums of the leaves' level combination (300 x 300 cells, more
// than are numbered by their places) and those of the groups' (4 x 4) add up each cell's writes.
class WideWritebackTest : public EvalTest {
protected:
    static constexpr int kLeaves = 300, kPerGroup = 75;
    CubeSpec spec() const override {
        CubeSpec s;
        s.name = QStringLiteral("Wide");
        for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")}) {
            SpecDimension d{name, false, {{QStringLiteral("Group"), QString()}, {QStringLiteral("Leaf"), QString()}}, {}};
            for (int i = 0; i < kLeaves; ++i) d.rows.push_back({{group(name, i / kPerGroup), QString()}, {leaf(name, i), QString()}});
            s.dimensions.push_back(d);
        }
        s.measures = {{QStringLiteral("Amount"), QStringLiteral("SUM")}};
        for (int i = 0; i < kLeaves; ++i) s.facts.push_back({{leaf("A", i), leaf("B", factB(i))}, {double(i)}});
        return s;
    }
    static QString group(const QString& d, int g) { return d + QStringLiteral("G%1").arg(g); }
    static QString leaf(const QString& d, int i) { return d + QString::number(i); }
    static QString member(const QString& d, int i) { return QStringLiteral("[%1].[%2].[%3]").arg(d, group(d, i / kPerGroup), leaf(d, i)); }
    static int factB(int a) { return a * 7 % kLeaves; }
};

TEST_F(WideWritebackTest, CellsAmongManyLeavesAddUpTheirWrites) {
    auto cn = std::make_shared<Connection>();
    cn->Open("Location=" + cubePath + ";Provider=MSOLAP.2;User ID=ann;Initial Catalog=Wide");
    auto value = [&](const QString& a, const QString& b) {
        Cellset cs;
        cs.Open(buildQueryText("Wide", {{QStringLiteral("[Measures].[Amount]")}}, {{a}}, {b}), cn);
        const Variant v = cs.Item(0, 0)->Value();
        return v.isNull() ? 0.0 : v.toDouble();
    };
    // Each leaf cell's figure: its fact, then the last write on it (several on most cells written,
    // as increments and as allocations).
    std::map<std::pair<int, int>, double> cells;
    for (int a = 0; a < kLeaves; ++a) cells[{a, factB(a)}] = a;
    cn->BeginTrans();
    std::mt19937 rng(11);
    for (int w = 0; w < 120; ++w) {
        const int a = static_cast<int>(rng() % 12) * 25, b = static_cast<int>(rng() % 12) * 25 + (w % 3 == 0 ? 7 * a % 25 : 0);
        const int figure = static_cast<int>(rng() % 100) - 20;
        const bool increment = rng() % 2 != 0;
        cn->Execute("UPDATE CUBE [Wide]\r\n   SET (" + member("A", a) + ", " + member("B", b) + ", [Measures].[Amount]) = " + QString::number(figure) +
                    (increment ? "\r\n   USE_EQUAL_INCREMENT" : "\r\n   USE_EQUAL_ALLOCATION"));
        cells[{a, b}] = figure;  // either way the cell is set: an increment spreads the change
    }
    for (const auto& [at, figure] : cells)
        if (at.first % 25 == 0) EXPECT_DOUBLE_EQ(value(member("A", at.first), member("B", at.second)), figure) << at.first << "/" << at.second;
    for (int ga = 0; ga < kLeaves / kPerGroup; ++ga)
        for (int gb = 0; gb < kLeaves / kPerGroup; ++gb) {
            double sum = 0;
            for (const auto& [at, figure] : cells)
                if (at.first / kPerGroup == ga && at.second / kPerGroup == gb) sum += figure;
            EXPECT_DOUBLE_EQ(value("[A].[" + group("A", ga) + "]", "[B].[" + group("B", gb) + "]"), sum) << ga << "/" << gb;
        }
    cn->RollbackTrans();
}

// The groups' grid read through one cell set, A's groups by B's: its cells add up the writes on the
// leaves under them; a write made while the cell set is read counts from the next cell read on.
TEST_F(WideWritebackTest, AGridOfTheGroupsAddsUpTheWritesUnderItAndOneMadeWhileItIsRead) {
    auto cn = std::make_shared<Connection>();
    cn->Open("Location=" + cubePath + ";Provider=MSOLAP.2;User ID=ann;Initial Catalog=Wide");
    std::map<std::pair<int, int>, double> cells;
    for (int a = 0; a < kLeaves; ++a) cells[{a, factB(a)}] = a;
    auto write = [&](int a, int b, int figure, bool increment) {
        cn->Execute("UPDATE CUBE [Wide]\r\n   SET (" + member("A", a) + ", " + member("B", b) + ", [Measures].[Amount]) = " +
                    QString::number(figure) + (increment ? "\r\n   USE_EQUAL_INCREMENT" : "\r\n   USE_EQUAL_ALLOCATION"));
        cells[{a, b}] = figure;
    };
    auto groupSum = [&](int ga, int gb) {
        double sum = 0;
        for (const auto& [at, figure] : cells)
            if (at.first / kPerGroup == ga && at.second / kPerGroup == gb) sum += figure;
        return sum;
    };
    cn->BeginTrans();
    std::mt19937 rng(5);
    for (int w = 0; w < 400; ++w)
        write(static_cast<int>(rng() % kLeaves), static_cast<int>(rng() % kLeaves), static_cast<int>(rng() % 100) - 20, rng() % 2 != 0);
    QStringList columns, rows;
    for (int g = 0; g < kLeaves / kPerGroup; ++g) {
        columns << "[A].[" + group("A", g) + "]";
        rows << "[B].[" + group("B", g) + "]";
    }
    Cellset grid;
    grid.Open(buildQueryText("Wide", {columns}, {rows}, {QStringLiteral("[Measures].[Amount]")}), cn);
    auto cell = [&](int ga, int gb) {
        const Variant v = grid.Item(ga, gb)->Value();
        return v.isNull() ? 0.0 : v.toDouble();
    };
    for (int gb = 0; gb < kLeaves / kPerGroup; ++gb)
        for (int ga = 0; ga < kLeaves / kPerGroup; ++ga) EXPECT_DOUBLE_EQ(cell(ga, gb), groupSum(ga, gb)) << ga << "/" << gb;
    write(80, 160, 1000, true);  // under the second group of A and the third of B
    EXPECT_DOUBLE_EQ(cell(1, 2), groupSum(1, 2));
    EXPECT_DOUBLE_EQ(cell(2, 1), groupSum(2, 1));
    cn->RollbackTrans();
    for (int g = 0; g < kLeaves / kPerGroup; ++g) {
        double facts = 0;
        for (int a = g * kPerGroup; a < (g + 1) * kPerGroup; ++a)
            if (factB(a) / kPerGroup == 1) facts += a;
        EXPECT_DOUBLE_EQ(cell(g, 1), facts) << g;
    }
}
