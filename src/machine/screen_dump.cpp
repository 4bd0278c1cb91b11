#include "machine/screen_dump.h"

#include <cstring>

#include "machine/machine.h"
#include "machine/textcodes.h"

namespace machine {

namespace {
// A cell never written reads as a space.
uint16_t as_read(uint16_t word) { return word == 0 ? 0x20 : word; }
}  // namespace

namespace {

// Row y's dump, appended to s (made in place: at most four bytes a cell).
void append_row(const Machine& m, int y, std::string& s) {
  char line[TEXT_COLS * 4];
  char* at = line;
  for (int x = 0; x < TEXT_COLS; ++x) {
    const uint16_t w = m.cell_code(x, y);
    const uint8_t lo = w & 0xFF, hi = w >> 8;
    if (hi == 0) {
      if (lo > 0x20 && lo < 0x7F)
        *at++ = static_cast<char>(lo);
      else if (lo >= 0xA1 && lo <= 0xDF)
        at = put_utf8(at, 0xFF61 + (lo - 0xA1));
      else
        *at++ = ' ';
    } else if (lo & 0x80) {
      // Right half: shown with its left half, when that stands beside it.
      const uint8_t j1 = static_cast<uint8_t>((lo & 0x7F) + 0x20);
      const bool partnered = x > 0 && m.cell_code(x - 1, y) == (w & ~0x80);
      if (!partnered || jis_to_unicode(j1, hi) == 0 || !jis_wide(j1, hi)) *at++ = ' ';
    } else {
      const char32_t c = jis_to_unicode(static_cast<uint8_t>(lo + 0x20), hi);
      const bool partnered = x + 1 < TEXT_COLS && m.cell_code(x + 1, y) == (w | 0x80);
      if (partnered && c != 0)
        at = put_utf8(at, c);
      else
        *at++ = ' ';
    }
  }
  s.append(line, static_cast<size_t>(at - line));
}

constexpr size_t ROW_BYTES = TEXT_COLS * 2;  // one row of one text plane

// Row y's colour codes and its \n, TEXT_COLS + 1 bytes at out.
void colour_line(const Machine& m, int y, char* out) {
  static constexpr char HEX[] = "0123456789abcdef";
  for (int x = 0; x < TEXT_COLS; ++x) out[x] = HEX[attr_code(m.cell_attr(x, y))];
  out[TEXT_COLS] = '\n';
}

}  // namespace

std::string dump_row(const Machine& m, int y) {
  std::string s;
  if (y < 0 || y >= TEXT_ROWS) return std::string(TEXT_COLS, ' ');
  append_row(m, y, s);
  return s;
}

const std::string& ScreenDump::dump(const Machine& m) {
  bool changed = !valid_;
  for (int y = 0; y < TEXT_ROWS; ++y) {
    // A row's text depends on its codes only, its colour line on its
    // attributes only.
    const size_t at = static_cast<size_t>(cell_offset(0, y));
    if (!valid_ || std::memcmp(code_ + at, m.text_code + at, ROW_BYTES) != 0) {
      std::memcpy(code_ + at, m.text_code + at, ROW_BYTES);
      rows_[y].clear();
      append_row(m, y, rows_[y]);
      rows_[y] += '\n';
      changed = true;
    }
    if (!valid_ || std::memcmp(attr_ + at, m.text_attr + at, ROW_BYTES) != 0) {
      std::memcpy(attr_ + at, m.text_attr + at, ROW_BYTES);
      colour_line(m, y, colours_[y]);
      changed = true;
    }
  }
  valid_ = true;
  if (!changed) return text_;
  text_.clear();
  for (const std::string& row : rows_) text_ += row;
  text_ += "--\n";
  text_.append(&colours_[0][0], sizeof colours_);
  return text_;
}

// Not by a ScreenDump: its 10 KB would sit on the stack of whoever asks.
std::string dump_text_screen(const Machine& m) {
  std::string s;
  for (int y = 0; y < TEXT_ROWS; ++y) {
    append_row(m, y, s);
    s += '\n';
  }
  s += "--\n";
  char line[TEXT_COLS + 1];
  for (int y = 0; y < TEXT_ROWS; ++y) {
    colour_line(m, y, line);
    s.append(line, sizeof line);
  }
  return s;
}

bool text_at(const Machine& m, int x, int y, const std::vector<uint16_t>& cells) {
  if (x < 0 || y < 0 || y >= TEXT_ROWS || x > TEXT_COLS || cells.size() > static_cast<size_t>(TEXT_COLS - x)) return false;
  for (size_t i = 0; i < cells.size(); ++i)
    if (as_read(m.cell_code(x + static_cast<int>(i), y)) != as_read(cells[i])) return false;
  return true;
}

bool find_text_in_row(const Machine& m, const std::vector<uint16_t>& cells, int row, int* x) {
  if (row < 0 || row >= TEXT_ROWS) return false;
  const int places = TEXT_COLS - static_cast<int>(cells.size()) + 1;
  auto found_at = [&](int col) {
    if (!text_at(m, col, row, cells)) return false;
    if (x) *x = col;
    return true;
  };
  // The first cell rules out most places at once (scripts search often):
  // its low byte is looked for in the row's bytes, and only a cell's own
  // low byte (an even offset) is a place.
  const uint16_t first = cells.empty() ? 0 : as_read(cells[0]);
  if (!cells.empty() && first != 0x20) {
    const uint8_t* row_bytes = m.text_code + cell_offset(0, row);
    const uint8_t lo = static_cast<uint8_t>(first & 0xFF);
    for (int at = 0; at < places * 2;) {
      const void* hit = std::memchr(row_bytes + at, lo, static_cast<size_t>(places * 2 - at));
      if (hit == nullptr) return false;
      at = static_cast<int>(static_cast<const uint8_t*>(hit) - row_bytes);
      if (at % 2 == 0 && m.cell_code(at / 2, row) == first && found_at(at / 2)) return true;
      ++at;
    }
    return false;
  }
  for (int col = 0; col < places; ++col)
    if ((cells.empty() || as_read(m.cell_code(col, row)) == first) && found_at(col)) return true;
  return false;
}

bool find_text(const Machine& m, const std::vector<uint16_t>& cells, int* x, int* y) {
  for (int row = 0; row < TEXT_ROWS; ++row)
    if (find_text_in_row(m, cells, row, x)) {
      if (y) *y = row;
      return true;
    }
  return false;
}

}  // namespace machine
