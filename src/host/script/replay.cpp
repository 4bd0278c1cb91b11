#include "host/script/replay.h"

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

std::unique_ptr<Recorder> Recorder::open(const std::string& path, std::string* error, bool checks) {
  std::unique_ptr<Recorder> r(new Recorder);
  if (!r->also(path, checks, error)) return nullptr;
  return r;
}

bool Recorder::also(const std::string& path, bool checks, std::string* error) {
  // Never through a planted link or onto a device; an existing recording is
  // replaced.
  std::string why;
  const int fd = machine::open_output(path, false, &why);
  if (fd < 0) {
    *error = "cannot write the recording " + path + ": " + why;
    return false;
  }
  outs_.push_back({fd, path, checks});
  return true;
}

Recorder::~Recorder() {
  for (const Out& o : outs_)
    if (o.fd >= 0) ::close(o.fd);
}

// One write a call, so what is taken is in the file at once (a killed run
// loses nothing it played); after the first failure nothing more, so that
// a cut file never gains lines past its gap.
void Recorder::put(const std::string& text, const std::string* checked) {
  if (!error_.empty() || text.empty()) return;
  for (const Out& o : outs_) {
    const std::string& t = o.checks && checked != nullptr ? *checked : text;
    if (!machine::write_all(o.fd, t.data(), t.size())) {
      error_ = "cannot write the recording " + o.path + ": " + std::strerror(errno);
      return;
    }
  }
  if (written) written();
}

std::string Recorder::error() {
  for (Out& o : outs_) {
    if (o.fd < 0) continue;
    if (::close(o.fd) != 0 && error_.empty())
      error_ = "cannot write the recording " + o.path + ": " + std::strerror(errno);
    o.fd = -1;
  }
  return error_;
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
  put(head);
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
  if (finished_ || (pending_.empty() && !m.close_requested())) return;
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
  if (b.lines.empty() && !m.close_requested()) return;
  write_batch(b);
  last_ = std::move(b);
  have_batch_ = true;
  last_close_ = m.close_requested();
}

void Recorder::write_batch(const Batch& b) {
  if (b.lines.empty()) return;  // its tick is the check's, written at the end
  std::string text;
  if (b.tick > written_tick_) text = "wait " + std::to_string(b.tick - written_tick_) + "\n";
  written_tick_ = b.tick;
  // A script's commands of one tick all see the same screen: the check
  // goes before the lines that came in it.
  std::string checked = text;
  if (!b.expect.empty() && b.expect != last_check_) {
    checked += b.expect + "\n";
    last_check_ = b.expect;
  }
  for (const auto& l : b.lines) {
    text += l + "\n";
    checked += l + "\n";
  }
  put(text, &checked);
}

// Every batch is in the file as soon as it is taken; the replay looks at
// the game's tick once more after the last wait.
std::string Recorder::so_far_tail(uint64_t tick) const {
  if (finished_ || tick + 1 <= written_tick_) return "";
  return "wait " + std::to_string(tick + 1 - written_tick_) + "\n";
}

// The check of the score comes at the tick of the last input, after its
// lines (a script's commands of one tick all see the same screen); the
// final score is the last line, so a file that holds it is whole.
void Recorder::finish(machine::Machine& m) {
  if (finished_) return;
  finished_ = true;
  std::string text;
  int final_score = score ? score() : 0;
  if (have_batch_) {
    if (last_.tick > written_tick_) text += "wait " + std::to_string(last_.tick - written_tick_) + "\n";
    written_tick_ = last_.tick;
    if (!last_.expect.empty()) text += last_.expect + "\n";
    if (!last_.state.empty()) text += "# state at the last input: " + last_.state + "\n";
    final_score = last_.score;
  }
  // The game ended on its own after the last input: the replay waits for
  // it rather than closing it first (one tick more, since it ended within
  // that tick).
  if (!last_close_) text += "wait " + std::to_string(m.elapsed_ticks() - written_tick_ + 1) + "\n";
  text += "# final score: " + std::to_string(final_score) + "\n";
  put(text);
}

// ---- replays

bool ReplayGuard::key(machine::Machine& m, int code, bool down) {
  if (code == machine::key::SHIFT) shift_ = down;
  if (code == machine::key::ESC && down && shift_) m.request_close();
  return true;
}

}  // namespace frontend
