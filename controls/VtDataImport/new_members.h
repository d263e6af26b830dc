#pragma once
// New members: captions that a report names but the cube lacks, held until the report load
// creates them in the cube.
//
// The pending list (pendingNewMembers(), import_private.h) holds one clsNewDimensionMembers per
// dimension, in the order in which a dimension first received a new member; each holds its
// clsNewMemberDetails in NewMembers. Writers keep NewMembersCount equal to NewMembers.Count(),
// captions and names unique within a dimension, and each record's MemDimension equal to its
// holder's DimensionName. A dimension whose members were all deleted keeps its record (count 0,
// NewMembers read back empty) and its NewMembersRange.
//
//   NewMembersCollection copy = copyNewMembers(pendingNewMembers());   // a copy to work on
//   if (auto d = GetNewMemDetails(list, "Region", "North East")) ... d->MemName ...
//   const QString name = WorkOutMemberName(dimension, caption, working, index);

#include "model/model_types.h"
#include "sheet/fwd.h"

#include <QList>
#include <QString>
#include <memory>

namespace vt::dataimport {

// One member to create.
class clsNewMemberDetails {
public:
    QString MemDimension;
    QString MemName;
    QString MemCaption;  // the report cell's text, untrimmed
    MemberRef MemParentObj;  // the existing member it goes under; nothing for a top member
    MemberRef MemObject;     // carried by copies; nothing sets it
};
using NewMemberRef = std::shared_ptr<clsNewMemberDetails>;

// The ordered records of one dimension.
class NewMembers {
public:
    // Appends a record (keys are never used: records are found by position).
    NewMemberRef Add(const MemberRef& MemObject, const MemberRef& MemParentObj, const QString& MemCaption,
                     const QString& MemName, const QString& MemDimension);
    // 1-based; a position outside 1 to Count raises error 9.
    NewMemberRef Item(int position) const;
    int Count() const { return static_cast<int>(items_.size()); }
    void Remove(int position);
    const QList<NewMemberRef>& items() const { return items_; }

private:
    QList<NewMemberRef> items_;
};

// The new members of one dimension.
class clsNewDimensionMembers {
public:
    QString DimensionName;
    int NewMembersCount = 0;
    sheet::RangeRef NewMembersRange;  // the report cells naming them (and the blanks repeating them)

    // Never nothing: reading while it is nothing makes an empty one.
    const std::shared_ptr<NewMembers>& newMembers();
    void setNewMembers(std::shared_ptr<NewMembers> m) { newMembers_ = std::move(m); }

private:
    std::shared_ptr<NewMembers> newMembers_;
};
using NewDimensionMembersRef = std::shared_ptr<clsNewDimensionMembers>;
using NewMembersCollection = QList<NewDimensionMembersRef>;
using NewMembersListRef = std::shared_ptr<NewMembersCollection>;

// A copy to work on: new records, the same member objects and ranges. Nothing copies as empty.
NewMembersListRef copyNewMembers(const NewMembersListRef& source);

// ----- look-ups into a list (nothing while the list is nothing) -----
// The pending member of that dimension (exact name) whose caption, failing that whose name, is
// aMemCaption; nothing when none is.
NewMemberRef GetNewMemDetails(const NewMembersListRef& list, const QString& aDim, const QString& aMemCaption);
// The pending member of that dimension (exact name) whose caption alone is aMemCaption; nothing
// when none is.
NewMemberRef pendingMemberByCaption(const NewMembersListRef& list, const QString& aDim, const QString& aMemCaption);
// True when some dimension has a pending member.
bool AnyNewMembers(const NewMembersListRef& list);
// True when the dimension (exact name) has a pending member.
bool HasNewMems(const NewMembersListRef& list, const QString& aDim);

// ----- naming and placement -----
// Every character of the old invalid set becomes "_"; the length stays.
QString RemoveBadChars(const QString& aMem);
// The caption cleaned, with 1, 2, ... appended until no pending member of the dimension (the list's
// record at dimInd, 1-based) and no member of any of its hierarchies has that name.
QString WorkOutMemberName(const DimensionRef& aDimension, const QString& aMemCap, const NewMembersListRef& working,
                          int dimInd);
// The parent every new member of the dimension starts under: the first member of the level above
// the lowest of its first hierarchy; nothing with fewer than two levels or an empty level.
MemberRef defaultNewMemberParent(const CubeRef& cube, const DimensionRef& aDimension);
// The dimension record of that exact name, appended when the list has none; its 1-based position
// in dimInd.
NewDimensionMembersRef dimensionRecord(NewMembersCollection& list, const QString& dimension, int& dimInd);

}  // namespace vt::dataimport
