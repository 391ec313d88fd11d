#include "DocxLib/DocxGenerate/DocxWriter.h"

#include <cstdio>

#include "Common/ConvertContext.h"
#include "Common/FileHelper.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "DocxLib/DocxGenerate/PageWriter.h"
#include "DocxLib/DocxGenerate/SectionWriter.h"

namespace {

const wchar_t kSpillFolder[] = L"PagesFile";

// Template parts: source below "Resource/DocxRes/" and name in the package.
struct TemplatePart {
  const wchar_t* source;
  const wchar_t* target;
};
const TemplatePart kTemplateParts[] = {
    {L"_rels/temp.rels", L"_rels/.rels"},
    {L"docProps/app.xml", L"docProps/app.xml"},
    {L"docProps/core.xml", L"docProps/core.xml"},
    {L"docProps/thumbnail.jpeg", L"docProps/thumbnail.jpeg"},
    {L"word/theme/theme1.xml", L"word/theme/theme1.xml"},
    {L"word/fontTable.xml", L"word/fontTable.xml"},
    {L"word/settings.xml", L"word/settings.xml"},
    {L"word/styles.xml", L"word/styles.xml"},
    {L"word/webSettings.xml", L"word/webSettings.xml"},
    {L"word/footnotes.xml", L"word/footnotes.xml"},
    {L"word/endnotes.xml", L"word/endnotes.xml"},
    {L"[Content_Types].xml", L"[Content_Types].xml"},
};

const char kDocumentHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document"
    " xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
    " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\">"
    "\n<w:body>";
const char kDocumentTail[] = "\n</w:body>\n</w:document>";

const wchar_t kRelTypeBase[] = L"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether the text starts with "mailto:" in any mix of cases (URI schemes ignore case).
bool HasMailtoPrefix(const std::wstring& text) {
  static const wchar_t kPrefix[] = L"mailto:";
  for (size_t i = 0; i < 7; ++i) {
    if (i >= text.size()) return false;
    wchar_t c = text[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

std::wstring Relationship(const std::wstring& id, const std::wstring& type, const std::wstring& target,
                          bool external) {
  std::wstring text = DocxNewLine(1) + L"<Relationship Id=\"" + id + L"\" Type=\"" + type + L"\" Target=\"" + target + L"\"";
  if (external) text += L" TargetMode=\"External\"";
  return text + L" />";
}

// Appends the bytes of the file at `path` to `out`.
bool CopyFileInto(FILE* out, const std::wstring& path) {
  std::string narrow;
  WStringToLocaleMbs(path, narrow);
  FILE* in = std::fopen(narrow.c_str(), "rb");
  if (in == nullptr) return false;
  char buffer[65536];
  bool ok = true;
  while (ok) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, in);
    if (n > 0) ok = WriteAll(out, buffer, n);
    if (n < sizeof buffer) {
      ok = ok && !std::ferror(in);
      break;
    }
  }
  std::fclose(in);
  return ok;
}

// The process's private work folder, with a trailing "/"; empty when it cannot be made.
std::wstring PrivateWorkFolder() {
  const std::string folder = GetWorkDir();
  if (folder.empty()) return std::wstring();
  std::wstring wide;
  LocaleMbsToWString(folder, wide);
  return wide + L"/";
}

// The name of the package's work folder ("BriskPDFTempDir").
std::wstring WorkFolderName() {
  std::wstring name;
  LocaleMbsToWString(kWorkDirTemp, name);
  return name;
}

}  // namespace

void removeDsStoreFiles(const std::wstring& packageFolder) {
  for (const wchar_t* sub : {L"", L"/_rels", L"/docProps", L"/word", L"/word/_rels", L"/word/media", L"/word/theme"})
    ShellRemoveFile(packageFolder + sub + L"/.DS_Store");
}

void CDocxWriter::reset() {
  m_docStr.clear();
  m_docxPath.clear();
  m_currPath.clear();
  m_docxFilePathName.clear();
  m_pagesCount = 0;
  m_fileType = 0;
  m_option = 0;
  m_imageIndex = 0;
  m_linkList.clear();
  m_pagesInBuffer = 0;
  m_chunkFiles.clear();
  m_markedPages.clear();
  m_lastSection.clear();
  m_bBodySection = false;
  m_bStarted = false;
  m_bFailed = false;
}

bool CDocxWriter::startDocument(int pageCount, int mode, int layoutOption, const std::wstring& destinationPath,
                                const std::wstring& resourcesFolder, const std::wstring& tempFolder) {
  reset();
  m_pagesCount = pageCount;
  m_fileType = mode;
  m_option = layoutOption;
  m_docxFilePathName = destinationPath;
  m_currPath = resourcesFolder;
  CConvertContext::GetInstance()->m_nWordOption = layoutOption;
  m_bStarted = true;

  std::wstring temp = tempFolder.empty() ? PrivateWorkFolder() : tempFolder;
  if (temp.empty()) {
    m_bFailed = true;
    return false;
  }
  if (temp.back() != L'/') temp += L'/';
  m_docxPath = temp + WorkFolderName();
  // A folder left by a conversion that did not finish goes first.
  if (!ShellRemoveDir(m_docxPath) || !createPackageFolders() || !copyTemplateFiles()) m_bFailed = true;
  return !m_bFailed;
}

bool CDocxWriter::createPackageFolders() {
  if (!ShellMakeDir(m_docxPath)) return false;
  for (const wchar_t* sub : {L"_rels", L"docProps", L"word", L"word/_rels", L"word/theme", L"word/media", L"word/media/image"})
    if (!makePackageDir(sub)) return false;
  return true;
}

bool CDocxWriter::makePackageDir(const std::wstring& relativePath) {
  return ShellMakeDir(m_docxPath + L"/" + relativePath);
}

bool CDocxWriter::copyTemplateFiles() {
  const std::wstring source = m_currPath + L"/Resource/DocxRes/";
  bool ok = true;
  for (const TemplatePart& part : kTemplateParts)
    if (!ShellCopyFile(source + part.source, m_docxPath + L"/" + part.target)) ok = false;
  return ok;
}

void CDocxWriter::copyThumbnail(const nsPDFData::CTextPage& page) {
  // The reader's picture of the page is a TIFF; the package names a JPEG thumbnail. Without a
  // picture (or when it cannot be re-encoded) the template's thumbnail stays.
  if (!page.m_strTempImagePath.empty())
    WriteJpegFromTiff(WStringToUtf8Lossy(page.m_strTempImagePath), WStringToUtf8Lossy(m_docxPath + L"/docProps/thumbnail.jpeg"), 85);
}

bool CDocxWriter::writePage(nsPDFData::CTextPage* page, int pageNumber) {
  if (page == nullptr || !m_bStarted || m_bFailed) return false;
  if (pageNumber == 1) copyThumbnail(*page);

  // A page after the one written as the last: its section goes back into a paragraph.
  if (m_bBodySection && EndsWith(m_docStr, m_lastSection)) {
    m_docStr.replace(m_docStr.size() - m_lastSection.size(), m_lastSection.size(), wrapSectionParagraph(m_lastSection));
    m_bBodySection = false;
  }
  // The spill is made when the next page arrives, so the last page always stays in memory for
  // endDocument.
  if (m_spillPageCount > 0 && m_pagesInBuffer >= m_spillPageCount && !spillBody()) return false;

  // Links name pages by their number in the PDF; a page converted twice keeps one bookmark.
  int bookmarkPage = page->m_nPageNum > 0 ? page->m_nPageNum : pageNumber;
  if (!m_markedPages.insert(bookmarkPage).second) bookmarkPage = 0;
  const std::wstring xml =
      writePageContent(page, m_linkList, m_docxPath, m_imageIndex, pageNumber == m_pagesCount, pageNumber, bookmarkPage);

  const size_t start = xml.rfind(DocxNewLine(3) + L"<w:sectPr>");
  if (start != std::wstring::npos) {
    const std::wstring endTag = L"</w:sectPr>";
    const size_t end = xml.find(endTag, start);
    if (end != std::wstring::npos) {
      m_lastSection = xml.substr(start, end + endTag.size() - start);
      m_bBodySection = end + endTag.size() == xml.size();
    }
  }
  m_docStr += xml;
  ++m_pagesInBuffer;
  return true;
}

bool CDocxWriter::spillBody() {
  if (m_docStr.empty()) {
    m_pagesInBuffer = 0;
    return true;
  }
  const std::wstring chunk = m_docxPath + L"/" + kSpillFolder + L"/" + DocxNumber(static_cast<long>(m_chunkFiles.size()) + 1) + L".tmp";
  if ((m_chunkFiles.empty() && !makePackageDir(kSpillFolder)) || !WriteStringFile(chunk, WStringToUtf8Lossy(m_docStr))) {
    // The file fails as a whole; the pages of this chunk are not silently dropped.
    m_bFailed = true;
    m_docStr.clear();
    return false;
  }
  m_chunkFiles.push_back(chunk);
  m_docStr.clear();
  m_pagesInBuffer = 0;
  return true;
}

void CDocxWriter::closeBody() {
  if (m_bBodySection) return;
  if (m_lastSection.empty()) {
    // No page was written: the body still needs a paragraph.
    m_docStr += DocxNewLine(1) + L"<w:p/>";
    return;
  }
  // The last page was not written as the last (the job skipped pages after it): its last section
  // leaves its paragraph and becomes the body's own.
  const std::wstring wrapped = wrapSectionParagraph(m_lastSection);
  if (EndsWith(m_docStr, wrapped)) {
    m_docStr.resize(m_docStr.size() - wrapped.size());
    // A table cannot end the body: a thin paragraph follows it.
    if (!m_docStr.empty() && !DocxEndsWithParagraph(m_docStr)) m_docStr += writeThinParagraph();
    m_docStr += m_lastSection;
    m_bBodySection = true;
    return;
  }
  // A section held by a paragraph of content (a spacer) leaves it; the paragraph stays.
  const size_t held = m_docStr.rfind(m_lastSection);
  if (held != std::wstring::npos && DocxEndsWithParagraph(m_docStr)) {
    m_docStr.erase(held, m_lastSection.size());
    m_docStr += m_lastSection;
    m_bBodySection = true;
  }
}

bool CDocxWriter::writeDocumentXml() {
  std::string path;
  WStringToLocaleMbs(m_docxPath + L"/word/document.xml", path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = WriteAll(file, kDocumentHeader, sizeof kDocumentHeader - 1);
  for (const std::wstring& chunk : m_chunkFiles) {
    if (!ok) break;
    ok = CopyFileInto(file, chunk);
  }
  if (ok) ShellRemoveDir(m_docxPath + L"/" + kSpillFolder);
  if (ok && !m_docStr.empty()) {
    const std::string body = WStringToUtf8Lossy(m_docStr);
    ok = WriteAll(file, body.data(), body.size());
  }
  ok = ok && WriteAll(file, kDocumentTail, sizeof kDocumentTail - 1);
  return CloseWrittenFile(file) && ok;
}

std::wstring CDocxWriter::relationshipsXml() const {
  const std::wstring base = kRelTypeBase;
  std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?> ";
  text += L"\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  text += Relationship(L"rId1", base + L"styles", L"styles.xml", false);
  text += Relationship(L"rId2", base + L"settings", L"settings.xml", false);
  text += Relationship(L"rId3", base + L"webSettings", L"webSettings.xml", false);
  text += Relationship(L"rId4", base + L"footnotes", L"footnotes.xml", false);
  text += Relationship(L"rId5", base + L"endnotes", L"endnotes.xml", false);
  text += Relationship(L"rId6", base + L"theme", L"theme/theme1.xml", false);
  text += Relationship(L"rIdFontTable", base + L"fontTable", L"fontTable.xml", false);
  for (size_t i = 0; i < m_linkList.size(); ++i) {
    const std::wstring number = DocxNumber(static_cast<long>(i) + kFirstLinkRelId);
    const auto& [kind, target] = m_linkList[i];
    if (kind == kDocxLinkPicture) {
      text += Relationship(L"rId" + number, base + L"image", L"media/image/" + number + L".jpeg", false);
    } else if (kind == kDocxLinkWeb) {
      text += Relationship(L"rId" + number, base + L"hyperlink", DocxAttr(target), true);
    } else if (kind == kDocxLinkMail) {
      const std::wstring address = HasMailtoPrefix(target) ? target : L"mailto:" + target;
      text += Relationship(L"rId" + number, base + L"hyperlink", DocxAttr(address), true);
    }
  }
  return text + L"\n</Relationships>";
}

bool CDocxWriter::endDocument() {
  if (!m_bStarted) return false;
  bool ok = !m_bFailed;
  if (ok) {
    closeBody();
    ok = writeDocumentXml();
  }
  ok = ok && WriteUtf8File(m_docxPath + L"/word/_rels/document.xml.rels", relationshipsXml());
  if (ok) {
    removeDsStoreFiles(m_docxPath);
    ok = ShellZipFolder(m_docxPath, m_docxFilePathName);
  }
  if (!m_docxPath.empty()) ShellRemoveDir(m_docxPath);
  m_docStr.clear();
  m_chunkFiles.clear();
  m_bStarted = false;
  return ok;
}
