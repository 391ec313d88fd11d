/*
 * Makes a password-protected copy of one PDF per list item: processItem turns the worker's stored
 * options into a CPdfEncryption and passes it with the job's cancel flag to EncryptFile, which
 * opens the source, stamps the Creator and saves the copy.
 */
#include "pdftools/EncryptPDFImp.h"

#include "job/PDFFileInfo.h"

CPdfEncryption EncryptPDFImp::MakeEncryption(const std::string& userPassword, const std::string& ownerPassword,
                                             bool enablePrinting, bool enableCopying) {
  CPdfEncryption e;
  e.m_strUserPassword = userPassword;
  if (!ownerPassword.empty()) {
    e.m_strOwnerPassword = ownerPassword;
    e.m_bAllowPrinting = enablePrinting;
    e.m_bAllowCopying = enableCopying;
  } else {
    e.m_strOwnerPassword = userPassword;
    e.m_bAllowPrinting = true;
    e.m_bAllowCopying = true;
  }
  return e;
}

bool EncryptPDFImp::EncryptFile(const std::string& source, const std::string& destination,
                                const std::string& password, const CPdfEncryption& encryption, std::string& reason,
                                const std::atomic<bool>* cancel) {
  // MakeEncryption leaves both passwords empty when neither was entered; stopping here keeps an
  // unprotected copy from being produced under the secured name.
  if (encryption.m_strUserPassword.empty() && encryption.m_strOwnerPassword.empty()) {
    reason = "no password to protect the file with";
    return false;
  }
  CPdfPageDocument doc;
  doc.SetCancelFlag(cancel);
  // The && chain stops at the first step that fails, so nothing is saved unless the source opened,
  // and LastError below describes that step.
  const bool ok = doc.Open(source, password) == kPdfOpenOk && doc.SetCreator(kToolPdfCreator) &&
                  doc.Save(destination, &encryption);
  if (!ok) reason = doc.LastError();
  return ok;
}

bool EncryptPDFImp::processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                                const std::string& password) {
  std::string reason;
  const bool ok = EncryptFile(source, destination, password,
                              MakeEncryption(m_userPassword, m_ownerPassword, m_bEnablePrinting, m_bEnableCopying),
                              reason, cancelFlag());
  if (!ok) item.setFailReason(reason);
  return ok;
}
