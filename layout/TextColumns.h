// Columns read from the text of a candidate grid whose rules divide only its rows: filled row bands
// or horizontal rules with nothing drawn between the columns. The column boundaries are the gaps that
// every record line of the grid leaves clear; rows come from the grid's rules, and a band between two
// rules that holds several records (each line starting in the first column) is cut into its lines.
#pragma once

#include <list>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// A grid over the area with column lines taken from the words' positions, or null when its text
// shows no consistent columns (or its lines lead along dots to their last column, as a list of
// contents does): at least three record lines (lines of at least half as many separate
// word groups as the fullest line, and at least two), at least two columns each holding text in half
// of the records, gaps clear in (nearly) every record, and short cells (a few words each). Its rows
// are the horizontal rules inside the area that run across it or across a column boundary (a rule
// within one column divides a cell, not the rows), and the lines of a band between two rules across
// it that holds several records, each starting in the first column. A column line is drawn only where
// no text crosses it and the text between its rules keeps to the columns, so a title, a note or a
// heading over several columns stays one cell. The vertical lines drawn inside the area are not used
// for the grid; those given in `columnRules` (their rectangles) part the words of a line that stand
// on either side of them, so that a label run up to or a little over its column's rule stays apart
// from the figure after it.
CGrid* GridWithTextColumns(const CLayout& area, const std::list<CLineObject*>& rules,
                           const std::vector<const CTextBase*>& words, const std::vector<CLayout>& columnRules = {});

// Rows of a table whose columns are ruled but whose rows the rules leave undivided, read from its
// text (the words inside the table): each row band of the table below its header (the first band of
// plain cells, with any title or spanning headings above it) that holds several lines level across
// the columns is cut between them. A line starts a row when it holds text in at least two columns
// and none of its texts continues a wrapped text of the line above; a line with text in one column
// only (a wrapped description with the other columns empty) stays with the row above, unless its
// text wraps on into the next line and that line holds the row's other cells (a long label with its
// figures on its last line). Bands with a merged cell or with a word across a column line are left
// as they are, and so is a band of rows ruled one by one whose label stands level with the first of
// its two records alone (a count over its share). Where one band is a single record whose cells go on
// over several lines side by side, the rules draw the rows one by one and no band is cut. The cuts
// are added to the grid as lines across the table; true when any was added.
bool CutRowsAtTextLines(CGrid& grid, const CLogicTable& table, const std::vector<const CTextBase*>& words);

// Cells merged down over row boundaries that no rule marks (a label column without the rules of the
// figure columns) whose text is one line per row band, each level with the text of the rest of its
// row: the cell is divided at those boundaries by lines across its columns. A cell that holds a text
// over the rows (a line across a boundary, a label alone in one band, a text wrapped from line to
// line) stays merged. True when any line was added.
bool SplitCellsAtRowBands(CGrid& grid, const CLogicTable& table, const std::vector<const CTextBase*>& words);

}  // namespace nsPDFData
