// GIF files written byte by byte for tests and benchmarks, hostile ones included:
//
//   AnimatedGif     many frames on one screen; each frame either full (every pixel coded) or
//                   "short" (its LZW data codes one pixel and ends, as crafted files do: a decoder
//                   still composes the whole frame area, so a few bytes cost a full frame's work)
//   the 30 KB case  2,000 short frames of 2000 x 2000 (HugeAnimationGif)
//   the giant frame a 1 x 1 screen holding one 65,535 x 65,535 short frame (GiantFrameGif)
//
// The palette has four colours: index 0 blue, 1 red, 2 green, 3 white.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace brisktest {

struct GifFrameSpec {
  int left = 0, top = 0, width = 1, height = 1;
  int colour = 1;     // palette index the frame is painted with
  bool full = true;   // every pixel coded (else a single pixel, then the end code)
};

// The GIF file's bytes: a screen of screenW x screenH with the four-colour global palette, then
// the frames in order (no extensions: no transparency, no delay).
std::string AnimatedGif(int screenW, int screenH, const std::vector<GifFrameSpec>& frames);

// 2,000 short frames of 2000 x 2000 (about 30 KB).
std::string HugeAnimationGif();
// A 1 x 1 screen with one short 65,535 x 65,535 frame.
std::string GiantFrameGif();

// Writes bytes to a file; false when it cannot be written.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace brisktest
