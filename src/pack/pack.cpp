#include "pack/pack.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace torva::pack {

namespace {

bool safe_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string stem_of(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return base;
}

std::string folded(const std::string& s) {
  std::string f = s;
  for (char& c : f)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return f;
}

}  // namespace

std::vector<std::string> make_names(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  std::vector<std::string> taken;  // case-folded: the pack may land on a folding file system
  for (const std::string& path : paths) {
    // Every run of other bytes (a space, a UTF-8 letter) becomes one '_'.
    std::string base;
    for (char c : stem_of(path)) {
      if (safe_byte(c)) base.push_back(c);
      else if (base.empty() || base.back() != '_') base.push_back('_');
    }
    while (!base.empty() && base.front() == '_') base.erase(base.begin());
    while (!base.empty() && base.back() == '_') base.pop_back();
    if (base.empty()) base = "picture";
    if (base.size() > 8) base.resize(8);
    std::string name = base;
    for (int n = 2; std::find(taken.begin(), taken.end(), folded(name)) != taken.end(); ++n) {
      const std::string suffix = "-" + std::to_string(n);
      name = base.substr(0, 8 - suffix.size()) + suffix;
    }
    taken.push_back(folded(name));
    names.push_back(name);
  }
  return names;
}

bool make_pictures(const std::vector<std::string>& paths, const Options& options, std::vector<Picture>* out,
                   std::string* why, const std::function<void(const Picture&)>& progress) {
  out->clear();
  if (paths.empty()) {
    *why = "no images given";
    return false;
  }
  if (paths.size() > static_cast<size_t>(MAX_PICTURES)) {
    *why = paths[MAX_PICTURES] + ": more than " + std::to_string(MAX_PICTURES) + " images (a pack holds six at most)";
    return false;
  }
  // Every stage has a picture: fewer than four images repeat in order.
  std::vector<size_t> source;
  for (size_t i = 0; i < std::max<size_t>(paths.size(), 4); ++i) source.push_back(i % paths.size());
  std::vector<std::string> entry_paths;
  for (size_t s : source) entry_paths.push_back(paths[s]);
  const std::vector<std::string> names = make_names(entry_paths);
  const auto rect_of = [&](size_t e) { return e == static_cast<size_t>(FOURTH_STAGE) ? options.fourth : FULL_SCREEN; };
  const auto same_rect = [](const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  // Each image is decoded once and let go as soon as it is fitted to every
  // rectangle its entries want: only one full-size image is ever held.
  struct Fitted {
    size_t source;
    Rect rect;
    Image image;
  };
  std::vector<Fitted> fitted;
  std::map<size_t, std::pair<int, int>> own_size;
  for (size_t e = 0; e < source.size(); ++e) {
    const auto start = std::chrono::steady_clock::now();
    const Rect rect = rect_of(e);
    if (own_size.find(source[e]) == own_size.end()) {
      Image im;
      std::string reason;
      // Room for either use, full screen or the fourth stage's rectangle.
      if (!load_image(paths[source[e]], SCREEN_W, SCREEN_H, &im, &reason)) {
        *why = paths[source[e]] + ": " + reason;
        // The paths are taken as given; a shell leaves ~ alone after "=".
        if (paths[source[e]].rfind('~', 0) == 0) *why += " (~ is not your home here: write $HOME)";
        out->clear();
        return false;
      }
      own_size[source[e]] = {im.own_w, im.own_h};
      for (size_t later = e; later < source.size(); ++later) {
        if (source[later] != source[e]) continue;
        const Rect r = rect_of(later);
        if (std::none_of(fitted.begin(), fitted.end(),
                         [&](const Fitted& f) { return f.source == source[e] && same_rect(f.rect, r); }))
          fitted.push_back({source[e], r, fit_image(im, r.width(), r.height(), options.letterbox)});
      }
    }
    Picture p;
    p.source = paths[source[e]];
    p.name = names[e];
    p.rect = rect;
    p.source_w = own_size[source[e]].first;
    p.source_h = own_size[source[e]].second;
    // A repeated image in the same rectangle comes out the same: made once.
    const auto same = std::find_if(out->begin(), out->end(), [&](const Picture& earlier) {
      return earlier.source == p.source && same_rect(earlier.rect, rect);
    });
    if (same != out->end()) {
      p.q = same->q;
      p.quality = same->quality;
    } else {
      const auto f = std::find_if(fitted.begin(), fitted.end(),
                                  [&](const Fitted& f) { return f.source == source[e] && same_rect(f.rect, rect); });
      p.q = quantise(f->image, options.dither, options.level);
      if (options.measure) p.quality = measure(f->image, p.q.pal, p.q.index);
      fitted.erase(f);
    }
    p.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    out->push_back(std::move(p));
    if (progress) progress(out->back());
  }
  return true;
}

std::vector<PackFile> pack_files(const std::vector<Picture>& pictures) {
  std::vector<std::string> names;
  std::vector<Palette> palettes;
  for (const Picture& p : pictures) names.push_back(p.name), palettes.push_back(p.q.pal);
  std::vector<PackFile> files;
  files.push_back({"rgb.dat", list_file_bytes(names, palettes)});
  for (const Picture& p : pictures)
    files.push_back({p.name, picture_file_bytes(p.rect.left, p.rect.top, p.rect.width(), p.rect.height(), p.q.index)});
  return files;
}

int reveal_component(int target, int steps) {
  // palette_dim, then palette_step_up that many times, on signed bytes.
  int current = static_cast<int8_t>(target - 16);
  for (int k = 0; k < steps; ++k)
    if (current < target) current = static_cast<int8_t>(current + 2);
  return current < 0 ? 0 : current;
}

Image render_screen(const uint8_t* const planes[4], const Palette& pal, int steps) {
  Image im;
  im.w = SCREEN_W;
  im.h = SCREEN_H;
  im.rgb.resize(static_cast<size_t>(SCREEN_W) * SCREEN_H * 3);
  uint8_t shown[16][3] = {};  // colour 0 stays the black background
  for (int c = 1; c < 16; ++c)
    for (int k = 0; k < 3; ++k)
      shown[c][k] = static_cast<uint8_t>(
          std::clamp(steps >= 8 ? pal[c][k] : reveal_component(pal[c][k], steps), 0, 15) * 17);
  for (int y = 0; y < SCREEN_H; ++y)
    for (int x = 0; x < SCREEN_W; ++x) {
      const size_t at = static_cast<size_t>(y) * (SCREEN_W / 8) + x / 8;
      const int bit = 7 - x % 8;
      const int c = (planes[0][at] >> bit & 1) | (planes[1][at] >> bit & 1) << 1 | (planes[2][at] >> bit & 1) << 2 |
                    (planes[3][at] >> bit & 1) << 3;
      std::copy(shown[c], shown[c] + 3, &im.rgb[(static_cast<size_t>(y) * SCREEN_W + x) * 3]);
    }
  return im;
}

}  // namespace torva::pack
