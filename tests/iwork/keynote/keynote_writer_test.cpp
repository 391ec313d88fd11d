// Keynote packages from page models: the document file, slides, pictures, numbering across slides,
// failures and what a cancelled document leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "Common/BaseData/TableData.h"
#include "iwork/keynote/KeynoteWriter.h"
#include "tests/iwork/keynote/KeynoteTestSupport.h"
#include "tests/support/FakeMeasure.h"
#include "tests/support/TestDirs.h"

using namespace keynotetest;
using namespace nsPDFData;
using brisktest::TempDir;

namespace {

// The writer takes its paths as wide strings, while the tests build them as filesystem paths.
std::wstring W(const std::filesystem::path& p) { return docxtest::Wide(p.string()); }

// A picture of the page at the rectangle, drawn in the given order, whose file holds a JPEG.
CImageObject* PictureFile(const std::filesystem::path& file, const CLayout& rect, int order) {
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the writer opens it. The 40 by 30 of the JPEG agrees with the pixel size set below.
  std::ofstream(file, std::ios::binary) << docxtest::JpegBytes(40, 30);
  auto* image = new CImageObject();
  image->m_layout = rect;
  // This number, not the place in the page's list, decides the order on the slide.
  image->m_nNodeNum = order;
  image->m_fPixelWidth = 40;
  image->m_fPixelHeight = 30;
  image->m_strImagePath = file.string();
  return image;
}

// One package in three views: the bytes by entry name, index.apxl parsed for walking the tree, and
// the same text in wide characters for searching and counting.
struct Package {
  std::map<std::string, std::string> entries;
  pugi::xml_document doc;
  std::wstring text;
};

// Fills an argument instead of returning a value, because the ASSERT macros work only in functions
// returning void. A failed ASSERT leaves this function but not the test that called it.
void ReadPackage(const std::filesystem::path& archive, Package& out) {
  out.entries = docxtest::ReadZip(archive);
  // The index operator adds an empty entry when the name is missing. The parse below then fails,
  // so the gap does not go unnoticed.
  const std::string& xml = out.entries["index.apxl"];
  out.text = docxtest::Wide(xml);
  ASSERT_TRUE(out.doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration,
                                  pugi::encoding_utf8));
}

TEST(KeynoteWriter, PagesBecomeSlidesWithPicturesInDrawingOrder) {
  TempDir dir;
  const auto dst = dir / "out.key";
  CKeynoteWriter writer;
  // No measuring function is passed: these pages hold pictures and no text.
  ASSERT_TRUE(writer.StartDocument(2, W(dst), docxtest::ResourceFolder(), W(dir.path()), nullptr));

  // This page is the wider and the second one, 400 by 792, the taller, so the document's size of
  // 612 by 792 matches neither page.
  auto first = docxtest::Page(612, 500);
  // Drawn second, listed first: the picture drawn first comes first on the slide.
  first->m_lstImages.push_back(PictureFile(dir / "a.jpg", docxtest::Rect(10, 20, 100, 50), 7));
  first->m_lstImages.push_back(PictureFile(dir / "b.jpg", docxtest::Rect(36, 72.5f, 320, 240), 3));
  // Pages are numbered from 1 here, while the ids in the document count slides from 0.
  ASSERT_TRUE(writer.WritePage(first.get(), 1));
  auto second = docxtest::Page(400, 792);
  second->m_lstImages.push_back(PictureFile(dir / "c.jpg", docxtest::Rect(0, 0, 50, 50), 1));
  ASSERT_TRUE(writer.WritePage(second.get(), 2));
  // The package is at its destination only after Finish, so it must come before the archive is
  // read.
  ASSERT_TRUE(writer.Finish(L""));
  writer.ReleaseHelpers();

  Package package;
  ReadPackage(dst, package);
  std::set<std::string> names;
  for (const auto& [name, bytes] : package.entries) names.insert(name);
  // The .jpg files get the ending .jpeg and new names numbered on across both pages. The set also
  // rules out stray entries.
  EXPECT_EQ(names, (std::set<std::string>{"index.apxl", "picture-0.jpeg", "picture-1.jpeg", "picture-2.jpeg"}));
  // Shows that a picture goes in unchanged. It cannot tell the pictures apart, as all three files
  // hold the same bytes.
  EXPECT_EQ(package.entries["picture-0.jpeg"], docxtest::JpegBytes(40, 30));
  EXPECT_EQ(package.text.rfind(L"<?xml version=\"1.0\"?><key:presentation ", 0), 0u);
  // The whole document is a single line.
  EXPECT_EQ(package.text.find(L'\n'), std::wstring::npos);

  const pugi::xml_node presentation = package.doc.child("key:presentation");
  EXPECT_STREQ(presentation.attribute("xmlns:key").value(), "http://developer.apple.com/namespaces/keynote2");
  EXPECT_STREQ(presentation.attribute("sfa:ID").value(), "BGShow-0");
  EXPECT_STREQ(presentation.attribute("key:version").value(), "92008102400");
  // The largest width and the largest height, from different pages, in both sizes.
  EXPECT_STREQ(presentation.child("key:size").attribute("sfa:w").value(), "612");
  EXPECT_STREQ(presentation.child("key:size").attribute("sfa:h").value(), "792");
  // The theme repeats the size, so it has to follow the largest page too.
  const pugi::xml_node theme = presentation.child("key:theme-list").child("key:theme");
  EXPECT_STREQ(theme.child("key:size").attribute("sfa:h").value(), "792");
  // Collected into a vector so that the order of the sections is checked along with their names.
  std::vector<std::string> order;
  for (const pugi::xml_node& child : presentation.children()) order.push_back(child.name());
  EXPECT_EQ(order, (std::vector<std::string>{"key:size", "key:theme-list", "key:master-order", "key:slide-list",
                                             "key:ui-state", "key:metadata", "key:soundtrack-list",
                                             "sf:calc-engine", "key:version-history"}));
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // entries found.
  EXPECT_EQ(CheckReferences(presentation), std::vector<std::string>{});

  const pugi::xml_node slides = presentation.child("key:slide-list");
  std::vector<std::string> sheets;
  for (const pugi::xml_node& slide : slides.children("key:slide"))
    sheets.push_back(slide.child("key:stylesheet").attribute("sfa:ID").value());
  // The stylesheet number is 15 plus the slide's index from 0.
  EXPECT_EQ(sheets, (std::vector<std::string>{"SFSStylesheet-15", "SFSStylesheet-16"}));

  // Pictures in drawing order, numbered across the document together with the geometries.
  auto media = [&](int slide) {
    std::vector<std::string> out;
    pugi::xml_node s = slides.first_child();
    for (int i = 0; i < slide; ++i) s = s.next_sibling();
    for (const pugi::xml_node& m : s.child("key:page").child("sf:layers").last_child().child("sf:drawables").children())
      out.push_back(std::string(m.attribute("sfa:ID").value()) + " " + m.child("sf:geometry").attribute("sfa:ID").value() +
                    " " + m.child("sf:geometry").child("sf:position").attribute("sfa:y").value());
    return out;
  };
  // Ids follow the page's list and places follow the drawing order: b.jpg has drawing number 3 and
  // comes first, but as the second in the list it has media-1 and geometry-22.
  EXPECT_EQ(media(0), (std::vector<std::string>{"sf:media-1 sf:geometry-22 72.5", "sf:media-0 sf:geometry-21 20"}));
  // Both counters run on over the slide border; a restart would give media-0 again and break the
  // uniqueness of ids.
  EXPECT_EQ(media(1), (std::vector<std::string>{"sf:media-2 sf:geometry-23 0"}));
  // The picture style is written once per slide that has pictures.
  EXPECT_EQ(Count(package.text, L"sfa:ID=\"SFDGraphicStyle-0-image\""), 1u);
  EXPECT_EQ(Count(package.text, L"sfa:ID=\"SFDGraphicStyle-1-image\""), 1u);
  // The work folder is gone.
  EXPECT_FALSE(std::filesystem::exists(dir / "TempCreateDir"));
}

TEST(KeynoteWriter, EmptyPagesAndEmptyDocuments) {
  TempDir dir;
  {
    const auto dst = dir / "empty.key";
    CKeynoteWriter writer;
    // Zero pages is a valid count: Finish still writes a package.
    ASSERT_TRUE(writer.StartDocument(0, W(dst), docxtest::ResourceFolder(), W(dir.path()), nullptr));
    ASSERT_TRUE(writer.Finish(L""));
    Package package;
    ReadPackage(dst, package);
    EXPECT_EQ(package.entries.size(), 1u);
    const pugi::xml_node presentation = package.doc.child("key:presentation");
    EXPECT_FALSE(presentation.child("key:slide-list").first_child());
    // The active slide is named as BGSlide-0 whether or not there are slides.
    EXPECT_STREQ(presentation.child("key:ui-state")
                     .child("key:BGShowUIStateActiveSlide")
                     .child("key:slide-ref")
                     .attribute("sfa:IDREF")
                     .value(),
                 "BGSlide-0");
  }
  {
    // A page without content, and a missing page, still become slides with their scaffolding.
    const auto dst = dir / "blank.key";
    CKeynoteWriter writer;
    ASSERT_TRUE(writer.StartDocument(2, W(dst), docxtest::ResourceFolder(), W(dir.path()), nullptr));
    // A4 in points has more digits than are written. Six significant ones are kept, so 595.2756
    // becomes 595.276, and 841.8898 becomes 841.89 with the trailing zero dropped.
    auto page = docxtest::Page(595.2756f, 841.8898f);
    ASSERT_TRUE(writer.WritePage(page.get(), 1));
    // A null page counts as success, and the size checked below comes from the first page alone.
    ASSERT_TRUE(writer.WritePage(nullptr, 2));
    ASSERT_TRUE(writer.Finish(L""));
    Package package;
    ReadPackage(dst, package);
    const pugi::xml_node presentation = package.doc.child("key:presentation");
    EXPECT_STREQ(presentation.child("key:size").attribute("sfa:w").value(), "595.276");
    EXPECT_STREQ(presentation.child("key:size").attribute("sfa:h").value(), "841.89");
    // Without content the slide's list of drawables is a self-closing element.
    EXPECT_EQ(Count(package.text, L"<sf:drawables sfa:ID=\"NSMutableArray-0-317\"/>"), 1u);
    // The 1 in this id is the index of the second slide, so the null page received its styles too.
    EXPECT_EQ(Count(package.text, L"sfa:ID=\"paragraph-style-emptyspace-page-1\""), 1u);
    EXPECT_EQ(CheckReferences(presentation), std::vector<std::string>{});
  }
}

TEST(KeynoteWriter, ACancelledDocumentLeavesNothingInTheNext) {
  TempDir dir;
  CKeynoteWriter writer;
  // Three pages are announced but two are written, so the document is broken off in the middle.
  ASSERT_TRUE(writer.StartDocument(3, W(dir / "cancelled.key"), docxtest::ResourceFolder(), W(dir.path()), nullptr));
  auto page = docxtest::Page(612, 792);
  // The picture is there to be left behind: if the work folder were not emptied, it would turn up
  // in the next package.
  page->m_lstImages.push_back(PictureFile(dir / "a.jpg", docxtest::Rect(0, 0, 10, 10), 0));
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  // The same page object is written twice, so WritePage must leave it usable.
  ASSERT_TRUE(writer.WritePage(page.get(), 2));
  // Cancelled: no Finish. The next document starts afresh.
  const auto dst = dir / "next.key";
  // The same writer, and the same work folder, are started again without any clean-up call in
  // between. StartDocument itself has to reset slides, numbers, sizes and files.
  ASSERT_TRUE(writer.StartDocument(1, W(dst), docxtest::ResourceFolder(), W(dir.path()), nullptr));
  auto small = docxtest::Page(300, 200);
  ASSERT_TRUE(writer.WritePage(small.get(), 1));
  ASSERT_TRUE(writer.Finish(L""));
  // Nothing is placed at the destination before Finish.
  EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.key"));
  Package package;
  ReadPackage(dst, package);
  EXPECT_EQ(package.entries.size(), 1u);  // no picture of the cancelled document
  const pugi::xml_node presentation = package.doc.child("key:presentation");
  EXPECT_EQ(std::distance(presentation.child("key:slide-list").children().begin(),
                          presentation.child("key:slide-list").children().end()),
            1);
  // The numbering begins again at 15 instead of going on after the two cancelled slides.
  EXPECT_STREQ(presentation.child("key:slide-list").child("key:slide").child("key:stylesheet").attribute("sfa:ID").value(),
               "SFSStylesheet-15");
  // The new page is smaller on purpose: a largest size kept from before would show as 612.
  EXPECT_STREQ(presentation.child("key:size").attribute("sfa:w").value(), "300");
}

TEST(KeynoteWriter, FailuresAreReportedAndLeaveNoPackage) {
  TempDir dir;
  {
    // The work folder cannot be made.
    std::ofstream(dir / "file") << "x";
    CKeynoteWriter writer;
    // The work folder named here is a regular file, so no folder can be made inside it.
    EXPECT_FALSE(writer.StartDocument(1, W(dir / "a.key"), docxtest::ResourceFolder(), W(dir / "file"), nullptr));
    auto page = docxtest::Page(612, 792);
    // After a failed start the other calls must refuse as well, so a caller that misses the first
    // result still gets no document.
    EXPECT_FALSE(writer.WritePage(page.get(), 1));
    EXPECT_FALSE(writer.Finish(L""));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.key"));
  }
  {
    // Without its theme the writer does not start.
    TempDir empty;
    CKeynoteWriter writer;
    // The resource folder is empty, so the theme cannot be read. The other paths are good, which
    // leaves that as the one cause.
    EXPECT_FALSE(writer.StartDocument(1, W(dir / "c.key"), W(empty.path()), W(dir.path()), nullptr));
    EXPECT_FALSE(writer.Finish(L""));
    EXPECT_FALSE(std::filesystem::exists(dir / "c.key"));
  }
  {
    // The destination folder does not exist.
    const auto dst = dir / "missing" / "b.key";
    CKeynoteWriter writer;
    // A missing destination folder does not show at the start. Starting and writing pages succeed,
    // and only Finish reports the failure.
    ASSERT_TRUE(writer.StartDocument(1, W(dst), docxtest::ResourceFolder(), W(dir.path()), nullptr));
    auto page = docxtest::Page(612, 792);
    ASSERT_TRUE(writer.WritePage(page.get(), 1));
    EXPECT_FALSE(writer.Finish(L""));
    EXPECT_FALSE(std::filesystem::exists(dst));
    // The work folder is removed on this failure too, as it is after a success.
    EXPECT_FALSE(std::filesystem::exists(dir / "TempCreateDir"));
  }
  {
    // Without StartDocument nothing is written.
    CKeynoteWriter writer;
    auto page = docxtest::Page(612, 792);
    EXPECT_FALSE(writer.WritePage(page.get(), 1));
    EXPECT_FALSE(writer.Finish(L""));
  }
}


// A word of the line at x (fake measuring: 10-point words are 5 per character, blanks 2.5 wide).
CTextWord* At(const std::wstring& text, float x, float y, int linkKind = -1, const std::wstring& link = L"") {
  CTextWord* w = docxtest::Word(text, 1, 10);
  // The width is what the fake measuring gives at 10 points. "Read" at 72 is 4 * 5 = 20 wide and
  // ends at 92, so gaps can be worked out from the positions given.
  w->m_layout = docxtest::Rect(x, y, 5.0f * static_cast<float>(text.size()), 12);
  // The kinds used in these tests are 1 for a web address, 2 for mail and 3 for a page of the
  // document; -1 stands for no link.
  w->m_iLinkType = linkKind;
  w->m_strLink = link;
  return w;
}

// The line's rectangle is given, not worked out from its words, so the caller has to keep the two
// in agreement.
CTextLine* LineAt(float x, float y, float w, std::initializer_list<CTextWord*> words) {
  CTextLine* line = docxtest::Line(words);
  line->m_layout = docxtest::Rect(x, y, w, 12);
  return line;
}

// A page with a block of two lines 25 points apart, a ruled 2 x 2 table whose first row is one
// merged cell, a red border shared by two cells, a stroked path and a rotated line.
std::unique_ptr<CTextPage> RichPage() {
  auto page = docxtest::Page(612, 792);
  // Each word starts 3 after the end of the one before: 92 to 95 and 110 to 113. With blanks 2.5
  // wide both gaps give one blank.
  CTextLine* first = LineAt(72, 100, 200, {At(L"Read", 72, 100), At(L"the", 95, 100, 1, L"example.org/a?b=1&c=\"2\""),
                                           At(L"guide", 113, 100)});
  // The first line ends at 100 + 12 = 112 and this one starts at 137, which makes the 25 points
  // between them. The last word ends in a control character that must not reach the document.
  CTextLine* second = LineAt(72, 137, 200, {At(L"Mail", 72, 137, 2, L"mailto:team@example.org"),
                                            At(L"page", 100, 137, 3, L"2"), At(L"end\x01", 123, 137)});
  CTextLine* block = docxtest::Block(docxtest::Rect(72, 100, 200, 49), {first, second});
  page->m_lstObjects.push_back(docxtest::Flow({block}));

  auto* table = new CLogicTable();
  // Positions are edges, so three of them bound two columns, and likewise two rows.
  table->m_vecColPos = {72, 172, 272};
  table->m_vecRowPos = {300, 320, 340};
  table->m_layout = docxtest::Rect(72, 300, 200, 40);
  // Rows and columns count from 1, and the end cell is included in the span. The text sits 2
  // points inside the cell: in column 2 it starts at 74 + 100 = 174. An empty text leaves the cell
  // without content.
  auto cell = [&](int r1, int c1, int r2, int c2, const std::wstring& text) {
    auto* c = new CLogicUnitCell();
    c->m_startUnitCell = {r1, c1};
    c->m_endUnitCell = {r2, c2};
    c->m_leftBorderColor.m_dAlpha = 1;
    c->m_fLeftBorderWidth = c->m_fRightBorderWidth = c->m_fTopBorderWidth = c->m_fBottomBorderWidth = 1;
    if (!text.empty()) {
      CTextLine* content = docxtest::Block(docxtest::Rect(74 + 100.0f * (c1 - 1), 302 + 20.0f * (r1 - 1), 40, 12),
                                           {LineAt(74 + 100.0f * (c1 - 1), 302 + 20.0f * (r1 - 1), 40,
                                                   {At(text, 74 + 100.0f * (c1 - 1), 302 + 20.0f * (r1 - 1))})});
      c->m_pContent = content;
    }
    table->m_vecLogicCells.push_back(c);
    return c;
  };
  // Spans columns 1 to 2 of the first row, so that row has one cell object for two grid places.
  cell(1, 1, 1, 2, L"Head");
  CLogicUnitCell* left = cell(2, 1, 2, 1, L"Left");
  CLogicUnitCell* right = cell(2, 2, 2, 2, L"");
  // Both cells describe the same edge at x = 172, one as its right border and the other as its
  // left. The writer has to see them as one line.
  left->m_rightBorderColor = right->m_leftBorderColor = {255, 0, 0, 255};
  right->m_fillColor = {200, 220, 240, 255};
  page->m_lstObjects.push_back(docxtest::Flow({table}));

  auto* path = new CPathObject();
  path->m_bFilled = false;
  path->m_layout = docxtest::Rect(100, 50, 40, 20);
  // Five points for four segments: the last repeats the first, so the outline closes.
  const float pts[][2] = {{100, 50}, {140, 50}, {140, 70}, {100, 70}, {100, 50}};
  for (int k = 0; k < 4; ++k) {
    auto* s = new CLineObject();
    s->m_ptStart = {pts[k][0], pts[k][1]};
    s->m_ptEnd = {pts[k + 1][0], pts[k + 1][1]};
    s->m_color = {0, 0, 255, 255};
    s->m_bStroked = true;
    s->m_fWidth = 2;
    path->m_vecLines.push_back(s);
  }
  page->m_vecPaths.push_back(path);

  auto* item = new CTextBoxItem();
  // Made without words, because the ones below need rectangles that At does not give.
  auto* turned = LineAt(500, 400, 12, {});
  auto* up = At(L"Up", 500, 430);
  // At lays words out horizontally. In a turned line the length runs down the page, so the two
  // letters take a height of 10 and the line's thickness of 12 becomes the width.
  up->m_layout = docxtest::Rect(500, 430, 12, 10);
  auto* text = At(L"text", 500, 405);
  // The word covers 407 to 427 and "Up" starts at 430. The gap of 3 along y must become the blank
  // between them.
  text->m_layout = docxtest::Rect(500, 407, 12, 20);
  // "Up" is listed first although it lies lower on the page: the line is read from bottom to top.
  turned->m_lstWords = {up, text};
  turned->m_layout = docxtest::Rect(500, 405, 12, 35);
  item->m_pText = turned;
  item->m_layout = turned->m_layout;
  item->m_iAngle = 90;
  page->m_vecTextBoxes.push_back(item);
  return page;
}

std::string WriteRich(const std::filesystem::path& dst, const std::filesystem::path& work) {
  CKeynoteWriter writer;
  // EXPECT instead of ASSERT, because this function returns a string. After a failure it carries
  // on and the caller sees a short or empty text.
  EXPECT_TRUE(writer.StartDocument(2, W(dst), docxtest::ResourceFolder(), W(work), brisktest::FakeGetWidthOfString));
  // Two equal pages, so anything numbered per slide instead of per document would clash between
  // them.
  auto one = RichPage(), two = RichPage();
  EXPECT_TRUE(writer.WritePage(one.get(), 1));
  EXPECT_TRUE(writer.WritePage(two.get(), 2));
  EXPECT_TRUE(writer.Finish(L""));
  writer.ReleaseHelpers();
  return docxtest::ReadZip(dst)["index.apxl"];
}

TEST(KeynoteWriter, TextLinksTablesAndShapes) {
  TempDir dir;
  const std::string xml = WriteRich(dir / "rich.key", dir.path());
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
  const pugi::xml_node presentation = doc.child("key:presentation");
  // Every id once, every reference and parent resolves: theme, slides and generated styles.
  EXPECT_EQ(CheckReferences(presentation), std::vector<std::string>{});
  const pugi::xml_node slide = presentation.child("key:slide-list").child("key:slide");
  const pugi::xml_node drawables = slide.child("key:page").child("sf:layers").last_child().child("sf:drawables");
  std::vector<std::string> kinds;
  // Text boxes and paths are both sf:shape; the autosize attribute is what tells them apart.
  for (const pugi::xml_node& d : drawables.children())
    kinds.push_back(std::string(d.name()) + (d.attribute("can-autosize-h") ? " box" : ""));
  // The shape, the text box of the block, the table, the rotated line.
  EXPECT_EQ(kinds, (std::vector<std::string>{"sf:shape", "sf:shape box", "sf:tabular-info", "sf:shape box"}));
  const std::wstring text = docxtest::Wide(xml);
  // The path is moved to its own corner: the point (100, 50) of the page becomes (0, 0).
  EXPECT_NE(text.find(L"sfa:path=\"M 0 0 L 40 0  L 40 20  L 0 20  L 0 0 Z M 0 20\""), std::wstring::npos);

  // Lines: runs with the link in the middle; 25 points become two 10-point spacers and one of 5.
  const pugi::xml_node body = drawables.child("sf:shape").next_sibling().child("sf:text").child("sf:text-storage").child("sf:text-body");
  std::vector<std::string> paragraphs;
  for (const pugi::xml_node& p : body.children("sf:p")) paragraphs.push_back(p.attribute("sf:style").value());
  // Both lines of text share style 33, as they have the same spacing. The two full spacers use the
  // slide's fixed style and the remaining 5 points use a generated one.
  EXPECT_EQ(paragraphs, (std::vector<std::string>{"paragraph-new-style-33-page-0", "paragraph-style-emptyspace-page-0",
                                                  "paragraph-style-emptyspace-page-0", "paragraph-empty-new-style-1-page-0",
                                                  "paragraph-new-style-33-page-0"}));
  std::vector<std::string> runs;
  for (const pugi::xml_node& r : body.first_child().children()) runs.push_back(r.name());
  // The link stands beside the spans as a run of its own, and the first line is closed by a break.
  EXPECT_EQ(runs, (std::vector<std::string>{"sf:span", "sf:link", "sf:span", "sf:br"}));
  // The parser has undone the escaping, so the ampersand and the quotation marks appear as they
  // were set. The missing scheme was added.
  EXPECT_STREQ(body.first_child().child("sf:link").attribute("href").value(), "http://example.org/a?b=1&c=\"2\"");
  const pugi::xml_node secondLine = body.last_child();
  // The address already had its mailto: and it is not put in front a second time.
  EXPECT_STREQ(secondLine.child("sf:link").attribute("href").value(),
               "mailto:team@example.org?subject=email%20subject");
  EXPECT_EQ(secondLine.select_nodes("sf:link").size(), 1u);  // the page link is plain text
  EXPECT_EQ(text.find(L"\x01"), std::wstring::npos);
  // Even the first word of the line, which starts at the block's left edge, has a blank in its
  // span.
  EXPECT_NE(text.find(L"> Read</sf:span>"), std::wstring::npos);
  // The blank after the link belongs to the next word's span, not to the link.
  EXPECT_NE(text.find(L"> guide</sf:span>"), std::wstring::npos);
  // The rotated line keeps its angle and the blank between its words.
  EXPECT_NE(text.find(L"sf:angle=\"90\""), std::wstring::npos);
  EXPECT_NE(text.find(L"> text</sf:span>"), std::wstring::npos);

  // The table: the merged head, the shared red border written once, the filled cell.
  const pugi::xml_node grid = drawables.child("sf:tabular-info").child("sf:tabular-model").child("sf:grid");
  const pugi::xml_node head = grid.child("sf:datasource").first_child();
  EXPECT_STREQ(head.name(), "sf:t");
  EXPECT_STREQ(head.attribute("sf:col-span").value(), "2");
  // The place covered by the merged cell keeps an entry of its own, sf:s, directly behind the cell
  // that covers it.
  EXPECT_STREQ(head.next_sibling().name(), "sf:s");
  // The search is cut at the end of the first slide, so the equal table on the second cannot add
  // to the count.
  EXPECT_EQ(Count(text.substr(0, text.find(L"</key:slide>")), L"sfa:ID=\"table-border-ver-right-0-1\""), 1u);
  // The shared edge is kept as the left cell's right border, so the right cell's left border must
  // not appear.
  EXPECT_EQ(text.find(L"table-border-ver-left-0-2"), std::wstring::npos);
  EXPECT_STREQ(grid.child("sf:vertical-gridline-styles").attribute("sf:array-size").value(), "1");
  // The fill's red part: 200 / 255 = 0.784314.
  EXPECT_NE(text.find(L"sfa:r=\"0.784314\""), std::wstring::npos);
  // The second slide numbers its own tables, shapes and strokes on.
  EXPECT_NE(text.find(L"sf:tabular-info-1"), std::wstring::npos);
  EXPECT_EQ(Count(text, L"sfa:ID=\"SFTTableStyle-1-15\""), 1u);
}

// A filled rectangle whose fill is fully transparent but whose outline is stroked keeps its
// outline on the slide, with no fill.
TEST(KeynoteWriter, TransparentFilledStrokedRectangleKeepsItsOutline) {
  TempDir dir;
  CKeynoteWriter writer;
  ASSERT_TRUE(writer.StartDocument(1, W(dir / "outline.key"), docxtest::ResourceFolder(), W(dir.path()),
                                   brisktest::FakeGetWidthOfString));
  auto page = docxtest::Page(612, 792);
  auto* outline = docxtest::RectanglePath(docxtest::Rect(100, 100, 80, 40), true, 0);
  // The path is marked as filled, but the alpha of 0 makes the fill invisible. Dropping the shape
  // for that reason would lose the outline set in the next line.
  outline->m_fillColor = {200, 30, 30, 0};
  for (auto* s : outline->m_vecLines) s->m_color = {0, 0, 128, 255};
  page->m_vecPaths.push_back(outline);
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  ASSERT_TRUE(writer.Finish(L""));
  writer.ReleaseHelpers();
  Package package;
  ReadPackage(dir / "outline.key", package);
  const pugi::xml_node presentation = package.doc.child("key:presentation");
  EXPECT_EQ(CheckReferences(presentation), std::vector<std::string>{});
  // pugixml compares prefixed names in a path as plain text, so no namespaces have to be declared.
  // The path starts at a slide to leave out the shapes of the theme.
  const pugi::xml_node shape = presentation.select_node("//key:slide//sf:drawables/sf:shape").node();
  ASSERT_TRUE(shape);
  EXPECT_STREQ(shape.select_node("sf:geometry/sf:size").node().attribute("sfa:w").value(), "80");
  // The shape holds only the id of its style, so fill and stroke are checked by following the
  // reference to the generated style.
  const std::string style = shape.select_node("sf:style/sf:graphic-style-ref").node().attribute("sfa:IDREF").value();
  const pugi::xml_node map =
      presentation.select_node(("//sf:graphic-style[@sfa:ID='" + style + "']/sf:property-map").c_str()).node();
  ASSERT_TRUE(map);
  // No fill is written as an explicit sf:null, not by leaving the element out.
  EXPECT_TRUE(map.select_node("sf:fill/sf:null"));
  // The outline's blue part: 128 / 255 = 0.501961.
  EXPECT_STREQ(map.select_node("sf:stroke/sf:stroke/sf:color").node().attribute("sfa:b").value(), "0.501961");
  EXPECT_TRUE(map.select_node("sf:stroke/sf:stroke/sf:pattern[@sf:type='solid']"));
}

TEST(KeynoteWriter, TheSameInputGivesTheSameDocument) {
  // Two separate folders, so a path, a time or a random number that got into the document would
  // make the texts differ.
  TempDir a, b;
  const std::string first = WriteRich(a / "a.key", a.path());
  const std::string second = WriteRich(b / "b.key", b.path());
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  // The two tables still get different model ids.
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_buffer(first.data(), first.size()));
  const auto models = doc.select_nodes("//sf:tabular-model");
  ASSERT_EQ(models.size(), 2u);
  // Together with the equality above this means that the model ids differ within a document but
  // repeat from run to run, so they cannot be random.
  EXPECT_STRNE(models[0].node().attribute("sf:id").value(), models[1].node().attribute("sf:id").value());
}

// A page whose text is one block of many lines (as a ruled grid of numbers gives): the text box is
// written around the paragraphs without copying them, and must come out exactly as the text
// helpers make it, with every word in order, the non-ASCII ones included.
TEST(KeynoteWriter, AWholePageInOneBlockIsOneTextBoxWithEveryWord) {
  TempDir dir;
  const auto dst = dir / "block.key";
  auto page = docxtest::Page(612, 792);
  std::vector<std::wstring> words;
  std::vector<CTextLine*> lines;
  for (int r = 0; r < 60; ++r) {
    // Lines are 12 high and 12 apart, so they touch and no spacer paragraphs come between them.
    // That is why exactly 60 paragraphs are expected below.
    CTextLine* line = LineAt(20, 20.0f + 12.0f * static_cast<float>(r), 560, {});
    for (int c = 0; c < 20; ++c) {
      // The running number, 0 to 1199, makes each word different, so a lost, doubled or swapped
      // word shows up in the comparison.
      std::wstring text = std::to_wstring(r * 20 + c);
      if (c == 3) text += L"\u00fc\u5b57";     // a Latin and a CJK letter
      if (c == 7) text += L"\U0001F600";        // beyond the basic plane
      // Needs the markup escaping. From 1011 on, the word has six characters and is 30 wide while
      // columns are 28 apart, so the next word starts before this one ends and must still be
      // written.
      if (c == 11) text += L"&<";
      line->m_lstWords.push_back(At(text, 20.0f + 28.0f * static_cast<float>(c), line->m_layout.pos.y));
      words.push_back(text);
    }
    lines.push_back(line);
  }
  // The rectangle is larger than the lines need, and it is this size, 580 by 760, that the
  // expected text box below has to carry.
  CTextLine* block = docxtest::Block(docxtest::Rect(20, 20, 580, 760), {});
  for (CTextLine* line : lines) block->m_lstChildren.push_back(line);
  page->m_lstObjects.push_back(docxtest::Flow({block}));
  {
    CKeynoteWriter writer;
    ASSERT_TRUE(writer.StartDocument(1, W(dst), docxtest::ResourceFolder(), W(dir.path()),
                                     brisktest::FakeGetWidthOfString));
    ASSERT_TRUE(writer.WritePage(page.get(), 1));
    ASSERT_TRUE(writer.Finish(L""));
  }
  Package package;
  ReadPackage(dst, package);
  const pugi::xml_node presentation = package.doc.child("key:presentation");
  EXPECT_EQ(CheckReferences(presentation), std::vector<std::string>{});
  const pugi::xml_node body = presentation.select_node("//key:slide//sf:drawables/sf:shape/sf:text/sf:text-storage/sf:text-body").node();
  ASSERT_TRUE(body);
  EXPECT_EQ(std::distance(body.children("sf:p").begin(), body.children("sf:p").end()), 60);
  // Every word in order: the spans' text, the blanks between words left out.
  std::vector<std::wstring> read;
  // Searches at any depth, so spans nested deeper than a paragraph would be read too.
  for (const pugi::xpath_node& span : body.select_nodes(".//sf:span")) {
    std::wstring text = docxtest::Wide(span.node().text().get());
    // Blanks are written into the span of the word that follows them, so they are cut off in
    // front. Spans with a tab or nothing but blanks have no word and are skipped.
    const size_t first = text.find_first_not_of(L' ');
    if (first != std::wstring::npos) read.push_back(text.substr(first));
  }
  EXPECT_EQ(read, words);

  // The text box, byte for byte, as the text helpers make it around the same paragraphs.
  const std::wstring& text = package.text;
  const std::wstring drawables = L"<sf:drawables sfa:ID=\"NSMutableArray-0-317\">";
  // Starts from the first slide's drawables, so that a text body of the theme is not picked up by
  // mistake.
  const size_t open = text.find(L"<sf:text-body>", text.find(drawables));
  const size_t close = text.find(L"</sf:text-body>", open);
  ASSERT_NE(close, std::wstring::npos);
  // 14 is the length of the opening tag <sf:text-body>.
  const std::wstring paragraphs = text.substr(open + 14, close - open - 14);
  const CKeynoteTextHelper helper(brisktest::FakeGetWidthOfString);
  // Built from inside out: storage around the paragraphs, frame around the storage, shape around
  // the frame. The position and size are those of the block, and 0 and 21 are the first shape and
  // geometry numbers of a document.
  const std::wstring box =
      helper.Shape(helper.TextFrame(helper.TextStorage(paragraphs, true, 21, L"SFSStylesheet-15"),
                                    L"SFWPLayoutStyle-0-258", 21),
                   false, L"", L"", 20, 20, 580, 760, 580, 760, -1, 0, 21, 0);
  // With the list's opening and closing tags on both sides, this also proves that the slide holds
  // nothing but this box.
  EXPECT_NE(text.find(drawables + box + L"</sf:drawables>"), std::wstring::npos);
  EXPECT_EQ(text.find(L'\x01'), std::wstring::npos);

  // A second opinion from an independent reader, taken only where the tool is installed. The
  // checks above do not depend on it.
  if (std::filesystem::exists("/usr/bin/key2text")) {
    const auto out = dir / "block.txt";
    // The quotes keep a path with blanks in one piece for the shell.
    const std::string command = "/usr/bin/key2text '" + dst.string() + "' > '" + out.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out, std::ios::binary);
    const std::wstring shown = docxtest::Wide(std::string(std::istreambuf_iterator<char>(in), {}));
    size_t at = 0;
    for (const std::wstring& word : words) {
      // key2text shows the XML text unescaped.
      at = shown.find(word, at);
      ASSERT_NE(at, std::wstring::npos) << docxtest::Narrow(word);
      // The search goes on behind the last hit, so the words must come in order. It is looser than
      // the comparison above, as a short number can also be found inside a longer one.
      at += word.size();
    }
  }
}

TEST(KeynoteWriter, LibetonyekReadsThePackage) {
  if (!std::filesystem::exists("/usr/bin/key2text")) GTEST_SKIP() << "key2text is not installed";
  TempDir dir;
  const auto dst = dir / "read.key";
  CKeynoteWriter writer;
  ASSERT_TRUE(writer.StartDocument(2, W(dst), docxtest::ResourceFolder(), W(dir.path()), nullptr));
  auto page = docxtest::Page(612, 792);
  page->m_lstImages.push_back(PictureFile(dir / "p.jpg", docxtest::Rect(10, 10, 200, 150), 0));
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  // The same page again makes a second slide, so the reader also meets a document with several
  // slides and pictures.
  ASSERT_TRUE(writer.WritePage(page.get(), 2));
  ASSERT_TRUE(writer.Finish(L""));
  const std::string command = std::string("/usr/bin/key2text '") + dst.string() + "'" + " > /dev/null 2>&1";
  // Only the exit status counts here, and the text the tool prints is thrown away.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
