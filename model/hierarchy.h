#pragma once
// Hierarchy: one hierarchy of a dimension. It owns the chain of levels (top level first, keyed
// "K" + name), the list of all its members in the order they were added, and the member index
// (member_index.h) that finds each of them by its full path, "K" + the path being its key. Members
// are found by full path here, deleted with their descendants, and re-filed when names change.
//
// Create with std::make_shared<vt::Hierarchy>(); Dimension::addHierarchy links it.

#include "model/documented_item.h"
#include "model/iserialize.h"
#include "model/member_index.h"
#include "model/member_list.h"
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
    const MemberList& members() const { return members_; }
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
    // Re-keys a level before it stores its new name; refuses (error 457, nothing changed) a name
    // another level has.
    void renameLevel(const QString& oldName, const QString& newName);
    // Takes a member out of the member index only.
    void removeMemberOnly(const MemberRef& aMember);
    // The member whose full path is the text (without regard to case), or null; no reference is
    // taken.
    Member* findPath(const QChar* text, qsizetype n) const;
    Member* findPath(QStringView text) const { return findPath(text.data(), text.size()); }
    // The member whose path below this hierarchy is the text, "[top].[...].[name]", or null.
    Member* findBelow(const QChar* text, qsizetype n) const;
    // The member other than `m` filed under the path `m` has in this hierarchy (whose hash is
    // `hash`), or null.
    Member* holderOfPath(const Member* m, uint64_t hash) const;
    // The member filed as a child of `parent` named `name` (without regard to case), or null.
    Member* childNamed(const Member* parent, const QString& name) const;
    // Room in the member list and index for `count` members more.
    void reserveMembers(int count);

private:
    friend class Member;
    friend class vt::level;
    // Deletes aMem and every member below it from their levels, their parents' child lists and
    // this hierarchy, and the cube's calculated cells that belong to any of them.
    void doDeleteMember(const MemberRef& aMem);
    // The same for several members at once, in one pass over the lists.
    void deleteMembers(std::vector<MemberRef> tops);
    // Files a member whose path hash is `hash`, at the end of the member list.
    void file(const MemberRef& m, uint64_t hash);
    // The same unless another member has that path: that member is answered, and nothing filed.
    Member* fileUnlessTaken(const MemberRef& m, uint64_t hash);
    // Takes a member out of the member list and the index; nothing when it is not filed here.
    void unfile(Member* m);
    // Files a member already in the list under its new path hash.
    void refile(Member* m, uint64_t hash);

    MemberList members_;
    model::MemberIndex index_;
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
