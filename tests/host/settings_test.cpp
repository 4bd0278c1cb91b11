/*
 * Checks how settings text becomes host options and back, and how the settings file is found, read
 * and written. Parsing fills an options object and a list of problem texts, and a bad line adds a
 * problem instead of stopping the parse. The text written from options is parsed again to show
 * that nothing is lost on the way. The tests on disk work in temporary folders with pipes, folders
 * and symbolic links where the file should be, and one changes HOME and XDG_CONFIG_HOME for the
 * whole process. The last test lays a command line over options that came from a file.
 */
#include "host/settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "machine/machine.h"
#include "temp_dir.h"

namespace frontend {
namespace {

namespace key = machine::key;
namespace fs = std::filesystem;

TEST(Settings, ReadsEveryKey) {
  HostOptions o;
  std::vector<std::string> problems;
  parse_settings(
      "# a comment\n"
      "[torva]\n"
      "frontend = terminal\n"
      "scale = 3\n"
      "fullscreen = yes\n"
      "aspect = 4:3\n"
      "sharp = on\n"
      "mute = true\n"
      "volume = 40\n"
      "marks = 1\n"
      "lang = en\n"
      "[keys]\n"
      "SPACE = Z, X\n"
      "[gamepad]\n"
      "y = RETURN\n"
      "a = none\n",
      "t.ini", &o, &problems);
  // Indexing the empty list does no harm here: gtest evaluates the streamed message only when the
  // check fails.
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(o.frontend, "terminal");
  EXPECT_EQ(o.scale, 3);
  // The text spells true in four ways, yes, on, true and 1, and each must switch its option on.
  EXPECT_TRUE(o.fullscreen && o.aspect_4_3 && o.sharp && o.mute && o.marks);
  EXPECT_EQ(o.volume, 40);
  EXPECT_EQ(o.lang, "en");
  // One line with two host keys gives two bindings for the same game key, in the order written and
  // without the blank after the comma.
  ASSERT_EQ(o.key_bindings.size(), 2u);
  EXPECT_EQ(o.key_bindings[0], (std::pair<int, std::string>{key::SPACE, "Z"}));
  EXPECT_EQ(o.key_bindings[1], (std::pair<int, std::string>{key::SPACE, "X"}));
  ASSERT_EQ(o.pad_bindings.size(), 2u);
  EXPECT_EQ(o.pad_bindings[0], (std::pair<std::string, int>{"y", key::RETURN}));
  // A button set to none is still listed, with -1 in place of a game key.
  EXPECT_EQ(o.pad_bindings[1], (std::pair<std::string, int>{"a", -1}));
}

TEST(Settings, EachBadLineIsNamedAndIgnored) {
  struct Case {
    const char* line;
    const char* says;
  } cases[] = {
      // The values the file allows, which are not the command line's.
      {"scale = 99", "t.ini:2: scale takes a whole number 0..16 (0: the largest that fits)"},
      {"scale = banana", "t.ini:2: scale takes a whole number 0..16"},
      {"volume = loud", "t.ini:2: volume takes a whole number 0..100"},
      {"frontend = tv", "t.ini:2: frontend takes window, terminal or headless, or nothing"},
      {"aspect = wide", "t.ini:2: aspect takes square or 4:3"},
      {"mute = maybe", "mute takes true or false"},
      {"lang = fr", "t.ini:2: lang takes ja or en"},
      {"colour = red", "unknown setting colour (there are frontend, scale, fullscreen, aspect, sharp, mute, "
                       "volume, marks, lang)"},
      {"no equals sign", "not a setting"},
      {"[sound", "closing ]"},
      {"[sound]", "unknown section [sound]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    HostOptions o;
    // Set before parsing, so that a refused volume line which still changed the value would show
    // below.
    o.volume = 70;
    std::vector<std::string> problems;
    parse_settings(std::string("scale = 2\n") + c.line + "\nmarks = true\n", "t.ini", &o, &problems);
    ASSERT_EQ(problems.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(problems[0].rfind("t.ini:2: ", 0), 0u) << problems[0];
    EXPECT_NE(problems[0].find(c.says), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("the line is ignored"), std::string::npos);
    EXPECT_EQ(problems[0].find("--"), std::string::npos) << "the command line's words: " << problems[0];
    // The lines around it still count (after an unknown section, only
    // its own lines are skipped).
    EXPECT_EQ(o.scale, 2);
    EXPECT_EQ(o.volume, 70);
    // After [sound] the marks line belongs to the unknown section: it is skipped, yet adds no
    // problem of its own, as the count of one above shows. "[sound" without its bracket opens no
    // section, so marks still counts there.
    if (std::string(c.line) != "[sound]") {
      EXPECT_TRUE(o.marks);
    }
  }
  HostOptions o;
  std::vector<std::string> problems;
  parse_settings("[keys]\nFIRE = Z\nSPACE =\n[gamepad]\nz = SPACE\na = JUMP\n", "t.ini", &o, &problems);
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_NE(problems[0].find("unknown game key FIRE"), std::string::npos);
  EXPECT_NE(problems[1].find("SPACE needs at least one key name"), std::string::npos);
  EXPECT_NE(problems[2].find("unknown button z"), std::string::npos);
  EXPECT_NE(problems[3].find("unknown game key JUMP (UP DOWN"), std::string::npos);
  for (const auto& p : problems) EXPECT_EQ(p.rfind("t.ini:", 0), 0u) << p;
}

// The window knows SDL's key names; what it refuses is named with the file
// and line that bound it.
TEST(Settings, UnknownHostKeysAreNamedWithTheirFileAndLine) {
  HostOptions o;
  std::vector<std::string> problems;
  parse_settings("[keys]\nSPACE = Z, Banana\n# a comment\nHELP = F5\nRETURN = Foo\n", "/c/torva.ini", &o, &problems);
  // Parsing accepts any host key name. Only unknown_host_keys, which is given a test for names,
  // can tell that Banana and Foo are no keys.
  ASSERT_TRUE(problems.empty()) << problems[0];
  const auto known = [](const char* name) { return std::string(name) == "Z" || std::string(name) == "F5"; };
  const auto unknown = unknown_host_keys(o, known);
  ASSERT_EQ(unknown.size(), 2u);
  EXPECT_EQ(unknown[0].rfind("/c/torva.ini:2: no such key Banana for SPACE (SDL's key names", 0), 0u) << unknown[0];
  EXPECT_EQ(unknown[1].rfind("/c/torva.ini:5: no such key Foo for RETURN", 0), 0u) << unknown[1];
  EXPECT_NE(unknown[1].find("the key is ignored"), std::string::npos);
}

TEST(Settings, WrittenFileReadsBackAsTheSameSettings) {
  HostOptions o;
  o.frontend = "window";
  o.scale = 2;
  o.aspect_4_3 = true;
  o.mute = true;
  o.volume = 55;
  o.marks = true;
  o.lang = "en";
  // "Keypad Enter" has a blank inside the name, which must survive writing and parsing.
  o.key_bindings = {{key::RETURN, "Keypad Enter"}, {key::HELP, "F5"}};
  o.pad_bindings = {{"y", key::ESC}};
  const std::string text = settings_text(o);
  HostOptions back;
  std::vector<std::string> problems;
  parse_settings(text, "w.ini", &back, &problems);
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(back.frontend, "window");
  EXPECT_EQ(back.scale, 2);
  EXPECT_TRUE(back.aspect_4_3 && back.mute && back.marks);
  EXPECT_FALSE(back.fullscreen || back.sharp);
  EXPECT_EQ(back.volume, 55);
  EXPECT_EQ(back.lang, "en");
  EXPECT_EQ(back.key_bindings, o.key_bindings);
  // Every button is written out, so a person sees them all.
  EXPECT_EQ(back.pad_bindings.size(), 6u);
  EXPECT_NE(std::find(back.pad_bindings.begin(), back.pad_bindings.end(), std::pair<std::string, int>{"y", key::ESC}),
            back.pad_bindings.end());
  // The defaults read back as the defaults.
  HostOptions plain;
  problems.clear();
  // Compared through their texts, so this covers just what settings_text writes out.
  parse_settings(settings_text(HostOptions{}), "d.ini", &plain, &problems);
  EXPECT_TRUE(problems.empty()) << problems[0];
  EXPECT_EQ(settings_text(plain), settings_text(HostOptions{}));
}

TEST(Settings, PathFollowsXdgThenHomeAndTheFileIsWrittenWhole) {
  const auto dir = std::filesystem::temp_directory_path() / ("torva-settings-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Copied into a string at once, since the pointer from getenv may no longer hold after setenv.
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  EXPECT_EQ(settings_path(), dir.string() + "/torva/torva.ini");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: not used
  setenv("HOME", dir.c_str(), 1);
  // With XDG_CONFIG_HOME refused, the path falls back to .config under HOME, which is now the
  // test's own folder.
  EXPECT_EQ(settings_path(), dir.string() + "/.config/torva/torva.ini");
  // ~/.config itself may be missing.
  HostOptions o;
  o.scale = 4;
  std::string error;
  ASSERT_TRUE(write_settings_file(settings_path(), o, &error)) << error;
  HostOptions back;
  std::vector<std::string> problems;
  read_settings(settings_path(), &back, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(back.scale, 4);
  // No torva.ini.new may stay beside the finished file.
  EXPECT_FALSE(std::filesystem::exists(settings_path() + ".new"));
  // A missing file is no problem.
  problems.clear();
  read_settings((dir / "none.ini").string(), &back, &problems);
  EXPECT_TRUE(problems.empty());
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", old_home.c_str(), 1);
  std::filesystem::remove_all(dir);
}

TEST(Settings, OnlyARegularFileIsRead) {
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
  } cases[] = {
      {"a FIFO, which nobody writes to", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("torva-settings-files");
    const fs::path ini = dir.path / "torva.ini";
    c.make(ini);
    HostOptions o;
    std::vector<std::string> problems;
    std::atomic<bool> done{false};
    // Opening a FIFO to read blocks until a writer comes. The read runs in a thread of its own so
    // that such a wait becomes a failed check and not a test run that hangs.
    std::thread reader([&] {
      read_settings(ini.string(), &o, &problems);
      done = true;
    });
    // Waits at most 500 times 10 ms, about five seconds, and stops as soon as the reader is done.
    for (int i = 0; i < 500 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!done) {
      ADD_FAILURE() << "start-up waits on it";
      // Lets the reader go: a writer opens and closes the FIFO.
      const int w = ::open(ini.c_str(), O_WRONLY | O_NONBLOCK);
      // With O_NONBLOCK the open fails at once when no reader holds the FIFO, so there may be
      // nothing to close.
      if (w >= 0) ::close(w);
    }
    // The thread writes to o and problems by reference, so it must end before they are read here
    // or go out of scope.
    reader.join();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], ini.string() + ": cannot be read (not a regular file)");
  }
}

TEST(Settings, WritingThroughASymbolicLinkKeepsTheLink) {
  struct Case {
    const char* what;
    const char* link;  // torva.ini -> this, under the folder "conf"
    const char* target;  // the file written, under the test's folder
    bool target_there;
  } cases[] = {
      {"a relative link", "../dots/torva.ini", "dots/torva.ini", true},
      {"an absolute link", "@/dots/torva.ini", "dots/torva.ini", true},
      {"a link to a file not there yet", "../dots/new.ini", "dots/new.ini", false},
      {"a link to a link", "../dots/second", "dots/torva.ini", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir("torva-settings-files");
    fs::create_directories(dir.path / "conf");
    fs::create_directories(dir.path / "dots");
    // A relative link is resolved from its own folder, so second leads to dots/torva.ini. It is
    // made in each case and therefore stands in both expected listings.
    fs::create_symlink("torva.ini", dir.path / "dots/second");
    if (c.target_there) {
      std::ofstream(dir.path / c.target) << "scale = 1\n";
      // Owner-only, unlike the mode a new file usually gets, so a replacement that lost the old
      // mode would show.
      fs::permissions(dir.path / c.target, fs::perms(0600));
    }
    std::string link = c.link;
    // The test's folder is known only at run time, so "@/dots/torva.ini" becomes that folder
    // followed by "/dots/torva.ini".
    if (link[0] == '@') link = dir.path.string() + link.substr(1);
    const fs::path ini = dir.path / "conf/torva.ini";
    fs::create_symlink(link, ini);
    HostOptions o;
    o.scale = 6;
    std::string error;
    ASSERT_TRUE(write_settings_file(ini.string(), o, &error)) << error;
    EXPECT_TRUE(fs::is_symlink(ini));
    // The link must hold the very same text as before, not just lead to the same file.
    EXPECT_EQ(fs::read_symlink(ini).string(), link);
    EXPECT_EQ(file_text(dir.path / c.target), settings_text(o));
    // A replaced file keeps its mode.
    if (c.target_there) {
      EXPECT_EQ(fs::status(dir.path / c.target).permissions() & fs::perms::all, fs::perms(0600));
    }
    // Nothing else is left beside either.
    const std::vector<std::string> dots = c.target_there ? std::vector<std::string>{"second", "torva.ini"}
                                                         : std::vector<std::string>{"new.ini", "second"};
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir.path / "dots")) found.push_back(e.path().filename());
    // A directory iterator gives names in no fixed order, so they are sorted before the
    // comparison.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, dots);
    // The link itself is the one entry allowed in conf.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path / "conf"), fs::directory_iterator{}), 1);
  }
  // A link to something that is not a file is not replaced.
  TempDir dir("torva-settings-files");
  fs::create_directories(dir.path / "conf");
  fs::create_directories(dir.path / "elsewhere");
  fs::create_symlink("../elsewhere", dir.path / "conf/torva.ini");
  std::string error;
  // The link leads to a folder, so the write must fail with a reason and leave both the link and
  // the folder in place.
  EXPECT_FALSE(write_settings_file((dir.path / "conf/torva.ini").string(), HostOptions{}, &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(dir.path / "elsewhere"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "conf/torva.ini"));
}

TEST(Settings, CommandLineOverridesTheFile) {
  HostOptions file;
  std::vector<std::string> problems;
  parse_settings("scale = 3\nvolume = 20\nmarks = true\n", "t.ini", &file, &problems);
  std::vector<std::string> args = {"torva", "--scale=5", "/T2"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change or go away while argv is in use.
  for (auto& a : args) argv.push_back(a.data());
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse_host_options(static_cast<int>(argv.size()), argv.data(), &o, &error, &file)) << error;
  // The command line's 5 wins over the file's 3, while volume and marks, which it does not name,
  // keep the file's values.
  EXPECT_EQ(o.scale, 5);
  EXPECT_EQ(o.volume, 20);
  EXPECT_TRUE(o.marks);
  // The host's own option is taken out; the program name and /T2 go on to the game.
  EXPECT_EQ(o.game_args, (std::vector<std::string>{"torva", "/T2"}));
}

}  // namespace
}  // namespace frontend
