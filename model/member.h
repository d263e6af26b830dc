#pragma once
// Member: one node of a dimension's member tree. It knows its parent, its children, the level it
// sits on and its dimension, and carries a caption, its values of the level's member properties,
// documentation texts, attachments, the settings of a measure and the formula of a calculated
// member.
//
// Its full path fullPathI, "[hierarchy].[ancestor]...[name]", is its identity: the key under which
// its level, its hierarchy and its parent file it. The hierarchy keeps one index of its members
// (member_index.h); the level's list and the parent's child list hold the member without keys of
// their own, so renaming a member or moving it to another parent re-files it and every member
// below it in that one index.
//
// Create with std::make_shared<vt::Member>(); a member is placed with level::addMember or by
// giving it a parent (setParent), which puts it on the level below the parent's.
//
// A member is kept small, for dimensions of millions of members: the settings and texts most
// members leave as they are, the documentation, the property values and the links of a member
// taken out of its tree are kept apart and made only for the members that have them.

#include "model/iserialize.h"
#include "model/member_list.h"
#include "model/model_types.h"
#include "model/records.h"
#include "runtime/variant.h"

#include <memory>
#include <vector>

namespace vt {

class Member : public Object, public ISerialize, public std::enable_shared_from_this<Member> {
public:
    Member();
    ~Member() override;
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;

    // The class's record in the cube archive, written or read as the archive is saving or restoring.
    void Serialize(CArchive& ar) override;

    bool inExcelReport() const { return inExcelReport_; }
    void setInExcelReport(bool v) { inExcelReport_ = v; }
    bool selected() const { return selected_; }
    void setSelected(bool v) { selected_ = v; }
    const QString& nameBeforeRename() const;
    void setNameBeforeRename(const QString& v);
    QString tag() const;
    void setTag(const QString& v);
    const MemberList& childList() const;
    void setChildList(const MemberCollection& v);
    void deletePropertyValue(const QString& propertyName);
    QString fullPathI() const;
    QString fullPath();
    QString fullCaption();
    QString getPropertyValue(const QString& propertyName) const;
    int32_t order() const { return order_; }
    void setOrder(int32_t v);
    QString oType() const { return QStringLiteral("MEMBER"); }
    const QString& format() const;
    void setFormat(const QString& v);
    bool hidden() const { return hidden_; }
    void setHidden(bool v);
    int32_t measureFunction() const;
    void setMeasureFunction(int32_t v);
    int32_t measureNumericType() const;
    void setMeasureNumericType(int32_t v);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v);
    MemberRef childAt(int Index);
    MemberRef childByCaption(const QString& aCaption) const;
    int childCount() const { return node_ ? node_->children.count() : 0; }
    const MemberList& children() const { return childList(); }
    DimensionRef Dimension() const;
    void setDimension(const DimensionRef& v);
    bool expanded() const { return expanded_; }
    void setExpanded(bool v);
    LevelRef level() const;
    void setLevel(const LevelRef& v);
    const QString& name() const { return name_; }
    void setName(const QString& v);
    MemberRef parent() const;
    void setParent(const MemberRef& aParent);
    void setPropertyValue(const QString& propertyName, const QString& propertyValue);
    void setSiblingPosition(int32_t position);
    void removeFromList(MemberCollection& aList, const QString& aPath);
    int32_t siblingPosition() const;
    const QString& commandExpression() const;
    void setCommandExpression(const QString& v);
    const QString& commandExpressionDefinition() const;
    void setCommandExpressionDefinition(const QString& v);
    // The caption, or the name when no caption is stored.
    QString caption() const { return caption_.isEmpty() ? name_ : caption_; }
    void setCaption(const QString& v);
    QString olapName();

    // Documentation: a guide line, a description, a logo and attached files (1-based positions).
    const QString& guideLine() const;
    void setGuideLine(const QString& v);
    const QString& description() const;
    void setDescription(const QString& v);
    const QString& logo() const;
    void setLogo(const QString& v);
    void addAttachment(const QString& FileName);
    void deleteAttachment(const QString& attachmentName);
    QString attachmentAt(int Index);
    int attachmentCount() const;
    TextCollection& attachments();

    // Fields kept with the member that have no property of their own.
    const QString& storedCaption() const { return caption_; }
    MemberPropertyCollection& propertyValues();

    // Inside the model library.
    // Takes a child into the child list under the path it has below this member. A child of the
    // same name already listed: error 457, nothing changed.
    void AddChild(const MemberRef& child);
    // Takes a child out of the child list; nothing when it is not listed.
    void deleteChild(const MemberRef& whatChild);
    // Members from this one up to its top member, this one included.
    int realDepth() const;
    // Puts the member on the level of thehierarchy that matches its depth, adding that level when
    // the hierarchy is exactly one level short.
    void validateLevel(const HierarchyRef& thehierarchy);
    // The parent whose name stands in this member's path (without taking a reference).
    const Member* pathParent() const;
    // The level whose member list holds this member, or null.
    const vt::level* homeLevel() const { return home_; }
    // The member's level when it is the one whose member list holds it, or null.
    const vt::level* levelIfHome() const { return levelIsHome_ ? home_ : nullptr; }
    // The hash under which the member is filed in its hierarchy's index (member_index.h).
    uint64_t pathHashForIndex() const { return pathHash_; }
    // A mark an operation sets on the members it moves or deletes while it runs.
    bool marked() const { return doomed_; }
    void setMarked(bool on) { doomed_ = on; }

private:
    friend class Hierarchy;
    friend class vt::level;
    friend class MemberRecord;
    struct Extras;
    // The child list and the texts and links kept apart (Extras), made when one of them is first
    // needed: most members have neither.
    struct Node {
        MemberList children;
        std::unique_ptr<Extras> extras;
        Node();
        ~Node();
    };

    Extras& extras();
    Extras* extrasPtr() const { return node_ ? node_->extras.get() : nullptr; }
    MemberList& childEntries();
    MemberList* childrenIfAny() const { return node_ ? &node_->children : nullptr; }

    // The path from the top member down to this one, names or captions, with "[hierarchy]." in
    // front when withHierarchy is set.
    QString composePath(bool withHierarchy, const QString& hierarchyName, bool captions) const;
    // The identity path this member has once it sits on a level of the hierarchy named so.
    QString buildPathIn(const QString& hierarchyName) const { return composePath(true, hierarchyName, false); }
    // The display path (fullPath, fullCaption): the hierarchy only when the dimension has several.
    QString displayPath(bool captions);
    // This member and all below it, each child followed by its own descendants.
    std::vector<MemberRef> subtree();
    void doSetName(const QString& v);
    void doSetParent(const MemberRef& aParent);
    // The steps of doSetParent: the checks before anything moves (a refusal changes nothing), the
    // hierarchy the member moves in, then the move from no parent or from another parent.
    void refuseBelowItself(const Member* aParent) const;
    HierarchyRef moveTarget(const MemberRef& aParent, const LevelRef& home, LevelRef& parentLevel) const;
    // Refuses a move whose new paths, name among the new siblings or levels (down to topDepth, the
    // moved member's new depth, and the depths below it) are taken.
    void refuseNewPlace(const MemberRef& aParent, int topDepth, const vt::level* parentLevel, Hierarchy& target,
                        const std::vector<MemberRef>& moving) const;
    void moveUnderFirstParent(const MemberRef& aParent, bool onLevel, const std::vector<MemberRef>& moving);
    void moveToOtherParent(const MemberRef& aParent, Member& oldParent, const HierarchyRef& target,
                           const std::vector<MemberRef>& moving);
    // A member on no level given its first parent: placed on the level below the parent's.
    void placeBelow(const MemberRef& aParent);
    // Takes the member off its level and out of its hierarchy's index; it then has no level.
    void leaveLevel();
    // Puts `child` at the end of the child list (out of another member's list first), with no check
    // of its name: the callers have made it.
    void listChild(const MemberRef& child);
    // Takes `child` out of the child list. With keepParent, the child still names this member as
    // its parent afterwards (a reference that does not keep it alive).
    void unlistChild(Member* child, bool keepParent);
    // The hash of this member's path below its hierarchy, from its parent's and its own name.
    uint64_t computePathHash() const;
    // The tag the archive reader gives the member, "[hierarchy].[name]" with the hierarchy's name
    // as its level read it, is kept as that name and the member's own until one of them would
    // change: then it is made into text.
    void keepTag();
    // The dimension the member has from its level, when it sits on one.
    DimensionRef levelDimension() const;

    // In the order a look-up reads them walking from a member up to its top member (its name, its
    // parent and whether that is its parent), so that each step reads one stretch of memory.
    QString name_;
    // The member whose child list holds this one, and the level whose member list holds it; the
    // lists hold the member, and a parent or level that goes clears the link. A member's parent or
    // level outside those lists is kept in Extras as a reference that does not keep it alive.
    Member* up_ = nullptr;
    bool parentIsUp_ : 1 = false;      // the parent is up_
    bool levelIsHome_ : 1 = false;     // the level is home_
    bool dimensionKept_ : 1 = false;   // the dimension is the one in Extras, not the level's
    bool filed_ : 1 = false;           // in a hierarchy's member index
    bool tagFromReader_ : 1 = false;   // the tag is "[hierarchy].[name]" (see keepTag)
    bool doomed_ : 1 = false;          // marked while a deletion runs
    bool inExcelReport_ : 1 = false;
    bool selected_ : 1 = false;
    bool expanded_ : 1 = false;
    bool readOnly_ : 1 = false;
    bool hidden_ : 1 = false;
    int32_t order_ = 0;
    vt::level* home_ = nullptr;
    // The hash of the path below the hierarchy (member_index.h), current while the member is filed.
    uint64_t pathHash_ = 0;
    QString caption_;
    std::unique_ptr<Node> node_;
};

}  // namespace vt
