// TORVA as a libretro core (torva_libretro.so): the game runs through
// host::run on a thread of its own, and the two threads hand one baton to
// and fro, so only one of them ever runs. retro_run gives the game the
// frame's ticks (100 a second of the frame rate, fractions carried) and
// waits; the game's rest hands the baton back once they are used. Time is
// the game's own count of rests, never a clock: a frame is the same work
// for the same input.
//
// Implements: video (640 x 400 XRGB8888), the bell as audio, the keyboard
// by position and typed characters, the RetroPad, core options, content
// (none, a pack's rgb.dat, a recording to watch), save states (the
// game's recording so far, replayed to its tick on loading), reset.
// Does not: run child programs (HOME does nothing), pace wipes.
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/libretro/core_input.h"
#include "frontend/libretro/libretro_api.h"
#include "frontend/machine_keys.h"
#include "frontend/window/keymap.h"
#include "host/run.h"
#include "host/script/replay.h"
#include "host/script/script.h"
#include "host/state_json.h"
#include "machine/compose.h"
#include "machine/machine.h"
#include "machine/marks.h"
#include "machine/plain_text.h"

#ifndef TORVA_VERSION
#define TORVA_VERSION "(version unknown)"
#endif

namespace {

using frontend::libretro::BellVoice;

constexpr double FPS = 60.0;
constexpr int TICKS_PER_SECOND = 100;
constexpr int FRAME_RATE = 60;  // FPS as a whole number, for the tick fractions
constexpr int SAMPLE_RATE = 48000;
constexpr int SAMPLES_PER_FRAME = SAMPLE_RATE / FRAME_RATE;
constexpr int W = machine::SCREEN_W, H = machine::SCREEN_H;
// A save state is a recording: an hour's play is a few hundred kilobytes.
constexpr size_t MAX_STATE_BYTES = 2u << 20;
// Loading replays to the state's tick; a day of play at most.
constexpr uint64_t MAX_STATE_TICKS = 24ull * 3600 * TICKS_PER_SECOND;
constexpr const char STATE_MAGIC[] = "TORVA-LIBRETRO-STATE 1";

retro_environment_t environ_cb;
retro_video_refresh_t video_cb;
retro_audio_sample_batch_t audio_batch_cb;
retro_input_poll_t input_poll_cb;
retro_input_state_t input_state_cb;
retro_log_printf_t log_cb;

void say(retro_log_level level, const char* fmt, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (log_cb != nullptr) log_cb(level, "%s%s\n", machine::SAID_BY, line);
  else machine::say(line);
}

// ---- core options

struct CoreOptions {
  std::string lang = "ja";
  bool marks = false;
  bool aspect_4_3 = false;
  std::string start;  // a game argument, or empty
  uint32_t seed = 0;  // 0: the clock
};

const std::string& seed_values() {
  static const std::string values = [] {
    std::string v = "Deal seed (0: the clock; takes effect on restart); 0";
    for (int i = 1; i <= 999; ++i) v += "|" + std::to_string(i);
    return v;
  }();
  return values;
}

const char* variable(const char* key) {
  retro_variable v{key, nullptr};
  if (environ_cb == nullptr || !environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE, &v)) return nullptr;
  return v.value;
}

CoreOptions read_options() {
  CoreOptions o;
  if (const char* v = variable("torva_lang")) o.lang = std::strcmp(v, "en") == 0 ? "en" : "ja";
  if (const char* v = variable("torva_marks")) o.marks = std::strcmp(v, "on") == 0;
  if (const char* v = variable("torva_aspect")) o.aspect_4_3 = std::strcmp(v, "4:3") == 0;
  if (const char* v = variable("torva_start")) {
    for (const char* arg : {"/CG", "/T1", "/T2", "/T3", "/T4", "/T"})
      if (std::strcmp(v, arg) == 0) o.start = arg;
  }
  if (const char* v = variable("torva_seed")) {
    char* end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    if (end != v && *end == '\0' && n <= 0xFFFFFFFFull) o.seed = static_cast<uint32_t>(n);
  }
  return o;
}

// ---- the hand-off between the front-end's thread and the game's

class Baton {
 public:
  // The front-end's side: the game runs until it gives the baton back (or
  // ends).
  void run_game() {
    std::unique_lock<std::mutex> lock(m_);
    game_turn_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !game_turn_; });
  }
  // The game's side: back to the front-end, until its next run_game.
  void yield() {
    std::unique_lock<std::mutex> lock(m_);
    game_turn_ = false;
    cv_.notify_all();
    cv_.wait(lock, [&] { return game_turn_; });
  }
  void wait_first_turn() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return game_turn_; });
  }
  void game_over() {
    std::lock_guard<std::mutex> lock(m_);
    game_turn_ = false;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool game_turn_ = false;
};

// Input the front-end gave since the game last looked, in order.
struct InputEvent {
  enum Kind { DOWN, UP, CHAR } kind;
  int source;  // a keyboard key or a pad's slot, for HeldKeys
  int code;    // the PC-98 key, or the character
};

constexpr int PAD_SOURCE = 0x10000;

class Game;

using frontend::MachineKeys;

// The game's host: virtual ticks, the front-end's input given at the reads
// of the clock and keys, the bell into the voice.
class CoreHost final : public machine::Host {
 public:
  CoreHost(Game& game, frontend::ScriptRunner* script) : game_(game), script_(script) {}
  uint64_t elapsed_ticks() override;
  void pump(machine::Machine& m) override;
  void rest(machine::Machine& m) override;
  void bell() override;
  bool run_child(machine::Machine&, const std::string&) override { return false; }

 private:
  Game& game_;
  frontend::ScriptRunner* script_;
};

// One game, from its start to its end, on its own thread.
class Game {
 public:
  struct Start {
    frontend::HostOptions options;
    std::unique_ptr<frontend::ScriptRunner> script;  // a recording watched, or a state replayed
    uint64_t ticks = 0;                              // a state's tick: replayed without a frame
  };

  explicit Game(Start start) : start_(std::move(start)), voice_(SAMPLE_RATE) {
    deadline_ = start_.ticks;
    thread_ = std::thread([this] { body(); });
    // A state's game is replayed to its tick at once; another starts with
    // the first frame.
    if (deadline_ > 0) baton_.run_game();
  }
  ~Game() {
    if (!ended_) {
      abort_ = true;
      baton_.run_game();
    }
    thread_.join();
  }

  // The front-end's frame: ticks more for the game, then its picture.
  void run_frame(uint64_t ticks) {
    if (ended_) return;
    deadline_ += ticks;
    baton_.run_game();
  }
  void give(const InputEvent& e) { inbox_.push_back(e); }
  bool ended() const { return ended_; }
  // Null once the game has ended.
  machine::Machine* machine() const { return ended_ ? nullptr : machine_; }
  uint64_t now() const { return now_; }
  BellVoice& voice() { return voice_; }
  // The state's replay reached its tick with every command of it done.
  bool state_whole() const { return !ended_ && (!start_.script || start_.script->done()); }
  // A save state: the recording so far, and the tick it stands at.
  bool state_text(std::string* out) const {
    if (ended_ || !recorder_) return false;
    *out = recorder_->text();
    return true;
  }
  // After a state's replay: the keys its recording left held go up
  // unless the front-end holds them now (they come down again with this
  // frame's input).
  void keys_as_now_held() { drop_unheld_ = true; }

 private:
  friend class CoreHost;

  void body() {
    baton_.wait_first_turn();
    if (!abort_) {
      host::Frontend fe;
      fe.host = std::make_unique<CoreHost>(*this, start_.script.get());
      fe.name = "libretro";
      fe.own_clock = true;
      fe.owns_process = false;
      std::unique_ptr<frontend::Recorder> rec = frontend::Recorder::in_memory();
      recorder_ = rec.get();
      try {
        host::run(start_.options, std::move(fe), std::move(rec));
      } catch (...) {
        // Whatever ended it, the game is over; the core shuts down.
      }
      recorder_ = nullptr;
    }
    machine_ = nullptr;
    ended_ = true;
    baton_.game_over();
  }

  // From the game's thread, in its rests.
  void rested(machine::Machine& m) {
    machine_ = &m;
    ++now_;
    if (now_ >= deadline_) baton_.yield();
    if (abort_) throw machine::ProgramExit{0};
  }
  void pumped(machine::Machine& m, frontend::ScriptRunner* script) {
    machine_ = &m;
    MachineKeys keys(m);
    const uint64_t now_us = now_ * 10'000;
    bool pressed[128] = {};
    for (const InputEvent& e : inbox_) {
      switch (e.kind) {
        case InputEvent::DOWN:
          held_.down(keys, e.source, e.code, now_us);
          if (e.code >= 0 && e.code < 128) pressed[e.code] = true;
          break;
        case InputEvent::UP: held_.up(keys, e.source, now_us); break;
        case InputEvent::CHAR: m.type_char(static_cast<uint8_t>(e.code)); break;
      }
    }
    inbox_.clear();
    if (drop_unheld_) {
      drop_unheld_ = false;
      for (int code = 0; code < 128; ++code)
        if (m.key_held(code) && !pressed[code]) m.key_up(code);
    }
    held_.settle(keys, now_us);
    if (script != nullptr) script->step_at(m, now_);
  }

  Start start_;
  Baton baton_;
  std::thread thread_;
  BellVoice voice_;
  std::vector<InputEvent> inbox_;
  frontend::window::HeldKeys held_;
  frontend::Recorder* recorder_ = nullptr;
  machine::Machine* machine_ = nullptr;
  uint64_t now_ = 0;
  uint64_t deadline_ = 0;
  bool abort_ = false;
  bool drop_unheld_ = false;
  bool ended_ = false;
};

uint64_t CoreHost::elapsed_ticks() { return game_.now_; }
void CoreHost::pump(machine::Machine& m) { game_.pumped(m, script_); }
void CoreHost::rest(machine::Machine& m) { game_.rested(m); }
void CoreHost::bell() { game_.voice_.ring(); }

// ---- the core

struct Content {
  enum Kind { NONE, PACK, RECORDING } kind = NONE;
  std::string path;
};

struct Core {
  CoreOptions options;
  Content content;
  std::unique_ptr<Game> game;
  std::vector<uint32_t> frame = std::vector<uint32_t>(static_cast<size_t>(W) * H, 0);
  machine::Composer composer;
  bool shown_composed = false;  // the last frame shown was the composer's own, not frame's
  std::vector<bool> keys_down = std::vector<bool>(RETROK_LAST, false);  // by RETROK_
  std::vector<bool> tapped = std::vector<bool>(RETROK_LAST, false);     // down by the callback since the last frame
  std::vector<uint8_t> typed;  // since the last frame
  int tick_carry = 0;  // of TICKS_PER_SECOND per FRAME_RATE frames
  bool shut_down = false;
  frontend::PadKeys pads[2] = {frontend::PadKeys(frontend::libretro::retro_pad_mapping()),
                               frontend::PadKeys(frontend::libretro::retro_pad_mapping())};
};

Core* core;

// The game's own options from the core's and the content.
frontend::HostOptions game_options(const CoreOptions& o, const Content& c) {
  frontend::HostOptions h;
  h.lang = o.lang;
  h.marks = o.marks;
  h.aspect_4_3 = o.aspect_4_3;
  h.game_args = {"torva"};
  if (!o.start.empty()) h.game_args.push_back(o.start);
  h.seed = o.seed != 0 ? o.seed : static_cast<uint32_t>(std::time(nullptr));
  if (c.kind == Content::PACK) {
    const size_t slash = c.path.find_last_of('/');
    h.data_dir = slash == std::string::npos ? std::string(".") : c.path.substr(0, slash + 1);
  }
  return h;
}

// A recording's own deal, arguments and language.
void take_script_header(frontend::HostOptions& h, const frontend::ScriptRunner& s) {
  if (s.seed) h.seed = *s.seed;
  h.game_args = {"torva"};
  if (s.game_args) h.game_args.insert(h.game_args.end(), s.game_args->begin(), s.game_args->end());
  h.lang = s.lang ? *s.lang : "ja";  // the game's own texts need no line
}

void show_frame() {
  const uint32_t* shown = core->frame.data();
  if (core->game && core->game->machine() != nullptr) {
    machine::Machine& m = *core->game->machine();
    core->composer.update(m);
    if (core->options.marks) {
      std::memcpy(core->frame.data(), core->composer.frame(), core->frame.size() * sizeof(uint32_t));
      machine::draw_marks(m, core->frame.data());
    } else {
      shown = core->composer.frame();
    }
  } else if (core->shown_composed) {
    shown = core->composer.frame();  // the game's last picture
  }
  core->shown_composed = shown != core->frame.data();
  if (video_cb != nullptr) video_cb(shown, W, H, W * sizeof(uint32_t));
}

void end_game() {
  core->game.reset();
  // Keys held on come down again in the next game.
  core->keys_down.assign(RETROK_LAST, false);
  core->tapped.assign(RETROK_LAST, false);
  core->typed.clear();
  core->composer.invalidate();
  for (auto& p : core->pads) p = frontend::PadKeys(frontend::libretro::retro_pad_mapping());
}

// A new game from the options and the content; false when a recording
// given as content cannot be read.
bool new_game() {
  end_game();
  core->options = read_options();
  core->tick_carry = 0;
  Game::Start start;
  start.options = game_options(core->options, core->content);
  if (core->content.kind == Content::RECORDING) {
    auto script = std::make_unique<frontend::ScriptRunner>();
    script->replay = true;
    script->state_json = frontend::state_json;
    std::string error;
    if (!script->load(core->content.path, &error)) {
      say(RETRO_LOG_ERROR, "%s", error.c_str());
      return false;
    }
    take_script_header(start.options, *script);
    start.options.replay = core->content.path;
    start.script = std::move(script);
  }
  core->game = std::make_unique<Game>(std::move(start));
  return true;
}

void set_geometry_env(unsigned cmd) {
  retro_game_geometry g{};
  g.base_width = g.max_width = W;
  g.base_height = g.max_height = H;
  g.aspect_ratio = core->options.aspect_4_3 ? 4.0f / 3.0f : static_cast<float>(W) / H;
  if (environ_cb != nullptr) environ_cb(cmd, &g);
}

// The keyboard callback types characters; which keys are held is read
// from the input state (poll_input), where a key let go while the
// front-end had no focus goes up too.
void keyboard_event(bool down, unsigned keycode, uint32_t character, uint16_t mods) {
  if (core == nullptr || !down) return;
  if (keycode < RETROK_LAST) core->tapped[keycode] = true;
  const bool shift = (mods & RETROKMOD_SHIFT) != 0, ctrl = (mods & RETROKMOD_CTRL) != 0;
  const int c = frontend::libretro::typed_of_retro(keycode, character, shift, ctrl);
  if (c >= 0 && core->typed.size() < 256) core->typed.push_back(static_cast<uint8_t>(c));
}

// The libretro keys that stand for a PC-98 key.
const std::vector<unsigned>& game_keys() {
  static const std::vector<unsigned> keys = [] {
    std::vector<unsigned> k;
    for (unsigned r = 0; r < RETROK_LAST; ++r)
      if (frontend::libretro::pc98_key_of_retro(r) >= 0) k.push_back(r);
    return k;
  }();
  return keys;
}

// A pad's keys as input for the game.
class PadInbox final : public frontend::PadTarget {
 public:
  PadInbox(Game& g, int port) : g_(g), port_(port) {}
  void press(int slot, int code, bool type) override {
    g_.give({InputEvent::DOWN, source(slot), code});
    if (!type) return;
    const int c = machine::key::typed_char(code, false, false);
    if (c >= 0) g_.give({InputEvent::CHAR, 0, c});
  }
  void let_go(int slot) override { g_.give({InputEvent::UP, source(slot), 0}); }

 private:
  int source(int slot) const { return PAD_SOURCE + port_ * frontend::PAD_SLOTS + slot; }
  Game& g_;
  int port_;
};

void poll_pads();

// This frame's input: the keys held and let go, the pads, then the
// characters typed (after their keys, as a keyboard gives them).
void poll_input() {
  if (input_poll_cb != nullptr) input_poll_cb();
  if (!core->game) {
    core->typed.clear();
    core->tapped.assign(RETROK_LAST, false);
    return;
  }
  if (input_state_cb != nullptr) {
    for (unsigned k : game_keys()) {
      const bool held = input_state_cb(0, RETRO_DEVICE_KEYBOARD, 0, k) != 0;
      // Down and up again between two frames: still a press, held as
      // long as the shortest press.
      if (core->tapped[k] && !held && !core->keys_down[k]) {
        const int code = frontend::libretro::pc98_key_of_retro(k);
        core->game->give({InputEvent::DOWN, static_cast<int>(k), code});
        core->game->give({InputEvent::UP, static_cast<int>(k), code});
        continue;
      }
      if (held == core->keys_down[k]) continue;
      core->keys_down[k] = held;
      core->game->give({held ? InputEvent::DOWN : InputEvent::UP, static_cast<int>(k),
                        frontend::libretro::pc98_key_of_retro(k)});
    }
  }
  core->tapped.assign(RETROK_LAST, false);
  poll_pads();
  for (uint8_t c : core->typed) core->game->give({InputEvent::CHAR, 0, c});
  core->typed.clear();
}

void poll_pads() {
  if (input_state_cb == nullptr) return;
  for (int port = 0; port < 2; ++port) {
    PadInbox inbox(*core->game, port);
    frontend::PadKeys& pad = core->pads[port];
    for (int b = 0; b < frontend::PAD_BUTTONS; ++b)
      pad.button(inbox, b,
                 input_state_cb(port, RETRO_DEVICE_JOYPAD, 0, frontend::libretro::RETRO_PAD_IDS[b]) != 0);
    pad.stick(inbox, frontend::PAD_STICK_X,
              input_state_cb(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X));
    pad.stick(inbox, frontend::PAD_STICK_Y,
              input_state_cb(port, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y));
  }
}

void play_audio() {
  int16_t stereo[SAMPLES_PER_FRAME * 2];
  int16_t mono[SAMPLES_PER_FRAME];
  if (core->game) core->game->voice().play(mono, SAMPLES_PER_FRAME);
  else std::memset(mono, 0, sizeof mono);
  for (int i = 0; i < SAMPLES_PER_FRAME; ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
  if (audio_batch_cb == nullptr) return;
  size_t done = 0;
  while (done < SAMPLES_PER_FRAME) {
    const size_t n = audio_batch_cb(stereo + 2 * done, SAMPLES_PER_FRAME - done);
    if (n == 0) break;
    done += n;
  }
}

// ---- save states: a header line, then the recording so far

std::string state_blob() {
  std::string text;
  if (!core->game || !core->game->state_text(&text)) return {};
  char head[96];
  std::snprintf(head, sizeof head, "%s %llu %d\n", STATE_MAGIC, static_cast<unsigned long long>(core->game->now()),
                core->tick_carry);
  return head + text;
}

bool load_state(const char* data, size_t size) {
  if (data == nullptr || size > MAX_STATE_BYTES) return false;
  const std::string blob(data, size);
  const size_t eol = blob.find('\n');
  if (eol == std::string::npos) return false;
  const std::string head = blob.substr(0, eol);
  const std::string magic = std::string(STATE_MAGIC) + " ";
  if (head.compare(0, magic.size(), magic) != 0) return false;
  unsigned long long tick = 0;
  int carry = 0;
  char extra = 0;
  if (std::sscanf(head.c_str() + magic.size(), "%llu %d%c", &tick, &carry, &extra) != 2) return false;
  if (tick == 0 || tick > MAX_STATE_TICKS || carry < 0 || carry >= FRAME_RATE) return false;
  auto script = std::make_unique<frontend::ScriptRunner>();
  script->replay = true;
  script->close_at_end = false;
  script->state_json = frontend::state_json;
  std::string error;
  if (!script->load_text(blob.substr(eol + 1), "save state", &error)) {
    say(RETRO_LOG_WARN, "save state refused: %s", error.c_str());
    return false;
  }
  if (!script->seed) return false;
  end_game();
  core->options = read_options();
  Game::Start start;
  start.options = game_options(core->options, core->content);
  take_script_header(start.options, *script);
  start.script = std::move(script);
  start.ticks = tick;
  core->game = std::make_unique<Game>(std::move(start));
  if (!core->game->state_whole() || core->game->now() != tick) {
    say(RETRO_LOG_WARN, "save state refused: its game does not reach its tick; a new game starts");
    new_game();
    return false;
  }
  core->game->keys_as_now_held();
  core->tick_carry = carry;
  return true;
}

}  // namespace

extern "C" {

void retro_set_environment(retro_environment_t cb) {
  environ_cb = cb;
  bool yes = true;
  cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes);
  static const retro_variable vars[] = {
      {"torva_lang", "Language of the texts (on restart); ja|en"},
      {"torva_marks", "Shapes over the blocks; off|on"},
      {"torva_aspect", "Aspect ratio; square|4:3"},
      {"torva_start", "Start with (on restart); normal|/CG|/T1|/T2|/T3|/T4|/T"},
      {"torva_seed", seed_values().c_str()},
      {nullptr, nullptr},
  };
  cb(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable*>(vars));
  retro_log_callback log{};
  if (cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log)) log_cb = log.log;
}

void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
void retro_set_audio_sample(retro_audio_sample_t) {}
void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) {
  audio_batch_cb = cb;
}
void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }
void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }

void retro_init(void) {
  if (core == nullptr) core = new Core;
}

void retro_deinit(void) {
  if (core != nullptr) end_game();
  delete core;
  core = nullptr;
}

unsigned retro_api_version(void) { return RETRO_API_VERSION; }

void retro_get_system_info(retro_system_info* info) {
  std::memset(info, 0, sizeof *info);
  info->library_name = "TORVA";
  info->library_version = TORVA_VERSION;
  info->valid_extensions = "dat|txt";
  info->need_fullpath = true;
  info->block_extract = false;
}

void retro_get_system_av_info(retro_system_av_info* info) {
  std::memset(info, 0, sizeof *info);
  info->geometry.base_width = info->geometry.max_width = W;
  info->geometry.base_height = info->geometry.max_height = H;
  const bool four_three = core != nullptr && core->options.aspect_4_3;
  info->geometry.aspect_ratio = four_three ? 4.0f / 3.0f : static_cast<float>(W) / H;
  info->timing.fps = FPS;
  info->timing.sample_rate = SAMPLE_RATE;
}

void retro_set_controller_port_device(unsigned, unsigned) {}

void retro_reset(void) {
  if (core != nullptr) new_game();
}

void retro_run(void) {
  if (core == nullptr) return;
  bool changed = false;
  if (environ_cb != nullptr && environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &changed) && changed) {
    const CoreOptions now = read_options();
    const bool aspect = now.aspect_4_3 != core->options.aspect_4_3;
    // Shown at once; the rest takes effect with the next game.
    core->options.marks = now.marks;
    core->options.aspect_4_3 = now.aspect_4_3;
    if (aspect) set_geometry_env(RETRO_ENVIRONMENT_SET_GEOMETRY);
  }
  poll_input();
  if (core->game) {
    core->tick_carry += TICKS_PER_SECOND;
    const int ticks = core->tick_carry / FRAME_RATE;
    core->tick_carry %= FRAME_RATE;
    core->game->run_frame(static_cast<uint64_t>(ticks));
    if (core->game->ended() && !core->shut_down && environ_cb != nullptr) {
      // The game quit: so does the core, as the program would.
      core->shut_down = true;
      environ_cb(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    }
  }
  show_frame();
  play_audio();
}

size_t retro_serialize_size(void) {
  if (core == nullptr) return 0;
  return state_blob().size();
}

bool retro_serialize(void* data, size_t size) {
  if (core == nullptr || data == nullptr) return false;
  const std::string blob = state_blob();
  if (blob.empty() || blob.size() > size) return false;
  std::memcpy(data, blob.data(), blob.size());
  // A front-end that gives more room than asked for gets it zeroed.
  std::memset(static_cast<char*>(data) + blob.size(), 0, size - blob.size());
  return true;
}

bool retro_unserialize(const void* data, size_t size) {
  if (core == nullptr) return false;
  // What lies past the state (a front-end's rounding up) is zeros.
  const char* p = static_cast<const char*>(data);
  while (size > 0 && p != nullptr && p[size - 1] == '\0') --size;
  return load_state(p, size);
}

void retro_cheat_reset(void) {}
void retro_cheat_set(unsigned, bool, const char*) {}

bool retro_load_game(const retro_game_info* game) {
  if (core == nullptr) return false;
  retro_pixel_format fmt = RETRO_PIXEL_FORMAT_XRGB8888;
  if (environ_cb == nullptr || !environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &fmt)) {
    say(RETRO_LOG_ERROR, "the front-end cannot show XRGB8888");
    return false;
  }
  static const retro_keyboard_callback keyboard{keyboard_event};
  environ_cb(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, const_cast<retro_keyboard_callback*>(&keyboard));
  static const retro_input_descriptor descriptors[] = {
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Up"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Down"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Right"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Pick (SPACE)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Drop the picks (keypad 0)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_X, "Confirm (RETURN)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "Help (HELP)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Confirm (RETURN); with Select: quit"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Help (HELP); with Start: quit"},
      {0, 0, 0, 0, nullptr},
  };
  environ_cb(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(descriptors));
  uint64_t quirks = RETRO_SERIALIZATION_QUIRK_CORE_VARIABLE_SIZE;
  environ_cb(RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS, &quirks);

  core->content = {};
  if (game != nullptr && game->path != nullptr) {
    const std::string path = game->path;
    const size_t dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "txt") {
      core->content = {Content::RECORDING, path};
    } else if (ext == "dat") {
      core->content = {Content::PACK, path};
    } else {
      say(RETRO_LOG_ERROR, "%s: neither a pack's rgb.dat nor a recording", path.c_str());
      return false;
    }
  }
  core->shut_down = false;
  return new_game();
}

bool retro_load_game_special(unsigned, const retro_game_info*, size_t) {
  return false;
}

void retro_unload_game(void) {
  if (core != nullptr) end_game();
}

unsigned retro_get_region(void) { return RETRO_REGION_NTSC; }
void* retro_get_memory_data(unsigned) { return nullptr; }
size_t retro_get_memory_size(unsigned) { return 0; }

}  // extern "C"
