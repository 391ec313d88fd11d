/*
 * Turns all pages of one PDF by one angle and saves the copy, with a separate document object for
 * each call.
 */
#include "pdftools/RotatePDFImp.h"

#include "pdftools/PdfPageDocument.h"
#include "job/PDFFileInfo.h"

bool RotatePDFImp::RotateFile(const std::string& source, const std::string& destination, const std::string& password,
                              int degrees, std::string& reason, const std::atomic<bool>* cancel) {
  CPdfPageDocument doc;
  doc.SetCancelFlag(cancel);
  // The chain stops at the first step that fails, so LastError() holds that step's reason and
  // nothing is saved after a failed edit.
  const bool ok = doc.Open(source, password) == kPdfOpenOk && doc.SetCreator(kToolPdfCreator) &&
                  doc.RotateAllPages(degrees) && doc.Save(destination);
  if (!ok) reason = doc.LastError();
  return ok;
}

bool RotatePDFImp::processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                               const std::string& password) {
  std::string reason;
  const bool ok = RotateFile(source, destination, password, m_rotateAngle, reason, cancelFlag());
  if (!ok) item.setFailReason(reason);
  return ok;
}
