#pragma once
// Writing a file so that the old one survives any failure whole: the new content goes into a
// temporary file beside the target, which is flushed to the disk and then renamed over the target.
// A save that is killed, or that fails on a full disk, leaves the target as it was and at worst
// its temporary file, which the next save into the same folder removes.
//
// Temporary names are ".~<target name>~<process id>@<host>.XXXXXX" (and names that begin so, such
// as the working files of the zip library); only those of processes of this host that no longer
// run are removed, so a save still going on in another process keeps its file.
//
//   vt::ReplacingFile out(path);          // 76, 75 or 70 as fileForWriting; removes leftovers
//   writeEverything(out.tempPath());      // an empty file to fill; written as one likes
//   out.commit();                         // the target now holds the new content
//   // without commit, the destructor removes the temporary file and the target stays as it was
//
// A writer that fills the temporary file through handle() instead (vt::BinaryFile can write
// through it) saves opening it again, here and at commit; it must not put another file in its
// place by name.

#include <QString>

namespace vt {

class ReplacingFile {
public:
    explicit ReplacingFile(const QString& target);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The target as found on disk (whatever the letter case it was given in).
    const QString& target() const { return target_; }
    const QString& tempPath() const { return temp_; }
    // The temporary file open for reading and writing, kept open until commit or the end; the
    // caller does not close it. Raises 70 when it cannot be opened.
    int handle();

    // Flushes the temporary file's data to the disk, gives it the target's permissions (a new target the
    // usual ones) and renames it over the target. Raises 61 (disk full) or 75 when that fails, and
    // the target then stays as it was.
    void commit();
    bool committed() const { return committed_; }

private:
    QString target_;
    QString temp_;
    int fd_ = -1;
    bool committed_ = false;
};

// Removes the temporary files of saves into `folder` that were killed (see above). Raises nothing.
void removeLeftoverSaves(const QString& folder);

// True for a name this layer gives its temporary files (or that begins like one).
bool isReplacingFileName(const QString& fileName);

}  // namespace vt
