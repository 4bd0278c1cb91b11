// The data files come through the file service: a source installed there
// (the page's files, a core's content) serves the data directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pc98/files.h"
#include "picture/data_files.h"
#include "state/game_state.h"

using namespace torva;

namespace {

// Stands in for the data directory with one file held in memory and notes the last path it was
// asked to open. The test shows that choose_picture_source looks for rgb.dat through the installed
// source, and that open_data_file puts gs.data_dir before the name.
struct Served : FileSource {
  std::string asked;
  bool is_file(const std::string& path) override { return path == "/served/rgb.dat"; }
  std::FILE* open(const std::string& path) override {
    asked = path;
    return is_file(path) ? open_memory(reinterpret_cast<const unsigned char*>("rgb"), 3) : nullptr;
  }
};

}  // namespace

TEST(DataSource, TheDataDirectoryIsTheServicesToServe) {
  Served served;
  set_file_source(&served);
  gs.data_dir = "/served/";
  choose_picture_source(false);
  EXPECT_FALSE(builtin_pack_in_use) << "rgb.dat is there, served";
  std::FILE* f = open_data_file("rgb.dat");
  ASSERT_NE(f, nullptr);
  char bytes[4] = {};
  // Four bytes are asked for and three exist; the fourth stays zero and ends the string for the
  // comparison below.
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 3u);
  std::fclose(f);
  EXPECT_STREQ(bytes, "rgb");
  EXPECT_EQ(open_data_file("missing.dat"), nullptr);
  EXPECT_EQ(served.asked, "/served/missing.dat");
  set_file_source(nullptr);
  // The choice is made again because the source has changed.
  choose_picture_source(false);
  EXPECT_TRUE(builtin_pack_in_use) << "no rgb.dat in /served/ of the host";
}
