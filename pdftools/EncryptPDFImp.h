// The encrypt tool's worker: a protected copy of each listed PDF as "<name>-secured.pdf"
// ("<name>-secured(1).pdf", ... on a clash), with an open password, an owner password or both.
//   only an open password:  the owner password is the open password too; printing and copying
//                           are allowed;
//   an owner password:      printing and copying as enablePrinting / enableCopying say; without an
//                           open password the copy opens without one.
// The cipher is AES-256; a locked source is opened with its own password and written with the new
// passwords only. The copy carries the Creator "BriskPDF 2.1.0".
#pragma once

#include "pdftools/PdfPageDocument.h"
#include "pdftools/ToolWorker.h"

class EncryptPDFImp final : public CFileToolWorker {
 public:
  ~EncryptPDFImp() override { stopAndWait(); }
  const std::string& userPassword() const { return m_userPassword; }
  void setUserPassword(const std::string& p) { m_userPassword = p; }
  const std::string& ownerPassword() const { return m_ownerPassword; }
  void setOwnerPassword(const std::string& p) { m_ownerPassword = p; }
  bool enablePrinting() const { return m_bEnablePrinting; }
  void setEnablePrinting(bool b) { m_bEnablePrinting = b; }
  bool enableCopying() const { return m_bEnableCopying; }
  void setEnableCopying(bool b) { m_bEnableCopying = b; }

  // The encryption written for these options (the rules above).
  static CPdfEncryption MakeEncryption(const std::string& userPassword, const std::string& ownerPassword,
                                       bool enablePrinting, bool enableCopying);
  // The per-item operation; a raised `cancel` (may be null) stops it while the protected copy is
  // written and checked ("cancelled").
  static bool EncryptFile(const std::string& source, const std::string& destination, const std::string& password,
                          const CPdfEncryption& encryption, std::string& reason,
                          const std::atomic<bool>* cancel = nullptr);

 protected:
  OutputName outputName(const std::string& folder, const std::string& base) override {
    return ToolOutputName(folder, base, "-secured", ".pdf", false);
  }
  bool processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                   const std::string& password) override;

 private:
  std::string m_userPassword;
  std::string m_ownerPassword;
  bool m_bEnablePrinting = true;
  bool m_bEnableCopying = true;
};
