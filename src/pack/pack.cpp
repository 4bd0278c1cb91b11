#include "pack/pack.h"

#include "pack/glass.h"

#include <dlfcn.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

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

namespace {

// A full-screen picture under its smoked glass, as dark as the 16-colour
// result needs for every text cell to keep 3:1: the glass is made for a
// mean a little under the limit, then darker while the colours chosen and
// their dithering still bring a cell over it.
// *calm gets the image under the glass, which the colour error is measured against.
Quantised calm_and_quantise(const Image& fitted, const Options& options, Image* calm) {
  Quantised q;
  float target = TEXT_CELL_MAX_LUMA * 0.9f;
  for (int round = 0; round < 6; ++round, target *= 0.8f) {
    *calm = fitted;
    smoked_glass(calm->rgb, target);
    const auto readable = [](const Quantised& c) { return brightest_text_cell(c.index, c.pal) <= TEXT_CELL_MAX_LUMA; };
    q = quantise(*calm, options.dither, options.level, readable);
    if (readable(q)) break;
  }
  return q;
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

size_t usable_cores() {
  // The cores this process may run on (taskset, a container's CPU set), not
  // all the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<size_t>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// The OpenMP runtime libimagequant brings, asked from each worker for its
// share of the cores, so that workers times its threads stay within them.
void share_of_cores(int threads) {
  using SetThreads = void (*)(int);
  static const auto set = [] {
    void* found = dlsym(RTLD_DEFAULT, "omp_set_num_threads");
    // Opened privately (the picture module's libraries): asked by name.
    if (void* omp = found == nullptr ? dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD) : nullptr)
      found = dlsym(omp, "omp_set_num_threads");
    return reinterpret_cast<SetThreads>(found);
  }();
  if (set != nullptr) set(std::max(1, threads));
}

}  // namespace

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
  std::vector<Picture> pictures(source.size());
  for (size_t e = 0; e < source.size(); ++e) {
    Picture& p = pictures[e];
    p.source = paths[source[e]];
    p.name = names[e];
    p.label = source[e] < options.labels.size() ? options.labels[source[e]] : stem_of(p.source);
    p.rect = e == static_cast<size_t>(FOURTH_STAGE) ? options.fourth : FULL_SCREEN;
  }
  // One job per image: decoded once, then made for each of its entries (a
  // repeat in the same rectangle comes out the same: made once). The jobs
  // run side by side, no more at once than there are cores.
  const size_t jobs = paths.size();
  std::vector<std::string> failed(jobs);
  const auto job = [&](size_t j) {
    Image im;
    std::string reason;
    const auto start = std::chrono::steady_clock::now();
    // Room for either use, full screen or the fourth stage's rectangle.
    if (!load_image(paths[j], SCREEN_W, SCREEN_H, &im, &reason)) {
      failed[j] = paths[j] + ": " + reason;
      // The paths are taken as given; a shell leaves ~ alone after "=".
      if (paths[j].rfind('~', 0) == 0) failed[j] += " (~ is not your home here: write $HOME)";
      return;
    }
    for (size_t e = 0; e < source.size(); ++e) {
      if (source[e] != j) continue;
      Picture& p = pictures[e];
      p.source_w = im.own_w;
      p.source_h = im.own_h;
      const Rect& rect = p.rect;
      size_t same = 0;
      while (same < e && !(source[same] == j && pictures[same].rect.left == rect.left &&
                           pictures[same].rect.top == rect.top && pictures[same].rect.right == rect.right &&
                           pictures[same].rect.bottom == rect.bottom))
        ++same;
      if (same < e) {
        p.q = pictures[same].q;
        p.quality = pictures[same].quality;
      } else {
        Image fitted = fit_image(im, rect.width(), rect.height(), options.letterbox);
        if (options.calm && rect.width() == SCREEN_W && rect.height() == SCREEN_H) {
          Image calm;
          p.q = calm_and_quantise(fitted, options, &calm);
          fitted = std::move(calm);
        } else {
          p.q = quantise(fitted, options.dither, options.level);
        }
        if (options.measure) p.quality = measure(fitted, p.q.pal, p.q.index);
      }
      const auto now = std::chrono::steady_clock::now();
      p.ms = std::chrono::duration<double, std::milli>(now - start).count();
    }
  };
  const size_t cores = usable_cores();
  const size_t workers = std::min(jobs, cores);
  if (workers <= 1) {
    for (size_t j = 0; j < jobs; ++j) job(j);
  } else {
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (size_t w = 0; w < workers; ++w)
      threads.emplace_back([&] {
        share_of_cores(static_cast<int>(cores / workers));
        for (size_t j; (j = next++) < jobs;) job(j);
      });
    for (std::thread& t : threads) t.join();
  }
  for (size_t j = 0; j < jobs; ++j)
    if (!failed[j].empty()) {
      *why = failed[j];
      return false;
    }
  for (Picture& p : pictures) {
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
  // One line each, whatever a file name holds; the game trims them to what it shows.
  std::string lines;
  for (const Picture& p : pictures) {
    for (char c : p.label)
      if (c != '\n' && c != '\r') lines.push_back(c);
    lines.push_back('\n');
  }
  files.push_back({LABELS_FILE, std::vector<uint8_t>(lines.begin(), lines.end())});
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
