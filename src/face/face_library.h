// libface.so: the face library the editor binds from its program folder. Its
// one export finds both pupils, the crown and the chin of the main face of a
// portrait. The networks it runs lie beside the library (see HeadFinder::Load) and
// are found from the library's own path, never from the working folder.
//
// The fourth argument (the editor passes 0.2) and the two cascade paths are
// accepted for the caller's sake and ignored: the library needs neither.
#pragma once

#include <cstdint>

// Statuses below 0: no usable face (-1), bad arguments (-2), the model beside
// the library missing, unreadable or not the one its provenance records (-3),
// an internal failure (-4). On success
// (0) the outputs hold the left and right pupils as the picture shows them,
// and the crown and the chin as points on the face's axis (the perpendicular
// to the eye line through the eyes' middle); the crown lies above the picture
// (a negative y) when the head is cut at the top edge. On failure the
// outputs are left as they were.
extern "C" __attribute__((visibility("default"))) int32_t GetHead(const uint8_t* pixels, int32_t width, int32_t height,
                                                                  double ignored, const char* ignoredFaceCascade,
                                                                  const char* ignoredEyeCascade, int32_t* leftEyeX,
                                                                  int32_t* leftEyeY, int32_t* rightEyeX,
                                                                  int32_t* rightEyeY, int32_t* crownX, int32_t* crownY,
                                                                  int32_t* chinX, int32_t* chinY);
