// Table detection entry points: automatic detection on a converted page, the user's table areas built
// as drawn, the table editor's detection and area analysis, and the rebuild after grid edits.
//
// Ownership of the grids. A page does not own the grids in its m_vecTableGrids. The grids that
// DetectTables and BuildUserTables append there (and each grid's table) belong to the caller that ran
// the step, in practice the reader converting the page: it must keep them alive while the page's
// tables are read (layout and writer) and delete them afterwards, e.g. with the page. The grids of
// DetectPageTables belong to whoever takes them from the page (the table editor). A layout pass that
// places a grid's table into the page's text tree takes it with TakeLogicTable, so that the tree owns
// the table and deleting the grid later cannot free it a second time.
//
// The data-based divisions ("BaseOnData", "MinimunDivide", DataDivision.h) run only when the table
// editor asks for them; the conversion passes false for both flags.
#pragma once

#include <list>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// Automatic detection on a converted page: candidate grids from the page's ruling lines become tables
// when at least two cells hold text and no cell covers more than 70 % of the table both ways; each
// accepted table takes its text, borders and fills, and the ruling lines it covers are marked for
// RemoveConsumedShapes. The grids are appended to the page's m_vecTableGrids (the caller owns them).
// A candidate that fails and whose rules divide only its rows (filled bands, rules between the rows),
// or one found among the rules that shapes draw, is tested again with its columns read from the text
// (GridWithTextColumns); so is the body of a table whose columns are ruled in its header rows only.
// A table grows over header rows ruled off above it, but not over a caption line that runs across
// its columns with no vertical rule or filled band of the table around it. Tables turned on the
// page are read the same way in the frame of their text.
// A header ruled into columns with open sides (rules above and under it, column rules between
// them only) over records down to a rule of the same span is a candidate when the records keep to
// the header's columns. A grid whose text sits in boxes apart from each other with open gaps
// between them (a flowchart), or whose cells hold small curved marks while fewer than half hold
// text (a plot), is no table.
void DetectTables(CTextPage* page, std::vector<CPathObject*>& fillRects, bool bBaseOnData, bool bMinimumDivide);

// The user's table areas of the page: each becomes a table as drawn (copies of the areas are used and
// appended to m_vecTableGrids; the caller owns them). A side of an area drawn a little outside the
// table's outer rule (within 1.5 times the text height, no text between) stands on that rule, so
// the area adds no empty rows or columns around the table. An area without horizontal or vertical
// lines is skipped.
void BuildUserTables(CTextPage* page, std::vector<CPathObject*>& fillRects, const std::vector<CGrid*>& areas);

// The table editor's detection: finds and accepts grids as DetectTables does with the plain division
// (flowcharts and plots refused as there), without filling cells or moving text. Accepted grids (with
// their tables and m_pageNum set to the page's number) are appended to m_vecTableGrids for the editor
// to take. The page's ruling lines are extracted once and kept with the page.
void DetectPageTables(CTextPage* page);

// The table editor's analysis of one drawn area: its logical lines are rebuilt from the page's ruling
// lines inside it and it is divided (plainly, or by a data-based division when asked). No acceptance
// test.
void DetectTableInArea(CTextPage* page, CGrid* grid, bool bBaseOnData, bool bMinimumDivide);

// Replaces the grid's table with one built from its current lines (not completed first).
void RebuildLogicTable(CGrid* grid);

// Divides an area into a new table: the "MinimunDivide" division when its flag is set, else
// "BaseOnData" when set, else the plain division (CompleteGridLines, BuildLogicTable,
// BuildLogicCells). The data-based divisions restructure the flow copies (the caller frees them as
// usual). Null when the grid lacks lines of one direction.
CLogicTable* DivideTableArea(CGrid* grid, std::list<CTextBase*>& flows, CTextPage* page, bool bBaseOnData,
                             bool bMinimumDivide);

// Appends a copy (sharing the page's words) of every top-level object of the page that lies more
// than half inside the rectangle in both directions.
void CollectTableFlows(std::list<CTextBase*>& flows, CTextPage* page, const CLayout& rect);

// Destroys every copy of the list and empties it.
void FreeFlowList(std::list<CTextBase*>& flows);

// Appends to the grid's real-line lists the ruling lines that touch the grid's rectangle (grown by 4)
// in both directions.
void CollectRealLines(const std::list<CLineObject*>& hori, const std::list<CLineObject*>& vert, CGrid* grid);

// Makes the logical lines of a user area from its rectangle and the page's ruling lines inside it or
// crossing its edges.
void BuildAreaGridLines(CGrid* grid, const std::list<CLineObject*>& hori, const std::list<CLineObject*>& vert);

// Hands the grid's table to the caller (to be placed in the page's text tree) and clears the grid's
// pointer, so the table has one owner. Null when the grid has none.
CLogicTable* TakeLogicTable(CGrid* grid);

}  // namespace nsPDFData
