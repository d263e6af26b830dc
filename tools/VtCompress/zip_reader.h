#pragma once
// Reads a zip archive with libzip: extracts, tests, lists or shows its comment, reporting what it
// does the way the command-line unzip tool does. Extraction never writes outside its folder.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace vt::zip {

// Status codes of an extraction (0 is success).
enum UnzipStatus : int32_t {
    PkOk = 0,
    PkWarn = 1,    // done, but something was skipped or refused
    PkErr = 2,     // an entry failed (bad data, a file that could not be written)
    PkNoZip = 9,   // no archive at the path, or not a zip archive
    PkDisk = 50,   // no room on the disk: the entries do not fit, or a write found the disk full
};

// Answers of the overwrite question.
enum OverwriteAnswer : int { IdmReplaceNo = 100, IdmReplaceYes = 102, IdmReplaceNone = 104 };

struct ExtractOptions {
    bool freshen = false;            // only replace existing files by newer entries
    bool spaceToUnderscore = false;  // spaces in names become "_"
    bool promptOverwrite = false;    // ask before replacing a file (when not overwriting anyway)
    int quiet = 2;                   // 0 every message, 1 fewer, 2 warnings and errors only
    bool toStdOut = false;           // entries' contents go to the messages, no file is written
    bool test = false;               // check every entry, write nothing
    bool list = false;               // list the entries, write nothing
    bool updateOnlyNewer = false;    // new entries, and existing files only by newer entries
    bool comment = false;            // show the archive comment only
    bool honorDirectories = true;    // keep entries' folders; otherwise final names only
    bool overwrite = true;           // replace existing files without asking
    bool convertLineEnds = false;    // text entries get CR LF line ends
    bool verbose = false;            // longer listing
};

struct ExtractCallbacks {
    std::function<void(const QString&)> print;
    // Asked before replacing `path` when prompting is on; answers an OverwriteAnswer.
    std::function<int(const QString& path)> replace;
    // Asked for the password of an encrypted entry; an empty answer skips the encrypted entries.
    std::function<QString()> password;
};

// An extraction that needs more room than its folder's file system has free writes nothing; one
// whose writes find the disk full (or a file size limit) stops there. Both answer PkDisk.
int32_t extractArchive(const QString& zipPath, const QString& extractDir, const ExtractOptions& options,
                       const ExtractCallbacks& callbacks);

// The names the archive's entries are stored under, in their order; nothing when the file cannot
// be opened as a zip archive.
std::optional<QStringList> entryNames(const QString& zipPath);

}  // namespace vt::zip
