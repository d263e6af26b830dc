#pragma once
// Member: one node of a dimension's member tree. It knows its parent, its children (keyed "K" +
// the child's full path), the level it sits on and its dimension, and carries a caption, its
// values of the level's member properties, documentation texts, attachments, the settings of a
// measure and the formula of a calculated member.
//
// Its full path fullPathI, "[hierarchy].[ancestor]...[name]", is its identity: the key under which
// its level, its hierarchy and its parent file it. Renaming a member or moving it to another
// parent re-keys it and every member below it in all three places.
//
// Create with std::make_shared<vt::Member>(); a member is placed with level::addMember or by
// giving it a parent (setParent), which puts it on the level below the parent's.

#include "model/documented_item.h"
#include "model/iserialize.h"
#include "model/model_types.h"
#include "model/records.h"
#include "runtime/variant.h"

#include <vector>

namespace vt {

class Member : public Object,
              public ISerialize,
              public DocumentedItem,
              public std::enable_shared_from_this<Member> {
public:
    Member();
    ~Member() override;

    // The class's record in the cube archive, written or read as the archive is saving or restoring.
    void Serialize(CArchive& ar) override;

    bool inExcelReport() const { return inExcelReport_; }
    void setInExcelReport(bool v) { inExcelReport_ = v; }
    bool selected() const { return selected_; }
    void setSelected(bool v) { selected_ = v; }
    const QString& nameBeforeRename() const { return nameBeforeRename_; }
    void setNameBeforeRename(const QString& v) { nameBeforeRename_ = v; }
    const QString& tag() const { return tag_; }
    void setTag(const QString& v) { tag_ = v; }
    MemberCollection& childList() { return childList_; }
    void setChildList(MemberCollection v);
    void deletePropertyValue(const QString& propertyName);
    QString fullPathI() const;
    QString fullPath();
    QString fullCaption();
    QString getPropertyValue(const QString& propertyName) const;
    int32_t order() const { return order_; }
    void setOrder(int32_t v);
    QString oType() const { return QStringLiteral("MEMBER"); }
    const QString& format() const { return format_; }
    void setFormat(const QString& v);
    bool hidden() const { return hidden_; }
    void setHidden(bool v);
    int32_t measureFunction() const { return measureFunction_; }
    void setMeasureFunction(int32_t v);
    int32_t measureNumericType() const { return measureNumericType_; }
    void setMeasureNumericType(int32_t v);
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v);
    MemberRef childAt(int Index);
    MemberRef childByCaption(const QString& aCaption) const;
    int childCount() const { return childList_.count(); }
    MemberCollection& children() { return childList_; }
    DimensionRef Dimension() const { return dimension_.lock(); }
    void setDimension(const DimensionRef& v);
    bool expanded() const { return expanded_; }
    void setExpanded(bool v);
    LevelRef level() const { return level_.lock(); }
    void setLevel(const LevelRef& v);
    const QString& name() const { return name_; }
    void setName(const QString& v);
    MemberRef parent() const { return parent_.lock(); }
    void setParent(const MemberRef& aParent);
    void setPropertyValue(const QString& propertyName, const QString& propertyValue);
    void setSiblingPosition(int32_t position);
    void removeFromList(MemberCollection& aList, const QString& aPath);
    int32_t siblingPosition() const;
    const QString& commandExpression() const { return commandExpression_; }
    void setCommandExpression(const QString& v);
    const QString& commandExpressionDefinition() const { return commandExpressionDefinition_; }
    void setCommandExpressionDefinition(const QString& v);
    // The caption, or the name when no caption is stored.
    QString caption() const { return caption_.isEmpty() ? name_ : caption_; }
    void setCaption(const QString& v);
    QString olapName();

    // Fields kept with the member that have no property of their own.
    const QString& storedCaption() const { return caption_; }
    MemberPropertyCollection& propertyValues() { return propertyValues_; }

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

private:
    friend class Hierarchy;
    friend class vt::level;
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
    // AddChild with this member's full path already known.
    void addChildBelow(const MemberRef& child, const QString& ownPath);

    bool inExcelReport_ = false;
    bool selected_ = false;
    QString nameBeforeRename_;
    QString tag_;
    QString name_;
    QString caption_;
    std::weak_ptr<Member> parent_;
    MemberCollection childList_;
    std::weak_ptr<vt::level> level_;
    std::weak_ptr<vt::Dimension> dimension_;
    bool expanded_ = false;
    bool readOnly_ = false;
    bool hidden_ = false;
    int32_t measureFunction_ = FUNCTION_SUM;
    int32_t measureNumericType_ = DBTYPE_R8;
    QString commandExpression_;
    QString format_ = QStringLiteral("#.#");
    QString commandExpressionDefinition_;
    int32_t order_ = 0;
    MemberPropertyCollection propertyValues_;
};

}  // namespace vt
