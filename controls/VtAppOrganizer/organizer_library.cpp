// The library's registration, the store item type table and the small file helpers the commands
// share.

#include "controls/VtAppOrganizer/organizer_private.h"
#include "controls/VtAppOrganizer/vm_app_organizer_ctrl.h"

#include "common/error_report.h"
#include "common/registry.h"
#include "runtime/files.h"
#include "runtime/textfile.h"
#include "ui/factory.h"

#include <QFileInfo>

namespace vt::organizer {

// This table and the two below are indexed by the store item type, so their order is fixed: kCubes
// is 1 and kAuditTrails is 10 in each. Captions also serve as the argument that tells setApp which
// type to show.
const std::array<QString, kTypeCount> typeCaptions = {
    QStringLiteral("Templates"),      QStringLiteral("Cubes"),          QStringLiteral("Data Loading Profiles"),
    QStringLiteral("Data Entry Views"), QStringLiteral("Reports"),      QStringLiteral("Pivot Tables"),
    QStringLiteral("Briefing Books"), QStringLiteral("Applications"),   QStringLiteral("General"),
    QStringLiteral("Graphics"),       QStringLiteral("Audit Trails")};
// General and Graphics have no extension here, since their item names carry their own.
const std::array<QString, kTypeCount> typeExtensions = {
    QStringLiteral(".vtt"), QStringLiteral(".vtc"), QStringLiteral(".vtd"), QStringLiteral(".xls"),
    QStringLiteral(".xls"), QStringLiteral(".xls"), QStringLiteral(".ka3"), QStringLiteral(".vts"),
    QString(),              QString(),              QStringLiteral(".txt")};
// Import searches these strings for the upper-case last three characters of a file name, so the
// entries must be upper case, with the colon keeping neighbours apart.
const std::array<QString, kTypeCount> typeImportFilters = {
    QStringLiteral("VTT:"), QStringLiteral("VTC:"), QStringLiteral("VTD:"), QStringLiteral("XLS:"),
    QStringLiteral("XLS:"), QStringLiteral("XLS"),  QStringLiteral("KA3:"), QStringLiteral("VTS:"),
    QString(),              QStringLiteral("BMP:JPG:PCX:GIF"), QStringLiteral("TXT:")};

void registerControls() {
    common::installErrorReport(deliverable());
    // Only the recipe is registered; a control is made each time a host asks for this ProgID, and
    // the host's add() creates it.
    ui::registerProgId(kProgId, [](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container,
                                   int index) -> ui::Control* {
        return host.add<VmAppOrganizerCtrl>(name, g, container, index);
    });
}

QString applicationDirectory() {
    Variant dir;
    // Zero means the value was read; any other result gives the empty string that callers can test
    // for.
    if (common::fReadValue(QStringLiteral("HKCU"), QStringLiteral("Software\\Vantrel\\Defaults"), QStringLiteral("ApplicationDir"),
                           QStringLiteral("S"), Variant(QString()), dir) != 0)
        return QString();
    QString d = dir.toString();
    // Callers append file names directly, so "/data" has to become "/data/".
    if (!d.endsWith(u'/')) d += u'/';
    return d;
}

QString folderOf(const QString& path) {
    const int slash = static_cast<int>(path.lastIndexOf(u'/'));
    // The slash itself is kept: "/data/Sales.vtc" gives "/data/", ready for a name to be appended.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString firstLine(const QString& path) {
    TextReader in(path);
    return in.atEnd() ? QString() : in.readLine();
}

void writeOneLine(const QString& path, const QString& line) {
    TextWriter out(path);
    out.writeLine(line);
    out.close();
}

TemporaryFiles::~TemporaryFiles() {
    // Errors are swallowed file by file, so one that cannot be deleted does not keep the rest, and
    // nothing is thrown out of the destructor.
    for (const QString& file : files_)
        if (fileExists(file)) ignoreErrors([&] { deleteFile(file); });
}

bool isLink(const QString& path) {
    // With a slash at its end a path names the link's target, which would hide the link. The
    // length check keeps the root "/" whole.
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    return QFileInfo(p).isSymLink();
}

QString holderName(const FileUse& use) {
    // Named owners come first; a holder in this program without a name falls through to the
    // general wording.
    if (heldByNamedOwner(use)) return use.owners.join(QStringLiteral(" and ")) + QStringLiteral(" of this program");
    return use.by == FileUse::By::ThisProgram ? QStringLiteral("this program") : QStringLiteral("another process");
}

}  // namespace vt::organizer
