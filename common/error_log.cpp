/*
 * Turns the facts of a failure into report text and adds that text to a log file. The text is
 * built up in layers, from single labelled lines to the finished block, and only the last function
 * touches the disk.
 */
#include "common/error_log.h"

#include "runtime/textfile.h"

#include <QRegularExpression>

namespace vt::common {

namespace {

// Padding never cuts a label: "Number" gains nine spaces, while a label over 15 characters would
// push its colon out of line.
QString line(const char* label, const QString& value) {
    return QString::fromLatin1(label).leftJustified(15) + QStringLiteral(": ") + value + QStringLiteral("\r\n");
}

}  // namespace

QString withCrLf(const QString& text) {
    // CR LF has to come first among the alternatives; otherwise "a\r\nb" would match as two breaks
    // and gain an empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString out = text;
    return out.replace(breaks, QStringLiteral("\r\n"));
}

QString errorReportLines(const DeliverableInfo& info, const ErrorFacts& facts, DateValue when) {
    return line("Date & Time", formatGeneralDate(when)) + line("Date Compiled", info.buildDate) +
           line("Build", QStringLiteral("%1.%2.%3").arg(info.major).arg(info.minor).arg(info.revision)) +
           line("Module", facts.errModName) + line("Procedure", facts.errProcName) +
           line("Number", QString::number(facts.VtErrNumber)) + line("Description", facts.VtErrDescription) +
           line("Last DLL Error", QString::number(facts.VtErrLastDllError)) + line("Source", facts.VtErrSource);
}

QString errorLogBlock(const DeliverableInfo& info, const ErrorFacts& facts, const QString& whatDoing,
                      DateValue when) {
    return errorReportLines(info, facts, when) + line("Description", withCrLf(whatDoing)) +
           QString(48, QLatin1Char('-')) + QStringLiteral("\r\n");
}

void appendToErrorLog(const QString& logPath, const QString& block) {
    TextWriter log(logPath, TextWriter::Append);
    // The block already ends its last line, so this extra break leaves an empty line between
    // entries.
    log.write(block + QStringLiteral("\r\n"));
    log.close();
}

}  // namespace vt::common
