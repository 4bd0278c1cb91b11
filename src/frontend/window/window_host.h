// The window front-end: TORVA in an SDL2 window.
//
// Implements: frames through one streaming texture, shown only when the
// machine changed and at most once per display refresh; integer, 4:3 and
// sharp scaling (scaling.h), resizing, letterboxing, desktop fullscreen
// (Alt+Enter, F11); held keys by position and typed characters by layout
// (keymap.h); the bell (sound.h); F12 screenshots; the close button; the
// shell escape on the terminal the game was started from; real time from a
// monotonic clock, resting until the next tick or input event.
// Does not: joysticks, mouse, the STOP and COPY keys' own functions.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/draw_pace.h"
#include "frontend/frontend_options.h"
#include "frontend/window/game_port.h"
#include "frontend/window/gamepad.h"
#include "frontend/window/keymap.h"
#include "frontend/window/scaling.h"
#include "frontend/window/sound.h"

struct _XDisplay;  // Xlib's Display, kept out of every includer of this header

namespace frontend::window {

// What the machine's host asks of its front-end, on the game the door
// hands over; a call the game ended in returns its status.
class WindowHost : public OnPacedTicks<BehindDoor> {
 public:
  // Null with *error set when no window can be opened.
  static std::unique_ptr<WindowHost> open(const FrontendOptions& options, const torva_window_game& game,
                                          std::string* error);
  ~WindowHost() override;

  int pump();
  // typed: a tick of a wait for a typed key (rest_for_typed).
  void rest(bool typed = false);
  void wait_typed();
  void show_wipe_step();
  // *ran false: no terminal to run it on.
  int run_child(const std::string& program, bool* ran);
  // Until a key or the close button, with "press any key to close" below
  // the screen; a script run ends at once.
  void hold_fatal_message();

  // Frames shown so far (tests, figures).
  uint64_t presents() const { return presents_; }

 private:
  WindowHost(const FrontendOptions& options, const torva_window_game& game);
  void sound_bell() override;
  bool create(std::string* error);
  uint64_t now_us() const;
  uint64_t wall_tick() const;
  // Waits up to wait_ms for input without taking it. True when some came
  // (or a break, which asks to close).
  bool input_waiting(int wait_ms);
  // Handles every waiting event; with wait_ms > 0 first waits that long
  // for one. True when there was any.
  bool take_events(GamePort& m, int wait_ms);
  // Waits up to wait_ms for events and takes them; on X, by sleeping on
  // the display's connection. True when there was any.
  bool wait_events(GamePort& m, int wait_ms);
  void handle(GamePort& m, const SDL_Event& e);
  void handle_key(GamePort& m, const SDL_KeyboardEvent& k, bool down);
  void log_key(int code, const char* what);
  // Lets go of short taps once they were held long enough to be seen.
  void settle_keys(GamePort& m);
  // Shows the machine's picture if it changed (or the window needs it) and
  // a display refresh has passed since the last; force skips the wait.
  void present_if_due(GamePort& m, bool force);
  // Brings the texture up to date; [*first, *last) the rows that changed.
  void compose(GamePort& m, int* first, int* last);
  // Sends the window only rows [first, last) of the picture; false when
  // the whole has to be drawn (not SDL's own renderer, or a scale whose
  // rows would land elsewhere).
  bool draw_rows(int first, int last);
  void draw(GamePort& m);
  void toggle_fullscreen();
  void toggle_mute();
  void set_title(const char* what);
  void save_screenshot(GamePort& m);

  FrontendOptions options_;
  GamePort game_;
  bool script_;
  std::chrono::steady_clock::time_point start_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;  // 640 x 400 streaming
  bool software_ = false;         // SDL's own renderer
  uint32_t* kept_in_ = nullptr;   // the texture's pixels, where the game composes
  SDL_Texture* stage_ = nullptr;  // sharp mode's nearest-neighbour stage
  SDL_Texture* note_ = nullptr;   // the line below the screen after a fatal end
  int stage_w_ = 0, stage_h_ = 0;
  Bell bell_;
  HeldKeys held_;
  Gamepads pads_;
  std::vector<int> bound_;  // PC-98 key of each scancode the settings bind, -1 others
  bool video_ready_ = false;
  bool debug_keys_ = false;
  bool debug_frames_ = false;
  uint64_t shown_generation_ = ~0ull;
  bool needs_redraw_ = true;  // exposed, resized, fullscreen changed
  uint64_t last_present_us_ = 0;
  uint64_t refresh_us_ = 16'667;
  uint64_t last_events_us_ = 0;
  uint64_t last_look_us_ = 0;  // the display's connection was last looked at
  uint64_t presents_ = 0;
  // A notice in the title (a screenshot taken) stands until then; 0 none.
  static constexpr uint64_t NOTICE_US = 2'000'000;
  uint64_t notice_until_us_ = 0;
  // The composer's frame with the marks drawn on it (only with --marks).
  std::vector<uint32_t> pixels_;
  ::_XDisplay* x_display_ = nullptr;  // X11: the connection the waits sleep on
};

}  // namespace frontend::window
