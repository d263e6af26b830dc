/*
 * Backs the shared helpers with the runtime's file functions and plain Qt string work.
 */
#include "common/global.h"

#include "runtime/files.h"
#include "runtime/tempfiles.h"
#include "runtime/trap.h"

namespace vt::common {

QString getATempFileName(DeliverableContext& deliverable) {
    return trapResult<QString>({deliverable, "global.bas"}, "Public Function getATempFileName() As String",
                               [&](QString& result) { result = newTempFile(); });
}

TempFile::~TempFile() {
    // An empty path means there is no file to delete, as after a trapped failure in
    // getATempFileName. Errors are swallowed because an exception leaving a destructor would end
    // the program.
    if (!path_.isEmpty()) ignoreErrors([&] { deleteFile(path_); });
}

int splitLine(QString line, QString seperator, QStringList& elements) {
    elements = QStringList{QString()};
    if (seperator.isEmpty()) {
        elements << line;
        return 1;
    }
    // Closing the line with a separator lets the loop cut the last field like the others: "a,b"
    // and "a,b," both give two fields.
    if (!line.endsWith(seperator)) line += seperator;
    qsizetype from = 0;
    qsizetype at;
    while ((at = line.indexOf(seperator, from)) >= 0) {
        elements << line.mid(from, at - from);
        from = at + seperator.size();
    }
    // The empty text at index 0 is not counted.
    return static_cast<int>(elements.size() - 1);
}

bool fileExists(const QString& filename) { return vt::fileExists(filename); }

QString removeIllegalChars(const QString& inString) {
    static const QString illegal = QStringLiteral(".,;`':/\\*\u00A6?&%$!-+=()[]{}\"");
    QString out = inString;
    for (QChar& c : out)
        if (illegal.contains(c)) c = QLatin1Char('_');
    return out;
}

}  // namespace vt::common
