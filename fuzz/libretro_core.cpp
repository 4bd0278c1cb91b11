// The libretro core as a front-end drives it: frames, RetroPad buttons and
// stick, keyboard events of any key and character, reset, and save states,
// both its own (which must load again) and strangers' blobs, with or
// without a header that gets them past the first look.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/libretro/libretro_api.h"

namespace {

// What state() hands back to the core; the loop below changes it between frames, and each input
// starts with all of it at zero.
int16_t pad[16];
int16_t stick[2];
int16_t keys[RETROK_LAST];
// Null until the core registers its callback through environment(), hence the check before it is
// called.
retro_keyboard_event_t keyboard;

bool environment(unsigned cmd, void* data) {
  switch (cmd) {
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* v = static_cast<retro_variable*>(data);
      // Only torva_seed has a value, the fixed "1"; for other variables the null and false say
      // that none is set.
      v->value = std::strcmp(v->key, "torva_seed") == 0 ? "1" : nullptr;
      return v->value != nullptr;
    }
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      keyboard = static_cast<const retro_keyboard_callback*>(data)->callback;
      return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_VARIABLES:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS:
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
    case RETRO_ENVIRONMENT_SHUTDOWN:
      return true;
    default:
      return false;
  }
}

void video(const void*, unsigned, unsigned, size_t) {}
void sample(int16_t, int16_t) {}
// Claims every frame as taken, so the core has no remainder to send again.
size_t batch(const int16_t*, size_t n) { return n; }
void poll() {}
int16_t state(unsigned port, unsigned device, unsigned, unsigned id) {
  if (port != 0) return 0;
  if (device == RETRO_DEVICE_JOYPAD && id < 16) return pad[id];
  // The unnamed index is ignored, so the left and right sticks read alike; id 0 is X and 1 is Y.
  if (device == RETRO_DEVICE_ANALOG && id < 2) return stick[id];
  if (device == RETRO_DEVICE_KEYBOARD && id < RETROK_LAST) return keys[id];
  return 0;
}

// Reads the input a byte at a time; zeros once it is used up.
struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string bytes(size_t n) {
    // at never passes size, so the subtraction cannot wrap, and a request past the end gives a
    // shorter string.
    n = std::min(n, size - at);
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The static's initialiser runs once per process, before the first retro_init, as libretro wants
  // for the environment callback. Later inputs keep these callbacks.
  static bool once = [] {
    retro_set_environment(environment);
    retro_set_video_refresh(video);
    retro_set_audio_sample(sample);
    retro_set_audio_sample_batch(batch);
    retro_set_input_poll(poll);
    retro_set_input_state(state);
    return true;
  }();
  (void)once;
  std::memset(pad, 0, sizeof pad);
  std::memset(keys, 0, sizeof keys);
  stick[0] = stick[1] = 0;
  retro_init();
  if (!retro_load_game(nullptr)) abort();
  Reader in{data, size};
  std::vector<uint8_t> saved;
  int frames = 0;
  // The limit is tested between operations, so a last batch of 32 begun at 999 frames can reach
  // 1031.
  while (in.more() && frames < 1000) {
    switch (in.byte() % 8) {
      case 0: {
        const int n = 1 + in.byte() % 32;
        for (int i = 0; i < n; ++i) retro_run();
        frames += n;
        break;
      }
      case 1: {
        // One byte holds both button and position: 0x83 presses button 3, 0x03 lets it go.
        const uint8_t b = in.byte();
        pad[b % 16] = static_cast<int16_t>(b >> 7);
        break;
      }
      case 2: {
        const uint8_t axis = in.byte();
        stick[axis & 1] = static_cast<int16_t>(in.byte() << 8 | in.byte());
        break;
      }
      case 3: {
        const unsigned key = in.byte() | (in.byte() & 1) << 8;
        const uint8_t flags = in.byte();
        // A key number at or past RETROK_LAST has no place in keys, but the callback below still
        // gets it.
        if (key < RETROK_LAST) keys[key] = flags & 1;
        if (keyboard != nullptr) keyboard(flags & 1, key, in.byte(), flags >> 1);
        break;
      }
      case 4: {
        const size_t n = retro_serialize_size();
        // The buffer may be up to three bytes longer than the core asked for, and the 0xAA filling
        // makes any byte left unwritten differ from zero.
        saved.assign(n + in.byte() % 4, 0xAA);
        // An empty saved means there is no state to load, so case 5 passes over a failed save.
        if (n == 0 || !retro_serialize(saved.data(), saved.size())) saved.clear();
        break;
      }
      case 5:
        // A state of our own always loads again.
        if (!saved.empty() && !retro_unserialize(saved.data(), saved.size())) abort();
        break;
      case 6: {
        std::string blob;
        if (in.byte() & 1) {
          char head[64];
          std::snprintf(head, sizeof head, "TORVA-LIBRETRO-STATE 1 %d %d\nseed %d\n", 1 + in.byte() * 8,
                        in.byte() % 64, in.byte());
          blob = head;
        }
        // At most 255 * 4 = 1020 bytes, fewer when the input runs out.
        blob += in.bytes(in.byte() * 4u);
        // The result is not looked at: a refusal is a valid answer, and the following operations
        // run on whatever state the core is left in.
        retro_unserialize(blob.data(), blob.size());
        break;
      }
      case 7:
        retro_reset();
        break;
    }
  }
  // Unloading comes before retro_deinit, so that the next input can begin again with retro_init.
  retro_unload_game();
  retro_deinit();
  return 0;
}
