// The record of one file in a tool screen's list: its paths and passwords, page count and page
// selection, output kind and the options of every output kind, the state shown in the list, the
// preview rotation of each page, and the table and image areas of each page with their area files.
//
// The screen makes, edits and draws records on its main thread; the worker of a job reads them and
// updates their state, state text, output path and failure reason on its own thread. Those fields,
// and the Excel and image options, are guarded by the record's lock, so the screen may read them at
// any time. The page selection is guarded too: the screen may replace it while a job runs, and the
// job reads it whole when it starts the file. Everything else (passwords, areas, other options) is
// changed only while no job runs on the record.
//
// Paths, names, passwords and texts are UTF-8.
#pragma once

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Common/BaseData/TableData.h"
#include "job/AreaFile.h"
#include "Common/MeasureFuncs.h"
#include "iwork/numbers/NumbersOptions.h"
#include "shell/PasswordRecord.h"
#include "xlsx/ExcelOptions.h"

namespace pugi {
class xml_document;
}
class CMuInterface;

// ---- Option records ------------------------------------------------------------------------------

struct ImageConvertOption {
  int m_dpi = 96;            // resolution of the page images
  int m_imageFormat = 2;     // 1 PNG, 2 JPEG, 3 GIF, 4 BMP, 5 TIFF
  int m_imageQuality = 100;  // JPEG quality, 1 to 100
};

struct NumbersOption {
  bool bOnePageOneSheet = true;
  int tableOption = 1;  // 0 tables only, 2 tables and text, 1 all content
  bool bConvertCellToNumber = true;
  bool bReserveTextAttr = true;
};

struct EPUBConvertOption {
  bool m_bAddWhiteLine = true;  // a blank line after every paragraph
  bool m_bNeedImage = true;     // export the page images
  bool m_bTableToImage = true;  // export tables as images
};

// The Numbers writer's options for a file's Numbers options: tables always; text unless tables
// only; drawings and pictures only for all content; number formatting from bConvertCellToNumber.
NumbersConvertOption MakeNumbersConvertOption(const NumbersOption& option);

// ---- Output kinds and states ---------------------------------------------------------------------

// The extension of an output kind: 1 ".docx", 2 ".pptx", 3 ".xlsx", 6 ".epub", 8 "" (a folder of
// page images), 10 ".doc", 11 ".pages", 12 ".numbers", 13 ".key"; nothing for any other code.
std::optional<std::string> GetOutputFormat(int destType);

// State codes of the tool lists.
enum {
  kStateOutputKind = 1,
  kStateWaiting = 2,
  kStateSkipped = 3,
  kStateSkipped2 = 4,
  kStateConverting = 5,
  kStateDone = 6,
  kStateFailed = 7,
};

// ---- Page selections -----------------------------------------------------------------------------

// The number written in the bytes [from, to) of the text: -1 when one of them is not a digit 0-9
// or the number exceeds 999,999,999 (so a long digit string can never wrap into a valid page);
// 0 for an empty stretch.
int ParsePageNumber(const std::string& text, size_t from, size_t to);

// Whether the selection is acceptable for a document of pageCount pages: empty, "All" in any case,
// or items separated by ',' that are a page a or a range a-b, every number from 1 to pageCount.
// "3-1" and repeated pages are acceptable; blanks, letters, empty items and "1-2-3" are not.
bool IsValidPageRange(const std::string& text, int pageCount);

// Appends the selected pages in the order written, repeats kept: empty or "All" gives 1 ..
// pageCount; "a" gives a; "a-b" gives a .. b, or only b when a > b. Items that are not numbers or
// lie outside 1 .. pageCount are passed over, so an unchecked selection never asks for a page that
// does not exist or for billions of pages.
void ExpandPageRange(const std::string& text, int pageCount, std::vector<int>& pages);

// Three-way order (-1, 0, 1) of two size texts "<number> KB" / "<number> MB": equal texts are
// equal; MB orders after KB; otherwise the numbers before the last three characters decide.
int StringFileSizeSort(const std::string& self, const std::string& other);

// ---- One page read for the table editor ---------------------------------------------------------

// A page as the table editor reads it (PDFFileInfo::readPageTables), with the tables found on it
// when it was read for detection. Owns the page and those tables until they are filed. Move only.
class CPageTables {
 public:
  CPageTables() = default;
  CPageTables(int page, nsPDFData::CTextPage* content) : m_page(page), m_content(content) {}
  CPageTables(CPageTables&& other) noexcept;
  CPageTables& operator=(CPageTables&& other) noexcept;
  CPageTables(const CPageTables&) = delete;
  CPageTables& operator=(const CPageTables&) = delete;
  ~CPageTables();

  int page() const { return m_page; }
  // Null when the page could not be read.
  nsPDFData::CTextPage* content() const { return m_content; }
  // The tables found, handed over: the caller owns them from here.
  std::vector<nsPDFData::CGrid*> takeTables();

 private:
  void release();
  int m_page = 0;
  nsPDFData::CTextPage* m_content = nullptr;
};

// ---- The record ----------------------------------------------------------------------------------

class PDFFileInfo : public IPasswordRecord {
 public:
  // A record with the defaults: waiting, Word output, all pages. Reads the setting "Detect Method"
  // once for the Excel option (1 when it holds 1, otherwise 2).
  PDFFileInfo();
  // Frees every area of every page and the record's reader.
  ~PDFFileInfo() override;
  PDFFileInfo(const PDFFileInfo&) = delete;
  PDFFileInfo& operator=(const PDFFileInfo&) = delete;

  // ---- paths and names
  std::string filePathName() const override { return m_filePathName; }
  void setFilePathName(const std::string& path);  // also sets fileName to the last component
  const std::string& fileName() const { return m_fileName; }
  void setFileName(const std::string& name) { m_fileName = name; }
  std::string destFilePathName() const;
  void setDestFilePathName(const std::string& path);  // also sets destFileName
  std::string destFileName() const;
  void setDestFileName(const std::string& name);

  // ---- passwords and pages
  const std::string& userPassword() const { return m_userPassword; }
  void setUserPassword(const std::string& password) override { m_userPassword = password; }
  const std::string& ownerPassword() const { return m_ownerPassword; }
  void setOwnerPassword(const std::string& password) { m_ownerPassword = password; }
  bool encrypted() const { return m_encrypted; }
  void setEncrypted(bool encrypted) { m_encrypted = encrypted; }
  int pageCount() const { return m_pageCount; }
  // Stores n (at most the most pages a document is taken to have); for n >= 1 every page 1 .. n
  // without per-page entries gets rotation 0, no areas and the auto-detect flag 1. Entries of pages
  // beyond a smaller n are kept. When memory runs out the count is lowered to the lists' size.
  void setPageCount(int n) override;

  // "All" when the selection is "All" in any case, otherwise "Part".
  std::string convertPages() const;
  std::string convertRealPages() const;
  void setConvertPages(const std::string& selection);
  // Appends the selected pages (ExpandPageRange with pageCount).
  void getConvertPagesIndex(std::vector<int>& pages) const;

  // ---- list position, output kind and options
  unsigned int index() const { return m_index; }
  void setIndex(unsigned int index) { m_index = index; }
  int destType() const { return m_destType; }
  // A different code makes the record waiting again (state 2, its text rebuilt).
  void setDestType(int code);
  int wordOption() const { return m_wordOption; }
  std::optional<std::string> getOutputFormat(int code) const { return GetOutputFormat(code); }

  ExcelConvertOption excelOption() const;
  void setExcelOption(const ExcelConvertOption& option);
  ImageConvertOption imageOption() const;
  void setImageOption(const ImageConvertOption& option);
  const NumbersOption& numbersOption() const { return m_numbersOption; }
  void setNumbersOption(const NumbersOption& option) { m_numbersOption = option; }
  const EPUBConvertOption& epubOption() const { return m_epubOption; }
  void setEpubOption(const EPUBConvertOption& option) { m_epubOption = option; }
  bool pagesUseTextbox() const { return m_pagesUseTextbox; }
  void setPagesUseTextbox(bool b) { m_pagesUseTextbox = b; }

  // ---- texts of the tool screens
  const std::string& fileSize() const { return m_fileSize; }
  void setFileSize(const std::string& s) { m_fileSize = s; }
  const std::string& compressedSize() const { return m_compressedSize; }
  void setCompressedSize(const std::string& s) { m_compressedSize = s; }
  const std::string& reduction() const { return m_reduction; }
  void setReduction(const std::string& s) { m_reduction = s; }
  const std::string& imageType() const { return m_imageType; }
  void setImageType(const std::string& s) { m_imageType = s; }

  // ---- state
  int stateIndex() const;
  // Stores the code and rebuilds the state text: 1 the output kind's extension, 2 "IDS_WAITING",
  // 3 and 4 "IDS_SKIPPED", 5 "IDS_CONVERTING", 6 the output's name, 7 "IDS_FAILED" (looked up in
  // the string table); empty for any other code. A code other than 7 clears the failure reason, a
  // code other than 6 the note.
  void setStateIndex(int code);
  std::string state() const;
  void setState(const std::string& text);
  // Shows `text` in place of the state's text while the state is still `code` (looked at and set
  // under the record's lock: a state the job gives the record meanwhile is never overwritten). The
  // code stays. False when the state was another.
  bool replaceStateText(int code, const std::string& text);
  // Why the last job failed or skipped the file (empty otherwise); for logs and tool output.
  std::string failReason() const;
  void setFailReason(const std::string& reason);
  // What a job that ended the file done left out of it or found in an unusual way, and why (a kid
  // of the page tree that is no page); empty otherwise. Set after the done state.
  std::string note() const;
  void setNote(const std::string& note);

  // ---- preview rotation (1-based pages; other pages read 0 and ignore writes)
  void setPageImageRotation(int page, int degrees);
  int pageImageRotation(int page) const;

  // ---- areas of the pages (1-based pages)
  // A new table area (page -1, type 1, no lines, no table) for the caller to fill and addGrid.
  nsPDFData::CGrid* allocGrid();
  // Appends the area to the list of its m_pageNum and takes it over; a table area turns the page's
  // automatic detection off, for that area's sake. False (the caller keeps the area) for a null
  // area or a page the record does not have.
  bool addGrid(nsPDFData::CGrid* area);
  // Removes every occurrence of the area from its page's list and destroys it; an area the record
  // does not hold is left alone. A page whose automatic detection was off only for the areas put on
  // it (drawn, copied or loaded from an area file) detects again once it has no table area left;
  // true when this deletion did that. A page whose detection a command turned off (detection on
  // the page, a copied layout without tables) stays off.
  bool deleteGrid(nsPDFData::CGrid* area);
  // Destroys every area of the page, or of every page when page < 1, turning detection back on as
  // deleteGrid does. Returns how many pages it turned back on.
  int clearGrid(int page);
  // The areas of the page in the order they were added. Add and remove areas only through the
  // operations here. A page the record does not have gives an empty list.
  std::list<nsPDFData::CGrid*>& getGrids(int page);
  // The page's auto-detect flag (1 for a page the record does not have).
  bool autoDetectTable(int page) const;
  bool enableAutoDetect() const { return m_bEnableAutoDetect; }
  void setEnableAutoDetect(bool b) { m_bEnableAutoDetect = b; }

  // Editing one area, forwarded to the grid operations of the reader (reader/MuInterface.h). None
  // of the line and cell edits rebuilds the area's table: call rebuildTable after them.
  void AddGridLine(nsPDFData::CGrid* area, const nsPDFData::CLayout& rect);
  int GetHorilizeRowPos(nsPDFData::CGrid* area, const nsPDFData::CPoint& point);
  int GetVerticalColPos(nsPDFData::CGrid* area, const nsPDFData::CPoint& point);
  void RemoveRow(nsPDFData::CGrid* area, int index);
  void RemoveColumn(nsPDFData::CGrid* area, int index);
  void DeleteGridLine(nsPDFData::CGrid* area, nsPDFData::CLineObject* line);
  void MoveHorilizeLine(nsPDFData::CGrid* area, int index, float y);
  void MoveVerticalLine(nsPDFData::CGrid* area, int index, float x);
  void GetSelectedCells(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection);
  void MergeSelectedCells(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection);
  void MergeSelectedRows(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection);
  void SplitSelectedCells(nsPDFData::CGrid* area, nsPDFData::CSelectedCellInfo* selection);
  // Rebuilds the area's table from its current lines.
  void rebuildTable(nsPDFData::CGrid* area);

  // Finds the tables of the page with the record's own reader (made and opened on first use with
  // `measure`, GetWidthOfString when null) and makes them the page's table areas in place of its
  // old ones; image areas stay. The page's flag becomes 0 even when nothing was found or the page
  // could not be read (the page is then left without table areas).
  void detectTable(int page, GetWidthFunc measure, bool baseOnData, bool minimunDivide);
  // Rebuilds one table area's lines and table from what its page holds inside it (plainly, by the
  // data, or by the minimal division). The area stays as it was when its page cannot be read.
  void detectTableArea(nsPDFData::CGrid* area, bool baseOnData, bool minimunDivide);

  // The two halves of the above, for work over many pages on a worker thread. readPageTables reads
  // one page with the record's reader and touches no area, so it may run on another thread while
  // the areas are drawn, as long as nothing else uses the record's reader meanwhile (and the
  // record lives). With `detect` the reading holds the tables found on the page. The results are
  // then filed on the thread that owns the areas: fileDetectedTables does what detectTable does
  // to the page's areas and flag; analyseTableAreas rebuilds every table area of the page from the
  // reading (image areas and the flag stay; nothing when the page could not be read).
  CPageTables readPageTables(int page, GetWidthFunc measure, bool detect);
  void fileDetectedTables(CPageTables& reading);
  void analyseTableAreas(const CPageTables& reading, bool baseOnData, bool minimunDivide);
  // Adds a row line `offset` below the top of every table area of every page that is at least
  // offset + 3.5 high and has no row line within 3.5 of that place, and rebuilds its table. The
  // page argument is not used.
  void addRowToAll(float offset, int page);
  // The same for a column line `offset` right of the left edge.
  void addColumnToAll(float offset, int page);
  // Gives every other page copies of this page's table areas in place of its own (image areas
  // stay) and sets their flags to 0. The page itself is unchanged.
  void copyLayout(int page);

  // ---- area files (AreaFile.cpp)
  // The areas of the page, or of every page when page < 1, as an area file document.
  std::unique_ptr<pugi::xml_document> SaveArea(int page) const;
  // Replaces the areas of the page (every page when page is -1) by those of an area file document
  // (see AreaFile.h). Only a page that receives at least one area changes: it loses its old areas
  // and its auto-detect flag; every other page keeps both. False, changing nothing, when the
  // document is not an area file. `replacedPages`, when given, receives how many pages changed.
  bool LoadArea(int page, const pugi::xml_document& document, int* replacedPages = nullptr);
  // Files areas built by BuildAreaFileAreas (AreaFile.h) as LoadArea does; pages beyond this file's
  // are passed over. Returns how many pages changed.
  int FileAreas(CAreaFileAreas&& areas);

  // ---- fields
 private:
  std::string m_filePathName;
  std::string m_fileName;
  std::string m_destFilePathName;  // guarded
  std::string m_destFileName;      // guarded
  std::string m_userPassword;
  std::string m_ownerPassword;
  int m_pageCount = 0;
  std::string m_convertPages = "All";  // guarded
  std::string m_fileSize;
  std::string m_compressedSize = "N/A";
  std::string m_reduction = "0%";
  std::string m_imageType;
  unsigned int m_index = 0;
  int m_stateIndex = kStateWaiting;  // guarded
  std::string m_state;               // guarded
  std::string m_failReason;          // guarded
  std::string m_note;                // guarded
  bool m_encrypted = false;
  int m_destType = 1;
  int m_wordOption = 1;
  NumbersOption m_numbersOption;
  EPUBConvertOption m_epubOption;
  std::vector<int> m_vecPageImageRotation;
  bool m_pagesUseTextbox = true;
  ExcelConvertOption m_excelOption;  // guarded
  ImageConvertOption m_imageOption;  // guarded
  mutable std::mutex m_mutex;

  std::vector<std::list<nsPDFData::CGrid*>> m_vecGrids;  // entry page - 1; owns its areas
  // Per page (entry page - 1): whether the conversion detects the page's tables by itself, and if
  // not, why.
  enum AutoDetect : signed char { kAutoDetectOff = 0, kAutoDetectOn = 1, kAutoDetectOffForAreas = 2 };
  std::vector<signed char> m_vecAutoDetectTable;
  bool m_bEnableAutoDetect = true;
  std::list<nsPDFData::CGrid*> m_noGrids;  // handed out for pages the record does not have
  std::unique_ptr<CMuInterface> m_pMuInterface;  // the record's own reader, made on first use

  CMuInterface* reader(GetWidthFunc measure);

  // Pages 1 .. areaPages() have area lists and flags: the page count, or fewer lists.
  int areaPages() const;
  // Sets the page's flag (no effect for a page the record does not have).
  void setAutoDetectTable(int page, AutoDetect value);
  // After areas left the page: detection back on when it was off only for areas and no table area
  // is left. True when it was turned back on.
  bool resumeAutoDetectWithoutAreas(int page);
  // Destroys and removes the areas of the page for which `which` is true.
  template <class Pred>
  void removeGrids(int page, Pred which);
  static std::string StateText(int code, const std::optional<std::string>& format, const std::string& destName);
};
