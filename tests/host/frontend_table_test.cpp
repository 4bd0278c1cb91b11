// The front-end table: its rows, and which one the host entry starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frontend_table.h"
#include "frontend/headless.h"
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

TEST(FrontendTable, ANameNotInTheTableStartsNothing) {
  frontend::HostOptions options;
  options.frontend = "teletype";
  std::string error = "unset";
  EXPECT_EQ(frontend::make_frontend(options, nullptr, &error), nullptr);
  EXPECT_EQ(error, "");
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
