/*
 * Opens the log at the first bad record, writes the block's heading once and then appends each
 * record's lines; a load without bad records never touches the file.
 */
#include "load_error_log.h"

#include "runtime/clock.h"
#include "runtime/error.h"
#include "runtime/files.h"
#include "runtime/format.h"

namespace vt::dataimport {

void LoadErrorLog::write(const QString& text) { file_->write((text + QStringLiteral("\r\n")).toUtf8()); }

void LoadErrorLog::add(const QStringList& lines) {
    if (!file_) {
        file_ = std::make_unique<QFile>(fileForWriting(path_));
        if (!file_->open(QIODevice::Append | QIODevice::WriteOnly)) {
            // Dropped so that a later call tries the opening again instead of writing to a file
            // that is not open.
            file_.reset();
            raiseError(75, QStringLiteral("The error log cannot be written: ") + path_);
        }
        write(QStringLiteral("\r"));
        write(formatDate(now(), QStringLiteral("General Date")));
        write(title_);
        if (!header_.isEmpty()) write(header_);
    }
    for (const QString& l : lines) write(l);
    file_->flush();
}

}  // namespace vt::dataimport
