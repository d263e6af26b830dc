#pragma once
// What a deliverable's last trapped error says, "<procedure>: <description>" (empty when none was
// trapped): the message of a test that finds more traps than it expected.

#include "runtime/deliverable.h"

#include <string>

namespace vt::testkit {

inline std::string lastTrapText(const DeliverableContext& d) {
    return d.lastTrap() ? (d.lastTrap()->procedure + QStringLiteral(": ") + d.lastTrap()->description).toStdString() : std::string();
}

}  // namespace vt::testkit
