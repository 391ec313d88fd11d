// Image files for the image tools: decoding any image MuPDF reads (JPEG, PNG, GIF, BMP, TIFF,
// JPEG 2000, PNM ...) into an RGB bitmap, turning and scaling bitmaps, writing JPEG 2000 files,
// and the image converter's conversion of one file.
//
// Paths are UTF-8. Bitmaps are limited as Common/ImageCodec limits them (kMaxImageSide,
// kMaxImagePixels); a larger image fails to decode instead of exhausting memory.
#pragma once

#include <string>

#include "Common/ImageCodec/ImageCodec.h"

inline constexpr long long kMaxDecodedPixels = kMaxImagePixels;

// A decoded image: its pixels, and the resolution its file records in each direction (72 when the
// file records none), so that its size in points is pixels x 72 / resolution.
struct CDecodedImage {
  CRgbImage m_image;  // m_fDpi is the horizontal resolution
  float m_fYDpi = 72;
  double WidthInPoints() const;
  double HeightInPoints() const;
};

// MuPDF reports 96 dots per inch for PNG, JPEG, GIF and TIFF files that record no resolution;
// given MuPDF's values for the file at `path`, this turns that default into 72 x 72 (the
// application's resolution of images that record none) and leaves recorded values alone.
void CorrectDefaultResolution(const std::string& path, float& x, float& y);

// ---- Animated GIFs -------------------------------------------------------------------------------
//
// A GIF may hold any number of frames, and a frame may declare a size far beyond its screen; a
// decoder that composes every frame spends time and memory in proportion to all of them. The tools
// use the first frame only, so a GIF is cut after its first image (the blocks before it kept, the
// trailer added) before it is decoded, and that frame and the screen must fit the bitmap limits
// (kMaxImageSide, kMaxDecodedPixels) - the same budget a PDF page's image gets. The decode work is
// then one frame whatever the file holds.
enum class EGifFrame {
  NotGif,     // not a GIF: decode the file as it is
  FirstOnly,  // `out` holds the GIF cut after its first image
  TooLarge,   // the screen or the first frame exceeds the limits
  Damaged,    // no complete first image
};
EGifFrame FirstGifFrame(const std::string& bytes, std::string& out);

// The bytes a decoder should read for the image file at `path`: the file itself, or for a GIF its
// first frame (FirstGifFrame). False, with `reason` set, for a file that cannot be read, a GIF that
// is too large or damaged.
bool ReadImageForDecoding(const std::string& path, std::string& bytes, std::string* reason = nullptr);

// Decodes the first image of the file. The orientation the file records (EXIF) is applied, other
// colour spaces are converted to RGB and transparent parts are laid on white. False for a file
// MuPDF cannot decode or an image beyond the size limits; `reason` (when given) then says which.
bool LoadImageFile(const std::string& path, CDecodedImage& out, std::string* reason = nullptr);

// The bitmap turned counter-clockwise by 0, 90, 180 or 270 degrees (other values: unchanged).
CRgbImage RotateImageCcw(const CRgbImage& in, int degrees);

// The bitmap resampled to width x height pixels (area averaging when shrinking, linear
// interpolation when enlarging). False for a size outside the limits or an empty source.
bool ScaleImage(const CRgbImage& in, int width, int height, CRgbImage& out);

// Writes the bitmap as a JPEG 2000 file (JP2) with OpenJPEG: quality 100 (or more) losslessly,
// lower qualities lossy with a compression ratio growing as the quality falls. Written under a
// temporary name and renamed into place when complete.
bool WriteJp2File(const std::string& path, const CRgbImage& image, int quality);

// ---- The image converter ------------------------------------------------------------------------

// The converter's formats, in the order of its format box: name, destination extension, and
// whether the quality applies.
struct CImageConverterFormat {
  const char* m_name;
  const char* m_ext;
  bool m_bQuality;
};
inline constexpr int kImageConverterFormatCount = 8;
extern const CImageConverterFormat kImageConverterFormats[kImageConverterFormatCount];

// The destination extension of a format name ("JPG" -> "jpg" ... "TIF" -> "tif"); empty for any
// other text.
std::string ImageConverterExtension(const std::string& formatName);

// Whether the path's extension (any letter case) is one of the converter's eight extensions.
bool IsImageConverterSource(const std::string& path);

// The extension of the path's last component without its dot, as written; empty when none.
std::string PathExtension(const std::string& path);

// Converts one image file into `imageType` ("jpg", "jpeg", "jp2", "png", "bmp", "gif", "tiff",
// "tif"). A source that already has that type is copied byte for byte: JPEG (jpg or jpeg) and
// JPEG 2000 only at quality 100, PNG, BMP, GIF and TIFF (tif or tiff) at any quality. Otherwise the
// source's first image is decoded and encoded: JPEG at `quality` (100 is the encoder's highest
// quality), JPEG 2000 at `quality` (100 is lossless), the others losslessly. The destination is
// written under a temporary name and renamed when complete. A source that does not decode is never
// copied. True when the destination was written; otherwise `reason` (when given) says why.
bool ConvertImageFile(const std::string& source, const std::string& destination, const std::string& imageType,
                      int quality, std::string* reason = nullptr);
