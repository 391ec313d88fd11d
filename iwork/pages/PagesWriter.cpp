/*
 * Writes a document in three stages: StartDocument clears the state and makes the work folder,
 * WritePage turns a page into XML text in work files, and Finish joins those files into index.xml
 * and zips the folder. Within a page, pictures and shapes come first, then the body text, then the
 * layout items, and only then does FinishPageSpills close the page's files. Text gathers in member
 * strings and moves to a file when it grows large or the page ends. A failed step sets m_bFailed,
 * which holds until the next StartDocument and keeps Finish from packing anything.
 */
#include "iwork/pages/PagesWriter.h"
#include "iwork/IWorkFiles.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"

using namespace nsPDFData;

// Out-of-range numbers are clamped rather than wrapped, so 3000000000 becomes 2147483646 and still
// sorts high. Stopping one short of INT_MAX leaves room for an order one above the highest.
int DrawingOrder(long long nodeNumber) {
  return static_cast<int>(std::clamp<long long>(nodeNumber, INT_MIN + 1, INT_MAX - 1));
}

CPagesWriter::~CPagesWriter() { ReleaseHelpers(); }

// Resetting an empty unique_ptr does nothing, so the destructor can run this again after an
// explicit call. Finish needs the helpers and returns false once they are gone, so it has to come
// first.
void CPagesWriter::ReleaseHelpers() {
  m_pageInfoHelper.reset();
  m_pageStyleHelper.reset();
  m_pageTxtHelper.reset();
  m_pageTblHelper.reset();
  m_pageImgHelper.reset();
  m_pageGraphicsHelper.reset();
}

bool CPagesWriter::StartDocument(int pageCount, int /*destType*/, int /*wordOption*/, const std::wstring& dst,
                                 const std::wstring& /*resourcesFolder*/, const std::wstring& tempFolder,
                                 GetWidthFunc measure, bool useTextbox) {
  m_pageStyleHelper = std::make_unique<CPageStyleSheetHelepr>();
  m_pageInfoHelper = std::make_unique<CPageInfoHelper>();
  m_pageTxtHelper = std::make_unique<CPaegsTextHelper>(measure);
  m_pageTblHelper.reset();
  m_pageImgHelper.reset();
  m_pageGraphicsHelper.reset();

  m_pageGroupDrawStr.clear();
  m_pageAnnonLayoutStyleStr.clear();
  m_pageAnnonCharaStyleStr.clear();
  m_pageAnnonParaStyleStr.clear();
  pcal = measure;
  // The style helper must exist by now. This text waits in memory until the first page ends, or
  // until WriteIndexXml if no page is written.
  m_pageAnnonEmptyParaStyleStr =
      m_pageStyleHelper->WriteEmptySpaceParagraphStyle(L"paragraph-style-emptyspace", 10.0f);
  m_iGraphicsCount = 1;
  bHasEveryWriteTable = false;
  m_iSpaceNoHighLightCount = 0;
  m_iPagesImageCount = 0;
  m_iTableCount = 0;
  m_iLayoutCount = 23;
  m_bHadAddImageStyle = false;
  m_iPagesCount = pageCount;
  // This is the floor for drawing orders: WritePage raises the index for its layout items only
  // when something on a page went above it.
  m_iMaxTextBoxIndex = 65535;
  m_bIs09PagesVersion = !useTextbox;
  m_bIsCurFlowLastBlockIsTbl = false;
  m_fCurPageWidth = 0;
  m_fPageSurplus = 0;
  m_iCurPageNum = 0;
  m_vecCharaStyleFileName.clear();
  m_vecDrawablesFileName.clear();
  m_charaSpill = m_drawablesSpill = m_paraSpill = m_bodySpill = m_layoutSpill = m_emptyParaSpill = IWorkSpillFile();
  // The size used when the very first page is null: US Letter in points. Later null pages take the
  // size of the page before them.
  m_lastPageSize = CSize{612, 792};
  // Set before the folder is made, so that after a failure here Finish still runs its cleanup and
  // reports the error through m_bFailed.
  m_bStarted = true;
  m_bFailed = false;

  m_tempFilePath = IWorkPackageFolder(tempFolder);
  m_filePath = dst;
  // SpillPath reads m_tempFilePath, so these paths can be set only after it. These three files
  // serve the whole document, whereas character styles and drawables get a new file per page.
  m_paraSpill.path = SpillPath(L"styles");
  m_layoutSpill.path = SpillPath(L"layouts");
  m_emptyParaSpill.path = SpillPath(L"emptystyles");
  // What a conversion that did not finish left there goes first.
  if (m_tempFilePath.empty() || !ShellRemoveDir(m_tempFilePath) || !ShellMakeDir(m_tempFilePath) ||
      !ShellMakeDir(m_tempFilePath + L"/tempStyle")) {
    // The conditions above run left to right and stop at the first that holds: an empty path is
    // caught before the folder is removed, and tempStyle is made only inside a fresh folder.
    m_bFailed = true;
  }
  return !m_bFailed;
}

std::string CPagesWriter::SpillPath(const wchar_t* name) const {
  std::string path;
  WStringToLocaleMbs(m_tempFilePath + L"/tempStyle/" + name + L".xml", path);
  return path;
}

// Called after pictures and after each shape, so a page with very many drawables does not pile up
// its styles and shapes in memory until the page ends.
void CPagesWriter::SpillLargeParts() {
  bool ok = true;
  if (m_pageAnnonCharaStyleStr.size() >= m_nSpillPieceChars) {
    // The file name is recorded once, when the page's first piece goes out. Recording it again for
    // later pieces would make WriteIndexXml copy the same styles twice.
    if (!m_charaSpill.started) {
      m_charaSpill.path = SpillPath((L"chara" + IWorkIntText(m_iCurPageNum)).c_str());
      m_vecCharaStyleFileName.push_back(m_charaSpill.path);
    }
    // The move stands left of "&& ok" so that it runs even after an earlier failure; the other way
    // round it would be skipped.
    ok = IWorkMoveToSpill(m_charaSpill, m_pageAnnonCharaStyleStr) && ok;
  }
  // With no texts to add, the size test inside is met by the gathered string alone, so this call
  // goes straight to the file branch.
  if (m_pageGroupDrawStr.size() >= m_nSpillPieceChars) AppendDrawables({});
  if (m_pageAnnonParaStyleStr.size() >= m_nSpillPieceChars)
    ok = IWorkMoveToSpill(m_paraSpill, m_pageAnnonParaStyleStr) && ok;
  if (!ok) m_bFailed = true;
}

// Sizes are summed before anything is joined. With a limit of 1048576 characters, 1000000 gathered
// and 100000 new ones go to the file, the gathered part first to keep the order, without ever
// forming one joined string.
void CPagesWriter::AppendDrawables(std::initializer_list<const std::wstring*> texts) {
  size_t size = m_pageGroupDrawStr.size();
  for (const std::wstring* text : texts) size += text->size();
  if (size < m_nSpillPieceChars) {
    for (const std::wstring* text : texts) m_pageGroupDrawStr += *text;
    return;
  }
  if (!m_drawablesSpill.started) {
    m_drawablesSpill.path = SpillPath((L"drawables" + IWorkIntText(m_iCurPageNum)).c_str());
    m_vecDrawablesFileName.push_back(m_drawablesSpill.path);
  }
  // The page group's start tag goes first into a new file.
  std::wstring open, close;
  // For a file already started, the tag stays empty, so later pieces continue inside the same page
  // group. The end tag is left to FinishPageSpills.
  if (!m_drawablesSpill.started) IWorkSplitAtContent(m_pageTxtHelper->PageGroup(m_iCurPageNum, L""), open, close);
  bool ok = IWorkAppendWideFile(m_drawablesSpill.path, !m_drawablesSpill.started, {&open, &m_pageGroupDrawStr});
  for (const std::wstring* text : texts) ok = ok && IWorkAppendWideFile(m_drawablesSpill.path, false, {text});
  m_drawablesSpill.started = true;
  m_pageGroupDrawStr.clear();
  if (!ok) m_bFailed = true;
}

// Must run after the last drawable of the page, because it writes the page group's end tag. A page
// without drawables gets no file and so no page group.
bool CPagesWriter::FinishPageSpills(int pageNumber) {
  bool ok = true;
  if (!m_pageGroupDrawStr.empty() || m_drawablesSpill.started) {
    // Reached when the page's drawables never grew to the piece size; otherwise AppendDrawables
    // has already named and recorded the file.
    if (!m_drawablesSpill.started) {
      m_drawablesSpill.path = SpillPath((L"drawables" + IWorkIntText(pageNumber)).c_str());
      m_vecDrawablesFileName.push_back(m_drawablesSpill.path);
    }
    std::wstring open, close;
    IWorkSplitAtContent(m_pageTxtHelper->PageGroup(pageNumber, L""), open, close);
    ok = IWorkMoveToSpill(m_drawablesSpill, m_pageGroupDrawStr, open) && ok;
    ok = ok && IWorkAppendWideFile(m_drawablesSpill.path, false, {&close});
  }
  if (!m_pageAnnonCharaStyleStr.empty()) {
    if (!m_charaSpill.started) {
      m_charaSpill.path = SpillPath((L"chara" + IWorkIntText(pageNumber)).c_str());
      m_vecCharaStyleFileName.push_back(m_charaSpill.path);
    }
    ok = IWorkMoveToSpill(m_charaSpill, m_pageAnnonCharaStyleStr) && ok;
  }
  m_pageGroupDrawStr.clear();
  m_pageAnnonCharaStyleStr.clear();
  // Only these two spills start anew, so the next page gets files under its own number. The spills
  // below keep their state and go on in the same file from page to page.
  m_drawablesSpill = m_charaSpill = IWorkSpillFile();
  ok = IWorkMoveToSpill(m_paraSpill, m_pageAnnonParaStyleStr) && ok;
  ok = IWorkMoveToSpill(m_layoutSpill, m_pageAnnonLayoutStyleStr) && ok;
  ok = IWorkMoveToSpill(m_emptyParaSpill, m_pageAnnonEmptyParaStyleStr) && ok;
  // The name "parastyles" must match the one WriteIndexXml reads back.
  ok = m_pageStyleHelper->SaveParagraphStyles(SpillPath(L"parastyles")) && ok;
  return ok;
}

void CPagesWriter::WritePictures(CTextPage& page, bool textBoxMode) {
  if (page.m_lstImages.empty()) return;
  m_pageImgHelper = std::make_unique<CPagesImageHelper>();
  // The shared image style goes out once per document, at the first page that lists pictures; a
  // second copy would define the same style twice.
  if (!m_bHadAddImageStyle) {
    m_pageAnnonLayoutStyleStr += m_pageStyleHelper->WriteImageGraphicStyle();
    m_bHadAddImageStyle = true;
  }
  std::wstring pictures;
  for (CImageObject* image : page.m_lstImages) {
    // A picture the reader could not make has no file: nothing to show.
    if (image == nullptr || image->m_strImagePath.empty() || !IsFileExist(image->m_strImagePath)) continue;
    const std::wstring name = L"picture-" + IWorkIntText(m_iPagesImageCount) + L".jpeg";
    std::wstring source;
    LocaleMbsToWString(image->m_strImagePath, source);
    // The counter moves on only after a successful copy, so a failed one leaves no gap in the
    // names: picture-0.jpeg is followed by picture-1.jpeg. The loop goes on with the other
    // pictures, but the document as a whole has failed.
    if (!ShellCopyFile(source, m_tempFilePath + L"/" + name)) {
      m_bFailed = true;
      continue;
    }
    ++m_iPagesImageCount;
    int order = -1;
    // In flowing mode the order stays -1. In text-box mode it follows the page model, and the
    // running maximum lets later items be placed above it.
    if (textBoxMode) {
      order = DrawingOrder(image->m_nNodeNum);
      m_iMaxTextBoxIndex = std::max(m_iMaxTextBoxIndex, order);
    }
    const CLayout& r = image->m_layout;
    pictures += m_pageImgHelper->WriteImage(L"image-style-1", name, order, r.pos.x, r.pos.y, image->m_fPixelWidth,
                                            image->m_fPixelHeight, r.siz.sx, r.siz.sy);
  }
  m_pageGroupDrawStr += pictures;
  m_pageImgHelper.reset();
  SpillLargeParts();
}

void CPagesWriter::WriteShapes(CTextPage& page, bool textBoxMode) {
  if (page.m_vecPaths.empty()) return;
  m_pageGraphicsHelper = std::make_unique<CPagesGraphicsHelper>();
  std::wstring shapes;
  for (CPathObject* path : page.m_vecPaths) {
    if (path == nullptr || !m_pageGraphicsHelper->IsVisible(*path)) continue;
    const std::wstring pathText = m_pageGraphicsHelper->PathString(*path);
    const CLineObject* last = nullptr;
    // The last non-null segment supplies dash, width and colour for the whole path. A path without
    // one gets default values and no stroke.
    for (const CLineObject* s : path->m_vecLines)
      if (s) last = s;
    std::wstring ident;
    const CColor fill = path->m_fillColor;
    const CColor stroke = last ? last->m_color : CColor{};
    // This call fills in ident, the style name that DrawableShape refers to below, so it must come
    // first. A fill with zero alpha counts as no fill.
    m_pageAnnonParaStyleStr += m_pageStyleHelper->WriteShapeGraphicStyle(
        last ? last->m_nDashStyle : 0, ident, m_iGraphicsCount, path->m_bFilled && fill.m_dAlpha != 0,
        last ? last->m_fWidth : 0.0f,
        static_cast<float>(stroke.m_dRed), static_cast<float>(stroke.m_dGreen), static_cast<float>(stroke.m_dBlue),
        static_cast<float>(fill.m_dRed), static_cast<float>(fill.m_dGreen), static_cast<float>(fill.m_dBlue),
        last != nullptr && last->m_bStroked);
    int order = -1;
    if (textBoxMode) {
      order = DrawingOrder(path->m_nNodeNum);
      m_iMaxTextBoxIndex = std::max(m_iMaxTextBoxIndex, order);
    }
    const CLayout& box = path->m_layout;
    shapes += m_pageTxtHelper->DrawableShape(L"", true, pathText, ident, box.pos.x, box.pos.y, box.siz.sx, box.siz.sy,
                                             box.siz.sx, box.siz.sy, -1, order);
    // Runs on across pages, because the styles end up together in one style sheet and need
    // distinct numbers. Paths skipped as invisible use none.
    ++m_iGraphicsCount;
    if (shapes.size() >= m_nSpillPieceChars) {
      m_pageGroupDrawStr += shapes;
      shapes.clear();
    }
    SpillLargeParts();
  }
  m_pageGroupDrawStr += shapes;
  m_pageGraphicsHelper.reset();
  SpillLargeParts();
}

bool CPagesWriter::WritePage(CTextPage* page, int pageNumber) {
  if (!m_bStarted || !m_pageStyleHelper) return false;
  CTextPage empty;
  if (page == nullptr) {
    empty.m_layout.siz = m_lastPageSize;
    page = &empty;
  }
  m_lastPageSize = page->m_layout.siz;
  // Must be set before any drawable is written, because AppendDrawables and SpillLargeParts name
  // files and page groups by it.
  m_iCurPageNum = pageNumber;
  const float width = page->m_layout.siz.sx, height = page->m_layout.siz.sy;
  // The widest page is needed only when WriteIndexXml writes the paragraph styles, so their XML
  // cannot be finished page by page.
  m_pageInfoHelper->UpdateMaxPageSize(width, height);
  m_fCurPageWidth = m_bIs09PagesVersion ? width : 0.0f;
  const bool textBoxMode = !m_bIs09PagesVersion;

  WritePictures(*page, textBoxMode);
  WriteShapes(*page, textBoxMode);

  std::wstring pageText;
  size_t index = 0;
  const size_t count = page->m_lstObjects.size();
  for (CTextBase* object : page->m_lstObjects) {
    // Counted before the cast, so "last" means the last object in the list, even if objects of
    // other types are skipped.
    const bool last = ++index == count;
    auto* group = dynamic_cast<CTextLine*>(object);
    if (group == nullptr) continue;
    if (group->m_bSpaceLine) {
      // Spacer lines matter only where text flows; in text-box mode they are dropped.
      if (m_bIs09PagesVersion) pageText += WriteSpaceLineParagraph(group->m_fLineSpacing, last, last, true, true);
    } else {
      pageText += WriteTextBlock(group, last);
    }
  }
  // A page without body text, such as one with only pictures, still gets one spacer paragraph, so
  // its section is not empty.
  if (pageText.empty()) pageText = WriteSpaceLineParagraph(20.0f, true, true, true, true);

  if (!page->m_vecTextBoxes.empty()) {
    // Puts the layout items above the pictures and shapes: with a highest order of 70000 they
    // start from 70001. This has to precede FinishPageSpills, which closes the page group.
    if (m_iMaxTextBoxIndex > 65535) ++m_iMaxTextBoxIndex;
    WriteLayoutItems(page);
  }

  bool ok = FinishPageSpills(pageNumber);
  std::wstring open, close;
  // The section index counts from 0 while page groups count from 1, so page 1 has sf:page-index 0
  // and sl:page 1.
  IWorkSplitAtContent(m_pageTxtHelper->PageStart(L"", pageNumber - 1), open, close);
  if (!m_bodySpill.started) m_bodySpill.path = SpillPath(L"body");
  ok = IWorkAppendWideFile(m_bodySpill.path, !m_bodySpill.started, {&open, &pageText, &close}) && ok;
  m_bodySpill.started = true;
  if (!ok) m_bFailed = true;
  // Reports earlier failures too: once a step has failed, later pages still run but return false.
  return !m_bFailed;
}


bool CPagesWriter::WriteIndexXml() {
  std::string path;
  WStringToLocaleMbs(m_tempFilePath + L"/index.xml", path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  auto put = [file](const std::wstring& text) { return IWorkWriteAll(file, WStringToUtf8Lossy(text)); };

  // From here on "ok &&" stands on the left, so the first failed write skips the remaining ones.
  bool ok = put(m_pageInfoHelper->DocumentHeader() + m_pageInfoHelper->PublicationInfo() +
                m_pageInfoHelper->PrintInfo() + CPageStyleSheetHelepr::SectionPrototypes());
  ok = ok && put(L"<sl:stylesheet sfa:ID=\"SFSStylesheet-2\">");
  ok = ok && put(CPageStyleSheetHelepr::DefaultStyles());
  ok = ok && put(L"<sf:anon-styles>");
  const CIWorkXmlHelper x;
  ok = ok && put(x.Element(true, L"sf:layoutstyle-ref", L"sfa:IDREF", L"SFWPLayoutStyle-13") +
                 x.Element(true, L"sf:paragraphstyle-ref", L"sfa:IDREF", L"SFWPParagraphStyle-12") +
                 x.Element(true, L"sf:layoutstyle-ref", L"sfa:IDREF", L"SFWPLayoutStyle-16") +
                 x.Element(true, L"sf:layoutstyle-ref", L"sfa:IDREF", L"SFWPLayoutStyle-14"));
  // The work file goes first, then whatever is still in memory, which keeps the styles in the
  // order they were made.
  ok = ok && IWorkAppendSpill(file, m_layoutSpill) && put(m_pageAnnonLayoutStyleStr);
  ok = ok && IWorkAppendSpill(file, m_paraSpill) && put(m_pageAnnonParaStyleStr);
  // Paragraph styles one at a time: a huge document has hundreds of thousands.
  ok = ok && m_pageStyleHelper->WriteAllParagraphStyles(SpillPath(L"parastyles"), m_bIs09PagesVersion,
                                                        m_pageInfoHelper->MaxPageWidth(), put);
  ok = ok && IWorkAppendSpill(file, m_emptyParaSpill) && put(m_pageAnnonEmptyParaStyleStr);
  ok = ok && put(m_pageStyleHelper->WriteTextboxGraphicStyle());
  // No text in memory needs adding here, since FinishPageSpills empties the character styles at
  // the end of each page.
  for (const std::string& spill : m_vecCharaStyleFileName) ok = ok && IWorkAppendFile(file, spill);
  ok = ok && put(L"</sf:anon-styles> </sl:stylesheet>");
  // The page drawables come before the body: readers of the format take the floating objects
  // only from there.
  if (!m_vecDrawablesFileName.empty()) {
    ok = ok && put(L"<sl:drawables>");
    for (const std::string& spill : m_vecDrawablesFileName) ok = ok && IWorkAppendFile(file, spill);
    ok = ok && put(L"</sl:drawables>");
  }
  std::wstring open, close;
  // Splitting an empty storage gives the tags to write around the body file, which is copied in
  // without being loaded as one string. With no pages written the storage stays empty.
  IWorkSplitAtContent(m_pageTxtHelper->TextStorage(L"", false), open, close);
  ok = ok && put(open);
  if (m_bodySpill.started) ok = ok && IWorkAppendFile(file, m_bodySpill.path);
  ok = ok && put(close);
  ok = ok && put(L"</sl:document>");
  // Flush and close run whatever happened before: the flush brings out errors still hidden in the
  // buffer, and skipping the close would leak the file.
  ok = std::fflush(file) == 0 && ok;
  ok = CloseWrittenFile(file) && ok;
  return ok;
}

bool CPagesWriter::Finish(const std::wstring& /*folder*/) {
  if (!m_bStarted || !m_pageStyleHelper || !m_pageInfoHelper || !m_pageTxtHelper) return false;
  bool ok = !m_bFailed && WriteIndexXml();
  // The work files must go before zipping, or they would end up in the package.
  ShellRemoveDir(m_tempFilePath + L"/tempStyle");
  ok = ok && ShellZipFolder(m_tempFilePath, m_filePath);
  // Runs on failure as well, so a document that could not be packed leaves no work folder behind.
  ShellRemoveDir(m_tempFilePath);
  m_vecCharaStyleFileName.clear();
  m_vecDrawablesFileName.clear();
  m_charaSpill = m_drawablesSpill = m_paraSpill = m_bodySpill = m_layoutSpill = m_emptyParaSpill = IWorkSpillFile();
  // Further WritePage or Finish calls return false until StartDocument runs again.
  m_bStarted = false;
  return ok;
}
