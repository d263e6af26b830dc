#pragma once
// Held files. Windows refuses to rename, delete or overwrite a file that some handle keeps open;
// parts of the system rely on that refusal. A component of ours that keeps a file open (a cube
// connection, a database handle, an open workbook) holds it with a FileHold for as long as it is
// open. The file layer then refuses: delete and rename with 75, copy onto it and writing with 70.
//
// A hold is kept in this process's table and also takes a shared advisory lock (flock) on the
// file, so another process of ours sees it through isHeld(). The holder itself writes its file
// through its own handle (the database or cube engine), not through the file layer, which refuses
// held files to everyone; to delete or rename it, it releases the hold first.
//
//   class Connection {
//       vt::FileHold hold_;
//   public:
//       explicit Connection(const QString& cubPath) : hold_(cubPath) { ... }
//   };
//   if (vt::isHeld(cubPath)) msg("Another process has this cube open");

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace vt {

struct HoldOwnerName;

class FileHold {
public:
    FileHold() = default;
    // Holds the file named by `path` (found whatever its letter case). A file that does not exist
    // yet is held in this process's table only.
    explicit FileHold(const QString& path);
    ~FileHold();
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    bool isActive() const { return !key_.isEmpty(); }
    const QString& path() const { return key_; }
    void release();

private:
    QString key_;
    int fd_ = -1;
    std::shared_ptr<const HoldOwnerName> owner_;
};

// True while a hold of this process or a lock of another process is on the file. Raises nothing.
bool isHeld(const QString& path);

// Names what in this process holds the files held while it lives (a workbook that keeps its cube
// open), for messages that tell the person what to close. The name is asked when a message needs
// it, so a workbook saved under another name meanwhile is named as it is then. Scopes nest; the
// innermost names the holds.
//
//   vt::HoldOwner owner([wb] { return QStringLiteral("the workbook ") + wb->Name(); });
//   connection->open(cubPath);  // its FileHold is named by the owner
class HoldOwner {
public:
    explicit HoldOwner(std::function<QString()> name);
    ~HoldOwner();
    HoldOwner(const HoldOwner&) = delete;
    HoldOwner& operator=(const HoldOwner&) = delete;
};

// Who uses a file, for a message that says what to close.
struct FileUse {
    enum class By { Nobody, ThisProgram, AnotherProcess };
    By by = By::Nobody;
    QStringList owners;  // ThisProgram: the names of the holders that gave one, each once
};

// How a file is in use: by this program when it holds the file (or one of its databases keeps a
// lock on it); else by another process when that holds it, keeps a lock on it (an advisory lock,
// or the record locks databases take) or merely has it open. Nobody for a missing file. Raises
// nothing. Slower than isHeld: it looks through the other processes' open files.
FileUse fileUse(const QString& path);

}  // namespace vt
