#pragma once
// The archive record of Member, written and read field by field straight through the archive's
// buffer: the texts a member leaves empty make nothing, a parent's full path is written from the
// tree and looked up in the hierarchy's member index as read, without a string made for it. For
// the model's sources only.

#include "model/archive.h"
#include "model/model_private.h"

#include <QVarLengthArray>

#include <QString>

#include <cstdint>
#include <vector>

namespace vt {

// Where a member is read: the level whose record holds it, that level's hierarchy and dimension,
// and the level above it. `reading` marks a member new to the model, which sits on no list until
// its level files it after its record.
struct MemberPlace {
    vt::level* level = nullptr;
    LevelRef levelRef;
    Hierarchy* hierarchy = nullptr;
    DimensionRef dimension;
    const vt::level* levelAbove = nullptr;  // null when the level above is of another hierarchy
    bool reading = false;
    // The parent found for the last path read: members of one parent often follow each other.
    mutable QVarLengthArray<QChar, 128> lastParentPath;
    mutable Member* lastParent = nullptr;
};

// Writes the full paths of members' parents, remembering the hierarchy name of the last level met
// and the record written for each parent, which its other children write again as it is (children
// of one parent need not follow each other on their level).
class ParentPaths {
public:
    void write(CArchive& ar, const Member* parent);

private:
    // Where a parent's record lies in records_.
    struct Kept {
        const Member* parent = nullptr;  // null: a free slot
        uint32_t at = 0, length = 0;
    };
    const Kept* find(const Member* parent) const;
    void keep(const Member* parent, size_t at, size_t length);

    const vt::level* level_ = nullptr;
    QString prefix_;  // "[hierarchy]." of that level, or nothing
    const Member* lastParent_ = nullptr;
    const Kept* last_ = nullptr;
    std::vector<Kept> slots_;  // open addressing by the parent; a power of two of them, or none
    size_t keptCount_ = 0;
    std::vector<char> records_;
};

class MemberRecord {
public:
    // The member's fields, after its object record.
    static void write(CArchive& ar, const Member& m, ParentPaths& parents);
    static void read(CArchive& ar, Member& m, const MemberPlace& place);
    // The place of a member that is read on its own (its current level and dimension).
    static MemberPlace placeOf(const Member& m);

private:
    static void linkParent(Member& m, Member* found, const MemberPlace& place);
};

}  // namespace vt
