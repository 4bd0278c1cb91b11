// --pictures: a pack made in memory from the player's images by the picture
// module, then served as the built-in one is.
#pragma once

#include <string>
#include <vector>

namespace torva {

// false with one line in *why: an image that cannot be used, or the module
// that cannot be loaded.
bool make_own_pack(const std::vector<std::string>& images, std::string* why);

}  // namespace torva
