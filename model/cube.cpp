/*
 * Edits and searches the cube's dimensions, data ranges, attachments and texts, and keeps the
 * calculated cells in step with the dimensions. Adding, deleting or renaming a dimension also
 * adds, drops or re-keys its item in the calculated cells, with the checks for clashing names made
 * before the first change. Look-ups walk dimensions, then hierarchies, in cube order and mostly
 * stop at the first match. Editing methods end by setting the shared changes flag. Handlers
 * registered here are called when an import finishes.
 */
#include "model/cube.h"

#include "model/model_private.h"
#include "runtime/numtext.h"

namespace vt {

using model::keyOf;
using model::markChanged;
using model::requireObject;

Cube::Cube()
    : fileVersion_(QStringLiteral("1.9")),
      pCurrentVersion_(QStringLiteral("1.9")),
      keywordNames_{QString()},
      keywordValues_{QString()},
      branding_(std::make_shared<brandingInfo>()),
      additionalBrandingCategories_{QString()},
      additionalBrandingValues_{QString()} {}

Cube::~Cube() = default;

// Both methods pass straight to the library's single flag, so clearing it through one cube clears
// it for any other cube in memory.
bool Cube::changesMade() const { return model::changesMade(); }
void Cube::setChangesMade(bool v) { model::setChangesMade(v); }

DataRangeRef Cube::dataRangeAt(int Index) {
    MODEL_TRAP_BEGIN
    return dataRanges_.item(Index);
    MODEL_TRAP_END(nullptr)
}

DataRangeRef Cube::dataRangeForSheet(const QString& sheetName) const {
    // Null entries are passed over, and sheet names must match exactly, including case.
    for (const auto& r : dataRanges_)
        if (r && r->theSheet() == sheetName) return r;
    return nullptr;
}

void Cube::deleteDataRange(const QString& sheetName) {
    for (int i = 1; i <= dataRanges_.count(); ++i) {
        if (dataRanges_.item(i) && dataRanges_.item(i)->theSheet() == sheetName) {
            // Stopping at once matters: the removal has shifted the later entries, so going on
            // with i + 1 would skip one.
            dataRanges_.remove(i);
            break;
        }
    }
    // The flag is set even when no range belonged to the sheet.
    markChanged();
}

int Cube::memberCount() {
    int total = 0;
    // A plain sum over the hierarchies: two hierarchies reporting 12 and 17 members give 29, with
    // no check for members they may share.
    for (const auto& d : dimensions_)
        for (const auto& h : d->hierarchies()) total += h->memberCount();
    return total;
}

void Cube::setDataRange(const DataRangeRef& aDimRange) {
    MODEL_TRAP_BEGIN
    requireObject(aDimRange);
    // Keeps one range per sheet by taking out the old one first. The new range goes to the end, so
    // setting Sheet1 again in Sheet1, Sheet2 leaves the order Sheet2, Sheet1.
    for (int i = 1; i <= dataRanges_.count(); ++i) {
        if (dataRanges_.item(i) && dataRanges_.item(i)->theSheet() == aDimRange->theSheet()) {
            dataRanges_.remove(i);
            break;
        }
    }
    dataRanges_.add(aDimRange);
    markChanged();
    MODEL_TRAP_END()
}

DimensionRef Cube::actingMeasureDimension() const {
    // A dimension flagged as acting for the measures wins over one of the measures type. With
    // neither present the result is null, so callers must test it.
    for (const auto& d : dimensions_)
        if (d->actingAsMeasures()) return d;
    return measureDimension();
}

void Cube::setBranding(BrandingRef v) {
    branding_ = std::move(v);
    markChanged();
}

QString Cube::attachmentAt(int Index) {
    MODEL_TRAP_BEGIN
    return attachments_.item(Index);
    MODEL_TRAP_END(QString())
}

void Cube::addAttachment(const QString& FileName) {
    attachments_.add(FileName);
    markChanged();
}

void Cube::addKeyword(const QString& aKeyword, const QString& aValue) {
    keywordNames_.back() = aKeyword;
    keywordValues_.back() = aValue;
    markChanged();
}

void Cube::addAdditionalBranding(const QString& aCategory, const QString& aValue) {
    additionalBrandingCategories_.back() = aCategory;
    additionalBrandingValues_.back() = aValue;
    markChanged();
}

void Cube::setApplicationPath(const QString& v) {
    applicationPath_ = v;
    markChanged();
}

void Cube::clear() {
    MODEL_TRAP_BEGIN
    const int n = dimensionCount();
    // The first dimension is taken each time because the rest move up. The count taken beforehand
    // limits the passes, so a dimension that refuses to go cannot make the loop endless: three
    // dimensions mean at most three tries.
    for (int i = 0; i < n && dimensionCount() > 0; ++i) {
        const DimensionRef first = dimensions_.item(1);
        deleteDimension(first);
    }
    // The name goes last, after the deletions, whose error text quotes it. Calculated cells, data
    // ranges, keywords and attachments stay in the cube.
    setName(QString());
    markChanged();
    MODEL_TRAP_END()
}

void Cube::deleteAttachment(const QString& attachmentName) {
    model::removeFirstText(attachments_, attachmentName);
    markChanged();
}

void Cube::setGuideLine(const QString& v) {
    guideLine_ = v;
    markChanged();
}

QString Cube::keyword(const QString& aKeyword) const {
    // The first name that matches, ignoring case, decides. A name without a value at the same
    // index gives an empty text, while an unknown keyword is handed back as its own value.
    for (int i = 0; i < keywordNames_.size(); ++i)
        if (equalsNoCase(keywordNames_[i], aKeyword)) return i < keywordValues_.size() ? keywordValues_[i] : QString();
    return aKeyword;
}

void Cube::deleteDimension(const DimensionRef& aDimension) {
    MODEL_TRAP_BEGIN
    doDeleteDimension(aDimension);
    MODEL_TRAP_END()
}

void Cube::doDeleteDimension(const DimensionRef& dimensionArg) {
    const DimensionRef aDimension = dimensionArg;  // the caller's reference may sit in our collection
    requireObject(aDimension);
    // Nothing is deleted unless the dimension is one of ours.
    const DimensionRef* filed = dimensions_.find(keyOf(aDimension->name()));
    // The same object is required, not just the same name: a second Dimension called Time is
    // refused if the cube holds another one under that name.
    if (!filed || *filed != aDimension)
        raiseError(err::InvalidProcedureCall,
                   QStringLiteral("%1 is not a dimension of the cube %2").arg(aDimension->name(), name_));
    // Hierarchies go first, while the dimension is still in the cube. The loop takes the first one
    // until none is left, or until a call fails to lower the count.
    while (aDimension->hierarchyCount() > 0) {
        const int before = aDimension->hierarchyCount();
        aDimension->deleteHierarchy(aDimension->hierarchyAt(1));
        if (aDimension->hierarchyCount() >= before) break;  // the hierarchy could not be deleted
    }
    dimensions_.remove(keyOf(aDimension->name()));
    // The items go after the dimension itself. The name can still be read because the local
    // reference keeps the dimension alive once the collection has let go of it.
    for (const auto& cell : calculatedCells_) cell->dropItemsFor(aDimension->name());
    markChanged();
}

DimensionRef Cube::measureDimension() const {
    for (const auto& d : dimensions_)
        if (d->dimensionType() == DIMENSION_TYPE_MEASURES) return d;
    return nullptr;
}

DimensionRef Cube::timeDimensionAt(int Index) const {
    int seen = 0;
    // Index counts time dimensions alone, from 1. With Product, Time, Fiscal and the last two of
    // time type, 2 gives Fiscal. The type is tested first so that other dimensions do not raise
    // the counter, and an index of 0 or less matches nothing.
    for (const auto& d : dimensions_)
        if (d->dimensionType() == DIMENSION_TYPE_TIME && ++seen == Index) return d;
    return nullptr;
}

void Cube::addDimension(const DimensionRef& aDimension) {
    MODEL_TRAP_BEGIN
    requireObject(aDimension);
    const QString key = keyOf(aDimension->name());
    // A dimension whose name is taken is not added, and the cube stays as it was. Every check comes
    // before the first change, so a refusal leaves the cube as it was too.
    if (!dimensions_.contains(key)) {
        // This must be the key that addFullCoverageItem files under, so that the check sees the
        // very slot the later loop fills. It differs from the cube's own key, which comes from
        // keyOf.
        const QString itemKey = aDimension->name().isNull() ? QLatin1String("") : aDimension->name();
        for (const auto& cell : calculatedCells_)
            if (cell->subCubeDefinition() && cell->subCubeDefinition()->find(itemKey))
                raiseError(err::DuplicateKey,
                           QStringLiteral("The calculated cell %1 already has an item for a dimension named %2")
                               .arg(cell->name(), aDimension->name()));
        // Keeps the acting role with one dimension: a newcomer that holds it takes it from those
        // already present. This runs before the newcomer is added, or it would lose the flag too.
        if (aDimension->actingAsMeasures())
            for (const auto& d : dimensions_) d->setActingAsMeasures(false);
        dimensions_.add(aDimension, key);
        // The cube must be owned by a shared_ptr here, or shared_from_this throws.
        aDimension->setCube(shared_from_this());
        // Existing cells get an item covering all members of the new dimension. Cells without a
        // definition are left so, since cellCovers treats them as covering everything.
        for (const auto& cell : calculatedCells_)
            if (cell->subCubeDefinition()) cell->addFullCoverageItem(aDimension);
    }
    markChanged();
    MODEL_TRAP_END()
}

DimensionRef Cube::dimensionAt(int Index) {
    // An index past the end gives null, which lets callers probe. Zero and negative values are
    // left to the collection.
    MODEL_TRAP_BEGIN
    if (Index > dimensions_.count()) return nullptr;
    return dimensions_.item(Index);
    MODEL_TRAP_END(nullptr)
}

DimensionRef Cube::dimensionByName(const QString& dimensionName) const {
    const DimensionRef* filed = dimensions_.find(keyOf(dimensionName));
    // The keyed entry is the quick way, taken if its name really matches. Otherwise the dimensions
    // are compared one by one, ignoring case, which finds "TIME" for a dimension called Time.
    if (filed && equalsNoCase((*filed)->name(), dimensionName)) return *filed;
    for (const auto& d : dimensions_)
        if (equalsNoCase(d->name(), dimensionName)) return d;
    return nullptr;
}

MemberRef Cube::memberByName(const QString& memberName) {
    for (const auto& d : dimensions_)
        for (const auto& h : d->hierarchies())
            if (MemberRef m = h->memberByName(memberName)) return m;
    return nullptr;
}

MemberCollection Cube::memberByCaption(const QString& memberCaption) {
    MemberCollection found;
    // Unlike memberByName, this gathers the matches from every hierarchy, since a caption need not
    // be unique.
    for (const auto& d : dimensions_)
        for (const auto& h : d->hierarchies())
            for (const auto& m : h->membersByCaption(memberCaption)) found.add(m);
    return found;
}

void Cube::setName(const QString& v) {
    // The stored name can differ from the one passed in, so read name() afterwards instead of
    // reusing the argument.
    name_ = common::removeIllegalChars(v);
    markChanged();
}

int Cube::timeDimensionCount() const {
    int n = 0;
    for (const auto& d : dimensions_) n += d->dimensionType() == DIMENSION_TYPE_TIME ? 1 : 0;
    return n;
}

void Cube::setUseWizard(bool v) {
    useWizard_ = v;
    markChanged();
}

QString Cube::verifyItemName(const QString& aName) {
    MODEL_TRAP_BEGIN
    for (const auto& d : dimensions_) {
        const QString atDimension = QStringLiteral("DIMENSION:") + d->name();
        if (equalsNoCase(d->name(), aName)) return atDimension;
        for (const auto& h : d->hierarchies()) {
            const QString atHierarchy = atDimension + QStringLiteral("-HIERARCHY:") + h->name();
            if (equalsNoCase(h->name(), aName)) return atHierarchy;
            for (int i = 1; i <= h->levelCount(); ++i) {
                const LevelRef l = h->levelAt(i);
                const QString atLevel = atHierarchy + QStringLiteral("-LEVEL:") + l->name();
                if (equalsNoCase(l->name(), aName)) return atLevel;
                // Members are compared by caption, but the path ends in the member's name, so the
                // last part may not look like the text asked for.
                const MemberCollection captioned = l->membersByCaption(aName);
                if (captioned.count() > 0) return atLevel + QStringLiteral("-MEMBER:") + captioned.item(1)->name();
            }
        }
    }
    return QString();
    MODEL_TRAP_END(QString())
}

void Cube::setDefaultDimensionDescription(const QString& v) {
    defaultDimensionDescription_ = v;
    markChanged();
}

void Cube::setDefaultDimensionLogo(const QString& v) {
    defaultDimensionLogo_ = v;
    markChanged();
}

int Cube::onCubFileCreateFinished(CubFileCreateFinishedHandler handler) {
    // Ids count up from 1 and are not handed out again after a removal. The map is ordered by id,
    // so handlers run in the order they were registered.
    const int id = nextHandlerId_++;
    finishedHandlers_.emplace(id, std::move(handler));
    return id;
}

void Cube::removeHandler(int id) { finishedHandlers_.erase(id); }

void Cube::renameDimension(const QString& oldName, const QString& newName) {
    // The dimension must still carry its old name during this call, as it is found by it. If no
    // dimension has that name, nothing is re-keyed.
    for (int i = 1; i <= dimensions_.count(); ++i) {
        const DimensionRef d = dimensions_.item(i);
        if (d->name() != oldName) continue;
        // The dimension's entry in the cube and in every calculated cell move to the new name
        // together; a clash anywhere refuses the rename before anything moves.
        const DimensionRef* holder = dimensions_.find(keyOf(newName));
        // Finding the dimension itself under the new key is no clash, so renaming Time to Time
        // passes.
        if (holder && *holder != d)
            raiseError(err::DuplicateKey,
                       QStringLiteral("The name %1 is already used by another dimension of %2").arg(newName, name_));
        for (const auto& cell : calculatedCells_) {
            const SubCubeItemCollection* items = cell->subCubeDefinition();
            const SubCubeItemRef* entry = items ? items->find(newName) : nullptr;
            if (entry && (*entry)->subCubeDimension() != d)
                raiseError(err::DuplicateKey,
                           QStringLiteral("The calculated cell %1 already has an item for a dimension named %2")
                               .arg(cell->name(), newName));
        }
        model::refileNamed(dimensions_, i, newName, "dimension", name_);
        for (const auto& cell : calculatedCells_) {
            SubCubeItemCollection* items = cell->subCubeDefinition();
            const SubCubeItemRef* entry = items ? items->find(oldName) : nullptr;
            // An entry under the old name moves only if it points to this very dimension.
            if (entry && (*entry)->subCubeDimension() == d) items->rekey(oldName, newName);
        }
        break;
    }
    markChanged();
}

void Cube::finishedCreateCUB() {
    // Using the weak pointer means a cube not owned by a shared_ptr passes null to its handlers
    // instead of throwing.
    const CubeRef self = weak_from_this().lock();
    // Handlers may add or remove handlers; each one present at the start is called once.
    const auto handlers = finishedHandlers_;
    for (const auto& [id, handler] : handlers)
        if (handler) handler(self);
}

}  // namespace vt
