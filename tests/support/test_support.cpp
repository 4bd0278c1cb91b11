/*
 * Builds the machine that a test runs on and reads its text screen back. The constructor loads the
 * script, clears what earlier tests left behind, makes its machine the current one and starts the
 * timer; the destructor leaves no current machine. Free functions such as shows look at the
 * current machine, so they need a live TestMachine.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "machine/screen_dump.h"
#include "machine/textcodes.h"
#include "pc98/screen_copy.h"
#include "pc98/timer.h"

namespace test {

TestMachine::TestMachine(const std::string& script, uint64_t max_ticks)
    : host_(script.empty() ? nullptr : &script_, max_ticks), machine_(&host_) {
  std::string error;
  // A script that does not parse stops the test here, before the machine becomes the current one.
  if (!script.empty() && !script_.load_text(script, "test script", &error)) throw std::runtime_error(error);
  torva::discard_text_screen();
  reset_layers();
  machine::set_the_machine(&machine_);
  torva::timer_install();
}

TestMachine::~TestMachine() { machine::set_the_machine(nullptr); }

std::string TestMachine::screen() { return machine::dump_text_screen(machine_); }

std::string TestMachine::row(int y) { return machine::dump_row(machine_, y); }

bool shows(int x, int y, const std::string& text) {
  std::vector<uint16_t> cells;
  // Text that cannot be turned into screen cells counts as not shown.
  if (!machine::utf8_to_cells(text, cells)) return false;
  return machine::text_at(machine::the_machine(), x, y, cells);
}

int TestMachine::color_at(int x, int y) { return machine::attr_code(machine_.cell_attr(x, y)); }

bool regenerate_goldens() {
  const char* e = std::getenv("TORVA_REGEN_GOLDEN");
  // Only the first character is looked at, so unset, empty and "0" all mean comparing.
  return e != nullptr && e[0] == '1';
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace test
