#include "picture/data_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "flow/game_state.h"
#include "flow/main_flow.h"
#include "machine/textcodes.h"
#include "pc98/console.h"
#include "picture/picture_io.h"
#include "picture/picture_pack.h"

namespace torva {

bool builtin_pack_in_use = false;

namespace {

// A pack made at start-up (--pictures) takes the place of the built-in one.
const PackFile* memory_pack = nullptr;
std::size_t memory_pack_count = 0;

const PackFile* find_in_pack(const char* name) {
  const PackFile* files = memory_pack != nullptr ? memory_pack : PICTURE_PACK;
  const std::size_t count = memory_pack != nullptr ? memory_pack_count : PICTURE_PACK_COUNT;
  for (std::size_t i = 0; i < count; ++i)
    if (std::strcmp(files[i].name, name) == 0) return &files[i];
  return nullptr;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void use_picture_pack(const PackFile* files, std::size_t count) {
  memory_pack = files;
  memory_pack_count = count;
}

void choose_picture_source(bool directory_given) {
  builtin_pack_in_use =
      memory_pack != nullptr || (!directory_given && !is_regular_file(gs.data_dir + "rgb.dat"));
}

std::string data_path(const char* name) {
  // A directory given relative to the start-up directory is shown in full.
  std::string path = gs.data_dir + name;
  if (!path.empty() && path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) path = std::string(cwd) + "/" + path;
  }
  return path;
}

std::FILE* open_data_file(const char* name) {
  if (!picture_name_allowed(name)) return nullptr;
  if (builtin_pack_in_use) {
    const PackFile* f = find_in_pack(name);
    if (f == nullptr) return nullptr;
    return fmemopen(const_cast<unsigned char*>(f->data), f->size, "rb");
  }
  const std::string path = gs.data_dir + name;
  // A directory opens for reading too, but holds no data.
  if (!is_regular_file(path)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

void data_file_unreadable(const char* format, const std::string& path) {
  con_printf(format, path.c_str());
  // The window may close at once: tell the person on the host's own stream.
  std::string line = sjis_to_utf8(format);
  const std::size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, path);
  const std::size_t first = line.find_first_not_of(" \n");
  const std::size_t last = line.find_last_not_of(" \n");
  line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
  std::fprintf(stderr, "torva: %s\n", line.c_str());
  beep();
  quit_game(1);
}

std::string sjis_to_utf8(const std::string& sjis) {
  std::string out;
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(sjis[i]);
    if (machine::sjis_lead(b) && i + 1 < sjis.size()) {
      const uint16_t jis = machine::sjis_to_jis(b, static_cast<uint8_t>(sjis[++i]));
      const char32_t c = machine::jis_to_unicode(static_cast<uint8_t>(jis >> 8), static_cast<uint8_t>(jis));
      machine::append_utf8(out, c != 0 ? c : U'?');
    } else if (b >= 0xA1 && b <= 0xDF) {
      machine::append_utf8(out, 0xFF61 + (b - 0xA1));  // half-width katakana
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

}  // namespace torva
