// The picture module's two functions: the pack made with the same code as
// torva-pack, held here until the program gives it back.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "pack/pictures_module.h"

// Turns image paths into finished pack files behind a C interface. The caller gets an opaque
// handle and a table of names and bytes that points into it, so the table may be read only until
// the handle is freed. Failure gives a null handle and a message.
#define TORVA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct Made {
  std::vector<torva::pack::PackFile> files;
  // Borrows pointers from files, short names even from inside its elements, so files must not
  // change once this is filled.
  std::vector<torva_pack_file> table;
};

void say(char* error, size_t size, const std::string& what) {
  // Cuts a long message to size - 1 bytes and a terminator.
  if (error != nullptr && size > 0) std::snprintf(error, size, "%s", what.c_str());
}

}  // namespace

TORVA_EXPORT void* torva_pictures_make(const char* const* images, size_t count, const torva_pack_file** files,
                                       size_t* file_count, char* error, size_t error_size) {
  try {
    std::vector<std::string> paths(images, images + count);
    torva::pack::Options options;
    options.measure = false;  // the game does not show the figures
    std::vector<torva::pack::Picture> pictures;
    std::string why;
    if (!torva::pack::make_pictures(paths, options, &pictures, &why)) {
      say(error, error_size, why);
      return nullptr;
    }
    auto* made = new Made;
    made->files = torva::pack::pack_files(pictures);
    for (const auto& f : made->files) made->table.push_back({f.name.c_str(), f.bytes.data(), f.bytes.size()});
    *files = made->table.data();
    *file_count = made->table.size();
    return made;
  } catch (const std::bad_alloc&) {
    say(error, error_size, "not enough memory for the pictures");
  } catch (const std::exception& e) {
    say(error, error_size, std::string("the pictures could not be made: ") + e.what());
  } catch (...) {
    say(error, error_size, "the pictures could not be made");
  }
  // On this path *files and *file_count may never have been set.
  return nullptr;
}

// A null handle is harmless here.
TORVA_EXPORT void torva_pictures_free(void* pack) { delete static_cast<Made*>(pack); }
