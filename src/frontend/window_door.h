// The door of the window module (torva-window.so). Only C types cross it,
// and no exception does: the program and the module each have their own
// C++ library. The program hands the module its game as callbacks; a call
// that ends the run (a script's end, the game's quit) returns
// TORVA_WINDOW_ENDED, and the program finds why on its own side.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

enum { TORVA_WINDOW_GO_ON = 0, TORVA_WINDOW_ENDED = 1, TORVA_WINDOW_FAILED = 2 };

// What the window is told of the host's options.
struct torva_window_options {
  int scale;  // 0: the largest that fits
  int fullscreen, aspect_4_3, sharp, mute, volume, marks;
  // Host keys for PC-98 keys: code, SDL key name, where it was set ("FILE:LINE").
  const int* key_codes;
  const char* const* key_names;
  const char* const* key_lines;
  size_t key_count;
  // Controller buttons (TORVA_WINDOW_PAD_BUTTONS) to key codes (-1: none);
  // pad_set[i] zero keeps the button's own key.
  int pad_codes[6];
  int pad_set[6];
};

static const char* const TORVA_WINDOW_PAD_BUTTONS[6] = {"a", "b", "x", "y", "start", "back"};

// The game as the window sees it. self is handed back to every call.
struct torva_window_game {
  void* self;
  void (*key_down)(void* self, int code);
  void (*key_up)(void* self, int code);
  void (*release_all_keys)(void* self);
  void (*type_char)(void* self, unsigned char c);
  void (*request_close)(void* self);
  int (*close_requested)(void* self);
  uint64_t (*generation)(void* self);
  // Some PC-98 key is held (by the window, a pad or a script): its drawing
  // is input's, not the game's own pace.
  int (*keys_held)(void* self);
  // The composed frame (640 x 400), its rows [*first, *last) changed since
  // the last call; invalidate makes the next call give every row.
  const uint32_t* (*compose)(void* self, int* first, int* last);
  void (*invalidate)(void* self);
  // The machine's picture, whole, into pixels; the marks over pixels.
  void (*compose_frame)(void* self, uint32_t* pixels);
  void (*draw_marks)(void* self, uint32_t* pixels);
  // The glyph (16 rows of 8 bits) of a half-width character.
  const unsigned char* (*halfwidth)(void* self, unsigned char c);
  // Whether input comes from a script; its commands now due (a status).
  int (*has_script)(void* self);
  int (*script_step)(void* self);
  // A break (Ctrl+C, a signal) came since the last look.
  int (*take_break)(void* self);
  // A new PNG named from stem; 1 with its name, else 0 with the error
  // (each ending in '\0' within its size).
  int (*write_png)(void* self, const char* stem, const uint32_t* pixels, int w, int h, char* name,
                   size_t name_size, char* error, size_t error_size);
  // Runs the program on the terminal; returns when it ended (a status).
  int (*run_child)(void* self, const char* program);
  // The composed frame is kept in pixels (640 x 400, held by the window)
  // from the next compose on, which gives every row; null: the game's own.
  void (*keep_frame_in)(void* self, uint32_t* pixels);
};

struct torva_window_door {
  // A window, or null with one line in error.
  void* (*open)(const torva_window_options* options, const torva_window_game* game, char* error,
                size_t error_size);
  void (*close)(void* window);
  uint64_t (*elapsed_ticks)(void* window);
  int (*pump)(void* window);
  int (*rest)(void* window);
  int (*wait_typed)(void* window);
  int (*show_wipe_step)(void* window);
  void (*bell)(void* window);
  // *ran is 0 when there is no terminal to run it on.
  int (*run_child)(void* window, const char* program, int* ran);
  int (*hold_fatal_message)(void* window);
  // Frames shown so far (tests, figures).
  uint64_t (*presents)(void* window);
  int (*rest_for_typed)(void* window);
};

// The module's one entry.
typedef const torva_window_door* (*torva_window_entry_fn)(void);
#define TORVA_WINDOW_ENTRY "torva_window_entry"
const torva_window_door* torva_window_entry(void);
}
