// --pictures: the packs made from the player's images kept in
// $XDG_CACHE_HOME/torva/packs (~/.cache/torva/packs), so that the next start
// with the same images takes the pack instead of making it again. Keyed by
// the images' paths and bytes and by the maker's own file; an entry is checked whole
// before use and served as any pack is (the game reads it as it would a
// stranger's folder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace frontend {

struct CachedFile {
  std::string name;
  std::string bytes;
};

// The key of a pack of these images made by the code in maker (a file:
// the picture module or the program): empty when an image cannot be read
// whole as a regular file (the maker then says what is wrong with it).
std::string pack_cache_key(const std::vector<std::string>& images, const std::string& maker);

// The files of the entry for key, when there is one that checks out whole.
bool pack_cache_find(const std::string& key, std::vector<CachedFile>* files);

// Keeps the pack under key, the least recently used entries past the
// bound removed. Quietly does nothing when it cannot: a cache is no promise.
void pack_cache_keep(const std::string& key, const std::vector<CachedFile>& files);

inline constexpr int PACK_CACHE_ENTRIES = 16;

// An entry's text: its first line, the key, the files, then a checksum of
// all before it, which sealed() appends.
inline constexpr char PACK_CACHE_MAGIC[] = "torva pack cache 1\n";
std::string pack_cache_sealed(const std::string& text);
std::string pack_cache_entry(const std::string& key, const std::vector<CachedFile>& files);
// The files of an entry's text for key; false for anything else (another
// key, a damaged or cut entry, lengths past its end).
bool parse_pack_cache_entry(const std::string& text, const std::string& key, std::vector<CachedFile>* files);

}  // namespace frontend
