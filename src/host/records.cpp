/*
 * Reads the player's records from their line-based text into tables, merges a finished game into
 * them, writes them out again and words them for the player. update() runs the whole path: parse()
 * fills a Records, add_game() offers each usable round to better(), which keeps the better value
 * and notes what was beaten, and to_text() writes the result. tables_text() and broken_line() turn
 * the same structures into lines through say(), which fills in a language's format. Stages are
 * counted from 0 in memory and from 1 in the text and on screen. No state is kept between calls.
 */
#include "host/records.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "host/records_texts.h"
#include "machine/plain_text.h"
#include "machine/textcodes.h"

namespace records {

namespace {

constexpr const char* FIRST_LINE = "torva-records 1";
// Indexed by the Table values, so the order must follow that enum. A key changed here makes parse
// refuse texts already written with the old one.
constexpr const char* TABLE_KEYS[TABLES] = {"t1", "t2", "t3", "t4", "6000"};
// Far beyond any player's, and far within int64_t when added to.
constexpr int64_t MAX_COUNT = 1'000'000'000'000;
// Both parse and add_game hold a lost round's score to this range.
constexpr int64_t MAX_SCORE = 32767, MIN_SCORE = -32768;

// A whole decimal number of [lo, hi], or nothing.
std::optional<int64_t> number(const std::string& s, int64_t lo, int64_t hi) {
  size_t i = 0;
  const bool minus = !s.empty() && s[0] == '-';
  if (minus) i = 1;
  // Refuses an empty string and a lone minus. At most 13 digits, as many as MAX_COUNT has, so v
  // stays below 10^13 and cannot overflow before the range is tested.
  if (i == s.size() || s.size() - i > 13) return std::nullopt;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  if (minus) v = -v;
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  const char* blanks = " \t\n\v\f\r";
  for (size_t at = line.find_first_not_of(blanks); at != std::string::npos; at = line.find_first_not_of(blanks, at)) {
    const size_t end = line.find_first_of(blanks, at);
    words.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
    // After the last word at is npos, from where find_first_not_of finds nothing, and the loop
    // ends.
    at = end;
  }
  return words;
}

// The slot a stage record's key names, or null.
std::optional<int64_t>* stage_slot(StageRecords& s, const std::string& key) {
  if (key == "fewest-turns") return &s.fewest_turns;
  if (key == "least-time") return &s.least_ticks;
  if (key == "best-lost") return &s.best_lost;
  return nullptr;
}

// Any language but "en" gets the Japanese words.
const RecordWords& words(const std::string& lang) { return lang == "en" ? RECORD_WORDS_EN : RECORD_WORDS_JA; }

// A text of the language's words, filled in as printf does, in UTF-8.
std::string say(const std::string& lang, const char* format, ...) {
  // The format is turned into UTF-8 before it is filled in, not after: the strings put into it are
  // UTF-8 already and would be garbled by a second conversion.
  const std::string f = lang == "en" ? std::string(format) : machine::sjis_to_utf8(format);
  va_list args, again;
  va_start(args, format);
  // The first vsnprintf, which just measures, uses up args; the one that writes needs a list of
  // its own.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, f.c_str(), args);
  va_end(args);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  // The extra byte is for the final null, which lands on the string's own terminator.
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, f.c_str(), again);
  va_end(again);
  return out;
}

std::string stage_name(const std::string& lang, int64_t stage) {
  return say(lang, words(lang).stage, static_cast<int>(stage + 1));
}

// Ticks are hundredths of a second: 12345 is passed on as 123 and 45.
std::string seconds(const std::string& lang, int64_t ticks) {
  return say(lang, words(lang).seconds, static_cast<long long>(ticks / 100), static_cast<long long>(ticks % 100));
}

std::string points(const std::string& lang, int64_t score) {
  return say(lang, words(lang).points, static_cast<long long>(score));
}

// Columns on a terminal: a character of the wide ranges takes two.
size_t width(const std::string& s) {
  size_t w = 0;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // The first byte of a UTF-8 character tells its length. Those of three or four bytes are taken
    // as wide: two kanji are six bytes and four columns, while an accented Latin letter of two
    // bytes is one column.
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    w += n >= 3 ? 2 : 1;
    i += n;
  }
  return w;
}

std::string padded(const std::string& s, size_t columns) {
  const size_t w = width(s);
  // A text that fills its column still gets one blank, so that it never touches the next.
  return w >= columns ? s + " " : s + std::string(columns - w, ' ');
}

bool table_has_any(const TableRecords& t) {
  // all_clears is not looked at, as add_game raises it only together with games.
  if (t.games > 0 || t.furthest) return true;
  for (const StageRecords& s : t.stages)
    if (s.fewest_turns || s.least_ticks || s.best_lost) return true;
  return false;
}

// Lower (or, with higher, greater) is better: sets *slot and notes it.
void better(std::optional<int64_t>* slot, int64_t value, bool higher, Broken b, std::vector<Broken>* out) {
  // An equal value breaks nothing: 12 turns against a held 12 leaves the slot and the list alone.
  if (*slot && (higher ? value <= **slot : value >= **slot)) return;
  b.was = *slot;
  b.now = value;
  *slot = value;
  // A game that betters its own record (a retry) is told once, from the old.
  for (Broken& seen : *out)
    if (seen.table == b.table && seen.what == b.what && seen.stage == b.stage) {
      // Only now moves on; was stays what it was before the game. With 20 held, rounds of 15 and
      // then 12 turns leave one entry, from 20 to 12.
      seen.now = value;
      return;
    }
  out->push_back(b);
}

bool valid_table(int t) { return t >= 0 && t < TABLES; }
bool valid_stage(int s) { return s >= 0 && s < STAGES; }

}  // namespace

// On false, *out may already hold the records of the lines before the fault, so a caller must not
// use it.
bool parse(const std::string& text, Records* out, std::string* why) {
  *out = Records{};
  if (text.empty()) return true;
  if (text.size() > MAX_TEXT_BYTES) {
    *why = "larger than " + std::to_string(MAX_TEXT_BYTES / 1024) + " KiB";
    return false;
  }
  // to_text ends its every line, so a missing last newline shows a text that was cut off, even
  // where the rest of the line would still read as a smaller number.
  if (text.back() != '\n') {
    *why = "cut short (no end to its last line)";
    return false;
  }
  int number_of_line = 0;
  bool headed = false;
  // Each record once: a second line for one is not of our writing.
  std::vector<const void*> seen;
  auto fault = [&](const std::string& what) {
    *why = "line " + std::to_string(number_of_line) + ": " + what;
    return false;
  };
  for (const std::string_view piece : machine::pieces_of(text)) {
    const std::string line(piece);
    ++number_of_line;
    // Skipped before the heading too, since to_text puts a comment line above it. They are counted
    // all the same, so that a fault names the line as an editor shows it.
    if (line.empty() || line[0] == '#') continue;
    if (!headed) {
      if (line != FIRST_LINE) return fault("not a records file of this torva");
      headed = true;
      continue;
    }
    const std::vector<std::string> w = words_of(line);
    // Three words make a record of the whole table ("t1 games 5"), four one of a stage ("t1
    // stage-2 least-time 4530").
    if (w.size() < 3 || w.size() > 4) return fault("not a record");
    int table = -1;
    for (int t = 0; t < TABLES; ++t)
      if (w[0] == TABLE_KEYS[t]) table = t;
    if (table < 0) return fault("no table " + w[0]);
    TableRecords& t = out->tables[table];
    // A record is known by the address of its field in *out. The tables are fixed arrays, so these
    // addresses hold for the whole parse.
    auto once = [&](const void* slot) {
      for (const void* s : seen)
        if (s == slot) return false;
      seen.push_back(slot);
      return true;
    };
    std::optional<int64_t> v;
    if (w.size() == 3) {
      const void* slot = w[1] == "games"        ? static_cast<const void*>(&t.games)
                         : w[1] == "all-clears" ? static_cast<const void*>(&t.all_clears)
                         : w[1] == "furthest"   ? static_cast<const void*>(&t.furthest)
                                                : nullptr;
      if (slot == nullptr) return fault("not a record");
      if (!once(slot)) return fault("a second line for " + w[0] + " " + w[1]);
      // A known key with a bad number fails its own condition, matches no later one and ends in
      // the last else. The furthest stage is written from 1 and held from 0: "t2 furthest 3"
      // stores 2.
      if (w[1] == "games" && (v = number(w[2], 0, MAX_COUNT))) t.games = *v;
      else if (w[1] == "all-clears" && (v = number(w[2], 0, MAX_COUNT))) t.all_clears = *v;
      else if (w[1] == "furthest" && (v = number(w[2], 1, STAGES))) t.furthest = *v - 1;
      else return fault("not a record");
      continue;
    }
    // rfind from position 0 tests for the prefix alone, and substr(6) is what follows it:
    // "stage-3" gives 3 and so stages[2].
    const std::optional<int64_t> stage = w[1].rfind("stage-", 0) == 0 ? number(w[1].substr(6), 1, STAGES)
                                                                     : std::nullopt;
    if (!stage) return fault("no stage " + w[1]);
    StageRecords& s = t.stages[*stage - 1];
    std::optional<int64_t>* slot = stage_slot(s, w[2]);
    if (slot == nullptr) return fault("not a record");
    if (!once(slot)) return fault("a second line for " + w[0] + " " + w[1] + " " + w[2]);
    const bool score = slot == &s.best_lost;
    // A lost score may be zero or negative; turns and time start at 1.
    if (!(v = number(w[3], score ? MIN_SCORE : 1, score ? MAX_SCORE : MAX_COUNT))) return fault("a bad value");
    *slot = v;
  }
  // Reached by a text of nothing but comments and empty lines, which is not the same as an empty
  // one.
  if (!headed) return fault("not a records file of this torva");
  return true;
}

std::string to_text(const Records& r) {
  std::string s = "# The player's records, kept by torva (torva --records shows them).\n";
  s += FIRST_LINE;
  s += "\n";
  for (int i = 0; i < TABLES; ++i) {
    const TableRecords& t = r.tables[i];
    if (!table_has_any(t)) continue;
    const std::string k = TABLE_KEYS[i];
    s += k + " games " + std::to_string(t.games) + "\n" + k + " all-clears " + std::to_string(t.all_clears) + "\n";
    if (t.furthest) s += k + " furthest " + std::to_string(*t.furthest + 1) + "\n";
    for (int st = 0; st < STAGES; ++st) {
      const StageRecords& sr = t.stages[st];
      // These keys must be the ones stage_slot knows, or parse would refuse the text written here.
      const std::pair<const char*, const std::optional<int64_t>*> slots[] = {
          {"fewest-turns", &sr.fewest_turns}, {"least-time", &sr.least_ticks}, {"best-lost", &sr.best_lost}};
      for (const auto& [key, slot] : slots)
        if (*slot) s += k + " stage-" + std::to_string(st + 1) + " " + key + " " + std::to_string(**slot) + "\n";
    }
  }
  return s;
}

std::vector<Broken> add_game(Records* r, const Game& game) {
  std::vector<Broken> broken;
  // Each round counts in its own table, which need not be that of the game. One that is passed
  // over does not stop the others, nor the counting of the game below.
  for (const Round& round : game.rounds) {
    // Only what the text can hold: a clear takes a turn at least.
    if (!valid_table(round.table) || !valid_stage(round.stage) || (round.cleared && round.turns < 1) ||
        round.best_score < MIN_SCORE || round.best_score > MAX_SCORE)
      continue;
    StageRecords& s = r->tables[round.table].stages[round.stage];
    Broken b;
    b.table = round.table;
    b.stage = round.stage;
    if (round.cleared) {
      b.what = Broken::FEWEST_TURNS;
      better(&s.fewest_turns, round.turns, false, b, &broken);
      // better takes b by value, so the was and now it filled in for the turns do not reach the
      // entry for the time.
      b.what = Broken::LEAST_TIME;
      better(&s.least_ticks, round.ticks, false, b, &broken);
    } else {
      b.what = Broken::BEST_LOST;
      better(&s.best_lost, round.best_score, true, b, &broken);
    }
  }
  if (valid_table(game.table) && valid_stage(game.furthest)) {
    TableRecords& t = r->tables[game.table];
    // Held at the bound, as a larger count would be refused when the text is read back.
    t.games = std::min(t.games + 1, MAX_COUNT);
    Broken b;
    b.table = game.table;
    b.what = Broken::FURTHEST;
    better(&t.furthest, game.furthest, true, b, &broken);
    if (game.all_clear) {
      // The first all clear of a table is told as a record; later ones are just counted.
      if (t.all_clears == 0) {
        b.what = Broken::ALL_CLEAR;
        b.now = 1;
        broken.push_back(b);
      }
      t.all_clears = std::min(t.all_clears + 1, MAX_COUNT);
    }
  }
  return broken;
}

Update update(const std::string& old_text, const Game& game) {
  Update u;
  Records r;
  if (!parse(old_text, &r, &u.why)) {
    u.damaged = true;
    // Drops whatever parse had read before the fault, which would otherwise be mixed into the new
    // text.
    r = Records{};
  }
  u.broken = add_game(&r, game);
  u.text = to_text(r);
  return u;
}

std::string tables_text(const Records& r, const std::string& lang, const std::string& where) {
  const RecordWords& w = words(lang);
  // The joined string is a temporary that lives to the end of this statement, so its c_str() is
  // good for as long as say() runs.
  std::string out = say(lang, w.heading, where.empty() ? "" : (" (" + where + ")").c_str()) + "\n";
  bool any = false;
  for (int i = 0; i < TABLES; ++i) {
    const TableRecords& t = r.tables[i];
    if (!table_has_any(t)) continue;
    any = true;
    out += "\n" + say(lang, w.table_title[i]) + "\n  ";
    // The compiler does not check these arguments against the format, so each language's summary
    // must take two long long and a string, in this order.
    out += say(lang, w.summary, static_cast<long long>(t.games), static_cast<long long>(t.all_clears),
               t.furthest ? stage_name(lang, *t.furthest).c_str() : w.none) +
           "\n";
    // The first row is the column titles, so that they are measured along with the values.
    std::vector<std::vector<std::string>> rows(1);
    for (const char* c : w.column) rows[0].push_back(say(lang, c));
    for (int st = 0; st < STAGES; ++st) {
      const StageRecords& s = t.stages[st];
      if (!s.fewest_turns && !s.least_ticks && !s.best_lost) continue;
      rows.push_back({stage_name(lang, st), s.fewest_turns ? std::to_string(*s.fewest_turns) : w.none,
                      s.least_ticks ? seconds(lang, *s.least_ticks) : w.none,
                      s.best_lost ? points(lang, *s.best_lost) : w.none});
    }
    // Each column is as wide as its widest cell and two more: a widest cell of 8 makes 10, and a
    // cell of 5 is then followed by 5 blanks. The last column is not padded, which leaves no
    // blanks at the line's end.
    size_t col[4] = {};
    for (const auto& row : rows)
      for (size_t c = 0; c < 4; ++c) col[c] = std::max(col[c], width(row[c]) + 2);
    for (const auto& row : rows) {
      out += "  ";
      for (size_t c = 0; c < 4; ++c) out += c < 3 ? padded(row[c], col[c]) : row[c];
      out += "\n";
    }
  }
  if (!any) out += say(lang, w.none_yet) + "\n";
  return out;
}

std::string broken_line(const Broken& b, const std::string& lang) {
  const RecordWords& w = words(lang);
  if (!valid_table(b.table)) return {};
  std::string line = say(lang, w.new_record, say(lang, w.table_short[b.table]).c_str());
  // Used by the three stage records; the furthest stage is carried in now instead.
  const int stage = b.stage + 1;
  std::string was;
  switch (b.what) {
    case Broken::FEWEST_TURNS:
      line += say(lang, w.fewest_turns, stage, static_cast<long long>(b.now));
      if (b.was) was = std::to_string(*b.was);
      break;
    case Broken::LEAST_TIME:
      line += say(lang, w.least_time, stage, seconds(lang, b.now).c_str());
      if (b.was) was = seconds(lang, *b.was);
      break;
    case Broken::BEST_LOST:
      line += say(lang, w.best_lost, stage, points(lang, b.now).c_str());
      if (b.was) was = points(lang, *b.was);
      break;
    case Broken::FURTHEST:
      line += say(lang, w.furthest, stage_name(lang, b.now).c_str());
      if (b.was) was = stage_name(lang, *b.was);
      break;
    case Broken::ALL_CLEAR:
      // Returns here, past the ending that names the old record or says that it is the first.
      return line + say(lang, w.all_clear);
  }
  return line + (b.was ? say(lang, w.was, was.c_str()) : say(lang, w.first));
}

}  // namespace records
