// The file service: the host's files by default (a directory is no file),
// bytes in memory read as a file, and a source installed in their place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc98/files.h"

using namespace torva;

namespace {

// Drives the file service twice with one table of expectations per source: first the host's files,
// then a FileSource that knows a single path. set_file_source picks who answers, and file_exists
// and open_file must then agree with that source alone. Streams come back as ordinary FILE
// pointers, also those made from memory, so read_all drains and closes either kind.
std::string read_all(std::FILE* f) {
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  std::fclose(f);
  return out;
}

struct Served : FileSource {
  bool is_file(const std::string& path) override { return path == "served"; }
  std::FILE* open(const std::string& path) override {
    return path == "served" ? open_memory(reinterpret_cast<const unsigned char*>("abc"), 3) : nullptr;
  }
};

}  // namespace

TEST(Files, HostFilesAndServedOnes) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("torva_files_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(dir / "file", std::ios::binary) << "bytes\n";
  struct Case {
    std::string path;
    bool exists;
    const char* read;  // null: cannot be opened
  };
  const Case host_cases[] = {
      {(dir / "file").string(), true, "bytes\n"},
      {(dir / "sub").string(), false, nullptr},
      {(dir / "missing").string(), false, nullptr},
      {"served", false, nullptr},
  };
  const Case served_cases[] = {
      {"served", true, "abc"},
      {(dir / "file").string(), false, nullptr},
  };
  Served served;
  for (const auto& [source, cases] : {std::pair{static_cast<FileSource*>(nullptr), std::vector(std::begin(host_cases), std::end(host_cases))},
                                      std::pair{static_cast<FileSource*>(&served), std::vector(std::begin(served_cases), std::end(served_cases))}}) {
    set_file_source(source);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.path);
      EXPECT_EQ(file_exists(c.path), c.exists);
      std::FILE* f = open_file(c.path);
      // This stops the test before a wrongly null stream could reach read_all, or a null expected
      // text the comparison.
      ASSERT_EQ(f != nullptr, c.read != nullptr);
      if (f != nullptr) {
        EXPECT_EQ(read_all(f), c.read);
      }
    }
  }
  // served lives on this stack frame, so it is uninstalled before the test returns. The host's
  // file must then be visible again.
  set_file_source(nullptr);
  EXPECT_TRUE(file_exists((dir / "file").string()));
  std::filesystem::remove_all(dir);
}

TEST(Files, MemoryReadsAsAFile) {
  const unsigned char bytes[] = {0, 1, 2, 0xFF};
  std::FILE* f = open_memory(bytes, sizeof bytes);
  ASSERT_NE(f, nullptr);
  // The length 4 is given because the first byte is zero and would end a C string. FFh must arrive
  // as data: fgetc returns it as 255, not as EOF.
  EXPECT_EQ(read_all(f), std::string("\0\1\2\xFF", 4));
}
