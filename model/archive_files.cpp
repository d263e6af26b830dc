// Saving and loading whole cubes and single dimensions through the cube archive.
//
// Cube archive: VersionID 1, the member total as a 16-bit record (the progress bar's maximum; a
// total above 32,767 is written as 32,767), then the cube as the first object, at byte 15.
// Dimension archive: the same with the dimension's member count and the dimension.
//
// A save writes a file beside its target and renames it into place once complete, so a save that
// fails or is killed leaves the file that was there whole, and a smaller model leaves no old tail.
//
// Failures reach the caller. A file that cannot be opened raises the file error (source
// "CArchive"); a file that breaks off or does not hold what the reader expects raises an error
// whose text names the file and the byte, and leaves nothing half read: a cube is left cleared (no
// dimensions, no name, its other texts as they were), a dimension as it was before.

#include "model/archive.h"
#include "model/archive_records.h"
#include "model/load_progress.h"
#include "model/model_private.h"
#include "runtime/replacing_file.h"
#include "runtime/trap.h"
#include "ui/screen.h"

#include <algorithm>
#include <optional>

namespace vt {

namespace {

// The hourglass while an archive is written or read; at the end, also when it fails, the normal
// pointer and no progress window.
class ArchiveScope {
public:
    ArchiveScope() { ui::Screen::setMousePointer(ui::vbHourglass); }
    ~ArchiveScope() {
        try {
            finish();
        } catch (...) {
        }
    }
    ArchiveScope(const ArchiveScope&) = delete;
    ArchiveScope& operator=(const ArchiveScope&) = delete;
    void finish() {
        if (finished_) return;
        finished_ = true;
        ui::Screen::setMousePointer(ui::vbDefault);
        model::closeLoadProgress();
    }

private:
    bool finished_ = false;
};

int16_t storedTotal(int total) { return static_cast<int16_t>(std::clamp(total, 0, 32767)); }

// A failure of the library's own operations while the records were read was reported through the
// error trap; the reading counts as failed.
void failOnTrap(int trapsBefore) {
    const DeliverableContext& library = model::deliverable();
    if (library.trapCount() == trapsBefore || !library.lastTrap()) return;
    const TrapRecord& trapped = *library.lastTrap();
    throw VtError(trapped.number, trapped.description, trapped.source, trapped.lastDllError);
}

[[noreturn]] void raiseUnreadable(const char* what, const QString& file, const VtError& failure, qint64 at) {
    throw VtError(failure.number(),
                  QStringLiteral("The %1 \"%2\" cannot be read: %3 (at byte %4).")
                      .arg(QLatin1String(what), file, failure.description())
                      .arg(at),
                  failure.source(), failure.lastDllError());
}

[[noreturn]] void raiseUnwritable(const char* what, const QString& file, const VtError& failure) {
    throw VtError(failure.number(),
                  QStringLiteral("The %1 \"%2\" could not be written: %3.").arg(QLatin1String(what), file, failure.description()),
                  failure.source(), failure.lastDllError());
}

// The file a save writes into, beside its target; its errors leave with the source "CArchive", as
// those of opening the archive do.
std::unique_ptr<ReplacingFile> replacing(const QString& FileName) {
    try {
        return std::make_unique<ReplacingFile>(FileName);
    } catch (const VtError& e) {
        throw VtError(e.number(), e.description(), QStringLiteral("CArchive"), e.lastDllError());
    }
}

// Opens an archive for reading; a file too short to hold its VersionID is a damaged archive.
void openForReading(CArchive& ar, const char* what, const QString& file) {
    try {
        ar.OpenArchive(file, false);
    } catch (const VtError& e) {
        if (e.number() == err::InputPastEndOfFile) raiseUnreadable(what, file, e, 1);
        throw;
    }
}

// What a cube load may change besides the dimensions, kept to put back when the load fails.
struct CubeBeforeLoad {
    QString fileVersion, description, defaultDimensionLogo, defaultDimensionDescription, guideLine, lastSaved;
    bool useWizard = true;
    bool usedInEditor = false;
    int memberTotal = 0;
    BrandingRef brandingRecord;
    std::optional<brandingInfo> brandingTexts;
    QStringList keywordNames, keywordValues;
    TextCollection attachments;
    CalculatedCellCollection cells;
    DataRangeCollection dataRanges;

    explicit CubeBeforeLoad(Cube& c)
        : fileVersion(c.fileVersion()),
          description(c.description()),
          defaultDimensionLogo(c.defaultDimensionLogo()),
          defaultDimensionDescription(c.defaultDimensionDescription()),
          guideLine(c.guideLine()),
          lastSaved(c.lastSaved()),
          useWizard(c.useWizard()),
          usedInEditor(c.usedInEditor()),
          memberTotal(c.memberTotal()),
          brandingRecord(c.branding()),
          keywordNames(c.keywordNames()),
          keywordValues(c.keywordValues()),
          attachments(c.attachments()),
          cells(c.calculatedCells()),
          dataRanges(c.dataRanges()) {
        if (brandingRecord) brandingTexts = *brandingRecord;
    }

    // The cube cleared again, with everything else as it was before the load.
    void restore(Cube& c) const {
        // The cells first, so that clearing takes the items of the dimensions read out of them.
        c.calculatedCells() = cells;
        c.clear();
        c.setFileVersion(fileVersion);
        c.setDescription(description);
        c.setDefaultDimensionLogo(defaultDimensionLogo);
        c.setDefaultDimensionDescription(defaultDimensionDescription);
        c.setGuideLine(guideLine);
        c.setLastSaved(lastSaved);
        c.setUseWizard(useWizard);
        c.setUsedInEditor(usedInEditor);
        c.setMemberTotal(memberTotal);
        if (c.branding() != brandingRecord) c.setBranding(brandingRecord);
        if (brandingRecord && brandingTexts) *brandingRecord = *brandingTexts;
        c.keywordNames() = keywordNames;
        c.keywordValues() = keywordValues;
        c.attachments() = attachments;
        c.setDataRanges(dataRanges);
    }
};

void readCube(Cube& cube, const QString& FileName, bool showProgress, bool quick) {
    ProjectScope scope(model::deliverable());
    cube.clear();
    ArchiveScope busy;
    cube.setQuickLoadFlag(quick);
    CArchive ar;
    openForReading(ar, "cube archive", FileName);  // the stored VersionID is not used

    const CubeBeforeLoad before(cube);
    const int trapsBefore = model::deliverable().trapCount();
    try {
        int32_t total = 0;
        ar.Serialize(total);
        cube.setMemberTotal(total);
        model::setProgressShown(showProgress);
        if (showProgress) model::showLoadProgress(total);
        const CubeRef self = cube.shared_from_this();
        CubeRef root = self;
        ar.Serialize(root);
        if (root != self) model::refuseRecord(err::TypeMismatch, QStringLiteral("Type mismatch: the file holds no cube"));
        failOnTrap(trapsBefore);
    } catch (...) {
        const qint64 at = ar.position();
        const VtError failure = errorFromCurrentException();
        ignoreErrors([&] { before.restore(cube); });
        raiseUnreadable("cube archive", FileName, failure, at);
    }
    cube.setFileVersion(cube.pCurrentVersion());
    busy.finish();
    model::setChangesMade(false);
}

}  // namespace

void Cube::load(const QString& FileName, bool showProgress) { readCube(*this, FileName, showProgress, false); }

void Cube::quickLoad(const QString& FileName, bool showProgress) { readCube(*this, FileName, showProgress, true); }

void Cube::Save(const QString& FileName, bool showProgress) {
    ProjectScope scope(model::deliverable());
    ArchiveScope busy;
    CArchive ar;
    ar.setVersionID(1);
    const std::unique_ptr<ReplacingFile> out = replacing(FileName);
    ar.OpenArchive(*out);
    try {
        model::setProgressShown(showProgress);
        memberTotal_ = memberCount();
        int16_t stored = storedTotal(memberTotal_);
        ar.Serialize(stored);
        if (showProgress) model::showLoadProgress(memberTotal_);
        CubeRef self = shared_from_this();
        ar.Serialize(self);
        ar.CloseArchive();
        out->commit();
    } catch (...) {
        raiseUnwritable("cube archive", FileName, errorFromCurrentException());
    }
    busy.finish();
    model::setChangesMade(false);
}

void Dimension::Save(const QString& FileName, bool showProgress) {
    ProjectScope scope(model::deliverable());
    ArchiveScope busy;
    CArchive ar;
    ar.setVersionID(1);
    const std::unique_ptr<ReplacingFile> out = replacing(FileName);
    ar.OpenArchive(*out);
    try {
        const int total = memberCount();
        int16_t stored = storedTotal(total);
        ar.Serialize(stored);
        model::setProgressShown(showProgress);
        if (showProgress) model::showLoadProgress(total);
        DimensionRef self = shared_from_this();
        ar.Serialize(self);
        ar.CloseArchive();
        out->commit();
    } catch (...) {
        raiseUnwritable("dimension archive", FileName, errorFromCurrentException());
    }
}

void Dimension::load(const QString& FileName, bool showProgress) {
    ProjectScope scope(model::deliverable());
    ArchiveScope busy;
    CArchive ar;
    openForReading(ar, "dimension archive", FileName);

    // The record is read into a dimension of its own and taken over only when it is whole.
    const DimensionRef self = shared_from_this();
    const CubeRef cube = Cube();
    auto read = std::make_shared<vt::Dimension>();
    read->cube_ = cube_;  // the version that gates the later items is our cube's
    const int trapsBefore = model::deliverable().trapCount();
    try {
        int32_t total = 0;
        ar.Serialize(total);
        model::setProgressShown(showProgress);
        if (showProgress) model::showLoadProgress(total);
        DimensionRef root = read;
        ar.Serialize(root);
        if (root != read) model::refuseRecord(err::TypeMismatch, QStringLiteral("Type mismatch: the file holds no dimension"));
        failOnTrap(trapsBefore);

        // Nothing changes unless every hierarchy read can join this dimension and its name can stay
        // this dimension's in its cube.
        for (const auto& h : read->hierarchies_)
            if (hierarchies_.contains(model::keyOf(h->name())))
                model::refuseRecord(err::DuplicateKey,
                                    QStringLiteral("The dimension %1 already has a hierarchy named %2").arg(name_, h->name()));
        const bool renamed = read->name_ != name_;
        if (cube && renamed) {
            const DimensionRef* holder = cube->dimensions().find(model::keyOf(read->name_));
            if (holder && *holder != self)
                model::refuseRecord(err::DuplicateKey,
                                    QStringLiteral("The cube %1 already has a dimension named %2").arg(cube->name(), read->name_));
            if (!name_.isEmpty()) cube->renameDimension(name_, read->name_);
        }
    } catch (...) {
        const qint64 at = ar.position();
        raiseUnreadable("dimension archive", FileName, errorFromCurrentException(), at);
    }

    name_ = read->name_;
    readOnly_ = read->readOnly_;
    hidden_ = read->hidden_;
    isParentChild_ = read->isParentChild_;
    dimensionType_ = read->dimensionType_;
    dimensionOptions_ = read->dimensionOptions_;
    description_ = read->description_;
    logo_ = read->logo_;
    defaultHierarchyLogo_ = read->defaultHierarchyLogo_;
    defaultHierarchyDescription_ = read->defaultHierarchyDescription_;
    guideLine_ = read->guideLine_;
    actingAsMeasures_ = read->actingAsMeasures_;
    membersWithData_ = read->membersWithData_;
    excelRange_ = read->excelRange_;
    for (const auto& a : read->attachments_) attachments_.add(a);
    for (const auto& h : read->hierarchies_) {
        hierarchies_.add(h, model::keyOf(h->name()));
        h->setDimension(self);
        for (const auto& m : h->members()) m->setDimension(self);
        for (const auto& l : h->levels())
            for (const auto& m : l->members()) m->setDimension(self);
    }
    const QString version = cube ? cube->fileVersion() : QString();
    if (model::versionAdmits(version, QStringLiteral("1.6:1.7:1.8:1.9"))) {
        multipleSheets_ = read->multipleSheets_;
        useSheetNames_ = read->useSheetNames_;
        sheetList_ = std::move(read->sheetList_);
    }
    if (model::versionAdmits(version, QStringLiteral("1.7:1.8:1.9"))) dimensionRanges_ = std::move(read->dimensionRanges_);

    busy.finish();
    model::setChangesMade(true);
}

}  // namespace vt
