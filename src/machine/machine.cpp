#include "machine/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/plain_text.h"

namespace machine {

namespace detail {
Machine* current_machine = nullptr;

void no_machine() {
  // A game operation with no machine installed is a fault of the caller.
  say("no machine installed (set_the_machine)");
  std::abort();
}
}  // namespace detail

void set_the_machine(Machine* m) { detail::current_machine = m; }

bool Host::run_child(Machine& m, const std::string& program) {
  (void)m;
  (void)program;
  return false;
}

Machine::Machine() : Machine(nullptr) {}

Machine::Machine(Host* host) : host_(host) {
  std::memset(text_code, 0, sizeof text_code);
  std::memset(text_attr, 0, sizeof text_attr);
  // A fresh text screen is blank: spaces in the default attribute.
  for (int y = 0; y < TEXT_ROWS; ++y)
    for (int x = 0; x < TEXT_COLS; ++x) {
      text_code[cell_offset(x, y)] = ' ';
      text_attr[cell_offset(x, y)] = ATTR_DEFAULT;
    }
  std::memset(plane, 0, sizeof plane);
  std::memset(palette, 0, sizeof palette);
  std::memset(key_state, 0, sizeof key_state);
  for (auto& v : vector) v = 0;
  vector[7] = BIOS_TIMER_VECTOR;
  stop_handler_first_byte = BIOS_STOP_FIRST_BYTE;
}

// ---- keyboard

void Machine::key_down(int code) {
  if (code < 0 || code > 0x7F) return;
  quiet_ = false;
  if (tap([&](InputTap* t) { return t->key(*this, code, true); })) return;
  key_state[code >> 3] = static_cast<uint8_t>(key_state[code >> 3] | (1u << (code & 7)));
}

void Machine::key_up(int code) {
  if (code < 0 || code > 0x7F) return;
  quiet_ = false;
  if (tap([&](InputTap* t) { return t->key(*this, code, false); })) return;
  key_state[code >> 3] = static_cast<uint8_t>(key_state[code >> 3] & ~(1u << (code & 7)));
}

void Machine::release_all_keys() {
  quiet_ = false;
  if (tap([&](InputTap* t) { return t->release_all(*this); })) return;
  std::memset(key_state, 0, sizeof key_state);
}

void Machine::type_char(uint8_t c) {
  quiet_ = false;
  if (tap([&](InputTap* t) { return t->typed(*this, c); })) return;
  typed.push_back(c);
}

uint8_t Machine::read_key_group(int g) {
  sync();
  // Reading the same group again and again is a spin on a key: a wait.
  if (last_read_ == g && host_ != nullptr) {
    rest();
    sync();
  }
  last_read_ = g;
  return key_state[g & 15];
}

int Machine::getch() {
  sync();
  while (typed.empty()) {
    if (host_ == nullptr) throw ProgramExit{0};  // nothing can ever be typed
    host_->wait_typed(*this);
    quiet_ = false;
    sync();
  }
  last_read_ = -2;
  uint8_t c = typed.front();
  typed.pop_front();
  return c;
}

// ---- interval timer and tick counter

void Machine::interval_timer_request(uint32_t routine) {
  timer_armed_ = true;
  timer_routine_ = routine;
  set_vector(7, routine);
}

void Machine::set_vector(int n, uint32_t address) {
  n &= 0xFF;
  bool was_running = timer_running();
  uint16_t now = peek_ticks();
  vector[n] = address;
  if (n != 7) return;
  if (was_running && !timer_running()) frozen_value_ = now;
  if (!was_running && timer_running()) write_ticks(now);  // counts on from where it stood
}

bool Machine::timer_running() const {
  // The routine runs only while vector 07h still leads to it.
  return timer_armed_ && vector[7] == timer_routine_;
}

uint16_t Machine::peek_ticks() const {
  if (!timer_running()) return frozen_value_;
  return static_cast<uint16_t>(base_value_ + (elapsed_ticks() - base_elapsed_));
}

uint16_t Machine::read_ticks() {
  sync();
  uint16_t v = peek_ticks();
  // A read that finds the counter where the last one left it is a spin,
  // and time passes; but a read after the game has drawn something is the
  // next step of its work, as it was on the real machine, within the same
  // tick (never twice in a row, so no loop can stop time).
  bool unchanged = have_tick_read_ && v == last_tick_read_;
  bool drew = generation != generation_at_tick_read_;
  if (unchanged && host_ != nullptr && (!drew || worked_through_tick_)) {
    rest();
    sync();
    v = peek_ticks();
    worked_through_tick_ = false;
  } else {
    worked_through_tick_ = unchanged;
  }
  generation_at_tick_read_ = generation;
  // A stopped timer keeps its last value.
  if (!timer_running()) frozen_value_ = v;
  have_tick_read_ = true;
  last_tick_read_ = v;
  last_read_ = -1;
  return v;
}

void Machine::write_ticks(uint16_t v) {
  base_value_ = v;
  base_elapsed_ = elapsed_ticks();
  frozen_value_ = v;
}

// ---- bell, child, wipes

void Machine::bell() {
  bell_log_[bells_ % BELL_LOG] = peek_ticks();
  ++bells_;
  if (host_ != nullptr) host_->bell();
  quiet_ = false;
}

std::vector<uint16_t> Machine::bell_ticks() const {
  uint16_t ticks[BELL_LOG];
  return std::vector<uint16_t>(ticks, ticks + bell_ticks(ticks));
}

int Machine::bell_ticks(uint16_t out[BELL_LOG]) const {
  // The ring from its oldest entry: bell n is at n % BELL_LOG.
  if (bells_ <= BELL_LOG) {
    std::memcpy(out, bell_log_, static_cast<size_t>(bells_) * sizeof bell_log_[0]);
    return static_cast<int>(bells_);
  }
  const size_t oldest = static_cast<size_t>(bells_ % BELL_LOG);
  std::memcpy(out, bell_log_ + oldest, (BELL_LOG - oldest) * sizeof bell_log_[0]);
  std::memcpy(out + (BELL_LOG - oldest), bell_log_, oldest * sizeof bell_log_[0]);
  return BELL_LOG;
}

bool Machine::run_child(const std::string& program) {
  if (host_ == nullptr) return false;
  const bool ran = host_->run_child(*this, program);
  quiet_ = false;
  return ran;
}

void Machine::show_wipe_step() {
  if (host_ != nullptr) host_->show_wipe_step(*this);
  quiet_ = false;
}

// Time passes (the host may give the next tick): the next read pumps.
void Machine::rest() {
  host_->rest(*this);
  quiet_ = false;
}

void Machine::pump_host() {
  if (host_ != nullptr) host_->pump(*this);
  // Every tap sees the pump; any of them may keep a close waiting.
  bool may_close = true;
  // By index: a recorder sets the taps aside while it gives its input.
  for (size_t i = 0; i < input_taps.size(); ++i)
    if (!input_taps[i]->after_pump(*this)) may_close = false;
  if (close_requested_ && !closing_ && may_close) {
    closing_ = true;
    if (on_close) on_close();
    throw ProgramExit{0};
  }
}

}  // namespace machine
