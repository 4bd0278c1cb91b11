#include "frontend/window/window_host.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <utility>

#include "frontend/frontend_options.h"
#include "frontend/sleep_on.h"
#include "frontend/window/shot_folder.h"
#include "machine/host_names.h"
#include "machine/machine.h"
#include "machine/plain_text.h"

namespace frontend::window {

namespace {

constexpr int W = machine::SCREEN_W;
constexpr int H = machine::SCREEN_H;
constexpr uint64_t US_PER_TICK = 10'000;
constexpr uint64_t EVENT_POLL_US = 1'000;  // a busy game polls X at most this often
constexpr int WIPE_STEP_MS = 16;          // one display frame
constexpr int NOTE_ROW_H = 16;            // one text row of the machine
constexpr const char* NOTE_TEXT = "press any key to close";
// The largest whole factor at which a frame's changed rows alone are drawn
// (SDL's nearest stretch of some rows lands where that of the whole
// picture does, tested up to here).
constexpr int MAX_ROWS_SCALE = 8;
// Sleeping on the display's connection, the events are still swept this often.
constexpr uint64_t EVENT_SWEEP_US = 100'000;
// Waiting on a typed key, the window sleeps on its events, looking this often
// at most (SDL's own wait, off X, may sleep through a break).
constexpr int TYPED_WAIT_MS = 1000;

bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// Sets environment variables for the time SDL starts (it reads them then)
// and puts them back afterwards, so that a child program gets the
// environment the game was given.
class EnvironmentFor {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvironmentFor() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The window's icon: a 2 x 2 group as the game draws them, blue, red,
// green and their mix, white.
void set_icon(SDL_Window* window) {
  constexpr int SIZE = 32;
  constexpr uint32_t QUARTERS[4] = {0xFF0000FF, 0xFFFF0000, 0xFF00FF00, 0xFFFFFFFF};
  static uint32_t pixels[SIZE * SIZE];
  for (int y = 0; y < SIZE; ++y)
    for (int x = 0; x < SIZE; ++x) {
      bool gap = x % 16 == 0 || x % 16 == 15 || y % 16 == 0 || y % 16 == 15;
      pixels[y * SIZE + x] = gap ? 0xFF000000 : QUARTERS[(y / 16) * 2 + x / 16];
    }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels, SIZE, SIZE, 32, SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// The name without ".png"; write_new_png makes it unique.
std::string screenshot_stem() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return std::string("torva-") + stamp;
}

}  // namespace

namespace {
PadMapping pad_mapping(const FrontendOptions& options) {
  PadMapping p;
  for (const auto& [button, code] : options.pad_bindings) {
    if (button == "a") p.a = code;
    else if (button == "b") p.b = code;
    else if (button == "x") p.x = code;
    else if (button == "y") p.y = code;
    else if (button == "start") p.start = code;
    else if (button == "back") p.back = code;
  }
  return p;
}
}  // namespace

WindowHost::WindowHost(const FrontendOptions& options, const torva_window_game& game)
    : options_(options),
      game_(game),
      script_(game_.has_script()),
      start_(std::chrono::steady_clock::now()),
      pads_(pad_mapping(options)),
      bound_(SDL_NUM_SCANCODES, -1),
      pixels_(options.marks ? W * H : 0) {
  for (const auto& p : unknown_host_keys(options, [](const char* name) {
         return SDL_GetScancodeFromName(name) != SDL_SCANCODE_UNKNOWN;
       }))
    machine::say(p);
  for (const auto& [code, name] : options.key_bindings) {
    const SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
    if (sc != SDL_SCANCODE_UNKNOWN) bound_[sc] = code;
  }
}

std::unique_ptr<WindowHost> WindowHost::open(const FrontendOptions& options, const torva_window_game& game,
                                             std::string* error) {
  std::unique_ptr<WindowHost> host(new WindowHost(options, game));
  if (!host->create(error)) return nullptr;
  return host;
}

bool WindowHost::create(std::string* error) {
  debug_keys_ = env_flag("TORVA_DEBUG_KEYS");
  debug_frames_ = env_flag("TORVA_DEBUG_FRAMES");
  // Breaks come through the game's take_break; the window stays ours.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A 640 x 400 picture that changes a few times a second needs no GPU:
  // SDL's own renderer into shared memory starts in a fraction of the time
  // and a seventh of the memory of a GL driver (more so where GL is itself
  // software, as under Xvfb). SDL_RENDER_DRIVER in the environment still
  // picks another.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  {
    // Keys go straight to the game: no input method composes them. The
    // game reads single bytes; an input method's window would only catch
    // keys meant for play.
    EnvironmentFor env;
    env.set("XMODIFIERS", "@im=none");
    env.set("SDL_IM_MODULE", "none");
    env.set("IBUS_ADDRESS", "/nonexistent/torva-no-input-method");
    // Nor does X's own: its table of compose sequences for the locale is
    // half a megabyte of the window's memory, read for keys never composed.
    env.set("XCOMPOSEFILE", "/dev/null");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // (Unless SDL is told to use something else, such as the console's KMS.)
    const bool has_x11 = x11 != nullptr && *x11 != '\0';
    const bool has_wayland = wayland != nullptr && *wayland != '\0';
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!has_x11 && !has_wayland && asked == nullptr) {
      *error = "no display to open a window on (DISPLAY is not set)";
      return false;
    }
    // The one display named is the one to use: SDL is not to try others.
    if (asked == nullptr && has_x11 != has_wayland) env.set("SDL_VIDEODRIVER", has_x11 ? "x11" : "wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      *error = std::string("cannot open a window: ") + SDL_GetError();
      if (has_x11 && asked == nullptr) *error += " (DISPLAY=" + std::string(x11) + ")";
      return false;
    }
    video_ready_ = true;
    // A display that cannot be reached makes SDL settle for a driver that
    // shows nothing; only the person may choose one of those.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        (asked == nullptr || std::strstr(asked, driver) == nullptr)) {
      *error = "cannot open a window: no display can be reached";
      return false;
    }
    // The game has no mouse: its moves would only wake the waiting game.
    for (Uint32 type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL})
      SDL_EventState(type, SDL_IGNORE);
    // Text input gives the characters of the host's layout.
    SDL_StartTextInput();
  }

  const int shape_h = shape_height(options_.aspect_4_3);
  int scale = options_.scale;
  SDL_Rect usable{0, 0, W * 2, shape_h * 2};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, W * 2, shape_h * 2};
  // Room for the window's frame and title.
  if (scale == 0) scale = largest_scale(usable.w - 32, usable.h - 64, options_.aspect_4_3);
  const int fits = largest_scale(usable.w, usable.h, options_.aspect_4_3);
  if (scale > fits) {
    machine::say("--scale=" + std::to_string(scale) + " does not fit the screen (" + std::to_string(usable.w) + " x " +
                 std::to_string(usable.h) + "); the window opens at --scale=" + std::to_string(fits));
    scale = fits;
  }
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    refresh_us_ = 1'000'000ull / static_cast<uint64_t>(mode.refresh_rate);

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // Centred in the usable part of the screen, never partly off it.
  const int x = usable.x + std::max(0, (usable.w - W * scale) / 2);
  const int y = usable.y + std::max(0, (usable.h - shape_h * scale) / 2);
  window_ = SDL_CreateWindow("TORVA", x, y, W * scale, shape_h * scale, flags);
  if (window_ == nullptr) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, W / 4, H / 4);
  bell_.set_volume(options_.volume);
  bell_.muted = options_.mute;
  set_title("TORVA");
  set_icon(window_);
  if (options_.fullscreen) SDL_ShowCursor(SDL_DISABLE);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ == nullptr) {
    // Whatever renderer this SDL can offer, then.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
  }
  if (renderer_ == nullptr) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, W, H);
  if (frame_ == nullptr) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  // SDL's own renderer keeps a texture's pixels in plain memory, and draws
  // into the window's own surface: the game composes straight into the
  // texture, and a frame sends the window only the rows that changed.
  SDL_RendererInfo info{};
  software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0 &&
              std::strcmp(info.name, "software") == 0;
  // Black until the machine shows something.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  SDL_ShowWindow(window_);
  // On X the wait sleeps on the connection itself: an idle tick then costs
  // one poll, not a round of SDL's event pumping.
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (SDL_GetWindowWMInfo(window_, &wm) == SDL_TRUE && wm.subsystem == SDL_SYSWM_X11) x_display_ = wm.info.x11.display;

  // Finding the sound device can take longer than the first frame. Muted,
  // none is wanted until F9 turns the sound on.
  if (bell_.muted) bell_.open_on_first_beep();
  else bell_.open_in_background();
  if (debug_keys_ || debug_frames_) {
    std::fprintf(stderr, "window: renderer %s, refresh %llu us, ready t=%llu\n", info.name != nullptr ? info.name : "?",
                 static_cast<unsigned long long>(refresh_us_), static_cast<unsigned long long>(now_us() / 1000));
  }
  return true;
}

WindowHost::~WindowHost() {
  bell_.close();
  // The texture's pixels go with it.
  if (kept_in_ != nullptr) game_.keep_frame_in(nullptr);
  if (stage_ != nullptr) SDL_DestroyTexture(stage_);
  if (note_ != nullptr) SDL_DestroyTexture(note_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (video_ready_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // Nothing else in the program uses SDL.
  SDL_Quit();
}

// ---- time

uint64_t WindowHost::now_us() const {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
}

// The wall clock's ticks, from the absolute reading every time: no drift.
uint64_t WindowHost::wall_tick() const { return now_us() / US_PER_TICK; }

int WindowHost::pump() {
  GamePort& m = game_;
  if (m.take_break()) m.request_close();
  // Ticks slept through pass without input or frames; a tick's input is
  // taken from its rest on (PacedTicks::takes_input).
  // (Catching up on them, the clock need not be read.)
  const bool catching_up = ticks_.surely_behind();
  const uint64_t now = catching_up ? 0 : now_us();
  const uint64_t wall = now / US_PER_TICK;
  const bool behind = catching_up || ticks_.behind(wall);
  if (!catching_up && ticks_.takes_input(wall) && now - std::max(last_events_us_, last_look_us_) >= EVENT_POLL_US)
    wait_events(m, 0);
  if (script_) {
    const int status = m.script_step();
    if (status != TORVA_WINDOW_GO_ON) return status;
  }
  if (!behind) present_if_due(m, false);
  return TORVA_WINDOW_GO_ON;
}

void WindowHost::rest(bool typed) {
  GamePort& m = game_;
  if (ticks_.catch_up_with([this] { return wall_tick(); }, m.generation(), m.keys_held())) return;
  // Input first, unless the last look was just now (one look a tick).
  if (now_us() - std::max(last_events_us_, last_look_us_) >= EVENT_POLL_US) wait_events(m, 0);
  present_if_due(m, false);
  const bool held = m.keys_held();
  // Sleep until the next tick, or the next due frame, or the next event;
  // while the game's drawing keeps a pace (or it waits for a typed key)
  // and nothing else is due, until its next draw (or a second on).
  uint64_t now = now_us();
  bool frame_waiting = m.generation() != shown_generation_ || needs_redraw_;
  const bool may_wait = !script_ && !frame_waiting && !held && held_.next_due() == UINT64_MAX &&
                        notice_until_us_ == 0 && !m.close_requested();
  bell_.settle(now, typed && may_wait);
  uint64_t wake = ticks_.wake_tick(may_wait, typed) * US_PER_TICK;
  const bool long_sleep = wake > (ticks_.tick() + 1) * US_PER_TICK;
  if (frame_waiting) wake = std::min(wake, last_present_us_ + refresh_us_);
  wake = std::min(wake, held_.next_due());
  // SDL counts its timeout in whole milliseconds of its own clock, so it
  // may wake a little early: sleep on until the moment, unless input came.
  // Input that ends a long sleep waits to be taken until the ticks slept
  // through have passed.
  for (; now < wake; now = now_us()) {
    const int ms = static_cast<int>((wake - now + 999) / 1000);
    if (long_sleep ? input_waiting(ms) : wait_events(m, ms)) break;
  }
  present_if_due(m, false);
  // Never ahead of the wall clock: input that ended the sleep early is
  // seen in the tick it came in.
  if (ticks_.behind(wall_tick())) ticks_.rested();
}

bool WindowHost::input_waiting(int wait_ms) {
  if (x_display_ == nullptr) return SDL_WaitEventTimeout(nullptr, wait_ms) == 1;
  if (QLength(x_display_) > 0) return true;
  // A break ends the sleep as input does, and is never slept through.
  bool broke = false;
  const short r = sleep_on(ConnectionNumber(x_display_), wait_ms, [&] { return broke = game_.take_break(); });
  if (broke) game_.request_close();
  return broke || r != 0;
}

void WindowHost::wait_typed() {
  GamePort& m = game_;
  present_if_due(m, false);
  // Anything due on time (a frame, a tap to let go of, a script's next
  // step) keeps the ticks coming.
  bool timed = script_ || m.generation() != shown_generation_ || needs_redraw_ ||
               held_.next_due() != UINT64_MAX || m.close_requested() || notice_until_us_ != 0;
  if (timed) {
    rest();
    return;
  }
  bell_.settle(now_us(), true);
  // The ticks this wait sleeps through pass at once: it has none of its own.
  ticks_.skip_to(wall_tick());
  if (x_display_ == nullptr) {
    take_events(m, TYPED_WAIT_MS);
    ticks_.skip_to(wall_tick());
    return;
  }
  // Asleep on the connection, and never through a break that came just before.
  bool broke = false;
  const bool ready = QLength(x_display_) > 0 ||
                     sleep_on(ConnectionNumber(x_display_), TYPED_WAIT_MS, [&] { return broke = m.take_break(); }) != 0;
  if (broke) m.request_close();
  ticks_.skip_to(wall_tick());
  last_look_us_ = now_us();
  if (ready || last_look_us_ - last_events_us_ >= EVENT_SWEEP_US) take_events(m, 0);
}

bool WindowHost::wait_events(GamePort& m, int wait_ms) {
  if (x_display_ == nullptr) return take_events(m, wait_ms);
  // Events Xlib has already read wait in its queue, not on the connection.
  bool ready = QLength(x_display_) > 0;
  if (!ready) {
    struct pollfd p = {ConnectionNumber(x_display_), POLLIN, 0};
    ready = ::poll(&p, 1, wait_ms) > 0;
  }
  last_look_us_ = now_us();
  if (ready || last_look_us_ - last_events_us_ >= EVENT_SWEEP_US) return take_events(m, 0);
  settle_keys(m);
  return false;
}

void WindowHost::show_wipe_step() {
  GamePort& m = game_;
  present_if_due(m, true);
  uint64_t until = now_us() + WIPE_STEP_MS * 1000ull;
  for (uint64_t now = now_us(); now < until; now = now_us())
    take_events(m, static_cast<int>((until - now + 999) / 1000));
  ticks_.skip_to(wall_tick());  // the wipe's time is its own, as it was on the clock
}

// The frames' log names each bell with the game's tick and the moment it
// was rung, so a test can tell a bell rung on its tick from one held in a sleep.
void WindowHost::sound_bell() {
  bell_.ring();
  if (debug_frames_)
    std::fprintf(stderr, "bell tick=%llu t=%llu\n", static_cast<unsigned long long>(ticks_.tick()),
                 static_cast<unsigned long long>(now_us() / 1000));
}

// ---- events

bool WindowHost::take_events(GamePort& m, int wait_ms) {
  SDL_Event e;
  bool any = false;
  if (wait_ms > 0) {
    // A wait that timed out has just looked: no second look.
    if (SDL_WaitEventTimeout(&e, wait_ms) != 1) {
      settle_keys(m);
      last_events_us_ = now_us();
      return false;
    }
    handle(m, e);
    any = true;
  }
  while (SDL_PollEvent(&e) == 1) {
    handle(m, e);
    any = true;
  }
  if (any) ticks_.input();
  settle_keys(m);
  last_events_us_ = now_us();
  return any;
}

void WindowHost::handle(GamePort& m, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      m.request_close();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          m.request_close();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          held_.release_all(m);
          if (debug_keys_) std::fputs("keys released\n", stderr);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
          needs_redraw_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handle_key(m, e.key, e.type == SDL_KEYDOWN);
      break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
      pads_.handle(m, held_, e, now_us());
      break;
    case SDL_TEXTINPUT:
      for (uint8_t c : console_bytes(e.text.text)) {
        m.type_char(c);
        if (debug_keys_) std::fprintf(stderr, "typed %02Xh\n", c);
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      needs_redraw_ = true;
      shown_generation_ = ~0ull;
      m.invalidate();  // the texture's pixels are lost
      break;
    default:
      break;
  }
}

void WindowHost::handle_key(GamePort& m, const SDL_KeyboardEvent& k, bool down) {
  const SDL_Scancode sc = k.keysym.scancode;
  const Uint16 mod = k.keysym.mod;
  if (down) {
    bool alt_enter = (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT);
    if (sc == SDL_SCANCODE_F11 || alt_enter) {
      if (!k.repeat) toggle_fullscreen();
      return;
    }
    if (sc == SDL_SCANCODE_F12) {
      if (!k.repeat) save_screenshot(m);
      return;
    }
  }
  // F9 is the window's own: the sound on and off.
  if (sc == SDL_SCANCODE_F9 && bound_[sc] < 0) {
    if (down && !k.repeat) toggle_mute();
    return;
  }
  const int code = bound_[sc] >= 0 ? bound_[sc] : pc98_key(sc);
  if (!down) {
    log_key(held_.up(m, sc, now_us()), "up");
    return;
  }
  log_key(held_.down(m, sc, code, now_us()), "down");
  // Held keys repeat their character, as the machine's own keyboard does.
  int c = control_char(k.keysym.sym, code, (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0);
  if (c >= 0) {
    m.type_char(static_cast<uint8_t>(c));
    if (debug_keys_) std::fprintf(stderr, "typed %02Xh\n", c);
  }
}

void WindowHost::log_key(int code, const char* what) {
  if (code >= 0 && debug_keys_)
    std::fprintf(stderr, "key %02Xh %s t=%llu\n", code, what, static_cast<unsigned long long>(now_us() / 1000));
}

void WindowHost::settle_keys(GamePort& m) {
  if (held_.next_due() > now_us()) return;
  for (int code : held_.settle(m, now_us())) log_key(code, "up");
}

// ---- frames

void WindowHost::present_if_due(GamePort& m, bool force) {
  if (notice_until_us_ != 0 && now_us() >= notice_until_us_) {
    notice_until_us_ = 0;
    set_title("TORVA");
  }
  if (m.generation() == shown_generation_ && !needs_redraw_) return;
  uint64_t now = now_us();
  if (!force && now - last_present_us_ < refresh_us_) return;
  int first = 0, last = 0;
  if (m.generation() != shown_generation_) {
    compose(m, &first, &last);
    shown_generation_ = m.generation();
  }
  if (needs_redraw_ || !draw_rows(first, last)) draw(m);
  last_look_us_ = 0;  // presenting reads from the display: look again soon
  ++presents_;
  last_present_us_ = now;
  needs_redraw_ = false;
  // Controllers plugged in now or later (none is no error); looked for
  // once the first frame is up, since finding them takes a few ms.
  if (presents_ == 1) pads_.open();
  if (debug_frames_) {
    auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "frame %llu t=%llu wall=%lld\n", static_cast<unsigned long long>(m.generation()),
                 static_cast<unsigned long long>(now / 1000), static_cast<long long>(wall));
  }
}

void WindowHost::compose(GamePort& m, int* first, int* last) {
  // With SDL's own renderer, in the texture's memory; the texture is
  // locked while the game writes it, and a lock that hands out other
  // memory than the last has the whole frame composed there.
  void* locked = nullptr;
  int pitch = 0;
  if (software_ && !options_.marks && SDL_LockTexture(frame_, nullptr, &locked, &pitch) == 0) {
    if (pitch == W * 4) {
      uint32_t* pixels = static_cast<uint32_t*>(locked);
      if (pixels != kept_in_) m.keep_frame_in(pixels);
      kept_in_ = pixels;
      m.compose(first, last);
      SDL_UnlockTexture(frame_);
      return;
    }
    SDL_UnlockTexture(frame_);
  }
  if (kept_in_ != nullptr) m.keep_frame_in(nullptr);
  kept_in_ = nullptr;
  // Only the rows that changed since the last frame go to the texture.
  const uint32_t* shown = m.compose(first, last);
  if (*first >= *last) return;
  const SDL_Rect band{0, *first, W, *last - *first};
  if (options_.marks) {
    // The composer's frame stays the machine's; the marks go on a copy
    // of it (its other rows keep the marks they were given).
    const size_t from = static_cast<size_t>(*first) * W, count = static_cast<size_t>(band.h) * W;
    std::memcpy(pixels_.data() + from, shown + from, count * sizeof(uint32_t));
    m.draw_marks(pixels_.data());
    shown = pixels_.data();
  }
  SDL_UpdateTexture(frame_, &band, shown + static_cast<size_t>(*first) * W, W * 4);
}

bool WindowHost::draw_rows(int first, int last) {
  if (!software_ || note_ != nullptr) return false;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const Layout l = compute_layout(out_w, out_h, ScaleMode{options_.aspect_4_3, options_.sharp});
  // Only a whole factor, nearest: the rows land where the whole picture's do.
  const int k = l.dest.w / W;
  if (l.filter != Filter::NEAREST || l.stage_w != 0 || k < 1 || k > MAX_ROWS_SCALE || l.dest.w != W * k ||
      l.dest.h != H * k)
    return false;
  if (first >= last) return true;  // nothing the window shows has changed
  const SDL_Rect from{0, first, W, last - first};
  const SDL_Rect to{l.dest.x, l.dest.y + first * k, l.dest.w, (last - first) * k};
  return SDL_RenderCopy(renderer_, frame_, &from, &to) == 0 && SDL_RenderFlush(renderer_) == 0 &&
         SDL_UpdateWindowSurfaceRects(window_, &to, 1) == 0;
}

void WindowHost::draw(GamePort& m) {
  (void)m;
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  // The fatal end's line takes one text row at the picture's scale below it.
  const int shape_h = shape_height(options_.aspect_4_3);
  const int note_h = note_ != nullptr ? out_h * NOTE_ROW_H / (shape_h + NOTE_ROW_H) : 0;
  const Layout l = compute_layout(out_w, out_h - note_h, ScaleMode{options_.aspect_4_3, options_.sharp});
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (note_ != nullptr && l.dest.w > 0) {
    const SDL_Rect row{l.dest.x, l.dest.y + l.dest.h, l.dest.w, l.dest.h * NOTE_ROW_H / shape_h};
    SDL_RenderCopy(renderer_, note_, nullptr, &row);
  }
  if (l.dest.w > 0) {
    const SDL_Rect dest{l.dest.x, l.dest.y, l.dest.w, l.dest.h};
    const SDL_ScaleMode smooth = l.filter == Filter::LINEAR ? SDL_ScaleModeLinear : SDL_ScaleModeNearest;
    SDL_Texture* source = frame_;
    if (l.stage_w > 0) {
      if (stage_ == nullptr || stage_w_ != l.stage_w || stage_h_ != l.stage_h) {
        if (stage_ != nullptr) SDL_DestroyTexture(stage_);
        stage_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, l.stage_w, l.stage_h);
        stage_w_ = l.stage_w;
        stage_h_ = l.stage_h;
      }
      // Whole factors up, sharp; then one smooth step down to the window.
      if (stage_ != nullptr && SDL_SetRenderTarget(renderer_, stage_) == 0) {
        SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        source = stage_;
      }
    }
    SDL_SetTextureScaleMode(source, smooth);
    SDL_RenderCopy(renderer_, source, nullptr, &dest);
  }
  SDL_RenderPresent(renderer_);
}

void WindowHost::toggle_fullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // The game has no use for the mouse; in fullscreen its pointer only hides cells.
  SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
  needs_redraw_ = true;
}

void WindowHost::toggle_mute() {
  bell_.muted = !bell_.muted;
  notice_until_us_ = 0;
  set_title("TORVA");
}

void WindowHost::set_title(const char* what) {
  std::string title = what;
  if (bell_.muted) title += " (sound off: F9)";
  SDL_SetWindowTitle(window_, title.c_str());
}

void WindowHost::save_screenshot(GamePort& m) {
  // A megabyte held only while the shot is written.
  std::vector<uint32_t> shot(W * H);
  m.compose_frame(shot.data());
  // Two in one second keep both.
  std::string folder, name, error;
  std::string notice;
  if (shot_folder(&folder, &error) &&
      m.write_png((folder.empty() ? "" : folder + "/") + screenshot_stem(), shot.data(), W, H, &name, &error)) {
    machine::say("screenshot saved as " + machine::shown_path(name));
    notice = "TORVA - screenshot saved as " + machine::escape_controls(home_shortened(name));
  } else {
    machine::say("no screenshot: " + error);
    notice = "TORVA - no screenshot: " + machine::escape_controls(error);
  }
  // Started from a menu, nobody reads standard error: the title says it too.
  set_title(notice.c_str());
  notice_until_us_ = now_us() + NOTICE_US;
}

// ---- a fatal end

void WindowHost::hold_fatal_message() {
  GamePort& m = game_;
  if (script_ || window_ == nullptr) return;
  // The line in the machine's own glyphs, white on black, centred in a row.
  std::vector<uint32_t> row(static_cast<size_t>(W) * NOTE_ROW_H, 0xFF000000u);
  const int len = static_cast<int>(std::strlen(NOTE_TEXT));
  const int left = (W - len * 8) / 2;
  for (int i = 0; i < len; ++i) {
    const uint8_t* glyph = m.halfwidth(static_cast<uint8_t>(NOTE_TEXT[i]));
    for (int y = 0; y < NOTE_ROW_H; ++y)
      for (int b = 0; b < 8; ++b)
        if (glyph[y] & (0x80 >> b)) row[static_cast<size_t>(y) * W + left + i * 8 + b] = 0xFFFFFFFFu;
  }
  note_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, W, NOTE_ROW_H);
  if (note_ == nullptr) return;
  SDL_UpdateTexture(note_, nullptr, row.data(), W * 4);
  // The window grows by that row, unless it fills the screen.
  if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED)) == 0) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const int shape_h = shape_height(options_.aspect_4_3);
    SDL_SetWindowSize(window_, w, h + std::max(1, h / shape_h) * NOTE_ROW_H);
  }
  // Keys typed during play are not the answer.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  needs_redraw_ = true;
  for (;;) {
    if (m.take_break()) return;
    if (needs_redraw_) present_if_due(m, true);
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 100) != 1) continue;
    do {
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) return;
      if (e.type == SDL_KEYDOWN && !e.key.repeat) return;
      if (e.type == SDL_WINDOWEVENT || e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET)
        needs_redraw_ = true;
    } while (SDL_PollEvent(&e) == 1);
  }
}

// ---- the shell escape

int WindowHost::run_child(const std::string& program, bool* ran) {
  GamePort& m = game_;
  // The child needs the terminal the game was started from.
  *ran = isatty(STDIN_FILENO) != 0;
  if (!*ran) return TORVA_WINDOW_GO_ON;
  present_if_due(m, true);  // the cleared screen stays up meanwhile
  // The person may be looking at the window, not the terminal.
  set_title("TORVA - command shell in the terminal (exit to come back)");
  // The child runs from a thread of its own, so that the window stays
  // alive (redrawn when uncovered, its close button noted) until it ends.
  std::atomic<bool> ended{false};
  int status = TORVA_WINDOW_GO_ON;
  std::thread runner([&] {
    status = m.run_child(program);
    ended = true;
  });
  bool close_asked = false;
  while (!ended) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 50) != 1) continue;
    do {
      if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
        close_asked = true;
      else if (e.type == SDL_WINDOWEVENT)
        needs_redraw_ = true;
    } while (SDL_PollEvent(&e) == 1);
    if (needs_redraw_) present_if_due(m, true);
  }
  runner.join();
  ticks_.skip_to(wall_tick());  // the child's time passed on the clock
  set_title("TORVA");
  // Keys pressed in the window meanwhile were not the game's.
  held_.release_all(m);
  if (close_asked) m.request_close();
  return status;
}

}  // namespace frontend::window
