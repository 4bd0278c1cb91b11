// The records' reader, a whole text at a time: what it takes writes out as
// a text that reads back to the same; a game added to any text (damaged or
// not) gives records that read back; the tables are made in both languages.
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  records::Records r, back;
  std::string why;
  if (records::parse(text, &r, &why)) {
    const std::string written = records::to_text(r);
    if (!records::parse(written, &back, &why) || records::to_text(back) != written) __builtin_trap();
    records::tables_text(r, "ja");
    records::tables_text(r, "en");
  } else if (why.empty()) {
    __builtin_trap();
  }
  // A game from the text's first bytes, tables and stages out of range too.
  records::Game g;
  g.table = size > 0 ? data[0] % 7 - 1 : 0;
  g.furthest = size > 1 ? data[1] % 6 - 1 : 0;
  g.all_clear = size > 2 && (data[2] & 1);
  for (size_t i = 3; i + 3 < size && g.rounds.size() < 8; i += 4) {
    records::Round round;
    round.table = data[i] % 7 - 1;
    round.stage = data[i + 1] % 6 - 1;
    round.cleared = data[i + 2] & 1;
    round.turns = data[i + 3];
    round.ticks = static_cast<uint32_t>(data[i + 2]) * 997;
    round.best_score = static_cast<int8_t>(data[i + 1]) * 250;
    g.rounds.push_back(round);
  }
  const records::Update u = records::update(text, g);
  if (!records::parse(u.text, &back, &why)) __builtin_trap();
  for (const records::Broken& b : u.broken)
    if (records::broken_line(b, "ja").empty() || records::broken_line(b, "en").empty()) __builtin_trap();
  return 0;
}
