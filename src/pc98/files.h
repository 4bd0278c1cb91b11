// The game's file reads, as DOS's file services give them to it. What stands
// behind them is the host's: its file system by default; a front-end with
// files of its own (the page's dropped files, a libretro core's content)
// installs a FileSource at start-up.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace torva {

struct FileSource {
  virtual ~FileSource() = default;
  // True when path names a file that can be read (not a directory).
  virtual bool is_file(const std::string& path) = 0;
  // The file opened for reading in binary mode; nullptr when it cannot be.
  virtual std::FILE* open(const std::string& path) = 0;
};

// From now on the reads go to source (not owned; null: the host's files).
void set_file_source(FileSource* source);

bool file_exists(const std::string& path);
std::FILE* open_file(const std::string& path);
// Bytes in memory (a pack's file) read as a file; nullptr when they cannot
// be. The bytes must outlive the FILE.
std::FILE* open_memory(const unsigned char* data, std::size_t size);
// A file of size bytes made as they are read: make(from, at, out, n)
// writes bytes [at, at + n), always within size. Nothing else is held, so
// a file read once takes no memory for the program's life.
using MakeBytes = void (*)(const void* from, std::size_t at, unsigned char* out, std::size_t n);
std::FILE* open_made(std::size_t size, MakeBytes make, const void* from);

}  // namespace torva
