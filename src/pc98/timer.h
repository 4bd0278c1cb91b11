// The tick timer (tick_count rises by one every 10 ms) and the interrupt
// vectors it runs through.
#pragma once

#include <cstdint>

namespace torva {

// Parameters of one interval-timer request.
struct TimerRequest {
  uint8_t function = 0;   // 02h
  uint16_t count = 0;     // units of 10 ms
  uint32_t routine = 0;   // far address of timer_tick
};

// Saves vector 07h and arms the interval timer with timer_tick, once at
// start-up.
void timer_install();
// Puts back the vector 07h timer_install saved; the timer stops.
void timer_remove();
// The interval timer's routine: one tick, then re-arm.
void timer_tick();
// The request timer_install made.
const TimerRequest& timer_request();

// The tick counter, a 16-bit word. A read pumps the front-end's input, may
// show a frame, rests until the next tick when nothing changed since the
// last read, and may end the program (a close request runs the close
// handler, which does not return). A write is one store.
uint16_t read_tick_count();
void write_tick_count(uint16_t v);
// Waits n ticks; returns at once when n is 0 or the target wraps past 65535.
// Reads the clock, so everything a read may do applies.
void wait_ticks(int16_t n);

// Far addresses of the interrupt vector table (DOS get / set vector).
uint32_t get_vector(int n);
void set_vector(int n, uint32_t address);

}  // namespace torva
