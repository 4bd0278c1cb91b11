/*
 * Turns UTF-8 text into a one-byte-per-pixel bitmap in two passes. The first splits the text into
 * characters and lays their 16-bit cell words out in wrapped rows; the second, once the widest row
 * has fixed the bitmap's size, draws each word through one reused cell. Shorter rows stay 0 on the
 * right.
 */
#include "frontend/web/text_mask.h"

#include <algorithm>

#include "machine/compose.h"
#include "machine/machine.h"
#include "machine/textcodes.h"

namespace frontend::web {

namespace {

// Bytes of the UTF-8 sequence a lead byte begins (1 for a stray byte).
size_t sequence_length(uint8_t lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

TextMask text_mask(const std::string& utf8) {
  std::vector<std::vector<uint16_t>> rows(1);
  std::vector<uint16_t> cells;
  for (size_t i = 0; i < utf8.size();) {
    // Clipped to what is left, so a sequence cut off at the end cannot carry i past the text.
    const size_t n = std::min(sequence_length(static_cast<uint8_t>(utf8[i])), utf8.size() - i);
    const std::string one = utf8.substr(i, n);
    i += n;
    if (one == "\n") {
      rows.emplace_back();
      continue;
    }
    if (!machine::utf8_to_cells(one == "\t" ? " " : one, cells) || cells.empty()) cells = {'?'};
    // With 79 cells filled, a two-cell character moves whole to the next row.
    if (rows.back().size() + cells.size() > static_cast<size_t>(machine::TEXT_COLS)) rows.emplace_back();
    rows.back().insert(rows.back().end(), cells.begin(), cells.end());
  }
  TextMask out;
  size_t widest = 0;
  for (const auto& r : rows) widest = std::max(widest, r.size());
  out.width = static_cast<int>(widest) * 8;
  // Text without cells, even several newlines, gives a 0 by 0 mask.
  out.height = widest == 0 ? 0 : static_cast<int>(rows.size()) * 16;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  // Each word through one cell of a machine of its own, drawn as the
  // screen draws it.
  static machine::Machine scratch;
  const int o = machine::cell_offset(0, 0);
  scratch.text_attr[o] = machine::ATTR_VISIBLE;
  uint8_t mask[16];
  for (size_t y = 0; y < rows.size() && widest > 0; ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      scratch.text_code[o] = static_cast<uint8_t>(rows[y][x]);
      scratch.text_code[o + 1] = static_cast<uint8_t>(rows[y][x] >> 8);
      machine::cell_mask(scratch, 0, 0, mask);
      for (int r = 0; r < 16; ++r)
        for (int b = 0; b < 8; ++b)
          out.pixels[(y * 16 + r) * out.width + x * 8 + b] = (mask[r] >> (7 - b)) & 1;
    }
  return out;
}

}  // namespace frontend::web
