#pragma once
// Cube: the root of the in-memory cube model. It holds the cube's dimensions (keyed "K" + name,
// in cube order), its calculated cells, the worksheet ranges that hold its data, attached file
// names, a small keyword table, the branding texts and the documentation texts, and it answers the
// look-ups the editors, wizards and the local cube builder use.
//
// Create with std::make_shared<vt::Cube>(). Operations that change the model set the library-wide
// changes flag (model_library.h); plain field properties do not.
//
// Event: cubFileCreateFinished(aCube), raised synchronously by finishedCreateCUB() at the end of
// building a model from a server or local cube file. Handlers are plain callbacks:
//
//     int id = cube->onCubFileCreateFinished([](const vt::CubeRef& c) { ... });
//     cube->removeHandler(id);

#include "model/iserialize.h"
#include "model/model_types.h"
#include "model/records.h"
#include "runtime/variant.h"

#include <functional>
#include <map>

namespace vt {

class Cube : public Object, public ISerialize, public std::enable_shared_from_this<Cube> {
public:
    Cube();
    ~Cube() override;

    // The class's record in the cube archive, written or read as the archive is saving or restoring.
    void Serialize(CArchive& ar) override;

    const QString& fileVersion() const { return fileVersion_; }
    void setFileVersion(const QString& v) { fileVersion_ = v; }
    const QString& pCurrentVersion() const { return pCurrentVersion_; }
    void setPCurrentVersion(const QString& v) { pCurrentVersion_ = v; }
    const QString& description() const { return description_; }
    void setDescription(const QString& v) { description_ = v; }
    DataRangeCollection& dataRanges() { return dataRanges_; }
    void setDataRanges(DataRangeCollection ranges) { dataRanges_ = std::move(ranges); }
    bool usedInEditor() const { return usedInEditor_; }
    void setUsedInEditor(bool v) { usedInEditor_ = v; }
    bool quickLoadFlag() const { return quickLoadFlag_; }
    void setQuickLoadFlag(bool v) { quickLoadFlag_ = v; }
    // The library-wide changes flag.
    bool changesMade() const;
    void setChangesMade(bool v);
    DataRangeRef dataRangeAt(int Index);
    int dataRangeCount() const { return dataRanges_.count(); }
    DataRangeRef dataRangeForSheet(const QString& sheetName) const;
    void deleteDataRange(const QString& sheetName);
    const QString& lastSaved() const { return lastSaved_; }
    void setLastSaved(const QString& v) { lastSaved_ = v; }
    int memberCount();
    void setDataRange(const DataRangeRef& aDimRange);
    DimensionRef actingMeasureDimension() const;
    BrandingRef branding() const { return branding_; }
    void setBranding(BrandingRef v);
    void addCalculatedCell(const CalculatedCellRef& aCalcCell);
    QString attachmentAt(int Index);
    int attachmentCount() const { return attachments_.count(); }
    void addAttachment(const QString& FileName);
    int additionalBrandingCount() const { return static_cast<int>(additionalBrandingCategories_.size()); }
    void addKeyword(const QString& aKeyword, const QString& aValue);
    void addAdditionalBranding(const QString& aCategory, const QString& aValue);
    const QString& applicationPath() const { return applicationPath_; }
    void setApplicationPath(const QString& v);
    CalculatedCellRef calculatedCellByName(const QString& name) const;
    CalculatedCellCollection calculatedCellsForMember(const QString& memName);
    int calculatedCellCount() const { return calculatedCells_.count(); }
    CalculatedCellRef calculatedCellAt(int Index);
    CalculatedCellRef calculatedCellAtSolveOrderPos(int Index) const;
    CalculatedCellCollection& calculatedCells() { return calculatedCells_; }
    void clear();
    void deleteAttachment(const QString& attachmentName);
    void deleteCalculatedCell(const CalculatedCellRef& aCalcCell);
    const QString& guideLine() const { return guideLine_; }
    void setGuideLine(const QString& v);
    bool isAffectedByCalcCells(const MemberCollection& aMemberSet);
    // The enabled calculated cell that computes the cell of these members, or none.
    CalculatedCellRef calcCellAffecting(const MemberCollection& aMemberSet);
    QString keyword(const QString& aKeyword) const;
    // Building a model from an OLAP server or local cube file (cube_import.h).
    void loadFromCube(bool useDialog, const QString& serverName = QString(), const QString& provider = QString(),
                      const QString& catalogName = QString(), const QString& cubeName = QString());
    // Cube archives (archive_files.cpp). load clears the cube and reads the whole model; quickLoad
    // reads only the cube's own texts, keywords and attachments; Save writes the whole model. All
    // three clear changesMade. Failures are raised to the caller as VtError: a file that cannot be
    // opened or written with the file error and the source "CArchive", a damaged archive with a text
    // naming the file and the byte; a refused load leaves the cube cleared (no dimensions, no name).
    void load(const QString& FileName, bool showProgress);
    void quickLoad(const QString& FileName, bool showProgress);
    QString oType() const { return QStringLiteral("CUBE"); }
    void deleteDimension(const DimensionRef& aDimension);
    DimensionCollection& dimensions() { return dimensions_; }
    void Save(const QString& FileName, bool showProgress);
    DimensionRef measureDimension() const;
    DimensionRef timeDimensionAt(int Index) const;
    void addDimension(const DimensionRef& aDimension);
    DimensionRef dimensionAt(int Index);
    DimensionRef dimensionByName(const QString& dimensionName) const;
    MemberRef memberByName(const QString& memberName);
    MemberCollection memberByCaption(const QString& memberCaption);
    int dimensionCount() const { return dimensions_.count(); }
    const QString& name() const { return name_; }
    void setName(const QString& v);
    int timeDimensionCount() const;
    bool useWizard() const { return useWizard_; }
    void setUseWizard(bool v);
    QString verifyItemName(const QString& aName);
    const QString& defaultDimensionDescription() const { return defaultDimensionDescription_; }
    void setDefaultDimensionDescription(const QString& v);
    const QString& defaultDimensionLogo() const { return defaultDimensionLogo_; }
    void setDefaultDimensionLogo(const QString& v);
    CalculatedCellRef calculatedCellForCoords(const MemberCollection& aMemberSet);

    // Event cubFileCreateFinished.
    using CubFileCreateFinishedHandler = std::function<void(const CubeRef& aCube)>;
    int onCubFileCreateFinished(CubFileCreateFinishedHandler handler);
    void removeHandler(int id);

    // Fields kept with the cube that have no property of their own. The keyword and additional
    // branding tables are counted from 1: slot i is at index i - 1, and the size is the upper bound.
    QStringList& keywordNames() { return keywordNames_; }
    QStringList& keywordValues() { return keywordValues_; }
    QStringList& additionalBrandingCategories() { return additionalBrandingCategories_; }
    QStringList& additionalBrandingValues() { return additionalBrandingValues_; }
    TextCollection& attachments() { return attachments_; }
    int memberTotal() const { return memberTotal_; }
    void setMemberTotal(int v) { memberTotal_ = v; }

    // Inside the model library: the dimension's name setter re-keys the dimension and its item in
    // every calculated cell here before it stores its new name (457, and nothing re-keyed, when
    // the new name is taken); the import from a server raises the event at its end.
    void renameDimension(const QString& oldName, const QString& newName);
    void finishedCreateCUB();

private:
    void doDeleteDimension(const DimensionRef& aDimension);
    bool cellCovers(const CalculatedCellRef& cell, const MemberCollection& aMemberSet);

    QString fileVersion_;
    QString pCurrentVersion_;
    QString description_;
    DataRangeCollection dataRanges_;
    bool usedInEditor_ = false;
    bool quickLoadFlag_ = false;
    QString name_;
    DimensionCollection dimensions_;
    CalculatedCellCollection calculatedCells_;
    QStringList keywordNames_;
    QStringList keywordValues_;
    int memberTotal_ = 0;
    BrandingRef branding_;
    QStringList additionalBrandingCategories_;
    QStringList additionalBrandingValues_;
    QString applicationPath_;
    TextCollection attachments_;
    QString defaultDimensionLogo_;
    QString defaultDimensionDescription_;
    bool useWizard_ = true;
    QString guideLine_;
    QString lastSaved_;

    std::map<int, CubFileCreateFinishedHandler> finishedHandlers_;
    int nextHandlerId_ = 1;
};

}  // namespace vt
