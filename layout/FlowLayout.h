// Flow and block layout: turns the captured page, in which every text line stands alone, into the
// structure the writers walk - flows from top to bottom, each a horizontal section whose blocks are
// its columns from left to right, each block holding its lines (and tables) from top to bottom. Text
// that cannot follow that order (large initial letters, lines or tables over other text)
// leaves the flows as positioned text boxes.
//
// Placed tables move from their grids into the page (a flow or a text box): the grid's
// m_pLogicTable is then cleared, so that the table has exactly one owner.
#pragma once

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

// Word, ".doc", Pages, Numbers and Keynote: tables go into the text.
void LayoutPageFlows(CTextPage* page);

// The same pass with the table placement chosen by the flag: true (slides) tables as free objects,
// false (spreadsheets) tables into the flows.
void LayoutPageFlowsEx(CTextPage* page, bool bTablesAsObjects);

// Each grid's table (seq 65535) wrapped in a new block and flow appended to the page's objects;
// m_vecTableGrids is emptied.
void InsertTablesIntoFlows(CTextPage* page);

// Each grid's table (seq 65535) into a new text box with a zero rectangle (writers place it by the
// table's own rectangle); m_vecTableGrids is emptied.
void PlaceTablesAsObjects(CTextPage* page);

// Flows whose rectangles overlap vertically by more than 1 point become one flow (a band).
void MergeFlowsIntoBands(CTextPage* page);

// Blocks of one flow that overlap horizontally become one block.
void MergeOverlappingBlocks(CTextLine* flow);

// The final order and clean-up: flows by top, blocks by left, children by top; lines without words
// are destroyed, and empty blocks and flows removed. With bHtml every block keeps its tables;
// otherwise only the first block of a flow does, and a table in a later block becomes a text box.
void FinishFlowOrder(CTextPage* page, bool bHtml);

}  // namespace nsPDFData
