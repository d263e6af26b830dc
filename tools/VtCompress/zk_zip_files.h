#pragma once
// ZkZipFiles: collects file names and writes them into a zip archive.

#include "runtime/collection.h"
#include "runtime/variant.h"

#include <QString>
#include <cstdint>

namespace vt {

class ZkZipFiles : public Object {
public:
    // Status codes of MakeZipFile (0 is success).
    enum Status : int32_t {
        ZeOk = 0,
        ZeForm = 3,      // the existing archive is not a zip archive
        ZeNone = 12,     // nothing to do: no listed name names a file
        ZeWrite = 14,    // the archive could not be written
        ZeCreate = 15,   // the archive could not be created
        ZeOpen = 18,     // a listed file could not be read
    };

    // The most names MakeZipFile hands to the archiver, the placeholder included.
    static constexpr int kMaxNames = 1000;

    ZkZipFiles();

    bool RecurseFolders() const { return recurseFolders_; }
    void setRecurseFolders(bool value) { recurseFolders_ = value; }
    QString ZipFileName() const { return zipFileName_; }
    void setZipFileName(const QString& value) { zipFileName_ = value; }
    bool Encrypted() const { return encrypted_; }
    void setEncrypted(bool value) { encrypted_ = value; }
    bool IncludeSystemFiles() const { return includeSystemFiles_; }
    void setIncludeSystemFiles(bool value) { includeSystemFiles_ = value; }
    int32_t ZipFileCount() const;
    QString RootDirectory() const { return rootDirectory_; }
    void setRootDirectory(const QString& value) { rootDirectory_ = value; }
    bool UpdatingZip() const { return updatingZip_; }
    void setUpdatingZip(bool value) { updatingZip_ = value; }

    // Lists a file; a name already listed (in any letter case) raises 0x800407D1.
    void AddFile(const QString& sFileName);
    // Takes a name off the list; a name not listed raises 0x800407D2.
    void RemoveFile(const QString& sFileName);
    // Writes every listed name that names a file into the archive ZipFileName; names that name
    // nothing are reported in the message text and left out. Returns the status.
    int32_t MakeZipFile();
    QString GetLastMessage() const;

private:
    BasicCollection<QString> files_;
    bool recurseFolders_ = false;
    QString zipFileName_;
    bool encrypted_ = false;
    bool includeSystemFiles_ = false;
    QString rootDirectory_ = QStringLiteral("\\");
    bool updatingZip_ = false;
};

namespace zip {
// The interface error numbers of the zip wrapper.
constexpr int32_t kErrAlreadyListed = static_cast<int32_t>(0x800407D1u);
constexpr int32_t kErrNotListed = static_cast<int32_t>(0x800407D2u);
// The placeholder a new file list starts with.
inline const QString kPlaceholder = QStringLiteral("querty");
}  // namespace zip

}  // namespace vt
