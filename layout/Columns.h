// Columns and reading order. When this step runs, the page is a list of horizontal bands (flows
// whose blocks are the stretches of text sharing a vertical extent). The empty gaps between the blocks
// of every band are measured; consecutive bands whose gaps line up (and whose text continues in
// drawing order) form a section, rebuilt as one flow with one block per column, read top to bottom.
// A band that stands alone and holds only single-line stretches becomes one line.
//
// Gap records are CLayout values of which only x and width are used. A flow's records run from the
// left margin (x = -10) over each gap between neighbouring blocks to the right margin (up to the page
// width + 100); a flow with k columns has k + 1 records, column c lying between records c - 1 and c.
#pragma once

#include <list>
#include <utility>
#include <vector>

#include "Common/BaseData/BaseData.h"

namespace nsPDFData {

void LayoutColumns(CTextPage* page);

// Fills the flow's gap records (m_vecGaps, owned) and merges blocks that touch.
void ComputeFlowGaps(CTextLine* flow, float pageWidth);

// Some block of the flow holds a table among its children.
bool FlowHasTable(const CTextBase* flow);

// For each matched pair (index into gapsA, index into gapsB), in order, the intersection.
std::vector<CLayout> IntersectGapPairs(const std::vector<CLayout>& gapsA, const std::vector<CLayout>& gapsB,
                                       const std::vector<std::pair<size_t, size_t>>& pairs);

// In every column where both the section and the flow have blocks, the flow's first drawing-order
// number follows the section's last one (by exactly one); false when no column was compared.
bool CheckColumnContinuity(const std::vector<CTextLine*>& sectionFlows, const std::vector<CLayout>& gaps,
                           const CTextLine* flow);

// A flow of two or more blocks that each hold one line (no table) becomes one line in one block.
void CollapseFlowBlocks(CTextLine* flow);

// Rebuilds a run of flows as one new flow with one block per column and destroys the old flows. A
// block that lies in no column goes to the column it overlaps most, so that no text is lost.
CTextLine* BuildMultiColumnFlow(const std::vector<CTextLine*>& flows, const std::vector<CLayout>& gaps);

// Moves the children of the blocks into the column block K (merging lines of the same row).
void MergeBlocksInto(std::vector<CTextLine*> blocks, CTextLine* K);

// Moves each line of B into its place among K's lines, or its words into a line of the same row.
void MergeBlockLines(CTextLine* K, CTextLine* B);

}  // namespace nsPDFData
