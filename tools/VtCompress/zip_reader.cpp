/*
 * Reads zip archives through libzip: extracts, tests, prints or lists their entries, or just
 * returns their names. extractArchive opens the archive and hands it to an Extractor, whose run()
 * picks one job from the options and, for an extraction, checks the room first and then goes
 * through the entries in order. Each entry passes the name check, the folder check, the replace
 * decision and the password before its data go to a temporary file that is renamed into place.
 * Messages and questions go out through the callbacks. A status code gathers the worst outcome, so
 * that one bad entry does not end the run, whereas a full disk does.
 */
#include "tools/VtCompress/zip_reader.h"

#include "tools/VtCompress/entry_names.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace vt::zip {

namespace {

// Releases the archive on every way out. zip_discard drops the handle without writing anything
// back, which suits an archive that is only read.
struct Closer {
    zip_t* archive;
    ~Closer() {
        if (archive) zip_discard(archive);
    }
};
// Closes an open entry when its scope ends; in entry() that comes before the archive itself is
// released by the caller's Closer.
struct FileCloser {
    zip_file_t* file;
    ~FileCloser() {
        if (file) zip_fclose(file);
    }
};

// The mask can be read only by setting another, so it is set to 0 and put back at once.
mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Puts a carriage return before each line feed that lacks one and leaves existing pairs alone:
// "a\nb\r\n" becomes "a\r\nb\r\n". The reserve is a guess of one line end per 16 bytes; longer
// output just grows the array.
QByteArray toCrLf(const QByteArray& data) {
    QByteArray out;
    out.reserve(data.size() + data.size() / 16);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c == '\n' && (i == 0 || data.at(i - 1) != '\r')) out.append('\r');
        out.append(c);
    }
    return out;
}

// Writes all of `data` to the descriptor: 0, or the errno of the write that failed.
int writeAll(int fd, const char* data, qint64 size) {
    // write() may take only part of the data, so the loop goes on from where it stopped. A call
    // interrupted by a signal is tried again and is no failure.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= n;
    }
    return 0;
}

// A write that failed for want of room: the disk or the user's quota is full, or the file would
// pass the size limit of the process.
bool isNoRoom(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// Compares paths with links resolved. A path that does not resolve, such as a link to nothing, has
// an empty canonical path and counts as outside. The "/" after the root matters: without it
// "/out2" would pass as lying inside "/out".
bool isInside(const QString& folder, const QString& canonicalRoot) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty()) return false;
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/'));
}

// One pass over one archive. The options and callbacks are held by reference, so they must outlive
// the object; the archive stays the caller's to release.
class Extractor {
public:
    Extractor(zip_t* archive, const QString& zipPath, const QString& extractDir, const ExtractOptions& options,
              const ExtractCallbacks& callbacks)
        : archive_(archive), zipPath_(zipPath), dir_(extractDir), options_(options), cb_(callbacks) {}

    // The comment option goes before listing, and listing before everything else. Testing and
    // printing need no folder, so root_ stays empty for them.
    int32_t run() {
        if (options_.comment) return showComment();
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        if (options_.list) return list(count);
        if (options_.quiet == 0) say(QStringLiteral("Archive:  %1\n").arg(zipPath_));
        if (count == 0) {
            warn(QStringLiteral("warning [%1]:  zipfile is empty\n").arg(zipPath_));
            return status_;
        }
        if (!options_.test && !options_.toStdOut) {
            if (!QDir().mkpath(dir_)) {
                fail(QStringLiteral("checkdir error:  cannot create extraction directory: %1\n").arg(dir_));
                return status_;
            }
            // Taken only after mkpath, since a folder that does not exist has no canonical path.
            // isInside compares against this value.
            root_ = QFileInfo(dir_).canonicalFilePath();
            // Counts the whole archive, including entries that may later be skipped, so the check
            // can refuse an extraction that would have fitted.
            const qint64 need = roomNeeded(count);
            const qint64 available = QStorageInfo(dir_).bytesAvailable();
            // QStorageInfo gives a negative figure when it cannot tell; the check is then skipped,
            // and a full disk is noticed by the failing write.
            if (available >= 0 && need > available) {
                noRoom(QStringLiteral("error:  not enough room in %1: the entries need %2 bytes, %3 are free\n")
                           .arg(dir_)
                           .arg(need)
                           .arg(available));
                return status_;
            }
        }
        // stopped_ is set by noRoom; other failures let the loop go on to the next entry.
        for (zip_int64_t i = 0; i < count && !stopped_; ++i) entry(static_cast<zip_uint64_t>(i));
        return status_;
    }

private:
    void say(const QString& text) {
        if (cb_.print) cb_.print(text);
    }
    void note(const QString& text) {  // per-entry progress, only with every message
        if (options_.quiet == 0) say(text);
    }
    void warn(const QString& text) {
        say(text);
        // max keeps the larger code, so a later message cannot lower the status that an earlier
        // one set.
        status_ = std::max<int32_t>(status_, PkWarn);
    }
    void fail(const QString& text) {
        say(text);
        status_ = std::max<int32_t>(status_, PkErr);
    }
    // No room on the disk: nothing more is written.
    void noRoom(const QString& text) {
        say(text);
        // Set outright, not through max; no entry follows that could change it.
        status_ = PkDisk;
        stopped_ = true;
    }

    // The room the files of the archive take once written: their sizes, each rounded up to whole
    // blocks of 4096 bytes. Entries that claim more than any disk holds give the largest figure.
    qint64 roomNeeded(zip_int64_t count) {
        constexpr zip_uint64_t block = 4096;
        constexpr zip_uint64_t most = static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max());
        zip_uint64_t need = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
            // One byte takes 4096, 4096 bytes take 4096, 4097 take 8192 and an empty file takes
            // nothing. The cap comes first, so that adding block - 1 cannot wrap round for a huge
            // claimed size.
            const zip_uint64_t size = st.size > most ? most : (st.size + block - 1) / block * block;
            // Compares with what is left up to the maximum instead of adding first, so the sum
            // stops at the maximum and cannot overflow. Two entries that each claim the maximum
            // still give the maximum.
            need = size > most - need ? most : need + size;
        }
        return static_cast<qint64>(need);
    }

    int32_t showComment() {
        int length = 0;
        const char* text = zip_get_archive_comment(archive_, &length, ZIP_FL_ENC_GUESS);
        if (text && length > 0) say(QString::fromUtf8(text, length) + QLatin1Char('\n'));
        return status_;
    }

    // Quiet level 1 drops the archive line but keeps heading and totals; from level 2 on only the
    // entries are printed.
    int32_t list(zip_int64_t count) {
        if (options_.quiet == 0) say(QStringLiteral("Archive:  %1\n").arg(zipPath_));
        if (options_.quiet < 2)
            say(options_.verbose ? QStringLiteral(" Length   Method    Size  Cmpr    Date    Time   CRC-32   Name\n")
                                 : QStringLiteral("  Length      Date    Time    Name\n"));
        qint64 total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0) continue;
            const QString when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.mtime))
                                     .toString(QStringLiteral("MM-dd-yyyy hh:mm"));
            const QString name = QString::fromUtf8(st.name);
            if (options_.verbose) {
                // The share saved: 1000 bytes packed into 250 give 100 - 25 = 75. An empty entry
                // gives 0, which also avoids dividing by zero.
                const int ratio = st.size ? static_cast<int>(100 - (st.comp_size * 100) / st.size) : 0;
                // The name is filled in last, because a later arg() would take a "%1" inside it
                // for a place marker.
                say(QStringLiteral("%1  %2 %3 %4% %5 %6  %7\n")
                        .arg(st.size, 8)
                        .arg(st.comp_method == ZIP_CM_STORE ? QStringLiteral("Stored") : QStringLiteral("Defl:N"), -6)
                        .arg(st.comp_size, 8)
                        .arg(ratio, 3)
                        .arg(when)
                        .arg(st.crc, 8, 16, QLatin1Char('0'))
                        .arg(name));
            } else {
                say(QStringLiteral("%1  %2   %3\n").arg(st.size, 9).arg(when, name));
            }
            total += static_cast<qint64>(st.size);
        }
        if (options_.quiet < 2) say(QStringLiteral("%1                     %2 files\n").arg(total, 9).arg(count));
        return status_;
    }

    // Opens an entry, asking for a password when it is encrypted. Null when it is to be skipped.
    zip_file_t* open(zip_uint64_t index, const zip_stat_t& st, const QString& name) {
        // Without the valid flag the method field says nothing, so such an entry is opened as
        // unencrypted.
        const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        if (!encrypted) {
            zip_file_t* file = zip_fopen_index(archive_, index, 0);
            if (!file) fail(QStringLiteral("  error:  cannot read %1: %2\n").arg(name, QString::fromLocal8Bit(zip_strerror(archive_))));
            return file;
        }
        // The last password that worked is tried first, so an archive with a single password asks
        // once.
        if (!password_.isEmpty()) {
            if (zip_file_t* file = zip_fopen_index_encrypted(archive_, index, 0, password_.constData())) return file;
        }
        // After an empty answer no more questions are asked; further entries open only if the
        // remembered password fits them.
        if (skipPassword_) {
            warn(QStringLiteral("   skipping: %1  incorrect password\n").arg(name));
            return nullptr;
        }
        const QString answer = cb_.password ? cb_.password() : QString();
        if (answer.isEmpty()) {
            skipPassword_ = true;
            warn(QStringLiteral("   skipping: %1  incorrect password\n").arg(name));
            return nullptr;
        }
        const QByteArray pw = answer.toLocal8Bit();
        zip_file_t* file = zip_fopen_index_encrypted(archive_, index, 0, pw.constData());
        if (!file) {
            // A wrong password costs only this entry: it is not remembered, and the next encrypted
            // entry asks again.
            warn(QStringLiteral("   skipping: %1  incorrect password\n").arg(name));
            return nullptr;
        }
        password_ = pw;
        return file;
    }

    // Reads an entry to its end, handing each piece to `sink`. False when its data are bad or
    // the sink refused a piece.
    bool readEntry(zip_file_t* file, const QString& name, const std::function<bool(const char*, qint64)>& sink) {
        char buffer[65536];
        for (;;) {
            const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
            if (n < 0) {
                fail(QStringLiteral("  error:  %1: %2\n").arg(name, QString::fromLocal8Bit(zip_file_strerror(file))));
                return false;
            }
            // Zero marks the end of the data. libzip compares the checksum there, so an entry
            // counts as good only when read this far.
            if (n == 0) return true;
            // No message here: the sink that refuses, write(), has already reported the reason.
            if (!sink(buffer, n)) return false;
        }
    }

    // Holds the whole entry in memory, for callers that need all of it before they can go on.
    bool readAll(zip_file_t* file, const QString& name, QByteArray& out) {
        return readEntry(file, name, [&out](const char* data, qint64 n) {
            out.append(data, n);
            return true;
        });
    }

    // Writes to the file `path` open as `fd`; false (reported) when a write fails.
    bool write(int fd, const QString& path, const char* data, qint64 n) {
        // A lack of room ends the whole extraction, while another write error costs only this
        // file.
        const int error = writeAll(fd, data, n);
        if (error == 0) return true;
        const QString why = QString::fromLocal8Bit(std::strerror(error));
        if (isNoRoom(error))
            noRoom(QStringLiteral("  error:  disk full, cannot write %1: %2\n").arg(path, why));
        else
            fail(QStringLiteral("  error:  cannot write %1: %2\n").arg(path, why));
        return false;
    }

    bool copyTo(zip_file_t* file, const QString& name, int fd, const QString& path) {
        return readEntry(file, name, [&](const char* data, qint64 n) { return write(fd, path, data, n); });
    }

    // Creates the folders of an entry one by one below the extraction folder. A folder that is
    // there already must lie inside the extraction folder (it may be a link to somewhere else).
    bool makeFolders(const QString& name, const QStringList& parts, QString& folder) {
        // Ends up as the folder the file belongs in, which entry() uses for its temporary file.
        folder = dir_;
        for (const QString& part : parts) {
            folder += QLatin1Char('/') + part;
            const QFileInfo info(folder);
            // exists() follows links and is false for one that leads nowhere, so isSymLink is
            // asked as well; otherwise such a link would go on to mkdir.
            if (info.exists() || info.isSymLink()) {
                // Checked at every level before the next is created, so nothing is made beyond a
                // link that leads out. A link to a folder inside the extraction folder is
                // accepted.
                if (!info.isDir() || !isInside(folder, root_)) {
                    warn(QStringLiteral("warning:  refused to extract \"%1\": %2 leads outside %3\n")
                             .arg(name, folder, dir_));
                    return false;
                }
                continue;
            }
            if (!QDir().mkdir(folder)) {
                fail(QStringLiteral("checkdir error:  cannot create %1\n").arg(folder));
                return false;
            }
        }
        return true;
    }

    // Whether an existing file is to be replaced by the entry.
    bool mayReplace(const QString& path, const QFileInfo& existing, const zip_stat_t& st) {
        // These two options decide alone, before overwrite and the question are looked at. The
        // entry must be strictly newer: equal times keep the file, as does an entry without a
        // time.
        if (options_.freshen || options_.updateOnlyNewer) {
            const bool newer = (st.valid & ZIP_STAT_MTIME) &&
                               static_cast<qint64>(st.mtime) > existing.lastModified().toSecsSinceEpoch();
            return newer;
        }
        if (options_.overwrite) return true;
        if (overwriteNone_ || !options_.promptOverwrite) {
            note(QStringLiteral("   skipping: %1  already exists\n").arg(path));
            return false;
        }
        const int answer = cb_.replace ? cb_.replace(path) : IdmReplaceNo;
        if (answer == IdmReplaceYes) return true;
        // Cancel is remembered, so later files that exist are kept without a question.
        if (answer == IdmReplaceNone) overwriteNone_ = true;
        return false;
    }

    void entry(zip_uint64_t index) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive_, index, ZIP_FL_ENC_GUESS, &st) != 0) {
            fail(QStringLiteral("  error:  cannot read entry %1\n").arg(index));
            return;
        }
        const QString name = QString::fromUtf8(st.name);
        const bool isFolder = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));

        // Nothing is written to disk on this path, so the name needs no check and folders have
        // nothing to show.
        if (options_.test || options_.toStdOut) {
            if (isFolder) return;
            zip_file_t* file = open(index, st, name);
            if (!file) return;
            FileCloser closer{file};
            QByteArray data;
            const bool ok = readAll(file, name, data);
            if (options_.test) {
                if (ok) note(QStringLiteral("    testing: %1   OK\n").arg(name));
            } else if (ok) {
                say(QString::fromUtf8(options_.convertLineEnds ? toCrLf(data) : data));
            }
            return;
        }

        QString why;
        auto parts = entryParts(name, &why);
        if (!parts) {
            warn(QStringLiteral("warning:  refused to extract \"%1\" (%2): it would leave %3\n").arg(name, why, dir_));
            return;
        }
        if (parts->isEmpty()) return;
        // Without folders "a/b/c.txt" becomes "c.txt" and folder entries are dropped. Entries that
        // differ only in their folder then share a target, and mayReplace settles what happens to
        // the second.
        if (!options_.honorDirectories) {
            if (isFolder) return;
            *parts = QStringList{parts->last()};
        }
        if (options_.spaceToUnderscore)
            for (QString& p : *parts) p.replace(QLatin1Char(' '), QLatin1Char('_'));

        const QString target = dir_ + QLatin1Char('/') + parts->join(QLatin1Char('/'));
        // For "a/b/c.txt" the folders are a and b; for the folder entry "a/b/" they are all of its
        // parts.
        const QStringList folderParts = isFolder ? *parts : parts->mid(0, parts->size() - 1);
        QString folder;
        if (!makeFolders(name, folderParts, folder)) return;
        if (isFolder) {
            note(QStringLiteral("   creating: %1/\n").arg(target));
            return;
        }

        const QFileInfo existing(target);
        // Counts a link that leads nowhere as existing too, so that it is not replaced without
        // asking.
        const bool exists = existing.exists() || existing.isSymLink();
        // A real folder cannot be replaced by a file. A link to a folder can, because the rename
        // below acts on the link.
        if (exists && existing.isDir() && !existing.isSymLink()) {
            fail(QStringLiteral("  error:  cannot create %1: a folder of that name exists\n").arg(target));
            return;
        }
        if (!exists && options_.freshen) return;
        // Decided before the entry is opened, so that no password is asked for a file that is kept
        // anyway.
        if (exists && !mayReplace(target, existing, st)) return;

        zip_file_t* file = open(index, st, name);
        if (!file) return;
        FileCloser closer{file};

        // In the target's own folder, so that the rename stays within one file system. Until the
        // rename succeeds the file removes itself, so an entry that breaks off leaves the existing
        // target as it was.
        QTemporaryFile temp(folder + QStringLiteral("/.vtunzip-XXXXXX"));
        if (!temp.open()) {
            fail(QStringLiteral("  error:  cannot create %1: %2\n").arg(target, temp.errorString()));
            return;
        }
        // Written straight to the descriptor, so that a failed write is seen with its cause.
        bool ok;
        if (options_.convertLineEnds) {
            QByteArray data;
            ok = readAll(file, name, data);
            if (ok) {
                // A zero byte marks the data as binary, and those are written unchanged.
                if (!data.contains('\0')) data = toCrLf(data);
                ok = write(temp.handle(), target, data.constData(), data.size());
            }
        } else {
            ok = copyTo(file, name, temp.handle(), target);
        }
        if (!ok) return;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // QTemporaryFile creates its file for the owner alone, so the mode has to be set. Without
        // Unix attributes it is 0666 less the umask: with 022 that gives 0644. Stored modes keep
        // only the nine permission bits, which drops set-user-ID and the like.
        mode_t mode = 0666;
        if (zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && (attributes >> 16) != 0)
            mode = (attributes >> 16) & 0777;
        ::fchmod(temp.handle(), mode & ~currentUmask());
        temp.close();
        // Renaming replaces a link of that name itself, never the file it points to.
        if (::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
            fail(QStringLiteral("  error:  cannot create %1\n").arg(target));
            return;
        }
        // The file now lives under the target's name, so the temporary object must no longer
        // remove anything.
        temp.setAutoRemove(false);
        // Restoring the entry's time is what makes a later update work: extracting the same
        // archive again finds equal times and keeps the file. If the file cannot be opened for it,
        // the time is left alone and the entry still counts as written.
        if (st.valid & ZIP_STAT_MTIME) {
            QFile written(target);
            if (written.open(QIODevice::ReadWrite))
                written.setFileTime(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(st.mtime)),
                                    QFileDevice::FileModificationTime);
        }
        note(QStringLiteral("  inflating: %1\n").arg(target));
    }

    zip_t* archive_;
    QString zipPath_;
    QString dir_;
    // Canonical form of dir_, used for comparison only; paths are built from dir_.
    QString root_;
    const ExtractOptions& options_;
    const ExtractCallbacks& cb_;
    int32_t status_ = PkOk;
    // The last password that opened an entry, in the local 8-bit encoding; empty until one has.
    QByteArray password_;
    bool skipPassword_ = false;
    bool overwriteNone_ = false;
    bool stopped_ = false;
};

}  // namespace

// Returns PkNoZip when the archive cannot be opened, otherwise the status of the run. An empty
// extractDir means the current folder.
int32_t extractArchive(const QString& zipPath, const QString& extractDir, const ExtractOptions& options,
                       const ExtractCallbacks& callbacks) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!archive) {
        if (callbacks.print) {
            // Tells a file that is missing or cannot be opened from one that opens but is no
            // archive; the return code is the same for both.
            if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN)
                callbacks.print(QStringLiteral("unzip:  cannot find or open %1\n").arg(zipPath));
            else
                callbacks.print(QStringLiteral("End-of-central-directory signature not found.  %1 is not a zipfile.\n")
                                    .arg(zipPath));
        }
        return PkNoZip;
    }
    Closer closer{archive};
    QString dir = extractDir.isEmpty() ? QDir::currentPath() : extractDir;
    // Paths are joined with "/" later, so backslashes are turned and trailing slashes cut:
    // "out\sub\" becomes "out/sub". A lone "/" stays.
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/'))) dir.chop(1);
    Extractor extractor(archive, zipPath, dir, options, callbacks);
    return extractor.run();
}

// Returns the names as stored, in archive order and without the check that extraction makes. An
// empty archive gives an empty list, which is different from nullopt.
std::optional<QStringList> entryNames(const QString& zipPath) {
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &code);
    if (!archive) return std::nullopt;
    Closer closer{archive};
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // One unreadable entry gives up the whole list, so a caller never takes a partial list for
        // a complete one.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &st) != 0 || !st.name) return std::nullopt;
        names << QString::fromUtf8(st.name);
    }
    return names;
}

}  // namespace vt::zip
