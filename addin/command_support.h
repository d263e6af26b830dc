#pragma once
// Small helpers of the add-in's menu commands.

#include "addin/shell_context.h"
#include "common/wait_cursor.h"

namespace vt::vtmain {

// The hourglass: wait() and normal() as the commands call them; whatever way the scope ends, the
// normal pointer is back.
class Hourglass {
public:
    Hourglass() = default;
    ~Hourglass() {
        if (waiting_) common::mouseNormal(deliverable());
    }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;
    void wait() {
        common::mouseWait(deliverable());
        waiting_ = true;
    }
    void normal() {
        common::mouseNormal(deliverable());
        waiting_ = false;
    }

private:
    bool waiting_ = false;
};

}  // namespace vt::vtmain
