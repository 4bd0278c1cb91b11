// Files the program writes at the user's word (screen dumps, states,
// screenshots, recordings): a name that holds a symbolic link, a FIFO or a
// device is refused, so that a script or a planted name cannot make us
// write anywhere else; and a file that could not be written whole is not
// left behind.
#pragma once

#include <cstddef>
#include <string>

namespace machine {

// Opens path to be written from its start. new_only: the name must be free.
// -1 on failure, with *why the reason; *open_errno is errno when the name
// could not be opened at all (ENOENT, EEXIST ...), 0 when it was refused.
int open_output(const std::string& path, bool new_only, std::string* why, int* open_errno = nullptr);

// Writes all n bytes; false with errno set on a failed or short write.
bool write_all(int fd, const void* data, size_t n);

// The file as data, whole or not at all: a failed or short write (a full
// disk) removes what was written. *why and *open_errno as open_output's.
bool write_output_file(const std::string& path, const void* data, size_t n, bool new_only, std::string* why,
                       int* open_errno = nullptr);

}  // namespace machine
