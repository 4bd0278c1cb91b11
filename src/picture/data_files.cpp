#include "picture/data_files.h"

#include <cstring>

#include "machine/textcodes.h"
#include "pc98/console.h"
#include "pc98/files.h"
#include "pc98/process.h"
#include "picture/picture_io.h"
#include "picture/picture_pack.h"
#include "state/game_state.h"
#include "state/quit.h"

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

}  // namespace

void use_picture_pack(const PackFile* files, std::size_t count) {
  memory_pack = files;
  memory_pack_count = count;
}

void choose_picture_source(bool directory_given) {
  builtin_pack_in_use =
      memory_pack != nullptr || (!directory_given && !file_exists(gs.data_dir + "rgb.dat"));
}

namespace {
std::string current_directory;
}  // namespace

void set_current_directory(const std::string& dir) { current_directory = dir; }

std::string data_path(const char* name) {
  // A directory given relative to the start-up directory is shown in full.
  std::string dir = gs.data_dir;
  if ((dir.empty() || dir[0] != '/') && !current_directory.empty()) dir = current_directory + "/" + dir;
  // The name as written: one refused for its "/" or ".." shows why.
  dir = normal_path(dir);
  if (name[0] == '\0') return dir;
  return dir + (dir.back() == '/' ? "" : "/") + name;
}

std::FILE* open_data_file(const char* name) {
  if (!picture_name_allowed(name)) return nullptr;
  if (builtin_pack_in_use) {
    const PackFile* f = find_in_pack(name);
    if (f == nullptr) return nullptr;
    return open_pack_file(*f);
  }
  return open_file(gs.data_dir + name);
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
