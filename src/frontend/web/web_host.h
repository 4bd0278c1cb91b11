// The web front-end: the game compiled to WebAssembly in a page, on
// Emscripten's HTML5 API. The page (index.html, torva-page.js) owns the
// canvas, the touch pad, the packs and the way back after the game ends.
//
// Implements: a 640 x 400 canvas written with putImageData from the composed
// frame (at the page's animation frames, when it changed), held keys by
// KeyboardEvent.code through the window's own key table, typed characters
// by KeyboardEvent.key, every key let go when the page loses focus, the
// bell through Web Audio, the game's waiting as a real sleep (Asyncify) of
// a tick, or until the next change while the screen keeps a pace, its ticks
// exact; the game standing still while the page is hidden (its clock
// stopped, as under HELP); Tab left to the page, to move the focus; a stop
// request from the page, colour-blind marks over the canvas
// only, key bindings by DOM code names, a replay (--replay) stepped at each
// look, as the window steps it.
// Does not: run child programs (no shell in a browser), take other scripts.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/factory.h"
#include "frontend/frontend_options.h"
#include "frontend/web/page_frame.h"
#include "frontend/window/keymap.h"
#include "machine/machine.h"
#include "frontend/draw_pace.h"

namespace frontend {
class ScriptFeed;
// The window row's factory: in the page, the canvas is the game's window.
HostFactoryFunction make_window_host;
}

namespace frontend::web {

// Where the page puts the whole font (tools/mkfont's torva-font.bin) in the
// program's files, and the most bytes such a file has.
inline constexpr const char* FONT_FILE = "/torva-font.bin";
inline constexpr size_t FONT_FILE_MOST = 400 * 1024;

// The game's state as the headless `state` gives it, for the page and its
// tests (torva_state). The state belongs to the host, above this layer, so
// the page's entry hands it down.
extern std::function<std::string()> state_json;
// What a recording (or the journal) saved now lacks (torva_recording_tail),
// or "" when nothing is recorded; the recorder is the host's too.
extern std::function<std::string(uint64_t tick, bool journal)> recording_tail;

// DOM KeyboardEvent.code to the USB usage (= SDL scancode) of that key, -1
// for a code the table lacks.
int scancode_of(const char* dom_code);
// The SDL keycode the layout gives a KeyboardEvent.key: its lower-case
// character when it is one ASCII character, else the named key's, else 0.
int keycode_of(const char* dom_key);

// Key bindings as the page gives them: "SPACE:KeyZ,RETURN:KeyX", a game key
// (the settings' [keys] names) and a KeyboardEvent.code, several allowed.
// Sets (*bound)[scancode] to the PC-98 key of each pair that reads; every
// pair that does not is named in *problems.
void parse_key_bindings(const std::string& text, std::vector<int>* bound, std::vector<std::string>* problems);

class WebHost : public OnPacedTicks<machine::Host> {
 public:
  WebHost(const FrontendOptions& options, ScriptFeed* script);
  ~WebHost() override;
  void pump(machine::Machine& m) override;
  void rest(machine::Machine& m) override { rest_ticking(m, false); }
  void rest_for_typed(machine::Machine& m) override { rest_ticking(m, true); }
  void wait_typed(machine::Machine& m) override;
  void show_wipe_step(machine::Machine& m) override;

  // From the page's event handlers (which run while the game sleeps).
  // age_ms: how long ago the browser saw the event (its timeStamp): a key
  // let go is held as long as it was held by the events' times, however
  // late a busy page got to its release.
  bool key_event(bool down, const char* code, const char* key, bool shift, bool ctrl, bool alt, bool meta,
                 double age_ms = 0);
  void pad_event(int pc98_code, bool down, double age_ms = 0);
  void release_all();
  // The page hidden (another tab, a locked phone): the game stands still,
  // its clock stopped, until it is seen again.
  void set_hidden(bool hidden);
  // From the page's buttons: marks on the canvas; bindings anew.
  void set_marks(bool on);
  std::string load_key_bindings();

  // The page's animation frame: draws the game's frame if it changed.
  void present_now();

 private:
  void sound_bell() override;  // the page's (js_bell)
  uint64_t wall_us() const;
  // The wall clock less the time the page was hidden.
  uint64_t now_us() const;
  uint64_t wall_tick() const;
  // The game's time: the wall clock's, or the end of its tick while it
  // catches up.
  uint64_t game_us() const;
  // The latest change the game may be given now: up to the game's time
  // once this tick's rest has begun; in a tick just given, before its
  // first look (where a recording gives the game its input), only what
  // came before the tick, so that a key that came after that look is not
  // joined to what the look gives (a Shift let go with the Esc it held).
  uint64_t input_us() const;
  void present(machine::Machine& m);
  void ask_for_frame();
  void settle_keys(machine::Machine& m);
  void take_keys(machine::Machine& m);
  void note_drawing(machine::Machine& m);
  // A rest: one tick; typed, one of a wait for a typed key.
  void rest_ticking(machine::Machine& m, bool typed);
  // The game has seen every tick until now: sleeps until the next is due
  // (in a wait for a typed key, up to a second on), or input comes; false
  // when it could not sleep.
  bool sleep_for_tick(bool typed);
  // Sleeps while the page is hidden; the time it was hidden is no time of the game's.
  void stand_while_hidden();

  // Key changes wait for the game's next look: a tap that came and went
  // during one sleep is then still held MIN_HOLD_US from when the game can
  // first see it, as it would be from the moment of the press in the window.
  // Typed characters wait with them, so a key is down before what it types.
  struct KeyChange {
    enum { DOWN, UP, ALL_UP, TYPE } what;
    int scancode, code;  // TYPE: code is the character
    uint64_t at_us = 0;  // when it came
  };
  // One event's changes share one time, so no tick falls between a key
  // and what it types.
  void queue(KeyChange k, uint64_t at_us);
  // When a change of the key at scancode goes to the game: a press when
  // the page gets it (the game may have gone on meanwhile: it cannot be
  // put back), a release as long after its press as the events' times
  // say, but never before a time already given to the game or a change
  // queued already, nor after now.
  uint64_t came_at(int scancode, bool down, double age_ms);
  struct Press {
    int scancode;
    double stamp_ms;  // the event's time, on the page's clock
    uint64_t at_us;   // when it went to the game
  };
  std::vector<Press> presses_;  // keys down, with their presses' times
  std::vector<KeyChange> pending_;
  uint64_t given_us_ = 0;      // the latest time the game has been given changes up to
  bool unseen_tick_ = false;   // a tick given by a rest, not yet looked at by the game

  ScriptFeed* script_;  // a replay's, or null

  std::chrono::steady_clock::time_point start_;
  uint64_t hidden_us_ = 0;       // wall time the page was hidden, before hidden_at_us_
  bool hidden_ = false;
  uint64_t hidden_at_us_ = 0;    // of the wall clock, when the page was hidden last
  window::HeldKeys held_;
  machine::Machine* machine_ = nullptr;  // the one the events go to
  PageFrame frame_;  // what the canvas is given
  bool marks_ = false;
  std::vector<int> bound_;  // PC-98 key of each scancode the page binds, -1 others
  uint64_t shown_generation_ = ~0ull;
  bool frame_asked_ = false;  // of the page, for its next animation frame
  bool presented_ = false;    // a frame has been drawn
};

}  // namespace frontend::web

// The page's call, also made at the program's start (web_host.cpp).
extern "C" int torva_load_font();
