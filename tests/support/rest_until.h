// Rests a real-time host until done, ten seconds of the clock at most: a
// window takes its events, and draws, at its first tick once it has caught
// up with the clock, which a busy machine or the sanitizers put off.
#pragma once

#include <chrono>

#include "machine/machine.h"

namespace test {

template <class Host, class Done>
void rest_until(Host& host, machine::Machine& m, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < end) host.rest(m);
}

}  // namespace test
