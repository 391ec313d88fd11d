// Thumbnails of the thumbnail screens: the first page of a PDF or an image file, fitted into a
// square of `side` pixels (never enlarged beyond the source's own size, proportions kept). Safe on
// any thread: each call makes its own MuPDF context.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Common/ImageCodec/ImageCodec.h"

// Outcome of a PDF thumbnail.
enum {
  kThumbnailDone = 1,
  kThumbnailLocked = -4,  // the PDF cannot be opened without a password
  kThumbnailBroken = -5,  // not a PDF, unreadable, no page, or the page cannot be drawn
  kThumbnailEncrypted = -6,  // the PDF carries encryption, though it opens without a password
  kThumbnailCancelled = -7,  // the calling thread's job was stopped (JobCancelRaised, Common/FileHelper.h)
};

// The first page of the PDF at `path` (a PDF protected by an owner password alone opens).
int MakePdfThumbnail(const std::string& path, int side, CRgbImage& out);

// Every page of the PDF at `path`, in page order: `each(k, n, image, rotation)` receives page k
// (from 1) of n as it shows - turned by its rotation - fitted into a square of `side` pixels, and
// that rotation (0, 90, 180, 270 degrees clockwise). Any encrypted PDF is refused: kThumbnailLocked
// when it needs a password, kThumbnailEncrypted when it does not. kThumbnailDone (also for a PDF
// without pages, where `each` is never called) or kThumbnailBroken, which may come after some
// pages were delivered; kThumbnailCancelled as soon as the calling thread's job is stopped (it
// looks before every page).
int MakePdfPageThumbnails(const std::string& path, int side,
                          const std::function<void(int, int, const CRgbImage&, int)>& each);

// One PDF kept open to draw thumbnails of its pages again, one at a time, on the thread that made
// it (a screen that keeps only the thumbnails in sight makes the others again when they come into
// sight). Opens as MakePdfPageThumbnails does.
class CPdfThumbnailSource {
 public:
  CPdfThumbnailSource();
  ~CPdfThumbnailSource();
  CPdfThumbnailSource(const CPdfThumbnailSource&) = delete;
  CPdfThumbnailSource& operator=(const CPdfThumbnailSource&) = delete;
  // kThumbnailDone, or why not (kThumbnailLocked, kThumbnailEncrypted, kThumbnailBroken).
  int Open(const std::string& path);
  // Page k (from 1) as it shows, fitted into a square of `side` pixels. False when it cannot be
  // drawn or the document is not open.
  bool Draw(int page, int side, CRgbImage& out);

 private:
  std::unique_ptr<class CPdfPageDocument> m_doc;
  int m_drawn = 0;
};

// The image file's first image. False when it cannot be decoded.
bool MakeImageThumbnail(const std::string& path, int side, CRgbImage& out);
