#include "flow/timer.h"

#include "flow/game_state.h"
#include "machine/machine.h"

namespace torva {

uint32_t get_vector(int n) { return machine::the_machine().vector[n & 0xFF]; }

void set_vector(int n, uint32_t address) { machine::the_machine().set_vector(n, address); }

void timer_install() {
  gs.timer_request.function = 0x02;
  gs.timer_request.count = 1;
  gs.timer_request.routine = machine::TIMER_TICK_ADDRESS;
  // INT 1Ch AH=02h: the routine runs through vector 07h when the count ends.
  machine::the_machine().interval_timer_request(gs.timer_request.routine);
}

void timer_tick() {
  // Our machine's clock raises the counter itself, from absolute time, so
  // that no tick is lost to a busy host; this is the re-arm alone.
  machine::the_machine().interval_timer_request(gs.timer_request.routine);
}

void wait_ticks(int16_t n) {
  uint16_t target = static_cast<uint16_t>(gs.tick_count + static_cast<uint16_t>(n));
  while (gs.tick_count < target) {
  }
}

}  // namespace torva
