// Word cells of table areas divided by their text, read back with python-docx: each cell holds the
// text it shows on the page, its lines as paragraphs with nothing empty before or between them.
#include <gtest/gtest.h>

#include <filesystem>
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

// The spacing before, in points, of the first paragraph of a table cell whose text is `text`
// ("none" when there is no such paragraph).
std::string SpaceBeforeInCell(const std::string& docx, const std::string& text) {
  const std::string script =
      "import sys, docx\n"
      "for t in docx.Document(sys.argv[1]).tables:\n"
      "    for r in t.rows:\n"
      "        for c in r.cells:\n"
      "            for p in c.paragraphs:\n"
      "                if p.text == sys.argv[2]:\n"
      "                    b = p.paragraph_format.space_before\n"
      "                    print(b.pt if b is not None else 0)\n"
      "                    sys.exit(0)\n"
      "print('none')\n";
  return jobtest::RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + docx + "' '" + text + "' 2>&1");
}

// Converts page 1 of the file to Word with one table area over `rect` analysed by the data: the
// Word file's path, empty when the conversion failed.
std::string ConvertWithDataArea(CJobHarness& h, const std::filesystem::path& pdf, const nsPDFData::CLayout& rect) {
  PDFFileInfo* rec = h.Add(pdf, kDestDocx);
  nsPDFData::CGrid* area = rec->allocGrid();
  area->m_pageNum = 1;
  area->m_layout = rect;
  if (!rec->addGrid(area)) {
    delete area;
    return std::string();
  }
  rec->detectTableArea(area, true, false);
  h.Run();
  EXPECT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
  return rec->stateIndex() == kStateDone ? rec->destFilePathName() : std::string();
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

// A heading line, the line under it and a value row, 25 points apart, with the year alone above
// the values: divided by the data, the left column's heading lines share a cell with the first
// label. Each line of that cell is a paragraph of its own, the room between them spacing before the
// lower one: no empty paragraph between them (there used to be one after each line).
TEST(TableAreaCells, LinesOfADataCellAreParagraphsWithSpacing) {
  brisktest::TempDir src;
  brisktest::PdfFixture pdf;
  std::ostringstream s;
  struct Word {
    float x, y;
    const char* text;
  };
  const Word words[] = {{300, 100, "2016"},      {100, 115, "(all amounts in EUR)"}, {100, 140, "Class A"},
                        {100, 165, "Net value"}, {300, 165, "5,111"},                {100, 185, "Units"},
                        {300, 185, "49,136"}};
  for (const Word& w : words) s << "BT /F1 10 Tf " << w.x << ' ' << 792 - w.y << " Td (" << w.text << ") Tj ET\n";
  pdf.page(s.str());
  ASSERT_TRUE(pdf.save(src / "t.pdf"));
  CJobHarness h;
  const std::string docx = ConvertWithDataArea(h, src / "t.pdf", {{90, 85}, {280, 100}});
  ASSERT_FALSE(docx.empty());
  EXPECT_EQ(CellParagraphs(docx), "\n2016\n(all amounts in EUR)|Class A|Net value\n5,111\nUnits\n49,136\n");
  // The room between the lines stays as spacing: the lines are 25 points apart.
  for (const char* line : {"Class A", "Net value"}) {
    const std::string before = SpaceBeforeInCell(docx, line);
    ASSERT_NE(before, "none\n") << line;
    EXPECT_GT(std::stof(before), 8.f) << line;
    EXPECT_LT(std::stof(before), 25.f) << line;
  }
}

// The key figures of edge_tol.pdf in a table area analysed by the data: the cell of the units note
// and the "Class A" heading holds the two lines as two paragraphs, and no cell holds an empty
// paragraph beside its text.
TEST(TableAreaCells, CorpusDataCellsHoldNoEmptyParagraphs) {
  const std::filesystem::path corpus = brisktest::CorpusDir();
  if (corpus.empty() || !std::filesystem::exists(corpus / "tables/edge_tol.pdf")) GTEST_SKIP() << "no corpus";
  CJobHarness h;
  const std::string docx = ConvertWithDataArea(h, corpus / "tables/edge_tol.pdf", {{65, 135}, {480, 470}});
  ASSERT_FALSE(docx.empty());
  const std::string cells = CellParagraphs(docx);
  EXPECT_NE(cells.find("\n(all amounts in EUR)|Class A\n"), std::string::npos) << cells;
  std::istringstream in(cells);
  for (std::string cell; std::getline(in, cell);) {
    if (cell.find('|') == std::string::npos) continue;
    EXPECT_EQ(cell.find("||"), std::string::npos) << cell;
    EXPECT_NE(cell.front(), '|') << cell;
    EXPECT_NE(cell.back(), '|') << cell;
  }
}
