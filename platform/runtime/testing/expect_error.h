#pragma once
// The number of the VtError a call raises, or 0 when it raises none.

#include "runtime/error.h"

namespace vt::testkit {

template <class F>
int errorNumberOf(F&& f) {
    try {
        f();
    } catch (const VtError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace vt::testkit
