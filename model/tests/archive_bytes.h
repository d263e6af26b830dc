#pragma once
// Builds the bytes of a cube archive by hand, record by record, for tests that compare what the
// archive writes and read files as another writer made them.
//
//     ArchiveBytes b;
//     b.raw32(1).int16(0).firstStoring().text("1.9");   // VersionID, a total, an object, a text

#include "runtime/cp1252.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace vt::modeltest {

class ArchiveBytes {
public:
    ArchiveBytes& raw32(int32_t v) { return put(static_cast<uint32_t>(v), 4); }
    ArchiveBytes& int16(int16_t v) { return put(2, 2).put(static_cast<uint16_t>(v), 2); }
    ArchiveBytes& int32(int32_t v) { return put(3, 2).put(static_cast<uint32_t>(v), 4); }
    ArchiveBytes& boolean(bool v) { return put(11, 2).put(v ? 0xFFFF : 0, 2); }
    ArchiveBytes& text(const QString& v) {
        const QByteArray b = toCp1252(v);
        put(8, 2).put(static_cast<uint32_t>(b.size()), 2);
        bytes_.append(b);
        return *this;
    }
    // The object record of a first storing: the object's fields start right after it.
    ArchiveBytes& firstStoring() { return int32(static_cast<int32_t>(bytes_.size() + 7)); }
    // A later reference to the object whose fields start at `position`.
    ArchiveBytes& reference(int32_t position) { return int32(position); }
    ArchiveBytes& noObject() { return int32(0); }
    // A count followed by that many texts.
    ArchiveBytes& texts(const QStringList& list) {
        int32(static_cast<int32_t>(list.size()));
        for (const auto& t : list) text(t);
        return *this;
    }
    ArchiveBytes& append(const QByteArray& more) {
        bytes_.append(more);
        return *this;
    }

    const QByteArray& bytes() const { return bytes_; }
    int size() const { return static_cast<int>(bytes_.size()); }

private:
    ArchiveBytes& put(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    QByteArray bytes_;
};

}  // namespace vt::modeltest
