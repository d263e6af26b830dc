#pragma once
// A process launcher that records the starts instead of running them (runtime/process.h).
//
//   vt::ProcessRecorder& starts = vt::recordProcessStarts();
//   ... starts.starts().back().program ...

#include "runtime/process.h"

#include <vector>

namespace vt {

class ProcessRecorder : public ProcessLauncher {
public:
    qint64 start(const ProcessStart& request, int& systemError) override;
    const std::vector<ProcessStart>& starts() const { return starts_; }
    // The next start fails (and is still recorded).
    void failNextStart() { failNext_ = true; }

private:
    std::vector<ProcessStart> starts_;
    bool failNext_ = false;
    qint64 nextId_ = 1000;
};

// Puts a new recorder in place of the launcher and answers it (the test main puts the real one
// back after each test).
ProcessRecorder& recordProcessStarts();

}  // namespace vt
