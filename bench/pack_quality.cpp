// The colours of torva-pack (its glass left off: that change is deliberate)
// beside two yardsticks on the same fitted images, both with Floyd-Steinberg
// diffusion as torva-pack's default: pngquant's 16 colours posterised to
// 4-bit components (--posterize 4), and ImageMagick's own 16 colours
// posterised the same way. Prints mean and 95th-percentile CIEDE2000
// against the full-colour fitted image, per image and over all.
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
  std::printf("%-44s %15s %15s %15s  %s\n", "image (mean / p95 CIEDE2000)", "torva-pack", "pngquant", "ImageMagick",
              "better than both");
  int better = 0, total = 0;
  double sums[3][2] = {};
  int counted[3] = {};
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
    // A yardstick that failed, or gave colours off the 4-bit grid, shows as
    // -1, and the picture is not counted better: a win is over both.
    Image pngquant;
    Quality quant{-1, -1};
    if (run({"pngquant", "--force", "--posterize", "4", "--output", out, "16", in}) &&
        load_image(out, 0, 0, &pngquant, &why) && four_bit(pngquant))
      quant = measure(fitted, pngquant);
    Image magick;
    Quality theirs{-1, -1};
    if (run({"convert", in, "+dither", "-colors", "16", "-posterize", "16", "-unique-colors", "-depth", "8", pal}) &&
        run({"convert", in, "-dither", "FloydSteinberg", "-remap", pal, "-depth", "8", "-type", "TrueColor", out}) &&
        load_image(out, 0, 0, &magick, &why) && four_bit(magick))
      theirs = measure(fitted, magick);
    // Strictly below in both figures: a tie is not a win.
    const auto beats = [&](const Quality& other) {
      return other.mean >= 0 && ours.mean < other.mean && ours.p95 < other.p95;
    };
    const bool wins = beats(quant) && beats(theirs);
    // A picture of sixteen 4-bit colours or fewer comes out exact every way.
    const bool exact = ours.mean == 0 && theirs.mean == 0 && quant.mean == 0;
    better += wins || exact;
    ++total;
    const Quality all[3] = {ours, quant, theirs};
    for (int k = 0; k < 3; ++k)
      if (all[k].mean >= 0) sums[k][0] += all[k].mean, sums[k][1] += all[k].p95, ++counted[k];
    // Its folder and file name: the set's pictures are told apart by those.
    std::string name = argv[i];
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      const size_t folder = name.find_last_of('/', slash - 1);
      if (folder != std::string::npos) name = name.substr(folder + 1);
    }
    if (name.size() > 44) name = "..." + name.substr(name.size() - 41);
    std::printf("%-44s %6.2f / %6.2f %6.2f / %6.2f %6.2f / %6.2f  %s\n", name.c_str(), ours.mean, ours.p95, quant.mean,
                quant.p95, theirs.mean, theirs.p95,
                wins ? "yes" : exact ? "exact" : quant.mean < 0 || theirs.mean < 0 ? "no yardstick" : "NO");
  }
  if (total > 0) {
    double avg[3][2];
    for (int k = 0; k < 3; ++k)
      for (int m = 0; m < 2; ++m) avg[k][m] = counted[k] > 0 ? sums[k][m] / counted[k] : -1;
    std::printf("%-44s %6.2f / %6.2f %6.2f / %6.2f %6.2f / %6.2f  %d of %d\n", "average (better or exact)", avg[0][0],
                avg[0][1], avg[1][0], avg[1][1], avg[2][0], avg[2][1], better, total);
  }
  return 0;
}
