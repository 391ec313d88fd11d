// Tables of a Numbers sheet: every logic cell gets a cell style (its fill and, for a number cell, a
// number format), each drawn cell side becomes a border style with runs on the gridline segments it
// claims (the first cell to reach a segment keeps it; all four sides follow the same rules), a cell
// whose whole text is one number becomes a number cell, and the table builder assembles the table.
#include <algorithm>

#include "Common/NumberText.h"
#include "iwork/IWorkTableBorders.h"
#include "iwork/numbers/NumbersWriter.h"

using namespace nsPDFData;

namespace {

float At(const std::vector<float>& v, int k) {
  return k >= 0 && static_cast<size_t>(k) < v.size() ? v[static_cast<size_t>(k)] : 0.0f;
}

}  // namespace

bool CNumbersWriter::IsSingleWordNumber(CTextLine* content, std::wstring& text) {
  if (content == nullptr || content->m_lstChildren.size() != 1) return false;
  auto* line = dynamic_cast<CTextLine*>(content->m_lstChildren.front());
  if (line == nullptr || line->m_lstWords.size() != 1) return false;
  auto* word = dynamic_cast<CTextWord*>(line->m_lstWords.front());
  if (word == nullptr) return false;
  // The spreadsheet writers' number rule, in the point-decimal notation the Numbers cells are written in.
  CCellNumber number;
  if (!ParseCellNumber(word->m_strText, CNumberNotation(), number)) return false;
  text = number.m_strValue;
  return true;
}

std::wstring CNumbersWriter::WriteCellText(CTextLine* content, float x) {
  std::wstring text;
  if (content == nullptr) return text;
  // One paragraph per line and nothing else: the cell places its text itself, and a spacer
  // paragraph in front of the first line, or a line break ending a line that is a paragraph of its
  // own, gives the reader empty lines that push the text down and out of a row of fixed height.
  for (CTextBase* child : content->m_lstChildren) {
    auto* line = dynamic_cast<CTextLine*>(child);
    if (line == nullptr) continue;
    float h = line->m_layout.siz.sy, width = 0, lastHeight = 0;
    std::vector<float> tabs;
    const std::wstring words = WriteWords(line, h, width, tabs, x, lastHeight, true);
    std::wstring styleXml;
    const std::wstring styleId = m_styleHelper->AddParagraphStyle(styleXml, tabs, m_iTabsID, h, line->m_bRightToLeft);
    m_pageAnnonParaStyleStr += styleXml;
    text += m_TxtHelper->Paragraph(styleId, words);
  }
  return text;
}

void CNumbersWriter::WriteTable(CLogicTable* table) {
  if (table == nullptr || table->m_vecRowPos.size() < 2 || table->m_vecColPos.size() < 2) return;
  const int rows = static_cast<int>(table->m_vecRowPos.size()) - 1;
  const int columns = static_cast<int>(table->m_vecColPos.size()) - 1;
  m_TblHelper = std::make_unique<CNumbersTableHelper>(rows, columns);
  const int T = m_iTableCount;
  const std::wstring tableTag = IWorkIntText(T) + L"-";

  std::wstring styleText;
  if (!bHasEveryWriteTable) {
    bHasEveryWriteTable = true;
    styleText = m_styleHelper->TableStyles();
  }
  // Unit edges numbered from 1.
  std::vector<bool> vertClaimed(static_cast<size_t>(rows) * static_cast<size_t>(columns + 1) + 1, false);
  std::vector<bool> horiClaimed(static_cast<size_t>(rows + 1) * static_cast<size_t>(columns) + 1, false);

  for (size_t i = 0; i < table->m_vecLogicCells.size(); ++i) {
    CLogicUnitCell* cell = table->m_vecLogicCells[i];
    if (cell == nullptr) continue;
    const int r1 = cell->m_startUnitCell.m_iRowNum, r2 = cell->m_endUnitCell.m_iRowNum;
    const int c1 = cell->m_startUnitCell.m_iColNum, c2 = cell->m_endUnitCell.m_iColNum;
    // A cell outside the grid has no place in the table.
    if (r1 < 1 || c1 < 1 || r2 < r1 || c2 < c1 || r2 > rows || c2 > columns) continue;
    const std::wstring cellTag = tableTag + IWorkIntText(static_cast<long long>(i));

    // Claims the side's unit edges; the first claim makes its style, and every claimed edge gets a
    // run. Every side counts as undrawn when it is black, transparent, 1 point and solid.
    auto side = [&](const CIWorkBorderSide& border, const wchar_t* prefix, bool vertical, int line, int from, int to) {
      if (IWorkIsDefaultBorderSide(border, 0.0)) return;
      const std::wstring ident = prefix + cellTag;
      styleText += IWorkClaimBorderSide(
          vertical ? vertClaimed : horiClaimed, from, to,
          [&](int k) {
            return static_cast<size_t>(vertical ? CNumbersTableHelper::VerticalEdgeIndex(line, columns + 1, k)
                                                : CNumbersTableHelper::HorizontalEdgeIndex(line, columns, k));
          },
          [&]() {
            return m_styleHelper->WriteBorderVectorStyle(
                border.style, ident, static_cast<float>(border.color->m_dRed),
                static_cast<float>(border.color->m_dGreen), static_cast<float>(border.color->m_dBlue),
                static_cast<float>(border.color->m_dAlpha), border.width);
          },
          [&](int k) {
            if (vertical)
              m_TblHelper->AddVerticalRun(k, line - 1, ident);
            else
              m_TblHelper->AddHorizontalRun(k, line - 1, ident);
          });
    };
    side({&cell->m_leftBorderColor, cell->m_nLeftBorderStyle, cell->m_fLeftBorderWidth}, L"table-border-ver-left-",
         true, c1, r1, r2);
    side({&cell->m_rightBorderColor, cell->m_nRightBorderStyle, cell->m_fRightBorderWidth},
         L"table-border-ver-right-", true, c2 + 1, r1, r2);
    side({&cell->m_topBorderColor, cell->m_nTopBorderStyle, cell->m_fTopBorderWidth}, L"table-border-hor-top-", false,
         r1, c1, c2);
    side({&cell->m_bottomBorderColor, cell->m_nBottomBorderStyle, cell->m_fBottomBorderWidth},
         L"table-border-hor-bottom-", false, r2 + 1, c1, c2);

    auto* content = dynamic_cast<CTextLine*>(cell->m_pContent);
    const bool hasContent = content != nullptr;
    bool isNumber = false;
    std::wstring text, numberStyle, pageText;
    float contentWidth = 0, contentHeight = 0;
    if (hasContent) {
      m_TblHelper->CountContentCell(r1 - 1);
      std::wstring number;
      if (m_convertOption.m_bIsFormatTxtToNumber && IsSingleWordNumber(content, number)) {
        isNumber = true;
        text = number;
        numberStyle = L"sf:paragraphstyle-for-txt-to-number-" + cellTag;
        auto* line = dynamic_cast<CTextLine*>(content->m_lstChildren.front());
        auto* word = dynamic_cast<CTextWord*>(line->m_lstWords.front());
        pageText = word->m_strText;
        styleText += m_styleHelper->WriteTableCellParagraphStyle(*word, numberStyle, m_bIsFormateWordStyle);
      } else {
        text = WriteCellText(content, At(table->m_vecColPos, c1 - 1) + cell->m_fLeftBorderWidth);
      }
      contentWidth = content->m_layout.siz.sx;
      contentHeight = content->m_layout.siz.sy;
    }

    // A fill is there when it is opaque at all, black included.
    const CColor& fill = cell->m_fillColor;
    const std::wstring cellStyle = L"table-cell-style-" + cellTag;
    styleText += m_styleHelper->WriteCellStyle(cellStyle, fill.m_dAlpha > 0, isNumber, T,
                                               static_cast<float>(fill.m_dRed), static_cast<float>(fill.m_dGreen),
                                               static_cast<float>(fill.m_dBlue), static_cast<float>(fill.m_dAlpha),
                                               static_cast<int>(i), numberStyle, pageText);
    m_TblHelper->AddCell(*cell, static_cast<int>(i), contentWidth, contentHeight, cellStyle, hasContent, text,
                         isNumber);
  }

  m_drawablesStr += m_TblHelper->TabularInfo(*table, T, m_iGeoID, m_fLastPageLastPosY, m_fLastTablePosY,
                                             m_convertOnlyTable);
  m_curPageZOrderContentStr += m_infoHelper->DrawableRef(2, L"sf:tabular-info-" + IWorkIntText(T));
  m_pageAnnonParaStyleStr += styleText;
  m_TblHelper.reset();
  ++m_iTableCount;
  ++m_iGeoID;

  // Tables only: the next table stands 20 points under this one.
  const float height = std::max(table->m_layout.siz.sy, At(table->m_vecRowPos, rows) - At(table->m_vecRowPos, 0));
  const float placedY = m_convertOnlyTable ? m_fLastTablePosY : table->m_layout.pos.y + m_fLastPageLastPosY;
  if (m_convertOnlyTable) m_fLastTablePosY += height + 20;
  if (!m_convertOption.m_bIsConvertOnePageInOneSheet)
    m_fLastLinePosY = std::max(m_fLastLinePosY, placedY + height);
}
