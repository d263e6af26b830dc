// What the data entry sheet tells a person when its cube cannot be read or written.

#include "addin/data_entry_private.h"
#include "olap/k_session.h"
#include "olap/olap_error.h"
#include "olap/writeback_store.h"
#include "runtime/trap.h"

namespace vt::vtmain::detail {

namespace {

const QString kWritebackMessage = QStringLiteral(
    "The writeback table for this cube does not exist or is invalid.  Please rectify this by checking the cube's writeback "
    "options");
const QString kRecursionMessage = QStringLiteral(
    "Infinate recursion has been detected in a calculated member, this cube cannot be used for data entry");

bool isRecursion(const VtError& e) { return static_cast<uint32_t>(e.number()) == 0x80040E21u; }

}  // namespace

bool keepsFigures(const VtError& e) {
    return dataEntry().serverCube &&
           (e.number() == olap::kErrUnreachable || e.number() == olap::kErrTimeout || e.number() == olap::kErrNoAccess);
}

QString cubeFailureText(const VtError& e, bool recursionMatters) {
    if (recursionMatters && isRecursion(e)) return kRecursionMessage;
    const DataEntryState& de = dataEntry();
    if (!de.serverCube) return kWritebackMessage;
    // A server's failures are said as the server layer words them (a server away, a right
    // lacking, the cube published again); the writeback table's own text only when it is missing.
    QString cube;
    ignoreErrors([&] { cube = de.theSession->cube()->name(); });
    if (e.description() == olap::writebackTableError(cube)) return kWritebackMessage;
    return e.description();
}

QString figuresKeptText(const VtError& e) { return figuresKeptText(e.description()); }

QString figuresKeptText(const QString& reason) {
    return reason + kCrLf + kCrLf +
           QStringLiteral("The figures you typed are kept on this sheet and in its list of changes: your next commit writes them to "
                          "the cube.");
}

}  // namespace vt::vtmain::detail
