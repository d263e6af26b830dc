#pragma once
// Shared by the control's sources: where its procedures report a trapped failure, and the texts of
// its refusals.

#include "calculations.h"

#include "runtime/trap.h"

namespace vt::calculations {

// The error path of the control's procedures: the library's report, the host form unloaded.
inline TrapSite site(ClosableOwner* owner) { return TrapSite{deliverable(), "VmCalculationsCtrl.ctl", owner}; }

// Refusals of a finishing routine (titled "Error"), and the question about a formula that cannot
// be read (titled "Warning").
namespace msg {
inline QString noName() { return QStringLiteral("Please enter a name for the calculation."); }
inline QString nameTaken(const QString& name) {
    return QStringLiteral("A calculation named %1 already exists in this cube. Please enter another name.").arg(name);
}
inline QString unwritableName(const QString& name) {
    return QStringLiteral("The name %1 cannot be used: a name cannot hold line breaks, tabs or other control characters.").arg(name);
}
// `why` is the reader's description of the problem, about "It". Asks whether to keep the formula.
inline QString unreadableFormula(int position, const QString& why) {
    return QStringLiteral("The formula cannot be read at position %1. %2.\r\n"
                          "A cube holding it cannot be built until it is corrected.\r\n\r\n"
                          "Do you want to keep the formula as it is?")
        .arg(position)
        .arg(why);
}
inline QString unreadableSet(const QString& dimension, int position, const QString& why) {
    return QStringLiteral("The member set of %1 cannot be read at position %2. %3.").arg(dimension).arg(position).arg(why);
}
inline QString noTimeDimension() { return QStringLiteral("The cube has no time dimension. Please add one before defining this calculation."); }
inline QString noHierarchy(const QString& dimension) {
    return QStringLiteral("The time dimension %1 has no hierarchy.").arg(dimension);
}
inline QString noLevel(const QString& hierarchy) { return QStringLiteral("The hierarchy %1 has no levels.").arg(hierarchy); }
inline QString noMeasure() { return QStringLiteral("Please select the measures of the calculation from their lists."); }
inline QString emptyLevel(const QString& level) {
    return QStringLiteral("The level %1 has no members. Please add its members before defining this calculation.").arg(level);
}
inline QString noMembers() { return QStringLiteral("Please select the two members of the variance from their lists."); }
inline QString dimensionWithoutMembers(const QString& dimension) {
    return QStringLiteral("The dimension %1 has no members to choose from.").arg(dimension);
}
inline QString dimensionWithoutLevels(const QString& dimension) {
    return QStringLiteral("The dimension %1 has no levels to choose from.").arg(dimension);
}
inline QString allMembers() { return QStringLiteral("You must make at least one selection which is not 'All Members'"); }
}  // namespace msg

}  // namespace vt::calculations
