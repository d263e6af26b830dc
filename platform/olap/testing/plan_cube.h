#pragma once
// The plan cube of the evaluator's tests: Time (Year, Quarter, Month: two years), Product
// (Category, Item), Scenario (Actual, Budget, Variance), stored measures with facts at every month,
// item and scenario but Variance, target measures without facts that the wizard's calculations
// compute, and the facts again as plain numbers, so tests compute expected values on their own.

#include "olap/testing/cube_spec.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vt::olap::testing {

struct PlanCube {
    static constexpr int kMonths = 24;
    static const QStringList kItems;      // Apple, Pear (Fruit), Leek, Kale (Veg)
    static const QStringList kScenarios;  // Actual, Budget (Variance has no facts)

    // Facts: month index 0..23, item index, scenario index.
    static double sales(int month, int item, int scenario) { return 10 + month * 2 + item * 7 + scenario * 3; }
    static std::optional<double> cost(int month, int item, int scenario) {
        if (kItems[item] == QLatin1String("Kale")) return std::nullopt;
        return sales(month, item, scenario) * 0.4;
    }
    static double opening(int month, int item, int scenario) { return 1000 + month + item * 10 + scenario; }
    static double closing(int month, int item, int scenario) { return 2000 + 5 * month + item * 10 + scenario; }

    // Unique names.
    static QString year(int y) { return QStringLiteral("[Time].[%1]").arg(2000 + y); }
    static QString quarter(int y, int q) { return year(y) + QStringLiteral(".[%1Q%2]").arg(2000 + y).arg(q + 1); }
    static QString month(int m) {
        const int y = m / 12, q = (m % 12) / 3;
        return quarter(y, q) + QStringLiteral(".[%1-%2]").arg(2000 + y).arg(m % 12 + 1, 2, 10, QLatin1Char('0'));
    }
    static QString item(int i) { return QStringLiteral("[Product].[%1].[%2]").arg(i < 2 ? "Fruit" : "Veg", kItems[i]); }
    static QString category(int c) { return QStringLiteral("[Product].[%1]").arg(c == 0 ? "Fruit" : "Veg"); }
    static QString scenario(const QString& s) { return QStringLiteral("[Scenario].[%1]").arg(s); }
    static QString measure(const QString& m) { return QStringLiteral("[Measures].[%1]").arg(m); }

    // The months of a time member given as (year, quarter, month) indexes, -1 for "all of it".
    static std::vector<int> months(int y, int q = -1, int m = -1);

    // The sum of a fact function over months x items x scenarios; empty when nothing contributes.
    static std::optional<double> sum(const std::function<std::optional<double>(int, int, int)>& f, const std::vector<int>& months,
                                     const std::vector<int>& items, const std::vector<int>& scenarios);

    // The cube: stored measures, calculated members and the wizard's cell calculations.
    static CubeSpec spec();
};

}  // namespace vt::olap::testing
