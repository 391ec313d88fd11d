/*
 * Writes a numbered copy of one PDF: the source is opened, each page gets its stamp settings,
 * StampPages applies them with this object as delegate, and the result is saved. The first step
 * that fails skips the rest, and the document's last error becomes the item's fail reason.
 */
#include "pdftools/PDFPageNumberImp.h"

#include "job/PDFFileInfo.h"

std::vector<BriskPDFPage> PDFPageNumberImp::NumberedPages(int pageCount) const {
  std::vector<BriskPDFPage> pages;
  long long n = m_firstPageNumber;
  for (int i = 0; i < pageCount; ++i) {
    BriskPDFPage page;
    page.pageType = 1;
    // Both bounds count from 1 and are included: with pages 3 to 5 and first number 10, i = 2, 3,
    // 4 get 10, 11, 12.
    if (i + 1 >= m_startPage && i + 1 <= m_endPage) {
      page.needDraw = true;
      page.addedPageNum = n++;
    }
    pages.push_back(page);
  }
  return pages;
}

bool PDFPageNumberImp::AddPageNumber(const std::string& source, const std::string& destination,
                                     const std::string& password, std::string& reason) {
  BriskPDFDocument doc;
  doc.Document().SetCancelFlag(cancelFlag());
  bool ok = doc.Open(source, password) == kPdfOpenOk && doc.Document().SetCreator(kToolPdfCreator);
  const int count = ok ? doc.PageCount() : -1;
  ok = ok && count >= 0 && doc.StampPages(NumberedPages(count), *this) && doc.Document().Save(destination);
  if (!ok) reason = doc.LastError();
  return ok;
}

bool PDFPageNumberImp::processItem(PDFFileInfo& item, const std::string& source, const std::string& destination,
                                   const std::string& password) {
  std::string reason;
  const bool ok = AddPageNumber(source, destination, password, reason);
  if (!ok) item.setFailReason(reason);
  return ok;
}
