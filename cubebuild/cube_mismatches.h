#pragma once
// cubeMismatches: what a check of a cube details file found missing in the live cube, by kind, in
// the order the metadata store reported it (duplicates kept). `hierarchies` is filled by no report;
// it is counted and shown like the others.

#include "runtime/collection.h"
#include "runtime/variant.h"

namespace vt {

using TextList = BasicCollection<QString>;

class cubeMismatches : public Object {
public:
    TextList& members() { return members_; }
    const TextList& members() const { return members_; }
    void setMembers(TextList v) { members_ = std::move(v); }
    TextList& dimensions() { return dimensions_; }
    const TextList& dimensions() const { return dimensions_; }
    void setDimensions(TextList v) { dimensions_ = std::move(v); }
    TextList& levels() { return levels_; }
    const TextList& levels() const { return levels_; }
    void setLevels(TextList v) { levels_ = std::move(v); }
    TextList& hierarchies() { return hierarchies_; }
    const TextList& hierarchies() const { return hierarchies_; }
    void setHierarchies(TextList v) { hierarchies_ = std::move(v); }
    TextList& others() { return others_; }
    const TextList& others() const { return others_; }
    void setOthers(TextList v) { others_ = std::move(v); }

    // True when the five lists together hold at least one entry.
    bool anyErrors() const;

private:
    TextList members_, dimensions_, levels_, hierarchies_, others_;
};

using CubeMismatchesRef = std::shared_ptr<cubeMismatches>;

}  // namespace vt
