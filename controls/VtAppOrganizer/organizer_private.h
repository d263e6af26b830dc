#pragma once
// Shared by the organizer's sources: its error path, the store item type table, the message box
// styles and the folders of the application directory.

#include "controls/VtAppOrganizer/organizer.h"

#include "runtime/heldfiles.h"
#include "runtime/trap.h"
#include "ui/msgbox.h"

#include <QString>
#include <QStringList>
#include <array>

namespace vt::organizer {

inline constexpr const char* kModule = "VmAppOrganizerCtrl";

// The error path of the control's procedures: the library's report, the host form unloaded.
inline TrapSite site(ClosableOwner* owner) { return TrapSite{deliverable(), kModule, owner}; }

// The store item types 0 to 10.
inline constexpr int kTypeCount = 11;
inline constexpr int kCubes = 1;
inline constexpr int kAuditTrails = 10;
extern const std::array<QString, kTypeCount> typeCaptions;
extern const std::array<QString, kTypeCount> typeExtensions;
extern const std::array<QString, kTypeCount> typeImportFilters;

// Message box styles: system-modal and brought to the foreground with these buttons and icon.
inline constexpr int kFront = ui::vbSystemModal + ui::vbMsgBoxSetForeground;
inline constexpr int kConfirm = ui::vbYesNo + kFront;
inline constexpr int kExclaim = ui::vbOKOnly + ui::vbExclamation + kFront;
inline constexpr int kInform = ui::vbOKOnly + ui::vbInformation + kFront;

// The application directory from the registry, ending with the separator; "" when the value
// cannot be read (paths are then relative to the current folder).
QString applicationDirectory();
// The folder of a path, ending with the separator ("" for a bare name).
QString folderOf(const QString& path);
// The names of the open workbooks that use a cube of the store: a pivot table reading its local
// cube file `cubPath`, or a data entry workbook made on it.
QStringList openWorkbooksUsingCube(const QString& storePath, const QString& cubeName, const QString& cubPath);
// The first line of a text file ("" when it has none); raises when it cannot be read.
QString firstLine(const QString& path);
// A text file of one line (CR LF), replacing what the file held.
void writeOneLine(const QString& path, const QString& line);
// Files of one command that go on every way out (what cannot be deleted stays).
class TemporaryFiles {
public:
    TemporaryFiles() = default;
    ~TemporaryFiles();
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;
    TemporaryFiles& operator<<(const QString& path) {
        files_ << path;
        return *this;
    }

private:
    QStringList files_;
};
// Whether the path (a trailing separator aside) is a symbolic link: nothing is written through one.
bool isLink(const QString& path);

// Who holds a file in use, for messages: the holders in this program as they name themselves, with
// " of this program" ("the workbook Q1.xlsx of this program"), else "this program" or "another
// process".
QString holderName(const FileUse& use);
// Whether the holders are this program's and named, so that closing them frees the file.
inline bool heldByNamedOwner(const FileUse& use) { return use.by == FileUse::By::ThisProgram && !use.owners.isEmpty(); }

}  // namespace vt::organizer
