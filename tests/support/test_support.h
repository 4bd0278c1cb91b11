// A machine for tests: virtual time (one tick passes whenever the game
// waits), a fresh game state, the timer running, and optional scripted input
// in the headless script language.
#pragma once

#include <string>

#include "frontend/headless/headless.h"
#include "host/script/script.h"
#include "machine/machine.h"

namespace test {

// Back to the start of the program for the layers a test links: pc98's
// bookkeeping, and the game state and the deal's seeding for game tests
// (pc98_reset.cpp or game_reset.cpp).
void reset_layers();

class TestMachine {
 public:
  // script: script lines run against the game as it waits ("press SPACE").
  explicit TestMachine(const std::string& script = "", uint64_t max_ticks = 10'000'000);
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  machine::Machine& m() { return machine_; }
  frontend::HeadlessHost& host() { return host_; }
  uint64_t now() { return host_.elapsed_ticks(); }
  // The text screen as the headless dump writes it (25 lines, --, colours).
  std::string screen();
  std::string row(int y);
  // Colour code (0..15) of cell (x, y).
  int color_at(int x, int y);

 private:
  frontend::ScriptRunner script_;
  frontend::HeadlessHost host_;
  machine::Machine machine_;
};

// TEXT (UTF-8) stands on the text screen from column x of row y, as the
// script's expect compares it.
bool shows(int x, int y, const std::string& text);

// Runs fn; returns the exit status it threw with (quit_game and the like),
// or -1 when it returned normally.
template <typename F>
int exit_status_of(F&& fn) {
  try {
    fn();
  } catch (const machine::ProgramExit& e) {
    return e.status;
  }
  return -1;
}

// TORVA_REGEN_GOLDEN=1: golden tests write their files afresh instead of comparing.
bool regenerate_goldens();
// A whole file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace test
