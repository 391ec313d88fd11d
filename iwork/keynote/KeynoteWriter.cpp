/*
 * Writes a Keynote package in three stages that must be called in this order: StartDocument
 * prepares an empty work folder and loads the theme, WritePage writes one slide to its own file,
 * and Finish joins the slides into the index file and zips the folder. The slides wait in files
 * because the presentation size, the maximum over all pages, stands before them in the index. Id
 * counters run on from page to page, so ids do not repeat within the document. A failure is
 * remembered in m_bFailed and makes Finish return false.
 */
#include "iwork/keynote/KeynoteWriter.h"
#include "iwork/IWorkFiles.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "Common/FileHelper.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "iwork/IWorkPaths.h"

using namespace nsPDFData;

namespace {

// The Keynote namespace of the iWork '09 format.
constexpr const wchar_t* kKeynoteNs = L"http://developer.apple.com/namespaces/keynote2";

// Node numbers are wider than the sort key. Clamping keeps the order at the extremes, where a
// plain cast could turn a huge number into a negative one.
int DrawingOrderOf(long long nodeNumber) {
  return static_cast<int>(std::clamp<long long>(nodeNumber, INT_MIN + 1, INT_MAX - 1));
}

}  // namespace

CKeynoteWriter::~CKeynoteWriter() { ReleaseHelpers(); }

void CKeynoteWriter::ReleaseHelpers() {
  m_slideHelper.reset();
  m_styleHelper.reset();
  m_imgHelper.reset();
  m_keynoteHelper.reset();
  m_TblHelper.reset();
  m_TxtHelper.reset();
}

bool CKeynoteWriter::StartDocument(int /*pageCount*/, const std::wstring& dst, const std::wstring& resourcesDir,
                                   const std::wstring& tempRoot, GetWidthFunc measure) {
  m_imgHelper.reset();
  m_styleHelper.reset();
  m_TblHelper.reset();
  m_TxtHelper.reset();
  // The counters start afresh so that one writer object can produce several documents.
  m_idGenerator.Reset();
  m_iNextStrokeID = 225;
  m_iNextPatternID = 225;
  m_slideHelper = std::make_unique<CKeynotSlideHelper>();
  pcal = measure;

  m_imageIndex = 0;
  m_iShapeIndex = 0;
  m_iTableCount = 0;
  m_iGeoID = 21;
  m_iTabsID = 1;
  m_iStyleID = 15;
  m_iSpaceNoHighLightCount = 0;
  m_fLastPageLastPosY = 0;
  m_fLastTablePosY = 0;
  m_fMaxPageWid = 0;
  m_fMaxPageHei = 0;
  m_iPageNum = 0;
  bHasEveryWriteTable = false;
  m_bHadAddImageStyle = false;
  m_drawablesStr.clear();
  m_pageAnnonCharaStyleStr.clear();
  m_pageAnnonParaStyleStr.clear();
  m_pageAnnonEmptyParaStyleStr.clear();
  m_pageAnnonLayoutStyleStr.clear();
  m_vecSlideFilesName.clear();
  m_bStarted = true;
  m_bFailed = false;

  // The folder is emptied before it is made, and the first step that fails ends the chain. The
  // test for an empty name comes before the removal, so no removal is tried without a folder name.
  m_tempFilePath = IWorkPackageFolder(tempRoot);
  m_filePath = dst;
  // What a conversion that did not finish left there goes first.
  if (!CKeynoeteHelper::LoadTheme(resourcesDir, m_themeText) || m_tempFilePath.empty() || !ShellRemoveDir(m_tempFilePath) || !ShellMakeDir(m_tempFilePath) ||
      !ShellMakeDir(m_tempFilePath + L"/tempStyle")) {
    m_bFailed = true;
  }
  return !m_bFailed;
}

void CKeynoteWriter::WritePictures(CTextPage& page, int i, std::vector<CZOrderContent>& drawables) {
  if (page.m_lstImages.empty()) return;
  if (!m_imgHelper) m_imgHelper = std::make_unique<CKeynoteImageHelper>();
  const std::wstring style = L"SFDGraphicStyle-" + IWorkIntText(i) + L"-image";
  for (CImageObject* image : page.m_lstImages) {
    // A picture the reader could not make has no file: nothing to show.
    if (image == nullptr || image->m_strImagePath.empty() || !IsFileExist(image->m_strImagePath)) continue;
    // One style per page serves its pictures, as its name contains only the page index. It is
    // added with the first picture that has a file, so a page without one gets no unused style.
    if (!m_bHadAddImageStyle) {
      m_pageAnnonLayoutStyleStr += WStringToUtf8Lossy(m_styleHelper->WriteImageGraphicStyle(i));
      m_bHadAddImageStyle = true;
    }
    // The index is not reset between pages, so pictures of different pages cannot overwrite each
    // other in the package.
    const std::wstring name = L"picture-" + IWorkIntText(m_imageIndex) + L".jpeg";
    std::wstring source;
    // The file test above takes the locale path as it is, but the copy takes wide paths.
    LocaleMbsToWString(image->m_strImagePath, source);
    if (!ShellCopyFile(source, m_tempFilePath + L"/" + name)) {
      // The slide would name a file the package lacks.
      m_bFailed = true;
      continue;
    }
    const CLayout& r = image->m_layout;
    drawables.push_back({DrawingOrderOf(image->m_nNodeNum),
                         m_imgHelper->WriteImage(style, name, m_imageIndex, m_iGeoID, r.pos.x,
                                                 r.pos.y + m_fLastPageLastPosY, image->m_fPixelWidth,
                                                 image->m_fPixelHeight, r.siz.sx, r.siz.sy)});
    // Both counters move on only after a picture was written, so a skipped one leaves no hole in
    // the numbering. WriteShapes draws from the same geometry counter.
    ++m_iGeoID;
    ++m_imageIndex;
  }
  m_imgHelper.reset();
}

void CKeynoteWriter::WriteShapes(CTextPage& page, int i, std::vector<CZOrderContent>& drawables) {
  for (CPathObject* path : page.m_vecPaths) {
    if (path == nullptr || !IWorkPathIsVisible(*path)) continue;
    std::wstring ident;
    // The call also fills ident, the name by which the shape below refers to this style. An empty
    // result skips the path before any id is used.
    const std::wstring style = m_styleHelper->m_props.WritePathGraphicStyle(*path, ident, m_iShapeIndex);
    if (style.empty()) continue;
    m_pageAnnonParaStyleStr += WStringToUtf8Lossy(style);
    const std::wstring geometry = IWorkPathText(*path, true);
    const CLayout& box = path->m_layout;
    // The angle of -1 means no rotation, which is applied only above 0.
    drawables.push_back({DrawingOrderOf(path->m_nNodeNum),
                         m_TxtHelper->Shape(L"", true, geometry, ident, box.pos.x, box.pos.y + m_fLastPageLastPosY,
                                            box.siz.sx, box.siz.sy, box.siz.sx, box.siz.sy, -1, m_iShapeIndex,
                                            m_iGeoID, i)});
    ++m_iGeoID;
    ++m_iShapeIndex;
  }
}

// Runs in a fixed order: set up fresh helpers, collect styles and drawables in the buffers, write
// the slide file, then hand the counters on. A null page is written as an empty slide, so the
// slide numbers stay in step with the page numbers.
bool CKeynoteWriter::WritePage(CTextPage* page, int n) {
  if (!m_bStarted || !m_slideHelper) return false;
  CTextPage empty;
  if (page == nullptr) page = &empty;
  m_styleHelper = std::make_unique<CKeynoteStyleSheetHelepr>();
  m_TxtHelper = std::make_unique<CKeynoteTextHelper>(pcal);
  // The helper is new for each page, so the ids continue from where the page before stopped; they
  // are saved again before the helper is released.
  m_styleHelper->m_props.m_ids.m_iStrokeID = m_iNextStrokeID;
  m_styleHelper->m_props.m_ids.m_iPatternID = m_iNextPatternID;
  m_iPageNum = n;
  // Page numbers count from 1, while ids and file names count from 0.
  const int i = n - 1;

  m_drawablesStr.clear();
  m_pageAnnonLayoutStyleStr.clear();
  m_pageAnnonCharaStyleStr.clear();
  m_pageAnnonParaStyleStr.clear();
  m_pageAnnonEmptyParaStyleStr = WStringToUtf8Lossy(
      m_styleHelper->WriteEmptySpaceParagraphStyle(L"paragraph-style-emptyspace-page-" + IWorkIntText(i), i, 10.0f));
  bHasEveryWriteTable = false;
  m_bHadAddImageStyle = false;

  // Width and height are tracked separately: pages of 600 x 800 and 900 x 500 give a presentation
  // of 900 x 800.
  m_fMaxPageWid = std::max(m_fMaxPageWid, page->m_layout.siz.sx);
  m_fMaxPageHei = std::max(m_fMaxPageHei, page->m_layout.siz.sy);

  std::vector<CZOrderContent> drawables;
  WritePictures(*page, i, drawables);
  WriteShapes(*page, i, drawables);
  // Pictures and shapes are drawn in the page's drawing order; equal orders keep their pass order.
  std::stable_sort(drawables.begin(), drawables.end(),
                   [](const CZOrderContent& a, const CZOrderContent& b) { return a.m_nZOrder < b.m_nZOrder; });
  for (const CZOrderContent& drawable : drawables) m_drawablesStr += WStringToUtf8Lossy(drawable.m_strContent);

  // Text boxes and tables follow the pictures and shapes, in page order.
  for (CTextBase* object : page->m_lstObjects) WriteTextGroup(dynamic_cast<CTextLine*>(object));
  if (!page->m_vecTextBoxes.empty()) m_drawablesStr += WriteLayoutItems(page);

  // The slide goes to its file in pieces around the generated styles and the drawables, which are
  // never copied: on a page with a great many runs they are most of the slide.
  std::wstring sheetHead, sheetTail, slideStart, slideMiddle, slideEnd;
  // The style sheet and the slide get the same m_iStyleID, which ties the slide to its own sheet;
  // it may be raised only after both calls.
  m_styleHelper->SlideStylesheetParts(m_iStyleID, i, sheetHead, sheetTail);
  m_slideHelper->SlideParts(i, m_iStyleID, !m_drawablesStr.empty(), slideStart, slideMiddle, slideEnd);
  const std::string start = WStringToUtf8Lossy(slideStart + sheetHead);
  const std::string middle = WStringToUtf8Lossy(sheetTail + slideMiddle);
  const std::string end = WStringToUtf8Lossy(slideEnd);
  // The order here is the order in the file: the four style buffers must lie between the head and
  // the tail of the sheet, and the drawables between the middle and the end of the slide.
  const std::string* pieces[] = {&start,  &m_pageAnnonCharaStyleStr, &m_pageAnnonEmptyParaStyleStr,
                                 &m_pageAnnonParaStyleStr, &m_pageAnnonLayoutStyleStr, &middle,
                                 &m_drawablesStr, &end};
  const std::wstring path = m_tempFilePath + L"/tempStyle/slide-" + IWorkIntText(i) + L".xml";
  std::string narrow;
  WStringToLocaleMbs(path, narrow);
  const bool written = WriteFileThrough(narrow, [&pieces](int fd) {
    for (const std::string* piece : pieces)
      if (!WriteAll(fd, piece->data(), piece->size())) return false;
    return true;
  });
  // Only a completely written slide is listed, so the index cannot take in a partial one.
  if (written)
    m_vecSlideFilesName.push_back(narrow);
  else
    m_bFailed = true;
  ++m_iStyleID;
  m_iNextStrokeID = m_styleHelper->m_props.m_ids.m_iStrokeID;
  m_iNextPatternID = m_styleHelper->m_props.m_ids.m_iPatternID;
  m_styleHelper.reset();
  m_TxtHelper.reset();
  // A large page's buffers are not kept for the pages after it.
  for (std::string* buffer : {&m_drawablesStr, &m_pageAnnonCharaStyleStr, &m_pageAnnonEmptyParaStyleStr,
                              &m_pageAnnonParaStyleStr, &m_pageAnnonLayoutStyleStr})
    std::string().swap(*buffer);
  // Reports the state of the whole document: once a step has failed, later pages return false too,
  // even when their own file was written.
  return !m_bFailed;
}

std::wstring CKeynoteWriter::DocumentHeader() {
  const CIWorkXmlHelper x;
  const std::wstring names[] = {L"key:kiosk-build-delay", L"key:kiosk-slide-delay", L"key:mode",  L"key:play-mode",
                                L"key:version",           L"sfa:ID",                L"xmlns:key", L"xmlns:sf",
                                L"xmlns:sfa",             L"xmlns:xsi"};
  const std::wstring values[] = {L"2",         L"5",        L"once",     L"interactive", L"92008102400",
                                 L"BGShow-0",  kKeynoteNs,  kIWorkNsSf,  kIWorkNsSfa,    kIWorkNsXsi};
  // The 10 is the length of both arrays, which are matched by position. The element stays open
  // here and is closed by WriteIndexApxl after the slides.
  std::wstring presentation = x.Element(false, 10, L"key:presentation", names, values);
  presentation.resize(presentation.find(L"></") + 1);  // the start tag alone
  return L"<?xml version=\"1.0\"?>" + presentation;
}

bool CKeynoteWriter::WriteIndexApxl() {
  std::string path;
  WStringToLocaleMbs(m_tempFilePath + L"/index.apxl", path);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  auto put = [file](const std::wstring& text) { return IWorkWriteAll(file, WStringToUtf8Lossy(text)); };

  m_keynoteHelper = std::make_unique<CKeynoeteHelper>(m_themeText);
  bool ok = put(DocumentHeader() + m_slideHelper->SlideSize(m_fMaxPageWid, m_fMaxPageHei) +
                m_keynoteHelper->ThemeList(m_fMaxPageWid, m_fMaxPageHei) +
                L"<key:slide-list sfa:ID=\"BGSlideTree-0\">");
  m_keynoteHelper.reset();
  // After a failure the remaining slides are skipped, but the loop still falls through to the
  // closing of the file.
  for (const std::string& slide : m_vecSlideFilesName) ok = ok && IWorkAppendFile(file, slide);
  ok = ok && put(L"</key:slide-list>" + m_slideHelper->UiState() + L"</key:presentation>");
  // The calls stand to the left of && so that the file is flushed and closed even when ok is
  // already false. Both results count, since buffered data may fail to reach the disk only at this
  // point.
  ok = std::fflush(file) == 0 && ok;
  ok = CloseWrittenFile(file) && ok;
  return ok;
}

// After an earlier failure neither index nor archive is made, but the work folder is still
// removed. A second call returns false, because m_bStarted is cleared.
bool CKeynoteWriter::Finish(const std::wstring& /*parentFolder*/) {
  if (!m_bStarted || !m_slideHelper) return false;
  bool ok = !m_bFailed && WriteIndexApxl();
  // Comes after the index has taken in the slide files and before the folder is zipped, so that
  // the pieces do not end up in the package.
  ShellRemoveDir(m_tempFilePath + L"/tempStyle");
  ok = ok && ShellZipFolder(m_tempFilePath, m_filePath);
  ShellRemoveDir(m_tempFilePath);
  m_vecSlideFilesName.clear();
  m_bStarted = false;
  return ok;
}
