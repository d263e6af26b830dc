#pragma once
// The store library's tests: the provider's sales cube built once per test, opened through a new
// KConnection, with small helpers that list what the library answers.

#include "olap/testing/fact_fixture.h"
#include "olap/ado_connection.h"
#include "olap/k_command.h"
#include "olap/k_connection.h"
#include "olap/k_session.h"
#include "runtime/testing/qt_printers.h"
#include "olap/testing/injected_failures.h"

#include <gtest/gtest.h>

namespace vt::olap::testing {

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        olap::clearInjectedFailures();
        fx = FactFixture::create(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        build();
    }
    void TearDown() override { olap::clearInjectedFailures(); }

    // (Re)builds the cube file from the fixture's database.
    void build() const {
        Connection cn;
        cn.Open(fx.connectionString());
        cn.Close();
    }

    KSessionRef openSession() {
        auto cn = std::make_shared<KConnection>();
        cn->openLocalCube(QStringLiteral("MSOLAP.2"), fx.cubePath);
        return cn->catalogs().item(0)->cubes().item(0)->session();
    }

    template <class List>
    static QStringList uniqueNames(const List& list) {
        QStringList out;
        for (const auto& item : list) out << item->uniqueName();
        return out;
    }
    static QStringList uniqueNames(const KMemberSetRef& set) { return uniqueNames(set->members()); }
    static QStringList names(const KMemberSetRef& set) {
        QStringList out;
        for (const auto& m : set->members()) out << m->name();
        return out;
    }

    // The description of the error a call raises ("" when none).
    template <class F>
    static QString errorText(F&& f) {
        try {
            f();
        } catch (const VtError& e) {
            return e.description();
        }
        return QString();
    }

    FactFixture fx;
};

}  // namespace vt::olap::testing
