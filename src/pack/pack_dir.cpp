/*
 * Writes, checks and draws packs kept as directories. write_pack first asks pack_target_usable,
 * builds the files in a temporary sibling directory, and swaps that in by rename, moving an
 * existing pack aside so that it can be put back. check_pack reads rgb.dat first and then each
 * picture it lists, gathering problems as text and the decoded planes for contact_sheet. The
 * functions keep no state between calls; results and the reason for a failure go back through
 * return values and pointers.
 */
#include "pack/pack_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "picture/picture_io.h"
#include "picture/picture_labels.h"

namespace torva::pack {

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The type is checked before opening, since fopen on a FIFO could block. stat follows links, so a
// link to a regular file opens. Failure gives a null File, whose deleter does not run.
File open_regular(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return File(nullptr, std::fclose);
  return File(std::fopen(path.c_str(), "rb"), std::fclose);
}

// "packs//" becomes "packs", while "/" stays. Without this parent_of would cut at the trailing
// slash and take the directory for its own parent.
std::string without_trailing_slashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// A name as a line of text shows it: other bytes as \xNN.
std::string printable(const std::string& name) {
  std::string out;
  // Unsigned, or bytes from 0x80 up would turn negative and print as more than two hex digits.
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\x%02X", c);
      out += esc;
    }
  }
  return out;
}

// "a/b" gives "a", "/a" gives "/", and "a" gives ".".
std::string parent_of(const std::string& dir) {
  const size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : dir.substr(0, slash);
}

// Hidden files are included. A directory that cannot be opened looks like an empty one; sorting
// makes the file named in a message independent of readdir's order.
std::vector<std::string> entries_of(const std::string& dir) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return names;
  while (dirent* e = readdir(d.get()))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  std::sort(names.begin(), names.end());
  return names;
}

// The names an rgb.dat lists, read as the game reads them.
std::vector<std::string> listed_names(const std::string& dir) {
  std::vector<std::string> names;
  File f = open_regular(dir + "/rgb.dat");
  if (!f) return names;
  // On an empty file this is EOF, which is negative, so the loop does not run.
  const int last = std::fgetc(f.get());
  for (int i = 0; i <= std::min(last, MAX_PICTURES - 1); ++i) {
    char slot[9] = {};
    if (read_name_field(f.get(), slot) == 0) break;
    names.push_back(slot);
    // Skips the colours, 16 times 3 bytes, to reach the next name.
    for (int k = 0; k < 48; ++k) std::fgetc(f.get());
  }
  return names;
}

// Goes one level deep, enough for the flat directories of a pack. Failures are ignored: rmdir
// leaves the directory if anything remains in it.
void remove_tree(const std::string& dir) {
  for (const std::string& n : entries_of(dir)) std::remove((dir + "/" + n).c_str());
  rmdir(dir.c_str());
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  // fflush must come before fsync: it hands stdio's buffer to the system, and fsync then forces it
  // to the disk.
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
                  fsync(fileno(f)) == 0;
  // fclose stands first so that the file is closed even when the write failed.
  return std::fclose(f) == 0 && ok;
}

// The directory lies in the target's parent because rename does not work across filesystems.
// mkdtemp fills in the X's in place, hence the writable, NUL-terminated copy. An empty result
// leaves errno for the caller.
std::string temp_beside(const std::string& parent, const char* what) {
  std::string tmpl = parent + "/." + what + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return "";
  return buf.data();
}

}  // namespace

bool pack_target_usable(const std::string& dir_given, std::string* why) {
  const std::string dir = without_trailing_slashes(dir_given);
  const std::string parent = parent_of(dir);
  struct stat st;
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *why = dir + ": " + parent + " is not a directory";
    return false;
  }
  // lstat, so that a symbolic link, even a dangling one, counts as existing and is refused below.
  if (lstat(dir.c_str(), &st) != 0) return true;
  if (!S_ISDIR(st.st_mode)) {
    *why = dir + ": exists and is not a directory";
    return false;
  }
  // Whatever is in the directory gets deleted when a pack replaces it, so each entry must be a
  // regular file that belongs to the pack. An empty directory passes.
  const std::vector<std::string> listed = listed_names(dir);
  for (const std::string& n : entries_of(dir))
    if ((n != "rgb.dat" && n != LABELS_FILE && std::find(listed.begin(), listed.end(), n) == listed.end()) ||
        lstat((dir + "/" + n).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      *why = dir + ": holds other files (" + n + "); give a new or empty directory";
      return false;
    }
  return true;
}

bool write_pack(const std::string& dir_given, const std::vector<PackFile>& files, std::string* why) {
  if (!pack_target_usable(dir_given, why)) return false;
  const std::string dir = without_trailing_slashes(dir_given);
  const std::string parent = parent_of(dir);
  struct stat st;
  // Remembered now, as it decides later whether an old pack has to be moved aside.
  const bool exists = lstat(dir.c_str(), &st) == 0;
  const std::string tmp = temp_beside(parent, "torva-pack");
  if (tmp.empty()) {
    *why = parent + ": cannot make a temporary directory (" + std::strerror(errno) + ")";
    return false;
  }
  // The mask can be read only by setting it, hence the two calls. mkdtemp makes the directory
  // 0700; with a mask of 022 it becomes 0755, as mkdir would give.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(tmp.c_str(), 0777 & ~mask);
  for (const PackFile& f : files)
    if (!write_file(tmp + "/" + f.name, f.bytes)) {
      *why = dir + "/" + f.name + ": cannot be written (" + std::strerror(errno) + ")";
      // Comes after the message is built, because the removal may change errno.
      remove_tree(tmp);
      return false;
    }
  std::string old;
  if (exists) {
    // rename() replaces only an empty directory: the old pack steps aside.
    old = temp_beside(parent, "torva-pack-old");
    // mkdtemp has made old as an empty directory, which reserves a unique name that this rename
    // may replace.
    if (old.empty() || std::rename(dir.c_str(), old.c_str()) != 0) {
      *why = dir + ": cannot be replaced (" + std::strerror(errno) + ")";
      // The failed rename left old empty, so rmdir is enough.
      if (!old.empty()) rmdir(old.c_str());
      remove_tree(tmp);
      return false;
    }
  }
  // Nothing stands at dir now: it was absent or has just been moved to old.
  if (std::rename(tmp.c_str(), dir.c_str()) != 0) {
    *why = dir + ": cannot be made (" + std::strerror(errno) + ")";
    remove_tree(tmp);
    // The name is still free, so the old pack can go back to it.
    if (!old.empty()) std::rename(old.c_str(), dir.c_str());
    return false;
  }
  // Deleted only once the new pack has its name; until then it is the way back.
  if (!old.empty()) remove_tree(old);
  return true;
}

std::vector<std::string> check_pack(const std::string& dir_given, std::vector<LoadedPicture>* pictures) {
  const std::string dir = without_trailing_slashes(dir_given);
  std::vector<std::string> problems;
  const std::string list_path = dir + "/rgb.dat";
  File f = open_regular(list_path);
  if (!f) {
    problems.push_back(list_path + ": missing or unreadable");
    return problems;
  }
  const int last = std::fgetc(f.get());
  // Tested before the comparisons below, where EOF as -1 would pass for a count that is too low.
  if (last == EOF) {
    problems.push_back(list_path + ": empty (no count byte)");
    return problems;
  }
  // A wrong count is reported but does not stop the check: the loop below reads up to MAX_PICTURES
  // entries whatever the byte says.
  if (last > MAX_PICTURES - 1)
    problems.push_back(list_path + ": count byte " + std::to_string(last) + " is above 5 (six entries at most)");
  // The byte is the last index, so 2 means three entries, and stage 4 is the first without a
  // picture.
  if (last < FOURTH_STAGE)
    problems.push_back(list_path + ": count byte " + std::to_string(last) + " lists " + std::to_string(last + 1) +
                       " entries; stage " + std::to_string(last + 2) + " would have no picture");
  std::vector<LoadedPicture> entries;
  // Refused entries are left out of entries, so positions shift: if entry 1 is refused, entry 3
  // sits at position 2. This keeps the place in rgb.dat for the fourth-stage test.
  std::vector<int> entry_index;
  for (int i = 0; i <= std::min(last, MAX_PICTURES - 1); ++i) {
    const std::string entry = list_path + ": entry " + std::to_string(i);
    LoadedPicture p;
    char slot[9] = {};
    if (read_name_field(f.get(), slot) == 0) {
      problems.push_back(entry + ": the file ends before its name (short file)");
      break;
    }
    p.name = slot;
    bool complete = true;
    std::string high;
    for (int j = 0; j < 16 && complete; ++j) {
      bool over = false;
      for (int k = 0; k < 3 && complete; ++k) {
        const int c = std::fgetc(f.get());
        complete = c != EOF;
        // A byte of 200 is held as -56; the test for values above 15 uses c itself, so it still
        // catches it.
        p.pal[j][k] = static_cast<int8_t>(c);
        over = over || c > 15;
      }
      // Colour 0 is never shown: the background stays black.
      if (complete && over && j > 0) high += (high.empty() ? "" : ", ") + std::to_string(j);
    }
    if (!complete) {
      problems.push_back(entry + ": the file ends in its colours (short file)");
      break;
    }
    if (!high.empty()) problems.push_back(entry + ": intensities above 15 in colour " + high);
    if (p.name.find('\n') != std::string::npos || !picture_name_allowed(p.name.c_str())) {
      problems.push_back(entry + ": the game refuses the name \"" + printable(p.name) + "\"");
      // The entry has been read to its end, so the next one starts in the right place; after a
      // short file there is nothing to go on with, hence the breaks above.
      continue;
    }
    entries.push_back(std::move(p));
    entry_index.push_back(i);
  }
  for (size_t e = 0; e < entries.size(); ++e) {
    LoadedPicture& p = entries[e];
    // The escaped name is for messages; the file is opened by its raw bytes.
    const std::string path = dir + "/" + printable(p.name);
    File pf = open_regular(dir + "/" + p.name);
    if (!pf) {
      problems.push_back(path + ": missing or unreadable");
      continue;
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!read_picture_header(pf.get(), &left, &top, &right, &bottom)) {
      problems.push_back(path + ": no header left,top,right,bottom");
      continue;
    }
    // Four ints of up to 11 characters, three commas and the NUL need 48 bytes.
    char rect[64];
    std::snprintf(rect, sizeof rect, "%d,%d,%d,%d", left, top, right, bottom);
    // Must come before any pixels are read: the planes hold exactly one screen, and this keeps the
    // rectangle inside them.
    if (left < 0 || right > SCREEN_W - 1 || top < 0 || bottom > SCREEN_H - 1 || left > right || top > bottom) {
      problems.push_back(path + ": header " + rect + " is outside the screen or empty");
      continue;
    }
    p.rect = {left, top, right, bottom};
    // One bit a pixel over the whole screen; all planes zero is colour 0 around the picture.
    for (auto& plane : p.planes) plane.assign(SCREEN_W / 8 * SCREEN_H, 0);
    // The fourth stage's picture stands on colour 15.
    if (entry_index[e] == FOURTH_STAGE)
      for (auto& plane : p.planes) std::fill(plane.begin(), plane.end(), 0xFF);
    uint8_t* const planes[4] = {p.planes[0].data(), p.planes[1].data(), p.planes[2].data(), p.planes[3].data()};
    const long groups = read_picture_planes(pf.get(), left, top, right, bottom, planes);
    // A group is four bytes, one for each plane, hence the factor 4 in the message.
    const long expected = picture_groups(left, top, right, bottom);
    if (groups < expected)
      problems.push_back(path + ": short: " + std::to_string(groups * 4) + " of " + std::to_string(expected * 4) +
                         " bytes of pixel data");
    // A short picture is handed over too, with the background where its data ran out. p is moved
    // from here and must not be used after.
    if (pictures != nullptr) pictures->push_back(std::move(p));
  }
  return problems;
}

std::vector<std::string> pack_labels(const std::string& dir, size_t entries) {
  std::vector<std::string> labels;
  if (File f = open_regular(without_trailing_slashes(dir) + "/" + LABELS_FILE)) {
    char buf[4096];  // as much as the game reads
    const size_t n = std::fread(buf, 1, sizeof buf, f.get());
    labels = parse_labels(std::string(buf, n), static_cast<int>(entries));
  }
  // Pads with empty labels or cuts, so the caller can index by entry even without a labels file.
  labels.resize(entries);
  return labels;
}

Image contact_sheet(const std::vector<LoadedPicture>& pictures, const std::vector<std::string>& labels,
                    const Captioner& caption) {
  const int columns = static_cast<int>(std::size(SHEET_STEPS));
  // A row is a caption strip, the screen and the gap below it; the leading gap is added once in
  // the sheet's height.
  constexpr int ROW = SCREEN_H + SHEET_GAP + SHEET_CAPTION;
  Image sheet;
  sheet.w = SHEET_GAP + columns * (SCREEN_W + SHEET_GAP);
  sheet.h = SHEET_GAP + static_cast<int>(pictures.size()) * ROW;
  // Dark grey shows wherever no screen is copied: the gaps and the caption strips.
  sheet.rgb.assign(static_cast<size_t>(sheet.w) * sheet.h * 3, 0x40);
  for (size_t r = 0; r < pictures.size(); ++r) {
    const uint8_t* const planes[4] = {pictures[r].planes[0].data(), pictures[r].planes[1].data(),
                                      pictures[r].planes[2].data(), pictures[r].planes[3].data()};
    const std::string label = r < labels.size() && !labels[r].empty() ? labels[r] : pictures[r].name;
    // Columns 0 and 5 both draw step 8 and differ only in their captions.
    for (int c = 0; c < columns; ++c) {
      const Image screen = render_screen(planes, pictures[r].pal, SHEET_STEPS[c]);
      const int x0 = SHEET_GAP + c * (SCREEN_W + SHEET_GAP);
      const int y0 = SHEET_GAP + SHEET_CAPTION + static_cast<int>(r) * ROW;
      // Calling an empty std::function would throw. The caption is drawn before the screen is
      // copied, so text reaching down into the screen's area is covered.
      if (caption)
        caption(sheet, x0, y0 - SHEET_CAPTION + 1,
                label + "  " + (c == 0 ? std::string("true colours") : "step " + std::to_string(SHEET_STEPS[c])));
      for (int y = 0; y < SCREEN_H; ++y)
        std::copy_n(&screen.rgb[static_cast<size_t>(y) * SCREEN_W * 3], SCREEN_W * 3,
                    &sheet.rgb[(static_cast<size_t>(y0 + y) * sheet.w + x0) * 3]);
    }
  }
  return sheet;
}

}  // namespace torva::pack
