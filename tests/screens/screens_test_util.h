// Helpers of the screen tests: text dumps taken in mid-run, and a host that
// watches the wipe steps and the child program.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "machine/machine.h"

namespace screens_test {

// A text dump (the headless screen format) read back.
struct Dump {
  std::vector<std::string> rows;     // 25 rows of text
  std::vector<std::string> colours;  // 25 rows of 80 hex digits
  int colour(int x, int y) const;
  bool empty() const { return rows.empty(); }
};
Dump parse_dump(const std::string& text);
Dump read_dump(const std::string& path);

// A file name under /tmp for a mid-run dump, removed at the end.
class TempFile {
 public:
  TempFile();
  ~TempFile();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Passes everything to the machine's own host, and records the text screen
// at every wipe step and the machine as the child program finds it.
class WatchingHost : public machine::Host {
 public:
  explicit WatchingHost(machine::Machine& m);
  ~WatchingHost() override;
  uint64_t elapsed_ticks() override { return inner_->elapsed_ticks(); }
  void pump(machine::Machine& m) override { inner_->pump(m); }
  void rest(machine::Machine& m) override { inner_->rest(m); }
  void bell() override { inner_->bell(); }
  void show_wipe_step(machine::Machine& m) override;
  bool run_child(machine::Machine& m, const std::string& program) override;

  std::vector<std::string> wipe_steps;  // text dumps
  std::vector<std::string> programs;
  std::function<void(machine::Machine&)> on_child;  // called as the child starts

 private:
  machine::Machine& m_;
  machine::Host* inner_;
};

}  // namespace screens_test
