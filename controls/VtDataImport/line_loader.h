#pragma once
// LineLoader: the loop of a file load. It reads the input file's lines, parses each (LineParser)
// and writes the good ones into "Fact" (FactWriter) by the load mode, inside the writer's one
// transaction, which the caller then commits or rolls back.
//
//   LineLoader loader(settings);
//   loader.audit = [&](const QString& msg, bool noDate) { ... };
//   loader.badLine = [&](int64_t number, const QString& line, const QString& why) { ... };
//   loader.progress = [&](double percent) { ...; return !cancelled; };   // false stops the loop
//   const LineLoader::Outcome o = loader.run(parser, writer);
//
// Lines are counted from 1 with the header line; lines before the start line are read and not
// handled. A line is good when it parses and gives at least one dimension member and one measure.
// Memory stays the same whatever the length of the file: one line is held at a time.

#include "fact_writer.h"
#include "line_parser.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace vt::dataimport {

class LineLoader {
public:
    struct Settings {
        QString inputPath;
        QString qualifier;
        bool headerLine = true;
        int64_t startLine = 1;
        bool processAll = true;
        int64_t wanted = 0;  // lines to handle when not all
        LoadMode mode = LoadMode::Overwrite;
        bool stopOnError = false;
        bool auditing = false;
        QString measuresName = QStringLiteral("Measures");
    };
    struct Outcome {
        int64_t processed = 0, loaded = 0, notLoaded = 0;
        bool stoppedOnError = false;
        bool cancelled = false;
        bool factChanged = false;  // rows written or cleared
    };

    explicit LineLoader(Settings settings) : s_(std::move(settings)) {}

    std::function<void(const QString& msg, bool noDate)> audit;
    std::function<void(int64_t lineNumber, const QString& line, const QString& why)> badLine;
    // Called for each line written into "Fact", with what it gave.
    std::function<void(int64_t lineNumber, const DataInfo& data)> written;
    // Called when the shown percentage (two decimals) changes; answering false cancels.
    std::function<bool(double percent)> progress;

    // The header line as read (empty when there is none); known once run has begun.
    const QString& header() const { return header_; }

    // Opens the input (error 53 when it cannot be read), begins the writer's transaction, clears
    // "Fact" in initialise mode and handles the lines.
    Outcome run(const LineParser& parser, FactWriter& fact);

private:
    Settings s_;
    QString header_;
};

}  // namespace vt::dataimport
