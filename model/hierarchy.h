#pragma once
// Hierarchy: one hierarchy of a dimension. It owns the chain of levels (top level first, keyed
// "K" + name) and the index of all its members, keyed "K" + the member's full path, beside the
// per-level member lists and the members' child lists. Members are found by full path here,
// deleted with their descendants, and re-keyed when names change.
//
// Create with std::make_shared<vt::Hierarchy>(); Dimension::addHierarchy links it.

#include "model/documented_item.h"
#include "model/iserialize.h"
#include "model/model_types.h"
#include "runtime/variant.h"

#include <optional>
#include <vector>

namespace vt {

class Hierarchy : public Object,
                 public ISerialize,
                 public DocumentedItem,
                 public std::enable_shared_from_this<Hierarchy> {
public:
    Hierarchy();
    ~Hierarchy() override;

    // The class's record in the cube archive, written or read as the archive is saving or restoring.
    void Serialize(CArchive& ar) override;

    MemberRef memberBySmallName(const QString& memberName) const;
    LevelRef orphanLevelAt(int Index);
    int orphanLevelCount();
    QString oType() const { return QStringLiteral("HIERARCHY"); }
    bool hidden() const { return hidden_; }
    void setHidden(bool v);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v);
    MemberRef memberByName(const QString& memberName) const;
    void clearAllMembers();
    void deleteMember(const MemberRef& aMem);
    void getDescendants(const MemberRef& theMem, MemberCollection& dlist);
    MemberRef memberAt(int Index);
    int memberCount() const { return members_.count(); }
    MemberCollection& members() { return members_; }
    void deleteLevel(const LevelRef& aLevel);
    DimensionRef Dimension() const { return dimension_.lock(); }
    void setDimension(const DimensionRef& v);
    bool addLevel(const LevelRef& aLevel);
    LevelRef levelAt(int Index);
    LevelRef levelByName(const QString& levelName) const;
    int levelCount() const { return levels_.count(); }
    LevelCollection& levels() { return levels_; }
    const QString& name() const { return name_; }
    void setName(const QString& v);
    const QString& defaultLevelDescription() const { return defaultLevelDescription_; }
    void setDefaultLevelDescription(const QString& v);
    const QString& defaultLevelLogo() const { return defaultLevelLogo_; }
    void setDefaultLevelLogo(const QString& v);
    MemberCollection membersByCaption(const QString& memberCaption) const;


    // Inside the model library.
    // Files a member under its full path; false when that path is taken.
    bool addMember(const MemberRef& aMember);
    // Files the member held under oldPath under newPath at the same position (a member's name
    // setter calls it for the member and every member below it).
    void renameMember(const QString& oldPath, const QString& newPath);
    // Re-keys a level before it stores its new name; refuses (error 457, nothing changed) a name
    // another level has.
    void renameLevel(const QString& oldName, const QString& newName);
    // Takes a member out of the member index only.
    void removeMemberOnly(const MemberRef& aMember);

private:
    friend class Member;
    friend class vt::level;
    // Deletes aMem and every member below it from their levels, their parents' child lists and
    // this hierarchy, and the cube's calculated cells that belong to any of them.
    void doDeleteMember(const MemberRef& aMem);
    // addMember with the member's key already known.
    bool fileMember(const MemberRef& aMember, const QString& key);

    MemberCollection members_;
    QString name_;
    LevelCollection levels_;
    std::weak_ptr<vt::Dimension> dimension_;
    bool readOnly_ = false;
    bool hidden_ = false;
    QString defaultLevelLogo_;
    QString defaultLevelDescription_;
    std::optional<std::vector<LevelRef>> orphans_;
};

}  // namespace vt
