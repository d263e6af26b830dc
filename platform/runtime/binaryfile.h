#pragma once
// Binary files as the file statements use them: a reader and a writer that keep a position.
// The writer creates a missing file; an existing file is written from its first byte and keeps
// whatever lies beyond the last byte written (it is not truncated).
//
// Opening raises 52 for a refused name, 76 for a missing folder, 53 for a missing file to read,
// 75 for a folder, 70 when access is refused.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vt {

class BinaryFile {
public:
    enum Mode { Read, Write };
    BinaryFile(const QString& path, Mode mode);
    // Writing through a handle already open on `path` (a ReplacingFile's, say), from where the
    // handle stands; closing leaves the handle open to its owner.
    BinaryFile(int handle, const QString& path);
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    // Position of the next byte, counted from 0.
    qint64 position() const;
    qint64 size() const;
    bool atEnd() const;

    // Exactly `count` bytes; error 62 "Input past end of file" when fewer are left (nothing is consumed then).
    QByteArray read(qint64 count);
    // Up to `max` bytes into `data`, as many as are left; answers how many were read.
    qint64 readSome(char* data, qint64 max);
    void write(const QByteArray& bytes);
    void write(const char* data, qint64 count);
    // Writes what is buffered and closes; errors 61 (disk full) or 57 when the data cannot be written.
    void close();
    bool isOpen() const { return file_.isOpen(); }

private:
    QFile file_;
};

// The whole file.
QByteArray readBinaryFile(const QString& path);
// Writes the bytes from the file's first byte, without truncating it.
void writeBinaryFile(const QString& path, const QByteArray& bytes);

}  // namespace vt
