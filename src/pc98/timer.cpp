#include "pc98/timer.h"

#include "machine/machine.h"

namespace torva {

namespace {
TimerRequest request;
uint32_t saved_timer_vector = 0;
}  // namespace

uint32_t get_vector(int n) { return machine::the_machine().vector[n & 0xFF]; }

void set_vector(int n, uint32_t address) { machine::the_machine().set_vector(n, address); }

void timer_install() {
  saved_timer_vector = get_vector(7);
  request.function = 0x02;
  request.count = 1;
  request.routine = machine::TIMER_TICK_ADDRESS;
  // INT 1Ch AH=02h: the routine runs through vector 07h when the count ends.
  machine::the_machine().interval_timer_request(request.routine);
}

void timer_remove() { set_vector(7, saved_timer_vector); }

void timer_tick() {
  // Our machine's clock raises the counter itself, from absolute time, so
  // that no tick is lost to a busy host; this is the re-arm alone.
  machine::the_machine().interval_timer_request(request.routine);
}

const TimerRequest& timer_request() { return request; }

uint16_t read_tick_count() { return machine::the_machine().read_ticks(); }

void write_tick_count(uint16_t v) { machine::the_machine().write_ticks(v); }

void wait_ticks(int16_t n) {
  uint16_t target = static_cast<uint16_t>(read_tick_count() + static_cast<uint16_t>(n));
  while (read_tick_count() < target) {
  }
}

}  // namespace torva
