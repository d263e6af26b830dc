#pragma once
// level: one level of a hierarchy (Year, Quarter, Month, ...). The levels of a hierarchy form a
// chain from the top down (parent, childLevel). A level holds the members that sit on it (their
// key "K" + full path, found through the hierarchy's member index), the member property
// definitions of its members (keyed "K" + name) and its attachments, and the settings that become
// the level's options in the built cube.
//
// Create with std::make_shared<vt::level>(); Hierarchy::addLevel links it.

#include "model/documented_item.h"
#include "model/iserialize.h"
#include "model/member_list.h"
#include "model/model_types.h"
#include "runtime/variant.h"

namespace vt {

class level : public Object,
             public ISerialize,
             public DocumentedItem,
             public std::enable_shared_from_this<level> {
public:
    level();
    ~level() override;

    // The class's record in the cube archive, written or read as the archive is saving or restoring.
    void Serialize(CArchive& ar) override;

    QString oType() const { return QStringLiteral("LEVEL"); }
    PropertyRef propertyAt(int Index);
    PropertyRef propertyByName(const QString& propertyName) const;
    PropertyRef propertyByCaption(const QString& propertyCaption) const;
    void addProperty(const PropertyRef& theProperty);
    const QString& customRollup() const { return customRollup_; }
    void setCustomRollup(const QString& v);
    void deleteProperty(const PropertyRef& theProperty);
    int32_t holeDefinition() const { return holeDefinition_; }
    void setHoleDefinition(int32_t v);
    int32_t levelType() const { return levelType_; }
    void setLevelType(int32_t v);
    bool hidden() const { return hidden_; }
    void setHidden(bool v);
    int propertyCount() const { return properties_.count(); }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v);
    bool isNew() const { return isNew_; }
    void setIsNew(bool v);
    const QString& originalName() const { return originalName_; }
    void setOriginalName(const QString& v);
    void removeSingleMember(const MemberRef& theMember);
    void deleteAllMembers();
    void deleteMember(const MemberRef& aMem);
    HierarchyRef Hierarchy() const { return hierarchy_.lock(); }
    void setHierarchy(const HierarchyRef& v);
    bool addMember(const MemberRef& aMember);
    void addSingleMember(const MemberRef& aMember);
    void deleteChild(const MemberRef& whatChild);
    LevelRef childLevel() const { return childLevel_.lock(); }
    void setChildLevel(const LevelRef& child);
    int depth() const;
    int memberCount() const { return members_.count(); }
    MemberRef memberAt(int Index);
    MemberRef memberByName(const QString& memberName) const;
    MemberCollection membersByCaption(const QString& memberCaption) const;
    const MemberList& members() const { return members_; }
    void setMembers(const MemberCollection& v);
    const QString& name() const { return name_; }
    void setName(const QString& v);
    LevelRef parent() const { return parent_.lock(); }
    void setParent(const LevelRef& aParent);
    void getSortOption(int32_t sortOption, QString& sortProperty) const;
    void setSortOption(int32_t sortOption, const QString& sortProperty = QString());
    int32_t sortOption() const { return sortOption_; }
    int32_t levelOptions() const { return levelOptions_; }
    void setLevelOptions(int32_t v);
    int32_t rootValue() const { return rootValue_; }
    void setRootValue(int32_t v);
    const QString& defaultMemberDescription() const { return defaultMemberDescription_; }
    void setDefaultMemberDescription(const QString& v);
    const QString& defaultMemberLogo() const { return defaultMemberLogo_; }
    void setDefaultMemberLogo(const QString& v);

    // Fields kept with the level that have no property of their own.
    const QString& sortProperty() const { return sortProperty_; }
    PropertyCollection& properties() { return properties_; }

    // Inside the model library.
    // Stores the level above without touching any other level (the childLevel setter of that level).
    void forceParent(const LevelRef& aParent);
    // Clears the level above without touching any other level.
    void clearParent();
    // Appends every descendant of theMem to dlist, each child followed by its own descendants.
    void getDescendants(const MemberRef& theMem, MemberCollection& dlist);
    // The name of the hierarchy when the archive last read this level's members (the tag the
    // reader gives each member it hangs under a parent is made of it).
    const QString& loadedHierarchyName() const { return loadedHierarchyName_; }

private:
    friend class Member;
    friend class vt::Hierarchy;
    friend class MemberRecord;
    // Puts a member at the end of the member list; it must sit on no other level.
    void list(const MemberRef& m);
    // Takes a member off the member list. With keepLevel the member still names this level as its
    // level afterwards (a reference that does not keep the level alive); otherwise it has none.
    void unlist(Member* m, bool keepLevel);

    std::weak_ptr<level> parent_;
    QString name_;
    std::weak_ptr<level> childLevel_;
    MemberList members_;
    QString loadedHierarchyName_;
    std::weak_ptr<vt::Hierarchy> hierarchy_;
    bool isNew_ = false;
    QString originalName_;
    bool readOnly_ = false;
    bool hidden_ = false;
    int32_t levelType_ = LEVEL_TYPE_NONE;
    int32_t levelOptions_ = 0;
    int32_t sortOption_ = SORTBYNONE;
    QString sortProperty_;
    int32_t holeDefinition_ = PARENT_NAME;
    int32_t rootValue_ = ROOT_IF_PARENT_IS_BLANK;
    PropertyCollection properties_;
    QString customRollup_;
    QString defaultMemberLogo_;
    QString defaultMemberDescription_;
};

}  // namespace vt
