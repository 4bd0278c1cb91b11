// The tick timer: tick_count rises by one every 10 ms.
#pragma once

#include <cstdint>

namespace torva {

// Arms the interval timer with timer_tick, once at start-up.
void timer_install();
// The interval timer's routine: one tick, then re-arm.
void timer_tick();
// Waits n ticks; returns at once when n is 0 or the target wraps past 65535.
void wait_ticks(int16_t n);

// Far addresses of the interrupt vector table (DOS get / set vector).
uint32_t get_vector(int n);
void set_vector(int n, uint32_t address);

}  // namespace torva
