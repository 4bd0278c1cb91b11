// Picture packs: the names made from file names, the fitting, the colours,
// the reveal as the game computes it, and check's report of broken packs.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "state/game_state.h"
#include "pack/glass.h"
#include "pack/pack.h"
#include "pack/pack_core.h"
#include "pack/pack_dir.h"
#include "picture/picture_pack.h"
#include "picture/picture.h"
#include "state/game_state.h"
#include "test_support.h"

using namespace torva::pack;
namespace fs = std::filesystem;

namespace {

Image solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  Image im{w, h, {}};
  for (int i = 0; i < w * h; ++i) im.rgb.insert(im.rgb.end(), {r, g, b});
  return im;
}

const uint8_t* px(const Image& im, int x, int y) { return &im.rgb[(static_cast<size_t>(y) * im.w + x) * 3]; }

// The tests' directories sit in a parent of this process's own: a pack's
// temporary folder is made beside its directory, and other runs use /tmp
// at the same time.
fs::path own_parent() { return fs::temp_directory_path() / ("torva-pack-test-" + std::to_string(getpid())); }
struct RemoveOwnParent {
  ~RemoveOwnParent() {
    std::error_code ec;
    fs::remove_all(own_parent(), ec);
  }
} remove_own_parent;

std::string tmp_dir(const char* what) {
  fs::path p = own_parent() / what;
  fs::remove_all(p);
  fs::create_directories(p.parent_path());
  return p.string();
}

}  // namespace

TEST(PackNames, StemsMadeSafeShortAndUnique) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"/home/me/photos/beach.jpg"}, {"beach"}},
      {{"~/a b  c.png"}, {"a_b_c"}},                     // runs of other bytes: one '_'
      {{"holiday-2024_summer.jpeg"}, {"holiday-"}},      // at most 8 bytes
      {{"写真.jpg", "..png", ".hidden"}, {"picture", "pictur-2", "hidden"}},
      {{"x/cat.png", "y/cat.jpg", "CAT.gif"}, {"cat", "cat-2", "CAT-3"}},  // unique whatever the case
      {{"verylongname.png", "verylongname.jpg"}, {"verylong", "verylo-2"}},
      {{"a.tar.gz"}, {"a_tar"}},
      {{"dir.d/noext"}, {"noext"}},
  };
  for (const Case& c : cases) EXPECT_EQ(make_names(c.paths), c.names) << c.paths[0];
}

TEST(PackFit, CoverCropsTheMiddleAndLetterboxKeepsItAllOnBlack) {
  // Left half red, right half blue, 200 x 100.
  Image im = solid(200, 100, 255, 0, 0);
  for (int y = 0; y < 100; ++y)
    for (int x = 100; x < 200; ++x) std::copy_n(std::array<uint8_t, 3>{0, 0, 255}.data(), 3, &im.rgb[(y * 200 + x) * 3]);
  const Image cover = fit_image(im, 100, 100, false);
  ASSERT_EQ(cover.w, 100);
  EXPECT_EQ(px(cover, 10, 50)[0], 255);  // columns 50..149 of the image
  EXPECT_EQ(px(cover, 90, 50)[2], 255);
  EXPECT_EQ(px(cover, 90, 50)[0], 0);
  const Image box = fit_image(im, 100, 100, true);  // 100 x 50 at line 25
  for (int y : {0, 24, 75, 99}) EXPECT_EQ(px(box, 10, y)[0] + px(box, 90, y)[2], 0) << y;
  for (int y : {25, 50, 74}) EXPECT_EQ(px(box, 10, y)[0], 255) << y;
}

TEST(PackFit, AreaAveragingMixesLightNotCodeValues) {
  // A pixel checkerboard of black and white halved: half the light, sRGB 188.
  Image im = solid(64, 64, 0, 0, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = (y & 1); x < 64; x += 2) std::fill_n(&im.rgb[(y * 64 + x) * 3], 3, 255);
  const Image half = fit_image(im, 32, 32, false);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(px(half, 16, 16)[k], 188, 1);
  // A third of a source pixel's width: still the whole image's one colour.
  const Image up = fit_image(solid(3, 2, 10, 200, 30), 640, 400, false);
  EXPECT_EQ(px(up, 639, 399)[1], 200);
}

TEST(PackColours, BlackAtZeroFourBitComponentsBrightestLast) {
  // Sixteen colours of the 4-bit grid, black among them: shown exactly.
  Image im = solid(640, 400, 0, 0, 0);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const int c = (x / 40) % 16;  // colour 0 black
      const uint8_t v[3] = {static_cast<uint8_t>((c * 7 % 16) * 17), static_cast<uint8_t>((c * 3 % 16) * 17),
                            static_cast<uint8_t>(c == 0 ? 0 : (15 - c) * 17)};
      std::copy_n(v, 3, &im.rgb[(y * 640 + x) * 3]);
    }
  for (Dither d : {Dither::none, Dither::ordered, Dither::diffusion}) {
    const Quantised q = quantise(im, d, 1.0f);
    EXPECT_EQ(q.pal[0], (std::array<int, 3>{0, 0, 0}));
    for (const auto& c : q.pal)
      for (int v : c) EXPECT_TRUE(v >= 0 && v <= 15);
    auto luma = [](const std::array<int, 3>& c) { return 30 * c[0] + 59 * c[1] + 11 * c[2]; };
    for (int i = 2; i < 16; ++i) EXPECT_LE(luma(q.pal[i - 1]), luma(q.pal[i]));
    ASSERT_EQ(q.index.size(), 640u * 400u);
    const Quality m = measure(im, q.pal, q.index);
    EXPECT_LT(m.mean, 0.01) << static_cast<int>(d);
  }
}

namespace {

// A smooth ramp, 640 x 400, whose colours lie between 4-bit ones.
Image smooth_ramp() {
  Image im = solid(640, 400, 0, 0, 0);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint8_t v = static_cast<uint8_t>(80 + x * 60 / 640);
      const uint8_t c[3] = {v, v, static_cast<uint8_t>(v + 40)};
      std::copy_n(c, 3, &im.rgb[(y * 640 + x) * 3]);
    }
  return im;
}

// The largest difference of a component (green unless said), in 8-bit
// steps, between a 16 x 16 block's mean as shown and as the ramp has it;
// from x0 up to x1.
double worst_block_tone(const Image& im, const Palette& pal, const std::vector<uint8_t>& index, int component = 1,
                        int x0 = 0, int x1 = 640) {
  double worst = 0;
  for (int by = 16; by < 384; by += 16)
    for (int bx = x0; bx + 16 <= x1; bx += 16) {
      double shown = 0, source = 0;
      for (int y = by; y < by + 16; ++y)
        for (int x = bx; x < bx + 16; ++x) {
          shown += pal[index[y * 640 + x]][component] * 17;
          source += im.rgb[(y * 640 + x) * 3 + component];
        }
      worst = std::max(worst, std::abs(shown - source) / 256);
    }
  return worst;
}

}  // namespace

TEST(PackColours, DiffusionKeepsASmoothRampsToneBetweenItsColours) {
  // A ramp whose colours lie between the palette's: diffusion mixes the two
  // nearest, so every 16 x 16 block keeps the ramp's mean tone (no bands).
  const Image im = smooth_ramp();
  Palette pal{};
  for (int i = 1; i < 16; ++i) pal[i] = {i, i, std::min(15, i + 2)};
  const std::vector<uint8_t> index = remap_to(im, pal, Dither::diffusion, 1.0f);
  EXPECT_LT(worst_block_tone(im, pal, index), 5.0);  // of 17 between two neighbours; with no diffusion 8.6
}

TEST(PackColours, Ciede2000) {
  const uint8_t black[3] = {0, 0, 0}, white[3] = {255, 255, 255}, red[3] = {255, 0, 0}, grey[3] = {119, 119, 119};
  EXPECT_DOUBLE_EQ(ciede2000(red, red), 0);
  EXPECT_NEAR(ciede2000(black, white), 100, 0.01);
  EXPECT_NEAR(ciede2000(red, grey), ciede2000(grey, red), 1e-9);
  // Reference pair of Sharma, Wu and Dalal through sRGB is out of reach of 8
  // bits; a pair of greys differs by lightness alone.
  const uint8_t g1[3] = {100, 100, 100}, g2[3] = {110, 110, 110};
  EXPECT_GT(ciede2000(g1, g2), 2.5);
  EXPECT_LT(ciede2000(g1, g2), 4.5);
}

// n pairs of colours (sRGB, two a row) from seed, by a small generator of
// our own, the same on every machine.
static void add_random_pairs(std::vector<std::array<uint8_t, 6>>& pairs, uint32_t seed, int n) {
  const auto next = [&] { return static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 23); };
  for (int i = 0; i < n; ++i) pairs.push_back({next(), next(), next(), next(), next(), next()});
}

TEST(PackColours, Ciede2000OfLabAgreesWithTheFullFormula) {
  // The quick form works the hues out as vectors; it must give what the
  // formula's angles give: greys, opposite hues, the blues (where the
  // rotation term acts), near pairs, and a sweep over the whole cube.
  std::vector<std::array<uint8_t, 6>> pairs = {
      {0, 0, 0, 255, 255, 255},     {128, 128, 128, 130, 128, 128}, {255, 0, 0, 0, 255, 255},
      {0, 0, 255, 60, 60, 200},     {40, 40, 220, 20, 60, 230},     {0, 51, 204, 0, 68, 221},
      {200, 30, 30, 200, 30, 31},   {30, 200, 30, 200, 30, 200},    {120, 120, 120, 120, 60, 180},
      {255, 255, 0, 0, 0, 255},     {17, 17, 34, 0, 0, 0},          {90, 60, 200, 60, 90, 200},
  };
  add_random_pairs(pairs, 12345, 4000);
  for (const auto& p : pairs) {
    float a[3], b[3];
    lab_of_srgb(&p[0], a);
    lab_of_srgb(&p[3], b);
    const double exact = ciede2000(&p[0], &p[3]);
    EXPECT_NEAR(ciede2000_lab(a, b), exact, 0.005 + exact * 1e-4)
        << +p[0] << "," << +p[1] << "," << +p[2] << " against " << +p[3] << "," << +p[4] << "," << +p[5];
  }
}

TEST(PackColours, Ciede2000FourAtATimeGivesEachPairItsOwn) {
  // Lanes of every kind side by side (greys beside blues, where only some
  // lanes take the rotation term; one grey of two; opposite hues), and
  // batches filled in part: each lane worked out is the pair's difference
  // alone, to the bit.
  std::vector<std::array<uint8_t, 6>> pairs = {
      {0, 0, 255, 60, 60, 200},     {128, 128, 128, 130, 128, 128}, {40, 40, 220, 20, 60, 230},
      {120, 120, 120, 120, 60, 180}, {255, 0, 0, 0, 255, 255},      {0, 0, 0, 0, 0, 0},
      {0, 51, 204, 0, 68, 221},     {17, 17, 34, 0, 0, 0},          {30, 200, 30, 200, 30, 200},
  };
  add_random_pairs(pairs, 777, 400);
  for (size_t at = 0, round = 0; at < pairs.size(); ++round) {
    const int lanes = static_cast<int>(std::min<size_t>(1 + round % 4, pairs.size() - at));
    Lab4 p[3] = {}, q[3] = {};
    float alone[4];
    for (int j = 0; j < lanes; ++j) {
      float a[3], b[3];
      lab_of_srgb(&pairs[at + j][0], a);
      lab_of_srgb(&pairs[at + j][3], b);
      for (int k = 0; k < 3; ++k) p[k][j] = a[k], q[k][j] = b[k];
      alone[j] = ciede2000_lab(a, b);
    }
    const Lab4 four = ciede2000_lab4(p[0], p[1], p[2], q[0], q[1], q[2], lanes);
    for (int j = 0; j < lanes; ++j) EXPECT_EQ(four[j], alone[j]) << "pair " << at + j << " of " << lanes << " lanes";
    at += static_cast<size_t>(lanes);
  }
}

TEST(PackColours, EachPixelTakesTheColourNearestByCiede2000) {
  // Flat colours for which the palette's nearer colour in CIELAB is the
  // farther by CIEDE2000 (a blue, a saturated green): the eye's choice wins.
  struct Case {
    uint8_t colour[3];
    std::array<int, 3> nearer_in_lab, nearer_to_the_eye;
  };
  const Case cases[] = {
      {{0, 51, 204}, {0, 4, 13}, {1, 3, 11}},
      {{102, 153, 51}, {6, 8, 2}, {5, 9, 1}},
  };
  for (const Case& c : cases) {
    const Image im = solid(64, 8, c.colour[0], c.colour[1], c.colour[2]);
    Palette pal{};
    pal[1] = c.nearer_in_lab;
    pal[2] = c.nearer_to_the_eye;
    for (Dither d : {Dither::none, Dither::diffusion}) {
      const std::vector<uint8_t> index = remap_to(im, pal, d, d == Dither::none ? 0.0f : 1.0f);
      size_t eyes = 0;
      for (uint8_t i : index) eyes += i == 2;
      // Diffusion mixes in the other now and then; most stay the eye's.
      EXPECT_GE(eyes * 4, index.size() * (d == Dither::none ? 4 : 3)) << +c.colour[0] << " dither " << static_cast<int>(d);
    }
  }
}

TEST(PackColours, TheQuantiserKeepsASmoothRampsToneItself) {
  // Whatever palette the quantiser settles on for a smooth ramp, every
  // 16 x 16 block keeps its tone: a measure per pixel rewards less
  // dithering, and banding must never be the price of a better figure.
  const Image im = smooth_ramp();
  const Quantised q = quantise(im, Dither::diffusion, 1.0f);
  EXPECT_LT(worst_block_tone(im, q.pal, q.index), 5.0);
}

namespace {

// A 640 x 400 picture from a colour at each end (left to right, top to
// bottom, or from the middle out) and a noise of some 8-bit steps, the
// same on every machine.
struct Ramp {
  const char* what;
  std::array<float, 3> from, to;
  enum { across, down, outwards } way;
  float noise;
};
Image ramp_image(const Ramp& r) {
  Image im = solid(640, 400, 0, 0, 0);
  uint32_t seed = 99;
  const auto jitter = [&] {
    float sum = 0;  // four uniform draws: about normal, deviation r.noise
    for (int i = 0; i < 4; ++i) sum += static_cast<float>((seed = seed * 1103515245u + 12345u) >> 16 & 0xffff) / 65535 - 0.5f;
    return sum * r.noise * 1.73f;
  };
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      const float t = r.way == Ramp::across ? x / 639.0f
                      : r.way == Ramp::down ? y / 399.0f
                                            : std::min(1.0f, std::hypot(x - 320.0f, y - 200.0f) / 377.0f);
      const float n = jitter();
      for (int k = 0; k < 3; ++k)
        im.rgb[(y * 640 + x) * 3 + k] = static_cast<uint8_t>(std::clamp(std::lround(r.from[k] + (r.to[k] - r.from[k]) * t + n), 0L, 255L));
    }
  return im;
}

// A texture of its own: a wood-like grain of waving stripes a few pixels
// apart, some 12 steps either way, on a light tone.
void grain(Image& im, int x0, int x1) {
  for (int y = 0; y < im.h; ++y)
    for (int x = x0; x < x1; ++x) {
      const double wave = std::sin(x * 0.9 + 4 * std::sin(y * 0.05) + 2 * std::sin(x * 0.13 + y * 0.31));
      const uint8_t c[3] = {static_cast<uint8_t>(190 + 12 * wave), static_cast<uint8_t>(180 + 12 * wave), static_cast<uint8_t>(140 + 9 * wave)};
      std::copy_n(c, 3, &im.rgb[(static_cast<size_t>(y) * im.w + x) * 3]);
    }
}

}  // namespace

TEST(PackColours, EverySmoothOrNoisyRampKeepsTheToneOfFullDiffusion) {
  // Where a picture is smooth, whatever its colours, steepness or way, or a
  // photo's noise of a step or two over it, the quantiser diffuses in full:
  // no block's tone strays further than full diffusion's onto the same
  // colours (a lighter diffusion bands there).
  const Ramp ramps[] = {
      {"grey 40..100", {40, 40, 40}, {100, 100, 100}, Ramp::across, 0},
      {"grey 150..180", {150, 150, 150}, {180, 180, 180}, Ramp::across, 0},
      {"grey 143..146, nearly flat", {143, 143, 143}, {146, 146, 146}, Ramp::across, 0},
      {"a sky", {90, 140, 220}, {190, 215, 250}, Ramp::down, 0},
      {"a sunset", {250, 140, 60}, {120, 40, 90}, Ramp::down, 0},
      {"a slow green", {60, 150, 60}, {75, 165, 70}, Ramp::across, 0},
      {"from the middle out", {60, 60, 80}, {200, 190, 170}, Ramp::outwards, 0},
      {"a sky with noise", {90, 140, 220}, {190, 215, 250}, Ramp::down, 1},
      {"grey with noise", {150, 150, 150}, {180, 180, 180}, Ramp::across, 1},
      {"grey with more noise", {150, 150, 150}, {180, 180, 180}, Ramp::across, 2},
      {"blue-grey with noise", {80, 80, 120}, {140, 140, 180}, Ramp::across, 1},
  };
  for (const Ramp& r : ramps) {
    const Image im = ramp_image(r);
    const Quantised q = quantise(im, Dither::diffusion, 1.0f);
    const std::vector<uint8_t> full = remap_to(im, q.pal, Dither::diffusion, 1.0f);
    for (int k = 0; k < 3; ++k)
      EXPECT_LE(worst_block_tone(im, q.pal, q.index, k), worst_block_tone(im, q.pal, full, k) + 0.5) << r.what << ", component " << k;
  }
}

TEST(PackColours, TextureDithersLighterAndShowsCloserWhileASmoothPartKeepsItsTone) {
  // The left half a smooth ramp, the right half a grain of its own: the
  // grain, which hides a band, is shown nearer pixel by pixel than full
  // diffusion shows it, while the ramp keeps the tone full diffusion gives.
  Image im = ramp_image({"ramp", {80, 80, 120}, {140, 140, 180}, Ramp::across, 0});
  grain(im, 320, 640);
  const Quantised q = quantise(im, Dither::diffusion, 1.0f);
  const std::vector<uint8_t> full = remap_to(im, q.pal, Dither::diffusion, 1.0f);
  const auto right_half = [&](const std::vector<uint8_t>& index) {
    Image part = solid(304, 400, 0, 0, 0);  // clear of the seam's blocks
    std::vector<uint8_t> part_index;
    for (int y = 0; y < 400; ++y)
      for (int x = 336; x < 640; ++x) {
        std::copy_n(px(im, x, y), 3, &part.rgb[(y * 304 + x - 336) * 3]);
        part_index.push_back(index[y * 640 + x]);
      }
    return measure(part, q.pal, part_index);
  };
  const Quality ours = right_half(q.index), in_full = right_half(full);
  EXPECT_LT(ours.mean, in_full.mean * 0.95);
  EXPECT_LE(ours.p95, in_full.p95);
  for (int k = 0; k < 3; ++k)
    EXPECT_LE(worst_block_tone(im, q.pal, q.index, k, 0, 288), worst_block_tone(im, q.pal, full, k, 0, 288) + 0.5) << k;
}

TEST(PackColours, EverySizeOfPictureIsQuantisedWhole) {
  // Narrower or lower than the blocks its texture is measured by, or not a
  // whole number of them (a fourth picture's rectangle may be 8 pixels
  // wide): every pixel gets a colour of the palette.
  const int sizes[][2] = {{1, 1}, {8, 320}, {15, 40}, {33, 47}, {641, 17}, {100, 399}};
  uint32_t seed = 5;
  for (const auto& size : sizes) {
    Image im = solid(size[0], size[1], 0, 0, 0);
    for (size_t i = 0; i < im.rgb.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      im.rgb[i] = static_cast<uint8_t>(i / 3 % im.w < static_cast<size_t>(im.w / 2) ? i / 3 % im.w : seed >> 24);
    }
    const Quantised q = quantise(im, Dither::diffusion, 1.0f);
    ASSERT_EQ(q.index.size(), static_cast<size_t>(im.w) * im.h) << size[0] << " x " << size[1];
    for (uint8_t c : q.index) ASSERT_LT(c, 16) << size[0] << " x " << size[1];
  }
}

TEST(PackColours, QuantiseTakesWhatAcceptableAllowsAndOtherwiseItsBest) {
  // A picture of many colours: a predicate allowing all changes nothing,
  // and one refusing all still leaves the closest picture.
  Image im = solid(256, 160, 0, 0, 0);
  for (int y = 0; y < 160; ++y)
    for (int x = 0; x < 256; ++x) {
      const uint8_t c[3] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y * 255 / 159), static_cast<uint8_t>((x * y) % 256)};
      std::copy_n(c, 3, &im.rgb[(y * 256 + x) * 3]);
    }
  const Quantised plain = quantise(im, Dither::diffusion, 1.0f);
  int seen = 0;
  const Quantised all = quantise(im, Dither::diffusion, 1.0f, [&](const Quantised&) { return ++seen, true; });
  EXPECT_GE(seen, 1);
  EXPECT_EQ(all.pal, plain.pal);
  EXPECT_EQ(all.index, plain.index);
  const Quantised none = quantise(im, Dither::diffusion, 1.0f, [](const Quantised&) { return false; });
  EXPECT_EQ(none.pal, plain.pal);
  EXPECT_EQ(none.index, plain.index);
}

TEST(PackReveal, TheGamesOwnPaletteSteps) {
  test::TestMachine tm;
  torva::gs.stage = 0;
  for (int t = 0; t < 16; ++t) torva::gs.pal_target_r[0][t + 0 * 0] = 0;
  for (int i = 1; i < 16; ++i) {
    torva::gs.pal_target_r[0][i] = static_cast<int8_t>(i);
    torva::gs.pal_target_g[0][i] = static_cast<int8_t>(15 - i);
    torva::gs.pal_target_b[0][i] = static_cast<int8_t>(i & 1 ? 15 : 0);
  }
  torva::palette_dim();
  for (int steps = 0; steps <= 9; ++steps) {
    for (int i = 1; i < 16; ++i) {
      EXPECT_EQ(tm.m().palette[i][0], reveal_component(torva::gs.pal_target_r[0][i], steps)) << steps;
      EXPECT_EQ(tm.m().palette[i][1], reveal_component(torva::gs.pal_target_g[0][i], steps)) << steps;
      EXPECT_EQ(tm.m().palette[i][2], reveal_component(torva::gs.pal_target_b[0][i], steps)) << steps;
    }
    torva::palette_step_up();
  }
}

namespace {

// A good pack of four small pictures, written as files.
std::vector<PackFile> good_pack() {
  std::vector<Picture> pics;
  for (int e = 0; e < 4; ++e) {
    Picture p;
    p.name = "pic" + std::to_string(e);
    p.rect = e == FOURTH_STAGE ? FOURTH_RECT : FULL_SCREEN;
    for (int j = 1; j < 16; ++j) p.q.pal[j] = {j, 15 - j, e};
    p.q.index.assign(static_cast<size_t>(p.rect.width()) * p.rect.height(), static_cast<uint8_t>(e + 1));
    pics.push_back(p);
  }
  return pack_files(pics);
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

}  // namespace

TEST(PackCheck, OneLinePerProblemTheGameWouldMeet) {
  using Edit = std::function<void(std::vector<PackFile>&)>;
  auto list = [](std::vector<PackFile>& f) -> std::vector<uint8_t>& { return f[0].bytes; };
  struct Case {
    const char* what;
    Edit edit;
    std::vector<std::string> problems;  // each line ends with one of these
  };
  const Case cases[] = {
      {"a good pack", [](auto&) {}, {}},
      {"a picture missing", [](auto& f) { f.erase(f.begin() + 2); }, {"/pic1: missing or unreadable"}},
      {"no rgb.dat", [](auto& f) { f.erase(f.begin()); }, {"/rgb.dat: missing or unreadable"}},
      {"empty rgb.dat", [&](auto& f) { list(f).clear(); }, {"/rgb.dat: empty (no count byte)"}},
      {"count byte above 5",
       [&](auto& f) { list(f)[0] = 6; },
       {"count byte 6 is above 5 (six entries at most)", "entry 4: the file ends before its name (short file)"}},
      {"count byte too small", [&](auto& f) { list(f)[0] = 1; }, {"count byte 1 lists 2 entries; stage 3 would have no picture"}},
      {"rgb.dat cut short", [&](auto& f) { list(f).resize(1 + 56 * 3 + 20); }, {"entry 3: the file ends in its colours (short file)"}},
      {"intensities above 15",
       [&](auto& f) { list(f)[1 + 8 + 3 * 2] = 16, list(f)[1 + 8 + 3 * 5 + 2] = 200; },
       {"entry 0: intensities above 15 in colour 2, 5"}},
      {"colour 0 is never shown", [&](auto& f) { list(f)[1 + 8] = 99; }, {}},
      {"a name with a separator",
       [&](auto& f) { list(f)[1 + 56 + 1] = '/'; },
       {"entry 1: the game refuses the name \"p/c1\""}},
      {"a name with a line feed",
       [&](auto& f) { list(f)[1 + 56 * 2 + 3] = '\n'; },
       // the rest of the file read one byte early: entry 3's name is two colour bytes
       {"entry 2: the game refuses the name \"pic\\x0A\"", "/\\x02\\x0F: missing or unreadable"}},
      {"a header outside the screen",
       [](auto& f) { std::copy_n("000,000,639,400", 15, f[1].bytes.begin()); },
       {"/pic0: header 0,0,639,400 is outside the screen or empty"}},
      {"no header", [](auto& f) { std::copy_n("abc", 3, f[2].bytes.begin()); }, {"/pic1: no header left,top,right,bottom"}},
      {"a short picture", [](auto& f) { f[4].bytes.resize(15 + 1000); }, {"/pic3: short: 1000 of 81920 bytes of pixel data"}},
      {"bytes after the pixel data", [](auto& f) { f[1].bytes.push_back(7); }, {}},
  };
  for (const Case& c : cases) {
    const std::string dir = tmp_dir("check");
    fs::create_directory(dir);
    std::vector<PackFile> files = good_pack();
    c.edit(files);
    for (const PackFile& f : files) write_bytes(dir + "/" + f.name, f.bytes);
    const std::vector<std::string> got = check_pack(dir);
    ASSERT_EQ(got.size(), c.problems.size()) << c.what << (got.empty() ? "" : ": " + got[0]);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].rfind(dir, 0), 0u) << c.what << ": names the file";
      EXPECT_TRUE(got[i].size() >= c.problems[i].size() &&
                  got[i].compare(got[i].size() - c.problems[i].size(), std::string::npos, c.problems[i]) == 0)
          << c.what << ": " << got[i];
    }
    fs::remove_all(dir);
  }
}

TEST(PackCheck, LoadsThePicturesAsTheGameDoes) {
  const std::string dir = tmp_dir("load");
  std::string why;
  ASSERT_TRUE(write_pack(dir, good_pack(), &why)) << why;
  std::vector<LoadedPicture> pics;
  EXPECT_TRUE(check_pack(dir, &pics).empty());
  ASSERT_EQ(pics.size(), 4u);
  // Picture 3 (colour 4) stands on colour 15 outside its rectangle.
  const uint8_t* const planes[4] = {pics[3].planes[0].data(), pics[3].planes[1].data(), pics[3].planes[2].data(),
                                    pics[3].planes[3].data()};
  const Image screen = render_screen(planes, pics[3].pal, 8);
  EXPECT_EQ(px(screen, 0, 0)[0], 15 * 17);
  EXPECT_EQ(px(screen, 64, 40)[0], 4 * 17);
  EXPECT_EQ(px(screen, 64, 40)[2], 3 * 17);
  EXPECT_EQ(render_screen(planes, pics[3].pal, 0).rgb, std::vector<uint8_t>(640 * 400 * 3, 0));
  fs::remove_all(dir);
}

// A JPEG of one ink colour (0 none .. 255 full), stored as given or, as
// Adobe's programs do, inverted and marked so.
void write_ink_jpeg(const std::string& path, J_COLOR_SPACE stored, bool adobe, const uint8_t inks[4]) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&c, f);
  c.image_width = 64;
  c.image_height = 40;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, stored);
  c.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row;
  for (int x = 0; x < 64; ++x)
    for (int i = 0; i < 4; ++i) row.push_back(adobe ? static_cast<uint8_t>(255 - inks[i]) : inks[i]);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

TEST(PackRead, CmykAndYcckJpegsAsRgb) {
  const std::string dir = tmp_dir("cmyk");
  fs::create_directories(dir);
  // No cyan, much magenta and yellow, a little black: a brick red.
  const uint8_t inks[4] = {0, 180, 220, 40};
  const int want[3] = {215, 63, 30};
  const struct {
    const char* what;
    J_COLOR_SPACE stored;
    bool adobe;
  } cases[] = {{"CMYK, Adobe's inverted", JCS_CMYK, true}, {"CMYK, plain", JCS_CMYK, false},
               {"YCCK, Adobe's", JCS_YCCK, true}};
  for (const auto& c : cases) {
    const std::string path = dir + "/ink.jpg";
    write_ink_jpeg(path, c.stored, c.adobe, inks);
    Image im;
    std::string why;
    ASSERT_TRUE(load_image(path, 64, 40, &im, &why)) << c.what << ": " << why;
    ASSERT_EQ(im.w, 64) << c.what;
    ASSERT_EQ(im.h, 40) << c.what;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(px(im, 10, 10)[i], want[i], 4) << c.what << ", component " << i;
  }
  fs::remove_all(dir);
}

TEST(PackWrite, ReplacesAnEarlierPackRefusesOtherFiles) {
  const std::string dir = tmp_dir("write");
  std::string why;
  ASSERT_TRUE(write_pack(dir, good_pack(), &why)) << why;
  std::vector<PackFile> smaller = good_pack();
  smaller[1].bytes.resize(100);
  ASSERT_TRUE(write_pack(dir + "/", smaller, &why)) << why;
  EXPECT_EQ(fs::file_size(dir + "/pic0"), 100u);
  std::ofstream(dir + "/notes.txt") << "mine";
  EXPECT_FALSE(write_pack(dir, good_pack(), &why));
  EXPECT_EQ(why, dir + ": holds other files (notes.txt); give a new or empty directory");
  EXPECT_EQ(fs::file_size(dir + "/pic0"), 100u);
  // A name the list gives that is not a file is not the pack's either.
  fs::remove(dir + "/notes.txt");
  fs::remove(dir + "/pic1");
  fs::create_directory(dir + "/pic1");
  EXPECT_FALSE(write_pack(dir, good_pack(), &why));
  EXPECT_EQ(why, dir + ": holds other files (pic1); give a new or empty directory");
  for (const auto& e : fs::directory_iterator(fs::path(dir).parent_path()))
    EXPECT_EQ(e.path().filename().string().rfind(".torva-pack", 0), std::string::npos) << e.path();
  fs::remove_all(dir);
}

TEST(PackMake, FewerImagesRepeatInOrderEachAsIfMadeAlone) {
  // Two images of different shapes and colours, each stage's picture as
  // fitting and quantising that image alone gives it.
  const std::string dir = tmp_dir("repeat");
  fs::create_directories(dir);
  Image a = solid(800, 500, 0, 0, 0), b = solid(300, 900, 0, 0, 0);
  for (Image* im : {&a, &b})
    for (int y = 0; y < im->h; ++y)
      for (int x = 0; x < im->w; ++x) {
        uint8_t* p = &im->rgb[(static_cast<size_t>(y) * im->w + x) * 3];
        p[0] = static_cast<uint8_t>(x * 255 / im->w), p[1] = static_cast<uint8_t>(y * 255 / im->h);
        p[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
      }
  std::string why;
  ASSERT_TRUE(save_png(dir + "/a.png", a, &why)) << why;
  ASSERT_TRUE(save_png(dir + "/b.png", b, &why)) << why;
  auto alone = [](const Image& im, const Rect& r) {
    return quantise(fit_image(im, r.width(), r.height(), false), Dither::diffusion, 1.0f);
  };
  const struct {
    std::vector<std::string> images;
    std::vector<const Image*> shown;  // stage by stage
  } cases[] = {
      {{dir + "/a.png"}, {&a, &a, &a, &a}},
      {{dir + "/a.png", dir + "/b.png"}, {&a, &b, &a, &b}},
      {{dir + "/b.png", dir + "/a.png", dir + "/b.png"}, {&b, &a, &b, &b}},
  };
  for (const auto& c : cases) {
    std::vector<Picture> pictures;
    Options options;
    options.calm = false;  // alone: fitted and quantised, nothing else
    ASSERT_TRUE(make_pictures(c.images, options, &pictures, &why)) << why;
    ASSERT_EQ(pictures.size(), 4u);
    for (size_t e = 0; e < 4; ++e) {
      const Rect r = e == static_cast<size_t>(FOURTH_STAGE) ? FOURTH_RECT : FULL_SCREEN;
      EXPECT_EQ(pictures[e].rect.width(), r.width()) << e;
      const Quantised q = alone(*c.shown[e], r);
      EXPECT_EQ(pictures[e].q.pal, q.pal) << c.images.size() << " images, stage " << e;
      EXPECT_EQ(pictures[e].q.index, q.index) << c.images.size() << " images, stage " << e;
    }
  }
  fs::remove_all(dir);
}

TEST(PackMake, CountsTheCoresThisProcessMayUseNotTheMachines) {
  // Under taskset or a container's CPU set the pictures' threads share what
  // the process is given, not every core the machine has.
  cpu_set_t given;
  ASSERT_EQ(sched_getaffinity(0, sizeof given, &given), 0);
  // The tests after this one run on every core given, whatever fails here.
  struct Restore {
    const cpu_set_t& set;
    ~Restore() { sched_setaffinity(0, sizeof set, &set); }
  } restore{given};
  std::vector<int> cpus;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &given)) cpus.push_back(c);
  for (size_t n : {size_t{1}, size_t{2}}) {
    if (cpus.size() < n) continue;
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t k = 0; k < n; ++k) CPU_SET(cpus[k], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(usable_cores(), n);
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof given, &given), 0);
  EXPECT_EQ(usable_cores(), cpus.size());
}

TEST(SmokedGlass, OnlyWhereTheTextStandsAndOnlyAsDarkAsItNeeds) {
  // A dark picture is left alone; a white one darkens under the panel,
  // while the middle of the board stays nearly white.
  for (const float v : {0.25f, 1.0f}) {
    std::vector<float> rgb(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3, v);
    smoked_glass(rgb, TEXT_CELL_MAX_LUMA);
    const auto at = [&](int x, int y) { return rgb[(static_cast<size_t>(y) * SCREEN_W + x) * 3]; };
    if (v < 0.5f) {
      for (const float c : rgb) ASSERT_FLOAT_EQ(c, v);
    } else {
      EXPECT_GT(at(180, 200), 0.9f);
      EXPECT_LT(at(500, 200), 0.6f);
    }
  }
}

TEST(SmokedGlass, OneBrightPatchInADarkPictureIsCalmedOnlyWhereTextStands) {
  // The glass stays off only when no text place needs it: a patch under
  // one small place still calls for it; one in the board's middle does not.
  const struct {
    int x, y;
    bool calmed;
  } cases[] = {
      {24, 16, true},    // the label
      {120, 368, true},  // the prompt row
      {600, 200, true},  // the panel
      {0, 200, true},    // the frame's left column
      {180, 200, false},  // the board
  };
  for (const auto& c : cases) {
    std::vector<float> rgb(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3, 0.1f);
    for (int y = c.y; y < c.y + 16; ++y)
      for (int x = c.x; x < c.x + 16; ++x)
        for (int k = 0; k < 3; ++k) rgb[(static_cast<size_t>(y) * SCREEN_W + x) * 3 + k] = 1.0f;
    const std::vector<float> before = rgb;
    smoked_glass(rgb, TEXT_CELL_MAX_LUMA);
    EXPECT_EQ(rgb != before, c.calmed) << c.x << "," << c.y;
    EXPECT_LT(rgb[(static_cast<size_t>(c.y + 8) * SCREEN_W + c.x + 8) * 3], c.calmed ? 0.9f : 1.1f) << c.x << "," << c.y;
  }
}

TEST(SmokedGlass, EightBitPixelsComeOutAsTheFloatGlassRounded) {
  // A pack's 8-bit images take the quicker way through tables: each
  // component as the glass over floats gives it, rounded, but for the rare
  // one that falls on a rounding's edge.
  const auto paint = [](auto shade) {
    std::vector<uint8_t> rgb(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3);
    for (int y = 0; y < SCREEN_H; ++y)
      for (int x = 0; x < SCREEN_W; ++x)
        for (int k = 0; k < 3; ++k) rgb[(static_cast<size_t>(y) * SCREEN_W + x) * 3 + k] = shade(x, y, k);
    return rgb;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> rgb;
  } cases[] = {
      {"white", paint([](int, int, int) { return uint8_t{255}; })},
      {"every code value, across", paint([](int x, int y, int k) { return static_cast<uint8_t>((x + y * 7 + k * 85) % 256); })},
      {"noisy and bright", paint([](int x, int y, int k) {
         return static_cast<uint8_t>(128 + 127 * fbm(x / 40.0f, y / 30.0f, 4, k) * hashf(x, y, k + 7));
       })},
      {"dark with a bright label", paint([](int x, int y, int) { return uint8_t(x < 60 && y < 40 ? 250 : 20); })},
  };
  for (const auto& c : cases) {
    std::vector<float> f(c.rgb.size());
    for (size_t i = 0; i < f.size(); ++i) f[i] = c.rgb[i] / 255.0f;
    smoked_glass(f, TEXT_CELL_MAX_LUMA * 0.9f);
    std::vector<uint8_t> bytes = c.rgb;
    smoked_glass(bytes, TEXT_CELL_MAX_LUMA * 0.9f);
    size_t off = 0;
    for (size_t i = 0; i < f.size(); ++i) {
      const long rounded = std::lround(std::clamp(f[i], 0.0f, 1.0f) * 255);
      ASSERT_LE(std::abs(rounded - bytes[i]), 1) << c.what << ", component " << i;
      off += rounded != bytes[i];
    }
    EXPECT_LE(off, f.size() / 10000) << c.what;
    EXPECT_NE(bytes, c.rgb) << c.what << ": the glass was laid";
  }
}

TEST(SmokedGlass, ThePacksSixteenColoursKeepTheTextCellsReadable) {
  // Measured on the colours chosen and dithered, as the game shows them;
  // --calm=none leaves a white photo white under the panel.
  const std::string dir = tmp_dir("glass");
  fs::create_directories(dir);
  std::string why;
  ASSERT_TRUE(save_png(dir + "/white.png", solid(800, 500, 255, 255, 255), &why)) << why;
  ASSERT_TRUE(save_png(dir + "/yellow.png", solid(800, 500, 255, 255, 0), &why)) << why;
  for (const bool calm : {true, false}) {
    Options options;
    options.calm = calm;
    std::vector<Picture> pictures;
    ASSERT_TRUE(make_pictures({dir + "/white.png", dir + "/yellow.png"}, options, &pictures, &why)) << why;
    for (size_t e = 0; e < 2; ++e) {
      const float worst = brightest_text_cell(pictures[e].q.index, pictures[e].q.pal);
      if (calm) EXPECT_LE(worst, TEXT_CELL_MAX_LUMA) << e;
      else EXPECT_GT(worst, 0.5f) << e;
    }
  }
}

TEST(ContactSheet, EachPictureCaptionedWithItsLabelOrNameAndTheStep) {
  // Above each picture: its label (its name when it has none) and the
  // reveal step; the pictures below the captions.
  LoadedPicture p;
  p.name = "sky";
  for (auto& plane : p.planes) plane.assign(SCREEN_W / 8 * SCREEN_H, 0);
  const struct {
    std::vector<std::string> labels;
    std::string first, second;
  } cases[] = {
      {{}, "sky", "sky"},
      {{"AB"}, "AB", "sky"},
      {{"", "\x89\xCE"}, "sky", "\x89\xCE"},  // 火, in Shift-JIS
  };
  for (const auto& c : cases) {
    std::vector<std::string> seen;
    const Image sheet = contact_sheet({p, p}, c.labels, [&](Image& im, int x, int y, const std::string& text) {
      seen.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
      im.rgb[(static_cast<size_t>(y) * im.w + x) * 3] = 0xE0;
    });
    ASSERT_EQ(sheet.h, SHEET_GAP + 2 * (SCREEN_H + SHEET_GAP + SHEET_CAPTION));
    ASSERT_EQ(seen.size(), 12u);
    const int row = SCREEN_H + SHEET_GAP + SHEET_CAPTION, column = SCREEN_W + SHEET_GAP;
    const auto at = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y) + " "; };
    EXPECT_EQ(seen[0], at(SHEET_GAP, SHEET_GAP + 1) + c.first + "  true colours");
    EXPECT_EQ(seen[2], at(SHEET_GAP + 2 * column, SHEET_GAP + 1) + c.first + "  step 2");
    EXPECT_EQ(seen[11], at(SHEET_GAP + 5 * column, SHEET_GAP + 1 + row) + c.second + "  step 8");
    // The picture itself (black) starts under the caption.
    EXPECT_EQ(sheet.rgb[(static_cast<size_t>(SHEET_GAP + SHEET_CAPTION) * sheet.w + SHEET_GAP) * 3], 0);
  }
}

// The built-in pack keeps its pictures as pixels two a byte and makes their
// files' bytes as they are read: the same bytes as a picture file written
// from those pixels, every colour in every place of a group of eight.
TEST(BuiltInPack, PicturesKeptAsPixelsMakeTheirFiles) {
  struct {
    int left, top, w, h;
  } cases[] = {{0, 0, 8, 1}, {0, 0, 16, 3}, {64, 40, 24, 2}, {0, 0, 640, 4}};
  for (const auto& c : cases) {
    std::vector<uint8_t> index(static_cast<size_t>(c.w) * c.h);
    for (size_t i = 0; i < index.size(); ++i) index[i] = static_cast<uint8_t>((i * 7 + i / 16) % 16);
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < index.size(); i += 2) pixels.push_back(static_cast<uint8_t>(index[i] << 4 | index[i + 1]));
    const std::vector<uint8_t> want = torva::pack::picture_file_bytes(c.left, c.top, c.w, c.h, index);
    char header[32];
    std::snprintf(header, sizeof header, "%03d,%03d,%03d,%03d", c.left, c.top, c.left + c.w - 1, c.top + c.h - 1);
    ASSERT_EQ(torva::picture_file_size(std::strlen(header), c.w, c.h), want.size()) << c.w << " x " << c.h;
    const unsigned char* made = torva::picture_of_pixels(header, pixels.data(), c.w, c.h);
    EXPECT_EQ(std::vector<uint8_t>(made, made + want.size()), want) << c.w << " x " << c.h;
    delete[] made;
    // Read as a stream, in reads of any length (a group cut anywhere, the
    // header and the groups in one read), the same bytes and then the end.
    const torva::PackPixels source{header, pixels.data(), c.w, c.h};
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{5}, size_t{16}, size_t{4099}, want.size() + 7}) {
      std::FILE* f = torva::open_pack_pixels(source);
      ASSERT_NE(f, nullptr);
      std::vector<uint8_t> read;
      std::vector<uint8_t> buf(chunk);
      for (size_t n; (n = std::fread(buf.data(), 1, chunk, f)) > 0;) read.insert(read.end(), buf.begin(), buf.begin() + n);
      EXPECT_TRUE(std::feof(f));
      std::fclose(f);
      EXPECT_EQ(read, want) << c.w << " x " << c.h << ", reads of " << chunk;
    }
  }
}
