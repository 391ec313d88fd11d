// The Numbers writer: sheets and drawing order, generated graphic styles, picture drawables and the
// package frame in both sheet modes.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/FileHelper.h"
#include "iwork/numbers/NumbersWriter.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"
#include "tests/support/TestDirs.h"

namespace {

using docxtest::Narrow;

// The folder holding "Resource/NumbersRes": the source tree.
std::wstring Resources() { return std::filesystem::path(BRISK_SOURCE_DIR).wstring(); }

// The text starts with a space so that ParseFragment can put it straight after the tag name
// "root". The four prefixes are the ones the expected texts of these tests use on their tags and
// attributes.
std::string Namespaces() {
  return " xmlns:ls=\"http://developer.apple.com/namespaces/ls\" xmlns:sf=\"http://developer.apple.com/namespaces/sf\""
         " xmlns:sfa=\"http://developer.apple.com/namespaces/sfa\""
         " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
}

// The added root element gives the parser one document element even when the fragment has several
// or is plain text, so queries on a parsed fragment start below "root". pugixml's load_buffer
// copies the bytes, so the local string may go out of scope while the caller keeps using the
// document.
bool ParseFragment(const std::wstring& fragment, pugi::xml_document& doc) {
  const std::string xml = "<root" + Namespaces() + ">" + Narrow(fragment) + "</root>";
  return static_cast<bool>(doc.load_buffer(xml.data(), xml.size()));
}

// The sheet's text with its random global id replaced by a fixed one.
std::wstring FixedId(std::wstring sheet) {
  // The key ends with the opening quote, so at + key.size() is the first character of the id
  // itself.
  const std::wstring key = L"sf:global-id-string=\"";
  // Exactly 32 characters are replaced, which fits the id length checked in
  // ThirdSheetIdsEmptyContentAndRefs. A shorter id would take the closing quote and the text after
  // it along, and the exact comparison would then fail.
  for (size_t at = sheet.find(key); at != std::wstring::npos; at = sheet.find(key, at + 1))
    sheet.replace(at + key.size(), 32, L"GID");
  return sheet;
}

// ---- sheets ----

TEST(NumbersSheets, SheetOneExactText) {
  CNumbersInfoHelper info;
  // The arguments are the sheet number, the text for the foreground drawables, the text for the
  // drawing order and the sheet's geometry number. The last one comes back as "sf:geometry-22";
  // the other ids are derived from the sheet number.
  const std::wstring sheet =
      info.Workspace(1, L"<sf:media sfa:ID=\"sf:media-0\"></sf:media>", info.DrawableRef(0, L"sf:media-0"), 22);
  // The sheet is compared as text, not as a parsed tree, so attribute order and the choice between
  // a self-closing tag and a pair of tags are part of what is checked.
  EXPECT_EQ(FixedId(sheet),
            L"<ls:workspace ls:workspace-name=\"Sheet 1\" sfa:ID=\"ls:workspace-0\">"
            L"<ls:page-info sfa:ID=\"ls:page-info-0\">"
            L"<sf:geometry sfa:ID=\"sf:geometry-22\">"
            L"<sf:naturalSize sfa:h=\"3.4028234663852886e+38\" sfa:w=\"3.4028234663852886e+38\"/>"
            L"<sf:size sfa:h=\"3.4028234663852886e+38\" sfa:w=\"3.4028234663852886e+38\"/>"
            L"<sf:position sfa:x=\"0\" sfa:y=\"0\"/></sf:geometry>"
            L"<sf:layers sfa:ID=\"sf:layers-0\">"
            L"<sf:layer sfa:ID=\"sf:layer-0\"><sf:type sfa:ID=\"sf:type-0\">"
            L"<sf:string sfa:string=\"LSWorkspaceBackgroundLayer\"/></sf:type>"
            L"<sf:drawables sfa:ID=\"sf:drawables-0\"/><sf:guides sfa:ID=\"sf:guides-0\"/></sf:layer>"
            L"<sf:layer sfa:ID=\"sf:layer-1\"><sf:type sfa:ID=\"sf:type-1\">"
            L"<sf:string sfa:string=\"LSWorkspaceForegroundLayer\"/></sf:type>"
            L"<sf:drawables sfa:ID=\"sf:drawables-1\"><sf:media sfa:ID=\"sf:media-0\"></sf:media></sf:drawables>"
            L"<sf:guides sfa:ID=\"sf:guides-1\"/></sf:layer></sf:layers></ls:page-info>"
            L"<ls:workspace-style-ref sfa:IDREF=\"ls:workspace-style-1\"/>"
            L"<ls:z-order sfa:ID=\"ls:z-order-0\"><sf:media-ref sfa:IDREF=\"sf:media-0\"/></ls:z-order>"
            L"<ls:workspace-id sf:global-id-string=\"GID\" sfa:ID=\"ls:workspace-id-0\"/></ls:workspace>");
}

TEST(NumbersSheets, ThirdSheetIdsEmptyContentAndRefs) {
  CNumbersInfoHelper info;
  // Empty drawables and an empty drawing order are valid input: the sheet is still complete and
  // well formed.
  const std::wstring sheet = info.Workspace(3, L"", L"", 40);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(sheet, doc));
  const auto ws = doc.child("root").child("ls:workspace");
  EXPECT_STREQ(ws.attribute("ls:workspace-name").value(), "Sheet 3");
  EXPECT_STREQ(ws.attribute("sfa:ID").value(), "ls:workspace-2");
  // Ids count from zero, so sheet 3 uses 2 for the elements it has once. A sheet has two layers,
  // background and foreground, so sheet 1 has 0 and 1 and sheet 3 has 2 * 2 = 4 and 5. Without the
  // doubling, layers of neighbouring sheets would share ids.
  for (const char* id : {"ls:page-info-2", "sf:layers-2", "ls:z-order-2", "ls:workspace-id-2", "sf:layer-4",
                         "sf:drawables-4", "sf:guides-4", "sf:layer-5", "sf:type-5", "sf:drawables-5"})
    EXPECT_TRUE(doc.select_node((std::string("//*[@sfa:ID='") + id + "']").c_str())) << id;
  // Empty foreground drawables and drawing order keep both tags.
  EXPECT_NE(sheet.find(L"<sf:drawables sfa:ID=\"sf:drawables-5\"></sf:drawables>"), std::wstring::npos);
  // Checked on the raw text because a parsed document no longer tells an empty pair of tags from a
  // self-closing tag.
  EXPECT_NE(sheet.find(L"<ls:z-order sfa:ID=\"ls:z-order-2\"></ls:z-order>"), std::wstring::npos);
  const std::string gid = ws.child("ls:workspace-id").attribute("sf:global-id-string").value();
  // Other helpers here count on this form: FixedId replaces 32 characters, and
  // IndexWithoutRandomIds recognises an id by 32 uppercase hexadecimal digits between quotes.
  EXPECT_EQ(gid.size(), 32u);
  EXPECT_EQ(gid.find_first_not_of("0123456789ABCDEF"), std::string::npos);
  // Sheets made in quick succession still get distinct global ids.
  EXPECT_NE(info.FirstWorkspaceId(), info.FirstWorkspaceId());
  // A drawables text holding "</" stands inside the foreground drawables.
  const std::wstring nested = info.Workspace(1, L"<a></a>", L"", 21);
  EXPECT_NE(nested.find(L"<sf:drawables sfa:ID=\"sf:drawables-1\"><a></a></sf:drawables>"), std::wstring::npos);
}

TEST(NumbersSheets, DrawableRefKindsAndSingleSheet) {
  CNumbersInfoHelper info;
  EXPECT_EQ(info.DrawableRef(0, L"sf:media-3"), L"<sf:media-ref sfa:IDREF=\"sf:media-3\"/>");
  EXPECT_EQ(info.DrawableRef(1, L"sf:shape-2"), L"<sf:shape-ref sfa:IDREF=\"sf:shape-2\"/>");
  EXPECT_EQ(info.DrawableRef(2, L"sf:tabular-info-0"), L"<sf:tabular-info-ref sfa:IDREF=\"sf:tabular-info-0\"/>");
  // The kinds are 0 for a picture, 1 for a shape and 2 for a table. Any other number tested here
  // gives an empty text, so nothing is added to the drawing order.
  EXPECT_EQ(info.DrawableRef(3, L"x"), L"");
  // The single sheet: sheet 1's ids, two spaces in the foreground layer's first tags.
  const std::wstring single = info.SingleSheet(L"<x/>", L"<sf:media-ref sfa:IDREF=\"sf:media-0\"/>", 25);
  EXPECT_NE(single.find(L"<sf:layer sfa:ID=\"sf:layer-1\"> <sf:type sfa:ID=\"sf:type-1\"> <sf:string"),
            std::wstring::npos);
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(single, doc));
  // The first 200 characters end inside the sheet's geometry, ahead of the layers. Up to there the
  // two forms must agree, although their drawables differ and the single sheet has extra spaces in
  // its foreground layer.
  EXPECT_EQ(FixedId(single).substr(0, 200), FixedId(info.Workspace(1, L"", L"", 25)).substr(0, 200));
  EXPECT_TRUE(doc.select_node("//sf:layer[@sfa:ID='sf:layer-1']/sf:drawables[@sfa:ID='sf:drawables-1']/x"));
  EXPECT_TRUE(doc.select_node("//ls:z-order[@sfa:ID='ls:z-order-0']/sf:media-ref"));
}

// ---- generated styles ----

TEST(NumbersStyles, SpacerTextboxAndPictureStylesTakeNumberedIds) {
  // One object serves all three calls because it carries the running stroke number: the picture
  // style takes 225 and the text-box style, written next, takes 226. Swapping the calls or using a
  // new object for each would change the expected ids.
  CNumbersStyleSheetHelepr styles;
  EXPECT_EQ(styles.WriteEmptySpaceParagraphStyle(L"paragraph-style-emptyspace", 10.0f),
            L"<sf:paragraphstyle sf:parent-ident=\"graphic-textbox-paragraph-style-default\" "
            L"sfa:ID=\"paragraph-style-emptyspace\"><sf:property-map><sf:lineSpacing>"
            L"<sf:linespacing sfa:ID=\"sf:linespacing-0\" sf:amt=\"10\" sf:mode=\"absolute\"/>"
            L"</sf:lineSpacing></sf:property-map></sf:paragraphstyle>");
  const std::wstring image = styles.WriteImageGraphicStyle();
  EXPECT_EQ(image,
            L"<sf:graphic-style sf:parent-ident=\"graphic-image-style-default\" sfa:ID=\"image-style-1\">"
            L"<sf:property-map><sf:stroke><sf:stroke sfa:ID=\"sf:strok-225\" sf:miter-limit=\"4\" sf:width=\"1\" "
            L"sf:cap=\"butt\" sf:join=\"miter\"><sf:pattern sfa:ID=\"sf:pattern-225\" sf:phase=\"0\" "
            L"sf:type=\"empty\"><sf:pattern/></sf:pattern><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" "
            L"sfa:r=\"0\" sfa:g=\"0\" sfa:b=\"0\" sfa:a=\"0\"/></sf:stroke></sf:stroke>"
            L"<sf:fill><sf:color xsi:type=\"sfa:calibrated-rgb-color-type\" sfa:r=\"0.41568627450980394\" "
            L"sfa:g=\"0.66274509803921566\" sfa:b=\"0.39215686274509803\" sfa:a=\"1\"/></sf:fill>"
            L"<sf:opacity><sf:number sfa:number=\"1\" sfa:type=\"f\"/></sf:opacity>"
            L"<sf:externalTextWrap><sf:external-text-wrap sf:wrap-style=\"regular\" sf:floating-wrap-enabled=\"false\" "
            L"sf:direction=\"both\" sf:attachment-wrap-type=\"aligned\" sf:floating-wrap-type=\"directional\" "
            L"sf:margin=\"0\" sf:alpha-threshold=\"0\" sf:inline-wrap-enabled=\"false\"/></sf:externalTextWrap>"
            L"</sf:property-map></sf:graphic-style>");
  const std::wstring textbox = styles.WriteTextboxGraphicStyle();
  pugi::xml_document doc;
  ASSERT_TRUE(ParseFragment(textbox, doc));
  const auto map = doc.select_node("//sf:graphic-style[@sfa:ID='textbox-style-1']/sf:property-map").node();
  ASSERT_TRUE(map);
  // Collecting the child names in sequence catches a property that is missing, added or moved;
  // looking each one up by name would not notice a changed order.
  std::vector<std::string> order;
  for (pugi::xml_node p : map.children()) order.push_back(p.name());
  EXPECT_EQ(order, (std::vector<std::string>{"sf:stroke", "sf:opacity", "sf:externalTextWrap", "sf:padding", "sf:fill"}));
  EXPECT_TRUE(map.select_node("sf:stroke/sf:stroke[@sfa:ID='sf:strok-226'][@sf:width='0']/sf:pattern[@sfa:ID='sf:pattern-226']"));
  EXPECT_TRUE(map.select_node("sf:padding/sf:padding[@sf:bottom='0'][@sf:left='0'][@sf:right='0'][@sf:top='0']"));
  EXPECT_STREQ(doc.select_node("//sf:graphic-style").node().attribute("sf:parent-ident").value(),
               "graphic-textbox-style-default");
}

TEST(NumbersPictures, MediaElementExactText) {
  CNumbersImageHelper images;
  // Picture number 2 appears in the media, image-media, filtered-image and unfiltered ids, while
  // the geometry takes its own number, 30, and the data element gets 9. The pixel size 640 x 480.5
  // is written twice, as natural size and as the unfiltered size; 320 x 240 is the size on the
  // sheet.
  EXPECT_EQ(images.WriteImage(L"image-style-1", L"picture-2.jpeg", 2, 30, 12.5f, 100, 640, 480.5f, 320, 240),
            L"<sf:media sfa:ID=\"sf:media-2\"><sf:geometry sfa:ID=\"sf:geometry-30\">"
            L"<sf:naturalSize sfa:w=\"640\" sfa:h=\"480.5\"/><sf:size sfa:w=\"320\" sfa:h=\"240\"/>"
            L"<sf:position sfa:x=\"12.5\" sfa:y=\"100\"/></sf:geometry>"
            L"<sf:style><sf:graphic-style-ref sfa:IDREF=\"image-style-1\"/></sf:style>"
            L"<sf:content><sf:image-media sfa:ID=\"sf:image-media-2\"><sf:filtered-image "
            L"sfa:ID=\"sf:filtered-image-2\"><sf:unfiltered sfa:ID=\"sf:unfiltered-2\">"
            L"<sf:size sfa:w=\"640\" sfa:h=\"480.5\"/>"
            L"<sf:data sfa:ID=\"sf:data-9\" sf:path=\"picture-2.jpeg\" sf:displayname=\"picture-2.jpeg\"/>"
            L"</sf:unfiltered></sf:filtered-image></sf:image-media></sf:content></sf:media>");
}

// ---- vector paths and shape drawables ----

TEST(NumbersPaths, PathTextAndVisibility) {
  using docxtest::Path;
  using docxtest::Segment;
  const CNumbersGraphicsHelper graphics;
  // The corner of the box is what matters for the path text: points are written relative to it.
  // With the corner at (100, 200), the segment end (150, 200) becomes "L 50 0".
  auto box = [](float x, float y) { return docxtest::Rect(x, y, 100, 100); };
  // A segment that starts where the one before ended adds just its "L" part, as (10, 0) to (10,
  // 10) does. One that starts elsewhere, such as (0, 5) after an end at (10, 0), begins with a new
  // "M". A path with no segments gives an empty text.
  struct Case {
    nsPDFData::CPathObject* path;
    std::wstring text;
  } cases[] = {
      {Path(box(100, 200), {Segment(100, 200, 150, 200)}), L"M 0 0 L 50 0"},
      // A single point is drawn from the origin.
      {Path(box(100, 200), {Segment(130, 240, 130, 240)}), L"M 0 0 L 30 40"},
      // A closed triangle closes with "Z M" and the start of its last segment.
      {Path(box(0, 0), {Segment(0, 0, 10, 0), Segment(10, 0, 10, 10), Segment(10, 10, 0, 0)}),
       L"M 0 0 L 10 0  L 10 10  L 0 0 Z M 10 10"},
      // An open polyline stays open; a second stroke starts with its own move.
      {Path(box(0, 0), {Segment(0, 0, 10, 0), Segment(10, 0, 10, 10)}), L"M 0 0 L 10 0  L 10 10 "},
      {Path(box(0, 0), {Segment(0, 0, 10, 0), Segment(0, 5, 10, 5)}), L"M 0 0 L 10 0  M 0 5 L 10 5 "},
      {Path(box(0, 0), {}), L""},
  };
  for (Case& c : cases) {
    EXPECT_EQ(graphics.PathString(*c.path), c.text);
    // The table holds plain pointers, so each path is freed here after its one use.
    delete c.path;
  }
  // A curve: the text ends with a space.
  auto* curve = Segment(10, 10, 20, 10);
  // With the box corner at (10, 0), 10 is taken from each x and nothing from y: the control points
  // (12, 0) and (18, 0) become "2 0" and "8 0", and the end (20, 10) becomes "10 10".
  curve->m_bCurve = true;
  curve->m_ptCtrl1 = {12, 0};
  curve->m_ptCtrl2 = {18, 0};
  std::unique_ptr<nsPDFData::CPathObject> curved(Path(box(10, 0), {curve}));
  EXPECT_EQ(graphics.PathString(*curved), L"M 0 10 C 2 0 8 0 10 10 ");

  // Visibility: a white fill alone is not drawn; 250,250,250 is; a stroked segment always is.
  std::unique_ptr<nsPDFData::CPathObject> filled(docxtest::RectanglePath(box(0, 0), true));
  // Alpha 0 on all segments removes the outline, so the first two checks depend on the fill colour
  // alone. The steps below change the same path in place, so each check builds on the state left
  // by the one before.
  for (auto* s : filled->m_vecLines) s->m_color.m_dAlpha = 0;
  filled->m_fillColor = {255, 255, 255, 255};
  EXPECT_FALSE(graphics.IsVisible(*filled));
  filled->m_fillColor = {250, 250, 250, 255};
  EXPECT_TRUE(graphics.IsVisible(*filled));
  filled->m_fillColor = {255, 255, 255, 255};
  // One stroked segment is enough to make the path visible, and it need not be the first: here the
  // last of the rectangle's segments has its alpha restored while the fill is white again.
  filled->m_vecLines.back()->m_color.m_dAlpha = 255;
  EXPECT_TRUE(graphics.IsVisible(*filled));
  // Now the fill is switched off and the last segment goes back to alpha 0, so neither fill nor
  // outline is left to draw.
  filled->m_bFilled = false;
  filled->m_vecLines.back()->m_color.m_dAlpha = 0;
  EXPECT_FALSE(graphics.IsVisible(*filled));
}

TEST(NumbersShapes, TextBoxAndPathShapes) {
  // No width function is given, as the test calls Shape alone and passes all sizes in.
  const CNumbersTextHelper text(nullptr);
  // For a text box the outline is built from the size, 200 x 50.5, starting at the bottom left
  // corner, and the empty style name gives way to "textbox-style-1". The natural size drops the
  // fraction, so 50.5 becomes 50, while the size keeps it. The turn of 90 degrees is written as
  // sf:angle.
  EXPECT_EQ(text.Shape(L"<sf:text/>", false, L"", L"", 10, 20.5f, 200, 50.5f, 90, 2, 23),
            L"<sf:shape can-autosize-h=\"true\" can-autosize-v=\"true\" sfa:sfclass=\"shape\" sfa:ID=\"sf:shape-2\">"
            L"<sf:geometry sfa:ID=\"sf:geometry-23\" sf:angle=\"90\"><sf:naturalSize sfa:w=\"200\" sfa:h=\"50\"/>"
            L"<sf:size sfa:w=\"200\" sfa:h=\"50.5\"/><sf:position sfa:x=\"10\" sfa:y=\"20.5\"/></sf:geometry>"
            L"<sf:style><sf:graphic-style-ref sfa:IDREF=\"textbox-style-1\"/></sf:style>"
            L"<sf:path><sf:bezier-path sfa:ID=\"sf:bezier-path-2\"><sf:bezier sfa:ID=\"bezier-2\" "
            L"sfa:path=\"M 0 50.5 L 200 50.5 L 200 0 L 0 0 Z M 0 50.5\"/></sf:bezier-path></sf:path>"
            L"<sf:text/></sf:shape>");
  // A path shape uses the path and style handed in and has neither the autosize attributes nor an
  // angle, although 90 is passed. The natural size is cut towards zero: 99.9 gives 99, and -3.7
  // gives -3, where rounding down would give -4.
  const std::wstring path = text.Shape(L"", true, L"M 0 0 L 5 5", L"shape-style-0", 0, 0, 99.9f, -3.7f, 90, 0, 21);
  // Searching backwards from position 0 can match at the start alone, so this checks that the text
  // begins with the given part.
  EXPECT_EQ(path.rfind(L"<sf:shape sfa:sfclass=\"shape\" sfa:ID=\"sf:shape-0\"><sf:geometry sfa:ID=\"sf:geometry-21\">"
                       L"<sf:naturalSize sfa:w=\"99\" sfa:h=\"-3\"/><sf:size sfa:w=\"99.9\" sfa:h=\"-3.7\"/>",
                       0),
            0u);
  EXPECT_NE(path.find(L"<sf:graphic-style-ref sfa:IDREF=\"shape-style-0\"/>"), std::wstring::npos);
  EXPECT_NE(path.find(L"sfa:path=\"M 0 0 L 5 5\"/>"), std::wstring::npos);
  // Angles of 0 and -1 both leave the attribute out, so an upright shape carries no sf:angle.
  EXPECT_EQ(text.Shape(L"", false, L"", L"", 0, 0, 1, 1, 0, 0, 0).find(L"sf:angle"), std::wstring::npos);
  EXPECT_EQ(text.Shape(L"", false, L"", L"", 0, 0, 1, 1, -1, 0, 0).find(L"sf:angle"), std::wstring::npos);
}

// ---- the writer and the package ----

nsPDFData::CLayout Rect(float x, float y, float w, float h) {
  // A layout is a corner and a size, so the bottom edge is y + h. The stacking test depends on
  // that sum: y 600 and height 100 give a bottom of 700.
  nsPDFData::CLayout r;
  r.pos.x = x;
  r.pos.y = y;
  r.siz.sx = w;
  r.siz.sy = h;
  return r;
}

// Writes a real JPEG of 16 x 12 pixels, the same pixel size that Picture sets, and returns its
// path for use as an image path.
std::string JpegFile(const brisktest::TempDir& dir, const std::string& name) {
  const std::string path = (dir / name).string();
  EXPECT_TRUE(WriteStringFile(path, docxtest::JpegBytes(16, 12)));
  return path;
}

// The order goes into m_nNodeNum, the drawing number by which a page's drawables are sorted in the
// z-order; it is independent of the picture's place in the page's list. An empty path stands for a
// picture without a file. The tests hand the new object to a page's image list.
nsPDFData::CImageObject* Picture(const nsPDFData::CLayout& rect, const std::string& path, int order) {
  auto* image = new nsPDFData::CImageObject();
  image->m_layout = rect;
  image->m_strImagePath = path;
  image->m_fPixelWidth = 16;
  image->m_fPixelHeight = 12;
  image->m_nNodeNum = order;
  return image;
}

// True gives each page its own sheet, false stacks all pages on a single one.
NumbersConvertOption Options(bool onePagePerSheet) {
  NumbersConvertOption option;
  option.m_bIsConvertOnePageInOneSheet = onePagePerSheet;
  return option;
}

// Parses index.xml of the package and checks the package's shape: index.xml and the pictures it
// names, every sfa:IDREF resolving (built-in texts included), no id defined twice.
void LoadPackage(const std::filesystem::path& archive, pugi::xml_document& doc, size_t pictures) {
  // A failed ASSERT leaves just this function, not the calling test, which then goes on with a
  // document that may be empty. The ASSERT macros also require the function to return void.
  const auto entries = docxtest::ReadZip(archive);
  // The exact count means that a leftover file, a picture stored twice or a packed prototype
  // thumbnail fails here, and not just a missing picture.
  ASSERT_EQ(entries.size(), pictures + 1);
  const auto found = entries.find("index.xml");
  ASSERT_NE(found, entries.end());
  EXPECT_EQ(found->second.find('\n'), std::string::npos);
  EXPECT_EQ(found->second.rfind("<?xml version=\"1.0\" ?><ls:document ls:version=\"92008102400\" xmlns:ls=", 0), 0u);
  ASSERT_TRUE(doc.load_buffer(found->second.data(), found->second.size()));
  // All ids are collected before the first reference is checked, because a reference may stand
  // ahead of the element it names. insert() reports false in its second value when the id was
  // already there, which exposes duplicates.
  std::set<std::string> ids;
  for (pugi::xpath_node n : doc.select_nodes("//*[@sfa:ID]"))
    EXPECT_TRUE(ids.insert(n.node().attribute("sfa:ID").value()).second) << n.node().attribute("sfa:ID").value();
  for (pugi::xpath_node n : doc.select_nodes("//*[@sfa:IDREF]"))
    EXPECT_TRUE(ids.count(n.node().attribute("sfa:IDREF").value())) << n.node().attribute("sfa:IDREF").value();
  // The pictures of the sheets are in the package; the prototypes' thumbnails are not.
  for (pugi::xpath_node n : doc.select_nodes("//ls:workspace-array//sf:data"))
    EXPECT_TRUE(entries.count(n.node().attribute("sf:path").value()));
}

TEST(NumbersPackage, EmptyDocumentHasTheFrameOnly) {
  brisktest::TempDir dir;
  CNumbersWriter writer;
  writer.SetResourcesFolder(Resources());
  // The third argument is the folder in which the writer makes its work folder "TempCreateDir".
  // The width function may be null here because the page has no text to measure.
  ASSERT_TRUE(writer.StartDocument(1, (dir / "out.numbers").wstring(), dir.path().wstring(), nullptr, Options(true)));
  auto page = docxtest::Page(612, 792);
  ASSERT_TRUE(writer.WritePage(page.get(), 1, true));
  ASSERT_TRUE(writer.Finish());
  writer.ReleaseHelpers();
  pugi::xml_document doc;
  LoadPackage(dir / "out.numbers", doc, 0);
  // A document always has a sheet to open: "Sheet 1" with one empty text box.
  EXPECT_EQ(doc.select_nodes("/ls:document/ls:workspace-array[@sfa:ID='ls:workspace-array-0']/ls:workspace").size(), 1u);
  // A paragraph without a span is one without a run of text, so this finds the placeholder box:
  // present, complete and empty.
  EXPECT_EQ(doc.select_nodes("//ls:workspace[@ls:workspace-name='Sheet 1']//sf:drawables[@sfa:ID='sf:drawables-1']/"
                             "sf:shape[@sfa:ID='sf:shape-0']//sf:p[not(sf:span)]").size(), 1u);
  // Anonymous styles: workspace style, spacer style, text-box style.
  std::vector<std::string> styles;
  for (pugi::xml_node s : doc.select_node("/ls:document/ls:stylesheet/sf:anon-styles").node().children())
    styles.push_back(s.attribute("sfa:ID").value());
  // The list is compared whole and in order. The page has no picture, so "image-style-1" must not
  // appear.
  EXPECT_EQ(styles, (std::vector<std::string>{"ls:workspace-style-1", "paragraph-style-emptyspace", "textbox-style-1"}));
  // Once the document is finished, the work folder is gone and just the package remains.
  EXPECT_FALSE(std::filesystem::exists(dir / "TempCreateDir"));
}

TEST(NumbersPackage, OneSheetPerPagePicturesAndDrawingOrder) {
  brisktest::TempDir dir;
  CNumbersWriter writer;
  writer.SetResourcesFolder(Resources());
  ASSERT_TRUE(writer.StartDocument(3, (dir / "out.numbers").wstring(), dir.path().wstring(), nullptr, Options(true)));
  auto page1 = docxtest::Page(612, 792);
  // Pictures are numbered by their place in the list, not by drawing number: a.jpg becomes media 0
  // and b.jpg media 1. The picture without a file between them is left out and uses up no number.
  page1->m_lstImages.push_back(Picture(Rect(10, 20, 80, 60), JpegFile(dir, "a.jpg"), 9));
  page1->m_lstImages.push_back(Picture(Rect(0, 0, 10, 10), "", 1));  // the reader made no file
  page1->m_lstImages.push_back(Picture(Rect(100, 200, 80, 60), JpegFile(dir, "b.jpg"), 4));
  auto page2 = docxtest::Page(612, 792);  // nothing on it: no sheet
  auto page3 = docxtest::Page(612, 792);
  page3->m_lstImages.push_back(Picture(Rect(5, 5, 16, 12), JpegFile(dir, "c.jpg"), 0));
  ASSERT_TRUE(writer.WritePage(page1.get(), 1, true));
  ASSERT_TRUE(writer.WritePage(page2.get(), 2, true));
  ASSERT_TRUE(writer.WritePage(page3.get(), 3, true));
  ASSERT_TRUE(writer.Finish());
  pugi::xml_document doc;
  // Four pictures were added to the pages, but the one without a file does not count, which leaves
  // three in the package.
  LoadPackage(dir / "out.numbers", doc, 3);
  const auto sheets = doc.select_nodes("/ls:document/ls:workspace-array/ls:workspace");
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_STREQ(sheets[0].node().attribute("ls:workspace-name").value(), "Sheet 1");
  // The sheet keeps the number of its page, so the empty page 2 leaves a gap in the names. The ids
  // follow the same number: the foreground layer of sheet 3 is layer 2 * 2 + 1 = 5.
  EXPECT_STREQ(sheets[1].node().attribute("ls:workspace-name").value(), "Sheet 3");
  EXPECT_TRUE(sheets[1].node().select_node(".//sf:layer[@sfa:ID='sf:layer-5']/sf:drawables/sf:media[@sfa:ID='sf:media-2']"));
  // Picture 0 takes geometry 21; the z-order lists the page's pictures by drawing number.
  EXPECT_TRUE(doc.select_node("//sf:media[@sfa:ID='sf:media-0']/sf:geometry[@sfa:ID='sf:geometry-21']"));
  EXPECT_TRUE(doc.select_node("//sf:media[@sfa:ID='sf:media-0']//sf:data[@sf:path='picture-0.jpeg']"));
  const auto refs = sheets[0].node().select_nodes("ls:z-order/sf:media-ref");
  ASSERT_EQ(refs.size(), 2u);
  // The drawing numbers are 9 for media 0 and 4 for media 1, so media 1 is drawn first and lies
  // underneath.
  EXPECT_STREQ(refs[0].node().attribute("sfa:IDREF").value(), "sf:media-1");
  EXPECT_STREQ(refs[1].node().attribute("sfa:IDREF").value(), "sf:media-0");
  EXPECT_EQ(sheets[1].node().select_nodes("ls:z-order/*").size(), 1u);
  // All three pictures share one style, which is written once although two sheets use it.
  EXPECT_EQ(doc.select_nodes("//sf:graphic-style[@sfa:ID='image-style-1']").size(), 1u);
  // The sheets' geometries do not repeat the drawables' numbers.
  EXPECT_STREQ(sheets[0].node().select_node("ls:page-info/sf:geometry").node().attribute("sfa:ID").value(),
               "sf:geometry-23");
  // Geometry numbers run through the whole document: 21 and 22 for the pictures of page 1, 23 for
  // its sheet, and 24 for the picture of page 3. Page 2 makes no sheet and takes none.
  EXPECT_STREQ(doc.select_node("//sf:media[@sfa:ID='sf:media-2']/sf:geometry").node().attribute("sfa:ID").value(),
               "sf:geometry-24");

  // The same writer starts the next document from the first numbers again.
  ASSERT_TRUE(writer.StartDocument(1, (dir / "second.numbers").wstring(), dir.path().wstring(), nullptr, Options(true)));
  // The counters are back at their first values right after the start, before any page is written.
  // Numbers that ran on would give the picture below a media id other than 0 and a geometry other
  // than 21.
  EXPECT_EQ(writer.m_imageIndex, 0);
  EXPECT_EQ(writer.m_iGeoID, 21);
  EXPECT_EQ(writer.m_iTabsID, 1);
  auto again = docxtest::Page(612, 792);
  again->m_lstImages.push_back(Picture(Rect(5, 5, 16, 12), JpegFile(dir, "d.jpg"), 0));
  ASSERT_TRUE(writer.WritePage(again.get(), 1, true));
  ASSERT_TRUE(writer.Finish());
  pugi::xml_document second;
  // Expecting exactly one picture also shows that the three pictures of the first document do not
  // end up in the second package.
  LoadPackage(dir / "second.numbers", second, 1);
  EXPECT_TRUE(second.select_node("//sf:media[@sfa:ID='sf:media-0']/sf:geometry[@sfa:ID='sf:geometry-21']"));
}

TEST(NumbersPackage, ShapesAndPicturesInDrawingOrder) {
  brisktest::TempDir dir;
  CNumbersWriter writer;
  writer.SetResourcesFolder(Resources());
  ASSERT_TRUE(writer.StartDocument(1, (dir / "out.numbers").wstring(), dir.path().wstring(), nullptr, Options(true)));
  auto page = docxtest::Page(612, 792);
  page->m_lstImages.push_back(Picture(Rect(10, 20, 80, 60), JpegFile(dir, "a.jpg"), 5));
  auto* hidden = docxtest::RectanglePath(Rect(10, 10, 50, 50), true, 1);  // white fill, nothing stroked
  // Two of the four paths must vanish without a trace: this one, white with no outline, and the
  // next, which has a fill but no segments. They get no shape number, no style and no place in the
  // drawing order.
  hidden->m_fillColor = {255, 255, 255, 255};
  for (auto* s : hidden->m_vecLines) s->m_color.m_dAlpha = 0;
  page->m_vecPaths.push_back(hidden);
  page->m_vecPaths.push_back(docxtest::Path(Rect(0, 0, 5, 5), {}, true, 2));  // filled, but no segment
  // The two visible rectangles stand in the list in the reverse of their drawing order, 9 before
  // 0. Shape numbers follow the list and the z-order follows the drawing numbers, so mixing up the
  // two would show.
  page->m_vecPaths.push_back(docxtest::RectanglePath(Rect(300, 300, 50, 50), false, 9));
  page->m_vecPaths.push_back(docxtest::RectanglePath(Rect(100, 100, 20, 20), true, 0));
  ASSERT_TRUE(writer.WritePage(page.get(), 1, true));
  ASSERT_TRUE(writer.Finish());
  pugi::xml_document doc;
  LoadPackage(dir / "out.numbers", doc, 1);
  // Two shapes, numbered in page order, each with its own style and geometry after the picture's.
  const auto shapes = doc.select_nodes("//sf:drawables[@sfa:ID='sf:drawables-1']/sf:shape");
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_STREQ(shapes[0].node().attribute("sfa:ID").value(), "sf:shape-0");
  // Pictures are numbered before shapes: the picture has geometry 21 and the first shape gets 22.
  EXPECT_STREQ(shapes[0].node().select_node("sf:geometry").node().attribute("sfa:ID").value(), "sf:geometry-22");
  EXPECT_STREQ(shapes[0].node().select_node("sf:style/sf:graphic-style-ref").node().attribute("sfa:IDREF").value(),
               "shape-style-0");
  // The y of 100 identifies this as the rectangle with drawing number 0, which confirms that shape
  // 1 is the second visible path in the list.
  EXPECT_STREQ(shapes[1].node().select_node("sf:geometry/sf:position").node().attribute("sfa:y").value(), "100");
  // Each shape has a style of its own. These take the stroke numbers after the picture style's
  // 225, namely 226 and 227, which leaves 228 for the text-box style.
  EXPECT_TRUE(doc.select_node("//sf:graphic-style[@sfa:ID='shape-style-1']/sf:property-map/sf:fill/sf:color"));
  EXPECT_FALSE(doc.select_node("//sf:graphic-style[@sfa:ID='shape-style-2']"));
  // Drawing order by the page's drawing numbers: shape 1 (0), picture (5), shape 0 (9).
  std::vector<std::string> refs;
  for (pugi::xml_node r : doc.select_node("//ls:z-order").node().children()) refs.push_back(r.attribute("sfa:IDREF").value());
  EXPECT_EQ(refs, (std::vector<std::string>{"sf:shape-1", "sf:media-0", "sf:shape-0"}));
  // The text-box style, written last, follows the picture and shape styles' stroke numbers.
  EXPECT_TRUE(doc.select_node("//sf:graphic-style[@sfa:ID='textbox-style-1']//sf:stroke[@sfa:ID='sf:strok-228']"));
}

// A filled rectangle whose fill is fully transparent but whose outline is stroked keeps its
// outline, and its fill is written as none rather than as an opaque one of its colour.
TEST(NumbersPackage, TransparentFilledStrokedRectangleKeepsItsOutline) {
  brisktest::TempDir dir;
  CNumbersWriter writer;
  writer.SetResourcesFolder(Resources());
  ASSERT_TRUE(writer.StartDocument(1, (dir / "out.numbers").wstring(), dir.path().wstring(), nullptr, Options(true)));
  auto page = docxtest::Page(612, 792);
  auto* outline = docxtest::RectanglePath(Rect(100, 100, 80, 40), true, 0);
  // The fill keeps a real colour and has alpha 0, so a writer that looked at the colour alone
  // would paint the rectangle red.
  outline->m_fillColor = {200, 30, 30, 0};
  for (auto* s : outline->m_vecLines) s->m_color = {0, 0, 128, 255};
  page->m_vecPaths.push_back(outline);
  ASSERT_TRUE(writer.WritePage(page.get(), 1, true));
  ASSERT_TRUE(writer.Finish());
  pugi::xml_document doc;
  LoadPackage(dir / "out.numbers", doc, 0);
  const pugi::xml_node shape = doc.select_node("//sf:drawables/sf:shape").node();
  ASSERT_TRUE(shape);
  EXPECT_STREQ(shape.select_node("sf:geometry/sf:size").node().attribute("sfa:w").value(), "80");
  // The style name is read from the shape and then looked up, so the test follows the reference
  // that a reader of the document would follow.
  const std::string style = shape.select_node("sf:style/sf:graphic-style-ref").node().attribute("sfa:IDREF").value();
  const pugi::xml_node map = doc.select_node(("//sf:graphic-style[@sfa:ID='" + style + "']/sf:property-map").c_str()).node();
  ASSERT_TRUE(map);
  // A fill of none is written as an explicit sf:null element; the fill property itself stays in
  // the map.
  EXPECT_TRUE(map.select_node("sf:fill/sf:null"));
  const pugi::xml_node color = map.select_node("sf:stroke/sf:stroke/sf:color").node();
  // Colour parts are written as fractions of 255 with six digits: 128 / 255 = 0.501961.
  EXPECT_STREQ(color.attribute("sfa:b").value(), "0.501961");
  EXPECT_TRUE(map.select_node("sf:stroke/sf:stroke/sf:pattern[@sf:type='solid']"));
}

TEST(NumbersPackage, SingleSheetStacksPagesTenPointsApart) {
  brisktest::TempDir dir;
  CNumbersWriter writer;
  writer.SetResourcesFolder(Resources());
  ASSERT_TRUE(writer.StartDocument(3, (dir / "out.numbers").wstring(), dir.path().wstring(), nullptr, Options(false)));
  auto page1 = docxtest::Page(612, 792);
  // The drawing numbers fall from page to page, 2, 1, 0, so that sorting across the pages would
  // turn the drawing order checked at the end around.
  page1->m_lstImages.push_back(Picture(Rect(0, 600, 50, 100), JpegFile(dir, "a.jpg"), 2));  // bottom 700
  auto page2 = docxtest::Page(612, 792);
  page2->m_lstImages.push_back(Picture(Rect(0, 550, 50, 100), JpegFile(dir, "b.jpg"), 1));  // bottom 650
  auto page3 = docxtest::Page(612, 792);
  page3->m_lstImages.push_back(Picture(Rect(0, 0, 50, 50), JpegFile(dir, "c.jpg"), 0));
  ASSERT_TRUE(writer.WritePage(page1.get(), 1, true));
  // After WritePage the field holds the offset at which that page was placed, not the one for the
  // next page, so it is still 0 after page 1.
  EXPECT_EQ(writer.m_fLastPageLastPosY, 0);
  ASSERT_TRUE(writer.WritePage(page2.get(), 2, true));
  // Page 1 ends at 600 + 100 = 700, and ten points of space give 710. The page height of 792 plays
  // no part; the lowest content does.
  EXPECT_EQ(writer.m_fLastPageLastPosY, 710);
  ASSERT_TRUE(writer.WritePage(page3.get(), 3, true));
  // Page 2 starts at 710 and its content reaches 650 down the page: 710 + 650 + 10 = 1370.
  EXPECT_EQ(writer.m_fLastPageLastPosY, 1370);
  ASSERT_TRUE(writer.Finish());
  pugi::xml_document doc;
  LoadPackage(dir / "out.numbers", doc, 3);
  const auto sheets = doc.select_nodes("/ls:document/ls:workspace-array/ls:workspace");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_STREQ(sheets[0].node().attribute("ls:workspace-name").value(), "Sheet 1");
  EXPECT_EQ(sheets[0].node().select_nodes(".//sf:drawables[@sfa:ID='sf:drawables-1']/sf:media").size(), 3u);
  // The offset of a page is added to the position of its drawables: 710 + 550 = 1260 for the
  // picture of page 2, and 1370 + 0 = 1370 for that of page 3.
  EXPECT_STREQ(doc.select_node("//sf:media[@sfa:ID='sf:media-1']/sf:geometry/sf:position").node().attribute("sfa:y").value(),
               "1260");
  EXPECT_STREQ(doc.select_node("//sf:media[@sfa:ID='sf:media-2']/sf:geometry/sf:position").node().attribute("sfa:y").value(),
               "1370");
  // The drawing order holds every page's references in page order; the sheet's geometry comes last.
  std::vector<std::string> refs;
  for (pugi::xpath_node r : doc.select_nodes("//ls:z-order[@sfa:ID='ls:z-order-0']/sf:media-ref"))
    refs.push_back(r.node().attribute("sfa:IDREF").value());
  // Drawing numbers order drawables within one page. Across pages the page order wins, so later
  // pages lie on top of earlier ones.
  EXPECT_EQ(refs, (std::vector<std::string>{"sf:media-0", "sf:media-1", "sf:media-2"}));
  // With a single sheet its geometry is numbered after those of all pages: the three pictures take
  // 21 to 23 and the sheet 24.
  EXPECT_STREQ(sheets[0].node().select_node("ls:page-info/sf:geometry").node().attribute("sfa:ID").value(),
               "sf:geometry-24");
}

// index.xml with every random identifier (32 hexadecimal digits in quotes) blanked.
std::string IndexWithoutRandomIds(const std::filesystem::path& archive) {
  const auto entries = docxtest::ReadZip(archive);
  const auto found = entries.find("index.xml");
  // A missing index.xml gives an empty text, which the calling test rejects before it compares the
  // runs; otherwise three failed packages would count as equal.
  if (found == entries.end()) return std::string();
  std::string xml = found->second;
  // For each quote, position at + 33 is where the closing quote of a 32-digit id would stand, and
  // the bound keeps that index inside the text. The id is accepted when the first character that
  // is not a hexadecimal digit is exactly that quote. The replacement has the same length, so the
  // rest of the text does not move.
  for (size_t at = xml.find('"'); at != std::string::npos && at + 33 < xml.size(); at = xml.find('"', at + 1))
    if (xml[at + 33] == '"' && xml.find_first_not_of("0123456789ABCDEF", at + 1) == at + 33)
      xml.replace(at + 1, 32, 32, 'X');
  return xml;
}

// A page's character styles go to their work file in pieces once they reach the piece size, and
// sheets and text boxes are assembled around their content. Written with everything gathered in
// memory, in pieces of one character or in pieces that leave rests in memory, a document must come
// out byte for byte the same, in both sheet modes.
TEST(NumbersPackage, WritingInPiecesKeepsTheDocumentBytes) {
  // A page with one block of `lines` lines of four words ("p1w1" ...), 14 points apart.
  auto textPage = [](const std::wstring& prefix, int lines) {
    auto page = docxtest::Page(612, 792);
    auto* block = new nsPDFData::CTextLine(nsPDFData::emBlock);
    block->m_layout = Rect(72, 100, 300, 14.0f * static_cast<float>(lines));
    // The word counter n runs on from line to line, so each word of a page is unique: six lines
    // give w1 to w24 and five lines give w1 to w20. A lost or swapped piece therefore changes the
    // text.
    for (int l = 0, n = 0; l < lines; ++l) {
      auto* line = new nsPDFData::CTextLine(nsPDFData::emLine);
      line->m_layout = Rect(72, 100 + 14.0f * static_cast<float>(l), 200, 12);
      for (int w = 0; w < 4; ++w) line->m_lstWords.push_back(docxtest::Word(prefix + L"w" + std::to_wstring(++n), 1));
      block->m_lstChildren.push_back(line);
    }
    page->m_lstObjects.push_back(docxtest::Flow({block}));
    return page;
  };
  brisktest::TempDir dir;
  const std::string jpeg = JpegFile(dir, "p.jpg");
  // SIZE_MAX is never reached, so everything stays in memory; this run is the reference. A size of
  // 1 sends out even the shortest text, and 4000 leaves a remainder behind that must still come
  // out in its place.
  const size_t pieceSizes[] = {SIZE_MAX, 1, 4000};
  for (bool onePagePerSheet : {true, false}) {
    std::string written[3];
    for (int run = 0; run < 3; ++run) {
      // The name depends on the run alone, so the second sheet mode writes over the packages of
      // the first. That does no harm, as each text is read into written[] before the next document
      // starts.
      const auto out = dir / ("out" + std::to_string(run) + ".numbers");
      CNumbersWriter writer;
      writer.SetResourcesFolder(Resources());
      ASSERT_TRUE(writer.StartDocument(2, out.wstring(), dir.path().wstring(), nullptr, Options(onePagePerSheet)));
      // Set after StartDocument and ahead of the first page, so both pages are written with the
      // same piece size.
      writer.m_nSpillPieceChars = pieceSizes[run];
      auto page1 = textPage(L"p1", 6);
      page1->m_lstImages.push_back(Picture(Rect(10, 600, 80, 60), jpeg, 3));
      page1->m_vecPaths.push_back(docxtest::RectanglePath(Rect(300, 300, 50, 50), false, 1));
      using docxtest::Cell;
      // The page carries text, a picture, a shape and a table together, so the comparison covers
      // the styles and drawables of each kind. The first cell spans two columns.
      page1->m_lstObjects.push_back(
          docxtest::Table({700, 720, 740}, {72, 200, 300}, {Cell(1, 1, 1, 2, L"head"), Cell(2, 1, 2, 1, L"12.5"),
                                                            Cell(2, 2, 2, 2, L"text")}));
      auto page2 = textPage(L"p2", 5);
      ASSERT_TRUE(writer.WritePage(page1.get(), 1, true));
      ASSERT_TRUE(writer.WritePage(page2.get(), 2, true));
      ASSERT_TRUE(writer.Finish());
      pugi::xml_document doc;
      LoadPackage(out, doc, 1);
      EXPECT_EQ(doc.select_nodes("//ls:workspace-array//sf:tabular-info").size(), 1u);
      written[run] = IndexWithoutRandomIds(out);
    }
    ASSERT_FALSE(written[0].empty());
    // Five lines of four words make w20 the last word of page 2. Finding it shows that the
    // reference run is complete, since three documents cut off in the same way would also be
    // equal.
    EXPECT_NE(written[0].find(">p2w20<"), std::string::npos);
    // Comparing inside EXPECT_TRUE keeps a failure message to the sheet mode and the piece size;
    // EXPECT_EQ would print both documents in full.
    for (int run = 1; run < 3; ++run)
      EXPECT_TRUE(written[0] == written[run]) << "one sheet per page " << onePagePerSheet << ", pieces of "
                                              << pieceSizes[run];
  }
}

// What a page has finished leaves memory when the page is written: its paragraph, shape, cell and
// spacer styles and the single sheet's drawing order go to the work files. index.xml takes them
// back in page order: the drawing order lists every page's drawables as the sheet holds them, the
// tables' cell styles come in table order, before the spacer styles and the text-box style.
TEST(NumbersPackage, FinishedPagesLeaveTheirStylesToTheWorkFiles) {
  brisktest::TempDir dir;
  CNumbersWriter writer;
  writer.SetResourcesFolder(Resources());
  ASSERT_TRUE(writer.StartDocument(3, (dir / "out.numbers").wstring(), dir.path().wstring(), nullptr, Options(false)));
  using docxtest::Cell;
  for (int p = 1; p <= 3; ++p) {
    auto page = docxtest::Page(612, 792);
    // The outline has no fill and drawing number 1. Each page gets one shape and one table, so
    // drawables of different kinds alternate on the single sheet.
    page->m_vecPaths.push_back(docxtest::RectanglePath(Rect(300, 300, 50, 50), false, 1));
    page->m_lstObjects.push_back(docxtest::Table(
        {700, 720}, {72, 200, 300}, {Cell(1, 1, 1, 1, L"page" + std::to_wstring(p)), Cell(1, 2, 1, 2, L"12.5")}));
    ASSERT_TRUE(writer.WritePage(page.get(), p, true));
    // Checked after each page and not just at the end: text left over from page 1 would otherwise
    // build up with the number of pages. The document may take these parts only from the work
    // files from here on.
    EXPECT_TRUE(writer.m_pageAnnonParaStyleStr.empty()) << p;
    EXPECT_TRUE(writer.m_pageAnnonEmptyParaStyleStr.empty()) << p;
    EXPECT_TRUE(writer.m_curPageZOrderContentStr.empty()) << p;
  }
  ASSERT_TRUE(writer.Finish());
  pugi::xml_document doc;
  LoadPackage(dir / "out.numbers", doc, 0);
  std::vector<std::string> drawn, order;
  for (pugi::xml_node d : doc.select_node("//sf:drawables[@sfa:ID='sf:drawables-1']").node().children())
    drawn.push_back(d.attribute("sfa:ID").value());
  for (pugi::xml_node r : doc.select_node("//ls:z-order[@sfa:ID='ls:z-order-0']").node().children())
    order.push_back(r.attribute("sfa:IDREF").value());
  // Shape and table numbers run on across the pages, and each page's drawables stay together. The
  // references must come in the same sequence as the drawables, although the two are gathered in
  // separate places.
  EXPECT_EQ(drawn, (std::vector<std::string>{"sf:shape-0", "sf:tabular-info-0", "sf:shape-1", "sf:tabular-info-1",
                                             "sf:shape-2", "sf:tabular-info-2"}));
  EXPECT_EQ(order, drawn);
  std::vector<std::string> styles;
  for (pugi::xml_node s : doc.select_node("/ls:document/ls:stylesheet/sf:anon-styles").node().children())
    styles.push_back(s.attribute("sfa:ID").value());
  // Gives the position of a style in the stylesheet. For an id that is not there it gives
  // styles.size(), so the loop below first checks that the position is smaller than that.
  auto at = [&](const std::string& id) {
    return std::find(styles.begin(), styles.end(), id) - styles.begin();
  };
  // The first number in a cell style's id is that of its table, 0 to 2, one table per page. Other
  // styles may stand between these five, so their relative order is checked and not the exact
  // list.
  const std::vector<std::string> sequence = {"table-cell-style-0-0", "table-cell-style-1-0", "table-cell-style-2-0",
                                             "paragraph-style-emptyspace", "textbox-style-1"};
  for (size_t k = 0; k < sequence.size(); ++k) {
    EXPECT_LT(at(sequence[k]), static_cast<long>(styles.size())) << sequence[k];
    // The first entry has no predecessor to be compared with; for it, being present is enough.
    if (k > 0) {
      EXPECT_LT(at(sequence[k - 1]), at(sequence[k])) << sequence[k];
    }
  }
  EXPECT_EQ(styles.back(), "textbox-style-1");
}

TEST(NumbersPackage, FailuresLeaveNothingUnderTheDestination) {
  brisktest::TempDir dir;
  // The folder itself exists and stays empty. The output path below goes through a subfolder
  // "missing" that is never created, so the package has no place to go.
  const auto locked = dir / "locked";
  std::filesystem::create_directory(locked);
  {
    // The inner block ends this writer's life before the folders are checked, so anything its
    // destruction does is included in the result.
    CNumbersWriter writer;
    writer.SetResourcesFolder(Resources());
    ASSERT_TRUE(writer.StartDocument(1, (locked / "missing" / "x.numbers").wstring(), dir.path().wstring(), nullptr,
                                     Options(true)));
    auto page = docxtest::Page(612, 792);
    ASSERT_TRUE(writer.WritePage(page.get(), 1, true));
    // Starting the document and writing the page both succeed, because they use the work folder;
    // the bad destination shows when the package is put in place.
    EXPECT_FALSE(writer.Finish());
  }
  // Neither the missing subfolder nor a partial package may be left at the destination.
  EXPECT_TRUE(std::filesystem::is_empty(locked));
  EXPECT_FALSE(std::filesystem::exists(dir / "TempCreateDir"));

  // A cancelled document's work folder is cleared by the next start; calls outside a document fail.
  CNumbersWriter writer;
  writer.SetResourcesFolder(Resources());
  // No document has been started yet, so both calls return false, and the null page does no
  // damage.
  EXPECT_FALSE(writer.WritePage(nullptr, 1, true));
  EXPECT_FALSE(writer.Finish());
  ASSERT_TRUE(writer.StartDocument(1, (dir / "a.numbers").wstring(), dir.path().wstring(), nullptr, Options(true)));
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // next start. It plays the part of a picture left behind by a document that was never finished.
  std::ofstream(dir / "TempCreateDir" / "stale.jpeg") << "x";
  // Starting again without Finish drops the document in progress. If the work folder were not
  // cleared, the leftover picture could get into the new package.
  ASSERT_TRUE(writer.StartDocument(1, (dir / "b.numbers").wstring(), dir.path().wstring(), nullptr, Options(true)));
  EXPECT_FALSE(std::filesystem::exists(dir / "TempCreateDir" / "stale.jpeg"));
  // Finish succeeds although no page was written to this document.
  ASSERT_TRUE(writer.Finish());
  // The dropped document leaves no package, because the output appears with Finish and not with
  // StartDocument.
  EXPECT_FALSE(std::filesystem::exists(dir / "a.numbers"));
  EXPECT_TRUE(std::filesystem::exists(dir / "b.numbers"));
  // Finish also ends the document, so the writer refuses pages again until the next StartDocument,
  // just as it did before the first one.
  EXPECT_FALSE(writer.WritePage(nullptr, 2, true));
}

}  // namespace
