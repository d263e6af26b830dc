#pragma once
// Test machinery of the database layer (the test-only library platform_dao_testing): failures
// injected by operation name at the points the operations pass (runtime/passing_points.h), and a
// plain dump of a table's schema and rows.

#include "runtime/variant.h"

#include <QString>
#include <optional>
#include <vector>

namespace vt::dao::testhooks {

// The next `times` calls of the operation fail with the error number. Operations:
// "CreateDatabase", "OpenDatabase", "Update", "Delete" (a recordset's row), "TableDefs.Delete".
void injectFailure(const QString& operation, int number, int times = 1);
void clearInjectedFailures();
// The number of the failure pending for the operation, taken off the list; for layers that raise
// their own errors (the application store names its operations "applicationStore.<operation>").
std::optional<int> takeInjectedFailure(const QString& operation);

struct FieldSchema {
    QString name;
    int type = 10;
    int size = 0;
    bool allowZeroLength = false;
    bool operator==(const FieldSchema&) const = default;
};

struct TableDump {
    std::vector<FieldSchema> fields;
    std::vector<std::vector<Variant>> rows;  // in insertion order
};

// Reads a table through a connection of its own; 3024 / 3265 when the file or table is missing.
TableDump dumpTable(const QString& databasePath, const QString& table);
// The user tables of a database in creation order.
std::vector<QString> tableNames(const QString& databasePath);

}  // namespace vt::dao::testhooks
