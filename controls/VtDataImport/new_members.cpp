/*
 * Keeps member records grouped by dimension, and works out the name and parent a new one starts
 * with. dimensionRecord finds or appends a dimension's holder and gives its 1-based position,
 * which WorkOutMemberName uses to compare a candidate with the records already there. The look-ups
 * go by NewMembersCount, while copying and naming walk the whole list, so code that adds or
 * removes a record must set that count as well.
 */
#include "new_members.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/error.h"

namespace vt::dataimport {

// Appends without looking for duplicates and leaves the holder's NewMembersCount alone. The
// returned pointer shares the stored record, so changes made through it show in the list.
NewMemberRef NewMembers::Add(const MemberRef& MemObject, const MemberRef& MemParentObj, const QString& MemCaption,
                             const QString& MemName, const QString& MemDimension) {
    auto d = std::make_shared<clsNewMemberDetails>();
    d->MemObject = MemObject;
    d->MemParentObj = MemParentObj;
    d->MemCaption = MemCaption;
    d->MemName = MemName;
    d->MemDimension = MemDimension;
    items_.push_back(d);
    return d;
}

NewMemberRef NewMembers::Item(int position) const {
    if (position < 1 || position > Count()) raiseError(err::SubscriptOutOfRange);
    return items_.at(position - 1);
}

// Later records move down one position, so a loop that removes by position has to run from the end
// or stay at the same index.
void NewMembers::Remove(int position) {
    if (position < 1 || position > Count()) raiseError(err::SubscriptOutOfRange);
    items_.removeAt(position - 1);
}

const std::shared_ptr<NewMembers>& clsNewDimensionMembers::newMembers() {
    if (!newMembers_) newMembers_ = std::make_shared<NewMembers>();
    return newMembers_;
}

NewMembersListRef copyNewMembers(const NewMembersListRef& source) {
    auto copy = std::make_shared<NewMembersCollection>();
    if (!source) return copy;
    for (const NewDimensionMembersRef& from : *source) {
        auto to = std::make_shared<clsNewDimensionMembers>();
        to->DimensionName = from->DimensionName;
        to->NewMembersCount = from->NewMembersCount;
        to->NewMembersRange = from->NewMembersRange;
        // Each record is built anew, so editing or removing one in the copy leaves the source list
        // as it was.
        for (const NewMemberRef& m : from->newMembers()->items())
            to->newMembers()->Add(m->MemObject, m->MemParentObj, m->MemCaption, m->MemName, m->MemDimension);
        copy->push_back(to);
    }
    return copy;
}

namespace {

NewDimensionMembersRef findDimension(const NewMembersListRef& list, const QString& aDim) {
    if (!list) return nullptr;
    for (const NewDimensionMembersRef& d : *list)
        if (d && d->DimensionName == aDim) return d;
    return nullptr;
}

// The records at positions 1 to NewMembersCount, the range the writers keep.
QList<NewMemberRef> counted(const NewDimensionMembersRef& d) {
    // The smaller of count and size wins: a count of 2 over three records gives the first two, and
    // a count of 5 over three gives all three.
    const QList<NewMemberRef>& all = d->newMembers()->items();
    return all.mid(0, std::min<qsizetype>(d->NewMembersCount, all.size()));
}

}  // namespace

NewMemberRef GetNewMemDetails(const NewMembersListRef& list, const QString& aDim, const QString& aMemCaption) {
    const NewDimensionMembersRef d = findDimension(list, aDim);
    if (!d) return nullptr;
    const QList<NewMemberRef> members = counted(d);
    // Captions are tried on every record before any name. With "A.B" named "A_B" and a later
    // caption "A_B" named "A_B1", a search for "A_B" gives the second record.
    for (const NewMemberRef& m : members)
        if (m->MemCaption == aMemCaption) return m;
    for (const NewMemberRef& m : members)
        if (m->MemName == aMemCaption) return m;
    return nullptr;
}

NewMemberRef pendingMemberByCaption(const NewMembersListRef& list, const QString& aDim, const QString& aMemCaption) {
    const NewDimensionMembersRef d = findDimension(list, aDim);
    if (!d) return nullptr;
    for (const NewMemberRef& m : counted(d))
        if (m->MemCaption == aMemCaption) return m;
    return nullptr;
}

bool AnyNewMembers(const NewMembersListRef& list) {
    if (!list) return false;
    for (const NewDimensionMembersRef& d : *list)
        if (d && d->NewMembersCount > 0) return true;
    return false;
}

bool HasNewMems(const NewMembersListRef& list, const QString& aDim) {
    const NewDimensionMembersRef d = findDimension(list, aDim);
    return d && d->NewMembersCount > 0;
}

QString RemoveBadChars(const QString& aMem) {
    static const QString bad = QStringLiteral(".,;'`:\\/*|\u00a3?&%$!-+=()[]{}\"");
    QString out = aMem;
    // One character replaces one character and spaces stay: "U.S. (East)" becomes "U_S_ _East_".
    for (QChar& c : out)
        if (bad.contains(c)) c = QLatin1Char('_');
    return out;
}

QString WorkOutMemberName(const DimensionRef& aDimension, const QString& aMemCap, const NewMembersListRef& working,
                          int dimInd) {
    const QString base = RemoveBadChars(aMemCap);
    NewDimensionMembersRef record;
    // Without a list, or with dimInd outside it, only the dimension's own members are checked.
    if (working && dimInd >= 1 && dimInd <= working->size()) record = working->at(dimInd - 1);
    // If "North_East" and "North_East1" are taken, "North-East" is tried as "North_East",
    // "North_East1" and then "North_East2", which is returned.
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? base : base + QString::number(n);
        bool taken = false;
        if (record)
            for (const NewMemberRef& m : record->newMembers()->items())
                if (m->MemName == candidate) taken = true;
        for (int h = 1; !taken && aDimension && h <= aDimension->hierarchyCount(); ++h)
            if (aDimension->hierarchyAt(h)->memberBySmallName(candidate)) taken = true;
        if (!taken) return candidate;
    }
}

MemberRef defaultNewMemberParent(const CubeRef& cube, const DimensionRef& aDimension) {
    if (!aDimension || aDimension->hierarchyCount() < 1) return nullptr;
    const HierarchyRef h = aDimension->hierarchyAt(1);
    if (h->levelCount() < 2) return nullptr;
    // Levels count from 1, so with three levels this is level 2 and the new member lands on the
    // lowest, level 3.
    const LevelRef above = h->levelAt(h->levelCount() - 1);
    if (above->memberCount() < 1) return nullptr;
    const MemberRef first = above->memberAt(1);
    return cube ? cube->memberByName(first->fullPathI()) : first;
}

NewDimensionMembersRef dimensionRecord(NewMembersCollection& list, const QString& dimension, int& dimInd) {
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i)->DimensionName == dimension) {
            dimInd = i + 1;
            return list.at(i);
        }
    // The new holder goes at the end, so positions handed out earlier stay valid. Its count is 0,
    // so AnyNewMembers ignores it until a writer raises the count.
    auto d = std::make_shared<clsNewDimensionMembers>();
    d->DimensionName = dimension;
    list.push_back(d);
    dimInd = static_cast<int>(list.size());
    return d;
}

}  // namespace vt::dataimport
