/*
 * Drives a file load line by line: each record is parsed, written into the fact table and reported
 * through the callbacks. The parser decides whether a line is good, the writer can still refuse
 * it, and both refusals end in the same bad line handling. The transaction is begun here and left
 * open on return, so the caller must commit or roll back by the outcome.
 */
#include "line_loader.h"

#include "delimited_text.h"

#include "runtime/error.h"

#include <cmath>

namespace vt::dataimport {

LineLoader::Outcome LineLoader::run(const LineParser& parser, FactWriter& fact) {
    Outcome o;
    auto say = [&](const QString& msg, bool noDate) {
        if (s_.auditing && audit) audit(msg, noDate);
    };
    // Each line read advances the progress by this share: with 200 wanted lines, 0.5 percent. A
    // count of zero is taken as 1 so that the division holds.
    const double step = 100.0 / static_cast<double>(s_.wanted > 0 ? s_.wanted : 1);
    double done = 0;
    DelimitedReader reader(s_.inputPath, s_.qualifier);
    if (!reader.open()) raiseError(53, reader.error());
    QString line;
    if (s_.headerLine && reader.next(line)) {
        header_ = line;
        say(QStringLiteral("Skipping Header Line"), true);
        done += step;
    }

    // Begun only after the input has opened, so an unreadable file starts no transaction. The
    // clearing below falls inside it, and a rollback brings the rows back.
    fact.begin();
    if (s_.mode == LoadMode::Initialise) {
        say(QStringLiteral("Clearing Fact Table"), true);
        if (fact.clear() > 0) o.factChanged = true;
    }
    say(QStringLiteral("Importing Data"), false);

    int64_t valueNumber = 1;
    int64_t shown = std::llround(done * 100.0);
    DataInfo data;
    FactRecord record;
    QString why, key;
    for (;;) {
        if (!reader.next(line)) break;
        done += step;
        if (!s_.processAll && o.processed == s_.wanted) break;
        const int64_t lineNumber = reader.recordNumber();
        const bool skipped = lineNumber < s_.startLine;
        bool good = false;
        if (!skipped) {
            why.clear();
            if (line.trimmed().isEmpty()) {
                why = QStringLiteral("The line is empty.");
            } else if (parser.GetDataInfo(line, data, why)) {
                if (data.DimensionFields.isEmpty() || data.MeasureFields.isEmpty())
                    why = QStringLiteral("The line gives no dimension member or no measure.");
                else
                    good = true;
            }
            if (good) {
                record.conditions.clear();
                record.scanned.clear();
                record.measures.clear();
                key.clear();
                for (int i = 0; i < data.DimensionFields.size(); ++i) {
                    const QString& f = data.DimensionFields.at(i);
                    // A column name with a blank is compared row by row, never a condition.
                    (f.contains(QLatin1Char(' ')) ? record.scanned : record.conditions).push_back({f, data.MemberNames.at(i)});
                    if (s_.auditing) {
                        if (i > 0) key += QStringLiteral(" : ");
                        key += f + QLatin1Char('-') + data.InputValues.at(i);
                    }
                }
                for (int i = 0; i < data.MeasureFields.size(); ++i)
                    record.measures.push_back({data.MeasureFields.at(i), data.MeasureNumbers[static_cast<size_t>(i)]});
                if (fact.write(record, s_.mode)) {
                    o.factChanged = true;
                    if (written) written(lineNumber, data);
                    for (int i = 0; i < data.MeasureFields.size(); ++i) {
                        // A blank measure gets no audit line and no number; a zero does, since its
                        // optional holds a value.
                        if (!data.MeasureNumbers[static_cast<size_t>(i)]) continue;
                        if (s_.auditing && audit)
                            audit(QString::number(valueNumber) + QStringLiteral(": ") + key + QStringLiteral(" : ") +
                                      s_.measuresName + QLatin1Char('-') + data.MeasureFields.at(i) + QStringLiteral(" = ") +
                                      data.MeasureValues.at(i),
                                  true);
                        ++valueNumber;
                    }
                } else {
                    good = false;
                    why = tooLargeText();
                }
            }
            ++o.processed;
        }
        // Compares hundredths of a percent, so the callback runs only when the shown figure
        // changes: with 1,000,000 wanted lines, about once in 100. A cancel is noticed only then.
        const int64_t now = std::llround(done * 100.0);
        if (now != shown) {
            shown = now;
            if (progress && !progress(done)) {
                o.cancelled = true;
                break;
            }
        }
        // Skipped lines come this far so that a long stretch of them still moves the progress and
        // can be cancelled.
        if (skipped) continue;
        if (!good) {
            ++o.notLoaded;
            if (badLine) badLine(lineNumber, line, why);
            if (s_.stopOnError) {
                o.stoppedOnError = true;
                break;
            }
            continue;
        }
        ++o.loaded;
    }
    return o;
}

}  // namespace vt::dataimport
