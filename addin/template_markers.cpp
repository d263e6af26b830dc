// The workbook template markers: six empty template files in the folder "Vantrel" under the
// spreadsheet's templates folder, which its File New offers while the add-in is connected.

#include "addin/menus.h"
#include "addin/shell_context.h"
#include "runtime/fileopen.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/trap.h"

#include <QFile>

namespace vt::vtmain {

namespace {
constexpr const char* kModule = "Menus.cls";

QString markerFile(const QString& folder, const QString& name) { return joinPath(folder, name + QStringLiteral(".xlt")); }
}  // namespace

QString Menus::templateFolder() const { return templatesPath + QStringLiteral("Vantrel"); }

QStringList Menus::ReadFile() {
    return trapResult<QStringList>({deliverable(), kModule}, "Private Function ReadFile() As String()", [&](QStringList& names) {
        names = {QStringLiteral("1.Cube"),          QStringLiteral("2.Data Entry Worksheet"),
                 QStringLiteral("3.Data Loading Profile"), QStringLiteral("4.Pivot Table"),
                 QStringLiteral("5.Formatted Report"),     QStringLiteral("6.Briefing Book")};
    });
}

void Menus::CreateTemplateFiles() {
    trap({deliverable(), kModule}, "Private Sub CreateTemplateFiles()", [&] {
        const QString folder = templateFolder();
        if (dirList(folder, dirFolders).isEmpty()) makeFolder(folder);
        for (const QString& name : templateNames) {
            // Opened for writing in place: a missing marker is made empty, an existing one keeps
            // whatever it holds.
            ignoreErrors([&] {
                QFile file;
                openFileForStatement(file, markerFile(folder, name), FileOpenMode::WriteInPlace);
                closeFileForStatement(file);
            });
        }
    });
}

void Menus::RemoveTemplateFiles() {
    trap({deliverable(), kModule}, "Private Sub RemoveTemplateFiles()", [&] {
        const QString folder = templateFolder();
        for (const QString& name : templateNames) ignoreErrors([&] { deleteFile(markerFile(folder, name)); });
    });
}

}  // namespace vt::vtmain
