/*
 * Checks that 32-bit pixel frames survive being written as PNG and read back, that failures are
 * reported, and that write_new_png finds a name of its own. The fixture gives each test an empty
 * directory and removes it afterwards, and the files the tests use are named through path().
 * Results are judged by reading the file back or by looking at what stands in the directory.
 */
#include "machine/png.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace machine {
namespace {

namespace fs = std::filesystem;

class Png : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("torva_png_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Png, WriteThenReadGivesTheSamePixels) {
  // A fixed seed gives the same frame on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<uint32_t> frame(640 * 400);
  for (auto& p : frame) p = rng() & 0xFFFFFF;
  frame[0] = 0xFF123456;  // the unused top byte is not part of the picture
  std::string error;
  ASSERT_TRUE(write_png(path("f.png"), frame.data(), 640, 400, &error)) << error;
  std::vector<uint32_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(read_png(path("f.png"), back, &w, &h, &error)) << error;
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 400);
  // 0xFF123456 must come back as 0x123456, since the reader leaves the top byte zero.
  frame[0] &= 0xFFFFFF;
  EXPECT_EQ(back, frame);
}

TEST_F(Png, FailuresSayWhyAndLeaveNothing) {
  const uint32_t px[4] = {};
  std::string error;
  EXPECT_FALSE(write_png(path("no/such/dir/f.png"), px, 2, 2, &error));
  EXPECT_NE(error.find("no/such/dir/f.png"), std::string::npos) << error;
  EXPECT_FALSE(write_png(path("zero.png"), px, 0, 2, &error));
  EXPECT_FALSE(fs::exists(path("zero.png")));

  std::vector<uint32_t> back;
  // The -1 is a marker: after three failed reads the last check expects w still untouched.
  int w = -1, h = -1;
  EXPECT_FALSE(read_png(path("missing.png"), back, &w, &h, &error));
  EXPECT_NE(error.find("missing.png"), std::string::npos) << error;

  // Not a PNG, and a PNG cut short.
  std::ofstream(path("text.png")) << "hello, not a picture\n";
  EXPECT_FALSE(read_png(path("text.png"), back, &w, &h, &error));
  ASSERT_TRUE(write_png(path("whole.png"), px, 2, 2, &error)) << error;
  fs::copy_file(path("whole.png"), path("cut.png"));
  // A PNG's closing chunk is 12 bytes long, so losing 20 also cuts into the chunk before it.
  fs::resize_file(path("cut.png"), fs::file_size(path("whole.png")) - 20);
  EXPECT_FALSE(read_png(path("cut.png"), back, &w, &h, &error));
  EXPECT_EQ(w, -1);
}

// A new file is made whatever stands at the name: the next free stem-N.
TEST_F(Png, NewFileNeverGoesThroughAName) {
  const std::vector<uint32_t> frame(4 * 2, 0x00FF00);
  const std::string outside = path("outside.png");
  const struct {
    const char* what;
    std::vector<std::string> planted;  // "f" a file, "l" a dangling symlink, "d" a symlink to a directory
    const char* written;
  } cases[] = {
      {"a free name", {}, "shot.png"},
      {"a file there", {"f"}, "shot-2.png"},
      {"a dangling symlink there", {"l"}, "shot-2.png"},
      {"a symlink to a directory", {"d"}, "shot-2.png"},
      {"three taken", {"f", "l", "f"}, "shot-4.png"},
  };
  // Index 0 is shot.png, 1 is shot-2.png and 2 is shot-3.png: the numbering has no shot-1.
  const auto planted_name = [&](size_t i) {
    return path(i == 0 ? "shot.png" : ("shot-" + std::to_string(i + 1) + ".png").c_str());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files left by the case before would occupy names and shift the number expected here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (size_t i = 0; i < c.planted.size(); ++i) {
      const std::string name = planted_name(i);
      if (c.planted[i] == "f") std::ofstream(name) << "keep";
      // The target does not exist, so a plain exists() would call this name free, and opening it
      // for writing would create outside.png.
      if (c.planted[i] == "l") fs::create_symlink(outside, name);
      if (c.planted[i] == "d") fs::create_directory_symlink(dir_, name);
    }
    std::string name, error;
    ASSERT_TRUE(write_new_png(path("shot"), frame.data(), 4, 2, &name, &error)) << error;
    EXPECT_EQ(name, path(c.written));
    EXPECT_FALSE(fs::exists(outside)) << "written through the symlink";
    // symlink_status does not follow links, so a link at the returned name would fail here even if
    // it led to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    std::vector<uint32_t> back;
    int w = 0, h = 0;
    EXPECT_TRUE(read_png(name, back, &w, &h, &error)) << error;
    EXPECT_EQ(w, 4);
    for (size_t i = 0; i < c.planted.size(); ++i) {
      if (c.planted[i] == "f") {
        // The 4 bytes are the planted "keep"; an image written over it would change the size.
        EXPECT_EQ(fs::file_size(planted_name(i)), 4u) << "a file there is kept";
      }
    }
  }
  std::string name, error;
  // With the directory missing, the error names shot.png, the first name tried, and gives the
  // system's reason.
  EXPECT_FALSE(write_new_png(path("no/such/dir/shot"), frame.data(), 4, 2, &name, &error));
  EXPECT_NE(error.find("no/such/dir/shot.png: No such file or directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace machine
