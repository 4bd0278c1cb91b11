// The front-ends' pace of the game's own drawing: when a host may sleep until the
// next change, and when it must wake every tick again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/draw_pace.h"

namespace {

// A draw the game made on its own, one input may have caused, or the host
// asking at a tick for the next draw it may sleep until (0: the next tick).
struct Step {
  char what;  // 'd', 'i', '?'
  uint64_t tick, want = 0;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

const Case CASES[] = {
    {"nothing drawn yet", {{'?', 0, 0}, {'?', 50, 0}}},
    {"one gap is no pace", {{'d', 0}, {'d', 101}, {'?', 101, 0}}},
    {"two equal gaps: the round's clock",
     {{'d', 0}, {'d', 101}, {'d', 202}, {'?', 202, 303}, {'?', 302, 303}, {'d', 303}, {'?', 303, 404}}},
    {"two unequal gaps", {{'d', 0}, {'d', 101}, {'d', 201}, {'?', 201, 0}}},
    {"drawing within one tick counts once",
     {{'d', 0}, {'d', 0}, {'d', 101}, {'d', 101}, {'d', 202}, {'?', 202, 303}}},
    {"a pace of one tick is none", {{'d', 5}, {'d', 6}, {'d', 7}, {'d', 8}, {'?', 8, 0}}},
    {"the cursor under a held key", {{'d', 10}, {'d', 15}, {'d', 20}, {'?', 20, 25}}},
    {"input suspends the pace until its next draw",
     {{'d', 0}, {'d', 101}, {'d', 202}, {'i', 250}, {'?', 250, 0}, {'?', 290, 0}, {'d', 303}, {'?', 303, 404}}},
    {"a draw off the pace ends it",
     {{'d', 0}, {'d', 101}, {'d', 202}, {'d', 250}, {'?', 250, 0}, {'d', 351}, {'?', 351, 0}}},
    {"a due tick without a draw ends it, two equal gaps bring it back",
     {{'d', 0}, {'d', 101}, {'d', 202}, {'?', 303, 0}, {'?', 304, 0}, {'d', 404},
      {'?', 404, 0}, {'d', 505}, {'?', 505, 0}, {'d', 606}, {'?', 606, 707}}},
    {"a new pace after the old one",
     {{'d', 0}, {'d', 101}, {'d', 202}, {'d', 204}, {'d', 206}, {'d', 208}, {'?', 208, 210}}},
};

TEST(DrawPace, WhenTheHostMaySleepLong) {
  for (const Case& c : CASES) {
    frontend::DrawPace pace;
    int n = 0;
    for (const Step& s : c.steps) {
      ++n;
      if (s.what == '?') EXPECT_EQ(pace.next(s.tick), s.want) << c.name << ", step " << n << " (tick " << s.tick << ")";
      else pace.drew(s.tick, s.what == 'i');
    }
  }
}

}  // namespace
