// The face library's GetHead on pictures of any size and content: the input's
// first four bytes give the width and the height, the rest the pixels,
// repeated to fill the picture.
#include <cstring>
#include <vector>

#include "face/face_library.h"
#include "fuzz_targets.h"

namespace idsnap::fuzz {

int FuzzFaceHead(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int32_t width = 1 + (data[0] | data[1] << 8) % 2048, height = 1 + (data[2] | data[3] << 8) % 2048;
  std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3, 0);
  if (size > 4)
    for (size_t at = 0; at < pixels.size(); at += size - 4)
      std::memcpy(pixels.data() + at, data + 4, std::min(size - 4, pixels.size() - at));
  constexpr int32_t kUntouched = 0x5A5A5A5A;
  int32_t v[8];
  for (int32_t& x : v) x = kUntouched;
  const int32_t status =
      GetHead(pixels.data(), width, height, 0.2, "", "", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  if (status >= 0) {
    if (!(v[5] < v[1] && v[5] < v[3] && v[7] > v[1] && v[7] > v[3]))
      Violated("a face whose crown is not above both eyes or whose chin is not below them");
  } else {
    for (int32_t x : v)
      if (x != kUntouched) Violated("outputs written on a failure");
  }
  return 0;
}

}  // namespace idsnap::fuzz
