#pragma once
// A library as fresh as when the program starts, between tests: its errorShown flag cleared, its
// singletons dropped and its trap records cleared (the reporter provider stays).

namespace vt {

class DeliverableContext;

void freshStart(DeliverableContext& context);
// Every live library (the test main does it after each test).
void freshStartAll();

}  // namespace vt
