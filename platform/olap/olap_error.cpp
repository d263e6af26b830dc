/*
 * Tests by number alone whether an error ends a whole read, and raises the layer's errors, both
 * raiseOlap forms adding the olapErrorSource text.
 */
#include "olap/olap_error.h"

namespace vt::olap {

QString olapErrorSource() { return QStringLiteral("OLAP provider"); }

bool stopsTheRead(const VtError& e) {
    return e.number() == err::UserInterrupt || e.number() == kErrTimeout || e.number() == kErrUnreachable;
}

void raiseOlap(const QString& description) { raiseError(kErrFailure, description, olapErrorSource()); }

void raiseOlap(int32_t number, const QString& description) { raiseError(number, description, olapErrorSource()); }

}  // namespace vt::olap
