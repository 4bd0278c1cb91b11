// An entry of the cache of made packs, as a stranger may have left it: any
// bytes after the entry's first line and key, sealed with a good checksum
// so that the lengths inside are what is tried. Whatever reads back is the
// entry its files would make, byte for byte, and under no other key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/pack_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string key(32, 'a');
  const std::string body(reinterpret_cast<const char*>(data), size);
  std::vector<frontend::CachedFile> files;
  const std::string sealed = frontend::pack_cache_sealed(frontend::PACK_CACHE_MAGIC + key + "\n" + body);
  if (frontend::parse_pack_cache_entry(sealed, key, &files) && frontend::pack_cache_entry(key, files) != sealed)
    __builtin_trap();
  if (frontend::parse_pack_cache_entry(sealed, std::string(32, 'b'), &files)) __builtin_trap();
  return 0;
}
