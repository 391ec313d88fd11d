// The rotate tool's worker: every page of each listed PDF turned by 90, 180 or 270 degrees (added
// to the page's own rotation, modulo 360), written as "<name>-rotated.pdf" in the output folder
// ("<name>-rotated.pdf(1).pdf", ... on a clash). The output carries the Creator "BriskPDF 2.1.0" and
// no encryption, also for a locked source opened with its password.
#pragma once

#include "pdftools/ToolWorker.h"

class RotatePDFImp final : public CFileToolWorker {
 public:
  ~RotatePDFImp() override { stopAndWait(); }
  int rotateAngle() const { return m_rotateAngle; }
  void setRotateAngle(int degrees) { m_rotateAngle = degrees; }

  // The per-item operation: true when the rotated copy was written at `destination`. `reason`
  // receives why it failed. A raised `cancel` (may be null) stops it between pages and while the
  // copy is written and checked ("cancelled").
  static bool RotateFile(const std::string& source, const std::string& destination, const std::string& password,
                         int degrees, std::string& reason, const std::atomic<bool>* cancel = nullptr);

 protected:
  OutputName outputName(const std::string& folder, const std::string& base) override {
    return ToolOutputName(folder, base, "-rotated", ".pdf", true);
  }
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override;

 private:
  int m_rotateAngle = 90;
};
