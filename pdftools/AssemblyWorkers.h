// The workers of the document assembly tools, on the tool job pattern (ToolWorker.h) and the
// library of BriskPDFLib.h: unlock, split, extract images and the image converter (per-item jobs
// over the screen's PDFFileInfo records), and combine (one output from many PDFs). The
// images-to-PDF job is in ImagesToPdf.h.
#pragma once

#include <string>
#include <vector>

#include "pdftools/ToolWorker.h"

// ---- Unlock --------------------------------------------------------------------------------------

// Writes "<base>-unlocked.pdf" ("<base>-unlocked(n).pdf" on a clash) without protection, opened
// with the password that opened the record (empty for an unprotected file).
class UnlockPDFImp final : public CFileToolWorker {
 public:
  ~UnlockPDFImp() override { stopAndWait(); }

 protected:
  OutputName outputName(const std::string& folder, const std::string& base) override;
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override;
};

// ---- Split ---------------------------------------------------------------------------------------

// The page list as the split job hands it to the library: blanks removed and full-width commas
// (U+FF0C) turned into ','.
std::string CleanSplitPageList(const std::string& specifiedPages);

// Splits every record: odd pages (method 1), even pages (2) or the listed pages (5) into
// "<base>-splitted.pdf" ("<base>-splitted(n).pdf"), or every page (3) into the new folder
// "<base>-splitted" ("<base>-splitted(n)"). A record is done only when the library reports success
// and the output holds pages; a failed record leaves no file or folder behind.
class SplitPDFImp final : public CFileToolWorker {
 public:
  ~SplitPDFImp() override { stopAndWait(); }

  void setSplitMethod(int method) { m_splitMethod = method; }
  int splitMethod() const { return m_splitMethod; }
  void setPageRange(int range) { m_pageRange = range; }
  int pageRange() const { return m_pageRange; }
  void setSpecifiedPages(const std::string& pages) { m_specifiedPages = pages; }
  const std::string& specifiedPages() const { return m_specifiedPages; }

 protected:
  void beforeJob() override;
  OutputName outputName(const std::string& folder, const std::string& base) override;
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override;

 private:
  int m_splitMethod = 2;
  int m_pageRange = 1;
  std::string m_specifiedPages;
  std::string m_pageList;  // the cleaned list, made once before the first record
};

// ---- Extract images ------------------------------------------------------------------------------

// Writes the images of every record into the new folder "<base>" ("<base>(n)" on a clash). A record
// whose images cannot all be written fails, and its folder is removed.
class ExtractImagesImp final : public CFileToolWorker {
 public:
  ~ExtractImagesImp() override { stopAndWait(); }

 protected:
  OutputName outputName(const std::string& folder, const std::string& base) override;
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override;
};

// ---- Image converter -----------------------------------------------------------------------------

// Converts every record's image into `imageType` (the destination extension: "jpg", "jpeg", "jp2",
// "png", "bmp", "gif", "tiff" or "tif") at `quality` (1 to 100), as "<base>.<imageType>"
// ("<base>(n).<imageType>"). Images have no passwords.
class ImageConverterImp final : public CFileToolWorker {
 public:
  ~ImageConverterImp() override { stopAndWait(); }

  void setImageType(const std::string& type) { m_imageType = type; }
  const std::string& imageType() const { return m_imageType; }
  void setQuality(int quality) { m_quality = quality; }
  int quality() const { return m_quality; }

 protected:
  bool usesPassword() const override { return false; }
  OutputName outputName(const std::string& folder, const std::string& base) override;
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override;

 private:
  std::string m_imageType = "jpg";
  int m_quality = 100;
};

// ---- Combine -------------------------------------------------------------------------------------

// Merges every page of the given PDFs, in order, into `outputFilePath`. A file that cannot be
// merged fails the job (nothing is written): a merge never silently leaves a file out.
class CombinePDFImp final : public CSingleOutputToolWorker {
 public:
  ~CombinePDFImp() override { stopAndWait(); }

  void setOutputFilePath(const std::string& path) { m_outputFilePath = path; }
  const std::string& outputFilePath() const override { return m_outputFilePath; }
  // The PDFs in list order; the job takes them at start().
  void setFiles(std::vector<std::string> paths) { m_files = std::move(paths); }

 protected:
  size_t takeItems() override;
  bool prepareOutput() override;
  bool addItem(size_t k) override;
  bool writeOutput() override;
  void discardOutput() override;

 private:
  std::string m_outputFilePath;
  std::vector<std::string> m_files;
  std::vector<std::string> m_jobFiles;
};

// ---- Output names of the thumbnail screens -------------------------------------------------------

// Whether a typed output name can name a file in the output folder: not empty, no '/', no NUL, not
// "." or "..".
bool IsValidOutputName(const std::string& name);

// The output path of a named single output: the base is `rememberedBase` when `name` is that base
// or that base followed by a bracketed counter ("Merged File(2)"), otherwise `name`, which then
// becomes the remembered base. The path is "<folder>/<base>.pdf", or "<folder>/<base>(n).pdf" with
// the first free n; `shownName` gets the name the field then shows ("<base>" or "<base>(n)").
// Empty when the name is not valid or no free name is found.
std::string MakeNamedOutputPath(const std::string& folder, const std::string& name, std::string& rememberedBase,
                                std::string& shownName);
