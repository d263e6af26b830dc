#pragma once
// Small helpers every deliverable shares: a new temporary file, splitting a delimited line, a
// file-existence test and cleaning a name of punctuation.
//
//   QStringList fields;
//   const int n = vt::common::splitLine("a,,b", ",", fields);   // 3: fields[1]="a", [2]="", [3]="b"
//   QString zip = vt::common::getATempFileName(deliverable());  // "/tmp/vtt1A2B.tmp", created empty

#include <QString>
#include <QStringList>

namespace vt {
class DeliverableContext;
}

namespace vt::common {

// The full path of a new, empty file in the user's temporary folder ("vtt" + hexadecimal digits +
// ".tmp"); the caller deletes it. Runs under the error trap of the deliverable that calls it: when
// no file can be made, the report shows and the result is empty.
QString getATempFileName(DeliverableContext& deliverable);

// Deletes a temporary file on the way out of its scope, whatever the way (a failure on the way
// included); a file already gone, or one that cannot be deleted, is left to the system.
//
//   const TempFile temp(getATempFileName(deliverable()));
//   store.extractItem(app, item, temp.path(), type);
//   cube->quickLoad(temp.path(), false);   // raises: the file still goes
class TempFile {
public:
    explicit TempFile(QString path) : path_(std::move(path)) {}
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// Cuts `line` at every `seperator` (compared with regard to case) into `elements`, which holds the
// fields at 1 to the count and an empty text at 0. A trailing separator makes no empty last field;
// an empty line gives one empty field; an empty separator gives the whole line as the one field.
// Answers the count.
int splitLine(QString line, QString seperator, QStringList& elements);

// True when a file (not a folder) of that path exists, whatever the letter case of its name.
bool fileExists(const QString& filename);

// The text with each of . , ; ` ' : / \ * ¦ ? & % $ ! - + = ( ) [ ] { } " replaced by "_"; the
// length never changes.
QString removeIllegalChars(const QString& inString);

}  // namespace vt::common
