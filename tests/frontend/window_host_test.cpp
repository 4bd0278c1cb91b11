// The window host on SDL's dummy video driver: events in, frames out, and
// the waiting, without a display.
#if __has_include(<SDL.h>)  // the window front-end is built
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "frontend/window_door_host.h"
#include "machine/compose.h"
#include "machine/machine.h"
#include "rest_until.h"

namespace {

namespace key = machine::key;
using WindowHost = frontend::WindowDoorHost;

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    frontend::FrontendOptions options;
    options.scale = 1;
    std::string error;
    host = WindowHost::open(*torva_window_entry(), options, nullptr, &error);
    ASSERT_NE(host, nullptr) << error;
    m = std::make_unique<machine::Machine>(host.get());
    // The window's own first events (shown, exposed) and the first frame.
    for (int i = 0; i < 200 && host->presents() == 0; ++i) host->rest(*m);
    ASSERT_EQ(host->presents(), 1u);
    for (int i = 0; i < 3; ++i) host->rest(*m);
  }
  void TearDown() override {
    m.reset();
    host.reset();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  void push_key(SDL_Scancode sc, SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  bool held(int code) const { return m->key_held(code); }
  template <class Done>
  void rest_until(Done done) {
    test::rest_until(*host, *m, done);
  }

  std::unique_ptr<WindowHost> host;
  std::unique_ptr<machine::Machine> m;
};

TEST_F(WindowHostTest, ShowsAFrameOnlyWhenTheMachineChanged) {
  for (int i = 0; i < 5; ++i) host->rest(*m);  // 50 ms and more, nothing changed
  EXPECT_EQ(host->presents(), 1u);
  m->touch();
  rest_until([&] { return host->presents() > 1; });  // a refresh passes
  EXPECT_EQ(host->presents(), 2u);
}

TEST_F(WindowHostTest, AtMostOneFramePerDisplayRefresh) {
  SDL_DisplayMode mode{};
  int hz = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  const uint64_t before = host->presents();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20000; ++i) {
    m->touch();
    host->pump(*m);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A slow machine shows fewer, never more.
  EXPECT_LE(host->presents() - before, static_cast<uint64_t>(seconds * hz) + 2);
}

// What the window holds is the composed picture at every whole factor the
// window draws changed rows alone at, whether a frame drew all or some; a
// frame whose text changed in one row sends only that row's band.
TEST_F(WindowHostTest, ChangedRowsReachTheWindowWhereTheWholePictureWould) {
  constexpr int W = machine::SCREEN_W, H = machine::SCREEN_H;
  SDL_Window* window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  std::mt19937 rng(5);
  for (int y = 0; y < machine::TEXT_ROWS; ++y)
    for (int x = 0; x < machine::TEXT_COLS; ++x) {
      m->text_code[machine::cell_offset(x, y)] = static_cast<uint8_t>(0x21 + rng() % 0x5E);
      m->text_attr[machine::cell_offset(x, y)] = static_cast<uint8_t>(machine::ATTR_DEFAULT | (rng() % 2 ? machine::ATTR_REVERSE : 0));
    }
  for (auto& p : m->plane)
    for (auto& b : p) b = static_cast<uint8_t>(rng());
  for (auto& c : m->palette)
    for (auto& v : c) v = static_cast<uint8_t>(rng() % 16);
  m->graphics_display = true;
  m->touch();
  std::vector<uint32_t> frame(static_cast<size_t>(W) * H);
  // The pixel at (x, y) of the window against the picture scaled k times.
  auto differences = [&](SDL_Surface* s, int k) {
    machine::compose_frame(*m, frame.data());
    int bad = 0;
    for (int y = 0; y < H * k; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < W * k; ++x) bad += (row[x] & 0xFFFFFF) != frame[(y / k) * W + x / k];
    }
    return bad;
  };
  auto shown = [&] {
    const uint64_t before = host->presents();
    rest_until([&] { return host->presents() > before; });
    return host->presents() > before;
  };
  for (int k = 1; k <= 8; ++k) {
    SDL_SetWindowSize(window, W * k, H * k);
    ASSERT_TRUE(shown()) << "x" << k;
    SDL_Surface* s = SDL_GetWindowSurface(window);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->w, W * k);
    ASSERT_EQ(s->h, H * k);
    EXPECT_EQ(differences(s, k), 0) << "the whole picture at x" << k;
    for (int cy : {0, 11, 24}) {
      // A pixel of a row far from the change, set apart: drawn again only
      // if more than the changed row is sent.
      uint32_t* far = static_cast<uint32_t*>(s->pixels) + static_cast<size_t>((cy + 12) % 25 * 16 * k) * (s->pitch / 4);
      const uint32_t was = *far;
      *far = ~was;
      for (int x = 3; x < 70; x += 5) m->text_code[machine::cell_offset(x, cy)] ^= 0x01;
      m->touch();
      ASSERT_TRUE(shown()) << "x" << k << " row " << cy;
      EXPECT_EQ(*far, ~was) << "x" << k << ": a row that did not change was drawn again (row " << cy << " did)";
      *far = was;
      EXPECT_EQ(differences(s, k), 0) << "x" << k << " after row " << cy << " changed";
    }
  }
}

TEST_F(WindowHostTest, RestSleepsUntilTheNextTick) {
  const uint64_t t = host->elapsed_ticks();
  host->rest(*m);
  EXPECT_GE(host->elapsed_ticks(), t + 1);
}

TEST_F(WindowHostTest, WipeStepShowsOneFrameAndLetsOneFramePass) {
  const uint64_t before = host->presents();
  auto start = std::chrono::steady_clock::now();
  for (int step = 0; step < 3; ++step) {
    m->touch();
    host->show_wipe_step(*m);
  }
  EXPECT_EQ(host->presents(), before + 3);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(48));
}

TEST_F(WindowHostTest, KeysReachTheMachine) {
  // Esc: the held bit, and 1Bh for the console read.
  push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
  rest_until([&] { return held(key::ESC); });
  EXPECT_TRUE(held(key::ESC));
  ASSERT_EQ(m->typed.size(), 1u);
  EXPECT_EQ(m->typed.front(), 0x1B);
  m->typed.clear();
  // Text input brings the layout's character.
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_strlcpy(text.text.text, "@", sizeof text.text.text);
  SDL_PushEvent(&text);
  // F12 and F11 are the window's own; Alt+Enter too, and it is no RETURN.
  push_key(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_LALT);
  rest_until([&] { return !m->typed.empty(); });
  ASSERT_EQ(m->typed.size(), 1u);
  EXPECT_EQ(m->typed.front(), '@');
  EXPECT_FALSE(held(key::RETURN));
  // Losing the focus lets go of everything.
  push_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
  rest_until([&] { return held(key::SHIFT); });
  EXPECT_TRUE(held(key::SHIFT));
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&focus);
  rest_until([&] { return !held(key::SHIFT); });
  EXPECT_FALSE(held(key::SHIFT));
  EXPECT_FALSE(held(key::ESC));
}

TEST_F(WindowHostTest, CloseButtonAsksTheMachineToClose) {
  EXPECT_FALSE(m->close_requested());
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  rest_until([&] { return m->close_requested(); });
  EXPECT_TRUE(m->close_requested());
}

TEST_F(WindowHostTest, NoTerminalNoShell) {
  // Tests run with standard input from CTest, not a terminal.
  if (isatty(0)) GTEST_SKIP() << "standard input is a terminal";
  EXPECT_FALSE(host->run_child(*m, "/bin/true"));
}

TEST(WindowHostEnvironment, InputMethodsAreKeptOutOfTheWindowOnly) {
  // The shell of the HOME key gets the environment the game was given.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("XMODIFIERS", "@im=ibus", 1);
  unsetenv("IBUS_ADDRESS");
  unsetenv("SDL_IM_MODULE");
  std::string error;
  auto host = WindowHost::open(*torva_window_entry(), frontend::FrontendOptions{}, nullptr, &error);
  ASSERT_NE(host, nullptr) << error;
  ASSERT_NE(std::getenv("XMODIFIERS"), nullptr);
  EXPECT_STREQ(std::getenv("XMODIFIERS"), "@im=ibus");
  EXPECT_EQ(std::getenv("IBUS_ADDRESS"), nullptr);
  EXPECT_EQ(std::getenv("SDL_IM_MODULE"), nullptr);
  host.reset();
  unsetenv("XMODIFIERS");
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_AUDIODRIVER");
}

TEST(WindowDoor, WhatTheGameEndsInComesBackThroughTheDoor) {
  // A script's end (thrown in a callback) leaves the window's call as a
  // status and reaches the host's caller as it was thrown; the window's
  // keys (a callback as well) reach the machine.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  struct Ending : frontend::ScriptFeed {
    int steps = 0;
    void step_at(machine::Machine& m, uint64_t) override {
      if (++steps == 2) throw machine::ProgramExit{3, true};
      m.key_down(key::SPACE);
    }
  } feed;
  std::string error;
  auto host = WindowHost::open(*torva_window_entry(), frontend::FrontendOptions{}, &feed, &error);
  ASSERT_NE(host, nullptr) << error;
  machine::Machine m(host.get());
  host->pump(m);
  EXPECT_TRUE(m.key_held(key::SPACE));
  try {
    host->pump(m);
    ADD_FAILURE() << "the script's end did not come back";
  } catch (const machine::ProgramExit& e) {
    EXPECT_EQ(e.status, 3);
    EXPECT_TRUE(e.farewell);
  }
  // Taken once: the next call goes on.
  feed.steps = 2;
  EXPECT_NO_THROW(host->rest(m));
  host.reset();
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
#endif
