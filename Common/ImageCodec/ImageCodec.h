// Image files from RGB bitmaps and back: PNG (libpng), JPEG (libjpeg-turbo, with a quality), GIF
// (giflib, 256 colours by median cut), BMP (24-bit, written here) and uncompressed TIFF (libtiff);
// and the decoding of the TIFF files the page renderer writes.
//
// Every encoder writes the file under a temporary name beside the destination and renames it into
// place only when the whole image was written, so a failure (bad size, full disk, unwritable folder)
// never leaves a partial file under the final name. Bitmaps carry their resolution in dots per inch;
// PNG, JPEG, BMP and TIFF files record it (GIF has no field for it).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Output formats, numbered as the page-image option of the file record numbers them.
enum {
  kImagePng = 1,
  kImageJpeg = 2,
  kImageGif = 3,
  kImageBmp = 4,
  kImageTiff = 5,
};

// Limits of a bitmap that is encoded or decoded: no side above kMaxImageSide pixels (JPEG's and
// GIF's own limits lie just above) and no more than kMaxImagePixels pixels (450 MB of RGB).
inline constexpr int kMaxImageSide = 65500;
inline constexpr long long kMaxImagePixels = 150'000'000;

// Packed RGB rows, top to bottom, 3 bytes per pixel, no padding.
struct CRgbImage {
  std::vector<unsigned char> m_vecPixels;
  int m_nWidth = 0;
  int m_nHeight = 0;
  float m_fDpi = 72;  // resolution recorded in the file; values that are not positive count as 72
};

// Whether the bitmap can be encoded: sides from 1 to kMaxImageSide, at most kMaxImagePixels pixels,
// and exactly width x height x 3 bytes of pixels.
bool IsEncodableImage(const CRgbImage& image);

// The file extension of a format without its dot ("png", "jpg", "gif", "bmp", "tiff"); empty for
// any other value.
std::string ImageFormatExtension(int format);

// Encodes the bitmap in `format` (kImagePng ... kImageTiff) into the open descriptor `fd`, which
// stays open and owned by the caller. `jpegQuality` (percent, clamped to 1..100) is used for JPEG
// only. False for a bitmap that IsEncodableImage refuses, an unknown format, or any library or
// write error.
bool EncodeImageToFd(const CRgbImage& image, int format, int jpegQuality, int fd);

// Encodes packed RGB rows (3 bytes per pixel, no padding) as a baseline JPEG of `quality` (clamped
// to 1..100) with a JFIF header of `dpi` dots per inch, in memory. On success `out` receives a
// malloc'ed buffer (free it with std::free) and `outSize` its length. False for sides outside
// 1..kMaxImageSide, on any libjpeg error or when memory runs out; nothing is allocated then.
bool EncodeJpegToMemory(const unsigned char* rgb, int width, int height, int quality, float dpi, unsigned char** out,
                        size_t* outSize);

// Writes the bitmap as an image file at `path` (UTF-8) through EncodeImageToFd; atomically (see
// above). The file gets the default permissions (0644 less the process's umask).
bool WriteImageFile(const std::string& path, const CRgbImage& image, int format, int jpegQuality);

// Reads a TIFF file (UTF-8 path) into an RGB bitmap: 8-bit RGB files directly, every other kind
// libtiff can read through its RGBA reader (composited on white). The resolution is taken from the
// file (72 when it has none). False, with `out` emptied, for a file that cannot be read or whose
// size exceeds the limits above.
bool ReadTiffRgb(const std::string& path, CRgbImage& out);

// Re-encodes a TIFF file (the renderer's picture of a page) as a JPEG file of `quality` at
// `jpegPath`, atomically. False when the TIFF cannot be read or the JPEG not written.
bool WriteJpegFromTiff(const std::string& tiffPath, const std::string& jpegPath, int quality);
