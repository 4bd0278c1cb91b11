// The byte-level reading of rgb.dat and of picture files, shared by the
// game's loaders and by torva-pack's check, so both read a pack alike.
#pragma once

#include <cstdint>
#include <cstdio>

namespace torva {

// A picture name is only ever opened inside the data directory: no path
// separator, not "..", not empty.
bool picture_name_allowed(const char* name);

// One name field of rgb.dat: a text line of at most 8 bytes, a line feed
// read ending it and belonging to it. The name (the field up to its first
// NUL) goes to slot, which has room for 9 bytes. Returns the bytes read; 0
// (end of file) leaves slot as it was.
int read_name_field(std::FILE* f, char* slot);

// The "%3d,%3d,%3d,%3d" header of a picture file; false when it cannot be
// read as one.
bool read_picture_header(std::FILE* f, int* left, int* top, int* right, int* bottom);

// The pixel data of the rectangle into the planes (blue, red, green,
// intensity; 80 bytes a line), four bytes per byte column. Bytes that would
// fall outside the screen are read and dropped; the end of the file ends
// the data. Returns the number of complete four-byte groups read.
long read_picture_planes(std::FILE* f, int left, int top, int right, int bottom, uint8_t* const planes[4]);

// The number of four-byte groups the rectangle's pixel data holds.
long picture_groups(int left, int top, int right, int bottom);

}  // namespace torva
