// What the stand-in face library of the tests records of its last GetHead
// call, and its two extra exports, shared by the library and the tests.
#pragma once

#include <cstdint>

struct FaceTestCall {
  int32_t Calls;
  int32_t Width, Height;
  double Param;
  char FaceCascade[4096];
  char EyeCascade[4096];
  int64_t FaceCascadeSize, EyeCascadeSize;  // -1: missing while GetHead ran
  uint8_t FirstPixel[3], SecondRowPixel[3], LastPixel[3];
};

// FaceTestScript(status, answer[8]): what the next GetHead calls return.
using FaceTestScriptProc = void (*)(int32_t status, const int32_t* answer);
// FaceTestLastCall(): the record of the calls so far.
using FaceTestLastCallProc = const FaceTestCall* (*)();
