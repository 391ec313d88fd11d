// Tables of a Pages page: the border sides of every cell that differ from the default become
// vector styles and style runs on the gridline segments they lie on (the first cell to claim a
// segment keeps it), every cell gets a cell style with its fill, and the cell text is written
// through the paragraph writer; the grid helper assembles the sf:tabular-info drawable.
#include <memory>
#include <vector>

#include "iwork/IWorkTableBorders.h"
#include "iwork/pages/PagesWriter.h"

using namespace nsPDFData;

void CPagesWriter::WriteTable(CLogicTable* table) {
  if (table == nullptr || table->m_vecRowPos.size() < 2 || table->m_vecColPos.size() < 2) return;
  const int rows = static_cast<int>(table->m_vecRowPos.size()) - 1;
  const int columns = static_cast<int>(table->m_vecColPos.size()) - 1;
  // A table inside a cell of this one gets its own grid; this one's comes back afterwards.
  std::unique_ptr<CPagesTableHelper> outer = std::move(m_pageTblHelper);
  m_pageTblHelper = std::make_unique<CPagesTableHelper>(rows, columns);
  // Numbered before its cells are written, so a table nested in a cell gets the next number.
  const int T = m_iTableCount++;
  const std::wstring tableTag = IWorkIntText(T) + L"-";

  std::wstring styleText;
  if (!bHasEveryWriteTable) {
    bHasEveryWriteTable = true;
    styleText = m_pageStyleHelper->TableStyle();
  }
  std::vector<bool> vertClaimed(static_cast<size_t>(rows) * static_cast<size_t>(columns + 1) + 1, false);
  std::vector<bool> horiClaimed(static_cast<size_t>(rows + 1) * static_cast<size_t>(columns) + 1, false);

  for (size_t i = 0; i < table->m_vecLogicCells.size(); ++i) {
    CLogicUnitCell* cell = table->m_vecLogicCells[i];
    if (cell == nullptr) continue;
    const int r1 = cell->m_startUnitCell.m_iRowNum, r2 = cell->m_endUnitCell.m_iRowNum;
    const int c1 = cell->m_startUnitCell.m_iColNum, c2 = cell->m_endUnitCell.m_iColNum;
    if (r1 < 1 || c1 < 1 || r2 < r1 || c2 < c1 || r2 > rows || c2 > columns) continue;
    const std::wstring cellTag = tableTag + IWorkIntText(static_cast<long long>(i));

    // Claims the side's segments; the first claim makes its style. Only claimed segments get runs.
    auto side = [&](const CIWorkBorderSide& border, double defaultAlpha, const wchar_t* prefix, bool vertical, int line,
                    int from, int to, int runLine) {
      if (IWorkIsDefaultBorderSide(border, defaultAlpha)) return std::wstring();
      const std::wstring ident = prefix + cellTag;
      return IWorkClaimBorderSide(
          vertical ? vertClaimed : horiClaimed, from, to,
          [&](int k) {
            return static_cast<size_t>(vertical ? CPagesTableHelper::VerticalSegmentIndex(line, columns + 1, k)
                                                : CPagesTableHelper::HorizontalSegmentIndex(line, columns, k));
          },
          [&]() {
            return m_pageStyleHelper->WriteBorderVectorStyle(
                border.style, ident, static_cast<float>(border.color->m_dRed),
                static_cast<float>(border.color->m_dGreen), static_cast<float>(border.color->m_dBlue),
                static_cast<float>(border.color->m_dAlpha), border.width);
          },
          [&](int k) {
            if (vertical)
              m_pageTblHelper->SetVerticalGridlineStyle(k, runLine, ident);
            else
              m_pageTblHelper->SetHorizontalGridlineStyle(k, runLine, ident);
          });
    };
    styleText += side({&cell->m_leftBorderColor, cell->m_nLeftBorderStyle, cell->m_fLeftBorderWidth}, 1.0,
                      L"table-border-ver-left-", true, c1, r1, r2, c1 - 1);
    styleText += side({&cell->m_rightBorderColor, cell->m_nRightBorderStyle, cell->m_fRightBorderWidth}, 0.0,
                      L"table-border-ver-right-", true, c2 + 1, r1, r2, c2);
    styleText += side({&cell->m_topBorderColor, cell->m_nTopBorderStyle, cell->m_fTopBorderWidth}, 0.0,
                      L"table-border-hor-top-", false, r1, c1, c2, r1 - 1);
    styleText += side({&cell->m_bottomBorderColor, cell->m_nBottomBorderStyle, cell->m_fBottomBorderWidth}, 0.0,
                      L"table-border-hor-bottom-", false, r2 + 1, c1, c2, r2);

    const CColor& fill = cell->m_fillColor;
    const std::wstring cellStyle = L"table-cell-style-" + cellTag;
    styleText += m_pageStyleHelper->WriteCellStyle(cellStyle, fill.m_dAlpha != 0, static_cast<float>(fill.m_dRed),
                                                   static_cast<float>(fill.m_dGreen), static_cast<float>(fill.m_dBlue),
                                                   static_cast<float>(fill.m_dAlpha));

    std::wstring contentText;
    float contentWidth = 0, contentHeight = 0;
    auto* content = dynamic_cast<CTextLine*>(cell->m_pContent);
    const bool hasContent = content != nullptr;
    if (hasContent) {
      m_pageTblHelper->CountRowContent(r1 - 1);
      CParagraphGroupSettings s;
      s.m_bInFlow = true;
      s.m_bMayEndPage = true;
      s.m_bFramed = true;
      s.m_bLastColumn = true;
      s.m_bInCell = true;
      contentText = WriteParagraphGroup(content, s);
      contentWidth = content->m_layout.siz.sx;
      contentHeight = content->m_layout.siz.sy;
    }
    m_pageTblHelper->AddCell(*cell, contentWidth, contentHeight, cellStyle, hasContent, contentText);
  }

  const std::wstring info = m_pageTblHelper->WriteTabularInfo(*table, T, m_iMaxTextBoxIndex);
  AppendDrawables({&info});
  m_pageAnnonParaStyleStr += styleText;
  m_pageTblHelper = std::move(outer);
  SpillLargeParts();
}
