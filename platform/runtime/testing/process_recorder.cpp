/*
 * Answers each recorded start with a made-up id, 1000, then 1001 and so on; a start told to fail
 * gives 0 with ENOENT and uses up no id.
 */
#include "runtime/testing/process_recorder.h"

#include <cerrno>
#include <memory>

namespace vt {

qint64 ProcessRecorder::start(const ProcessStart& request, int& systemError) {
    starts_.push_back(request);
    if (failNext_) {
        failNext_ = false;
        systemError = ENOENT;
        return 0;
    }
    return nextId_++;
}

ProcessRecorder& recordProcessStarts() {
    auto recorder = std::make_shared<ProcessRecorder>();
    ProcessRecorder& ref = *recorder;
    setProcessLauncher(std::move(recorder));
    return ref;
}

}  // namespace vt
