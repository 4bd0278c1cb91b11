// PNG files of composed frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace machine {

// Writes w x h XRGB8888 pixels as an 8-bit RGB PNG. On failure returns false
// and says why in *error.
bool write_png(const std::string& path, const uint32_t* pixels, int w, int h, std::string* error);

// Writes them to a file made new: stem.png, or stem-2.png, stem-3.png ...
// when that name is taken; never through an existing name or a symlink.
// *name is the file written.
bool write_new_png(const std::string& stem, const uint32_t* pixels, int w, int h, std::string* name,
                   std::string* error);

// Reads a PNG written by write_png (for golden comparisons).
bool read_png(const std::string& path, std::vector<uint32_t>& pixels, int* w, int* h, std::string* error);

}  // namespace machine
