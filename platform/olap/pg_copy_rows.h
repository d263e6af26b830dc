#pragma once
// Rows in PostgreSQL's binary COPY form ("COPY ... FROM STDIN WITH (FORMAT binary)"): the server
// takes the numbers as they are, without reading them from text.
//
//   QByteArray data;
//   BinaryRows rows(data);           // the header
//   rows.row(2); rows.int4(7); rows.float8(1.5);
//   rows.end();                      // the trailer, once after the last row

#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>

namespace vt::olap {

class BinaryRows {
public:
    // `header`: false for rows that continue a COPY whose header went before.
    explicit BinaryRows(QByteArray& out, bool header = true) : out_(out), size_(out.size()) {
        if (!header) return;
        put("PGCOPY\n\377\r\n\0", 11);
        put(qToBigEndian<qint32>(0));  // flags
        put(qToBigEndian<qint32>(0));  // no header extension
    }
    void row(int fields) { put(qToBigEndian<qint16>(static_cast<qint16>(fields))); }
    void int2(qint16 v) {
        put(qToBigEndian<qint32>(2));
        put(qToBigEndian(v));
    }
    void int4(qint32 v) {
        put(qToBigEndian<qint32>(4));
        put(qToBigEndian(v));
    }
    void int8(qint64 v) {
        put(qToBigEndian<qint32>(8));
        put(qToBigEndian(v));
    }
    void float8(double v) {
        put(qToBigEndian<qint32>(8));
        put(qToBigEndian(std::bit_cast<quint64>(v)));
    }
    void null() { put(qToBigEndian<qint32>(-1)); }
    // The bytes the array holds so far.
    qsizetype size() const { return size_; }
    // The trailer, once after the last row of the COPY (when `trailer`); the rows are in the array
    // from then on.
    void end(bool trailer = true) {
        if (trailer) put(qToBigEndian<qint16>(-1));
        out_.resize(size_);
    }

private:
    // Bytes go straight into the array, which grows by half again when full (its size is set at
    // the end).
    void put(const char* bytes, qsizetype n) {
        if (size_ + n > out_.size()) out_.resize(std::max<qsizetype>(size_ + n, out_.size() + out_.size() / 2 + 4096));
        std::memcpy(out_.data() + size_, bytes, static_cast<size_t>(n));
        size_ += n;
    }
    template <typename T>
    void put(T bigEndian) {
        put(reinterpret_cast<const char*>(&bigEndian), sizeof bigEndian);
    }
    QByteArray& out_;
    qsizetype size_;
};

}  // namespace vt::olap
