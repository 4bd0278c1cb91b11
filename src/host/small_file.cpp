/*
 * Finds, reads and replaces small files, keeping nothing between calls. A path from xdg_file can
 * go to read_small_file, which loads it up to a limit. A write takes two steps in order:
 * link_target follows symbolic links to the real file, then replace_file writes a temporary file
 * beside it and renames that over it.
 */
#include "host/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace frontend {

std::string xdg_file(const char* variable, const char* under_home, const char* name) {
  const char* xdg = std::getenv(variable);
  // Testing the first character turns away an empty value as well as a relative one.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/torva/" + name;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/" + under_home + "/torva/" + name;
  return {};
}

ReadResult read_small_file(const std::string& path, size_t max_bytes, std::string* text, std::string* why) {
  // Without O_NONBLOCK a FIFO there would hold start-up until someone writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return ReadResult::MISSING;
    *why = std::string("cannot be read (") + std::strerror(errno) + ")";
    return ReadResult::FAILED;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = "cannot be read (not a regular file)";
    ::close(fd);
    return ReadResult::FAILED;
  }
  // The spare byte tells a full file from one too large: with a limit of 1048576, a file of just
  // that size is accepted, while a longer one brings got to 1048577.
  text->assign(max_bytes + 1, '\0');
  size_t got = 0;
  while (got < text->size()) {
    const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::string("cannot be read (") + std::strerror(errno) + ")";
      ::close(fd);
      return ReadResult::FAILED;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > max_bytes) {
    text->clear();
    *why = max_bytes % (1 << 20) == 0 ? "larger than " + std::to_string(max_bytes >> 20) + " MiB, not read"
                                      : "larger than " + std::to_string(max_bytes >> 10) + " KiB, not read";
    return ReadResult::TOO_LARGE;
  }
  text->resize(got);
  return ReadResult::READ;
}

bool link_target(const std::string& path, std::string* target, std::string* error) {
  std::string p = path;
  errno = 0;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = p;
      return true;
    }
    std::string link(4096, '\0');
    const ssize_t n = readlink(p.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) break;
    link.resize(static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    // A relative link starts from the folder the link is in: /c/torva.ini naming d/t.ini gives
    // /c/d/t.ini.
    p = link[0] == '/' || slash == std::string::npos ? link : p.substr(0, slash + 1) + link;
  }
  *error = "cannot write " + path + ": " + std::strerror(errno == 0 ? ELOOP : errno);
  return false;
}

bool replace_file(const std::string& target, const std::string& text, std::string* error) {
  // umask can be read only by setting it, so it is put back at once. Under 077 a new file gets
  // 0600.
  const mode_t mask = umask(0);
  umask(mask);
  mode_t mode = 0644 & ~mask;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      *error = "cannot write " + target + ": not a regular file";
      return false;
    }
    mode = st.st_mode & 0777;
  }
  std::string temp = target + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  // mkostemp creates the file as 0600, hence the fchmod. fsync comes before the rename so that a
  // crash does not leave the target's name on data that never reached the disk.
  bool ok = fd >= 0 && fchmod(fd, mode) == 0 &&
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  if (fd >= 0) ok = (::close(fd) == 0) && ok;
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    *error = "cannot write " + target + ": " + std::strerror(errno);
    if (fd >= 0) unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace frontend
