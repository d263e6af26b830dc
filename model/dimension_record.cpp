// The archive records of Dimension and Hierarchy.

#include "model/archive_records.h"
#include "model/load_progress.h"
#include "model/model_private.h"

namespace vt {

using model::keyOf;
using model::kObjectBytes;
using model::kTextBytes;
using model::serializeCount;
using model::versionAdmits;

void Dimension::Serialize(CArchive& ar) {
    QString storedName = name_;
    ar.Serialize(storedName);
    if (ar.IsRestoring()) {
        if (const CubeRef owner = Cube())
            model::fileUnderName(owner->dimensions(), shared_from_this(), name_, storedName, "dimensions");
        name_ = storedName;
    }
    ar.Serialize(readOnly_);
    ar.Serialize(hidden_);
    ar.Serialize(isParentChild_);
    ar.Serialize(dimensionType_);
    ar.Serialize(dimensionOptions_);
    ar.Serialize(description_);
    ar.Serialize(logo_);
    ar.Serialize(defaultHierarchyLogo_);
    ar.Serialize(defaultHierarchyDescription_);
    ar.Serialize(guideLine_);
    ar.Serialize(actingAsMeasures_);
    ar.Serialize(membersWithData_);
    ar.Serialize(excelRange_);
    const bool saving = ar.IsSaving();
    model::progressLabel((ar.IsRestoring() ? QStringLiteral("Loading ") : QStringLiteral("Saving ")) + name_ +
                             QStringLiteral("..."),
                         true);
    model::serializeTexts(ar, attachments_);

    // Hierarchies, each as its name and the hierarchy.
    model::serializeNamedChildren(ar, hierarchies_, "hierarchies", name_,
                                  [this](const HierarchyRef& h) { addHierarchy(h); });

    // The later items are read only from the versions that have them: the version is the one of
    // the cube the dimension belongs to; without a cube every item is read.
    const CubeRef cube = Cube();
    const QString version = cube ? cube->fileVersion() : QString();
    if (saving || versionAdmits(version, QStringLiteral("1.6:1.7:1.8:1.9"))) {
        ar.Serialize(multipleSheets_);
        ar.Serialize(useSheetNames_);
        if (saving) {
            model::serializeTexts(ar, sheetList_);
        } else {
            TextCollection sheets;
            model::serializeTexts(ar, sheets);
            sheetList_ = std::move(sheets);
        }
    }
    if (saving || versionAdmits(version, QStringLiteral("1.7:1.8:1.9"))) model::serializeRanges(ar, dimensionRanges_);
}

void Hierarchy::Serialize(CArchive& ar) {
    QString storedName = name_;
    ar.Serialize(storedName);
    if (ar.IsRestoring()) {
        if (const DimensionRef owner = Dimension())
            model::fileUnderName(owner->hierarchies(), shared_from_this(), name_, storedName, "hierarchies");
        name_ = storedName;
    }
    ar.Serialize(readOnly_);
    ar.Serialize(hidden_);
    ar.Serialize(description_);
    ar.Serialize(logo_);
    ar.Serialize(defaultLevelLogo_);
    ar.Serialize(defaultLevelDescription_);
    ar.Serialize(guideLine_);
    model::serializeTexts(ar, attachments_);

    // Levels from the top down, each as its name and the level; reading chains them in this order.
    model::serializeNamedChildren(ar, levels_, "levels", name_, [this](const LevelRef& l) { addLevel(l); });
}

}  // namespace vt
