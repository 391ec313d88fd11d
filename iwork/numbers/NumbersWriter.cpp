/*
 * Builds one document from XML fragments: WritePage collects them in member strings, moves them to
 * work files when the page is done, and Finish joins the work files into index.xml before packing
 * the folder. Within a page, pictures come first, then vector shapes, then text, and the drawing
 * order is a separate list of references beside the drawables themselves. m_fLastLinePosY and
 * m_fLastPageLastPosY carry the vertical position from page to page when all pages share a sheet.
 * m_bFailed stays set until the next StartDocument, and Finish packs nothing while it is set.
 */
#include "iwork/numbers/NumbersWriter.h"
#include "iwork/IWorkFiles.h"

#include <algorithm>
#include <cstdio>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"

using namespace nsPDFData;

// Looks at the number alone, so drawables with equal numbers count as equivalent and a stable sort
// leaves them as they were collected, pictures before shapes.
bool CompareZOrderRef(const CZOrderRef& a, const CZOrderRef& b) { return a.m_nZOrder < b.m_nZOrder; }

namespace {

// A plain cast could wrap a large node number round to a negative one and turn the stacking upside
// down. Clamping keeps the order: 5000000000 becomes 2147483646 and still sorts last. Numbers
// beyond the same limit become ties.
int DrawingOrderOf(long long node) {
  return static_cast<int>(std::clamp<long long>(node, -2147483647LL, 2147483646LL));
}


}  // namespace

CNumbersWriter::~CNumbersWriter() { ReleaseHelpers(); }

// WritePage and Finish both return false once the style and info helpers are gone, so this has to
// come after Finish.
void CNumbersWriter::ReleaseHelpers() {
  m_infoHelper.reset();
  m_styleHelper.reset();
  m_TblHelper.reset();
  m_TxtHelper.reset();
  m_imgHelper.reset();
  m_GraphicsHelper.reset();
}

bool CNumbersWriter::StartDocument(int pageCount, const std::wstring& dst, const std::wstring& tempFolder,
                                   GetWidthFunc measure, NumbersConvertOption option) {
  m_iPageTotalCount = pageCount;
  m_infoHelper = std::make_unique<CNumbersInfoHelper>();
  m_TxtHelper = std::make_unique<CNumbersTextHelper>(measure);
  m_imgHelper.reset();
  m_GraphicsHelper.reset();
  m_convertOption = option;
  pcal = measure;
  m_curPageZOrderContentStr.clear();
  m_drawablesStr.clear();
  m_workSpaceElements.clear();
  m_imageIndex = 0;
  m_iShapeIndex = 0;
  m_iTableCount = 0;
  m_iGeoID = 21;
  m_iTabsID = 1;
  m_fLastLinePosY = 0;
  m_fLastPageLastPosY = 0;
  m_iPageNum = 0;
  // True when tables are wanted and both text and graphics are switched off.
  m_convertOnlyTable = option.m_bIsConvertTable && !option.m_bIsConvertText && !option.m_bIsConvertGrapAndImage;
  m_fLastTablePosY = 0;
  m_styleHelper = std::make_unique<CNumbersStyleSheetHelepr>();
  m_pageAnnonLayoutStyleStr.clear();
  m_pageAnnonCharaStyleStr.clear();
  m_pageAnnonParaStyleStr.clear();
  m_pageAnnonEmptyParaStyleStr = m_styleHelper->WriteEmptySpaceParagraphStyle(L"paragraph-style-emptyspace", 10.0f);
  bHasEveryWriteTable = false;
  m_iSpaceNoHighLightCount = 0;
  m_bHadAddImageStyle = false;
  m_vecCharaStyleFileName.clear();
  m_vecDrawablesFileName.clear();
  m_charaSpillPath.clear();
  m_paraStyleSpill = m_emptyParaStyleSpill = m_orderSpill = IWorkSpillFile();
  // Stays true even when a step below fails; m_bFailed then carries the failure on to WritePage
  // and Finish.
  m_bStarted = true;
  m_bFailed = false;

  m_TblHelper.reset();
  // The built-in style sheet and the table prototypes go into every document.
  if (!m_styleHelper->LoadTemplates(m_resourcesFolder)) m_bFailed = true;

  m_tempFilePath = IWorkPackageFolder(tempFolder);
  m_filePath = dst;
  // What a conversion that did not finish left there goes first.
  if (m_bFailed || m_tempFilePath.empty() || !ShellRemoveDir(m_tempFilePath) || !ShellMakeDir(m_tempFilePath) ||
      !ShellMakeDir(m_tempFilePath + L"/tempStyle")) {
    // The tests above stop at the first failure: missing templates leave the disk untouched, an
    // empty path never reaches ShellRemoveDir, and tempStyle is made after the folder that holds
    // it.
    m_bFailed = true;
  }
  WStringToLocaleMbs(m_tempFilePath + L"/tempStyle/styles.xml", m_paraStyleSpill.path);
  WStringToLocaleMbs(m_tempFilePath + L"/tempStyle/emptystyles.xml", m_emptyParaStyleSpill.path);
  WStringToLocaleMbs(m_tempFilePath + L"/tempStyle/order.xml", m_orderSpill.path);
  return !m_bFailed;
}

// On a shared sheet with a page offset of 802, a drawable at y 100 and 50 high moves the lowest
// edge to 952, unless it is lower already. With one sheet per page the offset stays 0 and no edge
// is needed.
void CNumbersWriter::NoteBottom(float pageY, float height) {
  if (m_convertOption.m_bIsConvertOnePageInOneSheet) return;
  m_fLastLinePosY = std::max(m_fLastLinePosY, pageY + height + m_fLastPageLastPosY);
}

// Copies the page's pictures into the package folder and adds their XML to m_drawablesStr in list
// order; the stacking comes from the references put into `order`.
void CNumbersWriter::WritePictures(CTextPage& page, std::vector<CZOrderRef>& order) {
  if (page.m_lstImages.empty() || !m_convertOption.m_bIsConvertGrapAndImage) return;
  if (!m_imgHelper) m_imgHelper = std::make_unique<CNumbersImageHelper>();
  // The flag lasts for the whole document, because the style has one fixed identifier and must not
  // be defined twice.
  if (!m_bHadAddImageStyle) {
    m_pageAnnonLayoutStyleStr += m_styleHelper->WriteImageGraphicStyle();
    m_bHadAddImageStyle = true;
  }
  std::wstring pictures;
  for (CImageObject* image : page.m_lstImages) {
    // A picture the reader could not make has no file: nothing to show.
    if (image == nullptr || image->m_strImagePath.empty() || !IsFileExist(image->m_strImagePath)) continue;
    const std::wstring name = L"picture-" + IWorkIntText(m_imageIndex) + L".jpeg";
    std::wstring source;
    LocaleMbsToWString(image->m_strImagePath, source);
    // A failed copy fails the document but the loop goes on. Neither counter moves, so the next
    // picture takes the same number and the numbering has no gaps.
    if (!ShellCopyFile(source, m_tempFilePath + L"/" + name)) {
      m_bFailed = true;
      continue;
    }
    const CLayout& r = image->m_layout;
    pictures += m_imgHelper->WriteImage(L"image-style-1", name, m_imageIndex, m_iGeoID, r.pos.x,
                                        r.pos.y + m_fLastPageLastPosY, image->m_fPixelWidth, image->m_fPixelHeight,
                                        r.siz.sx, r.siz.sy);
    ++m_iGeoID;
    // The reference repeats the index given to WriteImage above, so the counter may move only
    // after both have used it.
    order.push_back({DrawingOrderOf(image->m_nNodeNum),
                     m_infoHelper->DrawableRef(0, L"sf:media-" + IWorkIntText(m_imageIndex))});
    ++m_imageIndex;
    // The page's own y is passed without the offset, since NoteBottom adds it.
    NoteBottom(r.pos.y, r.siz.sy);
  }
  m_drawablesStr += pictures;
  m_imgHelper.reset();
}

void CNumbersWriter::WriteShapes(CTextPage& page, std::vector<CZOrderRef>& order) {
  if (page.m_vecPaths.empty() || !m_convertOption.m_bIsConvertGrapAndImage) return;
  if (!m_GraphicsHelper) m_GraphicsHelper = std::make_unique<CNumbersGraphicsHelper>();
  std::wstring shapes;
  for (CPathObject* path : page.m_vecPaths) {
    if (path == nullptr || !m_GraphicsHelper->IsVisible(*path)) continue;
    // The shape's stroke is that of its last segment; a path without one has nothing to draw.
    std::wstring ident;
    // The identifier that comes back in `ident` ties the shape to its style. An empty style skips
    // the path before any counter or string has changed.
    const std::wstring style = m_styleHelper->WritePathGraphicStyle(*path, ident, m_iShapeIndex);
    if (style.empty()) continue;
    const std::wstring pathText = m_GraphicsHelper->PathString(*path);
    // Shape styles travel in the paragraph style string and so reach index.xml through
    // m_paraStyleSpill.
    m_pageAnnonParaStyleStr += style;
    const CLayout& box = path->m_layout;
    shapes += m_TxtHelper->Shape(L"", true, pathText, ident, box.pos.x, box.pos.y + m_fLastPageLastPosY, box.siz.sx,
                                 box.siz.sy, -1, m_iShapeIndex, m_iGeoID);
    ++m_iGeoID;
    order.push_back({DrawingOrderOf(path->m_nNodeNum),
                     m_infoHelper->DrawableRef(1, L"sf:shape-" + IWorkIntText(m_iShapeIndex))});
    ++m_iShapeIndex;
    NoteBottom(box.pos.y, box.siz.sy);
  }
  m_drawablesStr += shapes;
  m_GraphicsHelper.reset();
}

// An empty m_charaSpillPath marks the first piece of a page: it creates the file and lists its
// name once, and later pieces append to it. The string is emptied even if the write fails, so the
// result is the one sign of a loss.
bool CNumbersWriter::SpillCharacterStyles() {
  if (m_pageAnnonCharaStyleStr.empty()) return true;
  const bool create = m_charaSpillPath.empty();
  if (create) {
    WStringToLocaleMbs(m_tempFilePath + L"/tempStyle/chara" + IWorkIntText(m_iPageNum) + L".xml", m_charaSpillPath);
    m_vecCharaStyleFileName.push_back(m_charaSpillPath);
  }
  const bool ok = IWorkAppendWideFile(m_charaSpillPath, create, {&m_pageAnnonCharaStyleStr});
  m_pageAnnonCharaStyleStr.clear();
  return ok;
}

// Each call stands before "&& ok", so a failure in one part does not keep the others from being
// moved. With one sheet per page the drawing order is left out, as WritePage puts it into the
// sheet itself.
bool CNumbersWriter::SpillDocumentParts() {
  bool ok = IWorkMoveToSpill(m_paraStyleSpill, m_pageAnnonParaStyleStr);
  ok = IWorkMoveToSpill(m_emptyParaStyleSpill, m_pageAnnonEmptyParaStyleStr) && ok;
  if (!m_convertOption.m_bIsConvertOnePageInOneSheet)
    ok = IWorkMoveToSpill(m_orderSpill, m_curPageZOrderContentStr) && ok;
  return ok;
}

bool CNumbersWriter::WritePage(CTextPage* page, int pageNumber, bool keepTextAttributes) {
  if (!m_bStarted || !m_styleHelper || !m_infoHelper) return false;
  m_bIsFormateWordStyle = keepTextAttributes;
  // The number also names the page's work files, such as workspace3.xml, which are created afresh;
  // a repeated number would overwrite the earlier page.
  m_iPageNum = pageNumber;
  // If the lowest edge so far is 792, this page starts at 802. The first page starts at 0. A page
  // that adds nothing leaves the edge alone, so the gap does not add up over several empty pages.
  if (!m_convertOption.m_bIsConvertOnePageInOneSheet && pageNumber != 1 && m_iPageTotalCount > 1)
    m_fLastPageLastPosY = m_fLastLinePosY + 10;
  if (page == nullptr) return !m_bFailed;

  std::vector<CZOrderRef> order;
  WritePictures(*page, order);
  WriteShapes(*page, order);
  // A picture with node number 5 and a shape with node number 2 are listed shape first, although
  // the picture was written first.
  std::stable_sort(order.begin(), order.end(), CompareZOrderRef);
  for (const CZOrderRef& ref : order) m_curPageZOrderContentStr += ref.m_strRef;
  // Text boxes and tables follow the pictures and shapes, in the order they are written.
  for (CTextBase* object : page->m_lstObjects) WriteTextGroup(dynamic_cast<CTextLine*>(object));
  if (!page->m_vecTextBoxes.empty()) m_drawablesStr += WriteLayoutItems(page);

  bool ok = SpillCharacterStyles();
  // Forgetting the path makes the next page start a character style file of its own.
  m_charaSpillPath.clear();
  // A page without drawables leaves no work file, and with one sheet per page therefore no sheet.
  if (!m_drawablesStr.empty()) {
    std::string path;
    WStringToLocaleMbs(m_tempFilePath + L"/tempStyle/workspace" + IWorkIntText(m_iPageNum) + L".xml", path);
    if (m_convertOption.m_bIsConvertOnePageInOneSheet) {
      // The sheet is made around a marker and written with the drawables in its place.
      std::wstring open, close;
      IWorkSplitAtMarker(
          m_infoHelper->Workspace(pageNumber, kIWorkContentMarker, m_curPageZOrderContentStr, m_iGeoID), kIWorkContentMarker,
          open, close);
      // The sheet's geometry keeps its number: the next drawable takes the one after it.
      ++m_iGeoID;
      // The drawables are written from their own string between the two halves, so the sheet is
      // never joined into one large string.
      ok = IWorkAppendWideFile(path, true, {&m_workSpaceElements, &open, &m_drawablesStr, &close}) && ok;
      m_workSpaceElements.clear();
      // The next sheet must list its own drawables and not those of this one.
      m_curPageZOrderContentStr.clear();
      m_fLastTablePosY = 0;
    } else {
      ok = IWorkAppendWideFile(path, true, {&m_drawablesStr}) && ok;
    }
    m_vecDrawablesFileName.push_back(path);
    m_drawablesStr.clear();
  }
  ok = SpillDocumentParts() && ok;
  if (!ok) m_bFailed = true;
  return !m_bFailed;
}

// Writes the style sheet, the sheets and the table prototypes in that order. After the first
// failure the "ok &&" chain writes nothing more, but control still reaches the close at the end.
bool CNumbersWriter::WriteIndexXml() {
  std::string path;
  WStringToLocaleMbs(m_tempFilePath + L"/index.xml", path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  auto put = [file](const std::wstring& text) { return IWorkWriteAll(file, WStringToUtf8Lossy(text)); };
  const CIWorkXmlHelper& x = m_infoHelper->m_xmlHelper;

  std::wstring head = L"<?xml version=\"1.0\" ?>";
  head += L"<ls:document" + x.Attribute(L"ls:version", L"92008102400") + x.Attribute(L"xmlns:ls", kIWorkNsLs) +
          x.Attribute(L"xmlns:sf", kIWorkNsSf) + x.Attribute(L"xmlns:sfa", kIWorkNsSfa) +
          x.Attribute(L"xmlns:xsi", kIWorkNsXsi) + L">";
  head += L"<ls:stylesheet sfa:ID=\"SFSStylesheet-2\">";
  // The built-in styles are already bytes and bypass the UTF-8 conversion in `put`.
  bool ok = put(head) && IWorkWriteAll(file, m_styleHelper->DefaultStyles());
  head = L"<sf:anon-styles>";
  std::wstring workspaceStyle = x.Element(false, L"ls:workspace-style", L"sfa:ID", L"ls:workspace-style-1",
                                          L"sf:parent-ident", L"workspace-style");
  x.InsertBefore(workspaceStyle, x.EmptyElement(L"sf:property-map"), L"</");
  head += workspaceStyle + m_pageAnnonLayoutStyleStr;
  ok = ok && put(head);
  for (const std::string& spill : m_vecCharaStyleFileName) ok = ok && IWorkAppendFile(file, spill);
  // Behind each work file comes what is still in memory. If no page was written, that includes the
  // spacer style from StartDocument.
  ok = ok && IWorkAppendSpill(file, m_paraStyleSpill) && put(m_pageAnnonParaStyleStr) &&
       IWorkAppendSpill(file, m_emptyParaStyleSpill) && put(m_pageAnnonEmptyParaStyleStr) &&
       put(m_styleHelper->WriteTextboxGraphicStyle());
  ok = ok && put(L"</sf:anon-styles></ls:stylesheet><ls:workspace-array sfa:ID=\"ls:workspace-array-0\">");
  if (m_vecDrawablesFileName.empty()) {
    // A document has at least one sheet with something on it (readers skip a sheet without
    // drawables): pages without content leave "Sheet 1" with one empty text box.
    const int g = m_iGeoID++;
    const std::wstring text = m_TxtHelper->TextFrame(
        m_TxtHelper->TextStorage(m_TxtHelper->Paragraph(L"paragraph-style-emptyspace", m_TxtHelper->LineBreak()), g),
        L"graphic-textbox-layout-style-default", g);
    const std::wstring box =
        m_TxtHelper->Shape(text, false, std::wstring(), std::wstring(), 0, 0, 10, 10, -1, m_iShapeIndex, g);
    const std::wstring ref = m_infoHelper->DrawableRef(1, L"sf:shape-" + IWorkIntText(m_iShapeIndex++));
    ok = ok && put(m_infoHelper->Workspace(1, box, ref, m_iGeoID));
  } else if (m_convertOption.m_bIsConvertOnePageInOneSheet) {
    // Each work file already holds a complete sheet, so they are simply joined.
    for (const std::string& spill : m_vecDrawablesFileName) ok = ok && IWorkAppendFile(file, spill);
  } else if (!m_vecDrawablesFileName.empty()) {
    ok = ok && put(m_infoHelper->SingleSheetStart(m_iGeoID));
    for (const std::string& spill : m_vecDrawablesFileName) ok = ok && IWorkAppendFile(file, spill);
    // The drawing order of every page goes in where the marker stands.
    std::wstring open, close;
    IWorkSplitAtMarker(m_infoHelper->SingleSheetEnd(kIWorkContentMarker), kIWorkContentMarker, open, close);
    ok = ok && put(open) && IWorkAppendSpill(file, m_orderSpill) && put(m_curPageZOrderContentStr) && put(close);
  }
  ok = ok && put(L"</ls:workspace-array>");
  ok = ok && IWorkWriteAll(file, m_styleHelper->TablePrototypes());
  ok = ok && put(L"</ls:document>");
  // Flushing and closing run whatever happened before, since buffered data may fail to reach the
  // disk only at this point.
  ok = std::fflush(file) == 0 && ok;
  ok = CloseWrittenFile(file) && ok;
  return ok;
}

// The work files must outlast WriteIndexXml, which reads them, and be gone before zipping, or they
// would end up in the package. The work folder is removed whether or not packing succeeded, and a
// second call returns false.
bool CNumbersWriter::Finish() {
  if (!m_bStarted || !m_styleHelper || !m_infoHelper) return false;
  bool ok = !m_bFailed && WriteIndexXml();
  ShellRemoveDir(m_tempFilePath + L"/tempStyle");
  ok = ok && ShellZipFolder(m_tempFilePath, m_filePath);
  ShellRemoveDir(m_tempFilePath);
  m_vecCharaStyleFileName.clear();
  m_vecDrawablesFileName.clear();
  m_curPageZOrderContentStr.clear();
  m_bStarted = false;
  return ok;
}
