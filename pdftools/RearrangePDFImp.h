// The rearrange tool's worker: one PDF rewritten with its pages in the order the screen lists them,
// each with the absolute rotation the list gives it (0, 90, 180, 270 clockwise); pages left out of
// the list are left out of the output. The output carries the Creator "BriskPDF 2.1.0".
//
// Progress (single-output job): trunc(k / n x 80) after page k of n, then 101 when the file is
// written; kProgressToolFailed when the source cannot be opened, a listed page is not in it, or
// the output cannot be written (nothing is left at the output path); nothing after a cancel.
#pragma once

#include <memory>
#include <vector>

#include "pdftools/ToolWorker.h"

class CPdfPageDocument;

// One listed page: its number in the source (from 1) and its rotation.
struct CRearrangePage {
  int m_nPage = 1;
  int m_nRotation = 0;
};

// The output path for a source: "<folder>/<name>-rearranged.pdf", or "(1)", "(2)" ... before the
// extension while the name is taken.
std::string RearrangeOutputPath(const std::string& folder, const std::string& sourcePath);

class RearrangePDFImp final : public CSingleOutputToolWorker {
 public:
  RearrangePDFImp();
  ~RearrangePDFImp() override;
  const std::string& sourceFilePath() const { return m_source; }
  void setSourceFilePath(const std::string& path) { m_source = path; }
  const std::string& outputFilePath() const override { return m_output; }
  void setOutputFilePath(const std::string& path) { m_output = path; }
  // The page list, in output order (set before start).
  void setPages(const std::vector<CRearrangePage>& pages) { m_pages = pages; }

 protected:
  size_t takeItems() override { return m_pages.size(); }
  bool prepareOutput() override;
  bool addItem(size_t k) override;
  bool writeOutput() override;
  void discardOutput() override;
  int progressCeiling() const override { return 80; }

 private:
  std::string m_source;
  std::string m_output;
  std::vector<CRearrangePage> m_pages;
  std::vector<std::pair<int, int>> m_added;
  std::unique_ptr<CPdfPageDocument> m_doc;
  int m_pageCount = 0;
};
