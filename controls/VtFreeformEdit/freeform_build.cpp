// The build page: saving the cube definition into the application store ("SAVE"), building the
// fact database and the local cube file ("CUBE"), and "Build Cube", which saves, takes over the
// name and description, carries the files of a renamed cube over and builds.

#include "controls/VtFreeformEdit/freeform_private.h"
#include "controls/VtFreeformEdit/vm_freeform_edit_ctrl.h"
#include "appstore/application_store.h"
#include "common/global.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/renamed_cube.h"
#include "model/cube.h"
#include "runtime/error.h"
#include "runtime/files.h"

#include <QFile>

namespace vt::freeform {
namespace {

// Stores the cube's definition and builds its files, with three entry points: saveToStore only
// stores, buildCube only checks and builds, and butBuild_Click does both and takes over the typed
// name in between. All three first refuse a rename onto another stored cube. runBuild does the
// actual build and ends by storing the definition again, under the name the cube has by then.
// savedName_ links the steps: it records the name last stored, so that the cube's own entry is not
// taken for a foreign one.
constexpr int32_t ftype_models = 1;
// The two sets differ in one flag each: INITIALIZE_FACT here, RETAIN_DATA in kKeepData. runBuild
// passes one or the other, never both flags together.
constexpr int32_t kFreshBuild = INITIALIZE_FACT | CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE;  // 15
constexpr int32_t kKeepData = CREATE_MDB | MAKE_CUB | CREATE_DATA_ENTRY_TABLE | RETAIN_DATA;       // 30

// Whether a cube name can name its files in the application directory and nowhere else.
bool plainFileName(const QString& name) {
    // "." and ".." contain no forbidden character but name directories, so they need a test of
    // their own.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // Separators and the colon are refused on every platform, as are control characters below 32.
    // "Sales 2" passes; "a/b" and "C:x" do not.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32) return false;
    return true;
}

}  // namespace

QString VmFreeformEditCtrl::applicationDirectory() const {
    // Everything up to and including the last separator of the store path; "\" and "/" both count.
    const int last = std::max(selectedApp_.lastIndexOf(QLatin1Char('\\')), selectedApp_.lastIndexOf(QLatin1Char('/')));
    // Keeping the separator lets callers append a file name directly: "C:\Data\store.x" has its
    // last separator at 7, and left(8) gives "C:\Data\". Without a separator the result is empty,
    // and the file names built from it are relative.
    return last < 0 ? QString() : selectedApp_.left(last + 1);
}

// Shows at most one message and returns its text, so an empty result means that both kinds of
// dimension exist. The caller decides whether a warning stops the work: saveToStore ignores it,
// butBuild_Click does not build after it.
QString VmFreeformEditCtrl::missingDimensionWarning() {
    QString message;
    if (!cube_->measureDimension()) message = QStringLiteral("You have no Measure ");
    if (cube_->timeDimensionCount() == 0) {
        if (!message.isEmpty()) message += QStringLiteral("or Time dimensions");
        else message = QStringLiteral("You have no Time dimension ");
    }
    if (!message.isEmpty()) ui::MsgBox(message, kPlainStyle, QStringLiteral("Warning"));
    return message;
}

// An opened cube renamed onto the name of another cube of the store would overwrite that cube's
// definition and files: refused before anything is written.
static bool renamedOntoStoredCube(const CubeRef& cube, bool opened, const QString& openedName, const QString& savedName,
                                  const QString& store) {
    // Names are compared without case, so changing "Sales" to "SALES" does not count as a rename.
    if (!opened || cube->name().compare(openedName, Qt::CaseInsensitive) == 0) return false;
    // After "Sales" was renamed to "Budget" and stored, the store holds a "Budget" that is this
    // cube. Without this test the next save would be refused.
    if (!savedName.isEmpty() && cube->name().compare(savedName, Qt::CaseInsensitive) == 0) return false;  // our own item
    applicationStore items;
    if (items.findItem(store, cube->name(), ftype_models).isEmpty()) return false;
    ui::MsgBox(QStringLiteral("Cube ") + cube->name() + QStringLiteral(" already exists. Please, enter a different name."),
               kPlainStyle, kErrorTitle);
    return true;
}

// The definition reaches the store through a temporary file: the cube writes it, addItem takes it
// in under the given name, and the file is removed. Without a temporary name nothing is stored and
// savedName_ keeps its value.
void VmFreeformEditCtrl::saveDefinition(const QString& name) {
    const QString temp = getATempFileName();
    if (temp.isEmpty()) return;
    cube_->Save(temp, true);
    applicationStore store;
    store.addItem(selectedApp_, name, temp, ftype_models);
    // Set only after addItem has returned, so an exception there leaves the previously stored name
    // in place.
    savedName_ = name;
    QFile::remove(temp);
}

void VmFreeformEditCtrl::saveToStore() {
    trap(ctrlSite(this), "Private Sub saveToStore()", [&] {
        if (!cube_) return;
        if (renamedOntoStoredCube(cube_, cubeOpened_, openedCubeName_, savedName_, selectedApp_)) return;
        // Only informs here: a definition that still lacks a dimension is stored all the same.
        missingDimensionWarning();
        saveDefinition(cube_->name());
    });
}

void VmFreeformEditCtrl::butBuild_Click() {
    trap(ctrlSite(this), "Private Sub butBuild_Click()", [&] {
        if (!cube_) return;
        if (renamedOntoStoredCube(cube_, cubeOpened_, openedCubeName_, savedName_, selectedApp_)) return;
        // The warning comes before the save, but its result is used only after the name and
        // description have been taken over. An incomplete cube is therefore stored and renamed in
        // memory, but not built.
        const bool warned = !missingDimensionWarning().isEmpty();
        // Stores under the name the cube has before the typed one is applied. The new name gets
        // into the store with the save at the end of runBuild.
        saveDefinition(cube_->name());
        const QString typed = txtCubeName->text();
        if (typed.isEmpty()) {
            ui::MsgBox(QStringLiteral("Please enter a name for the cube."), kPlainStyle, kErrorTitle);
            return;
        }
        if (!validateCubeName(typed)) return;
        cube_->setName(typed);
        cube_->setDescription(txtCubeDesc->text());
        if (warned) return;
        // The data moves with the cube; a fact database already under the new name is never
        // overwritten (the old one then stays where it is).
        if (cube_->name() != openedCubeName_ && cubeOpened_ && plainFileName(openedCubeName_))
            carryOverRenamedCube(selectedApp_, openedCubeName_, cube_->name());
        runBuild();
    });
}

void VmFreeformEditCtrl::buildCube() {
    trap(ctrlSite(this), "Private Sub tlbMain_CUBE()", [&] {
        if (!cube_) return;
        if (renamedOntoStoredCube(cube_, cubeOpened_, openedCubeName_, savedName_, selectedApp_)) return;
        runBuild();
    });
}

void VmFreeformEditCtrl::runBuild() {
    trap(ctrlSite(this), "Private Sub buildCube()", [&] {
        // The cube's name names its files: it must not lead out of the application directory.
        if (!plainFileName(cube_->name())) {
            ui::MsgBox(QStringLiteral("The cube name must not contain any of the following characters\r\n") +
                           QStringLiteral(".,;`':/\\*") + QChar(0x00A6) + QStringLiteral("?&%$!-+=()[]{}\""),
                       kPlainStyle, kErrorTitle);
            return;
        }
        const QString dir = applicationDirectory();
        const QString cubPath = dir + cube_->name() + QStringLiteral(".CUB");
        const QString factPath = dir + cube_->name() + QStringLiteral(".VTF");
        // Noted before the build, which can create this file itself. The answer picks the build
        // options and later decides between the "updated" and "created" messages.
        const bool factExisted = fileExists(factPath);
        if (!cube_->measureDimension()) {
            ui::MsgBox(QStringLiteral("The cube cannot be created without a Measure dimension."), kPlainStyle, kErrorTitle);
            return;
        }
        if (cube_->timeDimensionCount() == 0) {
            ui::MsgBox(QStringLiteral("The cube cannot be created without a Time dimension."), kPlainStyle, kErrorTitle);
            return;
        }
        // The checks above have already made sure of a measure and a time dimension, so a count of
        // 2 leaves no third one.
        if (cube_->dimensionCount() == 2) {
            ui::MsgBox(QStringLiteral("The cube cannot be created without at least 1 Category dimension."), kPlainStyle,
                       kErrorTitle);
            return;
        }
        mouseWait();
        // The paths and the cube must be set before execute(), which is given only the options.
        cubFile builder;
        builder.setDebugMode(true);
        builder.setTheCub(cubPath);
        builder.setTheCube(cube_);
        builder.setTheMDB(factPath);
        builder.setTheProvider(QStringLiteral("MSOLAP.2"));
        // An old cube file is deleted first. If deleteFile throws, the build stops before the fact
        // database is touched, and the pointer is set back because this path leaves early.
        if (fileExists(cubPath)) {
            try {
                deleteFile(cubPath);
            } catch (const VtError&) {
                ui::MsgBox(QStringLiteral("This cube cannot be created because another process has it open.\r\n(") + cubPath +
                               QStringLiteral(")"),
                           kCriticalStyle, kErrorTitle);
                mouseNormal();
                return;
            }
        }
        // The check box forces a fresh build. Without it an existing fact file keeps its data
        // (30), and a missing one leads to a fresh build (15) as well.
        const int32_t options = chkInitialize->value() == 1 ? kFreshBuild : factExisted ? kKeepData : kFreshBuild;
        builder.execute(options);
        // Failure is reported as text: an empty string means success, and only then is cubeBuilt_
        // set.
        const QString error = builder.lastError();
        if (factExisted) {
            if (error.isEmpty()) {
                ui::MsgBox(QStringLiteral("Cube ") + cube_->name() + QStringLiteral(" has been updated successfully"),
                           kPlainStyle, QStringLiteral("Updated Successfully"));
                cubeBuilt_ = true;
            } else {
                ui::MsgBox(QStringLiteral("Error updating cube ") + error, kPlainStyle, kErrorTitle);
            }
        } else if (error.isEmpty()) {
            ui::MsgBox(QStringLiteral("Cube ") + cube_->name() + QStringLiteral(" has been created successfully"), kPlainStyle,
                       QStringLiteral("Created Successfully"));
            cubeBuilt_ = true;
        } else {
            ui::MsgBox(QStringLiteral("Error creating cube ") + error, kPlainStyle, kErrorTitle);
        }
        // Marked before saving so that the stored definition is written from a cube with the flag
        // set. Both steps also run after a build that reported an error.
        cube_->setUsedInEditor(true);
        saveDefinition(cube_->name());
        mouseNormal();
    });
}

}  // namespace vt::freeform
