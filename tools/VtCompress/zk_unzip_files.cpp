/*
 * Runs an extraction from the object's settings. Unzip copies them into ExtractOptions and calls
 * extract, which wires the message, overwrite and password callbacks to the zip:: helpers.
 * Messages gather in a text held behind those helpers, where GetLastMessage reads it.
 */
#include "tools/VtCompress/zk_unzip_files.h"

#include "runtime/error.h"
#include "tools/VtCompress/unzip_prompts.h"
#include "tools/VtCompress/zip_messages.h"
#include "tools/VtCompress/zip_reader.h"

namespace vt {

namespace {

// Changes the first line feed alone: "\n\nx" becomes "\r\n\nx".
QString printed(const QString& text) {
    // A message that begins with a line feed begins with CR LF instead.
    if (text.startsWith(QLatin1Char('\n'))) return QStringLiteral("\r\n") + text.mid(1);
    return text;
}

int32_t extract(const QString& zipFileName, const QString& extractDir, const zip::ExtractOptions& options) {
    try {
        zip::ExtractCallbacks callbacks;
        QString collected;
        // Stores the whole text so far at each message, so what was printed before an error stays
        // readable.
        callbacks.print = [&collected](const QString& text) {
            collected += printed(text);
            zip::setMessageText(collected);
        };
        callbacks.replace = [](const QString& path) { return zip::askOverwrite(path); };
        callbacks.password = [] { return zip::askPassword(); };
        return zip::extractArchive(zipFileName, extractDir, options, callbacks);
    } catch (const VtError& e) {
        // Keeps number, description and DLL error but replaces the source; Unzip replaces it
        // again, so its callers see "ZkUnZipFiles::Unzip".
        throw VtError(e.number(), e.description(), QStringLiteral("CodeModule::VBUnzip"), e.lastDllError());
    }
}

}  // namespace

int32_t ZkUnzipFiles::Unzip(const QString& sZipFileName, const QString& sExtractDir) {
    try {
        // Non-empty arguments overwrite the fields and so remain in force for later calls.
        if (!sZipFileName.isEmpty()) zipFileName_ = sZipFileName;
        if (!sExtractDir.isEmpty()) extractDir_ = sExtractDir;
        zip::clearMessageText();

        zip::ExtractOptions options;
        options.freshen = extractNewer_;
        options.spaceToUnderscore = spaceToUnderScore_;
        options.promptOverwrite = promptOverwrite_;
        // Relies on ZMessageLevel having the same numbers as quiet: 0 for all messages, 2 for the
        // fewest.
        options.quiet = static_cast<int>(messageLevel_);
        options.toStdOut = writeToStdOut_;
        options.test = testZip_;
        options.list = extractList_ == ZExtractType::ListContents;
        options.updateOnlyNewer = extractOnlyNewer_;
        options.comment = displayComment_;
        options.honorDirectories = honorDirectories_;
        options.overwrite = overWriteFiles_;
        options.convertLineEnds = convertCRtoCRLF_;
        options.verbose = verbose_;
        return extract(zipFileName_, extractDir_, options);
    } catch (const VtError& e) {
        throw VtError(e.number(), e.description(), QStringLiteral("ZkUnZipFiles::Unzip"), e.lastDllError());
    }
}

QString ZkUnzipFiles::GetLastMessage() const { return zip::messageText(); }

}  // namespace vt
