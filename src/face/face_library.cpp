#include "face/face_library.h"

#include <dlfcn.h>

#include <cmath>
#include <mutex>
#include <new>
#include <string>

#include "face/head_finder.h"

namespace {

using idsnap::face::HeadFinder;
using idsnap::face::HeadMarks;

std::mutex gMutex;  // the network is not safe to run from two threads

// The folder of this library, from the loader's record of one of its symbols.
std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&GetHead), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Loaded once under gMutex; a missing model stays missing until the library
// is loaded anew.
HeadFinder* Finder() {
  static HeadFinder finder;
  static bool tried = false;
  if (!tried) {
    tried = true;
    const std::string folder = OwnFolder();
    if (!folder.empty()) finder.Load(folder);
  }
  return finder.Loaded() ? &finder : nullptr;
}

bool Fits(double v) { return std::isfinite(v) && std::abs(v) < 1e9; }

int32_t Whole(double v) { return int32_t(std::lround(v)); }

}  // namespace

extern "C" int32_t GetHead(const uint8_t* pixels, int32_t width, int32_t height, double, const char*, const char*,
                           int32_t* leftEyeX, int32_t* leftEyeY, int32_t* rightEyeX, int32_t* rightEyeY,
                           int32_t* crownX, int32_t* crownY, int32_t* chinX, int32_t* chinY) {
  if (!pixels || width <= 0 || height <= 0 || !leftEyeX || !leftEyeY || !rightEyeX || !rightEyeY || !crownX ||
      !crownY || !chinX || !chinY)
    return -2;
  if (int64_t(width) * 3 > INT32_MAX) return -2;
  std::lock_guard lock(gMutex);
  try {
    HeadFinder* finder = Finder();
    if (!finder) return -3;
    const cv::Mat picture(height, width, CV_8UC3, const_cast<uint8_t*>(pixels), size_t(width) * 3);
    const std::optional<HeadMarks> marks = finder->Find(picture);
    if (!marks) return -1;
    const HeadMarks& m = *marks;
    for (const cv::Point2d& p : {m.leftEye, m.rightEye, m.crown, m.chin})
      if (!Fits(p.x) || !Fits(p.y)) return -1;
    const int32_t l[2] = {Whole(m.leftEye.x), Whole(m.leftEye.y)}, r[2] = {Whole(m.rightEye.x), Whole(m.rightEye.y)};
    const int32_t c[2] = {Whole(m.crown.x), Whole(m.crown.y)}, n[2] = {Whole(m.chin.x), Whole(m.chin.y)};
    // Never an answer the caller must reject: the crown above both eyes, the
    // chin below them.
    if (!(c[1] < l[1] && c[1] < r[1] && n[1] > l[1] && n[1] > r[1])) return -1;
    *leftEyeX = l[0], *leftEyeY = l[1], *rightEyeX = r[0], *rightEyeY = r[1];
    *crownX = c[0], *crownY = c[1], *chinX = n[0], *chinY = n[1];
    return 0;
  } catch (const std::bad_alloc&) {
    return -4;
  } catch (const std::exception&) {
    return -4;
  } catch (...) {
    return -4;
  }
}
