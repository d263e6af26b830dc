/*
 * Reads and writes files as plain bytes and turns failures into raised errors, through the shared
 * helpers for opening, closing and file errors.
 */
#include "runtime/binaryfile.h"

#include "runtime/error.h"
#include "runtime/fileopen.h"

#include <cerrno>

namespace vt {

BinaryFile::BinaryFile(const QString& path, Mode mode) {
    openFileForStatement(file_, path, mode == Write ? FileOpenMode::WriteInPlace : FileOpenMode::Read);
}

// Wraps a handle that is already open. DontCloseHandle leaves it open when the QFile closes, so
// closing it stays with its owner; the path only names the file.
BinaryFile::BinaryFile(int handle, const QString& path) {
    file_.setFileName(path);
    errno = 0;
    if (!file_.open(handle, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) raiseFileIoError(file_);
}

qint64 BinaryFile::position() const { return file_.pos(); }
qint64 BinaryFile::size() const { return file_.size(); }
// A closed file counts as at its end, so a loop on atEnd stops.
bool BinaryFile::atEnd() const { return !file_.isOpen() || file_.pos() >= file_.size(); }

QByteArray BinaryFile::read(qint64 count) {
    if (!file_.isOpen()) raiseError(err::BadFileName);
    // All or nothing: at position 8 of 10 bytes, read(3) raises because 11 > 10, and the position
    // stays 8.
    if (count < 0 || file_.pos() + count > file_.size()) raiseError(err::InputPastEndOfFile);
    errno = 0;
    const qint64 start = file_.pos();
    QByteArray bytes = file_.read(count);
    // The file can shrink after the size check; the position then goes back to where the read
    // began.
    if (bytes.size() != count) {
        if (file_.error() != QFileDevice::NoError) raiseFileIoError(file_);
        file_.seek(start);
        raiseError(err::InputPastEndOfFile);
    }
    return bytes;
}

qint64 BinaryFile::readSome(char* data, qint64 max) {
    if (!file_.isOpen()) raiseError(err::BadFileName);
    errno = 0;
    const qint64 got = file_.read(data, max);
    // Only a negative count is an error; a short one is returned as it is, unlike in read.
    if (got < 0) raiseFileIoError(file_);
    return got;
}

void BinaryFile::write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }

void BinaryFile::write(const char* data, qint64 count) {
    if (!file_.isOpen()) raiseError(err::BadFileName);
    errno = 0;
    if (file_.write(data, count) != count) raiseFileIoError(file_);
}

void BinaryFile::close() { closeFileForStatement(file_); }

QByteArray readBinaryFile(const QString& path) {
    BinaryFile in(path, BinaryFile::Read);
    return in.read(in.size());
}

void writeBinaryFile(const QString& path, const QByteArray& bytes) {
    BinaryFile out(path, BinaryFile::Write);
    out.write(bytes);
    out.close();
}

}  // namespace vt
