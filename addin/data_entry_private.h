#pragma once
// What the data entry modules share among themselves: their message boxes (system modal, brought
// to the foreground), the CR LF of their texts and the OLAP objects' small look-ups.

#include "addin/data_entry.h"
#include "common/global.h"
#include "model/member.h"
#include "ui/msgbox.h"

#include <QHash>

namespace vt::vtmain {
using common::fileExists;
}

namespace vt::vtmain::detail {

inline const QString kCrLf = QStringLiteral("\r\n");
inline const char* const kDataEntryModule = "dataEntry.bas";

// A message box of the data entry support.
inline int deMessage(const QString& text, int buttons, const QString& title) {
    return ui::MsgBox(text, buttons + ui::vbSystemModal + ui::vbMsgBoxSetForeground, title);
}

// True for a member the library reports as calculated (types 4 and 257).
inline bool isCalculatedType(int memberType) { return memberType == 4 || memberType == 257; }

// True when a background member makes the slice read-only: a parent, or a calculated measure.
bool makesSliceReadOnly(const olap::KMemberRef& member);

// The first cube-model member with a member's caption (nothing when none, or without a local
// cube's model), remembered for one drawing or edit: the model's look-up goes through every member.
class ModelMembers {
public:
    MemberRef of(const olap::KMemberRef& m) {
        const DataEntryState& de = dataEntry();
        if (!de.theCube) return nullptr;
        const QString caption = m->caption();
        auto it = known_.constFind(caption);
        if (it == known_.constEnd()) {
            MemberCollection found = de.theCube->memberByCaption(caption);
            it = known_.insert(caption, found.count() > 0 ? found.item(1) : nullptr);
        }
        return *it;
    }

private:
    QHash<QString, MemberRef> known_;
};

// The worksheet behind a sheet reference (nullptr for a chart or nothing).
sheet::WorksheetRef asWorksheet(const sheet::SheetRef& sheet);

}  // namespace vt::vtmain::detail
