/*
 * Turns text dumps into rows that tests can index, and puts a recording host between a machine and
 * its own. A dump written by the script in mid-run goes to a TempFile and comes back through
 * read_dump, while one taken in memory goes straight to parse_dump. Both end as the same Dump.
 */
#include "screens_test_util.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "machine/screen_dump.h"
#include "machine/textcodes.h"

namespace screens_test {

// The digits are lower-case hex, so "a" gives 10; at throws if the position lies outside the dump.
int Dump::colour(int x, int y) const {
  const char c = colours.at(static_cast<size_t>(y)).at(static_cast<size_t>(x));
  return c <= '9' ? c - '0' : c - 'a' + 10;
}

Dump parse_dump(const std::string& text) {
  Dump d;
  std::istringstream in(text);
  std::string line;
  bool below = false;
  while (std::getline(in, line)) {
    // The "--" line divides the text rows above from the colour rows below and is not kept.
    if (line == "--") below = true;
    else (below ? d.colours : d.rows).push_back(line);
  }
  return d;
}

Dump read_dump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return parse_dump(ss.str());
}

// mkstemp creates the file empty, so a dump that was never taken reads back as no rows.
TempFile::TempFile() {
  char tmpl[] = "/tmp/tvdumpXXXXXX";
  const int fd = mkstemp(tmpl);
  if (fd >= 0) close(fd);
  path_ = tmpl;
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

// The old host is saved before this one takes its place, as every call is passed on to it.
WatchingHost::WatchingHost(machine::Machine& m) : m_(m), inner_(m.host()) { m.set_host(this); }

WatchingHost::~WatchingHost() { m_.set_host(inner_); }

void WatchingHost::show_wipe_step(machine::Machine& m) { wipe_steps.push_back(machine::dump_text_screen(m)); }

bool WatchingHost::run_child(machine::Machine& m, const std::string& program) {
  programs.push_back(program);
  // The callback runs before the child is started, so it sees the machine as the child will.
  if (on_child) on_child(m);
  return inner_->run_child(m, program);
}

}  // namespace screens_test
