// mksjis: turns a UTF-8 source of game texts into the same source with every
// string and character literal in Shift-JIS (CP932, through iconv), written
// as \x escapes so the output is plain ASCII and any compiler takes it the
// same way. Escapes already in the source (the NEC box-drawing bytes) are
// kept as written; comments and code outside literals are copied unchanged.
//
//   mksjis <in.cpp> <out.cpp>
#include <iconv.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Length of the UTF-8 sequence that starts with b; 0 when b cannot start one.
size_t utf8_length(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

bool to_sjis(iconv_t cd, const std::string& utf8, std::string& sjis) {
  char out[8];
  char* ip = const_cast<char*>(utf8.data());
  char* op = out;
  size_t il = utf8.size(), ol = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
  sjis.assign(out, sizeof out - ol);
  return true;
}

struct Converter {
  iconv_t cd;
  const std::string& src;
  std::string out;
  size_t i = 0;
  int line = 1;
  bool ok = true;

  void fail(const char* what) {
    std::fprintf(stderr, "mksjis: line %d: %s\n", line, what);
    ok = false;
  }

  // Copies one literal, quote to quote, turning its non-ASCII characters
  // into escapes. After an escape that a following hex digit would extend,
  // the digit is written as a three-digit octal escape, which cannot run on.
  void literal(char quote) {
    out += src[i++];
    bool after_hex = false;
    while (i < src.size() && src[i] != quote) {
      unsigned char c = static_cast<unsigned char>(src[i]);
      if (c == '\n') return fail("literal runs past the end of the line");
      if (c == '\\') {
        size_t start = i++;
        if (i < src.size() && (src[i] == 'x' || src[i] == 'X')) {
          ++i;
          while (i < src.size() && std::isxdigit(static_cast<unsigned char>(src[i]))) ++i;
          after_hex = true;
        } else if (i < src.size() && src[i] >= '0' && src[i] <= '7') {
          for (int k = 0; k < 3 && i < src.size() && src[i] >= '0' && src[i] <= '7'; ++k) ++i;
          after_hex = false;
        } else {
          if (i < src.size()) ++i;
          after_hex = false;
        }
        out.append(src, start, i - start);
        continue;
      }
      if (c < 0x80) {
        if (after_hex && std::isxdigit(c)) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\%03o", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
        ++i;
        after_hex = false;
        continue;
      }
      size_t n = utf8_length(c);
      if (n == 0 || i + n > src.size()) return fail("bad UTF-8");
      std::string sjis;
      if (!to_sjis(cd, src.substr(i, n), sjis)) return fail("a character Shift-JIS cannot write");
      for (unsigned char b : sjis) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\x%02X", b);
        out += esc;
      }
      after_hex = true;
      i += n;
    }
    if (i >= src.size()) return fail("unterminated literal");
    out += src[i++];
  }

  void run() {
    while (ok && i < src.size()) {
      char c = src[i];
      if (c == '\n') ++line;
      if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
        size_t end = src.find('\n', i);
        if (end == std::string::npos) end = src.size();
        out.append(src, i, end - i);
        i = end;
      } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
        size_t end = src.find("*/", i + 2);
        if (end == std::string::npos) return fail("unterminated comment");
        for (size_t k = i; k < end; ++k) line += src[k] == '\n';
        out.append(src, i, end + 2 - i);
        i = end + 2;
      } else if (c == '"' || c == '\'') {
        if (c == '"' && i > 0 && src[i - 1] == 'R') return fail("raw literals are not handled");
        literal(c);
      } else {
        out += c;
        ++i;
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mksjis <in.cpp> <out.cpp>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "mksjis: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string src = ss.str();
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::fprintf(stderr, "mksjis: iconv has no CP932\n");
    return 1;
  }
  Converter conv{cd, src, {}, 0, 1, true};
  conv.run();
  iconv_close(cd);
  if (!conv.ok) return 1;
  std::string text = "// Made by mksjis from " + std::string(argv[1]) + "; do not edit.\n";
  text += "#line 1 \"" + std::string(argv[1]) + "\"\n" + conv.out;
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "mksjis: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
