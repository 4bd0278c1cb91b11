// torva-pack: the player's own images (PNG, JPEG) as a TORVA picture pack.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pack/pack.h"
#include "pack/pack_dir.h"
#include "machine/font.h"
#include "machine/textcodes.h"
#include "picture/picture_labels.h"

namespace {

using namespace torva::pack;

// The option names, ranges and exit statuses here repeat by hand what make, parse_rect,
// parse_level and main test and return, so a change on either side has to be made on both. It goes
// to standard output for --help alone; a bad command line gets the short hint from usage_error
// instead.
const char* const USAGE =
    "usage: torva-pack make [OPTIONS] DIR IMAGE...\n"
    "       torva-pack preview DIR OUT.png\n"
    "       torva-pack check DIR\n"
    "       torva-pack --help | --version\n"
    "\n"
    "make     1 to 6 images (PNG or JPEG) become a picture pack in DIR: rgb.dat and\n"
    "         one picture file per image, named after the image's file name (ASCII\n"
    "         letters, digits, - and _, at most 8 bytes, unique). Fewer than four\n"
    "         images repeat in order, so every stage has a picture. Each image is\n"
    "         fitted to 640 x 400, the fourth into a smaller rectangle on colour 15,\n"
    "         and brought to 15 colours plus black with 4-bit components. DIR may\n"
    "         be new, empty, or an earlier pack, which is replaced; the pack is\n"
    "         written whole or not at all. One line per image on standard error:\n"
    "         its size, the time taken and the mean colour error (CIEDE2000).\n"
    "preview  a PNG contact sheet of the pack in DIR: one row per picture, at its\n"
    "         true colours and at reveal steps 0, 2, 4, 6 and 8 as the game shows\n"
    "         them (a step every 1500 points), each under its label and step.\n"
    "check    reads the pack in DIR as the game does and prints one line per\n"
    "         problem; status 0 only when the game plays it as intended, which\n"
    "         it says with each picture's name, size and place.\n"
    "\n"
    "make options:\n"
    "  --fit               letterbox: the whole image, black around it (default:\n"
    "                      cover, scaled to fill the screen and centre-cropped)\n"
    "  --dither=none|ordered|diffusion\n"
    "                      how the 16 colours mix (default diffusion)\n"
    "  --dither-level=L    strength of the dithering, 0 to 1 (default 1)\n"
    "  --rect=L,T,R,B      the fourth stage's rectangle in pixels, inclusive\n"
    "                      (default 64,40,575,359); L and R + 1 multiples of 8\n"
    "  --calm=glass|none   smoked glass under the places where the game writes\n"
    "                      over a full-screen picture, only as dark as 3:1\n"
    "                      contrast needs (default glass), or the image as it is\n"
    "  --label=TEXT        the next image's name in the CG viewer (default: its\n"
    "                      file name without the extension); at most 6 cells,\n"
    "                      a full-width character counting two\n"
    "\n"
    "Exit status: 0 done (check: a good pack), 1 a file could not be read or\n"
    "written (check: problems found), 2 a bad command line.\n";

// Returns the exit status 2 itself, so a caller can write return usage_error(...) and the value
// passes through main unchanged.
int usage_error(const std::string& why) {
  std::fprintf(stderr, "torva-pack: %s\ntry 'torva-pack --help'\n", why.c_str());
  return 2;
}

// Fills *r as soon as the four numbers parse and tests their ranges afterwards, so after false *r
// may already hold the rejected values. The caller must then give up, as make does.
bool parse_rect(const std::string& s, Rect* r) {
  int v[4], used = 0;
  // %n stores how many characters were consumed and does not count towards the 4 that sscanf
  // returns. Comparing it with the length refuses trailing text: "64,40,575,359" uses 13 of 13
  // characters, while "64,40,575,359x" uses 13 of 14.
  if (std::sscanf(s.c_str(), "%d,%d,%d,%d%n", &v[0], &v[1], &v[2], &v[3], &used) != 4 ||
      used != static_cast<int>(s.size()))
    return false;
  *r = {v[0], v[1], v[2], v[3]};
  // All four edges are inclusive, which is why right + 1 is tested and not right: 64 to 575 is 512
  // pixels, or 64 whole groups of eight. The narrowest rectangle that passes is 8 pixels wide (0
  // to 7), while top may equal bottom, giving a single row.
  return r->left >= 0 && r->top >= 0 && r->right < SCREEN_W && r->bottom < SCREEN_H && r->left < r->right &&
         r->top <= r->bottom && r->left % 8 == 0 && (r->right + 1) % 8 == 0;
}

bool parse_level(const std::string& s, float* level) {
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // An empty string needs its own test, because strtod then leaves end on the terminating zero as
  // if all had been read. The range is written as a negated "inside" test so that NaN, which
  // strtod accepts as "nan" and which fails every comparison, is refused too.
  if (s.empty() || *end != '\0' || !(v >= 0 && v <= 1)) return false;
  *level = static_cast<float>(v);
  return true;
}

// Options and operands may be mixed in any order. A repeated option overrides the earlier one,
// except --label, which adds to a list. The command line is checked in full before the target
// directory, and that before the images, so the cheap refusals come first.
int make(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> operands;
  bool options_end = false;
  for (const std::string& a : args) {
    // rfind with position 0 can match only at the start, so it is a prefix test. A single dash
    // does not make an option, and after a bare "--" even a file called "--a.png" is taken as an
    // operand.
    if (options_end || a.rfind("--", 0) != 0) {
      operands.push_back(a);
    } else if (a == "--") {
      options_end = true;
    } else if (a == "--fit") {
      options.letterbox = true;
    } else if (a.rfind("--dither=", 0) == 0) {
      const std::string m = a.substr(9);
      if (m == "none") options.dither = Dither::none;
      else if (m == "ordered") options.dither = Dither::ordered;
      else if (m == "diffusion") options.dither = Dither::diffusion;
      else return usage_error("--dither takes none, ordered or diffusion: " + a);
    } else if (a.rfind("--dither-level=", 0) == 0) {
      if (!parse_level(a.substr(15), &options.level)) return usage_error("--dither-level takes 0 to 1: " + a);
    } else if (a.rfind("--rect=", 0) == 0) {
      if (!parse_rect(a.substr(7), &options.fourth))
        return usage_error("--rect takes L,T,R,B inside 640 x 400, L and R + 1 multiples of 8: " + a);
    } else if (a == "--calm=none" || a == "--calm=glass") {
      // The values are matched whole, so another one, such as --calm=dark, falls through to the
      // unknown option error below.
      options.calm = a == "--calm=glass";
    } else if (a.rfind("--label=", 0) == 0) {
      options.labels.push_back(a.substr(8));
    } else {
      return usage_error("unknown option: " + a);
    }
  }
  // This has to come before the next lines: with no operands, size() - 1 would wrap round to a
  // huge unsigned number and begin() + 1 would pass the end.
  if (operands.size() < 2) return usage_error("make needs DIR and at least one IMAGE");
  if (options.labels.size() > operands.size() - 1) return usage_error("more --label options than images");
  const std::string dir = operands[0];
  const std::vector<std::string> images(operands.begin() + 1, operands.end());
  std::vector<Picture> pictures;
  std::string why;
  // Refused before any image is read, and again at the end.
  if (!pack_target_usable(dir, &why)) {
    std::fprintf(stderr, "torva-pack: %s\n", why.c_str());
    return 1;
  }
  const bool made = make_pictures(images, options, &pictures, &why, [](const Picture& p) {
    std::fprintf(stderr, "%s: %dx%d -> %s, %.0f ms, mean \u0394E %.2f (95%%: %.2f)\n", p.source.c_str(), p.source_w,
                 p.source_h, p.name.c_str(), p.ms, p.quality.mean, p.quality.p95);
  });
  if (!made) {
    std::fprintf(stderr, "torva-pack: %s\n", why.c_str());
    return 1;
  }
  // The labels as the viewer shows them.
  for (Picture& p : pictures) p.label = machine::sjis_to_utf8(torva::label_text(p.label));
  // A break while the pack is written takes effect once it is whole or gone.
  sigset_t breaks, before;
  sigemptyset(&breaks);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&breaks, s);
  // Blocked signals stay pending and are not lost. The old mask is kept in before because some of
  // the four may have been blocked already when the program started.
  sigprocmask(SIG_BLOCK, &breaks, &before);
  const bool written = write_pack(dir, pack_files(pictures), &why);
  // Putting the old mask back, rather than unblocking the four, leaves alone what was blocked
  // before. A break that arrived during the write is delivered here, so with its default action
  // the program ends before the result is looked at.
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (!written) {
    std::fprintf(stderr, "torva-pack: %s\n", why.c_str());
    return 1;
  }
  return 0;
}

// Shift-JIS text in the game's glyphs, light grey, its top left at (x, y).
void draw_text(Image& im, int x, int y, const std::string& sjis) {
  for (size_t i = 0; i < sjis.size(); ++i) {
    const auto b = static_cast<uint8_t>(sjis[i]);
    const uint8_t* glyph;
    int bytes = 1;
    // A lead byte takes the byte after it as well, through the ++i inside the call. A lead byte
    // that ends the string has no partner and is drawn as a half-width glyph.
    if (machine::sjis_lead(b) && i + 1 < sjis.size()) {
      const uint16_t jis = machine::sjis_to_jis(b, static_cast<uint8_t>(sjis[++i]));
      glyph = machine::font::fullwidth(static_cast<uint8_t>(jis >> 8), static_cast<uint8_t>(jis));
      bytes = 2;
    } else {
      glyph = machine::font::halfwidth(b);
    }
    // A glyph is 16 rows of one or two bytes, the leftmost pixel in the highest bit. In a
    // full-width glyph, row 3, column 10 is byte 3 * 2 + 1 = 7, bit 5. Clear bits leave the
    // background as it is. Clipping covers the right and bottom edges only, so x and y must not be
    // negative.
    for (int row = 0; row < 16; ++row)
      for (int col = 0; col < 8 * bytes; ++col)
        if ((glyph[row * bytes + col / 8] >> (7 - col % 8) & 1) && x + col < im.w && y + row < im.h)
          std::fill_n(&im.rgb[(static_cast<size_t>(y + row) * im.w + x + col) * 3], 3, 0xE0);
    x += 8 * bytes;
  }
}


// Problems in the pack are reported but do not stop the preview: whatever pictures check_pack
// could load are drawn, and the status is still 0 once the PNG is written. Only an empty list ends
// it early.
int preview(const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error("preview needs DIR and OUT.png");
  std::vector<LoadedPicture> pictures;
  const std::vector<std::string> problems = check_pack(args[0], &pictures);
  for (const std::string& p : problems) std::fprintf(stderr, "torva-pack: %s\n", p.c_str());
  if (pictures.empty()) {
    std::fprintf(stderr, "torva-pack: %s: no picture to show\n", args[0].c_str());
    return 1;
  }
  std::string why;
  // draw_text is handed over as a function, so the sheet's text uses the game's glyphs while
  // contact_sheet decides where it goes.
  if (!save_png(args[1], contact_sheet(pictures, pack_labels(args[0], pictures.size()), draw_text), &why)) {
    std::fprintf(stderr, "torva-pack: %s: cannot be written (%s)\n", args[1].c_str(), why.c_str());
    return 1;
  }
  return 0;
}

// Problems go to standard output here, unlike in preview, because they are the result asked for.
// The listing below is reached only when there are none.
int check(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error("check needs DIR");
  std::vector<LoadedPicture> pictures;
  const std::vector<std::string> problems = check_pack(args[0], &pictures);
  for (const std::string& p : problems) std::printf("%s\n", p.c_str());
  if (!problems.empty()) return 1;
  // What was looked at, so that a good pack is seen to be one.
  std::printf("%s: a good pack: rgb.dat lists %zu pictures, each file whole\n", args[0].c_str(), pictures.size());
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Rect& r = pictures[i].rect;
    // FOURTH_STAGE is compared with the index directly, so it counts from zero like i.
    std::printf("  %-8s  %d x %d at %d,%d%s\n", pictures[i].name.c_str(), r.width(), r.height(), r.left, r.top,
                i == static_cast<size_t>(FOURTH_STAGE) ? " (the fourth stage's, on colour 15)" : "");
  }
  std::printf("  palettes: each colour's red, green and blue within 0 to 15\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Progress read by a pipe that closes early must not stop the pack half-way.
  std::signal(SIGPIPE, SIG_IGN);
  // Must stay ahead of the next two lines: without a command argv[1] is no string, and argv + 2
  // would lie beyond argv + argc. With a command alone, args is simply empty.
  if (argc < 2) return usage_error("a command is needed: make, preview or check");
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  // Recognised only in first place; after make, --help is refused as an unknown option with status
  // 2.
  if (command == "--help" || command == "-h") {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("torva-pack 1.0.0\n");
    return 0;
  }
  if (command == "make") return make(args);
  if (command == "preview") return preview(args);
  if (command == "check") return check(args);
  return usage_error("unknown command: " + command);
}
