// Reads a screenshot and says whether it shows a picture: the expected size,
// enough distinct colours, real contrast, and not mostly black. Prints its
// figures either way, so a failing run says what it saw.
//   render_screenshot_check FILE.png [--size 1280x720] [--max-dark 0.5] [--min-contrast 40]
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Exit status tells the caller how it went: 0 when every check passes, 1 when the image cannot be
// read or a check fails, 2 when no file was named.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.png [--size WxH] [--max-dark F] [--min-contrast L]\n",
                 argv[0]);
    return 2;
  }
  int want_w = 1280, want_h = 720;
  double max_dark = 0.5, min_contrast = 40;
  // Options are read as key and value pairs. An unknown key is skipped with its value, and a last
  // key without a value is never looked at.
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--size") std::sscanf(argv[i + 1], "%dx%d", &want_w, &want_h);
    if (key == "--max-dark") max_dark = std::atof(argv[i + 1]);
    if (key == "--min-contrast") min_contrast = std::atof(argv[i + 1]);
  }
  int w = 0, h = 0, n = 0;
  // The 3 asks for RGB whatever the file holds, so the pixel offset below can count on three bytes
  // per pixel.
  unsigned char* px = stbi_load(argv[1], &w, &h, &n, 3);
  if (!px) {
    std::fprintf(stderr, "%s: cannot read the image\n", argv[1]);
    return 1;
  }
  std::vector<float> luma;
  luma.reserve(static_cast<size_t>(w) * h);
  std::set<unsigned> colours;
  size_t dark = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
      // The weights add up to 1, so luma keeps the 0 to 255 range of the bytes.
      const float l = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
      luma.push_back(l);
      if (l < 10) ++dark;
      // One pixel in 64 is sampled, 14400 of them at 1280x720, which keeps the set small.
      if (x % 8 == 0 && y % 8 == 0) colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
    }
  }
  stbi_image_free(px);
  std::vector<float> sorted = luma;
  std::sort(sorted.begin(), sorted.end());
  // Percentiles rather than extremes, so that a few stray bright or dark pixels cannot pass for
  // contrast. With 921600 pixels these are entries 46080 and 875520.
  const float p5 = sorted[sorted.size() * 5 / 100], p95 = sorted[sorted.size() * 95 / 100];
  double mean = 0;
  for (float l : luma) mean += l;
  mean /= static_cast<double>(luma.size());
  const double dark_fraction = static_cast<double>(dark) / static_cast<double>(luma.size());
  std::printf(
      "%s: %dx%d, %zu sampled colours, mean luma %.1f, 5-95%% spread %.1f, %.1f%% near black\n",
      argv[1], w, h, colours.size(), mean, p95 - p5, dark_fraction * 100);
  // No check returns early, so one run names every failure.
  bool ok = true;
  if (w != want_w || h != want_h) {
    std::fprintf(stderr, "  wrong size, expected %dx%d\n", want_w, want_h);
    ok = false;
  }
  if (colours.size() < 200) {
    std::fprintf(stderr, "  too few colours: the frame looks blank\n");
    ok = false;
  }
  if (p95 - p5 < min_contrast) {
    std::fprintf(stderr, "  too little contrast (need %.0f)\n", min_contrast);
    ok = false;
  }
  if (dark_fraction > max_dark) {
    std::fprintf(stderr, "  mostly black (allowed %.0f%%)\n", max_dark * 100);
    ok = false;
  }
  return ok ? 0 : 1;
}
