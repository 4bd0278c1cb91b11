// --pictures=IMAGE,...: the list as given (no expansion of any kind), and
// the ways it is refused before anything starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"

namespace {

// Runs one command line through the host's parser, with a program name put in front as its first
// argument. The list is taken by value because the parser gets writable char pointers; they point
// into this copy and hold until the return.
bool parse(std::vector<std::string> args, frontend::HostOptions* out, std::string* error) {
  args.insert(args.begin(), "torva");
  // Gathered after the insert, which may move the strings and leave earlier pointers dangling.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return frontend::parse_host_options(static_cast<int>(argv.size()), argv.data(), out, error);
}

}  // namespace

TEST(PicturesOption, ListsTheImagesAsGiven) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> pictures;
  };
  const Case cases[] = {
      {{"--pictures=a.jpg"}, {"a.jpg"}},
      {{"--pictures=~/p/a b.jpg,/x/b.png", "/CG"}, {"~/p/a b.jpg", "/x/b.png"}},
      {{"--pictures=1,2,3,4,5,6"}, {"1", "2", "3", "4", "5", "6"}},
      {{"--pictures=a", "--pictures=b,c"}, {"b", "c"}},  // the last one counts
      {{"/T1"}, {}},
  };
  // Fresh options for each case keep one list from reaching the next.
  for (const Case& c : cases) {
    frontend::HostOptions o;
    std::string error;
    ASSERT_TRUE(parse(c.args, &o, &error)) << c.args[0] << ": " << error;
    EXPECT_EQ(o.pictures, c.pictures) << c.args[0];
  }
}

TEST(PicturesOption, RefusedWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The message is compared whole, quoted argument included, so a change of wording shows here.
  // Seven names fail where the six in the test above pass, which fixes the limit from both sides.
  const Case cases[] = {
      {{"--pictures"}, "--pictures needs images, separated by commas: --pictures"},
      {{"--pictures="}, "--pictures needs images, separated by commas: --pictures="},
      {{"--pictures=a,,b"}, "--pictures has an empty image name: --pictures=a,,b"},
      {{"--pictures=a,"}, "--pictures has an empty image name: --pictures=a,"},
      {{"--pictures=1,2,3,4,5,6,7"}, "--pictures takes six images at most: --pictures=1,2,3,4,5,6,7"},
      {{"--data=d", "--pictures=a"}, "--data and --pictures cannot be used together"},
  };
  for (const Case& c : cases) {
    frontend::HostOptions o;
    std::string error;
    EXPECT_FALSE(parse(c.args, &o, &error)) << c.args[0];
    EXPECT_EQ(error, c.error);
  }
}
