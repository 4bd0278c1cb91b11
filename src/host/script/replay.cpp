#include "host/script/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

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

std::unique_ptr<Recorder> Recorder::open(const std::string& path, std::string* error) {
  // Never through a planted link; an existing recording is replaced.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  std::FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (f == nullptr) {
    *error = "cannot write the recording " + path + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<Recorder>(new Recorder(f));
}

Recorder::~Recorder() {
  if (file_ != nullptr) std::fclose(file_);
}

void Recorder::start(uint32_t seed, const std::vector<std::string>& game_args, const char* version,
                     const std::string& host_options) {
  std::string args;
  for (const auto& a : game_args) args += " " + quoted(a);
  std::fprintf(file_, "# TORVA %s, recorded game; game arguments:%s\n", version,
               game_args.empty() ? " none" : args.c_str());
  std::fprintf(file_, "# replay: torva --frontend=headless%s --script=THIS_FILE\n", host_options.c_str());
  std::fprintf(file_, "seed %u\n", seed);
  if (!game_args.empty()) std::fprintf(file_, "args%s\n", args.c_str());
  std::fflush(file_);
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
  for (const Event& e : pending_) {
    switch (e.kind) {
      case Event::DOWN: {
        std::string name = key_name(e.value);
        // A key no script can name is one the game never reads.
        if (name.empty() || held(m, e.value)) break;
        flush_text();
        m.key_down(e.value);
        int c = machine::key::typed_char(e.value, held(m, machine::key::SHIFT), held(m, machine::key::CTRL));
        if (c >= 0) {
          m.type_char(static_cast<uint8_t>(c));
          auto_chars.push_back(static_cast<uint8_t>(c));
        }
        b.lines.push_back("hold " + name);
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
  if (have_batch_) write_batch(last_);
  last_ = std::move(b);
  have_batch_ = true;
  last_close_ = m.close_requested();
}

void Recorder::write_batch(const Batch& b) {
  if (b.tick > written_tick_) std::fprintf(file_, "wait %llu\n", static_cast<unsigned long long>(b.tick - written_tick_));
  written_tick_ = b.tick;
  for (const auto& l : b.lines) std::fprintf(file_, "%s\n", l.c_str());
  std::fflush(file_);
}

void Recorder::finish(machine::Machine& m) {
  if (finished_) return;
  finished_ = true;
  if (!have_batch_ && score) std::fprintf(file_, "# final score: %d\n", score());
  if (have_batch_) {
    std::fprintf(file_, "# final score: %d\n", last_.score);
    if (!last_.state.empty()) std::fprintf(file_, "# state at the last input: %s\n", last_.state.c_str());
    if (last_.tick > written_tick_)
      std::fprintf(file_, "wait %llu\n", static_cast<unsigned long long>(last_.tick - written_tick_));
    written_tick_ = last_.tick;
    if (!last_.expect.empty()) std::fprintf(file_, "%s\n", last_.expect.c_str());
    for (const auto& l : last_.lines) std::fprintf(file_, "%s\n", l.c_str());
  }
  // The game ended on its own after the last input: the replay waits for
  // it rather than closing it first (one tick more, since it ended within
  // that tick).
  if (!last_close_) {
    uint64_t end = m.elapsed_ticks();
    std::fprintf(file_, "wait %llu\n", static_cast<unsigned long long>(end - written_tick_ + 1));
  }
  std::fflush(file_);
}

// ---- replays

bool ReplayGuard::key(machine::Machine& m, int code, bool down) {
  if (code == machine::key::SHIFT) shift_ = down;
  if (code == machine::key::ESC && down && shift_) m.request_close();
  return true;
}

}  // namespace frontend
