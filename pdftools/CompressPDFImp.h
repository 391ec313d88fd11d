// The compress tool's worker: each listed PDF rewritten with its images re-encoded as JPEG at the
// chosen quality and brought down to the chosen resolution, kept as "<name>-compressed.pdf"
// ("<name>-compressed(1).pdf", ... on a clash) only when it is smaller than its source.
//
// The image filter. At the start of every job the worker writes the filter description (a one-line
// property list, BuildCompressFilterDescription) into the process's private work folder, reads its
// quality and resolution back (ParseCompressFilterDescription) and removes it; every file of the job
// is compressed with those values. The filter's work is done here on MuPDF:
//   - the effective resolution of every image XObject is measured where the pages draw it (through
//     form XObjects, patterns and annotation appearances), the largest use counting;
//   - an image drawn above the resolution is scaled down to it (area averaging), never up;
//   - it is decoded (any filter MuPDF reads, with its Decode array and palette applied), turned into
//     DeviceGray or DeviceRGB and encoded as JPEG at quality = "Compression Quality" x 100;
//   - the new stream replaces the old one only when it is smaller; soft masks and explicit masks
//     stay as they are; stencil masks, 1-bit images, colour-key masked images, images with an
//     alpha channel and inline images are left alone;
//   - the document is written with unused objects removed and streams deflated.
// A result that is not strictly smaller than the source fails the file (state 7, "N/A", "0%").
//
// Per-file results (output size and reduction texts) are kept by the worker and handed to the
// records on the main thread (takeSizeTexts).
#pragma once

#include <map>
#include <mutex>

#include "pdftools/ToolWorker.h"

class CPdfPageDocument;

// The filter description for a quality (1 .. 100) and a resolution (dots per inch): XML declaration,
// the property-list document type and the keys, in one line without white space between elements.
// "Compression Quality" is quality / 100 with two decimals.
std::string BuildCompressFilterDescription(int imageQuality, int dpi);

// Reads "Compression Quality" (as a JPEG quality 1 .. 100) and the first "ImageResolution" from a
// description. False when either is missing or out of range.
bool ParseCompressFilterDescription(const std::string& text, int& jpegQuality, int& dpi);

// Re-encodes the document's images as described above. Pages are measured under MuPDF's run budget
// and the cancel flag is looked at per page and per image. Returns how many images were replaced,
// or -1 when the document cannot be read or the flag was raised.
int CompressPdfImages(CPdfPageDocument& doc, int jpegQuality, int dpi, const std::atomic<bool>* cancel = nullptr);

// The size texts of the compress list: "FormatFileSize" for sizes up to 2 GiB - 1 and megabytes with
// two decimals beyond; the reduction "25.00%".
std::string CompressSizeText(unsigned long long bytes);
std::string ReductionText(float fraction);

class CompressPDFImp final : public CFileToolWorker {
 public:
  ~CompressPDFImp() override { stopAndWait(); }
  int imageQuality() const { return m_imageQuality; }
  void setImageQuality(int q) { m_imageQuality = q; }
  int dpi() const { return m_dpi; }
  void setDpi(int dpi) { m_dpi = dpi; }

  // Builds the job's filter from its description file (job thread, before the first file).
  bool createCompressDictionary();
  // The fraction of the source's size saved (> 0) when the smaller result was placed at
  // `destination`; -1 otherwise (nothing left at `destination`).
  float compressPDF(const std::string& source, const std::string& destination, const std::string& password,
                    std::string& reason);

  // Texts for a finished record: output size and reduction. Main thread, after the record's
  // progress message (or at the end of the job); false when the worker has none for it.
  bool takeSizeTexts(const PDFFileInfo* item, std::string& compressedSize, std::string& reduction);

 protected:
  void beforeJob() override;
  OutputName outputName(const std::string& folder, const std::string& base) override {
    return ToolOutputName(folder, base, "-compressed", ".pdf", false);
  }
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override;
  void afterItem(PDFFileInfo& item, bool done) override;

 private:
  int m_imageQuality = 60;
  int m_dpi = 144;
  bool m_bFilter = false;  // the filter was built
  std::string m_strFilterFailure;  // why not
  int m_jpegQuality = 60;  // the filter's values
  int m_filterDpi = 144;
  float m_lastFraction = -1;
  std::mutex m_resultsMutex;
  std::map<const PDFFileInfo*, std::pair<std::string, std::string>> m_results;
};
