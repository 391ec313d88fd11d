/*
 * Renders the watermark once in createData, then stamps that result on every page of each item, so
 * createData must succeed before AddWatermark can.
 */
#include "pdftools/PDFWatermarkImp.h"

#include "job/PDFFileInfo.h"

bool PDFWatermarkImp::createData() {
  m_data = CreateWatermarkData(m_source);
  return !m_data.m_strPdf.empty();
}

bool PDFWatermarkImp::AddWatermark(const std::string& source, const std::string& destination,
                                   const std::string& password, std::string& reason) {
  if (m_data.m_strPdf.empty()) {
    reason = "there is no watermark";
    return false;
  }
  BriskPDFDocument doc;
  doc.Document().SetCancelFlag(cancelFlag());
  bool ok = doc.Open(source, password) == kPdfOpenOk && doc.Document().SetCreator(kToolPdfCreator);
  const int count = ok ? doc.PageCount() : -1;
  if (ok && count >= 0) {
    BriskPDFPage page;
    // A non-empty text selects 3 even when an image path is set as well.
    page.pageType = m_source.m_strText.empty() ? 2 : 3;
    page.needDraw = true;
    ok = doc.StampPages(std::vector<BriskPDFPage>(static_cast<size_t>(count), page), *this) &&
         doc.Document().Save(destination);
  } else {
    // A document that opens but gives a negative page count arrives here with ok still true;
    // without this it would count as done with nothing saved.
    ok = false;
  }
  if (!ok) reason = doc.LastError();
  return ok;
}

bool PDFWatermarkImp::processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                                  const std::string& password) {
  std::string reason;
  const bool ok = AddWatermark(source, destination, password, reason);
  if (!ok) item.setFailReason(reason);
  return ok;
}
