#include "puzzle_test_util.h"

#include "machine/textcodes.h"
#include "puzzle/puzzle.h"

namespace puzzle_test {

int pick(int x, int y) {
  torva::gs.cursor_x = static_cast<int16_t>(x);
  torva::gs.cursor_y = static_cast<int16_t>(y);
  return torva::select_group();
}

bool shows(int x, int y, const std::string& text) {
  std::vector<uint16_t> cells;
  if (!machine::utf8_to_cells(text, cells)) return false;
  return machine::text_at(machine::the_machine(), x, y, cells);
}

}  // namespace puzzle_test
