// The page-numbers tool's worker: a copy of each listed PDF as "<name>-page-number.pdf"
// ("<name>-page-number.pdf(1).pdf", ... on a clash) in which the pages startPage .. endPage (or the
// last page) carry a running number from firstPageNumber, in the face and size chosen, at one of six
// places (0 bottom centre, 1 bottom left, 2 bottom right, 3 top centre, 4 top left, 5 top right),
// xMargin from the side and yMargin from the bottom or top edge of the page as displayed. The copy
// carries the Creator "BriskPDF 2.1.0" and no encryption.
#pragma once

#include "pdftools/PageStamp.h"
#include "pdftools/ToolWorker.h"

class PDFPageNumberImp final : public CFileToolWorker, public PageStampDelegate {
 public:
  ~PDFPageNumberImp() override { stopAndWait(); }
  bool stampCancelled() const override { return cancelFlag()->load(); }
  std::string fontName() const override { return m_fontName; }
  void setFontName(const std::string& name) { m_fontName = name; }
  float fontSize() const override { return m_fontSize; }
  void setFontSize(float size) { m_fontSize = size; }
  int position() const override { return m_position; }
  void setPosition(int p) { m_position = p; }
  int startPage() const { return m_startPage; }
  void setStartPage(int p) { m_startPage = p; }
  int endPage() const { return m_endPage; }
  void setEndPage(int p) { m_endPage = p; }
  long long firstPageNumber() const { return m_firstPageNumber; }
  void setFirstPageNumber(long long n) { m_firstPageNumber = n; }
  int xMargin() const override { return m_xMargin; }
  void setXMargin(int m) { m_xMargin = m; }
  int yMargin() const override { return m_yMargin; }
  void setYMargin(int m) { m_yMargin = m; }

  // The per-item operation: true when the numbered copy was written at `destination`.
  bool AddPageNumber(const std::string& source, const std::string& destination, const std::string& password,
                     std::string& reason);
  // The pages' stamp settings for a document of pageCount pages.
  std::vector<BriskPDFPage> NumberedPages(int pageCount) const;

 protected:
  OutputName outputName(const std::string& folder, const std::string& base) override {
    return ToolOutputName(folder, base, "-page-number", ".pdf", true);
  }
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override;

 private:
  std::string m_fontName = "Helvetica";
  float m_fontSize = 12;
  int m_position = 0;
  int m_startPage = 1;
  int m_endPage = 9999;
  long long m_firstPageNumber = 1;
  int m_xMargin = 20;
  int m_yMargin = 20;
};
