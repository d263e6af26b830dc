#pragma once
// Reads one value of a local cube file, as a user would see it in a pivot table: the measure at a
// product and a region of the tests' cube "Sales". Nothing when the cell is empty.

#include <QString>
#include <optional>

namespace vt::dataimport::test {

std::optional<double> cubeValue(const QString& cubPath, const QString& measure, const QString& product,
                                const QString& region);

}  // namespace vt::dataimport::test
