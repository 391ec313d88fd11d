// The PDF reader object: opens one PDF at a time through MuPDF, keeps the options of the conversion
// that uses it, holds the user's table and image areas for the next page, owns the page models it
// produces, and is closed when the file is done.
//
// Results of Open and CheckPassword: the page count, or -1 (no MuPDF context), -4 (wrong password),
// -5 (the file cannot be opened as a PDF).
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "Common/MeasureFuncs.h"
#include "reader/MuLimits.h"
#include "reader/PageImageExport.h"
#include "reader/StoreTrim.h"
#include "reader/capture/CaptureContext.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_document fz_document;
typedef struct fz_page fz_page;
}

class CFontMatcher;
class CPageImageRenderer;
namespace nsPDFCapture {
struct CCapturedTextPage;
struct CCaptureRecords;
class CPageRecording;
class CCapturePixmap;
}

// Output type codes shared by the file record, the job and the writers.
enum {
  kDestDocx = 1,
  kDestPptx = 2,
  kDestXlsx = 3,
  kDestEpub = 6,
  kDestImages = 8,
  kDestDoc = 10,
  kDestPages = 11,
  kDestNumbers = 12,
  kDestKeynote = 13,
};

// The text measure that a target's page models are made with: GetWidthOfStringAsDrawn for Word and
// RTF, whose paragraphs a word processor spaces by the lines of the fonts that draw them wherever
// the document is read; GetWidthOfString for every other target.
GetWidthFunc TextMeasureFor(int destType);

class CMuInterface {
 public:
  CMuInterface();
  explicit CMuInterface(bool makeFontMatcher);
  ~CMuInterface();
  CMuInterface(const CMuInterface&) = delete;
  CMuInterface& operator=(const CMuInterface&) = delete;

  // Option setters: each only stores its argument.
  void SetDestType(int destType, int wordOption);
  void SetDeletePrevPage(bool b) { m_bDeletePrevPage = b; }
  void SetUseTableAreas(bool b) { m_bUseTableAreas = b; }
  void SetImageDpi(int dpi) { m_nImageDpi = dpi; }
  void SetEpubTableToImage(bool b) { m_bEpubTableToImage = b; }
  void SetEpubNeedImage(bool b) { m_bEpubNeedImage = b; }
  void SetTempDir(const std::wstring& dir);
  void SetResourcePath(const std::wstring& dir);
  void SetGetWidthOfString(GetWidthFunc f) { m_pfnGetWidthOfString = f; }
  void SetGetGlyphCount(GetGlyphCountFunc f);
  void SetIsConvertibleWString(IsConvertibleWStringFunc f) { m_pfnIsConvertibleWString = f; }
  // A flag that another thread raises to cancel: the page in hand stops within a moment (MuPDF's
  // cookie is aborted) and ConvertPage gives null. The flag outlives the reader's use of it.
  void SetCancelFlag(const std::atomic<bool>* cancel) { m_pCancel = cancel; }

  // Opens a PDF with the user password when it is not empty, else the owner password.
  int Open(const std::wstring& path, const std::string& userPassword, const std::string& ownerPassword);
  // What the last Open left out of the page tree or found through it (kids that are no page, pages
  // below a node that cannot be read), for the user; empty when nothing.
  const std::string& PageTreeNote() const;
  // Releases everything that belongs to the open file; harmless on a closed reader.
  void Close();
  // Stand-alone password test; touches no member of the reader.
  static int CheckPassword(const std::wstring& path, const std::string& userPassword,
                           const std::string& ownerPassword);

  // The user's areas of the next page: type 2 image areas, type 1 table areas; others are ignored.
  void AddUserGrid(nsPDFData::CGrid* grid);
  void ClearUserGrids();

  // Links of one MuPDF page: web (1), mail (2) and in-document page links (3); appended to out.
  void ReadPageLinks(fz_page* page, std::list<nsPDFData::CycleLink*>& out);
  // Gives the links of a page to the words and images they cover, numbers page links and files them
  // under their target pages; every other link is deleted.
  void ImportLinks(fz_page* page, nsPDFData::CTextPage* textPage,
                   std::vector<std::list<nsPDFData::CycleLink*>>& pageLinks, uint32_t& nextLinkId);
  // The same on links that are already read (the part of ImportLinks that needs no MuPDF).
  static void AttachLinks(std::list<nsPDFData::CycleLink*>& links, nsPDFData::CTextPage* textPage,
                          std::vector<std::list<nsPDFData::CycleLink*>>& pageLinks, uint32_t& nextLinkId);
  // Turns one MuPDF link address into a web or mail link record (false when it is not usable).
  static bool MakeAddressLink(const std::string& uri, nsPDFData::CycleLink& link);

  // Page conversion: turns page pageNumber (from 1) of the open document into a new page model,
  // analysed for the destination; null when MuPDF cannot load or run the page. The reader owns the
  // result until the next page (or Close, when previous pages are kept).
  nsPDFData::CTextPage* ConvertPage(int pageNumber, bool bTables, bool bBaseOnData, bool bMinimunDivide);
  // Why the last ConvertPage gave null (or, for page images, a page without its picture), when it
  // knows: "the page is too large" (a page beyond the largest page size whose text cannot all be
  // kept in a page of that size), "the page's content is damaged" (MuPDF gave up on the content
  // before any of its text), kPageNoMemory (memory ran out while the page was read or analysed),
  // nsMuLimits::StopReason's text (the content nests deeper or raises more errors than MuPDF's
  // interpreter may on one page, or a run of it took longer or more operations than m_runLimits
  // allow); empty otherwise.
  const std::string& PageFailure() const { return m_strPageFailure; }
  static constexpr const char* kPageNoMemory = "there was not enough memory to read the page";

  // ConvertPage's work; an allocation failure escapes it.
  nsPDFData::CTextPage* ConvertPageModel(int pageNumber, bool bTables, bool bBaseOnData, bool bMinimunDivide);

  // The page's pictures: image objects from the capture render (or from a render without the
  // consumed shapes when one of them lies on a picture), user image areas, EPUB tables and cover
  // from a render with text.
  void ExportPictures(const nsPDFCapture::CCaptureLock& lock, const nsPDFCapture::CPageRecording& rec,
                      nsPDFCapture::CCapturePixmap& pixmap, nsPDFData::CTextPage* page, int pageNumber);

  // Import of what the capture pass recorded: paths become the page's shapes, image records its
  // image objects; both leave out what lies in the user's image areas. The records are consumed.
  void ImportPaths(nsPDFCapture::CCaptureRecords& records, nsPDFData::CTextPage* page);
  void ImportImages(nsPDFCapture::CCaptureRecords& records, nsPDFData::CTextPage* page);

  // Text import: spans of the text pass become words, lines, blocks and flows of the page and text
  // boxes for vertical text. fillRects are the filled rectangles of the decoration collection;
  // with bCoverage the font matcher gathers CJK coverage for ChooseCjkFont.
  void ImportText(const nsPDFCapture::CCapturedTextPage& text, std::vector<nsPDFData::CPathObject*>& fillRects,
                  nsPDFData::CTextPage* page, bool bCoverage);
  // Names the CJK words no font row covered with a CJK font that covers them.
  void ChooseCjkFont(nsPDFData::CTextPage* page);
  // Gives every word of the same PDF font the names recorded in the page's substitutions.
  static void ApplyFontSubstitutions(nsPDFData::CTextPage* page);

  // Members, as the conversion job and the table editor use them.
  std::wstring m_strFilePath;
  std::string m_strPassword;
  nsPDFData::CTextPage* m_pTextPage = nullptr;
  CPageImageRenderer* m_pImageOutputDev = nullptr;
  CFontMatcher* m_pFontMatcher = nullptr;
  int m_nDestType = 0;
  int m_nWordOption = 0;
  std::vector<std::wstring> m_vecTempFiles;
  bool m_bUseTableAreas = false;
  int m_nImageDpi = 0;
  fz_context* m_pContext = nullptr;
  fz_document* m_pDocument = nullptr;
  nsMuLimits::CStoreTrim m_storeTrim;  // keeps earlier pages' resources from filling the store
  bool m_bDeletePrevPage = true;
  std::list<nsPDFData::CTextPage*> m_lstKeptPages;
  std::vector<nsPDFData::CGrid*> m_vecImageAreas;
  std::vector<nsPDFData::CGrid*> m_vecTableAreas;
  GetWidthFunc m_pfnGetWidthOfString = nullptr;
  IsConvertibleWStringFunc m_pfnIsConvertibleWString = nullptr;
  std::wstring m_strTempDir;
  std::string m_strResourcePath;
  // Picture state of the open document: EPUB image folder and numbering, the temporary iWork
  // pictures of the current page (removed by Close), the current page's picture count.
  CPageImageExport m_imageExport;
  std::vector<std::list<nsPDFData::CycleLink*>> m_vecPageLinks;
  uint32_t m_nNextLinkId = 0;
  bool m_bEpubTableToImage = false;
  bool m_bEpubNeedImage = false;
  // Capture state of the open document (node numbers, registries, glyph-name decision).
  nsPDFCapture::CCaptureContext m_captureContext;
  const std::atomic<bool>* m_pCancel = nullptr;
  // The bounds of each run of a page's content (tests make them small).
  struct CRunLimits {
    double m_dSeconds = nsMuLimits::kRunSeconds;
    int m_nOperations = nsMuLimits::kRunOperations;
  } m_runLimits;
  std::string m_strPageFailure;
  std::string m_strPageTreeNote;
  // Grids that table detection made for the current page: owned here until the next page or Close.
  std::vector<nsPDFData::CGrid*> m_vecPageGrids;

  // ---- Table-area editor (reader/TableEditor.cpp) ----
  // The file record serves the editor's commands through its own reader. The grid operations and
  // DetectTableArea / RebuildTable use no state of the reader (they may be called before it is
  // opened); a null grid is ignored (lookups answer -1). AnalyzeTablePage and DetectTable need an
  // open reader with a measuring callback; they hold the process capture lock while they run.

  // A new empty table area: zero rectangle, page -1, type 1, no lines and no table.
  static nsPDFData::CGrid* AllocGrid();
  // A copy of the area (lines deep-copied, no table); null for null.
  static nsPDFData::CGrid* CopyGrid(const nsPDFData::CGrid* grid);
  // A copy of the area for another page, with a copy of its table (without cell content).
  static nsPDFData::CGrid* CopyGridToPage(const nsPDFData::CGrid* grid, int pageNum);
  static void DeleteGrid(nsPDFData::CGrid* grid);

  // The editing operations of CGrid on the given grid (see Common/BaseData/TableData.h).
  static void AddGridLine(nsPDFData::CGrid* grid, float x, float y, float width, float height);
  static int GetHorilizeRowPos(nsPDFData::CGrid* grid, float x, float y);
  static int GetVerticalColPos(nsPDFData::CGrid* grid, float x, float y);
  static void RemoveRow(nsPDFData::CGrid* grid, int index);
  static void RemoveColumn(nsPDFData::CGrid* grid, int index);
  static void DeleteGridLine(nsPDFData::CGrid* grid, nsPDFData::CLineObject* line);
  static void MoveHorilizeLine(nsPDFData::CGrid* grid, int index, float newY);
  static void MoveVerticalLine(nsPDFData::CGrid* grid, int index, float newX);
  static void GetSelectedCells(nsPDFData::CGrid* grid, nsPDFData::CSelectedCellInfo* info);
  static void MergeSelectedCells(nsPDFData::CGrid* grid, nsPDFData::CSelectedCellInfo* info);
  static void MergeSelectedRows(nsPDFData::CGrid* grid, nsPDFData::CSelectedCellInfo* info);
  static void SplitSelectedCells(nsPDFData::CGrid* grid, nsPDFData::CSelectedCellInfo* info);

  // Page pageNumber (from 1) captured for table analysis: paths, images and text with underlines and
  // strike-throughs, at 72 dpi, without pictures, links, user areas or layout; no path is removed.
  // The caller owns the page. Null when MuPDF cannot load or run the page; the reader stays usable.
  nsPDFData::CTextPage* AnalyzeTablePage(int pageNumber);
  // AnalyzeTablePage followed by the editor's table detection: the page's m_vecTableGrids holds the
  // grids found (with their tables and m_pageNum = pageNumber), which the caller takes over. The
  // division flags make no difference to the detection.
  nsPDFData::CTextPage* DetectTable(int pageNumber, bool bBaseOnData, bool bMinimunDivide);
  // Rebuilds the area's lines and table from the analysed page (plainly, "BaseOnData" or
  // "MinimunDivide"); nothing when the page or the grid is null.
  static void DetectTableArea(nsPDFData::CTextPage* page, nsPDFData::CGrid* grid, bool bBaseOnData,
                              bool bMinimunDivide);
  // Replaces the area's table with one built from its current lines.
  static void RebuildTable(nsPDFData::CGrid* grid);
};
