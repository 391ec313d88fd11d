/*
 * Keeps the record of one file in a tool's list: it parses page selections, builds the state text
 * and owns the table and image areas of the pages. setPageCount sizes three parallel lists indexed
 * by page - 1, so it has to run before areas, flags or rotations can be stored. Tables come from a
 * reader made on first use: readPageTables returns a CPageTables, which fileDetectedTables or
 * analyseTableAreas then applies to the areas. Methods that use the fields shared with a worker
 * lock m_mutex themselves, so they must not be called while it is held.
 */
#include "job/PDFFileInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>

#include "Common/TextHelper.h"
#include "fonts/TextMeasure.h"
#include "shell/Settings.h"
#include "shell/StringTable.h"
#include "reader/MuInterface.h"
#include "reader/MuLimits.h"

using nsPDFData::CGrid;
using nsPDFData::CLineObject;

namespace {

// Small enough that a parsed number fits an int and that one more decimal digit cannot overflow
// the long long in ParsePageNumber.
constexpr int kMaxPageNumber = 999'999'999;
constexpr float kLineTolerance = 3.5f;  // room kept around existing lines by addRowToAll/addColumnToAll
constexpr float kAddedLineThickness = 1.0f;

// Only '/' separates components. A path that ends in '/' gives an empty name, and a path without
// one is returned whole.
std::string LastComponent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAllSelection(const std::string& text) {
  if (text.size() != 3) return false;
  // Folds ASCII letters by hand, so the result does not depend on the locale.
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return up(text[0]) == 'A' && up(text[1]) == 'L' && up(text[2]) == 'L';
}

// The leading decimal number of the text (blanks skipped), 0 when there is none.
double LeadingNumber(const std::string& text) {
  // from_chars does not skip leading blanks itself, so without this loop " 12" would read as 0.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  double value = 0;
  const char* begin = text.data() + i;
  const char* end = text.data() + text.size();
  // Parsing stops at the first character that is not part of the number, so "1.5 M" gives 1.5. The
  // decimal point is '.' in every locale.
  if (std::from_chars(begin, end, value, std::chars_format::fixed).ec != std::errc()) return 0;
  // from_chars also accepts "inf" and "nan"; a NaN would break the ordering in StringFileSizeSort.
  return std::isfinite(value) ? value : 0;
}

}  // namespace

// ---- option records ------------------------------------------------------------------------------

NumbersConvertOption MakeNumbersConvertOption(const NumbersOption& option) {
  NumbersConvertOption o;
  o.m_bIsConvertTable = true;
  // The option values are not in order of amount: 0 gives neither text nor pictures, 2 gives text
  // without pictures, 1 gives both.
  o.m_bIsConvertText = option.tableOption != 0;
  o.m_bIsConvertGrapAndImage = option.tableOption == 1;
  o.m_bIsConvertOnePageInOneSheet = option.bOnePageOneSheet;
  o.m_bIsFormatTxtToNumber = option.bConvertCellToNumber;
  o.m_bIsFormatTabelCellSpaces = option.bConvertCellToNumber;
  return o;
}

std::optional<std::string> GetOutputFormat(int destType) {
  switch (destType) {
    case 1: return std::string(".docx");
    case 2: return std::string(".pptx");
    case 3: return std::string(".xlsx");
    case 6: return std::string(".epub");
    case 8: return std::string();
    case 10: return std::string(".doc");
    case 11: return std::string(".pages");
    case 12: return std::string(".numbers");
    case 13: return std::string(".key");
    default: return std::nullopt;
  }
}

// ---- page selections -----------------------------------------------------------------------------

int ParsePageNumber(const std::string& text, size_t from, size_t to) {
  // Clamping the end lets a caller pass any large value, npos included, for "to the end of the
  // text".
  to = std::min(to, text.size());
  long long value = 0;
  for (size_t i = from; i < to; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    // Checked after every digit, so value is at most 9,999,999,999 here however long the text is.
    if (value > kMaxPageNumber) return -1;
  }
  return static_cast<int>(value);
}

namespace {

// Splits a selection into its items; each item into its numbers (one, or two for a range). False
// for an item with more than one '-'.
struct PageItem {
  // After ParseItem these hold -1 for an unreadable number and 0 for an empty one. Both fall below
  // page 1, so the callers' range check rejects them without a separate error path.
  int first = 0;
  int last = 0;
  bool range = false;
};

// A true result says only that the item has at most one '-'; the numbers may still be unusable.
// "2-5" gives 2 and 5, while "-5" gives 0 and 5 because the stretch before the dash is empty.
bool ParseItem(const std::string& text, size_t from, size_t to, PageItem& item) {
  size_t dash = std::string::npos;
  for (size_t i = from; i < to; ++i) {
    if (text[i] != '-') continue;
    if (dash != std::string::npos) return false;
    dash = i;
  }
  if (dash == std::string::npos) {
    item.first = item.last = ParsePageNumber(text, from, to);
    item.range = false;
  } else {
    item.first = ParsePageNumber(text, from, dash);
    item.last = ParsePageNumber(text, dash + 1, to);
    item.range = true;
  }
  return true;
}

// Calls visit with the bounds of each stretch between commas until it returns false. Empty
// stretches are visited too: "1,,3" gives [0,1), [2,2) and [3,4), and an empty text gives one
// empty item.
template <class Visit>
void ForEachItem(const std::string& text, Visit visit) {
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    if (!visit(start, end)) return;
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}

}  // namespace

bool IsValidPageRange(const std::string& text, int pageCount) {
  if (text.empty() || IsAllSelection(text)) return true;
  bool valid = true;
  ForEachItem(text, [&](size_t from, size_t to) {
    PageItem item;
    // The assignment does two jobs: it records the failure for the outer return and its value,
    // false, ends the walk.
    if (!ParseItem(text, from, to, item)) return valid = false;
    auto inRange = [&](int v) { return v >= 1 && v <= pageCount; };
    if (!inRange(item.first) || !inRange(item.last)) return valid = false;
    return true;
  });
  return valid;
}

// Adds to whatever pages already holds. With 5 pages, "2-4,9,3-1" appends 2, 3, 4 and 1: 9 is out
// of range and the backward range gives its last number.
void ExpandPageRange(const std::string& text, int pageCount, std::vector<int>& pages) {
  if (text.empty() || IsAllSelection(text)) {
    for (int p = 1; p <= pageCount; ++p) pages.push_back(p);
    return;
  }
  ForEachItem(text, [&](size_t from, size_t to) {
    PageItem item;
    // Returning true here means "go on with the next item", unlike in IsValidPageRange, where a
    // bad item ends the walk.
    if (!ParseItem(text, from, to, item)) return true;
    auto inRange = [&](int v) { return v >= 1 && v <= pageCount; };
    // Both ends are checked before the loop below, which therefore runs at most pageCount times
    // for an item.
    if (!inRange(item.first) || !inRange(item.last)) return true;
    if (item.first <= item.last) {
      for (int p = item.first; p <= item.last; ++p) pages.push_back(p);
    } else {
      pages.push_back(item.last);
    }
    return true;
  });
}

// The unit decides before the number, so "900 KB" orders before "1.5 MB". With equal units the
// values are compared as numbers: "12.5 MB" orders after "2 MB", which a text comparison would
// reverse.
int StringFileSizeSort(const std::string& self, const std::string& other) {
  if (self == other) return 0;
  auto endsWith = [](const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
  };
  if (endsWith(self, "MB") && endsWith(other, "KB")) return 1;
  if (endsWith(self, "KB") && endsWith(other, "MB")) return -1;
  // Cuts off the blank and the two unit letters. Texts of three characters or fewer count as 0,
  // which also keeps the length from wrapping below zero.
  auto number = [](const std::string& s) { return s.size() > 3 ? LeadingNumber(s.substr(0, s.size() - 3)) : 0.0; };
  const double a = number(self), b = number(other);
  return a > b ? 1 : (a < b ? -1 : 0);
}

// ---- the record ----------------------------------------------------------------------------------

PDFFileInfo::PDFFileInfo() {
  m_excelOption.m_detectMethod = AppSettings().GetInt("Detect Method", 2) == 1 ? 1 : 2;
  // m_stateIndex already starts as waiting through its initializer, so only the matching text has
  // to be built.
  m_state = StateText(kStateWaiting, std::nullopt, std::string());
}

PDFFileInfo::~PDFFileInfo() {
  // Page 0 stands for every page that has a list, including pages beyond a count that was lowered
  // later.
  clearGrid(0);
  // getGrids hands this list out by reference for unknown pages, so it can hold areas that a
  // caller put there.
  for (CGrid* g : m_noGrids) delete g;
}

void PDFFileInfo::setFilePathName(const std::string& path) {
  m_filePathName = path;
  m_fileName = LastComponent(path);
}

std::string PDFFileInfo::destFilePathName() const {
  // The lock lasts until the returned copy is made, so the caller's string is unaffected by a
  // later change on another thread.
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_destFilePathName;
}

void PDFFileInfo::setDestFilePathName(const std::string& path) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_destFilePathName = path;
  m_destFileName = LastComponent(path);
}

std::string PDFFileInfo::destFileName() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_destFileName;
}

// The state text is not rebuilt here. A done record shows the name that was set when setStateIndex
// ran, so the name has to be set before the done state.
void PDFFileInfo::setDestFileName(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_destFileName = name;
}

void PDFFileInfo::setPageCount(int n) {
  // A count is never trusted beyond what a document can have; the per-page lists follow it.
  n = std::min(n, nsMuLimits::kMaxPages);
  m_pageCount = n;
  // A count of 0 or less is stored as it is and leaves the lists alone; areaPages then reports no
  // pages.
  if (n < 1) return;
  const size_t count = static_cast<size_t>(n);
  try {
    // The lists only grow, so existing rotations, areas and flags survive a smaller count. Growing
    // m_vecGrids may move its entries: a reference obtained from getGrids must not be used across
    // this call.
    if (m_vecPageImageRotation.size() < count) m_vecPageImageRotation.resize(count, 0);
    if (m_vecGrids.size() < count) m_vecGrids.resize(count);
    if (m_vecAutoDetectTable.size() < count) m_vecAutoDetectTable.resize(count, kAutoDetectOn);
  } catch (const std::bad_alloc&) {
    // The file fails alone: it keeps the pages its lists could take.
    m_pageCount = static_cast<int>(std::min({m_vecPageImageRotation.size(), m_vecGrids.size(),
                                             m_vecAutoDetectTable.size(), count}));
  }
}

std::string PDFFileInfo::convertPages() const { return IsAllSelection(convertRealPages()) ? "All" : "Part"; }

std::string PDFFileInfo::convertRealPages() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_convertPages;
}

void PDFFileInfo::setConvertPages(const std::string& selection) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_convertPages = selection;
}

void PDFFileInfo::getConvertPagesIndex(std::vector<int>& pages) const {
  // convertRealPages returns a copy, so the expansion runs without the lock and works on one whole
  // selection even if the screen replaces it meanwhile.
  ExpandPageRange(convertRealPages(), m_pageCount, pages);
}

void PDFFileInfo::setDestType(int code) {
  // Setting the same kind again must not throw away a done or failed state.
  if (code == m_destType) return;
  // Has to come before setStateIndex, which derives the output format from m_destType.
  m_destType = code;
  setStateIndex(kStateWaiting);
}

ExcelConvertOption PDFFileInfo::excelOption() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_excelOption;
}

void PDFFileInfo::setExcelOption(const ExcelConvertOption& option) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_excelOption = option;
}

ImageConvertOption PDFFileInfo::imageOption() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_imageOption;
}

void PDFFileInfo::setImageOption(const ImageConvertOption& option) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_imageOption = option;
}

// Static and fed through its arguments because setStateIndex calls it with the lock held; calling
// the locking getters from here would lock the same non-recursive mutex twice.
std::string PDFFileInfo::StateText(int code, const std::optional<std::string>& format, const std::string& destName) {
  switch (code) {
    case kStateOutputKind: return format.value_or(std::string());
    case kStateWaiting: return LoadString("IDS_WAITING");
    case kStateSkipped:
    case kStateSkipped2: return LoadString("IDS_SKIPPED");
    case kStateConverting: return LoadString("IDS_CONVERTING");
    case kStateDone: return destName;
    case kStateFailed: return LoadString("IDS_FAILED");
    default: return std::string();
  }
}

int PDFFileInfo::stateIndex() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_stateIndex;
}

void PDFFileInfo::setStateIndex(int code) {
  const std::optional<std::string> format = GetOutputFormat(m_destType);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_stateIndex = code;
  m_state = StateText(code, format, m_destFileName);
  // Entering the skipped state clears the reason as well, so a reason for a skipped file has to be
  // set after the state. For a failed file either order works.
  if (code != kStateFailed) m_failReason.clear();
  if (code != kStateDone) m_note.clear();
}

std::string PDFFileInfo::state() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state;
}

// Changes the text alone; the code stays, and the next setStateIndex replaces the text again.
void PDFFileInfo::setState(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_state = text;
}

bool PDFFileInfo::replaceStateText(int code, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Test and write share one lock, so a worker cannot change the state between them.
  if (m_stateIndex != code) return false;
  m_state = text;
  return true;
}

std::string PDFFileInfo::failReason() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_failReason;
}

void PDFFileInfo::setFailReason(const std::string& reason) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_failReason = reason;
}

std::string PDFFileInfo::note() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_note;
}

void PDFFileInfo::setNote(const std::string& note) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_note = note;
}

void PDFFileInfo::setPageImageRotation(int page, int degrees) {
  // Tested against the list rather than m_pageCount, so pages beyond a lowered count keep their
  // rotation and can still be changed.
  if (page >= 1 && static_cast<size_t>(page) <= m_vecPageImageRotation.size())
    m_vecPageImageRotation[static_cast<size_t>(page) - 1] = degrees;
}

int PDFFileInfo::pageImageRotation(int page) const {
  if (page >= 1 && static_cast<size_t>(page) <= m_vecPageImageRotation.size())
    return m_vecPageImageRotation[static_cast<size_t>(page) - 1];
  return 0;
}

// ---- areas ---------------------------------------------------------------------------------------

CGrid* PDFFileInfo::allocGrid() { return CMuInterface::AllocGrid(); }

// The area's own m_pageNum selects the list, so it has to be set first and must not change while
// the record holds the area. Add an area only once, because removeGrids frees what each list entry
// points to.
bool PDFFileInfo::addGrid(CGrid* area) {
  if (!area || area->m_pageNum < 1 || static_cast<size_t>(area->m_pageNum) > m_vecGrids.size()) return false;
  m_vecGrids[static_cast<size_t>(area->m_pageNum) - 1].push_back(area);
  // A page that had stopped detecting for another reason keeps that reason.
  if (area->m_gridType == 1 && autoDetectTable(area->m_pageNum))
    setAutoDetectTable(area->m_pageNum, kAutoDetectOffForAreas);
  return true;
}

// False does not mean that nothing was deleted: it is also the result when the area was destroyed
// but the page's detection did not turn back on.
bool PDFFileInfo::deleteGrid(CGrid* area) {
  if (!area || area->m_pageNum < 1 || static_cast<size_t>(area->m_pageNum) > m_vecGrids.size()) return false;
  // Copied because the area is already destroyed when the page is needed again in the last line.
  const int page = area->m_pageNum;
  std::list<CGrid*>& grids = m_vecGrids[static_cast<size_t>(page) - 1];
  const size_t before = grids.size();
  grids.remove(area);
  // An unchanged size means the area was not in the list. It is then not this record's to destroy.
  if (grids.size() == before) return false;
  CMuInterface::DeleteGrid(area);
  return resumeAutoDetectWithoutAreas(page);
}

bool PDFFileInfo::resumeAutoDetectWithoutAreas(int page) {
  if (page < 1 || static_cast<size_t>(page) > m_vecAutoDetectTable.size() ||
      m_vecAutoDetectTable[static_cast<size_t>(page) - 1] != kAutoDetectOffForAreas)
    return false;
  // Image areas do not count: a page left with one image area and no table area detects again.
  for (const CGrid* g : getGrids(page))
    if (g && g->m_gridType == 1) return false;
  setAutoDetectTable(page, kAutoDetectOn);
  return true;
}

// Leaves the auto-detect flag alone; each caller decides what removing the areas means for it.
template <class Pred>
void PDFFileInfo::removeGrids(int page, Pred which) {
  if (page < 1 || static_cast<size_t>(page) > m_vecGrids.size()) return;
  std::list<CGrid*>& grids = m_vecGrids[static_cast<size_t>(page) - 1];
  for (auto it = grids.begin(); it != grids.end();) {
    if (which(*it)) {
      CMuInterface::DeleteGrid(*it);
      // erase returns the next entry, which keeps the loop valid while entries disappear.
      it = grids.erase(it);
    } else {
      ++it;
    }
  }
}

int PDFFileInfo::clearGrid(int page) {
  auto all = [](const CGrid*) { return true; };
  const int first = page >= 1 ? page : 1;
  // Uses the number of lists, not m_pageCount, so that areas on pages beyond a lowered count are
  // destroyed too.
  const int last = page >= 1 ? page : static_cast<int>(m_vecGrids.size());
  int resumed = 0;
  for (int p = first; p <= last; ++p) {
    removeGrids(p, all);
    // Has to follow the removal, because it looks for table areas that are still in the list.
    if (resumeAutoDetectWithoutAreas(p)) ++resumed;
  }
  return resumed;
}

std::list<CGrid*>& PDFFileInfo::getGrids(int page) {
  if (page >= 1 && static_cast<size_t>(page) <= m_vecGrids.size()) return m_vecGrids[static_cast<size_t>(page) - 1];
  return m_noGrids;
}

// Both off values read as false here; the difference between them matters only to
// resumeAutoDetectWithoutAreas.
bool PDFFileInfo::autoDetectTable(int page) const {
  if (page >= 1 && static_cast<size_t>(page) <= m_vecAutoDetectTable.size())
    return m_vecAutoDetectTable[static_cast<size_t>(page) - 1] == kAutoDetectOn;
  return true;
}

void PDFFileInfo::setAutoDetectTable(int page, AutoDetect value) {
  if (page >= 1 && static_cast<size_t>(page) <= m_vecAutoDetectTable.size())
    m_vecAutoDetectTable[static_cast<size_t>(page) - 1] = value;
}

void PDFFileInfo::AddGridLine(CGrid* area, const nsPDFData::CLayout& r) {
  CMuInterface::AddGridLine(area, r.pos.x, r.pos.y, r.siz.sx, r.siz.sy);
}
int PDFFileInfo::GetHorilizeRowPos(CGrid* area, const nsPDFData::CPoint& p) {
  return CMuInterface::GetHorilizeRowPos(area, p.x, p.y);
}
int PDFFileInfo::GetVerticalColPos(CGrid* area, const nsPDFData::CPoint& p) {
  return CMuInterface::GetVerticalColPos(area, p.x, p.y);
}
void PDFFileInfo::RemoveRow(CGrid* area, int index) { CMuInterface::RemoveRow(area, index); }
void PDFFileInfo::RemoveColumn(CGrid* area, int index) { CMuInterface::RemoveColumn(area, index); }
void PDFFileInfo::DeleteGridLine(CGrid* area, CLineObject* line) { CMuInterface::DeleteGridLine(area, line); }
void PDFFileInfo::MoveHorilizeLine(CGrid* area, int index, float y) { CMuInterface::MoveHorilizeLine(area, index, y); }
void PDFFileInfo::MoveVerticalLine(CGrid* area, int index, float x) { CMuInterface::MoveVerticalLine(area, index, x); }
void PDFFileInfo::GetSelectedCells(CGrid* area, nsPDFData::CSelectedCellInfo* s) {
  CMuInterface::GetSelectedCells(area, s);
}
void PDFFileInfo::MergeSelectedCells(CGrid* area, nsPDFData::CSelectedCellInfo* s) {
  CMuInterface::MergeSelectedCells(area, s);
}
void PDFFileInfo::MergeSelectedRows(CGrid* area, nsPDFData::CSelectedCellInfo* s) {
  CMuInterface::MergeSelectedRows(area, s);
}
void PDFFileInfo::SplitSelectedCells(CGrid* area, nsPDFData::CSelectedCellInfo* s) {
  CMuInterface::SplitSelectedCells(area, s);
}
void PDFFileInfo::rebuildTable(CGrid* area) { CMuInterface::RebuildTable(area); }

// The path, passwords and measure function take effect only on the call that makes the reader;
// later calls return the same one and ignore measure. Paths and passwords must therefore be set
// before the first table reading.
CMuInterface* PDFFileInfo::reader(GetWidthFunc measure) {
  if (!m_pMuInterface) {
    m_pMuInterface = std::make_unique<CMuInterface>();
    m_pMuInterface->SetGetWidthOfString(measure ? measure : GetWidthOfString);
    std::wstring path;
    LocaleMbsToWString(m_filePathName, path);
    // A document that does not open gives no page to analyse; the callers handle that.
    m_pMuInterface->Open(path, m_userPassword, m_ownerPassword);
  }
  return m_pMuInterface.get();
}

// ---- one page read for the table editor ----------------------------------------------------------

CPageTables::CPageTables(CPageTables&& other) noexcept : m_page(other.m_page), m_content(other.m_content) {
  // The source must let go of the page, or both destructors would free it and its tables.
  other.m_content = nullptr;
}

CPageTables& CPageTables::operator=(CPageTables&& other) noexcept {
  if (this != &other) {
    // Frees the old page before taking the new one. The self-assignment test above is needed
    // because release would otherwise destroy the very page being taken.
    release();
    m_page = other.m_page;
    m_content = other.m_content;
    other.m_content = nullptr;
  }
  return *this;
}

CPageTables::~CPageTables() { release(); }

// Tables that were not handed over are destroyed first, since the list of them is part of the page
// deleted afterwards.
void CPageTables::release() {
  if (!m_content) return;
  // The page does not own the tables found on it.
  for (CGrid* g : takeTables()) CMuInterface::DeleteGrid(g);
  delete m_content;
  m_content = nullptr;
}

std::vector<CGrid*> CPageTables::takeTables() {
  std::vector<CGrid*> tables;
  // The swap leaves the page's own list empty, so release does not destroy tables that the caller
  // now owns, and a second call returns nothing.
  if (m_content) tables.swap(m_content->m_vecTableGrids);
  return tables;
}

CPageTables PDFFileInfo::readPageTables(int page, GetWidthFunc measure, bool detect) {
  // The page limit comes from m_pageCount and the area lists, so setPageCount must not run while
  // another thread is reading here.
  if (page < 1 || page > areaPages()) return CPageTables(page, nullptr);
  CMuInterface* r = reader(measure);
  // The detecting call leaves the tables it finds on the page; the other prepares the page so that
  // DetectTableArea can be run on given areas.
  return CPageTables(page, detect ? r->DetectTable(page, false, false) : r->AnalyzeTablePage(page));
}

void PDFFileInfo::fileDetectedTables(CPageTables& reading) {
  const int page = reading.page();
  if (page < 1 || page > areaPages()) return;
  // Runs for an empty reading too, which leaves the page without table areas. A reading can be
  // filed only once: takeTables empties it, so a second filing would remove the tables just added.
  removeGrids(page, [](const CGrid* g) { return g->m_gridType == 1; });
  std::list<CGrid*>& grids = m_vecGrids[static_cast<size_t>(page) - 1];
  for (CGrid* g : reading.takeTables()) {
    if (!g) continue;
    // deleteGrid finds the list through this number, so it has to match the list the area is put
    // in.
    g->m_pageNum = page;
    grids.push_back(g);
  }
  // The user asked for the page's tables: what was found (or that nothing was) is what it keeps.
  setAutoDetectTable(page, kAutoDetectOff);
}

void PDFFileInfo::analyseTableAreas(const CPageTables& reading, bool baseOnData, bool minimunDivide) {
  const int page = reading.page();
  // One reading of the page serves all its table areas, so the page is not analysed again for each
  // of them.
  if (!reading.content() || page < 1 || page > areaPages()) return;
  for (CGrid* g : m_vecGrids[static_cast<size_t>(page) - 1])
    if (g && g->m_gridType == 1) CMuInterface::DetectTableArea(reading.content(), g, baseOnData, minimunDivide);
}

void PDFFileInfo::detectTable(int page, GetWidthFunc measure, bool baseOnData, bool minimunDivide) {
  // The editor's detection finds the same tables whatever the division flags.
  (void)baseOnData;
  (void)minimunDivide;
  if (page < 1 || page > areaPages()) return;
  CPageTables reading = readPageTables(page, measure, true);
  fileDetectedTables(reading);
}

void PDFFileInfo::detectTableArea(CGrid* area, bool baseOnData, bool minimunDivide) {
  if (!area) return;
  // Passing null selects the default measure only if the reader does not exist yet. Wrapping the
  // result in a CPageTables frees the page on return.
  const CPageTables reading(area->m_pageNum, reader(nullptr)->AnalyzeTablePage(area->m_pageNum));
  if (reading.content()) CMuInterface::DetectTableArea(reading.content(), area, baseOnData, minimunDivide);
}

namespace {

// Adds a line at `offset` from the area's top (rows) or left edge (columns) when the area is large
// enough and no line of that direction lies within the tolerance; rebuilds the table then.
void AddLineToArea(CGrid* area, float offset, bool rows) {
  const nsPDFData::CLayout& r = area->m_layout;
  const float extent = rows ? r.siz.sy : r.siz.sx;
  // With an area 50 high, an offset of 20 passes because 23.5 fits, while 47 would need 50.5 and
  // adds nothing. This keeps a new line off the far edge.
  if (extent < offset + kLineTolerance) return;
  // Turns the offset into the coordinates that the existing lines' boxes use, so the two can be
  // compared directly.
  const float at = (rows ? r.pos.y : r.pos.x) + offset;
  for (const CLineObject* l : rows ? area->m_lstHoriLines : area->m_lstVertLines) {
    const nsPDFData::CLayout& b = l->m_tableLine.m_layout;
    const float start = rows ? b.pos.y : b.pos.x;
    const float size = rows ? b.siz.sy : b.siz.sx;
    // The tolerance extends the line's box on both sides. With the area's top at 100 and offset
    // 20, the new line is at 120; an existing line at 117 with thickness 1 covers 113.5 to 121.5
    // and blocks it, while one at 110 ends at 114.5 and does not.
    if (start - kLineTolerance <= at && at <= start + size + kLineTolerance) return;
  }
  // A row line spans the full width of the area and a column line its full height.
  if (rows)
    CMuInterface::AddGridLine(area, r.pos.x, at, r.siz.sx, kAddedLineThickness);
  else
    CMuInterface::AddGridLine(area, at, r.pos.y, kAddedLineThickness, r.siz.sy);
  // Reached only when a line was added, so areas that were skipped keep their current table.
  CMuInterface::RebuildTable(area);
}

}  // namespace

int PDFFileInfo::areaPages() const {
  // Lists can outnumber the pages after the count was lowered: with 20 lists and a count of 12 the
  // result is 12.
  return m_pageCount < 1 ? 0 : std::min(m_pageCount, static_cast<int>(m_vecGrids.size()));
}

// The offset is measured from each area's own top, so the new lines can lie at different heights
// on different pages.
void PDFFileInfo::addRowToAll(float offset, int) {
  for (int p = 1; p <= areaPages(); ++p)
    for (CGrid* g : m_vecGrids[static_cast<size_t>(p) - 1])
      if (g->m_gridType == 1) AddLineToArea(g, offset, true);
}

void PDFFileInfo::addColumnToAll(float offset, int) {
  for (int p = 1; p <= areaPages(); ++p)
    for (CGrid* g : m_vecGrids[static_cast<size_t>(p) - 1])
      if (g->m_gridType == 1) AddLineToArea(g, offset, false);
}

void PDFFileInfo::copyLayout(int page) {
  const int pages = areaPages();
  if (page < 1 || page > pages) return;
  bool tables = false;
  for (const CGrid* g : m_vecGrids[static_cast<size_t>(page) - 1]) tables = tables || g->m_gridType == 1;
  for (int q = 1; q <= pages; ++q) {
    // The source page must be skipped: removing its table areas would destroy what is being
    // copied.
    if (q == page) continue;
    // Copied areas stand for areas drawn on the page; a layout without tables is the user's word
    // that the pages hold none.
    setAutoDetectTable(q, tables ? kAutoDetectOffForAreas : kAutoDetectOff);
    removeGrids(q, [](const CGrid* g) { return g->m_gridType == 1; });
    std::list<CGrid*>& target = m_vecGrids[static_cast<size_t>(q) - 1];
    // Each page gets copies of its own, because every list destroys its areas and a shared one
    // would be freed more than once.
    for (const CGrid* g : m_vecGrids[static_cast<size_t>(page) - 1])
      if (g->m_gridType == 1) target.push_back(CMuInterface::CopyGridToPage(g, q));
  }
}
