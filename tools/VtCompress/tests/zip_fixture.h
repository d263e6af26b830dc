#pragma once
// Small helpers of the zip tests: files to pack, and reading an archive back with libzip.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <zip.h>

namespace vt::ziptest {

inline QString writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return path;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry of an archive with its data, read through libzip with the consistency check on;
// an entry that fails to read maps to "<unreadable>". Empty when the archive does not open.
inline QMap<QString, QByteArray> archiveContents(const QString& zipPath) {
    QMap<QString, QByteArray> out;
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) return out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(za, i, 0));
        QByteArray data;
        zip_file_t* f = zip_fopen_index(za, i, 0);
        bool ok = f != nullptr;
        char buf[4096];
        zip_int64_t got;
        while (ok && (got = zip_fread(f, buf, sizeof buf)) > 0) data.append(buf, got);
        if (f && got < 0) ok = false;
        if (f) zip_fclose(f);
        out.insert(name, ok ? data : QByteArray("<unreadable>"));
    }
    zip_discard(za);
    return out;
}

// Writes an archive whose entries carry exactly the given names (nothing checks them).
inline void craftArchive(const QString& zipPath, const QList<QPair<QString, QByteArray>>& entries) {
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const auto& [name, data] : entries) {
        const QByteArray n = name.toUtf8();
        // libzip reads the buffers at close; `entries` keeps them alive until then.
        zip_source_t* src = zip_source_buffer(za, data.constData(), data.size(), 0);
        zip_file_add(za, n.constData(), src, ZIP_FL_ENC_RAW);
    }
    zip_close(za);
}

// Writes an archive of stored entries by hand, where an entry may claim in the central directory
// (through a zip64 field) to unpack to `claimed` bytes, whatever it holds: an archive that needs
// more room than any disk has. A claim of 0 is the entry's true size.
struct ClaimedEntry {
    QString name;
    QByteArray data;
    quint64 claimed = 0;
};
inline void craftClaimingArchive(const QString& zipPath, const QList<ClaimedEntry>& entries) {
    auto crc32 = [](const QByteArray& data) {
        quint32 crc = 0xFFFFFFFFu;
        for (const char c : data) {
            crc ^= static_cast<quint8>(c);
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    QByteArray out, central;
    auto put = [](QByteArray& b, quint64 value, int bytes) {
        for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    for (const ClaimedEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        const quint32 crc = crc32(e.data);
        const quint64 offset = static_cast<quint64>(out.size());
        put(out, 0x04034b50, 4);
        put(out, 45, 2);           // version needed
        put(out, 0, 2);            // flags
        put(out, 0, 2);            // stored
        put(out, 0, 2);            // time
        put(out, 0x21, 2);         // date: 1 January 1980
        put(out, crc, 4);
        put(out, e.data.size(), 4);
        put(out, e.data.size(), 4);
        put(out, name.size(), 2);
        put(out, 0, 2);            // no extra field
        out += name + e.data;

        const bool claims = e.claimed != 0;
        put(central, 0x02014b50, 4);
        put(central, 0x032D, 2);   // made by: Unix, 4.5
        put(central, 45, 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, 0, 2);
        put(central, 0x21, 2);
        put(central, crc, 4);
        put(central, e.data.size(), 4);
        put(central, claims ? 0xFFFFFFFFu : static_cast<quint64>(e.data.size()), 4);
        put(central, name.size(), 2);
        put(central, claims ? 12 : 0, 2);
        put(central, 0, 2);        // comment
        put(central, 0, 2);        // disk
        put(central, 0, 2);        // internal attributes
        put(central, 0100644u << 16, 4);
        put(central, offset, 4);
        central += name;
        if (claims) {
            put(central, 0x0001, 2);  // zip64: the uncompressed size
            put(central, 8, 2);
            put(central, e.claimed, 8);
        }
    }
    const quint64 centralOffset = static_cast<quint64>(out.size());
    out += central;
    put(out, 0x06054b50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, entries.size(), 2);
    put(out, entries.size(), 2);
    put(out, central.size(), 4);
    put(out, centralOffset, 4);
    put(out, 0, 2);
    writeFile(zipPath, out);
}

// The stored name of an absolute path: without its leading "/".
inline QString storedOf(const QString& absolutePath) { return absolutePath.mid(1); }

}  // namespace vt::ziptest
