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

// The stored name of an absolute path: without its leading "/".
inline QString storedOf(const QString& absolutePath) { return absolutePath.mid(1); }

}  // namespace vt::ziptest
