/*
 * Prepares files for loader tests and builds their contents in memory. A directory object points
 * the game's data path at a fresh temporary directory for later loads, and its write method stores
 * byte vectors there. The free functions return such vectors, which the + operator joins into
 * whole files.
 */
#include "picture_test_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "picture/data_files.h"
#include "state/game_state.h"

namespace picture_test {

DataDir::DataDir() {
  char tmpl[] = "/tmp/tvXXXXXX";
  // mkdtemp replaces the X's in place, so the template has to be a writable array and holds the
  // real path only after this call.
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = std::string(tmpl) + "/";
  torva::gs.data_dir = path_;
  torva::builtin_pack_in_use = false;
}

DataDir::~DataDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ec);
}

void DataDir::write(const std::string& name, const Bytes& bytes) const {
  std::FILE* f = std::fopen((path_ + name).c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + name);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes list_entry(const std::string& name, int base) {
  Bytes e(8, 0);
  // A longer name is cut at 8 bytes, and one of exactly 8 has no NUL after it.
  for (size_t i = 0; i < name.size() && i < 8; ++i) e[i] = static_cast<uint8_t>(name[i]);
  // With base 120, colour 0 is (120, 8, 24), because 136 and 152 wrap at 128.
  for (int j = 0; j < 16; ++j)
    for (int k = 0; k < 3; ++k) e.push_back(static_cast<uint8_t>((base + j + 16 * k) & 0x7F));
  return e;
}

Bytes header(int left, int top, int right, int bottom) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03d,%03d,%03d,%03d", left, top, right, bottom);
  return text_bytes(buf);
}

}  // namespace picture_test
