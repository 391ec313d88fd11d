// Word cells of table areas divided by their text, read back with python-docx: each cell holds the
// text it shows on the page and nothing before it.
#include <gtest/gtest.h>

#include <sstream>

#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "support/PdfFixture.h"

using jobtest::CJobHarness;

namespace {

// The paragraphs of every cell of the document's tables, row by row: one cell a line, its
// paragraphs joined by '|'.
std::string CellParagraphs(const std::string& docx) {
  const std::string script =
      "import sys, docx\n"
      "for t in docx.Document(sys.argv[1]).tables:\n"
      "    for r in t.rows:\n"
      "        for c in r.cells:\n"
      "            print('|'.join(p.text for p in c.paragraphs))\n";
  return jobtest::RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + docx + "' 2>&1");
}

}  // namespace

// An unruled 3 x 3 table of words, rows 30 points apart, with its middle bottom cell empty; a table
// area over it divided by the data (or to the minimum). The room a dividing row line leaves above a
// cell's text used to become an empty paragraph at the top of every cell; the empty cell keeps the
// one empty paragraph Word needs.
TEST(TableAreaCells, DataDividedCellsHoldOnlyTheirText) {
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  std::ostringstream s;
  const char* words[3][3] = {{"Name", "Colour", "Size"}, {"Apple", "Red", "Small"}, {"Melon", "", "Large"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (*words[r][c])
        s << "BT /F1 10 Tf " << 110 + 120 * c << ' ' << 792 - (118 + 30 * r) << " Td (" << words[r][c] << ") Tj ET\n";
  pdf.page(s.str());
  ASSERT_TRUE(pdf.save(src / "t.pdf"));
  const std::string expected = "Name\nColour\nSize\nApple\nRed\nSmall\nMelon\n\nLarge\n";

  for (const bool minimum : {false, true}) {
    SCOPED_TRACE(minimum ? "minimum division" : "division by data");
    CJobHarness h;
    PDFFileInfo* rec = h.Add(src / "t.pdf", kDestDocx);
    nsPDFData::CGrid* area = rec->allocGrid();
    area->m_pageNum = 1;
    area->m_gridType = 1;
    area->m_layout = {{100, 100}, {360, 90}};
    ASSERT_TRUE(rec->addGrid(area));
    rec->detectTableArea(area, !minimum, minimum);
    ASSERT_NE(area->m_pLogicTable, nullptr);
    ASSERT_EQ(area->m_pLogicTable->m_vecRowPos.size(), 4u);
    ASSERT_EQ(area->m_pLogicTable->m_vecColPos.size(), 4u);
    h.Run();
    ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    EXPECT_EQ(CellParagraphs(rec->destFilePathName()), expected);
  }
}
