// Face and eye detection: the eye centres, crown line, chin line and centre
// line of a portrait, in pixels of the picture. Two engines: the optional
// face library plug-in beside the program ("libface.so", export GetHead) and,
// when it is not bound or has no model, the OpenCV Haar cascades beside the
// program.
#pragma once

#include <cstdint>

#include "foundation/bitmap32.h"
#include "foundation/picture_memory.h"
#include "photo/crop_info.h"

namespace idsnap {

inline constexpr char kFaceLibraryFileName[] = "libface.so";
inline constexpr char kFaceCascadeFileName[] = "haarcascade_frontalface_alt.xml";
inline constexpr char kEyeCascadeFileName[] = "haarcascade_eye_tree_eyeglasses.xml";

extern "C" {
// The face library's one export, C calling convention: 24-bit pixels in
// blue-green-red order, rows from the top, width × 3 bytes a row without
// padding; the two cascade paths in the local 8-bit encoding without blanks;
// then left eye x, y, right eye x, y, crown x, y, chin x, y. A status of 0 or
// more is success.
typedef int32_t (*GetHeadProc)(const uint8_t* pixels, int32_t width, int32_t height, double param,
                               const char* faceCascade, const char* eyeCascade, int32_t* leftEyeX, int32_t* leftEyeY,
                               int32_t* rightEyeX, int32_t* rightEyeY, int32_t* crownX, int32_t* crownY, int32_t* chinX,
                               int32_t* chinY);
}

// A picture as GetHead takes it: 24-bit rows of blue, green and red without
// padding. Throws OutOfMemory when the buffer cannot be had.
class Bgr24Pixels {
 public:
  explicit Bgr24Pixels(const Bitmap32& bitmap);
  Bgr24Pixels(const Bgr24Pixels&) = delete;
  Bgr24Pixels& operator=(const Bgr24Pixels&) = delete;

  const uint8_t* Data() const { return bytes_.get(); }

 private:
  PictureMemory bytes_;
};

// Loads the face library from the program folder, dropping any library bound
// before. True when GetHead is bound. DetectFace binds by itself on its first
// use; call this again after the program folder changed.
bool BindFaceLibrary();
// Unloads the face library; the next DetectFace binds anew.
void ReleaseFaceLibrary();
bool FaceLibraryBound();

// True with LeftEye, RightEye, TopBorder, BottomBorder and CenterX filled
// (AngleEye untouched; the lines in the picture levelled about the left eye by
// the eyes' angle, as the cut reads them); False, cropInfo untouched, when
// nothing usable was found or anything failed. With the face library bound
// its answer is final, unless it says its model is missing or failed its
// check (status -3): then the cascades answer. One detection runs at a time.
bool DetectFace(const Bitmap32& bitmap, TCropInfo& cropInfo);

}  // namespace idsnap
