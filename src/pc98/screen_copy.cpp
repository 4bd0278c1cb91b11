#include "pc98/screen_copy.h"

#include <cstdlib>
#include <cstring>

#include "machine/machine.h"
#include "pc98/console.h"
#include "pc98/screen_copy_texts.h"

namespace torva {

void* screen_alloc(std::size_t bytes) {
  int& fail_after = machine::the_machine().alloc_fail_after;
  if (fail_after == 0) return nullptr;
  if (fail_after > 0) --fail_after;
  return std::malloc(bytes);
}

void screen_free(void* p) { std::free(p); }

namespace {

uint8_t* text_save[2] = {nullptr, nullptr};    // codes, attributes
uint8_t* scroll_save[2] = {nullptr, nullptr};  // codes, attributes

// Takes a copy of both planes into buf; 1 when memory ran out (and nothing
// is left allocated).
int take_copy(uint8_t* buf[2]) {
  auto& m = machine::the_machine();
  buf[0] = static_cast<uint8_t*>(screen_alloc(SCREEN_SAVE_BYTES));
  if (buf[0] == nullptr) {
    con_eprintf("%s", TEXT_OUT_OF_MEMORY);
    return 1;
  }
  buf[1] = static_cast<uint8_t*>(screen_alloc(SCREEN_SAVE_BYTES));
  if (buf[1] == nullptr) {
    screen_free(buf[0]);
    buf[0] = nullptr;
    con_eprintf("%s", TEXT_OUT_OF_MEMORY);
    return 1;
  }
  std::memcpy(buf[0], m.text_code, SCREEN_SAVE_BYTES);
  std::memcpy(buf[1], m.text_attr, SCREEN_SAVE_BYTES);
  return 0;
}

void put_back(uint8_t* buf[2]) {
  auto& m = machine::the_machine();
  std::memcpy(m.text_code, buf[0], SCREEN_SAVE_BYTES);
  std::memcpy(m.text_attr, buf[1], SCREEN_SAVE_BYTES);
  m.touch();
  screen_free(buf[1]);
  screen_free(buf[0]);
  buf[1] = buf[0] = nullptr;
}

}  // namespace

void discard_text_screen() {
  screen_free(text_save[1]);
  screen_free(text_save[0]);
  text_save[0] = text_save[1] = nullptr;
}

int save_text_screen() {
  // One saved screen at a time: an unrestored copy is given back first.
  discard_text_screen();
  return take_copy(text_save);
}

bool text_screen_saved() { return text_save[0] != nullptr || text_save[1] != nullptr; }

void restore_text_screen() {
  // Without a copy there is nothing to put back.
  if (text_save[0] == nullptr || text_save[1] == nullptr) return;
  put_back(text_save);
}

void scroll_region_down(int left, int top, int right, int bottom) {
  if (take_copy(scroll_save) != 0) return;
  // The rectangle is kept on the screen, whatever the caller passes.
  if (left < 0) left = 0;
  if (right > machine::TEXT_COLS - 1) right = machine::TEXT_COLS - 1;
  if (top < 0) top = 0;
  if (bottom > machine::TEXT_ROWS - 1) bottom = machine::TEXT_ROWS - 1;
  uint8_t* code = scroll_save[0];
  uint8_t* attr = scroll_save[1];
  for (int r = bottom - 1; r >= top; --r) {
    for (int x = left; x <= right; ++x) {
      int from = machine::cell_offset(x, r), to = machine::cell_offset(x, r + 1);
      code[to] = code[from];
      code[to + 1] = code[from + 1];
      attr[to] = attr[from];
    }
  }
  put_back(scroll_save);
  machine::the_machine().show_wipe_step();
}

}  // namespace torva
