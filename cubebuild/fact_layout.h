#pragma once
// What the fact database's layout takes from the model.

#include "dao/dao.h"
#include "model/cube.h"

#include <vector>

namespace vt::makecub {

// The measures: the members of the first level of the measures dimension's first hierarchy, in
// order (none without a measures dimension of that shape).
std::vector<MemberRef> measureMembers(const CubeRef& cube);
// The stored measures (those without a command expression), which have a column in "Fact".
std::vector<MemberRef> storedMeasures(const CubeRef& cube);

// Appends a field to a table of the fact database; a name the database refuses ends the step with
// a message that names the table and the field (BuildRefusal).
void appendFactField(const dao::TableDefPtr& table, const QString& name, int type);
// Creates the table "Fact" with the fields of the model's layout.
void appendFactTable(dao::Database& db, const CubeRef& cube);

}  // namespace vt::makecub
