#pragma once
// The PostgreSQL server of the tests: the build's throwaway cluster (scripts/pg-cluster, started by
// the pg_cluster fixture of ctest), and a catalog name of the running test's own, so tests that
// run side by side do not meet.

#include <QString>
#include <gtest/gtest.h>

namespace vt::olap::testing {

inline QString testServer() { return QStringLiteral(VT_TEST_PG_SERVER); }

inline QString testCatalog(const QString& prefix = QStringLiteral("Cat")) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return prefix + QLatin1Char(' ') + QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
           QString::fromLatin1(info->name());
}

}  // namespace vt::olap::testing
