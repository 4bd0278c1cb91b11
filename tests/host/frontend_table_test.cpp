// The front-end table: its rows, and which one the host entry starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/frontend_table.h"
#include "frontend/headless/headless.h"
#include "host/key_names.h"
#include "host/options.h"

namespace {

TEST(FrontendTable, RowsInTheOrderTried) {
  std::vector<std::string> names, unnamed;
  for (const auto& row : frontend::frontend_table()) {
    names.push_back(row.name);
    if (row.tried_unnamed) unnamed.push_back(row.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"window", "terminal", "headless"}));
  // Headless runs only when asked for.
  EXPECT_EQ(unnamed, (std::vector<std::string>{"window", "terminal"}));
}

TEST(FrontendTable, NamedHeadlessStarts) {
  frontend::HostOptions options;
  options.frontend = "headless";
  options.max_ticks = 123;
  std::string error;
  auto host = frontend::make_frontend(options, nullptr, &error);
  ASSERT_NE(host, nullptr) << error;
  EXPECT_NE(dynamic_cast<frontend::HeadlessHost*>(host.get()), nullptr);
  EXPECT_EQ(host->elapsed_ticks(), 0u);
}

// Said in one line that names the table's, and taken as a front-end this
// build lacks (status 2), not as one that cannot start here.
TEST(FrontendTable, ANameNotInTheTableStartsNothing) {
  frontend::HostOptions options;
  options.frontend = "teletype";
  std::string error = "unset";
  bool missing = false;
  EXPECT_EQ(frontend::make_frontend(options, nullptr, &error, nullptr, &missing), nullptr);
  EXPECT_EQ(error, "no front-end is called teletype (window, terminal or headless)");
  EXPECT_TRUE(missing);
}

// A front-end that cannot start here (no terminal on the test's standard
// input) is no missing one.
TEST(FrontendTable, OneThatCannotStartHereIsNotMissing) {
  if (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO)) GTEST_SKIP() << "run on a terminal";
  frontend::HostOptions options;
  options.frontend = "terminal";
  std::string error;
  bool missing = true;
  EXPECT_EQ(frontend::make_frontend(options, nullptr, &error, nullptr, &missing), nullptr);
  EXPECT_NE(error.find("terminal"), std::string::npos) << error;
  EXPECT_FALSE(missing);
}

// Each row's key names fit the help screen's line: eight cells, six for the
// abandon key and nine for the quit key.
TEST(FrontendTable, KeyNamesFitTheHelpScreen) {
  for (const auto& row : frontend::frontend_table()) {
    const torva::KeyNames& k = row.keys;
    const struct {
      const char* what;
      const char* name;
      size_t cells;
    } keys[] = {{"move", k.move, 8},   {"select", k.select, 8},   {"cancel", k.cancel, 8},
                {"mix", k.mix, 8},     {"help", k.help, 8},       {"shell", k.shell, 8},
                {"abandon", k.abandon, 6}, {"quit", k.quit, 9}};
    for (const auto& key : keys) {
      ASSERT_NE(key.name, nullptr) << row.name << " " << key.what;
      EXPECT_GT(std::strlen(key.name), 0u) << row.name << " " << key.what;
      EXPECT_LE(std::strlen(key.name), key.cells) << row.name << " " << key.what;
    }
  }
}

// --frontend takes the table's names and no other, and each has the names
// of its keys for the help screen (not the window's by default).
TEST(FrontendTable, TheOptionAndTheKeyNamesKnowEveryRow) {
  const frontend::HostOption* option = frontend::find_host_option("frontend");
  ASSERT_NE(option, nullptr);
  std::string names;
  for (const auto& row : frontend::frontend_table()) {
    names += (names.empty() ? "" : "|") + std::string(row.name);
    EXPECT_NE(frontend::find_key_names(row.name), nullptr) << row.name;
  }
  EXPECT_EQ(names, option->value);
  EXPECT_EQ(frontend::find_key_names("teletype"), nullptr);
}

}  // namespace
