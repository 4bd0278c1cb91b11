/*
 * Makes names and paths fit to print in a message. Text is walked one UTF-8 sequence at a time:
 * printable characters are copied whole, and the bytes of anything else become hex escapes. Paths
 * are resolved by their spelling alone, with the current directory as the only thing asked of the
 * system, so symbolic links are not followed. For display the path is made absolute first and
 * escaped last, which also covers bytes that came from the current directory.
 */
#include "machine/host_names.h"

#include <unistd.h>

#include <cstdint>
#include <vector>

namespace machine {

namespace {

// The length of the valid UTF-8 sequence at s[i] and its code point; 0 when
// the byte there begins none (overlong forms and surrogates included).
size_t utf8_sequence(const std::string& s, size_t i, char32_t* c) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = b(i);
  size_t n = 0;
  char32_t v = 0, min = 0;
  if (lead < 0x80) {
    *c = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, v = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, v = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, v = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    v = v << 6 | (b(i + k) & 0x3F);
  }
  // The minimum catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below
  // 0x800.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *c = v;
  return n;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string escape_controls(const std::string& text) {
  static const char HEX[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    char32_t c = 0;
    size_t n = utf8_sequence(text, i, &c);
    if (n != 0 && !is_control(c)) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    // Every byte of a control character, or the one byte that fits nothing.
    for (size_t k = 0, end = n == 0 ? 1 : n; k < end; ++k, ++i) {
      // C2 9B is valid UTF-8 for the control 9Bh, so both bytes are written: \xc2\x9b.
      const auto b = static_cast<uint8_t>(text[i]);
      out += "\\x";
      out += HEX[b >> 4];
      out += HEX[b & 15];
    }
  }
  return out;
}

std::string absolute_path(const std::string& path) {
  std::string whole = path;
  if (whole.empty() || whole[0] != '/') {
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size()) != nullptr) whole = std::string(cwd.data()) + "/" + whole;
  }
  std::vector<std::string> parts;
  for (size_t i = 0; i <= whole.size();) {
    size_t end = whole.find('/', i);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(i, end - i);
    if (part == "..") {
      // At the root there is nothing to take away, so "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  // Without a current directory the path stays relative.
  const bool absolute = !whole.empty() && whole[0] == '/';
  std::string out;
  for (const auto& p : parts) out += (out.empty() && !absolute ? "" : "/") + p;
  return out.empty() ? (absolute ? "/" : ".") : out;
}

std::string shown_path(const std::string& path) { return escape_controls(absolute_path(path)); }

}  // namespace machine
