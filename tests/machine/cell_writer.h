// Test helper: writes characters straight into text memory, as the console
// driver would leave them, without going through it.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/textcodes.h"

namespace machine::test {

inline void put_word(Machine& m, int x, int y, uint16_t word, uint8_t attr) {
  const int o = cell_offset(x, y);
  m.text_code[o] = static_cast<uint8_t>(word);
  m.text_code[o + 1] = static_cast<uint8_t>(word >> 8);
  m.text_attr[o] = attr;
}

// Writes a UTF-8 text from (x, y) along the row; returns the column after it.
inline int put_text(Machine& m, int x, int y, const std::string& utf8, uint8_t attr = ATTR_DEFAULT) {
  std::vector<uint16_t> cells;
  EXPECT_TRUE(utf8_to_cells(utf8, cells)) << utf8;
  for (uint16_t w : cells) put_word(m, x++, y, w, attr);
  return x;
}

}  // namespace machine::test
