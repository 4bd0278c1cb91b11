// Stand-ins until the pictures arrive.
#include "picture/picture.h"

namespace torva {

void load_picture_list() {}
void load_picture() {}
void palette_dim() {}
void palette_step_up() {}
void palette_step_down() {}
void palette_full() {}

}  // namespace torva
