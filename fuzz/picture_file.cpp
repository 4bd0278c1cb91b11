// The picture file loader: header, rectangle and plane bytes, for each
// stage (the fourth fills the planes first).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_game.h"
#include "picture/data_files.h"
#include "picture/picture.h"
#include "state/game_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::TestMachine tm;
  fuzz::write_file("P.DAT", data, size);
  torva::gs.data_dir = fuzz::scratch_dir();
  torva::choose_picture_source(true);
  torva::gs.stage = static_cast<int16_t>(size % 4);
  std::strcpy(torva::gs.picture_names[torva::gs.stage], "P.DAT");
  test::exit_status_of([] { torva::load_picture(); });
  return 0;
}
