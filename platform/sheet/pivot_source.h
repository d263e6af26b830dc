#pragma once
// The cube behind a pivot cache: opened from the cache's connection and command text for one
// drawing or check and released after it, and the values a table shows. Layer internals.

#include "olap/k_metadata.h"
#include "olap/k_session.h"
#include "runtime/error.h"

#include <QString>
#include <vector>

namespace vt::sheet {

// Opens the cube a cache names: the provider must be the OLAP provider; "Data Source" names a cube
// file or, failing that, a server (then "Location" names the cube when there is no command text);
// "Initial Catalog", when given, must name a catalog of it, and the command text a cube of that
// catalog. Any failure raises 1004 with the reason.
olap::KSessionRef openPivotCube(const QString& connection, int commandType, const QString& commandText);

// For a table already drawn whose cube could not be read: raises 1004 saying the table was not
// refreshed, with the reason. Other failures are left to the caller.
void notRefreshed(const VtError& e);

// The hierarchy a cube field names (its unique name), or nothing.
olap::KHierarchyRef pivotHierarchy(const olap::KSessionRef& session, const QString& uniqueName);

// The value of a cell given by members (at most one per dimension, and a measure) and by sets of
// members (one hierarchy each) whose facts count together, each fact once: a total over the items
// a field shows. A dimension given neither way takes its default member.
struct PivotValue {
    enum Kind { Empty, Number, Text, Error } kind = Empty;
    double number = 0;
    QString text;  // the text, or the error text
};
PivotValue pivotValue(const olap::KSessionRef& session, const std::vector<olap::KMemberRef>& members,
                      const std::vector<std::vector<olap::KMemberRef>>& memberSets = {});

}  // namespace vt::sheet
