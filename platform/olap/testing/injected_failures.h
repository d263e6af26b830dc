#pragma once
// Test machinery of the OLAP provider (the test-only library platform_olap_testing): a failure
// raised instead of the next call of an operation, at the point it passes (k_connection.h names
// them: "connect", "openLocalCube", "catalogs", "Open", "BeginTrans", "CommitTrans", "Execute",
// "Cellset.Open", "Value").

#include <QString>
#include <cstdint>

namespace vt::olap {

void injectFailure(const QString& operation, int32_t number, const QString& description);
void clearInjectedFailures();

}  // namespace vt::olap
