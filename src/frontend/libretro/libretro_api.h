/* The part of the libretro API this core uses, declared from the API's
   documentation: the entry points a front-end calls, the callbacks it
   hands over, and the environment commands and constants we send or read.
   Plain C, so the test front-end (tests/libretro) includes it too. */
#ifndef TORVA_LIBRETRO_API_H
#define TORVA_LIBRETRO_API_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The front-end compares this with what retro_api_version returns, to know that both sides speak
   the same interface. */
#define RETRO_API_VERSION 1

/* Input devices and their ids. */
#define RETRO_DEVICE_NONE 0
/* These numbers, like the ids and commands below, are shared with front-ends built separately, so
   they cannot be renumbered. */
#define RETRO_DEVICE_JOYPAD 1
#define RETRO_DEVICE_KEYBOARD 3
#define RETRO_DEVICE_ANALOG 5

/* The names follow the SNES pad's layout: B is the lower face button and A the right one. */
#define RETRO_DEVICE_ID_JOYPAD_B 0
#define RETRO_DEVICE_ID_JOYPAD_Y 1
#define RETRO_DEVICE_ID_JOYPAD_SELECT 2
#define RETRO_DEVICE_ID_JOYPAD_START 3
#define RETRO_DEVICE_ID_JOYPAD_UP 4
#define RETRO_DEVICE_ID_JOYPAD_DOWN 5
#define RETRO_DEVICE_ID_JOYPAD_LEFT 6
#define RETRO_DEVICE_ID_JOYPAD_RIGHT 7
#define RETRO_DEVICE_ID_JOYPAD_A 8
#define RETRO_DEVICE_ID_JOYPAD_X 9

/* For the analog device the index picks the stick and the id the axis; positive Y is down. */
#define RETRO_DEVICE_INDEX_ANALOG_LEFT 0
#define RETRO_DEVICE_ID_ANALOG_X 0
#define RETRO_DEVICE_ID_ANALOG_Y 1

#define RETRO_REGION_NTSC 0

/* Environment commands (the data each takes in brackets). */
#define RETRO_ENVIRONMENT_SHUTDOWN 7                  /* NULL */
#define RETRO_ENVIRONMENT_SET_PIXEL_FORMAT 10         /* const enum retro_pixel_format* */
/* An array, ended by an entry whose description is NULL. */
#define RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS 11    /* const struct retro_input_descriptor* */
#define RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK 12    /* const struct retro_keyboard_callback* */
/* The core fills in key and the front-end answers in value. */
#define RETRO_ENVIRONMENT_GET_VARIABLE 15             /* struct retro_variable* */
/* An array ended by a NULL key; each value reads "Title; first|second", and the first choice is
   the default. */
#define RETRO_ENVIRONMENT_SET_VARIABLES 16            /* const struct retro_variable* */
#define RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE 17      /* bool* */
#define RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME 18      /* const bool* */
#define RETRO_ENVIRONMENT_GET_LOG_INTERFACE 27        /* struct retro_log_callback* */
#define RETRO_ENVIRONMENT_SET_GEOMETRY 37             /* const struct retro_game_geometry* */
#define RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS 44 /* uint64_t* */

/* Bits to be joined with |: INCOMPLETE and MUST_INITIALIZE together are 3. */
#define RETRO_SERIALIZATION_QUIRK_INCOMPLETE (1 << 0)
#define RETRO_SERIALIZATION_QUIRK_MUST_INITIALIZE (1 << 1)
#define RETRO_SERIALIZATION_QUIRK_CORE_VARIABLE_SIZE (1 << 2)
#define RETRO_SERIALIZATION_QUIRK_FRONT_VARIABLE_SIZE (1 << 3)

/* 0RGB1555 is what a front-end assumes until SET_PIXEL_FORMAT succeeds. The large last value keeps
   the enum as wide as a 32-bit int. */
enum retro_pixel_format {
  RETRO_PIXEL_FORMAT_0RGB1555 = 0,
  RETRO_PIXEL_FORMAT_XRGB8888 = 1,
  RETRO_PIXEL_FORMAT_RGB565 = 2,
  RETRO_PIXEL_FORMAT_UNKNOWN = 0x7fffffff
};

enum retro_log_level { RETRO_LOG_DEBUG = 0, RETRO_LOG_INFO, RETRO_LOG_WARN, RETRO_LOG_ERROR };

/* Keys of the keyboard callback (the values of SDL 1.2's key symbols). */
enum retro_key {
  RETROK_UNKNOWN = 0,
  RETROK_BACKSPACE = 8,
  RETROK_TAB = 9,
  RETROK_RETURN = 13,
  RETROK_PAUSE = 19,
  RETROK_ESCAPE = 27,
  RETROK_SPACE = 32,
  RETROK_QUOTE = 39,
  RETROK_COMMA = 44,
  RETROK_MINUS = 45,
  RETROK_PERIOD = 46,
  RETROK_SLASH = 47,
  RETROK_0 = 48,
  /* Only the ends of this run are named, as for the letters and the keypad; the 5 key arrives as
     53, and code must test the range. */
  RETROK_1 = 49,
  RETROK_9 = 57,
  RETROK_SEMICOLON = 59,
  RETROK_EQUALS = 61,
  RETROK_LEFTBRACKET = 91,
  RETROK_BACKSLASH = 92,
  RETROK_RIGHTBRACKET = 93,
  /* Letter keys have the lower-case value whatever Shift does; the typed case comes in the
     callback's character. */
  RETROK_a = 97,
  RETROK_z = 122,
  RETROK_DELETE = 127,
  RETROK_KP0 = 256,
  RETROK_KP1 = 257,
  RETROK_KP9 = 265,
  RETROK_KP_PERIOD = 266,
  RETROK_KP_DIVIDE = 267,
  RETROK_KP_MULTIPLY = 268,
  RETROK_KP_MINUS = 269,
  RETROK_KP_PLUS = 270,
  RETROK_KP_ENTER = 271,
  RETROK_KP_EQUALS = 272,
  RETROK_UP = 273,
  RETROK_DOWN = 274,
  /* Right comes before left here, so the arrows cannot be matched by offset to a left-then-right
     order. */
  RETROK_RIGHT = 275,
  RETROK_LEFT = 276,
  RETROK_INSERT = 277,
  RETROK_HOME = 278,
  RETROK_END = 279,
  RETROK_PAGEUP = 280,
  RETROK_PAGEDOWN = 281,
  RETROK_F1 = 282,
  RETROK_F2 = 283,
  RETROK_F10 = 291,
  RETROK_CAPSLOCK = 301,
  RETROK_RSHIFT = 303,
  RETROK_LSHIFT = 304,
  RETROK_RCTRL = 305,
  RETROK_LCTRL = 306,
  RETROK_RALT = 307,
  RETROK_LALT = 308,
  RETROK_PRINT = 316,
  RETROK_LAST = 324
};

/* Bits again: Shift with Ctrl arrives as 3, so test with & and not ==. */
enum retro_mod { RETROKMOD_NONE = 0, RETROKMOD_SHIFT = 1, RETROKMOD_CTRL = 2, RETROKMOD_ALT = 4 };

struct retro_variable {
  const char* key;
  const char* value;
};

struct retro_input_descriptor {
  unsigned port, device, index, id;
  const char* description;
};

/* keycode is a RETROK_* value, character the UTF-32 text typed or 0 for none, and key_modifiers a
   set of RETROKMOD_* bits. */
typedef void (*retro_keyboard_event_t)(bool down, unsigned keycode, uint32_t character, uint16_t key_modifiers);
struct retro_keyboard_callback {
  retro_keyboard_event_t callback;
};

typedef void (*retro_log_printf_t)(enum retro_log_level level, const char* fmt, ...);
struct retro_log_callback {
  retro_log_printf_t log;
};

struct retro_system_info {
  const char* library_name;
  const char* library_version;
  const char* valid_extensions; /* "txt|dat" */
  /* When true the front-end gives a path and need not load the contents, so retro_game_info's data
     may be NULL. */
  bool need_fullpath;
  bool block_extract;
};

struct retro_game_geometry {
  /* The base size is the usual picture; the max size bounds the frames the core may send later. */
  unsigned base_width, base_height, max_width, max_height;
  float aspect_ratio; /* 0: width / height */
};

struct retro_system_timing {
  /* Together they set the sound due per retro_run: 48000 Hz at 60 fps is 800 frames. */
  double fps, sample_rate;
};

struct retro_system_av_info {
  struct retro_game_geometry geometry;
  struct retro_system_timing timing;
};

struct retro_game_info {
  const char* path;
  const void* data;
  size_t size;
  const char* meta;
};

/* False means that the front-end does not know or refuses the command, so the result needs a test
   before data is used. */
typedef bool (*retro_environment_t)(unsigned cmd, void* data);
/* pitch is the bytes from one row to the next, not pixels: a packed row of 640 XRGB8888 pixels has
   2560. */
typedef void (*retro_video_refresh_t)(const void* data, unsigned width, unsigned height, size_t pitch);
typedef void (*retro_audio_sample_t)(int16_t left, int16_t right);
/* A frame is one left and one right sample, interleaved, so 800 frames read 1600 values from data;
   the result is the number of frames taken. */
typedef size_t (*retro_audio_sample_batch_t)(const int16_t* data, size_t frames);
/* To be called before retro_input_state_t in each retro_run, so that the states read are fresh. */
typedef void (*retro_input_poll_t)(void);
typedef int16_t (*retro_input_state_t)(unsigned port, unsigned device, unsigned index, unsigned id);

/* The entry points, in the order a front-end usually calls them; the
   core's only visible names. */
#if defined(__GNUC__)
#define RETRO_API __attribute__((visibility("default")))
#else
#define RETRO_API
#endif
/* Comes before retro_init, so the core may be handed this callback while nothing else is set up. */
RETRO_API void retro_set_environment(retro_environment_t);
RETRO_API void retro_set_video_refresh(retro_video_refresh_t);
RETRO_API void retro_set_audio_sample(retro_audio_sample_t);
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t);
RETRO_API void retro_set_input_poll(retro_input_poll_t);
RETRO_API void retro_set_input_state(retro_input_state_t);
RETRO_API void retro_init(void);
RETRO_API void retro_deinit(void);
RETRO_API unsigned retro_api_version(void);
RETRO_API void retro_get_system_info(struct retro_system_info* info);
RETRO_API void retro_get_system_av_info(struct retro_system_av_info* info);
RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device);
RETRO_API void retro_reset(void);
/* Runs the core for one video frame, then returns to the front-end, which sets the pace. */
RETRO_API void retro_run(void);
/* Asked before retro_serialize, so that the front-end can provide a buffer of this size. */
RETRO_API size_t retro_serialize_size(void);
RETRO_API bool retro_serialize(void* data, size_t size);
RETRO_API bool retro_unserialize(const void* data, size_t size);
RETRO_API void retro_cheat_reset(void);
RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char* code);
/* game may be NULL when the core has announced SET_SUPPORT_NO_GAME; false tells the front-end that
   loading failed. */
RETRO_API bool retro_load_game(const struct retro_game_info* game);
RETRO_API bool retro_load_game_special(unsigned game_type, const struct retro_game_info* info, size_t num_info);
RETRO_API void retro_unload_game(void);
RETRO_API unsigned retro_get_region(void);
RETRO_API void* retro_get_memory_data(unsigned id);
RETRO_API size_t retro_get_memory_size(unsigned id);

#ifdef __cplusplus
}
#endif

#endif
