/*
 * Checks how vector paths and pictures become VML inside w:pict elements, first as text from
 * writeShape, writeSegmentPath and writeImage, then in a page body and in a finished package.
 * Positions are written in points, while a shape's inner coordinates are in twips, 20 to the
 * point. A picture is written as a media file and takes the next number of the link list it shares
 * with hyperlinks, so the order in which a page writes its parts decides the ids. writePageContent
 * sorts shapes and pictures by paint order, puts them before the text and decides which pictures
 * lie behind it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DocxLib/DocxGenerate/DocxWriter.h"
#include "DocxLib/DocxGenerate/DrawingWriter.h"
#include "DocxLib/DocxGenerate/PageWriter.h"
#include "support/TestDirs.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace fs = std::filesystem;
using namespace docxtest;
using brisktest::TempDir;
using nsPDFData::CImageObject;
using nsPDFData::CLineObject;
using nsPDFData::CPathObject;

namespace {

// The value of attribute `name` in the first element of `text` that carries it.
std::wstring Attribute(const std::wstring& text, const std::wstring& name) {
  // The leading space keeps a longer name with the same ending from matching.
  const std::wstring key = L" " + name + L"=\"";
  const size_t at = text.find(key);
  // The marker tells a missing attribute from an empty one.
  if (at == std::wstring::npos) return L"<none>";
  const size_t start = at + key.size();
  return text.substr(start, text.find(L'"', start) - start);
}

// The points of a VML path text after its "m x,y l": pairs of numbers.
std::vector<std::pair<long, long>> PathPoints(const std::wstring& path) {
  std::vector<std::pair<long, long>> points;
  const size_t l = path.find(L'l');
  std::vector<long> numbers;
  // Reading starts behind the l, so the m point is not counted: "m200,400l200,400,2200,400e" gives
  // (200,400) and (2200,400). Without an l, npos + 1 wraps to 0 and the opening m ends the loop at
  // once.
  size_t pos = l + 1;
  while (pos < path.size() && (iswdigit(path[pos]) || path[pos] == L'-')) {
    size_t used = 0;
    numbers.push_back(std::stol(path.substr(pos), &used));
    // stol reports how many characters it used, sign included, which moves the position to the
    // comma or the end mark.
    pos += used;
    if (pos < path.size() && path[pos] == L',') ++pos;
  }
  // A last number without a partner is dropped.
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) points.emplace_back(numbers[i], numbers[i + 1]);
  return points;
}

}  // namespace

TEST(DocxShape, StraightSegmentIsSampledInTwips) {
  std::unique_ptr<CPathObject> path(Path(Rect(10, 20, 100, 0), {Segment(10, 20, 110, 20)}));
  const std::wstring text = writeShape(*path);
  const std::wstring pathText = Attribute(text, L"path");
  // Coordinates are points times 20, so (10, 20) becomes 200,400. The start appears twice, once as
  // the m point and once as the first sample.
  EXPECT_EQ(pathText.rfind(L"m200,400l200,400,", 0), 0u) << Narrow(pathText);
  ASSERT_GE(pathText.size(), 10u);
  EXPECT_EQ(pathText.substr(pathText.size() - 10), L",2200,400e");
  const auto points = PathPoints(pathText);
  // A segment gives 120 samples, with both its ends among them.
  ASSERT_EQ(points.size(), 120u);
  // With both control points at the start the samples are x = 10 + 100 t^3 and crowd toward it.
  for (size_t i = 1; i < points.size(); ++i) {
    EXPECT_EQ(points[i].second, 400);
    EXPECT_GE(points[i].first, points[i - 1].first);
  }
  // Halfway, t^3 is about 0.125, so x is about 22.5 points or 450 twips, below the limit of 700.
  // Evenly spaced samples would be near 1200 here.
  EXPECT_LT(points[60].first, 200 + 2000 / 4);

  // A second segment repeats its start as its first sample, after a comma.
  std::unique_ptr<CLineObject> down(Segment(110, 20, 110, 40));
  // Passing false writes a segment that continues a path: no m or l, just a comma and the samples.
  const std::wstring second = writeSegmentPath(*down, false);
  EXPECT_EQ(second.rfind(L",2200,400,2200,", 0), 0u);
  // The leading comma is swapped for an l so that PathPoints finds where the samples begin.
  EXPECT_EQ(PathPoints(L"l" + second.substr(1)).size(), 120u);
  // The segment is deleted by hand, so its pointer must leave the vector before the path is used
  // again. A path without segments then gives empty text.
  delete path->m_vecLines.front();
  path->m_vecLines.clear();
  EXPECT_EQ(writeShape(*path), L"");
}

TEST(DocxShape, ClosedFilledAndStroked) {
  // "e x" marks a closed path and a bare "e" an open one. Two segments that return to their start
  // do not count as closed, nor do three that end at (0, 9) instead of (0, 0), and neither gets a
  // fill.
  const struct {
    const char* name;
    CPathObject* path;
    const wchar_t* ending;
    const wchar_t* fill;
  } cases[] = {
      {"closed and filled", RectanglePath(Rect(0, 0, 10, 10), true), L"e x", L" fillcolor=\"#c08000\""},
      {"closed, not filled", RectanglePath(Rect(0, 0, 10, 10), false), L"e x", L" filled=\"f\""},
      {"two segments back to the start", Path(Rect(0, 0, 10, 10), {Segment(0, 0, 10, 10), Segment(10, 10, 0, 0)}, true),
       L"e", L" filled=\"f\""},
      {"three segments, open", Path(Rect(0, 0, 10, 10), {Segment(0, 0, 10, 0), Segment(10, 0, 10, 10), Segment(10, 10, 0, 9)}, true),
       L"e", L" filled=\"f\""},
  };
  for (const auto& c : cases) {
    // The table holds raw pointers; each is taken over here and freed at the end of its round.
    std::unique_ptr<CPathObject> owner(c.path);
    // The red part is cut, not rounded: 192.7 gives 192, or c0, where rounding would give c1.
    c.path->m_fillColor = {192.7, 128, 0, 255};
    const std::wstring text = writeShape(*c.path);
    const std::wstring pathText = Attribute(text, L"path");
    // The extra character is the final 0 of the last coordinate, so the ending must follow the
    // number directly.
    EXPECT_EQ(pathText.substr(pathText.size() - wcslen(c.ending) - 1), std::wstring(L"0") + c.ending) << c.name;
    // The opening quote is the one that closes the path attribute, which pins the fill right
    // behind it.
    EXPECT_NE(text.find(std::wstring(L"\"") + c.fill + L" stroked="), std::wstring::npos) << c.name;
    EXPECT_EQ(PathPoints(pathText).size(), 120 * c.path->m_vecLines.size()) << c.name;
  }

  // The outline comes from the first segment only.
  std::unique_ptr<CPathObject> path(Path(Rect(0, 0, 10, 10), {Segment(0, 0, 10, 0), Segment(10, 0, 10, 10, true, 2)}));
  CLineObject& first = *path->m_vecLines[0];
  first.m_fWidth = 0.5f;
  // 255, 0 and 16 become ff, 00 and 10, and the width of 0.5 is written with three decimals.
  first.m_color = {255, 0, 16, 255};
  EXPECT_NE(writeShape(*path).find(L" stroked=\"t\" strokeweight=\"0.500pt\" strokecolor=\"#ff0010\">"), std::wstring::npos);
  first.m_bStroked = false;
  const std::wstring unstroked = writeShape(*path);
  // Without a stroke the tag closes right after stroked="f", with no weight or colour.
  EXPECT_NE(unstroked.find(L" filled=\"f\" stroked=\"f\">"), std::wstring::npos);
  EXPECT_EQ(unstroked.find(L"v:stroke"), std::wstring::npos);

  // Indexed by m_nDashStyle; null marks the styles, 0 and 5, that write no v:stroke element.
  const wchar_t* dashes[] = {nullptr, L"longDash", L"dash", L"longDashDot", L"longDashDotDot", nullptr};
  for (int dash = 0; dash <= 5; ++dash) {
    // m_bStroked is still false from the step above, so the dash element depends on the style
    // alone.
    first.m_nDashStyle = dash;
    const std::wstring text = writeShape(*path);
    if (dashes[dash] == nullptr)
      EXPECT_EQ(text.find(L"<v:stroke"), std::wstring::npos) << dash;
    else
      EXPECT_NE(text.find(L"\n\t\t\t\t<v:path arrowok=\"t\" />\n\t\t\t\t<v:stroke dashstyle=\"" + std::wstring(dashes[dash]) +
                          L"\" />\n\t\t\t</v:shape>"),
                std::wstring::npos)
          << dash;
  }
}

TEST(DocxShape, GroupPlacedOnThePageBehindTheText) {
  // The box has a negative and a fractional value: -0.5 points is -10 twips and 30.25 points is
  // 605. The group and the shape inside it must carry the same origin and size, or the path would
  // be moved or scaled.
  std::unique_ptr<CPathObject> path(RectanglePath(Rect(-0.5f, 20, 100, 30.25f), true));
  const std::wstring text = writeShape(*path);
  EXPECT_EQ(text.rfind(L"\n\t<w:pict>\n\t\t<v:group style=\"position:absolute;margin-left:-0.500pt;margin-top:20.000pt;"
                       L"width:100.000pt;height:30.250pt;mso-position-horizontal-relative:page;"
                       L"mso-position-vertical-relative:page;z-index:-10\" coordorigin=\"-10,400\" coordsize=\"2000,605\">"
                       L"\n\t\t\t<v:shape style=\"position:absolute;left:-10;top:400;width:2000;height:605\" "
                       L"coordorigin=\"-10,400\" coordsize=\"2000,605\" path=\"m-10,400l-10,400,",
                       0),
            0u)
      << Narrow(text.substr(0, 400));
  EXPECT_EQ(text.substr(text.size() - 38), L"\n\t\t\t</v:shape>\n\t\t</v:group>\n\t</w:pict>");
  pugi::xml_document doc;
  EXPECT_TRUE(ParseBody(L"<w:p><w:r>" + text + L"</w:r></w:p>", doc));

  // A rule without height still maps its coordinate space onto its box.
  std::unique_ptr<CPathObject> rule(Path(Rect(10, 20, 100, 0), {Segment(10, 20, 110, 20)}));
  // A height of 0 would leave nothing to scale by, so the coordinate space gets a height of 1
  // twip.
  EXPECT_EQ(Attribute(writeShape(*rule), L"coordsize"), L"2000,1");
}

TEST(DocxPicture, NumberedWithTheLinksAndWrittenAsMedia) {
  TempDir temp;
  const std::wstring folder = Wide(temp.str());
  // writeImage does not create the media folder, so a test that calls it without a started writer
  // has to.
  fs::create_directories(temp / "word/media/image");
  const std::string jpeg = JpegBytes();
  ASSERT_FALSE(jpeg.empty());
  std::unique_ptr<CImageObject> first(Picture(Rect(72.5f, 100, 200.25f, 50), jpeg));
  std::unique_ptr<CImageObject> second(Picture(Rect(-3.25f, 0, 10, 10), jpeg));

  CDocxLinkList links;
  // The number is 7 plus the length of the list before the call: 7 for the empty list, then 9 for
  // the second picture, as the web link between them takes 8. The last argument puts the picture
  // behind the text.
  const std::wstring a = writeImage(*first, links, folder, true);
  links.emplace_back(kDocxLinkWeb, L"http://example.com");
  const std::wstring b = writeImage(*second, links, folder, false);
  EXPECT_EQ(a, L"\n\t<w:pict>\n\t\t<v:shape style=\"position:absolute;margin-left:72.500pt;margin-top:100.000pt;"
               L"width:200.250pt;height:50.000pt;mso-position-horizontal-relative:page;"
               L"mso-position-vertical-relative:page;z-index:-10\" type=\"#_x0000_t75\">"
               L"\n\t\t\t<v:imagedata r:id=\"rId7\" o:title=\"\"/>\n\t\t</v:shape>\n\t</w:pict>");
  EXPECT_NE(b.find(L"margin-left:-3.250pt;"), std::wstring::npos);
  EXPECT_NE(b.find(L";z-index:0\""), std::wstring::npos);
  EXPECT_NE(b.find(L"r:id=\"rId9\""), std::wstring::npos);
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0], std::make_pair(kDocxLinkPicture, std::wstring(L"image")));
  EXPECT_EQ(links[2].first, kDocxLinkPicture);
  // Identical pictures still get a file each.
  EXPECT_EQ(brisktest::ReadFileBytes(temp / "word/media/image/7.jpeg"), jpeg);
  EXPECT_EQ(brisktest::ReadFileBytes(temp / "word/media/image/9.jpeg"), jpeg);
  // Number 8 belongs to the link, which has no file.
  EXPECT_FALSE(fs::exists(temp / "word/media/image/8.jpeg"));
}

TEST(DocxPicture, PicturesWithoutJpegBytesAreLeftOut) {
  TempDir temp;
  fs::create_directories(temp / "word/media/image");
  const std::string jpeg = JpegBytes();
  const struct {
    const char* name;
    std::string bytes;
    std::wstring folder;
  } cases[] = {
      {"no bytes (encoding failed)", std::string(), Wide(temp.str())},
      {"raw pixels", std::string(16 * 12 * 3, '\x7f'), Wide(temp.str())},
      {"file cannot be written", jpeg, Wide((temp / "missing").string())},
  };
  for (const auto& c : cases) {
    std::unique_ptr<CImageObject> image(Picture(Rect(0, 0, 10, 10), c.bytes));
    CDocxLinkList links;
    EXPECT_EQ(writeImage(*image, links, c.folder, false), L"") << c.name;
    // The list must stay unchanged when a picture is dropped; an entry without a file would become
    // a relationship to a missing part and use up a number.
    EXPECT_TRUE(links.empty()) << c.name;
  }
  EXPECT_TRUE(fs::is_empty(temp / "word/media/image"));
}

TEST(DocxPicture, PaintOrderAndBehindTextOnThePage) {
  TempDir temp;
  fs::create_directories(temp / "word/media/image");
  const std::string jpeg = JpegBytes();
  auto page = Page(612, 792);
  CTextLine* group = Group({Line({Word(L"text", 0)})});
  // The text area spans x 72 to 372 and y 100 to 120. The pictures below are placed against these
  // edges, and the first overlaps the corner by one point each way.
  group->m_layout = Rect(72, 100, 300, 20);
  page->m_lstObjects.push_back(Flow({Block(Rect(72, 100, 300, 20), {group})}));
  page->m_vecPaths.push_back(RectanglePath(Rect(1, 1, 5, 5), true, 7));
  page->m_vecPaths.push_back(RectanglePath(Rect(2, 2, 5, 5), true, 3));
  page->m_lstImages.push_back(Picture(Rect(371, 119, 50, 50), jpeg, 5));   // overlaps the paragraph
  page->m_lstImages.push_back(Picture(Rect(372, 100, 50, 50), jpeg, 8));   // shares an edge only
  page->m_lstImages.push_back(Picture(Rect(72, 120, 50, 50), jpeg, 9));    // shares an edge only

  CDocxLinkList links;
  int pictures = 0;
  const std::wstring body = writePageContent(page.get(), links, Wide(temp.str()), pictures, true, 1);
  EXPECT_EQ(pictures, 3);
  // Each item is recognised by its left margin, so the offsets of shapes and pictures in this test
  // all differ.
  const size_t shape3 = body.find(L"margin-left:2.000pt"), picture5 = body.find(L"margin-left:371.000pt"),
               shape7 = body.find(L"margin-left:1.000pt"), picture8 = body.find(L"margin-left:372.000pt"),
               text = body.find(L">text<");
  // The paint order 3, 5, 7, 8 wins over the order in which the items were added, and the text
  // comes last.
  EXPECT_TRUE(shape3 < picture5 && picture5 < shape7 && shape7 < picture8 && picture8 < text) << Narrow(body);
  EXPECT_EQ(Count(body, L"z-index:-10\" type=\"#_x0000_t75\""), 1u);
  EXPECT_LT(body.find(L"z-index:-10\" type=\"#_x0000_t75\""), picture8);
  EXPECT_EQ(Count(body, L"z-index:0\" type=\"#_x0000_t75\""), 2u);

  // On a page without text no picture lies behind it.
  auto bare = Page(612, 792);
  bare->m_lstImages.push_back(Picture(Rect(0, 0, 612, 792), jpeg, 1));
  // The list and the counter are carried on from the first page, so this picture takes the next
  // free number.
  const std::wstring bareBody = writePageContent(bare.get(), links, Wide(temp.str()), pictures, true, 2);
  EXPECT_NE(bareBody.find(L"z-index:0\" type=\"#_x0000_t75\""), std::wstring::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseBody(body + bareBody, doc));
  // Two shapes and three pictures on the first page and one picture on the second make six.
  EXPECT_EQ(doc.select_nodes("//w:p/w:r/w:pict").size(), 6u);
}

TEST(DocxPicture, PackageRelatesPicturesAndLinksInOneSequence) {
  TempDir temp;
  const std::string jpeg = JpegBytes();
  const fs::path docx = temp / "pictures.docx";
  CDocxWriter writer;
  ASSERT_TRUE(writer.startDocument(2, 1, 1, Wide(docx.string()), ResourceFolder(), Wide(temp.str())));
  // Page 1: one picture and two linked words; page 2: one picture. A page writes its pictures
  // before its text.
  auto first = Page(612, 792);
  CTextWord* a = Word(L"a");
  a->m_iLinkType = 1;
  a->m_strLink = L"http://a.example";
  CTextWord* b = Word(L"b", 0);
  b->m_iLinkType = 2;
  b->m_strLink = L"b@example.com";
  first->m_lstObjects.push_back(Flow({Block(Rect(72, 72, 100, 20), {Group({Line({a, b})})})}));
  first->m_lstImages.push_back(Picture(Rect(300, 300, 100, 80), jpeg));
  auto second = Page(612, 792);
  second->m_lstImages.push_back(Picture(Rect(300, 300, 100, 80), jpeg));
  ASSERT_TRUE(writer.writePage(first.get(), 1));
  ASSERT_TRUE(writer.writePage(second.get(), 2));
  ASSERT_TRUE(writer.endDocument());

  EXPECT_EQ(CheckPackage(docx), std::vector<std::string>());
  const auto entries = ReadZip(docx);
  EXPECT_EQ(entries.at("word/media/image/7.jpeg"), jpeg);
  // The first page uses 7 for its picture and 8 and 9 for its two links, so the second page's
  // picture is 10. The count goes on across pages.
  EXPECT_EQ(entries.at("word/media/image/10.jpeg"), jpeg);
  EXPECT_EQ(entries.count("word/media/image/8.jpeg") + entries.count("word/media/image/9.jpeg"), 0u);
  const std::string& rels = entries.at("word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                      "Target=\"media/image/7.jpeg\""),
            std::string::npos);
  EXPECT_NE(rels.find("Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\""),
            std::string::npos);
  // The id and the file name carry the same number, which ties the reference in the body to its
  // media file.
  EXPECT_NE(rels.find("Id=\"rId10\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                      "Target=\"media/image/10.jpeg\""),
            std::string::npos);
}
