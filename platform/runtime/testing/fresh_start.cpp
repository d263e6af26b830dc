/*
 * Clears the state a context carries from one test to the next, and freshStartAll repeats this for
 * each context that DeliverableContext::forEach visits.
 */
#include "runtime/testing/fresh_start.h"

#include "runtime/deliverable.h"

namespace vt {

void freshStart(DeliverableContext& context) {
    context.errorShown_ = false;
    context.releaseSingletons();
    context.trapCount_ = 0;
    context.lastTrap_.reset();
}

void freshStartAll() {
    DeliverableContext::forEach([](DeliverableContext& c) { freshStart(c); });
}

}  // namespace vt
