/*
 * Drives one build of the fact database and cube file. execute wraps runSteps in the error trap;
 * runSteps prepares the model, checks its structure and then runs the steps whose bits are set,
 * stopping at the first failure. Problems found on the way come back as a result code with
 * lastError_, while exceptions end as cubErrorCannotCreateCub. Former names in the model are
 * cleared only after success, so a failed build can be repeated with them.
 */
#include "cubebuild/cub_file.h"

#include "cubebuild/build_support.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/numtext.h"

#include <QScopeGuard>

namespace vt {

using makecub::BuildRefusal;
using makecub::trapStep;

eCubFileErrors cubFile::execute(int32_t doWhat) {
    lastError_.clear();
    std::vector<DimensionRef> restoreList;
    // Dimensions built as regular for this run are marked parent-child again on every way out.
    auto restore = qScopeGuard([&] {
        for (const auto& d : restoreList) d->setIsParentChild(true);
    });
    eCubFileErrors result = cuberrorsuccess;
    const auto failure = trapStep("Public Function execute(doWhat As eMakeCubOptions) As eCubFileErrors",
                                  [&] { result = runSteps(doWhat, restoreList); });
    if (failure) {
        lastError_ = *failure;
        result = cubErrorCannotCreateCub;
    }
    if (result == cuberrorsuccess) {
        // Former names are dropped once no later run needs them. CREATE_MDB alone (2) makes a new
        // fact table, so both kinds go. CREATE_MDB with RETAIN_DATA (18) clears neither, because
        // the cube file step has not run yet.
        const bool renamesCarried = (doWhat & MAKE_CUB) && retainData_;
        const bool factMadeAnew = (doWhat & CREATE_MDB) && !(doWhat & RETAIN_DATA);
        if (renamesCarried || factMadeAnew) forgetFormerNames();
        if ((doWhat & MAKE_CUB) || factMadeAnew) forgetFormerDimensionNames();
    }
    return result;
}

eCubFileErrors cubFile::runSteps(int32_t doWhat, std::vector<DimensionRef>& restoreList) {
    if (theCube_) {
        const eCubFileErrors prepared = prepareModel(restoreList);
        if (prepared != cuberrorsuccess) return prepared;
    }
    // Both flags are taken from the options before any database step; setRetainData called ahead
    // of execute therefore has no effect on the run.
    buildDataEntryTable_ = (doWhat & CREATE_DATA_ENTRY_TABLE) != 0;
    retainData_ = (doWhat & RETAIN_DATA) != 0;

    if (!checkStructure()) return cubErrorInvalidHierarchyDimension;

    if (doWhat & CREATE_MDB) {
        const eCubFileErrors made = createMDB();
        if (made == cubErrorInvalidMDB) {
            lastError_ = QStringLiteral("Invalid Schema File");
            return cubErrorInvalidMDB;
        }
        if (made == cubErrorMDBLocked) {
            lastError_ = QStringLiteral("Cannot Open Schema Exclusively");
            return cubErrorMDBLocked;
        }
        // Other failures keep the text createMDB left in lastError_ and are all returned as
        // cubErrorCannotCreateCub.
        if (made != cuberrorsuccess) return cubErrorCannotCreateCub;
    }
    if (doWhat & INITIALIZE_FACT) {
        if (initializeFACT() != cuberrorsuccess) return cubErrorCannotCreateCub;
    }
    if (doWhat & MAKE_CUB) return makeCub();
    return cuberrorsuccess;
}

// Changes the caller's model in place, and an early return keeps the changes made so far. Only the
// parent-child marks noted in restoreList are put back, by the guard in execute.
eCubFileErrors cubFile::prepareModel(std::vector<DimensionRef>& restoreList) {
    const DimensionRef measures = theCube_->measureDimension();
    if (!measures) {
        lastError_ = QStringLiteral("The cube has no measures dimension.");
        return cubErrorNoMeasureDimension;
    }
    const QString measuresName = QStringLiteral("Measures");
    const DimensionRef named = theCube_->dimensionByName(measuresName);
    // The name is checked first because renaming the measures dimension would otherwise give two
    // dimensions the same name.
    if (named && named != measures) {
        lastError_ = QStringLiteral("The measures dimension cannot be named Measures: dimension %1 has that name.")
                         .arg(named->name());
        return cubErrorCannotCreateCub;
    }
    if (measures->name() != measuresName) measures->setName(measuresName);

    for (int i = 1; i <= theCube_->dimensionCount(); ++i) {
        const DimensionRef d = theCube_->dimensionAt(i);
        for (int h = 1; h <= d->hierarchyCount(); ++h) {
            const HierarchyRef hier = d->hierarchyAt(h);
            // Runs from the last level down, so a deletion does not shift the levels still to be
            // visited.
            for (int l = hier->levelCount(); l >= 1; --l) {
                const LevelRef lev = hier->levelAt(l);
                if (lev && lev->memberCount() == 0) hier->deleteLevel(lev);
            }
        }
        // Cleared before the parent-child checks, so a time dimension skips them and is not
        // entered in restoreList.
        if (d->dimensionType() == DIMENSION_TYPE_TIME) d->setIsParentChild(false);
        if (d->isParentChild()) {
            if (d->hierarchyCount() == 0) {
                lastError_ = QStringLiteral("Dimension %1 has no hierarchy.").arg(d->name());
                return cubErrorDimensionWithNoHierarchy;
            }
            const HierarchyRef first = d->hierarchyAt(1);
            // Counts the levels left after the empty ones were deleted: a hierarchy of three
            // levels with members in just one of them is built as regular.
            if (first->levelCount() == 1) {
                d->setIsParentChild(false);
                restoreList.push_back(d);
            }
            if (first->levelCount() == 0) {
                lastError_ = QStringLiteral("The hierarchy %1 of dimension %2 has no level with members.")
                                 .arg(first->name(), d->name());
                return cubErrorHierarchyWithNoLevel;
            }
            // A dimension with one level and several hierarchies is entered twice, which does no
            // harm as the mark is merely set to true again.
            if (d->hierarchyCount() > 1) {
                d->setIsParentChild(false);
                restoreList.push_back(d);
            }
        }
    }
    return cuberrorsuccess;
}

void cubFile::forgetFormerNames() {
    if (!theCube_) return;
    for (int i = 1; i <= theCube_->dimensionCount(); ++i) {
        const DimensionRef d = theCube_->dimensionAt(i);
        for (int h = 1; h <= d->hierarchyCount(); ++h) {
            const HierarchyRef hier = d->hierarchyAt(h);
            for (int m = 1; m <= hier->memberCount(); ++m) hier->memberAt(m)->setNameBeforeRename(QString());
        }
    }
}

void cubFile::forgetFormerDimensionNames() {
    if (!theCube_) return;
    for (int i = 1; i <= theCube_->dimensionCount(); ++i) theCube_->dimensionAt(i)->setNameBeforeRename(QString());
}

// Compares names with letter case significant and returns aMem itself, not the equal member of the
// list. aMem must not be null unless the list is empty.
MemberRef cubFile::getMemberFromList(const MemberCollection& theList, const MemberRef& aMem) {
    for (int i = 1; i <= theList.count(); ++i) {
        if (theList.item(i)->name() == aMem->name()) return aMem;
    }
    return nullptr;
}

}  // namespace vt
