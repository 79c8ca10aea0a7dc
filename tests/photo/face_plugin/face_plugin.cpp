// A stand-in face library for the tests: GetHead answers whatever the test
// scripted and records what it was handed, so the tests can check the
// pixel buffer, the arguments and the cascade copies the editor made.
#include "face_plugin.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstring>

#define FACE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

FaceTestCall gCall;
int32_t gStatus = -1;
int32_t gAnswer[8];

int64_t FileSize(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? int64_t(st.st_size) : -1;
}

void Keep(char* dst, const char* src) {
  std::strncpy(dst, src ? src : "", 4095);
  dst[4095] = 0;
}

}  // namespace

FACE_EXPORT void FaceTestScript(int32_t status, const int32_t* answer) {
  gStatus = status;
  std::memcpy(gAnswer, answer, sizeof gAnswer);
}

FACE_EXPORT const FaceTestCall* FaceTestLastCall() { return &gCall; }

FACE_EXPORT int32_t GetHead(const uint8_t* pixels, int32_t width, int32_t height, double param, const char* faceCascade,
                            const char* eyeCascade, int32_t* leftEyeX, int32_t* leftEyeY, int32_t* rightEyeX,
                            int32_t* rightEyeY, int32_t* crownX, int32_t* crownY, int32_t* chinX, int32_t* chinY) {
  ++gCall.Calls;
  gCall.Width = width;
  gCall.Height = height;
  gCall.Param = param;
  Keep(gCall.FaceCascade, faceCascade);
  Keep(gCall.EyeCascade, eyeCascade);
  gCall.FaceCascadeSize = FileSize(gCall.FaceCascade);
  gCall.EyeCascadeSize = FileSize(gCall.EyeCascade);
  if (width > 0 && height > 1) {
    const size_t row = size_t(width) * 3;
    std::memcpy(gCall.FirstPixel, pixels, 3);
    std::memcpy(gCall.SecondRowPixel, pixels + row, 3);
    std::memcpy(gCall.LastPixel, pixels + row * size_t(height) - 3, 3);
  }
  int32_t* out[8] = {leftEyeX, leftEyeY, rightEyeX, rightEyeY, crownX, crownY, chinX, chinY};
  for (int i = 0; i < 8; ++i) *out[i] = gAnswer[i];
  return gStatus;
}
