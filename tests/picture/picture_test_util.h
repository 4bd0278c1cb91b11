// A scratch data directory for the loaders, and the bytes of their files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace picture_test {

using Bytes = std::vector<uint8_t>;

// A fresh directory under /tmp, removed with everything in it at the end.
// Makes it the game's data directory (with its trailing separator) and turns
// the built-in pack off.
class DataDir {
 public:
  DataDir();
  ~DataDir();
  DataDir(const DataDir&) = delete;
  DataDir& operator=(const DataDir&) = delete;
  const std::string& path() const { return path_; }  // with the trailing "/"
  void write(const std::string& name, const Bytes& bytes) const;

 private:
  std::string path_;
};

Bytes text_bytes(const std::string& s);
Bytes operator+(Bytes a, const Bytes& b);
// One rgb.dat entry: an 8-byte NUL-padded name field and 48 palette bytes,
// colour j being (base + j, base + j + 16, base + j + 32) & 0x7F.
Bytes list_entry(const std::string& name, int base);
// A picture header in the three-digit form.
Bytes header(int left, int top, int right, int bottom);

}  // namespace picture_test
