#include "frontend/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/script_feed.h"
#include "frontend/frontend_options.h"
#include "frontend/machine_keys.h"
#include "frontend/web/page_frame.h"
#include "machine/compose.h"
#include "machine/font.h"
#include "machine/marks.h"
#include "machine/plain_text.h"
#include "machine/screen_dump.h"
#include "machine/textcodes.h"
#include "frontend/web/text_mask.h"

namespace frontend {

// In the browser the canvas is the game's window.
std::unique_ptr<machine::Host> make_window_host(const FrontendOptions& options, ScriptFeed* script,
                                                StartError* error) {
  // A replay is the one script the page plays: paced, the player's keys kept out.
  if (script != nullptr && !options.replay) {
    error->why = "the page takes no --script (use the headless program), but a --replay";
    return nullptr;
  }
  return std::make_unique<web::WebHost>(options, script);
}

}  // namespace frontend

namespace frontend::web {

std::function<std::string()> state_json;
std::function<std::string(uint64_t tick, bool journal)> recording_tail;

namespace {

constexpr int W = machine::SCREEN_W;
constexpr int H = machine::SCREEN_H;
constexpr uint64_t US_PER_TICK = 10'000;
constexpr int WIPE_STEP_MS = 16;
// Pad buttons hold keys under scancodes of their own, so that a pad press
// and a key press of the same PC-98 key hold it together.
constexpr int PAD_SCANCODE_BASE = 0x1000;

WebHost* the_host = nullptr;
bool stop_requested = false;

// The game as it stood when its host went (the machine goes next), for the
// page's looks after the end: never destroyed, as the page looks after the
// runtime's exit has run the destructors of everything static.
struct LastLook {
  bool taken = false;
  std::string state, screen;
  std::vector<uint32_t> frame;
};
LastLook& last_look = *new LastLook;

struct Code {
  const char* dom;
  int scancode;
};

// KeyboardEvent.code names (UI Events) of the keys the window's table knows.
constexpr Code CODES[] = {
    {"Enter", SDL_SCANCODE_RETURN},
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"Space", SDL_SCANCODE_SPACE},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"Pause", SDL_SCANCODE_PAUSE},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Home", SDL_SCANCODE_HOME},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"Delete", SDL_SCANCODE_DELETE},
    {"End", SDL_SCANCODE_END},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"Numpad1", SDL_SCANCODE_KP_1},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"Numpad9", SDL_SCANCODE_KP_9},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"NumpadEqual", SDL_SCANCODE_KP_EQUALS},
    {"NumpadComma", SDL_SCANCODE_KP_COMMA},
    {"IntlRo", SDL_SCANCODE_INTERNATIONAL1},
    {"KanaMode", SDL_SCANCODE_INTERNATIONAL2},
    {"IntlYen", SDL_SCANCODE_INTERNATIONAL3},
    {"Convert", SDL_SCANCODE_INTERNATIONAL4},
    {"NonConvert", SDL_SCANCODE_INTERNATIONAL5},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"AltRight", SDL_SCANCODE_RALT},
};

// The page draws the frame (RGBA bytes) and sounds the bell.
EM_JS(void, js_show_frame, (const uint8_t* rgba), {
  if (Module.torvaFrame) Module.torvaFrame(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4));
});
// The frame changed: the page asks for it (torva_present) at its next
// animation frame, so nothing is composed that the display would not show.
EM_JS(void, js_frame_changed, (), { if (Module.torvaFrameChanged) Module.torvaFrameChanged(); });
// With how long after its tick the bell rang (ms), which a sleep through
// the tick would make long.
EM_JS(void, js_bell, (int late_ms), { if (Module.torvaBell) Module.torvaBell(late_ms); });
// The sound the options ask for; the page's mute button goes on from there.
EM_JS(void, js_sound, (int mute, int volume), { if (Module.torvaSound) Module.torvaSound(mute !== 0, volume); });
// The page's key bindings (Module.torvaKeys) into buf; returns their length.
EM_JS(int, js_key_bindings, (char* buf, int size), {
  const text = String(Module.torvaKeys || "");
  stringToUTF8(text, buf, size);
  return lengthBytesUTF8(text);
});
// A sleep that the page's next input event ends early.
EM_ASYNC_JS(void, js_sleep, (int ms), {
  Module.torvaSleeps = (Module.torvaSleeps || 0) + 1;
  await new Promise((resolve) => {
    const timer = setTimeout(() => { Module.torvaWake = null; resolve(); }, ms);
    Module.torvaWake = () => { clearTimeout(timer); Module.torvaWake = null; resolve(); };
  });
});
EM_JS(void, js_wake, (), { if (Module.torvaWake) Module.torvaWake(); });
EM_JS(void, js_count_sleep, (), { Module.torvaSleeps = (Module.torvaSleeps || 0) + 1; });
// Longest sleep while the game waits for a character: only kept taps are
// due meanwhile, and each is a wake of its own.
constexpr uint64_t INPUT_WAIT_US = 1'000'000;

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void*) {
  if (the_host == nullptr) return EM_FALSE;
  return the_host->key_event(type == EMSCRIPTEN_EVENT_KEYDOWN, e->code, e->key, e->shiftKey, e->ctrlKey,
                             e->altKey, e->metaKey, emscripten_get_now() - e->timestamp)
             ? EM_TRUE
             : EM_FALSE;
}

EM_BOOL on_blur(int, const EmscriptenFocusEvent*, void*) {
  if (the_host != nullptr) the_host->release_all();
  return EM_FALSE;
}

EM_BOOL on_visibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (the_host == nullptr) return EM_FALSE;
  if (e->hidden) the_host->release_all();
  the_host->set_hidden(e->hidden != 0);
  return EM_FALSE;
}

// A KeyboardEvent.key that is text: one character. Named keys ("Shift",
// "ArrowLeft", "Dead") are words and type nothing.
bool one_character(const char* key) {
  int points = 0;
  for (const char* p = key; *p != '\0'; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) ++points;
  return points == 1;
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

int scancode_of(const char* dom_code) {
  size_t n = std::strlen(dom_code);
  // KeyA..KeyZ, Digit0..Digit9, F1..F12 by their pattern.
  if (n == 4 && std::strncmp(dom_code, "Key", 3) == 0 && dom_code[3] >= 'A' && dom_code[3] <= 'Z')
    return SDL_SCANCODE_A + (dom_code[3] - 'A');
  if (n == 6 && std::strncmp(dom_code, "Digit", 5) == 0 && dom_code[5] >= '0' && dom_code[5] <= '9')
    return dom_code[5] == '0' ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + (dom_code[5] - '1');
  if ((n == 2 || n == 3) && dom_code[0] == 'F' && dom_code[1] >= '1' && dom_code[1] <= '9') {
    int f = dom_code[1] - '0';
    if (n == 3) f = dom_code[2] >= '0' && dom_code[2] <= '9' ? f * 10 + (dom_code[2] - '0') : 0;
    if (f >= 1 && f <= 12) return SDL_SCANCODE_F1 + (f - 1);
    return -1;
  }
  for (const Code& c : CODES)
    if (std::strcmp(c.dom, dom_code) == 0) return c.scancode;
  return -1;
}

int keycode_of(const char* dom_key) {
  if (dom_key[0] > 0x20 && dom_key[0] < 0x7F && dom_key[1] == '\0') {
    char c = dom_key[0];
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  }
  if (std::strcmp(dom_key, " ") == 0) return SDLK_SPACE;
  if (std::strcmp(dom_key, "Escape") == 0) return SDLK_ESCAPE;
  if (std::strcmp(dom_key, "Enter") == 0) return SDLK_RETURN;
  if (std::strcmp(dom_key, "Backspace") == 0) return SDLK_BACKSPACE;
  if (std::strcmp(dom_key, "Tab") == 0) return SDLK_TAB;
  if (std::strcmp(dom_key, "Delete") == 0) return SDLK_DELETE;
  return 0;
}

void parse_key_bindings(const std::string& text, std::vector<int>* bound, std::vector<std::string>* problems) {
  bound->assign(SDL_NUM_SCANCODES, -1);
  size_t from = 0;
  while (from <= text.size()) {
    size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string pair = trimmed(text.substr(from, comma - from));
    from = comma + 1;
    if (pair.empty()) continue;
    const size_t colon = pair.find(':');
    std::string game = colon == std::string::npos ? pair : trimmed(pair.substr(0, colon));
    for (char& c : game) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (!is_game_key(game)) {
      problems->push_back("unknown game key " + game.substr(0, 40) + " (" + GAME_KEY_LIST + ")");
      continue;
    }
    const std::string code = colon == std::string::npos ? std::string() : trimmed(pair.substr(colon + 1));
    const int sc = code.empty() ? -1 : scancode_of(code.c_str());
    if (sc < 0) {
      problems->push_back(code.empty() ? game + " needs a key's code, as in " + game + ":KeyZ"
                                       : "no such key code " + code.substr(0, 40) + " (KeyboardEvent.code names)");
      continue;
    }
    (*bound)[sc] = machine::key::from_name(game);
  }
}

WebHost::WebHost(const FrontendOptions& options, ScriptFeed* script)
    : script_(script), start_(std::chrono::steady_clock::now()), marks_(options.marks) {
  the_host = this;
  js_sound(options.mute ? 1 : 0, options.volume);
  std::string problems = load_key_bindings();
  if (!problems.empty()) machine::say("key bindings: " + problems);
  emscripten_set_keydown_callback("#canvas", nullptr, EM_TRUE, on_key);
  emscripten_set_keyup_callback("#canvas", nullptr, EM_TRUE, on_key);
  emscripten_set_blur_callback("#canvas", nullptr, EM_TRUE, on_blur);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_blur);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, on_visibility);
}

WebHost::~WebHost() {
  emscripten_html5_remove_all_event_listeners();
  the_host = nullptr;
  if (machine_ == nullptr) return;
  present(*machine_);  // the last screen stays on the canvas
  last_look.state = state_json();
  last_look.screen = machine::dump_text_screen(*machine_);
  last_look.frame.resize(static_cast<size_t>(W) * H);
  machine::compose_frame(*machine_, last_look.frame.data());
  to_rgba(last_look.frame.data());
  last_look.taken = true;
}

uint64_t WebHost::wall_us() const {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
}

uint64_t WebHost::now_us() const { return (hidden_ ? hidden_at_us_ : wall_us()) - hidden_us_; }

void WebHost::set_hidden(bool hidden) {
  if (hidden == hidden_) return;
  if (hidden) hidden_at_us_ = wall_us();
  else hidden_us_ += wall_us() - hidden_at_us_;
  hidden_ = hidden;
  js_wake();
}

void WebHost::stand_while_hidden() {
  while (hidden_ && !stop_requested) js_sleep(1000);
}

// The game's ticks follow the wall clock but never skip one: a rest is one
// tick, as headless, and ticks the host slept through are caught up at
// once, without sleeping. So the host may sleep long while nothing is due,
// and no deadline the game sets from the clock moves.

uint64_t WebHost::wall_tick() const { return now_us() / US_PER_TICK; }

uint64_t WebHost::game_us() const { return std::min(now_us(), (ticks_.tick() + 1) * US_PER_TICK - 1); }

uint64_t WebHost::input_us() const {
  const uint64_t game = game_us();
  return unseen_tick_ ? std::min(game, ticks_.tick() * US_PER_TICK - 1) : game;
}

void WebHost::pump(machine::Machine& m) {
  machine_ = &m;
  if (stop_requested) throw machine::ProgramExit{0};
  take_keys(m);
  settle_keys(m);
  if (script_ != nullptr) script_->step(m);
  // The first frame is drawn at once, so that the page's next animation
  // frame shows it rather than composes it; the rest at that frame.
  if (m.generation != shown_generation_) {
    if (!presented_) present(m);
    else ask_for_frame();
  }
}

void WebHost::rest_ticking(machine::Machine& m, bool typed) {
  stand_while_hidden();
  unseen_tick_ = false;
  pump(m);
  note_drawing(m);
  // Input that ends a sleep early is seen in the tick it came in: the game
  // never runs ahead of the wall clock (but on when nothing let it sleep).
  if (ticks_.behind(wall_tick()) || !sleep_for_tick(typed) || ticks_.behind(wall_tick())) {
    ticks_.rested();
    unseen_tick_ = true;
  }
  pump(m);
}

void WebHost::note_drawing(machine::Machine& m) {
  bool held = false;
  for (uint8_t g : m.key_state) held = held || g != 0;
  ticks_.note(m.generation, held);
}

bool WebHost::sleep_for_tick(bool typed) {
  const uint64_t now = now_us();
  if (!pending_.empty() || stop_requested) return false;
  // Until the next tick; while the game's screen keeps a pace of its own
  // (the round's clock once a second), until its next change or input.
  const uint64_t due = ticks_.wake_tick(script_ == nullptr, typed);
  if (due > ticks_.tick() + 1) {
    // A timer may fire a little early: a millisecond into the due tick.
    const uint64_t wake = std::min(due * US_PER_TICK + 1000, held_.next_due());
    if (wake <= now) return false;
    js_sleep(static_cast<int>((wake - now + 999) / 1000));
    return true;
  }
  // A plain sleep to the next tick (a sleep that input can end costs the
  // browser twice as much, at a hundred a second); keys that come
  // meanwhile are taken by the page's handlers and seen on waking.
  const uint64_t wake = std::min((ticks_.tick() + 1) * US_PER_TICK, held_.next_due());
  if (wake <= now) return false;
  js_count_sleep();
  emscripten_sleep(static_cast<unsigned>((wake - now + 999) / 1000));
  return true;
}

void WebHost::wait_typed(machine::Machine& m) {
  // A replay's next step is due on time, not on a key.
  if (script_ != nullptr) {
    rest(m);
    return;
  }
  // The game reads no clock while it waits for a character: its ticks go
  // with the wall clock.
  unseen_tick_ = false;
  ticks_.skip_to(wall_tick());
  pump(m);
  const uint64_t now = now_us();
  const uint64_t wake = std::min(now + INPUT_WAIT_US, held_.next_due());
  if (wake > now && pending_.empty() && !stop_requested) js_sleep(static_cast<int>((wake - now + 999) / 1000));
  ticks_.skip_to(wall_tick());
  pump(m);
}

std::string WebHost::load_key_bindings() {
  // A few pairs are a few dozen bytes; more than this is no list of ours.
  std::string text(4096, '\0');
  const int n = js_key_bindings(text.data(), static_cast<int>(text.size()));
  const bool whole = n >= 0 && n < static_cast<int>(text.size());
  text.resize(whole ? static_cast<size_t>(n) : 0);
  std::vector<std::string> problems;
  parse_key_bindings(text, &bound_, &problems);
  if (!whole) problems.push_back("the bindings are longer than 4 KB; none were taken");
  std::string all;
  for (const auto& p : problems) all += (all.empty() ? "" : "; ") + p;
  return all;
}

void WebHost::set_marks(bool on) {
  marks_ = on;
  shown_generation_ = ~0ull;  // drawn again, with or without them
  ask_for_frame();
}

void WebHost::show_wipe_step(machine::Machine& m) {
  stand_while_hidden();
  present(m);
  js_count_sleep();
  emscripten_sleep(WIPE_STEP_MS);
  pump(m);
}

void WebHost::sound_bell() {
  const uint64_t tick_us = ticks_.tick() * US_PER_TICK, now = now_us();
  js_bell(static_cast<int>(std::min<uint64_t>(now > tick_us ? (now - tick_us) / 1000 : 0, INT32_MAX)));
}

uint64_t WebHost::came_at(int scancode, bool down, double age_ms) {
  const uint64_t now = now_us();
  const double stamp_ms = emscripten_get_now() - std::max(age_ms, 0.0);
  auto press = std::find_if(presses_.begin(), presses_.end(), [&](const Press& p) { return p.scancode == scancode; });
  if (down) {
    if (press == presses_.end()) presses_.push_back({scancode, stamp_ms, now});  // not a key's repeat
    return now;
  }
  if (press == presses_.end()) return now;
  const double held_ms = std::clamp(stamp_ms - press->stamp_ms, 0.0, 1000.0 * 1000.0);
  uint64_t at = press->at_us + static_cast<uint64_t>(held_ms * 1000.0);
  presses_.erase(press);
  at = std::max(at, given_us_ + 1);
  if (!pending_.empty()) at = std::max(at, pending_.back().at_us);
  return std::min(at, now);
}

void WebHost::queue(KeyChange k, uint64_t at_us) {
  k.at_us = at_us;
  pending_.push_back(k);
}

void WebHost::take_keys(machine::Machine& m) {
  if (pending_.empty()) return;
  // Each change in the tick it came in, when the game catches up.
  const uint64_t now = input_us();
  MachineKeys keys(m);
  size_t n = 0;
  for (; n < pending_.size() && pending_[n].at_us <= now; ++n) {
    const KeyChange& k = pending_[n];
    if (k.what == KeyChange::DOWN) held_.down(keys, k.scancode, k.code, now);
    else if (k.what == KeyChange::UP) held_.up(keys, k.scancode, now);
    else if (k.what == KeyChange::TYPE) m.type_char(static_cast<uint8_t>(k.code));
    else held_.release_all(keys);
  }
  given_us_ = std::max(given_us_, now);
  if (n == 0) return;
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
  ticks_.input();
}

void WebHost::settle_keys(machine::Machine& m) {
  const uint64_t now = input_us();
  if (held_.next_due() > now) return;
  MachineKeys keys(m);
  held_.settle(keys, now);
}

void WebHost::ask_for_frame() {
  if (frame_asked_) return;
  frame_asked_ = true;
  js_frame_changed();
}

void WebHost::present(machine::Machine& m) {
  frame_asked_ = false;
  if (m.generation == shown_generation_) return;
  js_show_frame(frame_.show(m, marks_));
  shown_generation_ = m.generation;
  presented_ = true;
}

void WebHost::present_now() {
  if (machine_ != nullptr) present(*machine_);
}

bool WebHost::key_event(bool down, const char* code, const char* key, bool shift, bool ctrl, bool alt, bool meta,
                        double age_ms) {
  if (machine_ == nullptr) return false;
  const int sc = scancode_of(code);
  // Tab moves the focus, as on any page: the game has no use for it.
  if (sc == SDL_SCANCODE_TAB) return false;
  const bool bound = sc >= 0 && sc < static_cast<int>(bound_.size()) && bound_[sc] >= 0;
  const int pc98 = bound ? bound_[sc] : sc >= 0 ? window::pc98_key(sc) : -1;
  bool typed = false;
  const uint64_t at = came_at(sc, down, age_ms);
  if (!down) {
    queue({KeyChange::UP, sc, pc98}, at);
  } else {
    if (pc98 >= 0) queue({KeyChange::DOWN, sc, pc98}, at);
    int c = window::control_char(keycode_of(key), pc98, shift, ctrl);
    if (c >= 0) {
      queue({KeyChange::TYPE, sc, c}, at);
      typed = true;
    } else if (!ctrl && !alt && !meta && one_character(key)) {
      for (uint8_t b : window::console_bytes(key)) {
        queue({KeyChange::TYPE, sc, b}, at);
        typed = true;
      }
    }
  }
  js_wake();
  // The browser keeps its shortcuts (with Ctrl, Alt or Meta) and F2..F12
  // (reload, fullscreen, tools); every other key of the game is ours, so
  // Space does not scroll, Backspace does not go back, F1 opens no help.
  if (ctrl || alt || meta) return false;
  if (bound) return true;  // the player gave it to the game
  if (sc >= SDL_SCANCODE_F2 && sc <= SDL_SCANCODE_F12) return false;
  return pc98 >= 0 || typed;
}

void WebHost::pad_event(int pc98_code, bool down, double age_ms) {
  if (machine_ == nullptr || pc98_code < 0 || pc98_code > 0x7F) return;
  const int sc = PAD_SCANCODE_BASE + pc98_code;
  const uint64_t at = came_at(sc, down, age_ms);
  queue({down ? KeyChange::DOWN : KeyChange::UP, sc, pc98_code}, at);
  js_wake();
  if (!down) return;
  // The pad's keys type what the keyboard's do (RETURN, ESC, the arrows).
  int c = machine::key::typed_char(pc98_code, false, false);
  if (c >= 0) queue({KeyChange::TYPE, sc, c}, at);
}

void WebHost::release_all() {
  presses_.clear();
  queue({KeyChange::ALL_UP, -1, -1}, now_us());
  js_wake();
}

}  // namespace frontend::web

// ---- what the page calls

extern "C" {

// age_ms: performance.now() less the event's timeStamp (0 where none).
EMSCRIPTEN_KEEPALIVE void torva_pad(int pc98_code, int down, double age_ms) {
  if (frontend::web::the_host != nullptr) frontend::web::the_host->pad_event(pc98_code, down != 0, age_ms);
}

// The page's animation frame after the game's frame changed: the frame
// drawn (through Module.torvaFrame) if it still differs from the one shown.
EMSCRIPTEN_KEEPALIVE void torva_present() {
  if (frontend::web::the_host != nullptr) frontend::web::the_host->present_now();
}

EMSCRIPTEN_KEEPALIVE void torva_release_keys() {
  if (frontend::web::the_host != nullptr) frontend::web::the_host->release_all();
}

// Ends the running game at its next look at the clock or keys, without its
// farewell (the page starts another).
// Marks on the canvas on (1) or off (0); the frame for tests stays unmarked.
EMSCRIPTEN_KEEPALIVE void torva_set_marks(int on) {
  if (frontend::web::the_host != nullptr) frontend::web::the_host->set_marks(on != 0);
}

// Reads Module.torvaKeys again; what could not be read, or "".
EMSCRIPTEN_KEEPALIVE const char* torva_load_keys() {
  static std::string problems;
  problems = frontend::web::the_host != nullptr ? frontend::web::the_host->load_key_bindings() : "";
  return problems.c_str();
}

// A recording (journal 0) or the journal (1) saved while the game goes
// on: what its file still lacks (the lines to append), or "" when nothing
// is recorded.
EMSCRIPTEN_KEEPALIVE const char* torva_recording_tail(int journal) {
  static std::string tail;
  tail.clear();
  machine::Machine& m = machine::the_machine();
  if (frontend::web::the_host != nullptr && frontend::web::recording_tail)
    tail = frontend::web::recording_tail(m.elapsed_ticks(), journal != 0);
  return tail.c_str();
}

EMSCRIPTEN_KEEPALIVE void torva_stop() {
  frontend::web::stop_requested = true;
  frontend::web::js_wake();
}

// The headless `state` JSON of the game as it stands.
EMSCRIPTEN_KEEPALIVE const char* torva_state() {
  if (frontend::web::last_look.taken) return frontend::web::last_look.state.c_str();
  static std::string json;
  json = frontend::web::state_json();
  return json.c_str();
}

// The text screen as the headless `screen` writes it.
EMSCRIPTEN_KEEPALIVE const char* torva_screen() {
  if (frontend::web::last_look.taken) return frontend::web::last_look.screen.c_str();
  static std::string text;
  text = machine::dump_text_screen(machine::the_machine());
  return text.c_str();
}

// The page's texts in the game's glyphs: the page writes a UTF-8 text into
// torva_text_buffer() (4 KB, ended by a 0), torva_text_mask() returns its
// width and height (two little-endian 32-bit words), then a byte a pixel,
// 1 for the glyph. Usable after the game has ended, too.
EMSCRIPTEN_KEEPALIVE char* torva_text_buffer() {
  static char buffer[4096];
  return buffer;
}

EMSCRIPTEN_KEEPALIVE const uint8_t* torva_text_mask() {
  static std::vector<uint8_t> out;
  const char* text = torva_text_buffer();
  const frontend::web::TextMask t = frontend::web::text_mask(std::string(text, strnlen(text, 4096)));
  out.assign(8, 0);
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<uint8_t>(t.width >> (8 * i));
    out[4 + i] = static_cast<uint8_t>(t.height >> (8 * i));
  }
  out.insert(out.end(), t.pixels.begin(), t.pixels.end());
  return out.data();
}

// 1 when the font in use shows the text in torva_text_buffer() as the whole
// font would; 0 when the page should fetch the whole font first.
EMSCRIPTEN_KEEPALIVE int torva_text_shown() {
  const char* text = torva_text_buffer();
  return machine::font_shows(std::string(text, strnlen(text, 4096))) ? 1 : 0;
}

// Installs the whole font the page has written to FONT_FILE; 1 when it is
// in use (also when it was already). The program's start calls it too.
EMSCRIPTEN_KEEPALIVE int torva_load_font() {
  if (machine::font::whole()) return 1;
  FILE* f = std::fopen(frontend::web::FONT_FILE, "rb");
  if (f == nullptr) return 0;
  // Never more than a font holds, whatever the file.
  std::vector<uint8_t> data(frontend::web::FONT_FILE_MOST + 1);
  const size_t n = std::fread(data.data(), 1, data.size(), f);
  std::fclose(f);
  return n <= frontend::web::FONT_FILE_MOST && machine::font::install(data.data(), n) ? 1 : 0;
}

// The composed frame as it stands, RGBA, 640 x 400.
EMSCRIPTEN_KEEPALIVE const uint8_t* torva_frame() {
  if (frontend::web::last_look.taken) return reinterpret_cast<const uint8_t*>(frontend::web::last_look.frame.data());
  static std::vector<uint32_t> px(machine::SCREEN_W * machine::SCREEN_H);
  machine::compose_frame(machine::the_machine(), px.data());
  frontend::web::to_rgba(px.data());
  return reinterpret_cast<const uint8_t*>(px.data());
}

}  // extern "C"
