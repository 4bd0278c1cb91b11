/*
 * Opens and fills output files, accepting regular files only. write_output_file chains the steps:
 * open_output checks the descriptor and empties the file, write_all loops until the bytes are out,
 * and a failure after the open removes the name. Errors travel through errno, so it is read before
 * another call can change it.
 */
#include "machine/out_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace machine {

int open_output(const std::string& path, bool new_only, std::string* why, int* open_errno) {
  if (open_errno) *open_errno = 0;
  // Non-blocking: a FIFO with no reader must not hang the open; no O_TRUNC
  // before the file is known to be a regular one.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (new_only) flags |= O_EXCL;
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    const int e = errno;
    struct stat st;
    // ELOOP can also come from links in the directory part, so lstat confirms that the last name
    // itself is a link.
    if (e == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      *why = "a symbolic link, not written through";
    } else {
      *why = std::strerror(e);
      if (open_errno) *open_errno = e;
    }
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *why = "not a regular file";
    return -1;
  }
  // Drops O_NONBLOCK, needed only for the open; a file made new is already empty.
  if (fcntl(fd, F_SETFL, 0) != 0 || (!new_only && ftruncate(fd, 0) != 0)) {
    *why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write that returns 0 sets no errno, yet callers read it for the reason.
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool write_output_file(const std::string& path, const void* data, size_t n, bool new_only, std::string* why,
                       int* open_errno) {
  const int fd = open_output(path, new_only, why, open_errno);
  if (fd < 0) return false;
  bool ok = write_all(fd, data, n);
  int e = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    *why = std::strerror(e);
    unlink(path.c_str());  // the file is ours now: no cut one behind
  }
  return ok;
}

}  // namespace machine
