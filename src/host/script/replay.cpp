#include "host/script/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "machine/out_file.h"
#include "machine/screen_dump.h"
#include "machine/textcodes.h"

namespace frontend {

namespace {

// The script's name of a PC-98 key; empty for keys a script cannot name.
std::string key_name(int code) {
  static const std::vector<std::pair<int, std::string>> table = [] {
    std::vector<std::pair<int, std::string>> t;
    std::vector<std::string> names = {"ESC", "RETURN", "SPACE", "UP",   "DOWN", "LEFT", "RIGHT",
                                      "HOME", "HELP",  "SHIFT", "CTRL", "INS",  "DEL",  "@"};
    for (char c = '0'; c <= '9'; ++c) {
      names.push_back(std::string("KP") + c);
      names.push_back(std::string(1, c));
    }
    for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string(1, c));
    for (const auto& n : names) t.emplace_back(machine::key::from_name(n), n);
    return t;
  }();
  for (const auto& [c, n] : table)
    if (c == code) return n;
  return {};
}

bool held(const machine::Machine& m, int code) { return (m.key_state[code >> 3] >> (code & 7)) & 1; }

// A file just made outlives a crash of the machine only once its directory
// is on the disk too.
void sync_directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

}  // namespace

std::string quoted(const std::string& text) {
  std::string q = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') q.push_back('\\');
    q.push_back(c);
  }
  return q + "\"";
}

std::string score_expect(const machine::Machine& m) {
  static const std::vector<uint16_t> word = [] {
    std::vector<uint16_t> w;
    machine::utf8_to_cells("SCORE", w);
    return w;
  }();
  int x = 0, y = 0;
  if (!machine::find_text(m, word, &x, &y)) return {};
  std::string row = machine::dump_row(m, y);
  auto at = row.find("SCORE");
  if (at == std::string::npos) return {};
  std::string text = row.substr(at);
  // The score and its unit; the panel's frame beyond is no part of it.
  if (auto unit = text.find("点"); unit != std::string::npos) text.resize(unit + std::string("点").size());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return "expect " + std::to_string(x) + " " + std::to_string(y) + " " + quoted(text);
}

// ---- recording

std::unique_ptr<Recorder> Recorder::open(const std::string& path, std::string* error) {
  // Never through a planted link or onto a device; an existing recording is
  // replaced.
  std::string why;
  const int fd = machine::open_output(path, false, &why);
  if (fd < 0) {
    *error = "cannot write the recording " + path + ": " + why;
    return nullptr;
  }
  std::unique_ptr<Recorder> r(new Recorder());
  Out o;
  o.fd = fd;
  o.path = path;
  r->outs_.push_back(std::move(o));
  return r;
}

std::unique_ptr<Recorder> Recorder::make() { return std::unique_ptr<Recorder>(new Recorder()); }

std::unique_ptr<Recorder> Recorder::in_memory() {
  std::unique_ptr<Recorder> r(new Recorder());
  Out o;
  o.path = "(in memory)";
  o.in_memory = true;
  r->outs_.push_back(std::move(o));
  return r;
}

const std::string& Recorder::text() const {
  static const std::string none;
  for (const Out& o : outs_)
    if (o.in_memory) return o.memory;
  return none;
}

Recorder::~Recorder() {
  for (Out& o : outs_)
    if (o.fd >= 0) ::close(o.fd);
}

void Recorder::add_journal(const std::string& path) {
  Out o;
  o.path = path;
  o.journal = true;
  outs_.push_back(std::move(o));
  journal_ = static_cast<int>(outs_.size()) - 1;
}

// One write a call, so what is taken is in the file at once (a killed run
// loses nothing it played); after the first failure nothing more, so that
// a cut file never gains lines past its gap.
void Recorder::put(Out& o, const std::string& text) {
  if (!o.error.empty() || text.empty()) return;
  if (o.in_memory) {
    o.memory += text;
    return;
  }
  const char* what = o.journal ? "cannot write the journal " : "cannot write the recording ";
  std::string all;
  const std::string* out = &text;
  if (o.fd < 0) {
    if (o.journal && o.head == text) return;  // the head waits for the first input
    std::string why;
    o.fd = machine::open_output(o.path, false, &why);
    if (o.fd < 0) {
      o.error = what + o.path + ": " + why;
      return;
    }
    all = o.head + text;
    out = &all;
    if (o.journal) sync_directory_of(o.path);
  }
  if (!machine::write_all(o.fd, out->data(), out->size())) {
    o.error = what + o.path + ": " + std::strerror(errno);
    return;
  }
  if (o.journal && written) written();
}

void Recorder::close_out(Out& o) {
  if (o.fd < 0) return;
  if (::close(o.fd) != 0 && o.error.empty())
    o.error = std::string(o.journal ? "cannot write the journal " : "cannot write the recording ") + o.path + ": " +
              std::strerror(errno);
  o.fd = -1;
}

std::string Recorder::error() {
  for (Out& o : outs_) {
    if (o.journal) continue;
    close_out(o);
    return o.error;
  }
  return {};
}

std::string Recorder::journal_error() {
  if (journal_ < 0) return {};
  close_out(outs_[journal_]);
  return outs_[journal_].error;
}

void Recorder::start(uint32_t seed, const std::vector<std::string>& game_args, const char* version,
                     const std::string& lang) {
  std::string args;
  for (const auto& a : game_args) args += " " + quoted(a);
  const std::string lang_option = lang == "ja" ? "" : " --lang=" + lang;
  std::string head = "# TORVA " + std::string(version) + ", recorded game; game arguments:" +
                     (game_args.empty() ? std::string(" none") : args) + "\n";
  head += "# replay: torva --frontend=headless" + lang_option + " --script=THIS_FILE\n";
  head += "seed " + std::to_string(seed) + "\n";
  if (!game_args.empty()) head += "args" + args + "\n";
  // The game's own texts need no line, so that such recordings stay
  // readable by a torva that has no `lang`.
  if (lang != "ja") head += "lang " + lang + "\n";
  if (score) turn_score_ = score();
  for (Out& o : outs_) {
    if (o.journal) o.head = head;
    put(o, head);
  }
}

bool Recorder::resume(const std::string& kept, uint64_t tick, std::string* error) {
  for (Out& o : outs_) {
    o.written_tick = tick;
    if (!o.journal) {
      put(o, kept);
      continue;
    }
    // Whole or not at all: the journal's cut line goes, and a failed write
    // leaves the journal as it was.
    const std::string fresh = o.path + ".new";
    std::string why;
    unlink(fresh.c_str());
    const int fd = machine::open_output(fresh, true, &why);
    if (fd < 0 || !machine::write_all(fd, kept.data(), kept.size()) || fsync(fd) != 0 ||
        rename(fresh.c_str(), o.path.c_str()) != 0) {
      if (why.empty()) why = std::strerror(errno);
      if (fd >= 0) {
        ::close(fd);
        unlink(fresh.c_str());
      }
      *error = "cannot write the journal " + o.path + ": " + why;
      return false;
    }
    o.fd = fd;
    sync_directory_of(o.path);
  }
  if (score) turn_score_ = score();
  have_tick_ = true;
  tick_ = tick;
  return true;
}

bool Recorder::key(machine::Machine&, int code, bool down) {
  pending_.push_back({down ? Event::DOWN : Event::UP, code});
  return true;
}

bool Recorder::typed(machine::Machine&, uint8_t c) {
  pending_.push_back({Event::CHAR, c});
  return true;
}

bool Recorder::release_all(machine::Machine&) {
  pending_.push_back({Event::ALL_UP, 0});
  return true;
}

bool Recorder::after_pump(machine::Machine& m) {
  uint64_t now = m.elapsed_ticks();
  first_of_tick_ = !have_tick_ || now != tick_;
  have_tick_ = true;
  tick_ = now;
  if (first_of_tick_) take(m, now);
  return first_of_tick_;
}

// Gives the machine what came since the last tick, as a script's commands
// would give it, and notes the commands.
void Recorder::take(machine::Machine& m, uint64_t tick) {
  if (finished_) return;
  // A confirmed turn changes the score (no turn scores 0); so does a new
  // round, which is worth a check as well.
  const bool turned = journal_ >= 0 && score && score() != turn_score_;
  // Most ticks: no input, no turn, nothing to write.
  if (!turned && pending_.empty() && !m.close_requested()) return;
  std::vector<std::string> turn;
  if (turned) {
    turn_score_ = score();
    if (std::string e = score_expect(m); !e.empty()) turn.push_back(std::move(e));
    turn.push_back("# stage " + std::to_string(stage ? stage() : 1) + ", score " + std::to_string(turn_score_));
  }
  if (pending_.empty() && !m.close_requested()) {
    write_lines(tick, {}, turn);
    return;
  }
  Batch b;
  b.tick = tick;
  b.expect = score_expect(m);
  if (score) b.score = score();
  if (state_json) {
    b.state = state_json();
    std::replace(b.state.begin(), b.state.end(), '\n', ' ');
    while (!b.state.empty() && b.state.back() == ' ') b.state.pop_back();
  }
  // What it gives the machine passes no tap: it has passed them already.
  std::vector<machine::InputTap*> taps;
  taps.swap(m.input_taps);
  std::vector<uint8_t> auto_chars;  // queued by a hold, as the script's hold does
  std::string text;
  auto flush_text = [&] {
    if (!text.empty()) b.lines.push_back("type " + quoted(text));
    text.clear();
  };
  auto release = [&](int code) {
    if (!held(m, code)) return;
    flush_text();
    m.key_up(code);
    b.lines.push_back("release " + key_name(code));
  };
  for (size_t i = 0; i < pending_.size(); ++i) {
    const Event& e = pending_[i];
    switch (e.kind) {
      case Event::DOWN: {
        std::string name = key_name(e.value);
        // A key no script can name is one the game never reads.
        if (name.empty() || held(m, e.value)) break;
        flush_text();
        m.key_down(e.value);
        int c = machine::key::typed_char(e.value, held(m, machine::key::SHIFT), held(m, machine::key::CTRL));
        // A hold types the key's character only where the host typed it
        // too, before its next key: a layout's other character ("@" of
        // Shift+2 on most keyboards) comes as it was typed.
        bool typed_too = false;
        for (size_t j = i + 1; c >= 0 && !typed_too && j < pending_.size() && pending_[j].kind != Event::DOWN; ++j)
          typed_too = pending_[j].kind == Event::CHAR && pending_[j].value == c;
        if (typed_too) {
          m.type_char(static_cast<uint8_t>(c));
          auto_chars.push_back(static_cast<uint8_t>(c));
        }
        b.lines.push_back("hold " + name + (c >= 0 && !typed_too ? " silent" : ""));
        break;
      }
      case Event::UP:
        release(e.value);
        break;
      case Event::ALL_UP:
        for (int code = 0; code < 128; ++code) release(code);
        break;
      case Event::CHAR: {
        auto it = std::find(auto_chars.begin(), auto_chars.end(), static_cast<uint8_t>(e.value));
        if (it != auto_chars.end()) {
          auto_chars.erase(it);
        } else if (e.value != '\n') {  // a line of its own in a script
          m.type_char(static_cast<uint8_t>(e.value));
          text.push_back(static_cast<char>(e.value));
        }
        break;
      }
    }
  }
  flush_text();
  pending_.clear();
  m.input_taps.swap(taps);
  write_lines(tick, b.lines, turn);
  if (b.lines.empty() && !m.close_requested()) return;
  last_ = std::move(b);
  have_batch_ = true;
  last_close_ = m.close_requested();
}

// A batch without lines is written at the end, as the tick of the check.
void Recorder::write_lines(uint64_t tick, const std::vector<std::string>& lines,
                           const std::vector<std::string>& turn) {
  for (Out& o : outs_) {
    const bool notes = o.journal && !turn.empty();
    if (lines.empty() && !notes) continue;
    std::string text;
    if (tick > o.written_tick) text = "wait " + std::to_string(tick - o.written_tick) + "\n";
    o.written_tick = tick;
    for (const auto& l : lines) text += l + "\n";
    if (notes)
      for (const auto& l : turn) text += l + "\n";
    put(o, text);
    // A confirmed turn is kept whatever happens next.
    if (notes && o.fd >= 0 && o.error.empty() && fsync(o.fd) != 0)
      o.error = "cannot write the journal " + o.path + ": " + std::strerror(errno);
  }
}

// Every batch is in the file as soon as it is taken; the replay looks at
// the game's tick once more after the last wait.
std::string Recorder::so_far_tail(uint64_t tick) const { return tail(false, tick); }

std::string Recorder::journal_tail(uint64_t tick) const { return tail(true, tick); }

std::string Recorder::tail(bool journal, uint64_t tick) const {
  if (finished_) return "";
  for (const Out& o : outs_) {
    if (o.journal != journal) continue;
    if (tick + 1 <= o.written_tick) return "";
    return "wait " + std::to_string(tick + 1 - o.written_tick) + "\n";
  }
  return "";
}

// The check of the score comes at the tick of the last input, after its
// lines (a script's commands of one tick all see the same screen); the
// final score is the last line, so a file that holds it is whole.
void Recorder::finish(machine::Machine& m, bool farewell) {
  if (finished_) return;
  finished_ = true;
  for (Out& o : outs_) {
    if (o.journal) {
      if (farewell && (o.fd >= 0 || o.holds_game)) {
        close_out(o);
        unlink(o.path.c_str());
        continue;
      }
      if (o.fd < 0) continue;  // never played: a game left there stays
      // Resumed at the tick it was left, so the clock reads as it did.
      const uint64_t end = have_batch_ && last_close_ ? last_.tick : m.elapsed_ticks();
      if (end > o.written_tick) put(o, "wait " + std::to_string(end - o.written_tick) + "\n");
      o.written_tick = end;
      if (o.error.empty() && fsync(o.fd) != 0)
        o.error = "cannot write the journal " + o.path + ": " + std::strerror(errno);
      continue;
    }
    std::string text;
    int final_score = score ? score() : 0;
    if (have_batch_) {
      if (last_.tick > o.written_tick) text += "wait " + std::to_string(last_.tick - o.written_tick) + "\n";
      o.written_tick = last_.tick;
      if (!last_.expect.empty()) text += last_.expect + "\n";
      if (!last_.state.empty()) text += "# state at the last input: " + last_.state + "\n";
      final_score = last_.score;
    }
    // The game ended on its own after the last input: the replay waits for
    // it rather than closing it first (one tick more, since it ended within
    // that tick).
    if (!last_close_) text += "wait " + std::to_string(m.elapsed_ticks() - o.written_tick + 1) + "\n";
    text += "# final score: " + std::to_string(final_score) + "\n";
    put(o, text);
  }
}

// ---- replays

bool ReplayGuard::key(machine::Machine& m, int code, bool down) {
  if (code == machine::key::SHIFT) shift_ = down;
  if (code == machine::key::ESC && down && shift_) m.request_close();
  return true;
}

}  // namespace frontend
