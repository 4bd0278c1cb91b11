// PNG files of composed frames.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace machine {

// Writes w x h XRGB8888 pixels as an 8-bit RGB PNG. On failure returns false
// and says why in *error.
bool write_png(const std::string& path, const uint32_t* pixels, int w, int h, std::string* error);

// Reads a PNG written by write_png (for golden comparisons).
bool read_png(const std::string& path, std::vector<uint32_t>& pixels, int* w, int* h, std::string* error);

}  // namespace machine
