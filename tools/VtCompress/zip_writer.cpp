/*
 * Adds files and folders to a zip archive in two passes. A Collector first turns the listed names
 * into Entry records, settling paths, recursion, repeats and unreadable files, so the archive is
 * not opened when nothing is left to add. writeArchive then feeds the records to libzip on a
 * temporary copy, and commits that copy over the target after zip_close succeeds. Problems with
 * one entry are printed as warnings and the run goes on; failures of the archive itself end it
 * with a status code.
 */
#include "tools/VtCompress/zip_writer.h"

#include "runtime/drives.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/replacing_file.h"
#include "tools/VtCompress/entry_names.h"
#include "tools/VtCompress/zk_zip_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <optional>
#include <sys/stat.h>
#include <zip.h>

namespace vt::zip {

namespace {

// One item to store. writeArchive tells folders from files by the empty sourcePath, so a file
// entry must have its path filled in.
struct Entry {
    QString sourcePath;  // empty for a folder entry
    QString name;        // the stored name; folders end with "/"
    QFileInfo info;
};

QString slashes(const QString& path) {
    QString s = path;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

// An existing path as spelled on disk (names are found whatever their letter case); the path as
// given when it cannot be looked up.
QString onDisk(const QString& path) {
    try {
        return lookupPath(path).path;
    } catch (const VtError&) {
        return path;
    }
}

// The upper-cased root relies on onDisk to get back the spelling used on disk. An empty root means
// the current folder.
QString rootFolder(const QString& rootDirectory) {
    const QString root = slashes(rootDirectory.toUpper());
    if (root.isEmpty()) return currentFolder();
    return onDisk(root);
}

// Builds the entry list in the order names are given, with each stored name at most once. It holds
// references to the options and the print function, so both must outlive it.
class Collector {
public:
    Collector(const ArchiveOptions& options, const QString& zipPath, const PrintFunction& print)
        : options_(options), root_(rootFolder(options.rootDirectory)), print_(print) {
        // absoluteFilePath works without the file being there, which matters because the archive
        // may not exist yet.
        zipCanonical_ = QFileInfo(zipPath).absoluteFilePath();
    }

    // Resolves one listed name and adds what it stands for. A relative name is looked up below the
    // root but stored as given, so "docs/a.txt" does not carry the root into the archive; an
    // absolute one is stored from its full path. A missing name gives a warning and does not
    // affect the status.
    void addName(const QString& listed) {
        const QString given = slashes(listed);
        const bool relative = QFileInfo(given).isRelative();
        const QString path = onDisk(relative ? joinPath(root_, given) : given);
        const QFileInfo info(path);
        if (!info.exists()) {
            print_(QStringLiteral("\tzip warning: name not matched: %1\n").arg(listed));
            return;
        }
        const QString stored = storedName(relative ? given : info.absoluteFilePath());
        if (info.isDir()) {
            addFolder(info, stored);
            if (!options_.recurseFolders) return;
            // Subfolders are walked, but a link to a folder is not entered because FollowSymlinks
            // is not set; it still gets a folder entry.
            QDirIterator it(info.absoluteFilePath(), QDir::AllEntries | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                it.next();
                const QFileInfo child = it.fileInfo();
                // The child's path relative to the listed folder is put behind that folder's
                // stored name: "docs" holding "a/b.txt" hands "docs/a/b.txt" to storedName.
                const QString childStored =
                    storedName(stored + QLatin1Char('/') + QDir(info.absoluteFilePath()).relativeFilePath(child.absoluteFilePath()));
                if (child.isDir())
                    addFolder(child, childStored);
                else
                    addFile(child, childStored);
            }
            return;
        }
        addFile(info, stored);
    }

    std::vector<Entry>& entries() { return entries_; }
    bool unreadable() const { return unreadable_; }

private:
    void addFolder(const QFileInfo& info, const QString& stored) {
        if (stored.isEmpty()) return;
        addEntry(Entry{QString(), stored + QLatin1Char('/'), info});
    }
    // Opens the file once as a trial. libzip reads the contents as late as zip_close, where one
    // unreadable file would fail the whole archive; here it costs a warning and sets unreadable_.
    void addFile(const QFileInfo& info, const QString& stored) {
        if (info.absoluteFilePath() == zipCanonical_) return;  // never the archive itself
        if (stored.isEmpty()) return;
        QFile probe(info.absoluteFilePath());
        if (!probe.open(QIODevice::ReadOnly)) {
            print_(QStringLiteral("\tzip warning: could not open for reading: %1\n").arg(info.absoluteFilePath()));
            unreadable_ = true;
            return;
        }
        addEntry(Entry{info.absoluteFilePath(), stored, info});
    }
    // Keeps the first entry of a name, compared with letter case. Folder names end in "/", so
    // folder "a/" and file "a" do not clash.
    void addEntry(Entry entry) {
        if (seen_.contains(entry.name)) {
            print_(QStringLiteral("\tzip warning: name repeated, first one kept: %1\n").arg(entry.name));
            return;
        }
        seen_.insert(entry.name);
        entries_.push_back(std::move(entry));
    }

    const ArchiveOptions& options_;
    QString root_;
    QString zipCanonical_;
    const PrintFunction& print_;
    std::vector<Entry> entries_;
    QSet<QString> seen_;
    bool unreadable_ = false;
};

// The text comes from the archive handle, so call this before zip_discard.
QString libzipError(zip_t* archive) { return QString::fromLocal8Bit(zip_strerror(archive)); }

// Gives the text for a zip_open failure, when there is no archive handle to ask. The text is
// copied into a QString before zip_error_fini releases the error.
QString openError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

}  // namespace

int32_t writeArchive(const QString& zipPath, const QStringList& names, const ArchiveOptions& options,
                     const PrintFunction& print) {
    Collector collector(options, zipPath, print);
    for (const QString& name : names) collector.addName(name);
    auto& entries = collector.entries();
    if (entries.empty()) {
        print(QStringLiteral("\nzip error: Nothing to do! (%1)\n").arg(zipPath));
        return ZkZipFiles::ZeNone;
    }

    // Read before anything is written: later failures answer ZeWrite for an archive that was there
    // and ZeCreate for a new one.
    const bool existed = QFileInfo::exists(zipPath);
    // The archive is built in a copy beside it and put in its place only when complete.
    std::optional<ReplacingFile> out;
    try {
        out.emplace(zipPath);
        // The zip library makes a new archive where no file is, and adds to a copy of the old one.
        QFile::remove(out->tempPath());
        // QFile::copy refuses an existing destination, so the temporary path has to be cleared
        // first.
        if (existed && !QFile::copy(out->target(), out->tempPath())) raiseError(err::PermissionDenied);
    } catch (const VtError& e) {
        print(QStringLiteral("\nzip error: %1 (%2)\n").arg(e.description(), zipPath));
        return existed ? ZkZipFiles::ZeWrite : ZkZipFiles::ZeCreate;
    }
    int openCode = 0;
    zip_t* archive = zip_open(QFile::encodeName(out->tempPath()).constData(), ZIP_CREATE, &openCode);
    if (!archive) {
        const bool notZip = openCode == ZIP_ER_NOZIP || openCode == ZIP_ER_INCONS;
        print(QStringLiteral("\nzip error: %1 (%2)\n")
                  .arg(notZip ? QStringLiteral("Zip file structure invalid") : openError(openCode), zipPath));
        return notZip ? ZkZipFiles::ZeForm : ZkZipFiles::ZeCreate;
    }

    for (const Entry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        // Finds entries from the old archive as well; a negative result means the name is new.
        const zip_int64_t existing = zip_name_locate(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        if (entry.sourcePath.isEmpty()) {
            // A folder entry has no contents to renew, so one already present is left alone
            // without a message.
            if (existing >= 0) continue;
            if (zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                print(QStringLiteral("\tzip warning: %1: %2\n").arg(entry.name, libzipError(archive)));
                continue;
            }
            print(QStringLiteral("  adding: %1\n").arg(entry.name));
            continue;
        }
        if (existing >= 0 && options.updateOnlyNewer) {
            // The file must be at least two seconds newer to replace the entry: with a stored time
            // of 1000, a file of 1001 is skipped and one of 1002 is taken. If the stored time
            // cannot be read, the file replaces the entry.
            zip_stat_t st;
            zip_stat_init(&st);
            // Archive times keep two seconds' precision.
            if (zip_stat_index(archive, existing, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME) &&
                entry.info.lastModified().toSecsSinceEpoch() < static_cast<qint64>(st.mtime) + 2)
                continue;
        }
        zip_source_t* source = zip_source_file(archive, QFile::encodeName(entry.sourcePath).constData(), 0, -1);
        if (!source) {
            print(QStringLiteral("\tzip warning: could not open for reading: %1\n").arg(entry.sourcePath));
            continue;
        }
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // libzip takes over the source when zip_file_add succeeds; after a failure it still
            // belongs to the caller and must be freed here.
            zip_source_free(source);
            print(QStringLiteral("\tzip warning: %1: %2\n").arg(entry.name, libzipError(archive)));
            continue;
        }
        // Packs Qt's permission flags, which keep one hex digit per class, into Unix octal: others
        // from bit 0, group from bit 4, owner from bit 12. Owner 0x6000, group 0x0040 and others
        // 0x0004 give 0644. The Unix mode belongs in the upper 16 bits of the attributes.
        const zip_uint32_t mode = S_IFREG | (static_cast<zip_uint32_t>(entry.info.permissions()) & 0x7) |
                                  ((static_cast<zip_uint32_t>(entry.info.permissions()) >> 4 & 0x7) << 3) |
                                  ((static_cast<zip_uint32_t>(entry.info.permissions()) >> 12 & 0x7) << 6);
        zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, mode << 16);
        print(QStringLiteral("%1: %2\n")
                  .arg(existing >= 0 ? QStringLiteral("updating") : QStringLiteral("  adding"), entry.name));
    }

    // The contents are read and written here. A failed zip_close leaves the handle open, so the
    // error text is taken first and zip_discard then releases it.
    if (zip_close(archive) < 0) {
        print(QStringLiteral("\nzip error: %1 (%2)\n").arg(libzipError(archive), zipPath));
        zip_discard(archive);
        return existed ? ZkZipFiles::ZeWrite : ZkZipFiles::ZeCreate;
    }
    // An archive left without entries is no file at all (the zip library removes it).
    if (QFileInfo::exists(out->tempPath())) {
        try {
            out->commit();
        } catch (const VtError& e) {
            print(QStringLiteral("\nzip error: %1 (%2)\n").arg(e.description(), zipPath));
            return existed ? ZkZipFiles::ZeWrite : ZkZipFiles::ZeCreate;
        }
    }
    // Files skipped as unreadable turn an otherwise successful run into ZeOpen, although the
    // archive has been written.
    return collector.unreadable() ? ZkZipFiles::ZeOpen : ZkZipFiles::ZeOk;
}

}  // namespace vt::zip
