#pragma once
// The running test started again in a new copy of its test program (selected by --gtest_filter),
// with variables added to its environment that tell it which part to play. A new program, not a
// fork: a forked copy inherits the locks that other threads held at that moment and may wait on
// them for ever.

#include <QMap>
#include <QString>
#include <string>

namespace vt::testkit {

struct RunAgain {
    bool started = false;
    bool ended = false;     // within the time given; a copy that did not is killed
    bool crashed = false;   // ended by a signal
    int exitCode = -1;
    std::string output;     // standard output and error together
    bool passed() const { return ended && !crashed && exitCode == 0 && output.find("[  PASSED  ] 1 test.") != std::string::npos; }
};

RunAgain runThisTestAgain(const QMap<QString, QString>& environment, int timeoutMs);

}  // namespace vt::testkit
