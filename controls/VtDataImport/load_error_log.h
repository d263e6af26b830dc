#pragma once
// The error log of one load: appended to, one block per load that meets a bad record. The block
// starts with a line holding a lone carriage return, the date and time, the block's title and
// (file route) the header line; then each bad record adds its lines. Flushed after each record,
// so what was logged survives a load that stops.

#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>

namespace vt::dataimport {

class LoadErrorLog {
public:
    LoadErrorLog(QString path, QString title, QString header = QString())
        : path_(std::move(path)), title_(std::move(title)), header_(std::move(header)) {}
    // Writes the record's lines (each ended by CR LF); error 75 when the file cannot be written.
    void add(const QStringList& lines);

private:
    void write(const QString& text);
    QString path_, title_, header_;
    std::unique_ptr<QFile> file_;
};

}  // namespace vt::dataimport
