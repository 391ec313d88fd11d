/*
 * Builds one output PDF from a page list by collecting page and rotation pairs first and editing
 * the document once at the end. prepareOutput opens the source and counts its pages, addItem
 * checks and queues one pair, and writeOutput applies the queue and saves.
 */
#include "pdftools/RearrangePDFImp.h"

#include "pdftools/PdfPageDocument.h"

std::string RearrangeOutputPath(const std::string& folder, const std::string& sourcePath) {
  const size_t slash = sourcePath.rfind('/');
  const std::string name = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
  return MakeToolOutputPath(folder, ToolBaseName(name), "-rearranged", ".pdf", false);
}

// Defined here because the header only forward-declares CPdfPageDocument, and deleting it through
// unique_ptr needs the whole type.
RearrangePDFImp::RearrangePDFImp() = default;

RearrangePDFImp::~RearrangePDFImp() { stopAndWait(); }

bool RearrangePDFImp::prepareOutput() {
  m_doc = std::make_unique<CPdfPageDocument>();
  m_added.clear();
  if (m_doc->Open(m_source, std::string()) != kPdfOpenOk || !m_doc->SetCreator(kToolPdfCreator)) {
    m_strFailReason = m_doc->LastError();
    return false;
  }
  m_pageCount = m_doc->PageCount();
  return m_pageCount > 0;
}

bool RearrangePDFImp::addItem(size_t k) {
  const CRearrangePage& page = m_pages[k];
  // Page numbers run from 1 to m_pageCount inclusive; a page listed twice passes this check.
  if (page.m_nPage < 1 || page.m_nPage > m_pageCount) {
    m_strFailReason = "a listed page is not in the document";
    return false;
  }
  m_added.emplace_back(page.m_nPage, page.m_nRotation);
  return true;
}

bool RearrangePDFImp::writeOutput() {
  if (!m_doc || m_output.empty() || !m_doc->Rearrange(m_added)) {
    if (m_doc) m_strFailReason = m_doc->LastError();
    return false;
  }
  const std::string placed =
      WriteAndPlaceOutput(m_output, [this](const std::string& temporary) { return m_doc->Save(temporary); });
  if (placed.empty()) {
    m_strFailReason = m_doc->LastError().empty() ? "the output could not be put in place" : m_doc->LastError();
    return false;
  }
  // Kept because outputFilePath() must name the path WriteAndPlaceOutput returned.
  m_output = placed;
  m_doc.reset();
  return true;
}

void RearrangePDFImp::discardOutput() { m_doc.reset(); }
