#pragma once
// The evaluator's tests: the plan cube built through the provider and opened through a new
// KConnection, cells read by unique names, and expected values from the plan cube's own facts.

#include "olap/cell_value.h"
#include "olap/k_connection.h"
#include "olap/k_cube_core.h"
#include "olap/k_session.h"
#include "olap/testing/plan_cube.h"
#include "runtime/testing/qt_printers.h"
#include "runtime/testing/test_env.h"
#include "olap/testing/injected_failures.h"

#include <gtest/gtest.h>
#include <cmath>

namespace vt::olap::testing {

// The number and description of the error a call raises (0 and "" when none).
struct ErrorOf {
    int number = 0;
    QString description;
};
template <class F>
ErrorOf errorOf(F&& f) {
    try {
        f();
    } catch (const VtError& e) {
        return {e.number(), e.description()};
    }
    return {};
}

class EvalTest : public ::testing::Test {
protected:
    void SetUp() override {
        olap::clearInjectedFailures();
        folder = vt::testkit::freshFolder(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        cubePath = spec().build(folder);
        session = openSession(cubePath);
    }
    void TearDown() override { olap::clearInjectedFailures(); }

    virtual CubeSpec spec() const { return PlanCube::spec(); }

    static KSessionRef openSession(const QString& path) {
        auto cn = std::make_shared<KConnection>();
        cn->openLocalCube(QStringLiteral("MSOLAP.2"), path);
        return cn->catalogs().item(0)->cubes().item(0)->session();
    }

    static std::vector<MemberId> ids(const KSessionRef& s, const QStringList& names) {
        std::vector<MemberId> out;
        for (const QString& n : names) {
            const KMemberRef m = s->memberByName(n);
            EXPECT_TRUE(m) << n.toStdString();
            if (m) out.push_back(m->id());
        }
        return out;
    }

    CellValue read(const QStringList& names) const { return evaluateCell(*session->core(), ids(session, names)); }

    // Checks a cell against an expected number (nothing: an empty cell).
    static void expectCell(const CellValue& v, std::optional<double> expected, const QString& what) {
        if (!expected) {
            EXPECT_EQ(v.status, CellValue::Empty) << what.toStdString() << " reads " << v.number << v.text.toStdString();
            return;
        }
        ASSERT_EQ(v.status, CellValue::Value) << what.toStdString() << " reads " << v.text.toStdString();
        EXPECT_NEAR(v.number, *expected, 1e-9 * std::max(1.0, std::fabs(*expected))) << what.toStdString();
    }

    // Sums of the plan cube's facts for Fruit (Apple and Pear) in the Actual scenario.
    static std::optional<double> fruitSales(const std::vector<int>& months) {
        return PlanCube::sum([](int m, int i, int s) { return std::optional<double>(PlanCube::sales(m, i, s)); }, months, {0, 1}, {0});
    }
    static std::optional<double> fruitOf(double (*f)(int, int, int), const std::vector<int>& months) {
        return PlanCube::sum([f](int m, int i, int s) { return std::optional<double>(f(m, i, s)); }, months, {0, 1}, {0});
    }
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int m = from; m <= to; ++m) out.push_back(m);
        return out;
    }

    QString folder;
    QString cubePath;
    KSessionRef session;
};

}  // namespace vt::olap::testing
