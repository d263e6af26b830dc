#pragma once
// A cube described compactly (dimensions with their member rows, measures, facts, calculations),
// written into a fact database laid out as the cube builder lays it out and built through the
// provider's own connection into a cube file. Tests compute their expected values from the same
// rows of facts.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vt::olap::testing {

struct SpecLevel {
    QString name;
    QString type;  // "" or a TYPE keyword: "YEAR", "QUARTER", "MONTH", ...
};

struct SpecMember {
    QString key, name;
};

struct SpecDimension {
    QString name;
    bool time = false;
    std::vector<SpecLevel> levels;
    std::vector<std::vector<SpecMember>> rows;  // one row per leaf: its path from the top, keys and names
};

struct SpecMeasure {
    QString name;
    QString function = QStringLiteral("SUM");
};

struct SpecFact {
    QStringList leaves;  // the leaf key of each dimension
    std::vector<std::optional<double>> values;  // one per measure
};

struct CubeSpec {
    QString name;
    std::vector<SpecDimension> dimensions;
    std::vector<SpecMeasure> measures;
    std::vector<SpecFact> facts;
    QStringList calculatedMembers;  // "Margin=[Measures].[Sales] - [Measures].[Cost]"
    struct CellCalculation {
        QString name, forSet, formula, condition;
    };
    std::vector<CellCalculation> cellCalculations;

    // The CREATE CUBE statement and the INSERT INTO statement the builder gets.
    QString createCube() const;
    QString insertInto() const;
    // Writes the fact database into `folder` (as "<name>.VTF"), points the data source Vantrel at
    // it and builds "<name>.CUB" there through the provider; answers the cube file's path.
    QString build(const QString& folder) const;
};

}  // namespace vt::olap::testing
