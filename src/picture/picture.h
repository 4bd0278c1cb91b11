// The picture list, picture files and the palette reveal.
#pragma once

namespace torva {

// The loaders end the program (data_file_unreadable) when a file cannot be
// read; the palette steps always return.
void load_picture_list();
void load_picture();

void palette_dim();
void palette_step_up();
void palette_step_down();
void palette_full();

}  // namespace torva
