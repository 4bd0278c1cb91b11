// The picture list, picture files and the palette reveal.
#pragma once

namespace torva {

void load_picture_list();
void load_picture();

void palette_dim();
void palette_step_up();
void palette_step_down();
void palette_full();

}  // namespace torva
