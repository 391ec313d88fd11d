// Thumbnails of the thumbnail screens: the first page of a PDF or an image file, fitted into a
// square of `side` pixels (never enlarged beyond the source's own size, proportions kept). Safe on
// any thread: each call makes its own MuPDF context.
#pragma once

#include <string>

#include "Common/ImageCodec/ImageCodec.h"

// Outcome of a PDF thumbnail.
enum {
  kThumbnailDone = 1,
  kThumbnailLocked = -4,  // the PDF cannot be opened without a password
  kThumbnailBroken = -5,  // not a PDF, unreadable, no page, or the page cannot be drawn
};

// The first page of the PDF at `path` (a PDF protected by an owner password alone opens).
int MakePdfThumbnail(const std::string& path, int side, CRgbImage& out);

// The image file's first image. False when it cannot be decoded.
bool MakeImageThumbnail(const std::string& path, int side, CRgbImage& out);
