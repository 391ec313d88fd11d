// Candidate grids from ruling lines: the page's ruling lines are clustered into groups of lines that
// touch one another (within 4 points), and each cluster that looks like a table becomes a CGrid whose
// logical lines are the cluster's rectangle as four borders plus copies of its inner lines.
#pragma once

#include <list>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsPDFData {

// Working record of the clustering: a band (pass 1), a group inside a band (pass 2), or a cluster
// (pass 3). Holds views of page segments; owns its sub-clusters.
struct struLineCluster {
  struLineCluster() = default;
  ~struLineCluster();
  struLineCluster(const struLineCluster&) = delete;
  struLineCluster& operator=(const struLineCluster&) = delete;

  std::list<struLineCluster*> m_lstSubClusters;  // owned
  std::list<CLineObject*> m_lstHoriLines;  // passes 1 and 2: every line; pass 3: horizontal lines
  std::list<CLineObject*> m_lstVertLines;  // pass 3: vertical lines
  CLayout m_layout;                        // union of the lines' table-line rectangles
};

// Appends a candidate grid for every cluster of the ruling lines that passes MakeGridFromCluster, in
// the order in which the clusters close. The input lists are not changed. The grids belong to the
// caller.
void ClusterRulingLines(std::list<CGrid*>& grids, const std::list<CLineObject*>& hori,
                        const std::list<CLineObject*>& vert, const std::vector<CPathObject*>& paths);

// A new grid from one cluster, or null when the cluster is too small, holds curved drawings or is too
// dense. Inner boxes (frames, check boxes) drawn inside the table are removed. Empties the cluster's
// line lists once past the size tests.
CGrid* MakeGridFromCluster(struLineCluster* cluster, const std::vector<CPathObject*>& paths);

// True when some path with a curve segment lies inside the grid's rectangle with a tolerance of 6 and
// is drawn across the grid: its curves do not all round the grid's own corners, and it is not a small
// mark (an icon, a highlight) inside one cell that crosses none of the grid's lines.
bool HasCurvedDrawingInside(const CGrid& grid, const std::vector<CPathObject*>& paths);

// True when some path inside the grid's rectangle (tolerance 6) has a curve that does not round a
// corner of the grid: in a candidate, a small mark inside one cell (an icon, a dot, a highlight's
// rounded end), since HasCurvedDrawingInside refused all others.
bool HasCellMarksInside(const CGrid& grid, const std::vector<CPathObject*>& paths);

}  // namespace nsPDFData
