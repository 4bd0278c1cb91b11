// The picture module, opened at run time from torva-pictures.so: beside the
// program (the build directory) or in ../lib/torva from it (installed), so
// that only a run with --pictures loads the image libraries. Built with
// the module linked in (TORVA_PICTURES_LINKED), its functions are called
// directly.
#include <dlfcn.h>

#include <climits>

#include "host/module_open.h"
#include "host/own_pack.h"
#include "pack/pictures_module.h"
#include "picture/data_files.h"
#include "picture/picture_pack.h"

#ifdef TORVA_PICTURES_LINKED
extern "C" void* torva_pictures_make(const char* const*, size_t, const torva_pack_file**, size_t*, char*, size_t);
extern "C" void torva_pictures_free(void*);
#endif

namespace torva {

namespace {

constexpr const char* MODULE = "torva-pictures.so";

// The pack is the game's until the program ends.
struct OwnPack {
  void* pack = nullptr;
  torva_pictures_free_fn release = nullptr;
  std::vector<PackFile> table;
  std::vector<frontend::CachedFile> cached;  // or the files from the cache
  ~OwnPack() {
    if (pack != nullptr) release(pack);
  }
};
OwnPack own_pack;

#ifndef TORVA_PICTURES_LINKED
bool open_module(torva_pictures_make_fn* make, torva_pictures_free_fn* release, std::string* why) {
  std::string tried;
  void* module = frontend::open_our_module(MODULE, &tried);
  if (module != nullptr) {
    // Open until the program ends: the pack's memory is the module's.
    *make = reinterpret_cast<torva_pictures_make_fn>(dlsym(module, TORVA_PICTURES_MAKE));
    *release = reinterpret_cast<torva_pictures_free_fn>(dlsym(module, TORVA_PICTURES_FREE));
    if (*make != nullptr && *release != nullptr) return true;
    tried = std::string(MODULE) + " has no " + TORVA_PICTURES_MAKE;
  }
  *why = std::string("--pictures: the picture module ") + MODULE + " cannot be loaded (" + tried + ")";
  return false;
}
#endif

}  // namespace

bool make_own_pack(const std::vector<std::string>& images, PackKeeper* keeper, std::string* why) {
  torva_pictures_make_fn make = nullptr;
  torva_pictures_free_fn release = nullptr;
#ifdef TORVA_PICTURES_LINKED
  make = torva_pictures_make;
  release = torva_pictures_free;
#else
  if (!open_module(&make, &release, why)) return false;
#endif
  // The same images made by the same maker before: the kept pack, checked.
  Dl_info maker{};
  std::string key;
  if (dladdr(reinterpret_cast<void*>(make), &maker) != 0 && maker.dli_fname != nullptr &&
      keeper->find(images, maker.dli_fname, &key, &own_pack.cached)) {
    for (const auto& f : own_pack.cached)
      own_pack.table.push_back({f.name.c_str(), reinterpret_cast<const unsigned char*>(f.bytes.data()), f.bytes.size()});
    use_picture_pack(own_pack.table.data(), own_pack.table.size());
    return true;
  }
  std::vector<const char*> paths;
  for (const std::string& image : images) paths.push_back(image.c_str());
  const torva_pack_file* files = nullptr;
  size_t count = 0;
  char error[PATH_MAX + 256] = "";
  void* pack = make(paths.data(), paths.size(), &files, &count, error, sizeof error);
  if (pack == nullptr) {
    *why = error;
    return false;
  }
  own_pack.pack = pack;
  own_pack.release = release;
  std::vector<frontend::CachedFile> keep;
  for (size_t i = 0; i < count; ++i) {
    own_pack.table.push_back({files[i].name, files[i].bytes, files[i].size});
    keep.push_back({files[i].name, std::string(reinterpret_cast<const char*>(files[i].bytes), files[i].size)});
  }
  if (!key.empty()) keeper->keep(key, keep);
  use_picture_pack(own_pack.table.data(), own_pack.table.size());
  return true;
}

}  // namespace torva
