// The picture list file (rgb.dat) and the palettes it gives, through every
// palette step of the reveal.
#include <cstddef>
#include <cstdint>

#include "fuzz_game.h"
#include "picture/data_files.h"
#include "picture/picture.h"
#include "state/game_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::TestMachine tm;
  fuzz::write_file("rgb.dat", data, size);
  torva::gs.data_dir = fuzz::scratch_dir();
  torva::choose_picture_source(true);
  test::exit_status_of([] {
    torva::load_picture_list();
    for (int stage = 0; stage < torva::PICTURE_SLOTS; ++stage) {
      torva::gs.stage = static_cast<int16_t>(stage);
      torva::palette_dim();
      for (int i = 0; i < 9; ++i) torva::palette_step_up();
      torva::palette_step_down();
      torva::palette_full();
    }
  });
  return 0;
}
