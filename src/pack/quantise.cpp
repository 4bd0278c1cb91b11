// Sixteen colours by libimagequant: fifteen chosen, black fixed, every
// component posterised to the palette's 4 bits; then the colours in the
// order the game wants (0 black, by brightness up to 15).
#include <libimagequant.h>

#include <algorithm>
#include <memory>
#include <numeric>

#include "pack/pack.h"

namespace torva::pack {

namespace {

struct LiqDelete {
  void operator()(liq_attr* a) const { liq_attr_destroy(a); }
  void operator()(liq_image* i) const { liq_image_destroy(i); }
  void operator()(liq_result* r) const { liq_result_destroy(r); }
};
template <class T>
using Liq = std::unique_ptr<T, LiqDelete>;

int luma(const std::array<int, 3>& c) { return 30 * c[0] + 59 * c[1] + 11 * c[2]; }

std::vector<uint8_t> rgba_of(const Image& im) {
  std::vector<uint8_t> rgba(static_cast<size_t>(im.w) * im.h * 4);
  for (size_t i = 0, n = static_cast<size_t>(im.w) * im.h; i < n; ++i) {
    rgba[i * 4] = im.rgb[i * 3];
    rgba[i * 4 + 1] = im.rgb[i * 3 + 1];
    rgba[i * 4 + 2] = im.rgb[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
  return rgba;
}

std::vector<float> floats_of(const Image& im) {
  std::vector<float> f(im.rgb.size());
  for (size_t i = 0; i < f.size(); ++i) f[i] = im.rgb[i] / 255.0f;
  return f;
}

int to_4bit(unsigned char v) { return (v + 8) / 17; }

// libimagequant's remapping onto the palette it holds, with or without its
// error diffusion; colour numbers through map.
std::vector<uint8_t> liq_remap(liq_result* res, liq_image* img, const Image& im, Dither dither, float level,
                               const std::vector<int>& map) {
  liq_set_dithering_level(res, dither == Dither::diffusion ? std::clamp(level, 0.0f, 1.0f) : 0.0f);
  std::vector<uint8_t> index(static_cast<size_t>(im.w) * im.h);
  liq_write_remapped_image(res, img, index.data(), index.size());
  for (auto& i : index) i = static_cast<uint8_t>(map[i]);
  return index;
}

}  // namespace

Quantised quantise(const Image& fitted, Dither dither, float level) {
  Quantised q;
  std::vector<uint8_t> rgba = rgba_of(fitted);
  Liq<liq_attr> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), 16);
  liq_set_min_posterization(attr.get(), 4);
  liq_set_speed(attr.get(), 8);
  Liq<liq_image> img(liq_image_create_rgba(attr.get(), rgba.data(), fitted.w, fitted.h, 0));
  liq_image_add_fixed_color(img.get(), liq_color{0, 0, 0, 255});
  liq_result* raw = nullptr;
  if (img == nullptr || liq_image_quantize(img.get(), attr.get(), &raw) != LIQ_OK) {
    // Nothing to choose from (cannot happen with a real image): all black.
    q.index.assign(static_cast<size_t>(fitted.w) * fitted.h, 0);
    return q;
  }
  Liq<liq_result> res(raw);
  const liq_palette* lp = liq_get_palette(res.get());
  const int count = static_cast<int>(std::min(lp->count, 16u));
  std::vector<std::array<int, 3>> colours;
  for (int i = 0; i < count; ++i)
    colours.push_back({to_4bit(lp->entries[i].r), to_4bit(lp->entries[i].g), to_4bit(lp->entries[i].b)});
  // Black goes to 0, the rest by brightness, so the brightest is colour 15
  // (the mat of the fourth stage); unused entries sit black after colour 0.
  std::vector<int> order(count);
  std::iota(order.begin(), order.end(), 0);
  auto black = std::find_if(order.begin(), order.end(), [&](int i) { return luma(colours[i]) == 0; });
  const int black_at = black != order.end() ? *black : -1;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if ((a == black_at) != (b == black_at)) return a == black_at;
    return luma(colours[a]) < luma(colours[b]);
  });
  std::vector<int> map(256, 0);
  const int others = count - (black_at < 0 ? 0 : 1);
  int slot = std::max(0, 16 - others);
  for (int i : order) {
    if (i == black_at) continue;
    map[i] = slot;
    if (slot > 0) q.pal[slot] = colours[i];
    ++slot;
  }
  if (dither == Dither::ordered)
    q.index = dither_ordered(floats_of(fitted), fitted.w, fitted.h, q.pal, std::clamp(level, 0.0f, 1.0f));
  else
    q.index = liq_remap(res.get(), img.get(), fitted, dither, level, map);
  return q;
}

std::vector<uint8_t> remap_to(const Image& fitted, const Palette& pal, Dither dither, float level) {
  if (dither == Dither::ordered) return dither_ordered(floats_of(fitted), fitted.w, fitted.h, pal, level);
  // Every colour fixed: libimagequant keeps exactly them and only remaps.
  std::vector<uint8_t> rgba = rgba_of(fitted);
  Liq<liq_attr> attr(liq_attr_create());
  liq_set_max_colors(attr.get(), 16);
  Liq<liq_image> img(liq_image_create_rgba(attr.get(), rgba.data(), fitted.w, fitted.h, 0));
  for (const auto& c : pal)
    liq_image_add_fixed_color(img.get(), liq_color{static_cast<unsigned char>(c[0] * 17),
                                                   static_cast<unsigned char>(c[1] * 17),
                                                   static_cast<unsigned char>(c[2] * 17), 255});
  liq_result* raw = nullptr;
  if (liq_image_quantize(img.get(), attr.get(), &raw) != LIQ_OK) return std::vector<uint8_t>(rgba.size() / 4, 0);
  Liq<liq_result> res(raw);
  // Its order is its own: each entry back to the first colour of pal it is.
  const liq_palette* lp = liq_get_palette(res.get());
  std::vector<int> map(256, 0);
  for (unsigned i = 0; i < lp->count; ++i)
    for (int j = 0; j < 16; ++j)
      if (pal[j][0] * 17 == lp->entries[i].r && pal[j][1] * 17 == lp->entries[i].g && pal[j][2] * 17 == lp->entries[i].b) {
        map[i] = j;
        break;
      }
  return liq_remap(res.get(), img.get(), fitted, dither, level, map);
}

}  // namespace torva::pack
