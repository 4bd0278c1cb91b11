/*
 * Chooses the folder for screenshots and shortens paths for display. shot_folder stays in the
 * current directory if that is writable and not the home folder; otherwise it takes pictures_dir,
 * which reads the user-dirs.dirs file through pictures_dir_of and falls back on the environment,
 * and creates what is missing. The environment is read afresh on each call.
 */
#include "frontend/window/shot_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace frontend::window {

namespace {

// An unset variable and an empty one look the same to callers.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// HOME when it is an absolute path, without slashes at its end.
std::string home_dir() {
  std::string home = env("HOME");
  if (home.empty() || home[0] != '/') return "";
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

// Compares device and inode, so a symlink or another spelling of the path still matches. If either
// stat fails, the answer is false.
bool same_folder(const char* a, const char* b) {
  struct stat sa{}, sb{};
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Every missing folder of path, as mkdir -p.
bool make_folders(const std::string& path, std::string* error) {
  for (size_t at = 1; at <= path.size(); ++at) {
    // Stops at each slash and at the end: /home/u/Pictures is tried as /home, /home/u and the
    // whole path.
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    struct stat st{};
    if (stat(part.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      *error = part + ": not a folder";
      return false;
    }
    // EEXIST is no failure, since another process may have made the folder after the stat.
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      *error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

std::string pictures_dir_of(const std::string& user_dirs, const std::string& home) {
  static const std::string KEY = "XDG_PICTURES_DIR=";
  std::string found;
  for (size_t at = 0, end; at < user_dirs.size(); at = end + 1) {
    end = user_dirs.find('\n', at);
    if (end == std::string::npos) end = user_dirs.size();
    const std::string line = user_dirs.substr(at, end - at);
    size_t start = line.find_first_not_of(" \t");
    // The npos test must come first, as compare throws on a start beyond the line.
    if (start == std::string::npos || line.compare(start, KEY.size(), KEY) != 0) continue;
    std::string value = line.substr(start + KEY.size());
    if (value.size() < 2 || value.front() != '"') continue;
    // The shell's double quotes, as xdg-user-dirs-update writes them.
    std::string path;
    bool closed = false;
    for (size_t i = 1; i < value.size(); ++i) {
      // A backslash takes the next character as it is, so an escaped quote does not end the value.
      if (value[i] == '\\' && i + 1 < value.size()) path += value[++i];
      else if (value[i] == '"') { closed = true; break; }
      else path += value[i];
    }
    if (!closed) continue;
    if (path == "$HOME" || path.rfind("$HOME/", 0) == 0) {
      if (home.empty()) continue;
      // Drops the five characters of $HOME: "$HOME/Bilder" with /home/u gives /home/u/Bilder.
      path = home + path.substr(5);
    } else if (path.empty() || path[0] != '/') {
      continue;  // only these two forms are allowed
    }
    found = path;  // the last one counts, as when the shell reads it
  }
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
}

std::string pictures_dir() {
  const std::string home = home_dir();
  std::string config = env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is treated as unset.
  if (config.empty() || config[0] != '/') config = home.empty() ? "" : home + "/.config";
  if (!config.empty()) {
    // A handful of lines; more is no file of this kind.
    std::string text(64 * 1024, '\0');
    size_t got = 0;
    if (FILE* in = std::fopen((config + "/user-dirs.dirs").c_str(), "rb")) {
      got = std::fread(text.data(), 1, text.size(), in);
      std::fclose(in);
    }
    // Cuts off the unread zero bytes; a file that cannot be opened leaves empty text, and the
    // fallbacks below apply.
    text.resize(got);
    std::string dir = pictures_dir_of(text, home);
    if (!dir.empty()) return dir;
  }
  std::string dir = env("XDG_PICTURES_DIR");
  if (!dir.empty() && dir[0] == '/') return dir;
  return home.empty() ? "" : home + "/Pictures";
}

bool shot_folder(std::string* folder, std::string* error) {
  folder->clear();
  const std::string home = home_dir();
  const bool at_home = !home.empty() && same_folder(".", home.c_str());
  if (!at_home && access(".", W_OK) == 0) return true;
  std::string dir = pictures_dir();
  if (dir.empty()) return true;  // no better place: writing here says why it fails
  dir += "/TORVA";
  if (!make_folders(dir, error)) return false;
  *folder = dir;
  return true;
}

std::string home_shortened(const std::string& path) {
  const std::string home = home_dir();
  // The added slash keeps /home/user from matching a home of /home/u. The home folder itself,
  // without a slash, comes back unchanged.
  if (home.empty() || home == "/" || path.rfind(home + "/", 0) != 0) return path;
  return "~" + path.substr(home.size());
}

}  // namespace frontend::window
