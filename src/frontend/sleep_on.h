// Sleeping on a descriptor without sleeping through a signal.
#pragma once

#include <functional>

namespace frontend {

// Sleeps until fd has something (returns its poll revents), timeout_ms
// passes or a signal of the program comes (returns 0). pending is asked
// first with those signals held back, and the sleep lets them in again at
// its start, so a signal that came just before it never waits out the
// timeout; when pending says true, there is no sleep.
short sleep_on(int fd, int timeout_ms, const std::function<bool()>& pending);

}  // namespace frontend
