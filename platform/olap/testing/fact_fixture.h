#pragma once
// A small fact database laid out as the cube builder lays it out (hierarchy tables, "Fact"), with
// the statements that build a cube from it, for the provider's tests.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vt::olap::testing {

struct FactRow {
    QString product, region, account;
    std::optional<double> amount, units;
};

struct FactFixture {
    QString folder;
    QString database;  // the fact database
    QString cubePath;  // where the cube goes
    std::vector<FactRow> facts;

    // Creates the database in a fresh folder and points the data source Vantrel at it.
    static FactFixture create(const QString& name);

    // Runs SQL in the database (to spoil it for a test).
    void exec(const QString& sql) const;

    static QString createCube();
    static QString insertInto();
    // The builder's connection string for this fixture.
    QString connectionString() const;
};

// The leaves of the fixture's hierarchies below a member given by its key path.
QStringList productLeaves(const QStringList& path);
QStringList regionLeaves(const QStringList& path);
QStringList accountMembers(const QString& key);  // the member and its descendants

}  // namespace vt::olap::testing
