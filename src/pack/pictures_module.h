// The door of the picture module (torva-pictures.so), which makes a pack
// from the player's images for --pictures. Only C types cross it, and no
// exception does: the program and the module may each have their own C++
// library.
#pragma once

#include <stddef.h>

extern "C" {

struct torva_pack_file {
  const char* name;
  const unsigned char* bytes;
  size_t size;
};

// A pack of count images (1..6) made in memory, rgb.dat first. Returns the
// pack to be given back to torva_pictures_free, its files in *files and
// *file_count; or null with one line in error (error_size bytes at most,
// ending in '\0') naming the image and what is wrong with it.
typedef void* (*torva_pictures_make_fn)(const char* const* images, size_t count, const torva_pack_file** files,
                                        size_t* file_count, char* error, size_t error_size);
typedef void (*torva_pictures_free_fn)(void* pack);

#define TORVA_PICTURES_MAKE "torva_pictures_make"
#define TORVA_PICTURES_FREE "torva_pictures_free"
}
