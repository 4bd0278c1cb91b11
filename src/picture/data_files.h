// Where the data files come from: the data directory, or the built-in
// picture pack when no rgb.dat is at hand.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace torva {

// True when rgb.dat and the pictures come from the built-in pack.
extern bool builtin_pack_in_use;

// At start-up, with data_dir set: a directory given on the command line is
// always used; otherwise the start-up directory when it holds rgb.dat, else
// the built-in pack.
void choose_picture_source(bool directory_given);

// The host's current directory, which messages show a relative data
// directory against (set at start-up).
void set_current_directory(const std::string& dir);

struct PackFile;
// A pack made in memory at start-up, served in place of the built-in one
// and of any directory; the files must outlive the game.
void use_picture_pack(const PackFile* files, std::size_t count);

// The full path of a data file, as the messages show it.
std::string data_path(const char* name);

// Opens a data file for reading in binary mode, from the data directory or
// the pack; nullptr when it cannot be read. A name that would reach outside
// the data directory (a path separator, "..") is never opened.
std::FILE* open_data_file(const char* name);

// A data file that cannot be read: the message (a format with one %s) with
// the full path on the game's console and, in UTF-8, on the host's standard
// error; the bell; the end of the program with status 1.
[[noreturn]] void data_file_unreadable(const char* format, const std::string& path);


}  // namespace torva
