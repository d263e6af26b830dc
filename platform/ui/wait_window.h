#pragma once
// The wait display of the window's thread (runtime/waiting.h). While the program waits on a server
// the thread's events keep turning, so every window repaints and the status bar shows what it was
// given. The person's input waits until, after a short delay, the wait window shows: "Please
// Wait..." with what the program waits for and a Cancel (Escape and the close box cancel too). It is
// application modal: meanwhile a person can cancel and nothing else. It goes when the wait ends.
//
//   vt::ui::useWaitWindow();   // the application object does this for its thread

#include <QString>

namespace vt::ui {

// How long a wait runs before the wait window shows, in milliseconds.
constexpr int kWaitWindowDelayMs = 500;

// Puts the wait window in place as the wait display of the calling thread.
void useWaitWindow();

}  // namespace vt::ui
