/*
 * Turns script lines into commands and carries them out against the machine's clock, keys and
 * screen. A line is cut into tokens and parsed into a ScriptCommand, then either queued by
 * load_text or, from standard input, handed straight to the runner. run_due takes commands in
 * order: those that finish at once share one step, while a wait, until or press keeps busy_ set
 * and is polled again on later steps. Loading or use_stdin has to come before the first step,
 * since a runner with no commands reaches its end there and takes no more.
 */
#include "host/script/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "machine/compose.h"
#include "machine/host_names.h"
#include "machine/out_file.h"
#include "machine/plain_text.h"
#include "machine/png.h"
#include "machine/screen_dump.h"
#include "machine/textcodes.h"

namespace frontend {

namespace {

constexpr size_t MAX_SCRIPT_BYTES = 16u << 20;
constexpr size_t MAX_LINE_BYTES = 64u << 10;
constexpr int64_t DEFAULT_PRESS_TICKS = 3;
constexpr int64_t DEFAULT_UNTIL_TICKS = 10000;
// A std::string rather than a literal, so that choosing between it and state_json() yields a
// reference and copies nothing.
const std::string NO_STATE = "{}\n";  // a run with no game state

// A word or a quoted text of a line: a piece of the line itself, or of
// the texts made for those that held escapes.
struct Token {
  bool quoted = false;
  bool unescaped = false;  // in Tokens::texts rather than the line
  // Offsets rather than pointers, because texts may move in memory as later tokens of the same
  // line are added to it.
  size_t at = 0, len = 0;
};
// The tokens of one line; kept from line to line, so loading a script
// allocates nothing for them once warm.
struct Tokens {
  std::vector<Token> list;
  std::string texts;
  std::string_view line;
  // The view holds only until the next tokenize and while the caller's line lives, so whatever a
  // command keeps has to be copied out of it.
  std::string_view operator[](size_t i) const {
    const Token& t = list[i];
    return (t.unescaped ? std::string_view(texts) : line).substr(t.at, t.len);
  }
  bool quoted(size_t i) const { return list[i].quoted; }
  size_t size() const { return list.size(); }
};

// Splits a line into words and quoted texts ("\"" and "\\" escape); a '#'
// outside quotes starts a comment.
bool tokenize(std::string_view line, Tokens* out, std::string* error) {
  out->list.clear();
  out->texts.clear();
  out->line = line;
  size_t i = 0;
  // A carriage return counts as blank, so lines ending in CR LF read the same as those ending in
  // LF.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < line.size()) {
    const char c = line[i];
    if (blank(c)) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token t;
      t.quoted = true;
      t.at = ++i;
      // Most texts hold no escape: they stay pieces of the line.
      size_t end = i;
      while (end < line.size() && line[end] != '"' && line[end] != '\\') ++end;
      if (end < line.size() && line[end] == '"') {
        t.len = end - i;
        i = end + 1;
      } else {
        // The copy starts again at the text's first character, so what the scan above passed over
        // is not lost: "a\"b" is stored as the three characters a"b. A backslash before anything
        // but a quote or a backslash is kept as it is. A text with no closing quote comes here
        // too, runs to the end of the line and is refused.
        t.unescaped = true;
        t.at = out->texts.size();
        bool closed = false;
        while (i < line.size()) {
          const char d = line[i++];
          if (d == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
            out->texts.push_back(line[i++]);
          } else if (d == '"') {
            closed = true;
            break;
          } else {
            out->texts.push_back(d);
          }
        }
        if (!closed) {
          *error = "unterminated text";
          return false;
        }
        t.len = out->texts.size() - t.at;
      }
      out->list.push_back(t);
    } else {
      Token t;
      // A word ends only at a blank, so a quote or '#' inside it is part of it: a#b is one word,
      // not a word and a comment.
      t.at = i;
      while (i < line.size() && !blank(line[i])) ++i;
      t.len = i - t.at;
      out->list.push_back(t);
    }
  }
  return true;
}

// A line without its line feed; reading stops one byte past MAX_LINE_BYTES,
// which the caller refuses. false at the end of the input.
bool read_bounded_line(std::FILE* in, std::string* line) {
  line->clear();
  bool any = false;
  for (int c; (c = std::getc(in)) != EOF;) {
    any = true;
    if (c == '\n') return true;
    // The line can grow to 65537 bytes, one more than allowed, which is how the caller tells a
    // line that is too long from one of exactly 64 KiB. The rest of such a line stays unread.
    if (line->size() <= MAX_LINE_BYTES) line->push_back(static_cast<char>(c));
    else return true;  // too long already: the caller refuses it
  }
  return any;
}

bool parse_number(std::string_view s, int64_t lo, int64_t hi, int64_t* out) {
  // Twelve digits give at most 999,999,999,999, so the sum below cannot overflow before the range
  // is checked. Leading zeros count towards the twelve, and a sign is refused like any other
  // non-digit.
  if (s.empty() || s.size() > 12) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

bool parse_script_line(std::string_view line, int number, ScriptCommand* out, std::string* error) {
  // Kept between calls for its buffers alone: everything the command needs is copied into *out
  // before the return.
  static thread_local Tokens w;
  *out = ScriptCommand{};
  if (!tokenize(line, &w, error)) return false;
  if (w.size() == 0) return true;  // blank or comment: line 0 marks "nothing"
  out->line = number;
  const std::string name(w[0]);
  auto argc = w.size() - 1;
  auto need_text = [&](size_t i) {
    if (i >= w.size() || !w.quoted(i)) {
      *error = name + ": a text in double quotes is needed";
      return false;
    }
    out->text = w[i];
    // Converted while parsing, so a text that could never match is refused here instead of leaving
    // an until to run out its ticks. Both until and expect compare these cells, and use the text
    // itself for messages.
    if (!machine::utf8_to_cells(out->text, out->cells)) {
      *error = name + ": the text holds a character the machine has no code for";
      return false;
    }
    return true;
  };
  auto need_key = [&](size_t i) {
    if (i >= w.size()) {
      *error = name + ": a key is needed";
      return false;
    }
    out->key = machine::key::from_name(std::string(w[i]));
    if (out->key < 0) {
      *error = "unknown key: " + std::string(w[i]);
      return false;
    }
    return true;
  };
  auto optional_ticks = [&](size_t i, int64_t def) {
    // The default goes in first and parse_number writes only on success: "press KEY" keeps 3,
    // "press KEY 10" gets 10.
    out->n = def;
    if (i < w.size() && !parse_number(w[i], 0, 1'000'000'000, &out->n)) {
      *error = name + ": not a tick count: " + std::string(w[i]);
      return false;
    }
    return true;
  };
  auto need_file = [&](size_t i) {
    if (i >= w.size() || w[i].empty()) {
      *error = name + ": a file name is needed";
      return false;
    }
    out->text = w[i];
    return true;
  };
  auto at_most = [&](size_t n) {
    if (argc > n) {
      *error = name + ": too many arguments";
      return false;
    }
    return true;
  };
  using K = ScriptCommand;
  if (name == "wait") {
    out->kind = K::WAIT;
    // Checked here because optional_ticks would take a missing count as its default of 0.
    if (argc < 1) {
      *error = "wait: a tick count is needed";
      return false;
    }
    return optional_ticks(1, 0) && at_most(1);
  }
  if (name == "until") {
    out->kind = K::UNTIL;
    return need_text(1) && optional_ticks(2, DEFAULT_UNTIL_TICKS) && at_most(2);
  }
  if (name == "press") {
    out->kind = K::PRESS;
    return need_key(1) && optional_ticks(2, DEFAULT_PRESS_TICKS) && at_most(2);
  }
  if (name == "hold" || name == "release") {
    out->kind = name == "hold" ? K::HOLD : K::RELEASE;
    // "hold KEY silent": down without its character (the keyboard's
    // layout typed another, or none), as a recording notes it.
    if (out->kind == K::HOLD && argc == 2 && !w.quoted(2) && w[2] == "silent") {
      // hold has no tick count, so n serves as the mark that start() looks for; a plain hold
      // leaves it at 0.
      out->n = 1;
      return need_key(1);
    }
    return need_key(1) && at_most(1);
  }
  if (name == "type") {
    out->kind = K::TYPE;
    // No conversion to cells as need_text does: start() types the bytes of this text one by one as
    // they stand.
    if (!(argc >= 1 && w.quoted(1))) {
      *error = "type: a text in double quotes is needed";
      return false;
    }
    out->text = w[1];
    return at_most(1);
  }
  if (name == "expect") {
    out->kind = K::EXPECT;
    int64_t x = 0, y = 0;
    if (argc < 3 || !parse_number(w[1], 0, 79, &x) || !parse_number(w[2], 0, 24, &y)) {
      *error = "expect: column 0..79, row 0..24 and a text are needed";
      return false;
    }
    out->x = static_cast<int>(x);
    out->y = static_cast<int>(y);
    return need_text(3) && at_most(3);
  }
  if (name == "screen" || name == "shot" || name == "state") {
    out->kind = name == "screen" ? K::SCREEN : name == "shot" ? K::SHOT : K::STATE;
    if (!need_file(1) || !at_most(1)) return false;
    // For screen and state "-" means standard output; a picture has to go to a named file.
    if (out->kind == K::SHOT && out->text == "-") {
      *error = "shot: a file name is needed";
      return false;
    }
    return true;
  }
  if (name == "seed") {
    out->kind = K::SEED;
    // The range is that of uint32_t, so the cast in load_text loses nothing.
    if (argc != 1 || !parse_number(w[1], 0, 0xFFFFFFFFll, &out->n)) {
      *error = "seed: a number 0..4294967295 is needed";
      return false;
    }
    return true;
  }
  if (name == "args") {
    out->kind = K::ARGS;
    // "args" alone is valid: it gives an empty list, which still sets game_args, unlike a script
    // with no args line.
    for (size_t i = 1; i < w.size(); ++i) {
      if (!w.quoted(i)) {
        *error = "args: each argument in double quotes";
        return false;
      }
      out->words.emplace_back(w[i]);
    }
    return true;
  }
  if (name == "lang") {
    out->kind = K::LANG;
    if (argc != 1 || (w[1] != "ja" && w[1] != "en")) {
      *error = "lang: ja or en is needed";
      return false;
    }
    out->text = w[1];
    return true;
  }
  if (name == "end") {
    out->kind = K::END;
    return at_most(0);
  }
  *error = "unknown command: " + name;
  return false;
}

bool ScriptRunner::load(const std::string& path, std::string* error) {
  std::string text;
  if (!read_script_file(path, &text, error)) return false;
  return load_text(text, machine::shown_path(path), error);
}

bool read_script_file(const std::string& path, std::string* out, std::string* error) {
  const std::string shown = machine::shown_path(path);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  // The message is built before the close, which could change errno.
  if (fd < 0 || fstat(fd, &st) != 0) {
    *error = "cannot read script " + shown + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    close(fd);
    *error = "script " + shown + " is a directory";
    return false;
  }
  // Read up to one byte past the bound: /dev/zero or a fifo that never ends
  // is refused as soon as it has said too much.
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read script " + shown + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    // Tested after the append, so the text can pass the bound by at most one buffer before it is
    // refused; exactly 16 MiB is still accepted.
    if (text.size() > MAX_SCRIPT_BYTES) {
      *error = "script " + shown + " is larger than 16 MiB";
      close(fd);
      return false;
    }
  }
  close(fd);
  *out = std::move(text);
  return true;
}

namespace {
// What a replay may not do: write files where the recording says.
bool writes_a_file(const ScriptCommand& cmd) {
  return cmd.kind == ScriptCommand::SCREEN || cmd.kind == ScriptCommand::SHOT || cmd.kind == ScriptCommand::STATE;
}
}  // namespace

// The lines are views into text, while the commands own copies of what they need. When seed, args
// or lang stands more than once, the last one counts.
bool ScriptRunner::load_text(const std::string& text, const std::string& path, std::string* error) {
  bool unended = false;
  const std::vector<std::string_view> lines = machine::pieces_of(text, '\n', &unended);
  int number = 0;
  std::optional<std::string> old_lang;
  commands_.reserve(commands_.size() + lines.size());
  for (const std::string_view line : lines) {
    ++number;
    // A recording cut short ends in a part of a line: it is no command.
    if (replay && unended && number == static_cast<int>(lines.size())) break;
    // This line and the "# replay: " one are comments to the tokenizer, so they have to be read
    // from the raw line.
    if (line.starts_with("# final score: ")) has_final_score = true;
    if (line.starts_with("# replay: "))
      old_lang = line.find(" --lang=en ") != std::string_view::npos ? "en" : "ja";
    if (line.size() > MAX_LINE_BYTES) {
      *error = path + ":" + std::to_string(number) + ": a line longer than 64 KiB";
      return false;
    }
    ScriptCommand cmd;
    std::string why;
    if (!parse_script_line(line, number, &cmd, &why)) {
      *error = path + ":" + std::to_string(number) + ": " + machine::escape_controls(why);
      return false;
    }
    if (cmd.kind == ScriptCommand::SEED) seed = static_cast<uint32_t>(cmd.n);
    if (replay && writes_a_file(cmd)) {
      *error = path + ":" + std::to_string(number) + ": a replay writes no files: " +
               machine::escape_controls(std::string(line));
      return false;
    }
    if (cmd.kind == ScriptCommand::ARGS) game_args = cmd.words;
    if (cmd.kind == ScriptCommand::LANG) lang = cmd.text;
    // The command is moved away here, so everything that looks at it stands above. seed, args and
    // lang are queued as well; start() passes over them.
    if (cmd.line != 0) commands_.push_back(std::move(cmd));
  }
  // A lang line wins wherever it stands; the language of the head is only the fallback.
  if (!lang) lang = old_lang;
  return true;
}

void ScriptRunner::use_stdin() { from_stdin_ = true; }

bool ScriptRunner::next_command(ScriptCommand* out) {
  if (!from_stdin_) {
    if (pc_ >= commands_.size()) return false;
    *out = std::move(commands_[pc_++]);  // each is run once
    return true;
  }
  std::string line;
  // The read blocks until a line arrives, and the game stands still with it. A line that does not
  // parse is answered with an error and the next one is read in its place; a blank or comment line
  // gets no answer.
  while (read_bounded_line(stdin, &line)) {
    ++stdin_lines_;
    if (line.size() > MAX_LINE_BYTES) {
      // Nothing after it can be trusted to be the line it seems.
      const std::string why = "line " + std::to_string(stdin_lines_) + " is longer than 64 KiB";
      machine::say("standard input: " + why);
      machine::put_text(stdout, "error: " + why + "\n", true);
      throw machine::ProgramExit{2};
    }
    std::string why;
    if (!parse_script_line(line, stdin_lines_, out, &why)) {
      machine::put_text(stdout, "error: " + machine::escape_controls(why) + "\n", true);
      continue;
    }
    if (replay && writes_a_file(*out)) {
      const std::string what = "line " + std::to_string(stdin_lines_) + ": a replay writes no files: " + machine::escape_controls(line);
      machine::say("standard input: " + what);
      machine::put_text(stdout, "error: " + what + "\n", true);
      throw machine::ProgramExit{2};
    }
    if (out->line != 0) return true;
  }
  return false;
}

void ScriptRunner::finish_ok() {
  busy_ = false;
  if (from_stdin_) machine::put_text(stdout, "ok\n", true);
}

void ScriptRunner::fail(const ScriptCommand& cmd, const std::string& what, const std::string& context) {
  // Names and texts came from the script: no control codes to the terminal.
  const std::string shown = machine::escape_controls(what);
  machine::put_text(stderr, "error: " + std::to_string(cmd.line) + ": " + shown + "\n" + context);
  if (from_stdin_) machine::put_text(stdout, "error: " + shown + "\n", true);
  // The exception passes through run_due, where Leave still clears both flags.
  throw machine::ProgramExit{3};
}

bool ScriptRunner::write_output(const std::string& file, const std::string& data, std::string* error) {
  if (file == "-") {
    machine::put_text(stdout, data, from_stdin_ || !gather_output);
    return true;
  }
  // The sink the tests write to when only the run matters.
  if (file == "/dev/null") return true;
  std::string why;
  int open_errno = 0;
  if (!machine::write_output_file(file, data.data(), data.size(), false, &why, &open_errno)) {
    *error = "cannot write " + machine::shown_path(file) + (open_errno != 0 ? "" : ": " + why);
    return false;
  }
  return true;
}

bool ScriptRunner::start(machine::Machine& m, ScriptCommand&& next) {
  using K = ScriptCommand;
  // Moved into the member because poll_current needs the command on later steps, after the
  // caller's copy is gone.
  current_ = std::move(next);
  const ScriptCommand& cmd = current_;
  started_ = m.elapsed_ticks();
  // Each until has its own text, so rows searched for an earlier one say nothing about it: its
  // first poll has to look at all of them.
  searched_ = false;
  idle_ = false;
  auto shift = [&] { return m.key_held(machine::key::SHIFT); };
  auto ctrl = [&] { return m.key_held(machine::key::CTRL); };
  auto down = [&](int key) {
    m.key_down(key);
    // Asked after the key is down and with the modifiers as held now, so a script types a shifted
    // character by holding SHIFT first. A negative result means the key types nothing.
    int c = machine::key::typed_char(key, shift(), ctrl());
    if (c >= 0) m.type_char(static_cast<uint8_t>(c));
  };
  std::string error;
  switch (cmd.kind) {
    case K::WAIT:
    case K::UNTIL:
      busy_ = true;
      // Polled at once, so "wait 0", or an until whose text is already on the screen, finishes in
      // this same step.
      return poll_current(m);
    case K::PRESS:
      down(cmd.key);
      busy_ = true;
      return poll_current(m);
    case K::HOLD:
      if (cmd.n == 1) m.key_down(cmd.key);
      else down(cmd.key);
      return true;
    case K::RELEASE:
      m.key_up(cmd.key);
      return true;
    case K::TYPE:
      for (unsigned char c : cmd.text) m.type_char(c);
      return true;
    case K::EXPECT:
      if (!machine::text_at(m, cmd.x, cmd.y, cmd.cells))
        fail(cmd, "expect " + std::to_string(cmd.x) + " " + std::to_string(cmd.y) + " \"" + cmd.text + "\": not there",
             "row " + std::to_string(cmd.y) + ": " + machine::dump_row(m, cmd.y) + "\n");
      return true;
    case K::SCREEN:
      if (!screen_dump_) screen_dump_ = std::make_unique<machine::ScreenDump>();
      if (!write_output(cmd.text, screen_dump_->dump(m), &error)) fail(cmd, error, "");
      return true;
    case K::SHOT: {
      std::vector<uint32_t> frame(machine::SCREEN_W * machine::SCREEN_H);
      machine::compose_frame(m, frame.data());
      if (!machine::write_png(cmd.text, frame.data(), machine::SCREEN_W, machine::SCREEN_H, &error))
        fail(cmd, error, "");
      return true;
    }
    case K::STATE:
      if (!write_output(cmd.text, state_json ? state_json() : NO_STATE, &error))
        fail(cmd, error, "");
      return true;
    case K::SEED:
    case K::ARGS:
    case K::LANG:
      return true;  // taken before the game started
    case K::END:
      done_ = true;
      if (close_at_end) m.request_close();
      return true;
  }
  return true;
}

bool ScriptRunner::poll_current(machine::Machine& m) {
  using K = ScriptCommand;
  uint64_t now = m.elapsed_ticks();
  switch (current_.kind) {
    case K::WAIT:
      // A "wait 5" started at tick 100 ends at the first poll at 105 or later. If that poll comes
      // at 107, the next command counts from 107.
      return now - started_ >= static_cast<uint64_t>(current_.n);
    case K::PRESS:
      // With the default of 3, a key pressed at tick 100 is released at the first poll at 103 or
      // later; with 0 it goes down and up in one step.
      if (now - started_ < static_cast<uint64_t>(current_.n)) return false;
      m.key_up(current_.key);
      return true;
    case K::UNTIL:
      // The search comes before the time check, so a text that appears on the last tick still
      // counts, and "until TEXT 0" looks exactly once.
      if (!searched_ || m.generation != searched_generation_) {
        searched_generation_ = m.generation;
        if (search_changed_rows(m)) return true;
      }
      if (now - started_ >= static_cast<uint64_t>(current_.n))
        fail(current_, "until \"" + current_.text + "\": not on the screen after " + std::to_string(current_.n) + " ticks",
             machine::dump_text_screen(m));
      return false;
    default:
      return true;
  }
}

bool ScriptRunner::search_changed_rows(const machine::Machine& m) {
  const bool all = !searched_;
  searched_ = true;
  for (int row = 0; row < machine::TEXT_ROWS; ++row) {
    uint8_t* seen = searched_text_ + row * ROW_BYTES;
    const uint8_t* now = m.text_code + row * ROW_BYTES;
    // An unchanged row was already searched for this same text without success, so it can be
    // skipped.
    if (!all && std::memcmp(seen, now, ROW_BYTES) == 0) continue;
    std::memcpy(seen, now, ROW_BYTES);
    // Each row is searched by itself, so a text that runs over from one row into the next is not
    // found.
    if (machine::find_text_in_row(m, current_.cells, row)) return true;
  }
  return false;
}

void ScriptRunner::note_idle(machine::Machine& m) {
  // Reached only after a poll that said "not yet", with the tick and generation it saw; step_at
  // skips further polls until one of them differs.
  idle_ = busy_;
  idle_at_ = m.elapsed_ticks();
  idle_generation_ = m.generation;
}

void ScriptRunner::run_due(machine::Machine& m) {
  // in_step_ turns away a step made from within a running command, which would otherwise start the
  // next command before this one is through.
  if (done_ || in_step_) return;
  in_step_ = true;
  m.script_input = true;
  // Clears both flags on every way out, the returns below as well as the ProgramExit thrown by
  // fail() or next_command().
  struct Leave {
    bool& flag;
    bool& input;
    ~Leave() { flag = input = false; }
  } leave{in_step_, m.script_input};
  // Goes on until a command has to wait, so a hold, a type and an expect in a row all act within
  // the same step, with no return to the game between them.
  for (;;) {
    if (busy_) {
      if (!poll_current(m)) {
        note_idle(m);
        return;
      }
      finish_ok();
      if (done_) return;
    }
    ScriptCommand cmd;
    if (!next_command(&cmd)) {
      // The end of the script ends the program, as a closed window does.
      done_ = true;
      if (close_at_end) m.request_close();
      return;
    }
    if (start(m, std::move(cmd))) {
      if (!busy_) {
        // Commands that finish at once never set busy_; a wait, until or press that was through at
        // its first poll did, and finish_ok has to clear it.
        if (from_stdin_) machine::put_text(stdout, "ok\n", true);
      } else {
        finish_ok();
      }
      if (done_) return;
    } else {
      note_idle(m);
      return;  // in progress
    }
  }
}

}  // namespace frontend
