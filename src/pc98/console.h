// Text console operations: cursor, colour, fixed texts, formatted numbers,
// the bell, the cursor and function-key line, the STOP key guard.
#pragma once

#include <cstdint>

namespace torva {

// Cursor to column x, row y; does nothing unless 0 <= x <= 79, 0 <= y <= 24.
void locate(int x, int y);
// Colour code 0..15 (bit 0 blue, 1 red, 2 green; 8.. reverse); others ignored.
void set_color(int code);
// Prints text up to, not including, its "$".
void print_dollar(const char* text);
void clear_screen();
// BEL straight to the console; the cursor does not move.
void beep();
void show_function_keys(int on);
void cursor_on();
void cursor_off();
// The usual pair: move the cursor, print a fixed text.
void print_at(int x, int y, const char* text);
// Saves the first byte of the STOP handler and makes it an IRET; restore
// puts the saved byte back.
void stop_key_disable();
void stop_key_restore();
uint8_t saved_stop_byte();

// The run-time library's formatted output to the standard output, which is
// the console: %d %s %c %% with flags '-' '0' and a width. "\n" goes out as
// CR LF, as text-mode output does.
void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same to the standard error stream, which on this machine is the screen
// as well.
void con_eprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Another language's texts in place of the game's own: lookup gives, for a
// game text (by its address), the text to show, or null to show it as it
// is. print_dollar, the formats and their %s arguments all go through it.
// Null (the start) shows the game's own texts.
using TextLookup = const char* (*)(const char* text);
void set_text_lookup(TextLookup lookup);
// What the console shows for text.
const char* shown_text(const char* text);

}  // namespace torva
