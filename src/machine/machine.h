// Our own PC-98: the memory and devices the game reaches, with no knowledge of
// how they are shown. A front-end (Host, machine/host.h) feeds time and keys
// in and shows the result; the game code reaches the machine only through
// the operations of src/pc98.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "machine/host.h"
#include "machine/keys.h"

namespace machine {

inline constexpr int TEXT_COLS = 80;
inline constexpr int TEXT_ROWS = 25;
inline constexpr int TEXT_PLANE_BYTES = 4096;  // A000h / A200h, 4000 used
inline constexpr int PLANE_BYTES = 32768;      // one graphics plane
inline constexpr int PLANE_COUNT = 4;          // blue, red, green, intensity
inline constexpr int SCREEN_W = 640;
inline constexpr int SCREEN_H = 400;

// Attribute byte bits (PC-98 layout).
inline constexpr uint8_t ATTR_VISIBLE = 0x01;
inline constexpr uint8_t ATTR_BLINK = 0x02;
inline constexpr uint8_t ATTR_REVERSE = 0x04;
inline constexpr uint8_t ATTR_UNDERLINE = 0x08;
inline constexpr uint8_t ATTR_VLINE = 0x10;
inline constexpr uint8_t ATTR_DEFAULT = 0xE1;  // white, visible

// Byte offset of cell (x, y) in either text plane.
constexpr int cell_offset(int x, int y) { return y * 160 + x * 2; }

// Text colour index 0..7 (bit 0 blue, 1 red, 2 green) of an attribute byte.
constexpr int attr_color(uint8_t attr) { return attr >> 5; }

// The set_color code (0..15, 8.. reverse) an attribute byte stands for.
constexpr int attr_code(uint8_t attr) {
  return attr_color(attr) | ((attr & ATTR_REVERSE) ? 8 : 0);
}

// The console driver's own state (the DOS console of the PC-98).
struct ConsoleState {
  int x = 0, y = 0;
  uint8_t attr = ATTR_DEFAULT;
  bool wrap_pending = false;
  bool cursor_visible = true;
  bool function_keys_shown = true;
  // Escape-sequence and Shift-JIS parsing in progress.
  int esc_state = 0;
  static constexpr size_t ESC_PARAMS_MAX = 32;  // more of a sequence is dropped
  char esc_params[ESC_PARAMS_MAX] = {};
  size_t esc_len = 0;
  uint8_t sjis_lead = 0;
};

class Machine {
 public:
  Machine();
  explicit Machine(Host* host);

  void set_host(Host* host) {
    host_ = host;
    quiet_ = false;
  }
  Host* host() const { return host_; }

  // ---- text memory (A000h code plane, A200h attribute plane)
  uint8_t text_code[TEXT_PLANE_BYTES];
  uint8_t text_attr[TEXT_PLANE_BYTES];
  uint16_t cell_code(int x, int y) const {
    int o = cell_offset(x, y);
    return static_cast<uint16_t>(text_code[o] | (text_code[o + 1] << 8));
  }
  uint8_t cell_attr(int x, int y) const { return text_attr[cell_offset(x, y)]; }

  // ---- console driver (DOS function 09h, INT DCh)
  ConsoleState con;
  void console_write(const char* bytes, size_t n);
  void console_write(const std::string& s) { console_write(s.data(), s.size()); }
  void console_putc(uint8_t c);
  void console_locate(int x, int y);  // INT DCh AH=03h: no range test here

  // ---- graphics (planes A800h, B000h, B800h, E000h; palette; display flag)
  uint8_t plane[PLANE_COUNT][PLANE_BYTES];
  bool graphics_display = false;
  // Register values as written (0..127 after set_palette's clamp); the
  // display shows values above 15 as 15.
  uint8_t palette[16][3];  // r, g, b
  bool analog_mode = false;  // port 6Ah
  uint8_t display_area = 0;  // INT 18h AH=42h CH

  // ---- keyboard: 16 groups of held keys, plus the typed-key queue
  uint8_t key_state[16];
  std::deque<uint8_t> typed;
  void key_down(int code);  // held bit set (no character)
  void key_up(int code);
  void release_all_keys();
  // Held now (no side effects: front-ends, scripts, tests).
  bool key_held(int code) const { return (key_state[key::group_of(code) & 15] & key::bit_of(code)) != 0; }
  void type_char(uint8_t c);
  // Keyboard reads by the game: pump the host first. A read of the same
  // group as the previous read is a spin, and rests.
  uint8_t read_key_group(int g);
  // Blocking console read without echo; waits for a typed character.
  int getch();

  // ---- interrupt vectors (as far addresses), STOP key handler byte
  uint32_t vector[256];
  // DOS set vector; a timer whose vector no longer leads to it stops, and
  // the counter keeps the value it had.
  void set_vector(int n, uint32_t address);
  uint8_t stop_handler_first_byte;

  // ---- interval timer and the tick counter (16 bits, writable)
  // Arms the one-shot interval timer with a routine address; our timer
  // enters it through vector 07h, as INT 1Ch AH=02h does.
  void interval_timer_request(uint32_t routine);
  bool timer_running() const;
  uint16_t read_ticks();           // game read: pumps, rests when unchanged
  uint16_t peek_ticks() const;     // no side effects (front-ends, tests)
  void write_ticks(uint16_t v);
  // Host ticks, for scripts and limits.
  uint64_t elapsed_ticks() const { return host_ != nullptr ? host_->elapsed_ticks() : 0; }

  // ---- bell, child programs
  // Rings the host's bell and notes the tick counter at it.
  void bell();
  static constexpr int BELL_LOG = 64;
  uint64_t bells() const { return bells_; }
  // The tick counter at each of the last BELL_LOG bells (at most), oldest first.
  std::vector<uint16_t> bell_ticks() const;
  // The same into out, with no allocation; returns how many.
  int bell_ticks(uint16_t out[BELL_LOG]) const;
  bool run_child(const std::string& program);
  void show_wipe_step();

  // ---- close requests (window closed, break, end of script)
  // The host asks; the next read of the clock or keys runs on_close (the
  // game's quit_game), which ends the program by throwing ProgramExit.
  void request_close() {
    close_requested_ = true;
    quiet_ = false;
  }
  bool close_requested() const { return close_requested_; }
  std::function<void()> on_close;

  // Anything that changes what is shown bumps this; front-ends compare.
  uint64_t generation = 0;
  void touch() { ++generation; }
  // A change of text memory only (the console's writes): composition then
  // redoes just the text rows that differ and keeps the graphics it has.
  uint64_t text_touches = 0;
  // Text changed, anywhere: every row is compared with what was shown.
  void touch_text() {
    ++generation;
    ++text_touches;
    text_touched_anywhere = text_touches;
  }
  // The console's writes say which rows they wrote: text_touches as it was
  // at the last write into row y, and at the last touch_text(). A composer
  // compares only the rows written since it last looked, unless text was
  // touched anywhere (or something else, or nothing was announced at all).
  uint64_t text_row_touches[TEXT_ROWS] = {};
  uint64_t text_touched_anywhere = 0;
  // Text changed in rows [first, last] only (clamped to the screen).
  void touch_text_rows(int first, int last) {
    touch_console_text();
    mark_text_rows(first < 0 ? 0 : first, last >= TEXT_ROWS ? TEXT_ROWS - 1 : last);
  }

  // Every read of the clock or keys: input, frames, close requests.
  void sync() {
    if (quiet_ && generation == quiet_generation_) return;
    pump_host();
  }
  // Said by a host's pump that found nothing to take, to send or to act on
  // and can find nothing before time passes (a tick owed, given at once):
  // the game reads its keys some eight times a tick, and their pumps are
  // left out until the host is called again for anything else (a rest),
  // input comes, a close is asked or the screen changes. The taps still
  // see the pump that said it.
  void pumps_quiet() {
    quiet_ = !close_requested_;
    quiet_generation_ = generation;
  }

  // Recording and replays, in the order they see input (the first that
  // takes it keeps it from the rest); none for plain play.
  std::vector<InputTap*> input_taps;
  // Set while a script gives its input, so a tap can tell it from the host's.
  bool script_input = false;
  // ---- test hooks: set by tests, never by the game or a front-end
  // Screen-copy allocations: -1 never fail; n: n more succeed, then all fail.
  int alloc_fail_after = -1;
  // Sees every palette port write (port, value), for tests of their order.
  void (*port_observer)(int port, uint8_t value) = nullptr;

 private:
  // One byte of the console's stream, text memory touched already.
  void put_byte(uint8_t c);
  void put_halfwidth(uint8_t c);
  void put_glyph_cell(uint16_t code);
  void put_fullwidth(uint8_t j1, uint8_t j2);
  void advance_row();
  void scroll_up();
  void run_escape(uint8_t final_byte);
  // A console write begins: text touched, its rows marked as written.
  void touch_console_text() {
    ++generation;
    ++text_touches;
  }
  void mark_text_rows(int first, int last) {
    for (int y = first; y <= last; ++y) text_row_touches[y] = text_touches;
  }
  // True when a tap took the input: offered to each in turn, a script's
  // only to those that want it.
  template <typename Offer>
  bool tap(Offer offer) {
    for (InputTap* t : input_taps)
      if ((!script_input || t->wants_script_input()) && offer(t)) return true;
    return false;
  }

  // The host's pump and the taps, at a read.
  void pump_host();
  void rest();

  Host* host_ = nullptr;
  // The pumps are left out (pumps_quiet) while the screen stays at this.
  bool quiet_ = false;
  uint64_t quiet_generation_ = 0;
  bool close_requested_ = false;
  bool closing_ = false;
  // Tick counter: value = base_value + (elapsed - base_elapsed), while the
  // timer runs; frozen otherwise.
  uint16_t base_value_ = 0;
  uint64_t base_elapsed_ = 0;
  bool timer_armed_ = false;
  uint32_t timer_routine_ = 0;
  uint16_t frozen_value_ = 0;
  // Which read came last: -1 the clock, 0..15 a key group, -2 none.
  int last_read_ = -2;
  uint16_t last_tick_read_ = 0;
  bool have_tick_read_ = false;
  uint64_t generation_at_tick_read_ = 0;
  bool worked_through_tick_ = false;
  uint64_t bells_ = 0;
  uint16_t bell_log_[BELL_LOG] = {};  // ring: bell n at n % BELL_LOG
};

// Address our tick routine stands at; the vector table holds it while the
// game's timer runs.
inline constexpr uint32_t TIMER_TICK_ADDRESS = 0x1000'0100u;
// What vector 07h held before the game (an address in the BIOS).
inline constexpr uint32_t BIOS_TIMER_VECTOR = 0xFD80'0A1Cu;
// First byte of the BIOS STOP handler before the game touches it.
inline constexpr uint8_t BIOS_STOP_FIRST_BYTE = 0x50;

// The machine the game runs on (one per process; tests install their own).
// Asserts that one is installed (every read of the clock or keys asks).
namespace detail {
extern Machine* current_machine;
[[noreturn]] void no_machine();
}  // namespace detail
inline Machine& the_machine() {
  if (detail::current_machine == nullptr) detail::no_machine();
  return *detail::current_machine;
}
void set_the_machine(Machine* m);


}  // namespace machine
