#pragma once
// MemberList: the members of a level, of a hierarchy or below a member, in their order. It holds
// each member once and keeps no keys of its own: a member's key, "K" followed by its full path, is
// always its current path, and look-ups by path go through the hierarchy's member index
// (member_index.h). Callers read it as they read a collection: count, item and keyAt by 1-based
// position, iteration, or a keyed MemberCollection copy.
//
//   for (const MemberRef& m : aLevel->members()) ...
//   MemberRef second = aMember->childList().item(2);

#include "model/model_types.h"

#include <vector>

namespace vt {

class MemberList {
public:
    using const_iterator = std::vector<MemberRef>::const_iterator;

    int count() const { return static_cast<int>(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    // The member at a 1-based position; error 9 outside 1 to count.
    const MemberRef& item(int position) const;
    // "K" followed by the full path of the member at that position.
    QString keyAt(int position) const;
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    // A collection of the same members, in order, each keyed "K" followed by its full path.
    operator MemberCollection() const;  // NOLINT: reads like the collection it used to be

    // Inside the model library.
    std::vector<MemberRef>& entries() { return entries_; }
    const std::vector<MemberRef>& entries() const { return entries_; }
    // The 0-based place of a member, or -1.
    int find(const Member* m) const;
    // Takes a member out; false when it is not listed.
    bool remove(const Member* m);

private:
    std::vector<MemberRef> entries_;
};

}  // namespace vt
