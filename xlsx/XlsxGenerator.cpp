/*
 * Turns document pages into tables, writes the tables as sheet parts in a temporary package folder
 * and zips that folder into an Excel workbook. Calls run StartDocument, WritePage for the pages,
 * then Finish; Discard or the destructor drops an unfinished document. Per-page mode writes sheets
 * as pages arrive, while all-in-one mode gathers tables until the last page and merges them. Both
 * modes fill the same shared string text, string count and cell format list, from which the
 * workbook-level parts are built last. Options, number formats and owned tables sit in one
 * process-wide config, so documents must be written one at a time.
 */
#include "xlsx/XlsxGenerator.h"

#include <algorithm>

#include "Common/ConvertContext.h"
#include "Common/FileHelper.h"
#include "Common/OoxmlHelper.h"
#include "Common/TextHelper.h"
#include "xlsx/TableGrouping.h"
#include "xlsx/TableSheet.h"
#include "xlsx/XlsxCommon.h"

using namespace nsPDFData;

namespace {

std::wstring At(int depth) { return L"\n" + std::wstring(static_cast<size_t>(depth), L'\t'); }

std::wstring Num(long value) { return LongToWString(value, 10); }

// "FF" and six lower-case hexadecimal digits of a colour of fractions 0..1.
std::wstring ArgbOf(double red, double green, double blue) {
  // Each channel is cut, not rounded: 0.5 gives 127.5, then 127, written as "7f".
  return L"FF" + RgbToHexWString(TruncateToInt(static_cast<float>(red * 255.0)),
                                 TruncateToInt(static_cast<float>(green * 255.0)),
                                 TruncateToInt(static_cast<float>(blue * 255.0)));
}

CColor ColorOf(const CCellFillAttr& fill) { return CColor{fill.m_dRed, fill.m_dGreen, fill.m_dBlue, fill.m_dAlpha}; }

// Indexed like m_styles and m_colors of a border; the order is also the one SpreadsheetML requires
// for the children of a border element.
const wchar_t* const kSideNames[4] = {L"left", L"right", L"top", L"bottom"};
const wchar_t* const kHorizontal[3] = {L"left", L"center", L"right"};
const wchar_t* const kVertical[3] = {L"top", L"center", L"bottom"};

// A value outside 0..2 falls back to the first name, so -1 or 3 gives "left" or "top" and the
// attribute stays valid.
const wchar_t* Pick(const wchar_t* const names[3], int value) { return names[value >= 0 && value <= 2 ? value : 0]; }

}  // namespace

// Deletes the tables, line pieces and frame copies registered here. The lists are emptied as well,
// so a repeated call deletes nothing twice. Pointers to these objects held elsewhere, such as in
// m_TableList, must not be used afterwards.
void XlsxGeneratorConfig::ReleaseObjects() {
  for (CTable* table : m_vecTables) delete table;
  m_vecTables.clear();
  for (CTextLine* piece : m_vecLinePieces) {
    piece->m_lstWords.clear();  // the words belong to the page's line
    delete piece;
  }
  m_vecLinePieces.clear();
  for (CTextLine* copy : m_vecFrameCopies) delete copy;
  m_vecFrameCopies.clear();
}

XlsxGeneratorConfig& GetXlsxGeneratorConfig() {
  // Held through a pointer, so no destructor runs at program exit and the reference stays valid
  // until the process ends.
  static XlsxGeneratorConfig* config = new XlsxGeneratorConfig();
  return *config;
}

XlsxGenerator::~XlsxGenerator() {
  // Finish and Discard both reset m_bStarted, so a document already closed is not cleaned up a
  // second time.
  if (m_bStarted) Discard();
}

bool XlsxGenerator::StartDocument(int pageCount, int fileType, ExcelConvertOption option,
                                  const std::wstring& destination, const std::wstring& resourcesFolder,
                                  const std::wstring& tempFolder, GetWidthFunc callback) {
  CConvertContext::GetInstance()->pcal = callback;
  m_pagesCount = pageCount;
  XlsxGeneratorConfig& config = GetXlsxGeneratorConfig();
  config.m_bAllInOneSheet = option.m_bAllInOneSheet ? 1 : 0;
  config.m_bOnePagePerSheet = option.m_bAllInOneSheet ? 0 : 1;
  config.m_bRetainAttr = option.m_bRetainAttr ? 1 : 0;
  config.m_nFileType = fileType;
  config.m_strDestPath = destination;
  // Objects of a document that was not finished go now.
  config.ReleaseObjects();
  // Custom codes take their ids from their position, 164 onward, so this list and the cell formats
  // that refer to those ids must be reset together.
  config.m_vecNumberFormats.clear();

  m_XlsxFilePath = destination;
  m_SiAmount = 0;
  m_CellFmtList.clear();
  m_PagesAndTablesNumList.clear();
  m_TableList.clear();
  m_CurrentDir = resourcesFolder;
  m_SharedString.clear();
  m_sharedSpool.Remove();
  m_bMergedWritten = false;
  m_nMergedSheets = 1;

  // Set before the package folder is created, so that Finish or the destructor still cleans up
  // when the creation fails.
  m_bStarted = true;
  m_bFailed = !m_packageDir.Create(tempFolder, resourcesFolder);
  m_XlsxDir = m_packageDir.m_strPackageDir;
  return !m_bFailed;
}

// Returns false without a page, before StartDocument or after an earlier failure. A failure sticks
// in m_bFailed, so later pages are refused and Finish produces no workbook.
bool XlsxGenerator::WritePage(CTextPage* page, int pageNumber) {
  if (page == nullptr || !m_bStarted || m_bFailed) return false;
  XlsxGeneratorConfig& config = GetXlsxGeneratorConfig();
  if (config.m_bAllInOneSheet != 1) {
    if (!WritePageTables(page, this, pageNumber, m_PagesAndTablesNumList, m_SharedString, m_SiAmount, m_CellFmtList))
      m_bFailed = true;
    // The page's sheet is written: its tables go, and its strings leave memory, so that memory
    // stays flat in the number of pages.
    config.ReleaseObjects();
    if (!SpoolSharedStrings()) m_bFailed = true;
    return !m_bFailed;
  }
  // A single region covers the whole page, so the page is not divided before its tables are built.
  std::vector<CPageRegion> regions(1);
  regions[0].m_layout = page->m_layout;
  BuildPageTables(page, regions, m_TableList);
  // Page numbers count from 1, and the one equal to the page count triggers the merge. Pages
  // delivered after it would not reach the sheet, so it must come last.
  if (pageNumber == m_pagesCount && !WriteMergedSheet()) m_bFailed = true;
  return !m_bFailed;
}

bool XlsxGenerator::WriteMergedSheet() {
  auto* merged = new CTable();
  // Registered in the config at once, which hands ownership to ReleaseObjects whatever happens
  // below.
  GetXlsxGeneratorConfig().m_vecTables.push_back(merged);
  MergeTables(m_TableList, *merged);
  m_bMergedWritten = true;
  // A table wider or taller than a sheet goes on in further sheets.
  const std::vector<CSheetWindow> windows = TableSheetWindows(*merged);
  // SheetCount reports this number, so it must be set before WritePackage names and links the
  // sheets.
  m_nMergedSheets = static_cast<int>(windows.size());
  bool ok = true;
  // The write stands before "&& ok", so the remaining windows are still written after one fails.
  for (size_t i = 0; i < windows.size(); ++i)
    ok = WriteTableSheet(merged, this, static_cast<int>(i + 1), m_SharedString, m_SiAmount, m_CellFmtList, &windows[i]) &&
         ok;
  return ok;
}

// Closes the document on success and on failure alike; a second call returns false because
// m_bStarted is reset.
bool XlsxGenerator::Finish() {
  if (!m_bStarted) return false;
  bool ok = !m_bFailed;
  // Every sheet that the workbook names is written, also when the last page never came.
  if (ok && GetXlsxGeneratorConfig().m_bAllInOneSheet == 1 && !m_bMergedWritten) ok = WriteMergedSheet();
  // With no sheet recorded, a sheet for page 1 is requested without a page, since a workbook needs
  // at least one sheet.
  if (ok && GetXlsxGeneratorConfig().m_bAllInOneSheet != 1 && m_PagesAndTablesNumList.empty())
    ok = WritePageTables(nullptr, this, 1, m_PagesAndTablesNumList, m_SharedString, m_SiAmount, m_CellFmtList);
  ok = ok && WritePackage();
  if (ok) {
    ok = m_packageDir.ZipAndRemove(m_XlsxFilePath);
  } else {
    m_packageDir.Remove();
  }
  // Must follow WritePackage, which still reads the spooled strings.
  m_sharedSpool.Remove();
  GetXlsxGeneratorConfig().ReleaseObjects();
  m_TableList.clear();
  m_bStarted = false;
  return ok;
}

bool XlsxGenerator::SpoolSharedStrings() {
  if (m_sharedSpool.Failed()) return false;
  // The limit is 65536 characters: a text of 40000 stays in memory and the next page's strings are
  // added to it.
  if (m_SharedString.size() < (size_t{1} << 16)) return true;  // small pieces gather first
  // The spool lies beside the package folder, so that packing the folder never takes it in.
  return m_sharedSpool.Take(m_SharedString, m_XlsxDir + L".sst");
}

// Without spooled text the part is written straight from memory. Otherwise the strings still in
// memory are appended behind the spooled ones, which keeps their order: cells refer to shared
// strings by position.
bool XlsxGenerator::WriteSharedStrings() {
  const std::wstring path = m_XlsxDir + L"/xl/sharedStrings.xml";
  if (m_sharedSpool.Failed()) return false;
  if (m_sharedSpool.Size() == 0) return WriteUtf8File(path, SharedStringsXml());
  if (!m_sharedSpool.Append(m_SharedString)) return false;
  m_SharedString.clear();
  const std::wstring whole = SharedStringsXml();  // the part with no items in it
  // Splits the empty part just before its closing tag, so the spooled items land between the
  // opening "sst" tag and "\n</sst>". The searched text must match the ending that
  // SharedStringsXml writes.
  const size_t close = whole.rfind(L"\n</sst>");
  return m_sharedSpool.WriteInto(path, whole.substr(0, close), whole.substr(close));
}

void XlsxGenerator::Discard() {
  m_sharedSpool.Remove();
  m_packageDir.Remove();
  GetXlsxGeneratorConfig().ReleaseObjects();
  m_TableList.clear();
  m_bStarted = false;
}

int XlsxGenerator::SheetCount() const {
  // Counts at least one sheet even if the merged table yielded no window.
  if (GetXlsxGeneratorConfig().m_bAllInOneSheet == 1) return std::max(1, m_nMergedSheets);
  return static_cast<int>(m_PagesAndTablesNumList.size());
}

// "Sheet1" (further sheets of a table wider or taller than a sheet "Sheet2" ...), or "Page" and the
// page number, its further sheets "Page7 (2)" ...
std::wstring XlsxGenerator::SheetName(int k) const {
  if (GetXlsxGeneratorConfig().m_bAllInOneSheet == 1) return L"Sheet" + Num(k);
  // k counts from 1 and must not exceed SheetCount(). The pair holds the page number and the
  // sheet's number within that page.
  const std::pair<int, int>& sheet = m_PagesAndTablesNumList[static_cast<size_t>(k - 1)];
  return L"Page" + Num(sheet.first) + (sheet.second > 1 ? L" (" + Num(sheet.second) + L")" : L"");
}

// Runs after all sheets are written, because names and counts come from the lists they fill.
// Names, content types and relationships use the same count, so sheet k matches "rId" k. A failed
// write does not stop the others but makes the result false.
bool XlsxGenerator::WritePackage() {
  std::vector<std::wstring> names;
  for (int k = 1; k <= SheetCount(); ++k) names.push_back(SheetName(k));
  bool ok = WriteUtf8File(m_XlsxDir + L"/[Content_Types].xml", MakeXlsxContentTypes(SheetCount(), EXlsxLayout::Indented));
  ok = WriteUtf8File(m_XlsxDir + L"/docProps/app.xml", MakeXlsxAppProperties(names, EXlsxLayout::Indented)) && ok;
  ok = WriteUtf8File(m_XlsxDir + L"/xl/_rels/workbook.xml.rels", MakeXlsxWorkbookRels(SheetCount(), EXlsxLayout::Indented)) &&
       ok;
  ok = WriteUtf8File(m_XlsxDir + L"/xl/workbook.xml", MakeXlsxWorkbook(names, EXlsxLayout::Indented)) && ok;
  ok = WriteUtf8File(m_XlsxDir + L"/xl/styles.xml", StylesXml()) && ok;
  ok = WriteSharedStrings() && ok;
  return ok;
}

// Gives each cell format the indexes of its fill and border, adding those not yet listed. The
// caller's reserved entries stay in front and take part in the search. Formats filled red, red and
// blue that match no reserved fill get 2, 2 and 3.
void XlsxGenerator::BuildStyleLists(std::vector<CCellFillAttr>& fills, std::vector<CCellBorderAttr>& borders,
                                    std::vector<std::pair<int, int>>& formats) const {
  for (const CCellFmt& format : m_CellFmtList) {
    int fill = -1;
    for (size_t i = 0; i < fills.size() && fill < 0; ++i)
      if (IsSameColor(ColorOf(fills[i]), ColorOf(format.m_fillAttr)) &&
          fills[i].m_iFillType == format.m_fillAttr.m_iFillType)
        fill = static_cast<int>(i);
    if (fill < 0) {
      fills.push_back(format.m_fillAttr);
      fill = static_cast<int>(fills.size() - 1);
    }
    int border = -1;
    for (size_t i = 0; i < borders.size() && border < 0; ++i)
      if (IsSameCellBorder(borders[i], format.m_borderAttr)) border = static_cast<int>(i);
    if (border < 0) {
      borders.push_back(format.m_borderAttr);
      border = static_cast<int>(borders.size() - 1);
    }
    // Added once per cell format, so formats[i] belongs to m_CellFmtList[i].
    formats.emplace_back(fill, border);
  }
}

std::wstring XlsxGenerator::StylesXml() const {
  // Excel reserves fill 0 for "none" and fill 1 for "gray125", so fills of cells must start at
  // index 2.
  std::vector<CCellFillAttr> fills(2);
  fills[1].m_iFillType = 1;
  std::vector<CCellBorderAttr> borders(2);
  // Border 0 is the empty one: -1 on a side is written below as an element without style or
  // colour.
  for (int& style : borders[0].m_styles) style = -1;
  std::vector<std::pair<int, int>> formats;
  BuildStyleLists(fills, borders, formats);

  // The schema fixes the order of the elements from here on: numFmts, fonts, fills, borders,
  // cellStyleXfs, cellXfs, dxfs, tableStyles.
  std::wstring xml = std::wstring(kXlsxDeclaration) + At(0) + L"<styleSheet xmlns=\"" + kXlsxMainNs + L"\">";
  const std::wstring numberFormats = MakeXlsxNumFmts(GetXlsxGeneratorConfig().m_vecNumberFormats);
  if (!numberFormats.empty()) xml += At(1) + numberFormats;
  xml += At(1) + L"<fonts count=\"1\">" + At(2) + L"<font>" + At(3) + L"<sz val=\"10\"/>" + At(3) +
         L"<name val=\"Verdana\"/>" + At(2) + L"</font>" + At(1) + L"</fonts>";

  xml += At(1) + L"<fills count=\"" + Num(static_cast<long>(fills.size())) + L"\">";
  for (const CCellFillAttr& fill : fills) {
    if (fill.m_iFillType == 2)
      xml += At(2) + L"<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" +
             ArgbOf(fill.m_dRed, fill.m_dGreen, fill.m_dBlue) + L"\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    else
      xml += At(2) + L"<fill><patternFill patternType=\"" + (fill.m_iFillType == 1 ? L"gray125" : L"none") +
             L"\"/></fill>";
  }
  xml += At(1) + L"</fills>";

  xml += At(1) + L"<borders count=\"" + Num(static_cast<long>(borders.size())) + L"\">";
  for (const CCellBorderAttr& border : borders) {
    xml += At(2) + L"<border>";
    for (int side = 0; side < 4; ++side) {
      const std::wstring name = kSideNames[side];
      if (border.m_styles[side] == -1) {
        xml += At(3) + L"<" + name + L"/>";
      } else {
        const CColor& c = border.m_colors[side];
        xml += At(3) + L"<" + name + L" style=\"thin\"><color rgb=\"" + ArgbOf(c.m_dRed, c.m_dGreen, c.m_dBlue) +
               L"\"/></" + name + L">";
      }
    }
    xml += At(2) + L"</border>";
  }
  xml += At(1) + L"</borders>";

  xml += At(1) + L"<cellStyleXfs count=\"2\">" + At(2) +
         L"<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"><alignment vertical=\"center\"/></xf>" + At(2) +
         L"<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" applyNumberFormat=\"0\" applyFill=\"0\" "
         L"applyBorder=\"0\" applyAlignment=\"0\" applyProtection=\"0\"><alignment vertical=\"top\"/>"
         L"<protection locked=\"0\"/></xf>" +
         At(1) + L"</cellStyleXfs>";

  // Two fixed formats come first, hence the 2 in the count: m_CellFmtList[i] becomes style i + 2,
  // so the first cell format is style 2. Changing the fixed ones shifts the style numbers cells
  // must use.
  xml += At(1) + L"<cellXfs count=\"" + Num(static_cast<long>(formats.size() + 2)) + L"\">";
  for (const wchar_t* border : {L"0", L"1"})
    xml += At(2) + L"<xf fontId=\"0\" fillId=\"0\" borderId=\"" + border + L"\" xfId=\"0\">" + At(3) +
           L"<alignment vertical=\"center\" />" + At(2) + L"</xf>";
  for (size_t i = 0; i < formats.size(); ++i) {
    const CCellAlignment& a = m_CellFmtList[i].m_alignment;
    const auto [fill, border] = formats[i];
    xml += At(2) + L"<xf numFmtId=\"" + Num(a.m_iNumFmt) + L"\" fontId=\"0\" fillId=\"" + Num(fill) + L"\" borderId=\"" +
           Num(border) + L"\" xfId=\"0\"";
    if (fill != 0) xml += L" applyFill=\"1\"";
    if (border != 0) xml += L" applyBorder=\"1\"";
    if (a.m_iNumFmt != 0) xml += L" applyNumberFormat=\"1\"";
    xml += L" applyAlignment=\"1\"><alignment horizontal=\"" + std::wstring(Pick(kHorizontal, a.m_iHoriAlign)) +
           L"\" vertical=\"" + Pick(kVertical, a.m_iVertAlign) + L"\"";
    if (a.m_bWrapText) xml += L" wrapText=\"1\"";
    xml += L"/></xf>";
  }
  xml += At(1) + L"</cellXfs>";
  xml += At(1) + L"<dxfs count=\"0\"/>";
  xml += At(1) + L"<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" defaultPivotStyle=\"PivotStyleLight16\"/>";
  return xml + At(0) + L"</styleSheet>";
}

std::wstring XlsxGenerator::SharedStringsXml() const {
  // The total comes from m_SiAmount and not from the text, so it stays right when
  // WriteSharedStrings has emptied m_SharedString. The text goes in as it is and must already be
  // finished markup.
  const std::wstring count = Num(static_cast<long>(m_SiAmount));
  return std::wstring(kXlsxDeclaration) + L"<sst xmlns=\"" + kXlsxMainNs + L"\" count=\"" + count + L"\" uniqueCount=\"" +
         count + L"\">" + m_SharedString + L"\n</sst>";
}
