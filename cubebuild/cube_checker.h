#pragma once
// cubeChecker: saves the metadata an OLAP command or a whole cube depends on into a cube details
// file (XML, root "TheStore", first child "Command" or "Cube", then the metadata store's content),
// and checks a live session against such a file, collecting what the session no longer has.
//
//   vt::cubeChecker checker;
//   checker.saveCommandDetails(command, "/apps/Workbooks/Q1.details");
//   vt::StoreEventsRef errors;
//   if (!checker.checkDetails(session, "/apps/Workbooks/Q1.details", errors))
//       for (int i = 1; i <= errors->mismatches()->members().count(); ++i) ... members().item(i) ...
//
// Every operation but showErrors shows the hourglass while it runs. Unexpected failures take the
// deliverable's error trap and the operation answers False; a details file that cannot be read is
// told to the user in a message and the check answers False.

#include "cubebuild/store_events.h"
#include "olap/k_command.h"
#include "olap/k_session.h"
#include "runtime/deliverable.h"

namespace vt {

namespace cubechecker {
DeliverableContext& deliverable();
}

class cubeChecker : public Object {
public:
    bool checkSessionDetails(const olap::KSessionRef& aSession, const QString& filename, StoreEventsRef& errors);
    bool checkDetails(const olap::KSessionRef& aSession, const QString& filename, StoreEventsRef& errors);
    void saveCommandDetails(const olap::KCommandRef& aCommand, const QString& filename);
    void saveSessionDetails(const olap::KSessionRef& aSession, const QString& filename);
    // "Cube mismatches " and, for each list that has entries, a line with its heading and entries.
    void showErrors(const StoreEventsRef& errors);

    // The text showErrors shows.
    static QString mismatchText(const cubeMismatches& m);
};

}  // namespace vt
