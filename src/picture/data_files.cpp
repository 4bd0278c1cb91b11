#include "picture/data_files.h"

#include <sys/stat.h>

#include <cstring>

#include "flow/game_state.h"
#include "flow/main_flow.h"
#include "machine/textcodes.h"
#include "pc98/console.h"
#include "pc98/process.h"
#include "picture/picture_pack.h"

namespace torva {

bool builtin_pack_in_use = false;

namespace {

const PackFile* find_in_pack(const char* name) {
  for (std::size_t i = 0; i < PICTURE_PACK_COUNT; ++i)
    if (std::strcmp(PICTURE_PACK[i].name, name) == 0) return &PICTURE_PACK[i];
  return nullptr;
}

// The list file names pictures in its own directory and nothing else.
bool name_stays_inside(const char* name) {
  if (std::strchr(name, '/') != nullptr || std::strchr(name, '\\') != nullptr) return false;
  return std::strcmp(name, "..") != 0;
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void choose_picture_source(bool directory_given) {
  builtin_pack_in_use = !directory_given && !is_regular_file(gs.data_dir + "rgb.dat");
}

namespace {
std::string current_directory;
}  // namespace

void set_current_directory(const std::string& dir) { current_directory = dir; }

std::string data_path(const char* name) {
  // A directory given relative to the start-up directory is shown in full.
  std::string path = gs.data_dir + name;
  if (!path.empty() && path[0] != '/' && !current_directory.empty()) path = current_directory + "/" + path;
  return normal_path(path);
}

std::FILE* open_data_file(const char* name) {
  if (!name_stays_inside(name)) return nullptr;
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
  // The host's line in the language of the screen's.
  format = shown_text(format);
  con_printf(format, path.c_str());
  // The window may close at once: tell the person on the host's own stream.
  std::string line = machine::sjis_to_utf8(format);
  const std::size_t at = line.find("%s");
  // (tell_host keeps a name's control codes from the terminal.)
  if (at != std::string::npos) line.replace(at, 2, path);
  const std::size_t first = line.find_first_not_of(" \n");
  const std::size_t last = line.find_last_not_of(" \n");
  line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
  tell_host(line);
  beep();
  quit_game(1);
}

}  // namespace torva
