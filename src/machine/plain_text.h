// Text to the standard streams and lines out of a text, by stdio and plain
// strings: iostreams would bring their locales (money, time, ...) into every
// build, a quarter of the page's program.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

// s whole to f (stdout, stderr), through stdio's buffer; then flushed when
// flush is set. What goes to standard error comes after all that was
// written to standard output before it (a run may gather its dumps there).
inline void put_text(std::FILE* f, std::string_view s, bool flush = false) {
  if (f == stderr) std::fflush(stdout);
  if (!s.empty()) std::fwrite(s.data(), 1, s.size(), f);
  if (flush) std::fflush(f);
}

// A line of ours for the person at the host: "torva: " first, as every
// message of the program starts. said() for one shown elsewhere too (the
// page's); say() writes it on standard error, in one write and without
// allocating (it may tell of memory running out), after what standard
// output holds.
inline constexpr const char* SAID_BY = "torva: ";
inline std::string said(std::string_view line) { return SAID_BY + std::string(line); }
inline void say(std::string_view line) {
  std::fflush(stdout);  // what went before it on a shared stream stays before it
  std::fprintf(stderr, "%s%.*s\n", SAID_BY, static_cast<int>(line.size()), line.data());
}

// The pieces of text between the separators, as std::getline gives them:
// an empty text has none, and a separator at its end starts no further one.
// *unended: the last piece had no separator after it.
inline std::vector<std::string_view> pieces_of(std::string_view text, char sep = '\n', bool* unended = nullptr) {
  std::vector<std::string_view> out;
  if (unended != nullptr) *unended = false;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find(sep, at);
    if (end == std::string_view::npos) {
      out.push_back(text.substr(at));
      if (unended != nullptr) *unended = true;
      break;
    }
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace machine
