#pragma once
// Dimension: one dimension of a cube. It belongs to a Cube, owns its hierarchies (keyed "K" +
// name) and carries the dimension's build settings, documentation texts, attachments and the
// worksheet ranges that hold its members.
//
// Create with std::make_shared<vt::Dimension>(); Cube::addDimension links it to its cube.

#include "model/documented_item.h"
#include "model/iserialize.h"
#include "model/model_types.h"
#include "model/records.h"
#include "runtime/variant.h"

namespace vt {

class Dimension : public Object,
                 public ISerialize,
                 public DocumentedItem,
                 public std::enable_shared_from_this<Dimension> {
public:
    Dimension();
    ~Dimension() override;

    // The class's record in the cube archive, written or read as the archive is saving or restoring.
    void Serialize(CArchive& ar) override;

    bool multipleSheets() const { return multipleSheets_; }
    void setMultipleSheets(bool v) { multipleSheets_ = v; }
    TextCollection& sheetList() { return sheetList_; }
    void setSheetList(TextCollection list) { sheetList_ = std::move(list); }
    bool useSheetNames() const { return useSheetNames_; }
    void setUseSheetNames(bool v) { useSheetNames_ = v; }
    bool actingAsMeasures() const { return actingAsMeasures_; }
    void setActingAsMeasures(bool v);
    void deleteDimensionRange(const QString& sheetName);
    void deselectAllMembers();
    DataRangeRef dimensionRangeAt(int Index);
    int dimensionRangeCount() const { return dimensionRanges_.count(); }
    DataRangeRef dimensionRangeForSheet(const QString& sheetName) const;
    const QString& excelRange() const { return excelRange_; }
    void setExcelRange(const QString& v);
    int memberCountInExcelReport();
    int32_t membersWithData() const { return membersWithData_; }
    MemberRef memberByName(const QString& memberName);
    void setMembersWithData(int32_t v);
    QString rangeAddress() const;
    // Dimension archives: Save writes this dimension alone; load adds what the file holds to it
    // (and sets changesMade), or raises a VtError and leaves the dimension as it was.
    void Save(const QString& FileName, bool showProgress);
    void load(const QString& FileName, bool showProgress);
    QString oType() const { return QStringLiteral("DIMENSION"); }
    void addHierarchy(const HierarchyRef& hierarchy);
    void deleteHierarchy(const HierarchyRef& aHier);
    CubeRef Cube() const { return cube_.lock(); }
    void setCube(const CubeRef& v);
    int32_t dimensionType() const { return dimensionType_; }
    void setDimensionType(int32_t v);
    HierarchyCollection& hierarchies() { return hierarchies_; }
    HierarchyRef hierarchyAt(int Index);
    // Reads members from a comma-separated text file into the first hierarchy. Each refused line
    // leaves a message in `errors`, which holds the messages in file order followed by one empty
    // entry (entry i, counted from 1, is errors[i - 1]). True when no line was refused.
    bool importCSV(const QString& FileName, QStringList& errors, const MemberRef& underMember = nullptr);
    HierarchyRef hierarchyByName(const QString& hierarchyName) const;
    int hierarchyCount() const { return hierarchies_.count(); }
    bool isParentChild() const { return isParentChild_; }
    void setIsParentChild(bool v);
    int memberCount();
    const QString& name() const { return name_; }
    void setName(const QString& v);
    // The name the dimension had before it was first renamed inside its cube since the model was
    // loaded or last built; "" when it has not been. The fact database's columns carry the
    // dimension's name, so the builder moves them from this name (and then clears it).
    const QString& nameBeforeRename() const { return nameBeforeRename_; }
    void setNameBeforeRename(const QString& v) { nameBeforeRename_ = v; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool v);
    void selectAllMembers();
    int selectedCount();
    MemberCollection selectedMembers();
    void setDimensionRange(const DataRangeRef& aDimRange);
    bool hidden() const { return hidden_; }
    void setHidden(bool v);
    int32_t dimensionOptions() const { return dimensionOptions_; }
    void setDimensionOptions(int32_t v);
    const QString& defaultHierarchyDescription() const { return defaultHierarchyDescription_; }
    void setDefaultHierarchyDescription(const QString& v);
    const QString& defaultHierarchyLogo() const { return defaultHierarchyLogo_; }
    void setDefaultHierarchyLogo(const QString& v);

    // Fields kept with the dimension that have no property of their own.
    DataRangeCollection& dimensionRanges() { return dimensionRanges_; }

    // Inside the model library: a hierarchy's name setter re-keys the hierarchy here before it
    // stores its new name. Refuses (error 457, nothing changed) a name another hierarchy has.
    void renameHierarchy(const QString& oldName, const QString& newName);

private:
    template <class F>
    void forEachMember(F&& f);
    bool importLines(const QString& FileName, QStringList& errors, const MemberRef& underMember);

    bool multipleSheets_ = false;
    TextCollection sheetList_;
    bool useSheetNames_ = false;
    QString name_;
    QString nameBeforeRename_;
    HierarchyCollection hierarchies_;
    std::weak_ptr<vt::Cube> cube_;
    bool readOnly_ = false;
    bool hidden_ = false;
    bool isParentChild_ = true;
    int32_t dimensionType_ = DIMENSION_TYPE_CATEGORY;
    int32_t dimensionOptions_ = ALLOWSIBLINGSWITHSAMENAME;
    QString defaultHierarchyLogo_;
    QString defaultHierarchyDescription_;
    int32_t membersWithData_ = NON_LEAF_DATA_HIDDEN;
    QString excelRange_;
    bool actingAsMeasures_ = false;
    DataRangeCollection dimensionRanges_;
};

}  // namespace vt
