/*
 * Keeps a keyed list of file names, each name being its own key, and turns the list and the
 * settings into one archiver call. The constructor seeds the list with a placeholder, so the
 * reported count leaves one out while the limit on names includes it. The message text is kept by
 * the zip functions, not by the object, and each run clears it before the archiver's lines are
 * appended.
 */
#include "tools/VtCompress/zk_zip_files.h"

#include "runtime/clock.h"
#include "runtime/error.h"
#include "tools/VtCompress/zip_messages.h"
#include "tools/VtCompress/zip_writer.h"

namespace vt {

ZkZipFiles::ZkZipFiles() { files_.add(zip::kPlaceholder, zip::kPlaceholder); }

int32_t ZkZipFiles::ZipFileCount() const { return files_.count() - 1; }

void ZkZipFiles::AddFile(const QString& sFileName) {
    if (files_.contains(sFileName))
        throw VtError(zip::kErrAlreadyListed, QStringLiteral("File is already in Zip List"),
                      QStringLiteral("ZkZip::AddFile"), lastSystemError());
    files_.add(sFileName, sFileName);
}

void ZkZipFiles::RemoveFile(const QString& sFileName) {
    if (!files_.contains(sFileName))
        throw VtError(zip::kErrNotListed, QStringLiteral("File is not in Zip List"),
                      QStringLiteral("ZkZip::RemoveFile"), lastSystemError());
    files_.remove(sFileName);
}

int32_t ZkZipFiles::MakeZipFile() {
    try {
        // The placeholder counts too: with it in the list 999 added names pass, and 1000 make 1001
        // and raise.
        if (files_.count() > kMaxNames) raiseError(err::SubscriptOutOfRange);
        QStringList names;
        for (const QString& name : files_) names << name;

        zip::clearMessageText();
        zip::ArchiveOptions options;
        options.recurseFolders = recurseFolders_;
        options.updateOnlyNewer = updatingZip_;
        options.rootDirectory = rootDirectory_;
        return zip::writeArchive(zipFileName_, names, options, [](const QString& text) {
            zip::appendMessageText(text.left(4096));
            doEvents();
        });
    } catch (const VtError& e) {
        throw VtError(e.number(), e.description(), QStringLiteral("ZkZipFiles::MakeZipFile"), e.lastDllError());
    }
}

QString ZkZipFiles::GetLastMessage() const { return zip::messageText(); }

}  // namespace vt
