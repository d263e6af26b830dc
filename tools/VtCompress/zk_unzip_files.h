#pragma once
// ZkUnzipFiles: extracts, tests or lists a zip archive.

#include "runtime/variant.h"

#include <QString>
#include <cstdint>

namespace vt {

enum class ZMessageLevel : int32_t { All = 0, Less = 1, NoMessages = 2 };
enum class ZExtractType : int32_t { Extract = 0, ListContents = 1 };
enum class ZPrivilege : int32_t { Ignore = 0, ACL = 1, Privileges = 2 };
enum class ZTranslate : int32_t { CRLFtoLF = 1, LFtoCRLF = 2 };

class ZkUnzipFiles : public Object {
public:
    bool ExtractNewer() const { return extractNewer_; }
    void setExtractNewer(bool v) { extractNewer_ = v; }
    bool SpaceToUnderScore() const { return spaceToUnderScore_; }
    void setSpaceToUnderScore(bool v) { spaceToUnderScore_ = v; }
    bool PromptOverwrite() const { return promptOverwrite_; }
    void setPromptOverwrite(bool v) { promptOverwrite_ = v; }
    ZMessageLevel MessageLevel() const { return messageLevel_; }
    void setMessageLevel(ZMessageLevel v) { messageLevel_ = v; }
    bool WriteToStdOut() const { return writeToStdOut_; }
    void setWriteToStdOut(bool v) { writeToStdOut_ = v; }
    bool TestZip() const { return testZip_; }
    void setTestZip(bool v) { testZip_ = v; }
    ZExtractType ExtractList() const { return extractList_; }
    void setExtractList(ZExtractType v) { extractList_ = v; }
    bool ExtractOnlyNewer() const { return extractOnlyNewer_; }
    void setExtractOnlyNewer(bool v) { extractOnlyNewer_ = v; }
    bool DisplayComment() const { return displayComment_; }
    void setDisplayComment(bool v) { displayComment_ = v; }
    bool HonorDirectories() const { return honorDirectories_; }
    void setHonorDirectories(bool v) { honorDirectories_ = v; }
    bool OverWriteFiles() const { return overWriteFiles_; }
    void setOverWriteFiles(bool v) { overWriteFiles_ = v; }
    bool ConvertCRtoCRLF() const { return convertCRtoCRLF_; }
    void setConvertCRtoCRLF(bool v) { convertCRtoCRLF_ = v; }
    bool Verbose() const { return verbose_; }
    void setVerbose(bool v) { verbose_ = v; }
    bool CaseSensitive() const { return caseSensitive_; }
    void setCaseSensitive(bool v) { caseSensitive_ = v; }
    ZPrivilege Privilege() const { return privilege_; }
    void setPrivilege(ZPrivilege v) { privilege_ = v; }
    QString ZipFileName() const { return zipFileName_; }
    void setZipFileName(const QString& v) { zipFileName_ = v; }
    QString ExtractDir() const { return extractDir_; }
    void setExtractDir(const QString& v) { extractDir_ = v; }

    // Extracts (or tests, lists, shows the comment of) the archive. A non-empty argument replaces
    // ZipFileName or ExtractDir first. Returns the status, 0 for success. Entries whose names
    // would leave the extraction folder are refused and reported; nothing is written for them.
    // An extraction that needs more room than the disk has writes nothing, and one whose writes
    // find the disk full stops there; both return 50 (zip::PkDisk).
    int32_t Unzip(const QString& sZipFileName = QString(), const QString& sExtractDir = QString());
    QString GetLastMessage() const;

private:
    bool extractNewer_ = false;
    bool spaceToUnderScore_ = false;
    bool promptOverwrite_ = false;
    ZMessageLevel messageLevel_ = ZMessageLevel::NoMessages;
    bool writeToStdOut_ = false;
    bool testZip_ = false;
    ZExtractType extractList_ = ZExtractType::Extract;
    bool extractOnlyNewer_ = false;
    bool displayComment_ = false;
    bool honorDirectories_ = true;
    bool overWriteFiles_ = true;
    bool convertCRtoCRLF_ = false;
    bool verbose_ = false;
    bool caseSensitive_ = true;
    ZPrivilege privilege_ = ZPrivilege::Ignore;
    QString zipFileName_;
    QString extractDir_;
};

}  // namespace vt
