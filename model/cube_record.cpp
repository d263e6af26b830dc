// The archive records of Cube, CalculatedCell and SubCubeDefinitionItem.

#include "model/archive_records.h"
#include "model/load_progress.h"
#include "model/model_private.h"
#include "runtime/numtext.h"

#include <utility>

namespace vt {

using model::keyOf;
using model::kObjectBytes;
using model::kTextBytes;
using model::serializeCount;
using model::versionAdmits;

namespace {

using BrandingGet = const QString& (brandingInfo::*)() const;
using BrandingSet = void (brandingInfo::*)(const QString&);
// The row order is the order of these texts in the archive, since Cube::Serialize walks this table
// both to write and to read. Moving, adding or removing a row makes existing files load texts into
// the wrong fields or lose step with the record.
const std::pair<BrandingGet, BrandingSet> kBrandingTexts[] = {
    {&brandingInfo::templateDescription, &brandingInfo::setTemplateDescription},
    {&brandingInfo::companyLogo, &brandingInfo::setCompanyLogo},
    {&brandingInfo::companyName, &brandingInfo::setCompanyName},
    {&brandingInfo::author, &brandingInfo::setAuthor},
    {&brandingInfo::version, &brandingInfo::setVersion},
    {&brandingInfo::tDate, &brandingInfo::setTDate},
    {&brandingInfo::contact, &brandingInfo::setContact},
    {&brandingInfo::productLogo, &brandingInfo::setProductLogo},
    {&brandingInfo::productName, &brandingInfo::setProductName},
    {&brandingInfo::webAddress, &brandingInfo::setWebAddress},
    {&brandingInfo::eMail, &brandingInfo::setEMail},
    {&brandingInfo::phoneNumber, &brandingInfo::setPhoneNumber},
};

QString wizardText(bool useWizard) { return useWizard ? QStringLiteral("True") : QStringLiteral("False"); }

bool wizardFlag(const QString& text) {
    if (text == QLatin1String("True")) return true;
    if (text == QLatin1String("False")) return false;
    return Variant(text).toBool();  // any other text by the old runtime's rules (13 when it is no Boolean)
}

}  // namespace

// One body writes and reads the record, so the sequence of calls is the file format. Saving writes
// every item, while loading skips those the stored version does not admit. Dimensions come before
// the calculated cells because the cells look up their dimensions and members by name in this
// cube.
void Cube::Serialize(CArchive& ar) {
    const bool saving = ar.IsSaving();
    // Read first because the version checks below depend on it, and so do those in the records of
    // the dimensions, which ask their cube for fileVersion().
    ar.Serialize(fileVersion_);
    ar.Serialize(name_);
    ar.Serialize(description_);
    model::progressLabel((saving ? QStringLiteral("Saving ") : QStringLiteral("Loading ")) + name_ + QStringLiteral("..."),
                         false);

    if (!branding_) branding_ = std::make_shared<brandingInfo>();
    for (const auto& [get, set] : kBrandingTexts) {
        QString text = saving ? ((*branding_).*get)() : QString();
        ar.Serialize(text);
        if (!saving) ((*branding_).*set)(text);
    }
    ar.Serialize(defaultDimensionLogo_);
    ar.Serialize(defaultDimensionDescription_);
    QString wizard = wizardText(useWizard_);
    ar.Serialize(wizard);
    if (!saving) useWizard_ = wizardFlag(wizard);
    ar.Serialize(guideLine_);
    if (saving || versionAdmits(fileVersion_, QStringLiteral("1.9:"))) ar.Serialize(lastSaved_);

    // The keyword table: its upper bound, then each slot's pair.
    const int slotCount = serializeCount(ar, std::max<int>(1, keywordNames_.size()), 2 * kTextBytes);
    // The saver writes at least one slot, an empty pair when there are no keywords, so it never
    // produces a count below 1. The lists are sized up front because the loop assigns by index.
    if (!saving) {
        if (slotCount < 1)
            model::refuseRecord(err::SubscriptOutOfRange, QStringLiteral("Subscript out of range: the keyword table has no slot"));
        keywordNames_ = QStringList(slotCount, QString());
        keywordValues_ = QStringList(slotCount, QString());
    }
    for (int i = 0; i < slotCount; ++i) {
        // The bounds checks cover saving with no keywords (slotCount is 1, the size 0) and a value
        // list shorter than the name list; the gaps are written as empty texts.
        QString keywordName = i < keywordNames_.size() ? keywordNames_[i] : QString();
        QString keywordValue = i < keywordValues_.size() ? keywordValues_[i] : QString();
        ar.Serialize(keywordName);
        ar.Serialize(keywordValue);
        if (!saving) {
            keywordNames_[i] = keywordName;
            keywordValues_[i] = keywordValue;
        }
    }
    model::serializeTexts(ar, attachments_);
    // A quick load ends here: dimensions, calculated cells and ranges keep what they held, and the
    // rest of the record stays unread in the archive.
    if (!saving && quickLoadFlag_) return;

    // Dimensions, each as its name and the dimension.
    model::serializeNamedChildren(ar, dimensions_, "dimensions", name_,
                                  [this](const DimensionRef& d) { addDimension(d); });

    // Calculated cells.
    const int cellTotal = serializeCount(ar, calculatedCells_.count(), kObjectBytes);
    if (cellTotal >= 1)
        model::progressRange(1, cellTotal + 1, 1,
                             saving ? QStringLiteral("Saving Calculations...") : QStringLiteral("Loading Calculations..."));
    if (!saving) calculatedCells_ = CalculatedCellCollection();
    const CubeRef self = shared_from_this();
    for (int i = 1; i <= cellTotal; ++i) {
        if (saving) {
            CalculatedCellRef cell = calculatedCells_.item(i);
            ar.Serialize(cell);
        } else {
            auto cell = std::make_shared<CalculatedCell>();
            // Must precede the read: the cell's items and its owning member are resolved through
            // theCube() while the record is being read.
            cell->setTheCube(self);
            CalculatedCellRef read = cell;
            ar.Serialize(read);
            // A cell that comes back null or reports errors is left out, so the cube can end with
            // fewer than cellTotal cells.
            if (read && !read->anyErrors()) calculatedCells_.add(read);
        }
        model::progressStep();
    }

    // A 1.7 record ends with the ranges, 1.8 and 1.9 records add usedInEditor_, and a 1.6 record
    // has neither.
    if (saving || versionAdmits(fileVersion_, QStringLiteral("1.7:1.8:1.9:"))) model::serializeRanges(ar, dataRanges_);
    if (saving || versionAdmits(fileVersion_, QStringLiteral("1.8:1.9:"))) ar.Serialize(usedInEditor_);
}

void CalculatedCell::Serialize(CArchive& ar) {
    ar.Serialize(name_);
    ar.Serialize(subCubeCondition_);
    ar.Serialize(subCubeConditionDefinition_);
    ar.Serialize(subCubeFormula_);
    ar.Serialize(subCubeFormulaDefinition_);
    ar.Serialize(useExpression_);
    ar.Serialize(description_);
    ar.Serialize(useCondition_);
    ar.Serialize(solveOrder_);
    ar.Serialize(calculationType_);
    ar.Serialize(enabled_);
    ar.Serialize(tag_);
    ar.Serialize(autoGenerated_);

    if (ar.IsSaving()) {
        // A cell without a definition writes a count of 0, which also keeps the loop from touching
        // the null pointer.
        const int itemTotal = serializeCount(ar, subCubeDefinition_ ? subCubeDefinition_->count() : 0, kObjectBytes);
        for (int i = 1; i <= itemTotal; ++i) {
            SubCubeItemRef item = subCubeDefinition_->item(i);
            ar.Serialize(item);
        }
        QString owner = belongsToMember_ ? belongsToMember_->fullPathI() : QString();
        ar.Serialize(owner);
        return;
    }

    const int itemTotal = serializeCount(ar, 0, kObjectBytes);
    auto items = std::make_shared<SubCubeItemCollection>();
    subCubeDefinition_ = items;
    for (int i = 1; i <= itemTotal; ++i) {
        auto fresh = std::make_shared<SubCubeDefinitionItem>();
        // The item finds its cube through calcCell(), so the link has to be set before its record
        // is read; without it no dimension could be resolved and the item would be dropped below.
        fresh->setCalcCell(shared_from_this());
        SubCubeItemRef item = fresh;
        ar.Serialize(item);
        // An item whose dimension the cube does not have cannot cover anything; it is left out.
        const DimensionRef d = item ? item->subCubeDimension() : nullptr;
        if (!d) continue;
        if (items->contains(d->name()))
            model::refuseRecord(err::DuplicateKey,
                                QStringLiteral("The calculated cell %1 holds two items for the dimension %2").arg(name_, d->name()));
        items->add(item, d->name());
    }
    QString owner;
    ar.Serialize(owner);
    // An empty path leaves belongsToMember_ as it is; a path the cube cannot resolve sets it to
    // null.
    if (!owner.isEmpty()) {
        const CubeRef cube = theCube();
        belongsToMember_ = cube ? cube->memberByName(owner) : nullptr;
    }
}

// Dimension, member and level are stored as texts, not as objects: the locals carry the names out
// when saving and receive them when restoring, and the lookups after the early return turn them
// back into references.
void SubCubeDefinitionItem::Serialize(CArchive& ar) {
    QString dimensionName = subCubeDimension_ ? subCubeDimension_->name() : QString();
    QString memberPath = subCubeMember_ ? subCubeMember_->fullPathI() : QString();
    QString levelName = subCubeLevel_ ? subCubeLevel_->name() : QString();
    ar.Serialize(dimensionName);
    ar.Serialize(subCubeMemberSet_);
    ar.Serialize(memberPath);
    ar.Serialize(levelName);
    ar.Serialize(subCubeMDX_);
    if (ar.IsSaving()) return;

    const CalculatedCellRef cell = calcCell();
    const CubeRef cube = cell ? cell->theCube() : nullptr;
    const DimensionRef named = cube && !dimensionName.isEmpty() ? cube->dimensionByName(dimensionName) : nullptr;
    // An unknown name gives null, which makes CalculatedCell::Serialize leave the item out; an
    // empty name leaves the reference untouched, as with member and level below.
    if (!dimensionName.isEmpty()) subCubeDimension_ = named;
    const HierarchyRef first = named && named->hierarchyCount() > 0 ? named->hierarchies().item(1) : nullptr;
    if (!memberPath.isEmpty()) subCubeMember_ = first ? first->memberByName(memberPath) : nullptr;
    if (!levelName.isEmpty()) subCubeLevel_ = first ? first->levelByName(levelName) : nullptr;
}

}  // namespace vt
