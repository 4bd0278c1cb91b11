/* A small libretro front-end of our own for the tests: it opens a core
   with dlopen, calls its entry points as a front-end does, and carries out
   the commands of its command line.

     retro_driver CORE [--option KEY=VALUE]... [--content PATH] COMMAND...

   Commands:
     frames N          N calls of retro_run
     dump FILE         the last frame, as raw RGB (640 x 400 x 3 bytes)
     save SLOT         a save state into slot 0..7
     load SLOT         that state loaded (a refusal is said, status 1)
     load-bytes FILE   a state from a file (refusals said, not fatal)
     write-state SLOT FILE
     key down|up RETROK CHAR   a keyboard event (and the key held or not)
     pad ID 0|1        RetroPad button ID of port 0 held or not
     sounds            from now on, "sound FRAME" for each frame with sound
     reset | unload | reload   retro_reset; retro_unload_game; load again
     random SEED N     N random steps: frames, pad presses, saves and loads
   It prints "frames F ticks-state SIZE" at the end, and "shutdown" when the
   core asked to stop. */
#include <dlfcn.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "frontend/libretro/libretro_api.h"

/* Bounds option_keys and option_values. main checks the count before it stores an option, so a
   seventeenth one ends the run. */
#define MAX_OPTIONS 16
/* Slot numbers on the command line are taken modulo this, so "save 9" writes slot 1. */
#define SLOTS 8

/* The core's entry points, each field named as its symbol without the "retro_" prefix. open_core
   fills them all or ends the program, so later code calls them without a check. */
static struct {
  void (*set_environment)(retro_environment_t);
  void (*set_video_refresh)(retro_video_refresh_t);
  void (*set_audio_sample)(retro_audio_sample_t);
  void (*set_audio_sample_batch)(retro_audio_sample_batch_t);
  void (*set_input_poll)(retro_input_poll_t);
  void (*set_input_state)(retro_input_state_t);
  void (*init)(void);
  void (*deinit)(void);
  unsigned (*api_version)(void);
  void (*get_system_info)(struct retro_system_info*);
  void (*get_system_av_info)(struct retro_system_av_info*);
  void (*set_controller_port_device)(unsigned, unsigned);
  void (*reset)(void);
  void (*run)(void);
  size_t (*serialize_size)(void);
  bool (*serialize)(void*, size_t);
  bool (*unserialize)(const void*, size_t);
  void (*cheat_reset)(void);
  void (*cheat_set)(unsigned, bool, const char*);
  bool (*load_game)(const struct retro_game_info*);
  bool (*load_game_special)(unsigned, const struct retro_game_info*, size_t);
  void (*unload_game)(void);
  unsigned (*get_region)(void);
  void* (*get_memory_data)(unsigned);
  size_t (*get_memory_size)(unsigned);
} core;

/* Keys and values are parallel arrays of pointers into argv, whose strings main cuts at the '='.
   They are not copies and must not be freed. */
static const char* option_keys[MAX_OPTIONS];
static const char* option_values[MAX_OPTIONS];
static int option_count;
/* Set by the "option" command and cleared once the core has asked, so each change is announced one
   time. */
static bool options_changed;
static retro_keyboard_event_t keyboard;
/* -1 until the core chooses a format. No value of the enum is negative, so the checks against
   XRGB8888 fail until then. */
static int pixel_format = -1;
static bool shutdown_asked;
static bool no_game_supported;
static uint64_t quirks;
/* The last picture received, one XRGB8888 word for each pixel. A duplicate frame leaves it as it
   was, so a dump then shows the picture still on screen. */
static uint32_t frame[400][640];
/* Never set back to false: the first retro_run must bring a picture, and later ones may repeat it. */
static bool have_frame;
static unsigned long frames_run;
static bool report_sounds;
static bool sound_this_frame;
static size_t audio_frames_this_frame;
/* Indexed by RetroPad button id, 0 to 15. */
static int16_t pad_state[16];
static int16_t key_state[RETROK_LAST];
/* The whole state of next_random. The "random" command replaces it with its seed. */
static unsigned long long rng_state = 1;

/* Does not return, and callers rely on that. Status 2 keeps a broken expectation apart from status
   1, a state refused by "load". */
static void die(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fprintf(stderr, "retro_driver: ");
  vfprintf(stderr, fmt, ap);
  fprintf(stderr, "\n");
  va_end(ap);
  exit(2);
}

/* Adds no newline of its own, unlike die, so the line end has to be part of the core's message. */
static void core_log(enum retro_log_level level, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  fprintf(stderr, "[core %d] ", (int)level);
  vfprintf(stderr, fmt, ap);
  va_end(ap);
}

/* Answers the core's requests; cmd decides what type data points to. What it records here is
   checked later by video, load_content and main. A request it does not know gets false, which
   tells the core it is not supported. */
static bool environment(unsigned cmd, void* data) {
  switch (cmd) {
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME: no_game_supported = *(const bool*)data; return true;
    case RETRO_ENVIRONMENT_SET_VARIABLES: {
      const struct retro_variable* v = data;
      /* The list ends at an entry with a null key. Each value has the form "Description;
         first|second", so one without a semicolon is malformed. */
      for (; v->key != NULL; ++v)
        if (strchr(v->value, ';') == NULL) die("option %s has no description", v->key);
      return true;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      struct retro_variable* v = data;
      /* Cleared first, so an option missing from the command line gives the core NULL and false.
         The loop has no break: if a key was given twice, the later value wins. */
      v->value = NULL;
      for (int i = 0; i < option_count; ++i)
        if (strcmp(option_keys[i], v->key) == 0) v->value = option_values[i];
      return v->value != NULL;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
      *(bool*)data = options_changed;
      /* Cleared after it is reported, or the core would be told of the same change on each later
         query. */
      options_changed = false;
      return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE: ((struct retro_log_callback*)data)->log = core_log; return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: pixel_format = *(const enum retro_pixel_format*)data; return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      keyboard = ((const struct retro_keyboard_callback*)data)->callback;
      return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS: return true;
    case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS: quirks = *(uint64_t*)data; return true;
    case RETRO_ENVIRONMENT_SET_GEOMETRY: return true;
    case RETRO_ENVIRONMENT_SHUTDOWN: shutdown_asked = true; return true;
    default: return false;
  }
}

/* Called by the core from inside retro_run. The size check matters because the copy below fills
   exactly 400 rows of 640 pixels. */
static void video(const void* data, unsigned width, unsigned height, size_t pitch) {
  if (data == NULL) return; /* a duplicate frame */
  if (width != 640 || height != 400) die("frame of %ux%u", width, height);
  if (pixel_format != RETRO_PIXEL_FORMAT_XRGB8888) die("frame before the pixel format");
  /* Copied row by row because pitch, the bytes from one row to the next, may be larger than the
     2560 bytes of visible pixels. */
  for (unsigned y = 0; y < height; ++y) memcpy(frame[y], (const char*)data + y * pitch, sizeof frame[y]);
  have_frame = true;
}

static void audio_sample(int16_t l, int16_t r) {
  (void)l;
  (void)r;
  die("single samples: the core should send batches");
}

/* n counts stereo frames, so there are 2 * n values to look at. Returning n tells the core that
   all were taken. */
static size_t audio_batch(const int16_t* data, size_t n) {
  for (size_t i = 0; i < 2 * n; ++i)
    if (data[i] != 0) sound_this_frame = true;
  /* Added up rather than stored, so a core may split one video frame's sound over several batches. */
  audio_frames_this_frame += n;
  return n;
}

/* Nothing to gather: pad_state and key_state are changed by commands between calls of retro_run. */
static void input_poll(void) {}

/* Only port 0 has devices. Another port or device, or an id outside the arrays, reads as 0, not
   held. */
static int16_t input_state(unsigned port, unsigned device, unsigned index, unsigned id) {
  (void)index;
  if (port == 0 && device == RETRO_DEVICE_KEYBOARD && id < RETROK_LAST) return key_state[id];
  if (port != 0 || device != RETRO_DEVICE_JOYPAD || id >= 16) return 0;
  return pad_state[id];
}

static void* symbol(void* lib, const char* name) {
  void* p = dlsym(lib, name);
  if (p == NULL) die("the core has no %s", name);
  return p;
}

static void open_core(const char* path) {
  /* RTLD_NOW resolves all the core's symbols here, so one that cannot be resolved fails at once
     and not in the middle of a run. The handle is not kept, and the core stays loaded until the
     process ends. */
  void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) die("%s", dlerror());
/* Stores through a void** because ISO C defines no conversion from the void* of dlsym to a
   function pointer. This is the form POSIX shows for it. */
#define TAKE(field, name) *(void**)&core.field = symbol(lib, name)
  TAKE(set_environment, "retro_set_environment");
  TAKE(set_video_refresh, "retro_set_video_refresh");
  TAKE(set_audio_sample, "retro_set_audio_sample");
  TAKE(set_audio_sample_batch, "retro_set_audio_sample_batch");
  TAKE(set_input_poll, "retro_set_input_poll");
  TAKE(set_input_state, "retro_set_input_state");
  TAKE(init, "retro_init");
  TAKE(deinit, "retro_deinit");
  TAKE(api_version, "retro_api_version");
  TAKE(get_system_info, "retro_get_system_info");
  TAKE(get_system_av_info, "retro_get_system_av_info");
  TAKE(set_controller_port_device, "retro_set_controller_port_device");
  TAKE(reset, "retro_reset");
  TAKE(run, "retro_run");
  TAKE(serialize_size, "retro_serialize_size");
  TAKE(serialize, "retro_serialize");
  TAKE(unserialize, "retro_unserialize");
  TAKE(cheat_reset, "retro_cheat_reset");
  TAKE(cheat_set, "retro_cheat_set");
  TAKE(load_game, "retro_load_game");
  TAKE(load_game_special, "retro_load_game_special");
  TAKE(unload_game, "retro_unload_game");
  TAKE(get_region, "retro_get_region");
  TAKE(get_memory_data, "retro_get_memory_data");
  TAKE(get_memory_size, "retro_get_memory_size");
#undef TAKE
}

static const char* content_path;

/* Used at the start and again by "reload". The core must have set its pixel format, quirks and
   keyboard callback by the time load_game returns. Nothing resets these between loads, so on a
   reload the values of the first load satisfy the checks. */
static void load_content(void) {
  struct retro_game_info info = {content_path, NULL, 0, NULL};
  /* Without --content the core gets a null pointer and must start with no game. Otherwise it gets
     the path alone, with no data and size 0. */
  if (!core.load_game(content_path != NULL ? &info : NULL)) die("the core refused the content");
  if (pixel_format != RETRO_PIXEL_FORMAT_XRGB8888) die("no XRGB8888");
  if ((quirks & RETRO_SERIALIZATION_QUIRK_CORE_VARIABLE_SIZE) == 0) die("no variable size quirk");
  if (keyboard == NULL) die("no keyboard callback");
}

static void run_frames(unsigned long n) {
  for (unsigned long i = 0; i < n; ++i) {
    /* Both sound variables belong to one frame, so they start afresh before the core's callbacks
       fill them. */
    sound_this_frame = false;
    audio_frames_this_frame = 0;
    core.run();
    /* Counted before the checks, so messages and "sound" lines number frames from 1. The count
       runs on over all commands, reloads included. */
    ++frames_run;
    if (!have_frame) die("frame %lu: no picture", frames_run);
    /* 48000 samples a second at 60 frames a second make exactly 800 stereo frames each time,
       silent or not. */
    if (audio_frames_this_frame != 800) die("frame %lu: %zu audio frames", frames_run, audio_frames_this_frame);
    if (report_sounds && sound_this_frame) printf("sound %lu\n", frames_run);
  }
}

static unsigned char* slots[SLOTS];
static size_t slot_sizes[SLOTS];

static void save(int slot) {
  /* Asked anew at each save, since the core declares that the size of its states varies. */
  size_t size = core.serialize_size();
  if (size == 0) die("no state to save");
  free(slots[slot]);
  slots[slot] = malloc(size + 64); /* more room than asked, as front-ends give */
  if (slots[slot] == NULL) die("out of memory");
  if (!core.serialize(slots[slot], size + 64)) die("serialize failed");
  /* The size with the 64 spare bytes is kept, so load and write-state pass them on and the core
     must accept a state with a tail. */
  slot_sizes[slot] = size + 64;
}

/* Returns false when the core refuses the state, which the caller judges. An empty slot is a
   mistake in the command line and ends the run. */
static bool load(int slot) {
  if (slots[slot] == NULL) die("slot %d is empty", slot);
  return core.unserialize(slots[slot], slot_sizes[slot]);
}

/* A key goes down or up: held in the input state, and told to the callback. */
static void key(bool down, unsigned code, uint32_t character) {
  /* Only codes inside the array are held. A larger one still reaches the callback below, which is
     always told that no modifiers are down. */
  if (code < RETROK_LAST) key_state[code] = down;
  if (keyboard != NULL) keyboard(down, code, character, 0);
}

/* A linear congruential generator modulo 2^64, so one seed gives the same steps on each run. The
   low bits of such a generator repeat after short periods, so only the top 31 are returned. */
static unsigned long long next_random(void) {
  rng_state = rng_state * 6364136223846793005ULL + 1442695040888963407ULL;
  return rng_state >> 33;
}

static void random_steps(unsigned long n) {
  static const unsigned buttons[] = {RETRO_DEVICE_ID_JOYPAD_UP,    RETRO_DEVICE_ID_JOYPAD_DOWN,
                                     RETRO_DEVICE_ID_JOYPAD_LEFT,  RETRO_DEVICE_ID_JOYPAD_RIGHT,
                                     RETRO_DEVICE_ID_JOYPAD_A,     RETRO_DEVICE_ID_JOYPAD_B,
                                     RETRO_DEVICE_ID_JOYPAD_X,     RETRO_DEVICE_ID_JOYPAD_Y};
  /* Stops early once the core has asked to shut down; run_frames itself does not look at that. */
  for (unsigned long i = 0; i < n && !shutdown_asked; ++i) {
    /* One draw out of 100 picks the step: 0 to 49 run frames, 50 to 79 press a button, 80 to 84
       press Return, 85 to 92 save, 93 to 99 load. A load before the first save does nothing. */
    unsigned long long r = next_random() % 100;
    if (r < 50) {
      run_frames(1 + next_random() % 20);
    } else if (r < 80) {
      unsigned b = buttons[next_random() % (sizeof buttons / sizeof buttons[0])];
      /* Held for one to three frames and then released, so no button stays down into the next
         step. */
      pad_state[b] = 1;
      run_frames(1 + next_random() % 3);
      pad_state[b] = 0;
    } else if (r < 85 && keyboard != NULL) {
      key(true, RETROK_RETURN, 13);
      run_frames(1);
      key(false, RETROK_RETURN, 0);
    } else if (r < 93) {
      save((int)(next_random() % 2));
    } else if (slots[0] != NULL || slots[1] != NULL) {
      /* Slot 0 is preferred; slot 1 is loaded only as long as slot 0 is empty. */
      int s = slots[0] != NULL ? 0 : 1;
      if (!load(s)) die("a state of our own refused");
    }
  }
}

static void write_file(const char* path, const void* data, size_t size);

/* The last frame as raw RGB, as ImageMagick's rgb: reads it. */
static void dump(const char* path) {
  /* Static because its 768000 bytes are a lot for the stack. */
  static unsigned char rgb[400][640][3];
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      /* The top byte of each word is unused. 0x00FF1100 becomes the bytes FF 11 00. */
      rgb[y][x][0] = (unsigned char)(frame[y][x] >> 16);
      rgb[y][x][1] = (unsigned char)(frame[y][x] >> 8);
      rgb[y][x][2] = (unsigned char)frame[y][x];
    }
  write_file(path, rgb, sizeof rgb);
}

static void write_file(const char* path, const void* data, size_t size) {
  FILE* f = fopen(path, "wb");
  /* fclose is checked as well, since buffered bytes may fail to reach the disk only then. */
  if (f == NULL || fwrite(data, 1, size, f) != size || fclose(f) != 0) die("cannot write %s", path);
}

static void load_bytes(const char* path) {
  FILE* f = fopen(path, "rb");
  if (f == NULL) die("cannot read %s", path);
  /* Holds 4 MiB; a longer file is read up to there. */
  static unsigned char buf[4 << 20];
  size_t n = fread(buf, 1, sizeof buf, f);
  fclose(f);
  /* A refusal is only printed and leaves the exit status alone, so tests can feed damaged states
     on purpose. */
  printf("load-bytes %s: %s\n", path, core.unserialize(buf, n) ? "loaded" : "refused");
}

int main(int argc, char** argv) {
  if (argc < 2) die("usage: retro_driver CORE [--option K=V]... [--content PATH] COMMAND...");
  open_core(argv[1]);
  int i = 2;
  /* Options come first. The first word that is not one ends this loop, and i stays on it for the
     command loop below. */
  for (; i < argc; ++i) {
    if (strcmp(argv[i], "--option") == 0 && i + 1 < argc) {
      char* kv = argv[++i];
      /* Splits at the first '=', so a value may contain more of them: "k=a=b" gives key k and
         value "a=b". */
      char* eq = strchr(kv, '=');
      if (eq == NULL || option_count == MAX_OPTIONS) die("bad --option %s", kv);
      *eq = '\0';
      option_keys[option_count] = kv;
      option_values[option_count++] = eq + 1;
    } else if (strcmp(argv[i], "--content") == 0 && i + 1 < argc) {
      content_path = argv[++i];
    } else {
      break;
    }
  }

  if (core.api_version() != RETRO_API_VERSION) die("API version %u", core.api_version());
  /* The callbacks go in before init, as libretro asks, because the core may already use the
     environment there. */
  core.set_environment(environment);
  core.set_video_refresh(video);
  core.set_audio_sample(audio_sample);
  core.set_audio_sample_batch(audio_batch);
  core.set_input_poll(input_poll);
  core.set_input_state(input_state);
  core.init();
  struct retro_system_info sys;
  core.get_system_info(&sys);
  if (sys.library_name == NULL || sys.valid_extensions == NULL) die("no system info");
  /* The core must have announced this by now, since load_content may pass it no game at all. */
  if (!no_game_supported) die("no SET_SUPPORT_NO_GAME");
  load_content();
  struct retro_system_av_info av;
  core.get_system_av_info(&av);
  if (av.geometry.base_width != 640 || av.geometry.base_height != 400 || av.timing.fps != 60.0 ||
      av.timing.sample_rate != 48000.0)
    die("unexpected geometry or timing");
  printf("aspect %.4f\n", av.geometry.aspect_ratio);
  core.set_controller_port_device(0, RETRO_DEVICE_JOYPAD);
  core.cheat_reset();
  /* The cheat calls need only return. The lines after them require that the core offers no memory
     and takes no special content. */
  core.cheat_set(0, false, "");
  if (core.get_region() != RETRO_REGION_NTSC) die("region");
  if (core.get_memory_data(0) != NULL || core.get_memory_size(0) != 0) die("memory");
  if (core.load_game_special(0, NULL, 0)) die("special content taken");

  int status = 0;
  for (; i < argc; ++i) {
    const char* c = argv[i];
    /* NULL when the command is the last word. A command that needs an argument then matches no
       branch and ends in the "what is" message. */
    const char* a = i + 1 < argc ? argv[i + 1] : NULL;
    if (strcmp(c, "frames") == 0 && a != NULL) {
      run_frames(strtoul(a, NULL, 10));
      ++i;
    } else if (strcmp(c, "dump") == 0 && a != NULL) {
      dump(a);
      ++i;
    } else if (strcmp(c, "save") == 0 && a != NULL) {
      save(atoi(a) % SLOTS);
      ++i;
    } else if (strcmp(c, "load") == 0 && a != NULL) {
      if (!load(atoi(a) % SLOTS)) {
        printf("load %s refused\n", a);
        status = 1;
      }
      ++i;
    } else if (strcmp(c, "write-state") == 0 && a != NULL && i + 2 < argc) {
      int s = atoi(a) % SLOTS;
      if (slots[s] == NULL) die("slot %d is empty", s);
      write_file(argv[i + 2], slots[s], slot_sizes[s]);
      i += 2;
    } else if (strcmp(c, "load-bytes") == 0 && a != NULL) {
      load_bytes(a);
      ++i;
    } else if (strcmp(c, "key") == 0 && i + 3 < argc) {
      if (keyboard == NULL) die("no keyboard");
      /* Any word but "down" releases the key. */
      key(strcmp(argv[i + 1], "down") == 0, (unsigned)atoi(argv[i + 2]), (uint32_t)atoi(argv[i + 3]));
      i += 3;
    } else if (strcmp(c, "pad") == 0 && i + 2 < argc) {
      /* The mask keeps the index within the 16 entries. The value stays set over later frames
         until another "pad" command changes it. */
      pad_state[atoi(argv[i + 1]) & 15] = (int16_t)atoi(argv[i + 2]);
      i += 2;
    } else if (strcmp(c, "sounds") == 0) {
      report_sounds = true;
    } else if (strcmp(c, "option") == 0 && a != NULL) {
      /* KEY=VALUE of an option given before: changed while running */
      char* eq = strchr(argv[i + 1], '=');
      if (eq == NULL) die("bad option %s", a);
      *eq = '\0';
      /* Only options given with --option before can change; another key matches none of them. The
         new value points into argv too. */
      for (int k = 0; k < option_count; ++k)
        if (strcmp(option_keys[k], argv[i + 1]) == 0) option_values[k] = eq + 1;
      options_changed = true;
      ++i;
    } else if (strcmp(c, "aspect") == 0) {
      /* Asked again because the core may answer differently after an option changed. */
      core.get_system_av_info(&av);
      printf("aspect %.4f\n", av.geometry.aspect_ratio);
    } else if (strcmp(c, "reset") == 0) {
      core.reset();
    } else if (strcmp(c, "unload") == 0) {
      core.unload_game();
    } else if (strcmp(c, "reload") == 0) {
      load_content();
    } else if (strcmp(c, "random") == 0 && i + 2 < argc) {
      /* Seeding here makes each "random" command repeatable, whatever ran before it. */
      rng_state = strtoull(argv[i + 1], NULL, 10);
      random_steps(strtoul(argv[i + 2], NULL, 10));
      i += 2;
    } else {
      die("what is %s?", c);
    }
  }
  /* Printed before the game is unloaded, as the size describes the running machine's state. */
  printf("frames %lu state %zu\n", frames_run, core.serialize_size());
  if (shutdown_asked) printf("shutdown\n");
  core.unload_game();
  core.deinit();
  /* Slots never saved to are NULL, which free ignores. */
  for (int s = 0; s < SLOTS; ++s) free(slots[s]);
  return status;
}
