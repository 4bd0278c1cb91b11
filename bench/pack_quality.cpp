// The colours of torva-pack beside two yardsticks on the same fitted images:
// ImageMagick's own 16 colours posterised to 4-bit components, and a plain
// uniform 16-colour grid of 4-bit components (2 reds x 4 greens x 2 blues),
// both with Floyd-Steinberg diffusion as torva-pack's default. Prints mean
// and 95th-percentile CIEDE2000 against the full-colour fitted image.
// Usage: pack_quality WORKDIR IMAGE...
//        pack_quality --read IMAGE...   (only reads them, as --pictures does:
//        the start-up bench's second yardstick)
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pack/pack.h"

using namespace torva::pack;

namespace {

bool run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool four_bit(const Image& im) {
  for (uint8_t v : im.rgb)
    if (v % 17 != 0) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--read") {
    for (int i = 2; i < argc; ++i) {
      Image im;
      std::string why;
      if (!load_image(argv[i], SCREEN_W, SCREEN_H, &im, &why)) {
        std::fprintf(stderr, "%s: %s\n", argv[i], why.c_str());
        return 1;
      }
    }
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: pack_quality WORKDIR IMAGE...\n");
    return 2;
  }
  const std::string work = argv[1];
  Palette uniform{};
  for (int i = 0; i < 16; ++i) uniform[i] = {(i & 1) * 15, (i >> 1 & 3) * 5, (i >> 3 & 1) * 15};
  std::printf("%-44s %15s %15s %15s  %s\n", "image (mean / p95 CIEDE2000)", "torva-pack", "ImageMagick", "uniform 4-bit",
              "better than both");
  int better = 0, total = 0;
  double sums[3][2] = {};
  for (int i = 2; i < argc; ++i) {
    Image im;
    std::string why;
    if (!load_image(argv[i], SCREEN_W, SCREEN_H, &im, &why)) {
      std::printf("%s: %s\n", argv[i], why.c_str());
      continue;
    }
    const Image fitted = fit_image(im, SCREEN_W, SCREEN_H, false);
    const Quantised q = quantise(fitted, Dither::diffusion, 1.0f);
    const Quality ours = measure(fitted, q.pal, q.index);
    const std::string in = work + "/fitted.png", pal = work + "/pal.png", out = work + "/im.png";
    save_png(in, fitted, &why);
    Image magick;
    Quality theirs{-1, -1};
    if (run({"convert", in, "+dither", "-colors", "16", "-posterize", "16", "-unique-colors", "-depth", "8", pal}) &&
        run({"convert", in, "-dither", "FloydSteinberg", "-remap", pal, "-depth", "8", "-type", "TrueColor", out}) &&
        load_image(out, 0, 0, &magick, &why) && four_bit(magick))
      theirs = measure(fitted, magick);
    const Quality grid = measure(fitted, uniform, remap_to(fitted, uniform, Dither::diffusion, 1.0f));
    const bool wins = ours.mean < theirs.mean && ours.mean < grid.mean && ours.p95 < theirs.p95 && ours.p95 < grid.p95;
    // A picture of sixteen 4-bit colours or fewer comes out exact every way.
    const bool exact = ours.mean == 0 && theirs.mean == 0;
    better += wins || exact;
    ++total;
    const Quality all[3] = {ours, theirs, grid};
    for (int k = 0; k < 3; ++k) sums[k][0] += all[k].mean, sums[k][1] += all[k].p95;
    std::string name = argv[i];
    if (name.size() > 44) name = "..." + name.substr(name.size() - 41);
    std::printf("%-44s %6.2f / %6.2f %6.2f / %6.2f %6.2f / %6.2f  %s\n", name.c_str(), ours.mean, ours.p95, theirs.mean,
                theirs.p95, grid.mean, grid.p95, wins ? "yes" : exact ? "exact" : "NO");
  }
  if (total > 0)
    std::printf("%-44s %6.2f / %6.2f %6.2f / %6.2f %6.2f / %6.2f  %d of %d\n", "average (better or exact)", sums[0][0] / total,
                sums[0][1] / total, sums[1][0] / total, sums[1][1] / total, sums[2][0] / total, sums[2][1] / total, better,
                total);
  return 0;
}
