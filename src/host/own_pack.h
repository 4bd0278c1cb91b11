// --pictures: a pack made in memory from the player's images by the picture
// module, then served as the built-in one is.
#pragma once

#include <string>
#include <vector>

#include "host/pack_cache.h"

namespace torva {

// Where packs made before are kept (the host's cache), asked through this
// so that the loader needs nothing of the host's but its headers.
class PackKeeper {
 public:
  virtual ~PackKeeper() = default;
  // The kept files of the pack of these images made by maker (a file);
  // else false, with *key what keep takes.
  virtual bool find(const std::vector<std::string>& images, const std::string& maker, std::string* key,
                    std::vector<frontend::CachedFile>* files) = 0;
  virtual void keep(const std::string& key, const std::vector<frontend::CachedFile>& files) = 0;
};

// false with one line in *why: an image that cannot be used, or the module
// that cannot be loaded.
bool make_own_pack(const std::vector<std::string>& images, PackKeeper* keeper, std::string* why);

}  // namespace torva
