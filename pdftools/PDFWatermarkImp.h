// The watermark tool's worker: a copy of each listed PDF as "<name>--watermark.pdf"
// ("<name>--watermark.pdf(1).pdf", ... on a clash) with the watermark on every page, over or under
// the page content, turned and placed in one of nine cells of the displayed page. createData makes
// the watermark (a text in a face, size and colour with the opacity in its colour, or an image drawn
// at its size with the opacity applied by the page) once per job, before the job starts. The copy
// carries the Creator "BriskPDF 2.1.0" and no encryption.
#pragma once

#include "pdftools/PageStamp.h"
#include "pdftools/ToolWorker.h"

class PDFWatermarkImp final : public CFileToolWorker, public PageStampDelegate {
 public:
  ~PDFWatermarkImp() override { stopAndWait(); }
  bool stampCancelled() const override { return cancelFlag()->load(); }
  // What the watermark is made of; read by createData.
  CWatermarkSource& source() { return m_source; }
  void setWatermarkText(const std::string& text) { m_source.m_strText = text; }
  void setWatermarkImagePath(const std::string& path) { m_source.m_strImagePath = path; }
  void setFontName(const std::string& name) { m_source.m_strFontName = name; }
  void setFontSize(float size) { m_source.m_fFontSize = size; }
  void setTextColor(float r, float g, float b) {
    m_source.m_fRed = r, m_source.m_fGreen = g, m_source.m_fBlue = b;
  }
  void setTransparency(float opacity) { m_source.m_fTransparency = opacity; }
  void setRealRotation(int degrees) { m_source.m_nRealRotation = degrees; }
  void setPosition(int cell) { m_position = cell; }
  void setAboveContent(bool above) { m_bAboveContent = above; }

  // Renders the watermark document. False when there is nothing to render or it cannot be made
  // (an unreadable image): the screen then starts no job.
  bool createData();
  const CWatermarkData& data() const { return m_data; }

  // PageStampDelegate
  bool aboveContent() const override { return m_bAboveContent; }
  int rotation() const override { return m_data.m_nRotation; }
  double frameWidth() const override { return m_data.m_fWidth; }
  double frameHeight() const override { return m_data.m_fHeight; }
  int position() const override { return m_position; }
  float transparency() const override { return m_source.m_fTransparency; }
  const std::string& watermarkPdf() const override { return m_data.m_strPdf; }

  bool AddWatermark(const std::string& source, const std::string& destination, const std::string& password,
                    std::string& reason);

 protected:
  OutputName outputName(const std::string& folder, const std::string& base) override {
    return ToolOutputName(folder, base, "--watermark", ".pdf", true);
  }
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override;

 private:
  CWatermarkSource m_source;
  CWatermarkData m_data;
  int m_position = 4;
  bool m_bAboveContent = true;
};
