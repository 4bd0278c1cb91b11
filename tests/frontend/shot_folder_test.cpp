// The pictures folder as xdg-user-dir PICTURES reads it from user-dirs.dirs.
#if __has_include(<SDL.h>)  // the window front-end is built
#include <gtest/gtest.h>

#include <string>

#include "frontend/window/shot_folder.h"

namespace {

using frontend::window::pictures_dir_of;

TEST(ShotFolderTest, PicturesFolderOfUserDirs) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/p/Bilder"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/srv/photos/\"\n", "/srv/photos"},
      {"XDG_PICTURES_DIR=\"$HOME\"", "/home/p"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", "/home/p/My \"Shots\""},
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/p/b"},  // the last one, as sh reads it
      {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},                                   // relative: not allowed
      {"XDG_PICTURES_DIR=\"$HOMEX/p\"\n", ""},
      {"XDG_PICTURES_DIR=\"$HOME/open\n", ""},                                   // unclosed
      {"XDG_PICTURES_DIR=$HOME/bare\n", ""},
      {"# XDG_PICTURES_DIR=\"$HOME/no\"\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pictures_dir_of(c.text, "/home/p"), c.want) << c.text;
  // No home: "$HOME/..." names nothing.
  EXPECT_EQ(pictures_dir_of("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", ""), "");
}

}  // namespace
#endif
