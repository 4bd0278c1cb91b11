/*
 * Turns the lines of labels.txt into Shift-JIS names, one string per picture slot.
 * load_picture_labels reads the file, parse_labels splits it, and label_text filters and cuts each
 * line, with sjis_of encoding the characters. An empty slot means the picture has no label of its
 * own.
 */
#include "picture/picture_labels.h"

#include <cstdio>

#include "state/game_state.h"
#include "machine/textcodes.h"
#include "picture/data_files.h"

namespace torva {

namespace {

std::string labels[PICTURE_SLOTS];

// Shift-JIS bytes of the text-memory words of one character.
std::string sjis_of(const std::vector<uint16_t>& cells) {
  if (cells.size() == 1) return std::string(1, static_cast<char>(cells[0] & 0xFF));
  // The full-width space, word 2101h, gives j1 = j2 = 21h, hence lead 81h and trail 40h.
  const int j1 = (cells[0] & 0x7F) + 0x20, j2 = cells[0] >> 8;
  // Lead bytes jump from 9Fh (j1 = 5Eh) to E0h (j1 = 5Fh).
  const int lead = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
  // Odd rows skip trail byte 7Fh: 5Fh becomes 7Eh, 60h becomes 80h.
  const int trail = j1 % 2 != 0 ? j2 + (j2 >= 0x60 ? 0x20 : 0x1F) : j2 + 0x7E;
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

}  // namespace

std::string label_text(const std::string& utf8) {
  std::string out;
  int cells = 0;
  for (size_t at = 0; at < utf8.size();) {
    char32_t c;
    if (!machine::next_utf8(utf8, at, c)) {
      ++at;  // a stray byte is left out alone
      continue;
    }
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;
    const std::vector<uint16_t> words = machine::unicode_to_cells(c);
    if (words.empty()) continue;
    // Stops rather than skips: after five cells a full-width character would make 7, and no
    // narrower one behind it may slip in.
    if (cells + static_cast<int>(words.size()) > LABEL_CELLS) break;
    cells += static_cast<int>(words.size());
    out += sjis_of(words);
  }
  // A full-width space (81h 40h) or a plain one at the end shows nothing.
  for (;;) {
    if (!out.empty() && out.back() == ' ') out.pop_back();
    else if (out.size() >= 2 && out.compare(out.size() - 2, 2, "\x81\x40") == 0) out.resize(out.size() - 2);
    else break;
  }
  return out;
}

std::vector<std::string> parse_labels(const std::string& text, int entries) {
  std::vector<std::string> out;
  for (size_t start = 0; static_cast<int>(out.size()) < entries && start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // An empty line is stored too, so later labels keep their entry numbers.
    out.push_back(label_text(text.substr(start, end - start)));
    start = end + 1;
  }
  return out;
}

void load_picture_labels() {
  // Cleared before the open, so a missing file leaves no earlier labels behind.
  for (std::string& l : labels) l.clear();
  std::FILE* f = open_data_file(LABELS_FILE);
  if (f == nullptr) return;
  char buf[4096];
  const size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  const std::vector<std::string> read = parse_labels(std::string(buf, n), PICTURE_SLOTS);
  for (size_t i = 0; i < read.size(); ++i) labels[i] = read[i];
}

const char* own_picture_label(int i) {
  if (i < 0 || i >= PICTURE_SLOTS || labels[i].empty()) return nullptr;
  return labels[i].c_str();
}

}  // namespace torva
