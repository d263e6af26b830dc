/*
 * Serves a vector of member references by 1-based position and searches it by pointer, building
 * path keys afresh on each request.
 */
#include "model/member_list.h"

#include "model/member.h"
#include "runtime/error.h"

#include <algorithm>

namespace vt {

const MemberRef& MemberList::item(int position) const {
    if (position < 1 || position > count()) raiseError(err::SubscriptOutOfRange);
    // Position 1 is entries_[0]; unchecked, 0 would wrap to the largest size_t.
    return entries_[static_cast<size_t>(position - 1)];
}

QString MemberList::keyAt(int position) const { return QStringLiteral("K") + item(position)->fullPathI(); }

MemberList::operator MemberCollection() const {
    MemberCollection keyed;
    for (const MemberRef& m : entries_) keyed.add(m, QStringLiteral("K") + m->fullPathI());
    return keyed;
}

int MemberList::find(const Member* m) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].get() == m) return static_cast<int>(i);
    return -1;
}

bool MemberList::remove(const Member* m) {
    const int at = find(m);
    if (at < 0) return false;
    // Later members move down one place, and the list's reference is released, so m may dangle
    // unless another holder remains.
    entries_.erase(entries_.begin() + at);
    return true;
}

}  // namespace vt
