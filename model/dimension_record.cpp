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
            model::fileUnderName(owner->dimensions(), shared_from_this(), name_, storedName, "dimension");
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
    const int hierarchyTotal = serializeCount(ar, hierarchies_.count(), kTextBytes + kObjectBytes);
    for (int i = 1; i <= hierarchyTotal; ++i) {
        if (saving) {
            HierarchyRef h = hierarchies_.item(i);
            QString hierarchyName = h->name();
            ar.Serialize(hierarchyName);
            ar.Serialize(h);
            continue;
        }
        QString hierarchyName;
        ar.Serialize(hierarchyName);
        auto fresh = std::make_shared<Hierarchy>();
        fresh->setName(hierarchyName);
        if (hierarchies_.contains(keyOf(fresh->name())))
            model::refuseRecord(err::DuplicateKey,
                                QStringLiteral("The dimension %1 holds two hierarchies named %2").arg(name_, fresh->name()));
        addHierarchy(fresh);
        HierarchyRef h = fresh;
        ar.Serialize(h);
    }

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
            model::fileUnderName(owner->hierarchies(), shared_from_this(), name_, storedName, "hierarchy");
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
    const int levelTotal = serializeCount(ar, levels_.count(), kTextBytes + kObjectBytes);
    for (int i = 1; i <= levelTotal; ++i) {
        if (ar.IsSaving()) {
            LevelRef l = levels_.item(i);
            QString levelName = l->name();
            ar.Serialize(levelName);
            ar.Serialize(l);
            continue;
        }
        QString levelName;
        ar.Serialize(levelName);
        auto fresh = std::make_shared<vt::level>();
        fresh->setName(levelName);
        if (levels_.contains(keyOf(fresh->name())))
            model::refuseRecord(err::DuplicateKey,
                                QStringLiteral("The hierarchy %1 holds two levels named %2").arg(name_, fresh->name()));
        addLevel(fresh);
        LevelRef l = fresh;
        ar.Serialize(l);
    }
}

}  // namespace vt
