// What the program takes of a live-view frame at all, shared by the window's
// decoder and the real-camera backend's histogram.
#pragma once

namespace remote {

// Largest side of a frame we decode; frames are at most a few thousand wide.
constexpr int kLiveViewFrameMaxSide = 8192;

}  // namespace remote
