// Whole PowerPoint packages from hand-made page models: the package parts, slide order and size,
// object ids, pictures, page links with a page range, the thumbnail, and the failures that must
// leave nothing under the destination name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "Common/ImageCodec/ImageCodec.h"
#include "support/FakeMeasure.h"
#include "support/TestDirs.h"
#include "tests/pptx/PptxTestSupport.h"

using docxtest::Block;
using docxtest::Flow;
using docxtest::Group;
using docxtest::Line;
using docxtest::Page;
using docxtest::Word;
using nsPDFData::CTextPage;
using docxtest::Rect;
using pptxtest::Attr;
using pptxtest::CheckPptxPackage;
using pptxtest::Part;

namespace {

// Every test drives one writer through the same order of calls: StartDocument, WritePage for each
// slide, Finish. The finished zip is then read back through m_out. Several tests run more than one
// conversion on the same writer, so nothing of an earlier package may leak into the next.
class PptxPackageTest : public ::testing::Test {
 protected:
  // The measurer hangs on the single shared context, not on the writer, so TearDown clears it
  // again and no later test inherits it.
  void SetUp() override { CConvertContext::GetInstance()->pcal = brisktest::FakeGetWidthOfString; }
  void TearDown() override { CConvertContext::GetInstance()->pcal = nullptr; }

  // Sets m_out before anything else, because Xml() and Part() read whatever m_out names: after a
  // second Start they look at the new package. The work folder lies beside the package, so a test
  // can check separately what is left in each.
  bool Start(int pages, const std::string& name = "out.pptx") {
    m_out = m_dir / name;
    std::filesystem::create_directories(m_dir / "work");
    return m_writer.StartDocument(pages, m_out.wstring(), docxtest::ResourceFolder(), (m_dir / "work").wstring(),
                                  brisktest::FakeGetWidthOfString);
  }

  // A part that does not parse is reported with EXPECT, since ASSERT cannot be used in a function
  // that returns a value. The caller then gets a document without usable nodes, and lookups in it
  // give empty values instead of crashing.
  pugi::xml_document Xml(const std::string& part) {
    pugi::xml_document doc;
    const std::string text = Part(m_out, part);
    EXPECT_TRUE(doc.load_buffer(text.data(), text.size())) << part;
    return doc;
  }

  brisktest::TempDir m_dir;
  std::filesystem::path m_out;
  // Declared after m_dir, so it is destroyed first, while the temporary folder object still
  // exists.
  CPptxWriter m_writer;
};

// A page with one block of one line holding the words.
std::unique_ptr<CTextPage> TextPage(float width, float height, const std::wstring& text, int pageNumber = 0) {
  auto page = Page(width, height);
  page->m_nPageNum = pageNumber;
  nsPDFData::CTextLine* block = Block(Rect(72, 72, 200, 14), {Group({Line({Word(text, 0)})})});
  block->m_textLayout = block->m_layout;
  page->m_lstObjects.push_back(Flow({block}));
  return page;
}

// The first word of the page's first flow (flow, block, paragraph, line, word).
nsPDFData::CTextWord* FirstWord(const CTextPage& page) {
  // Three steps down: flow to block, block to paragraph, paragraph to line. Words hang in
  // m_lstWords, not in m_lstChildren, hence the separate last step. The casts are unchecked, so
  // this works only for pages nested the way TextPage builds them.
  const nsPDFData::CTextBase* node = page.m_lstObjects.front();
  for (int level = 0; level < 3; ++level) node = static_cast<const nsPDFData::CTextLine*>(node)->m_lstChildren.front();
  return static_cast<nsPDFData::CTextWord*>(static_cast<const nsPDFData::CTextLine*>(node)->m_lstWords.front());
}

// The path asks for two levels between the tree and p:cNvPr, as in p:sp/p:nvSpPr/p:cNvPr. The
// tree's own p:cNvPr sits only one level down and is left out, which is why the lists compared
// with this start at 2.
std::vector<std::string> SlideIds(const pugi::xml_document& slide) {
  std::vector<std::string> ids;
  for (const auto& n : slide.select_nodes("//p:spTree/*/*/p:cNvPr")) ids.push_back(n.node().attribute("id").value());
  return ids;
}

}  // namespace

TEST_F(PptxPackageTest, OnePageMakesACompletePackage) {
  ASSERT_TRUE(Start(1));
  auto page = TextPage(612, 792, L"Hello");
  ASSERT_TRUE(m_writer.WritePage(page.get(), 1));
  ASSERT_TRUE(m_writer.Finish(m_dir.path().wstring()));
  EXPECT_EQ(CheckPptxPackage(m_out), std::vector<std::string>{});
  // The work folder is gone once the package is written.
  EXPECT_FALSE(std::filesystem::exists(m_dir / "work/BriskPDFTempDir"));

  // The list mixes parts that come from the template with parts written for the slide, so it fails
  // if either half is lacking.
  const auto entries = docxtest::ReadZip(m_out);
  for (const char* name : {"_rels/.rels", "docProps/core.xml", "docProps/app.xml", "docProps/thumbnail.jpeg",
                           "ppt/slideMasters/slideMaster1.xml", "ppt/slideLayouts/slideLayout11.xml",
                           "ppt/slideLayouts/_rels/slideLayout1.xml.rels", "ppt/theme/theme1.xml",
                           "ppt/printerSettings/printerSettings1.bin", "ppt/slides/slide1.xml",
                           "ppt/slides/_rels/slide1.xml.rels"})
    EXPECT_EQ(entries.count(name), 1u) << name;
  // The template stores the package relationships as temp.rels, and they must be packed as
  // _rels/.rels. A leftover under the old name would mean that the file was copied without being
  // renamed.
  EXPECT_EQ(entries.count("_rels/temp.rels"), 0u);

  const pugi::xml_document types = Xml("[Content_Types].xml");
  EXPECT_EQ(Attr(types.select_node("//Override[@PartName='/ppt/slides/slide1.xml']").node(), "ContentType"),
            "application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
  // All eleven layouts stay declared, although the only slide refers to just the first one.
  EXPECT_EQ(types.select_nodes("//Override[contains(@PartName, 'slideLayout')]").size(), 11u);
  const pugi::xml_document rels = Xml("ppt/_rels/presentation.xml.rels");
  // The slide's relationship id has to match the r:id of p:sldId checked below; that pair is the
  // only way from the presentation to the slide part.
  EXPECT_EQ(Attr(rels.select_node("//Relationship[@Id='rId8']").node(), "Target"), "slides/slide1.xml");
  EXPECT_FALSE(rels.select_node("//Relationship[@Id='rId2']"));
  const pugi::xml_document presentation = Xml("ppt/presentation.xml");
  const pugi::xml_node sldId = presentation.select_node("//p:sldId").node();
  // 256 is the lowest slide id the format allows, so numbering cannot start at 1.
  EXPECT_EQ(Attr(sldId, "id"), "256");
  EXPECT_EQ(Attr(sldId, "r:id"), "rId8");
  EXPECT_EQ(presentation.select_nodes("//p:defaultTextStyle/*").size(), 10u);
  // Each level moves in by 457200 EMU, half an inch. The ninth level is eight steps in: 8 x 457200
  // = 3657600.
  EXPECT_EQ(Attr(presentation.select_node("//a:lvl9pPr").node(), "marL"), "3657600");
  const pugi::xml_document slideRels = Xml("ppt/slides/_rels/slide1.xml.rels");
  // A slide with nothing but text needs only its layout. Pictures and links add their own
  // relationships, from rId2 on.
  EXPECT_EQ(slideRels.select_nodes("//Relationship").size(), 1u);
  EXPECT_EQ(Attr(slideRels.select_node("//Relationship").node(), "Target"), "../slideLayouts/slideLayout1.xml");
  EXPECT_NE(Part(m_out, "ppt/slides/slide1.xml").find("Hello"), std::string::npos);
}

// The format has one size for all slides, so it must hold the widest and the highest page even
// when these are different pages. A point is 12700 EMU: in the first case 842 x 12700 = 10693400
// comes from the second page and 792 x 12700 = 10058400 from the first.
TEST_F(PptxPackageTest, SlideSizeIsTheLargestWidthAndHeightWithinTheFormatsBounds) {
  struct Case {
    std::vector<std::pair<float, float>> pages;
    const char* cx;
    const char* cy;
  } cases[] = {
      {{{612, 792}, {842, 595}}, "10693400", "10058400"},  // maximised separately
      {{{842, 595}, {612, 500}}, "10693400", "7556500"},   // never shrinks
      {{{30, 30}}, "914400", "914400"},                    // at least one inch
      {{{5000, 200}}, "51206400", "2540000"},              // at most 56 inches
  };
  int n = 0;
  // The same writer makes all four packages, so the maximum has to start afresh each time. If the
  // first case's height of 10058400 were kept, the second case could not give 595 x 12700 =
  // 7556500.
  for (const Case& c : cases) {
    ASSERT_TRUE(Start(static_cast<int>(c.pages.size()), "size" + std::to_string(++n) + ".pptx"));
    for (size_t i = 0; i < c.pages.size(); ++i) {
      // Pages without content are enough here, as the size is taken from the page's width and
      // height and not from its objects.
      auto page = Page(c.pages[i].first, c.pages[i].second);
      ASSERT_TRUE(m_writer.WritePage(page.get(), static_cast<int>(i) + 1));
    }
    ASSERT_TRUE(m_writer.Finish(L""));
    const pugi::xml_document presentation = Xml("ppt/presentation.xml");
    const pugi::xml_node size = presentation.select_node("//p:sldSz").node();
    EXPECT_EQ(Attr(size, "cx"), c.cx) << n;
    EXPECT_EQ(Attr(size, "cy"), c.cy) << n;
  }
}

TEST_F(PptxPackageTest, ObjectsFollowPaintOrderWithIdsUniqueOnEachSlide) {
  ASSERT_TRUE(Start(2));
  const std::string jpeg = docxtest::JpegBytes();
  for (int n = 1; n <= 2; ++n) {
    auto page = TextPage(612, 792, L"Body" + std::to_wstring(n));
    // The path is added before the picture but carries the higher last number, 7 against 3. The
    // slide is expected to show the picture first, so the order of adding must not decide.
    page->m_vecPaths.push_back(docxtest::RectanglePath(Rect(10, 10, 50, 50), true, 7));
    page->m_lstImages.push_back(docxtest::Picture(Rect(100, 100, 40, 30), jpeg, 3));
    // Two floating tables and a rotated block.
    for (int t = 0; t < 2; ++t) {
      auto* item = new nsPDFData::CTextBoxItem();
      // The second table's column edges lie 50 points further right, at 350 and 370 instead of 300
      // and 320, so the two frames differ in place.
      item->m_pText = docxtest::Table({300.0f + 50 * t, 320.0f + 50 * t}, {300, 400}, {docxtest::Cell(1, 1, 1, 1, L"cell")});
      page->m_vecTextBoxes.push_back(item);
    }
    auto* rotated = new nsPDFData::CTextBoxItem();
    rotated->m_pText = Block(Rect(500, 300, 100, 14), {Group({Line({Word(L"side", 0)})})});
    rotated->m_iAngle = 90;
    page->m_vecTextBoxes.push_back(rotated);
    ASSERT_TRUE(m_writer.WritePage(page.get(), n));
  }
  ASSERT_TRUE(m_writer.Finish(L""));
  EXPECT_EQ(CheckPptxPackage(m_out), std::vector<std::string>{});

  for (int n = 1; n <= 2; ++n) {
    const pugi::xml_document slide = Xml("ppt/slides/slide" + std::to_string(n) + ".xml");
    std::vector<std::string> kinds;
    for (pugi::xml_node child : slide.select_node("//p:spTree").node().children()) kinds.push_back(child.name());
    // The first two children are the tree's own properties, not objects. The three p:sp stand for
    // the path, the body text and the rotated block; a table becomes a p:graphicFrame even though
    // it comes in as a text box.
    EXPECT_EQ(kinds, (std::vector<std::string>{"p:nvGrpSpPr", "p:grpSpPr", "p:pic", "p:sp", "p:sp", "p:graphicFrame",
                                               "p:graphicFrame", "p:sp"}));
    // Every slide numbers its objects from 2 on, table frames included.
    EXPECT_EQ(SlideIds(slide), (std::vector<std::string>{"2", "3", "4", "5", "6", "7"}));
    // Relationship ids start over on each slide, so both slides embed rId2. It is the target
    // behind the id that differs: 1image.jpeg on the first slide, 2image.jpeg on the second.
    EXPECT_EQ(Attr(slide.select_node("//a:blip").node(), "r:embed"), "rId2");
    const pugi::xml_document rels = Xml("ppt/slides/_rels/slide" + std::to_string(n) + ".xml.rels");
    // Picture numbers run on through the document, so media names never repeat.
    EXPECT_EQ(Attr(rels.select_node("//Relationship[@Id='rId2']").node(), "Target"),
              "../media/" + std::to_string(n) + "image.jpeg");
  }
  // The JPEG must arrive byte for byte, without being encoded again.
  EXPECT_EQ(Part(m_out, "ppt/media/2image.jpeg"), jpeg);
}

TEST_F(PptxPackageTest, PageLinksLeadToTheSlideOfTheirPage) {
  // Pages 3 to 6 of a PDF become slides 1 to 4. A picture on the first slide links to PDF page 5
  // (slide 3); one links to page 2, which was not converted; one to the web; a word mails.
  ASSERT_TRUE(Start(4));
  const std::string jpeg = docxtest::JpegBytes();
  for (int n = 1; n <= 4; ++n) {
    // The page number runs two ahead of the slide number. A link to PDF page 5 must therefore lead
    // to slide 3; taking the page number for a slide number would point past the last slide.
    auto page = TextPage(612, 792, L"Slide", n + 2);
    if (n == 1) {
      // Kind 3 is a jump to a page, with the PDF page number as its text, and kind 1 is a web
      // address. The word below uses kind 2, mail.
      const std::pair<int, std::wstring> links[] = {{3, L"5"}, {3, L"2"}, {1, L"example.org/a?b=1&c=2"}};
      for (const auto& [kind, target] : links) {
        nsPDFData::CImageObject* picture = docxtest::Picture(Rect(10, 10, 20, 20), jpeg);
        picture->m_iLinkType = kind;
        picture->m_strLink = target;
        page->m_lstImages.push_back(picture);
      }
      nsPDFData::CTextWord* word = FirstWord(*page);
      word->m_iLinkType = 2;
      word->m_strLink = L"someone@example.org";
    }
    // The first slide is handed in before the page its link leads to, so at this moment the writer
    // has not yet seen page 5.
    ASSERT_TRUE(m_writer.WritePage(page.get(), n));
  }
  ASSERT_TRUE(m_writer.Finish(L""));
  EXPECT_EQ(CheckPptxPackage(m_out), std::vector<std::string>{});

  const pugi::xml_document rels = Xml("ppt/slides/_rels/slide1.xml.rels");
  // Gives an empty string when no relationship has the id, which is how the dropped link is
  // recognised below.
  auto target = [&](const char* id) { return Attr(rels.select_node((std::string("//Relationship[@Id='") + id + "']").c_str()).node(), "Target"); };
  // Each linked picture takes two ids, the link's first and then the image's: 2 and 3, 4 and 5, 6
  // and 7. The word's link follows as rId8. The dropped link still uses up rId4, so the ids after
  // it do not move.
  EXPECT_EQ(target("rId2"), "slide3.xml");
  EXPECT_EQ(target("rId4"), "");  // page 2 has no slide: the link is dropped
  EXPECT_EQ(target("rId6"), "http://example.org/a?b=1&c=2");
  EXPECT_EQ(target("rId8"), "mailto:someone@example.org");
  // Targets outside the package must be marked External; otherwise a reader looks for a part of
  // that name inside the zip.
  EXPECT_EQ(Attr(rels.select_node("//Relationship[@Id='rId6']").node(), "TargetMode"), "External");
  // Checked on the raw text, because the parsed value above already has its ampersand decoded and
  // would not show how it was written.
  EXPECT_NE(Part(m_out, "ppt/slides/_rels/slide1.xml.rels").find("a?b=1&amp;c=2"), std::string::npos);
  const std::string slide = Part(m_out, "ppt/slides/slide1.xml");
  // The relationship alone does not make a slide jump; the action attribute has to stand beside
  // it.
  EXPECT_NE(slide.find("<a:hlinkClick r:id=\"rId2\" action=\"ppaction://hlinksldjump\"/>"), std::string::npos);
  // The slide must not mention the dropped id either, as a reference without a relationship makes
  // the package unsound.
  EXPECT_EQ(slide.find("r:id=\"rId4\""), std::string::npos);
  EXPECT_NE(slide.find("r:id=\"rId8\""), std::string::npos);
}

TEST_F(PptxPackageTest, MissingPagesBecomeEmptySlides) {
  ASSERT_TRUE(Start(3));
  auto page = TextPage(612, 792, L"Only");
  // Valid numbers run from 1 to the count given at the start, here 3. Refusing 0 and 4 must not
  // spoil the conversion, which goes on with the same page object below.
  EXPECT_FALSE(m_writer.WritePage(page.get(), 0));
  EXPECT_FALSE(m_writer.WritePage(page.get(), 4));
  ASSERT_TRUE(m_writer.WritePage(nullptr, 1));  // the reader gave no page: an empty slide
  ASSERT_TRUE(m_writer.WritePage(page.get(), 2));
  ASSERT_TRUE(m_writer.Finish(L""));  // slide 3 was never handed in
  EXPECT_EQ(CheckPptxPackage(m_out), std::vector<std::string>{});
  for (const char* name : {"ppt/slides/slide1.xml", "ppt/slides/slide3.xml"}) {
    pugi::xml_document slide = Xml(name);
    // The two elements left are p:nvGrpSpPr and p:grpSpPr, the tree's own properties; an empty
    // slide still has to have them.
    EXPECT_EQ(slide.select_node("//p:spTree").node().select_nodes("*").size(), 2u) << name;
  }
}

TEST_F(PptxPackageTest, ThumbnailIsTheFirstPagesPictureAsJpeg) {
  // The reader's picture of the page is a TIFF.
  CRgbImage bitmap;
  bitmap.m_nWidth = 20;
  bitmap.m_nHeight = 30;
  // Three bytes for each of the 20 x 30 pixels, 1800 in all, in one even grey.
  bitmap.m_vecPixels.assign(20 * 30 * 3, 200);
  const std::filesystem::path tiff = m_dir / "page1.tif";
  ASSERT_TRUE(WriteImageFile(tiff.string(), bitmap, kImageTiff, 0));
  const std::string templateThumbnail =
      brisktest::ReadFileBytes(std::filesystem::path(BRISK_SOURCE_DIR) / "Resource/PptxRes/docProps/thumbnail.jpeg");
  ASSERT_FALSE(templateThumbnail.empty());

  // The run with a picture comes first on purpose: the second run then also shows that its
  // thumbnail does not linger in the writer.
  for (bool withPicture : {true, false}) {
    ASSERT_TRUE(Start(1, withPicture ? "thumb.pptx" : "plain.pptx"));
    auto page = TextPage(612, 792, L"T");
    if (withPicture) LocaleMbsToWString(tiff.string(), page->m_strTempImagePath);
    ASSERT_TRUE(m_writer.WritePage(page.get(), 1));
    // WritePage must already have taken what it needs, since Finish can no longer find the path in
    // the page.
    page->m_strTempImagePath.clear();
    ASSERT_TRUE(m_writer.Finish(L""));
    const std::string thumbnail = Part(m_out, "docProps/thumbnail.jpeg");
    // Every JPEG starts with these three bytes, so a TIFF merely copied under the .jpeg name would
    // fail here.
    EXPECT_EQ(thumbnail.compare(0, 3, "\xFF\xD8\xFF"), 0);
    // One comparison covers both runs: with a picture the thumbnail must differ from the
    // template's, without one it must be exactly the template's.
    EXPECT_EQ(thumbnail == templateThumbnail, !withPicture);
    EXPECT_EQ(CheckPptxPackage(m_out), std::vector<std::string>{});
  }
}

TEST_F(PptxPackageTest, TemplateTreeIsCopiedWithoutHiddenFilesAndWithItsRelationships) {
  // A resources folder whose template carries a .DS_Store at several depths and a nested temp.rels.
  const std::filesystem::path resources = m_dir / "res";
  std::filesystem::create_directories(resources);
  // Works on a copy, so that the files added below never reach the source tree. The parent folder
  // has to exist first, because the copy creates only the last level of its destination.
  std::filesystem::copy(std::filesystem::path(BRISK_SOURCE_DIR) / "Resource", resources / "Resource",
                        std::filesystem::copy_options::recursive);
  const std::filesystem::path tree = resources / "Resource/PptxRes";
  for (const char* name : {".DS_Store", "ppt/.DS_Store", "ppt/theme/.DS_Store"}) std::ofstream(tree / name) << "x";
  std::filesystem::copy_file(tree / "_rels/temp.rels", tree / "ppt/slideMasters/temp.rels");
  // Start() always uses the normal resources, so this test calls StartDocument itself and has to
  // set m_out by hand for the checks.
  m_out = m_dir / "tree.pptx";
  ASSERT_TRUE(m_writer.StartDocument(1, m_out.wstring(), resources.wstring(), m_dir.path().wstring(), nullptr));
  // The page is a temporary that is gone at the end of this statement, so Finish has to manage
  // without it.
  ASSERT_TRUE(m_writer.WritePage(TextPage(612, 792, L"x").get(), 1));
  ASSERT_TRUE(m_writer.Finish(L""));
  const auto entries = docxtest::ReadZip(m_out);
  for (const auto& [name, data] : entries) EXPECT_EQ(name.find(".DS_Store"), std::string::npos) << name;
  // The renaming goes by file name in any folder, not just for the one at the top of the template.
  EXPECT_EQ(entries.count("ppt/slideMasters/.rels"), 1u);
  EXPECT_EQ(entries.count("ppt/slideMasters/temp.rels"), 0u);
}

TEST_F(PptxPackageTest, FailuresLeaveNothingUnderTheDestinationName) {
  // No template: the start fails, and so does the finish.
  m_out = m_dir / "notemplate.pptx";
  EXPECT_FALSE(m_writer.StartDocument(1, m_out.wstring(), (m_dir / "nowhere").wstring(), m_dir.path().wstring(), nullptr));
  // After a failed start the writer must refuse both calls, so a caller that ignores the first
  // result still gets no package.
  EXPECT_FALSE(m_writer.WritePage(TextPage(612, 792, L"x").get(), 1));
  EXPECT_FALSE(m_writer.Finish(L""));
  EXPECT_FALSE(std::filesystem::exists(m_out));

  // A destination folder that cannot be written: the finish fails and removes its work folder.
  if (::geteuid() != 0) {
    // Mode 0555 allows listing the folder but not creating files in it. Root is not held back by
    // these bits, so the case is left out for root; the mode is restored afterwards so that the
    // folder can be changed again.
    const std::filesystem::path locked = m_dir / "locked";
    std::filesystem::create_directory(locked);
    ::chmod(locked.c_str(), 0555);
    m_out = locked / "out.pptx";
    // The start succeeds even here, because the destination is not written to before Finish.
    ASSERT_TRUE(m_writer.StartDocument(1, m_out.wstring(), docxtest::ResourceFolder(), m_dir.path().wstring(), nullptr));
    ASSERT_TRUE(m_writer.WritePage(TextPage(612, 792, L"x").get(), 1));
    EXPECT_FALSE(m_writer.Finish(L""));
    EXPECT_FALSE(std::filesystem::exists(m_out));
    ::chmod(locked.c_str(), 0755);
  }
  // The destination is a folder: packing fails, the folder stays as it was.
  const std::filesystem::path folder = m_dir / "taken.pptx";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(m_writer.StartDocument(1, folder.wstring(), docxtest::ResourceFolder(), m_dir.path().wstring(), nullptr));
  ASSERT_TRUE(m_writer.WritePage(TextPage(612, 792, L"x").get(), 1));
  EXPECT_FALSE(m_writer.Finish(L""));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The work folder was made directly in m_dir this time, and it must be gone after a failed
  // finish just as after a good one.
  EXPECT_FALSE(std::filesystem::exists(m_dir / "BriskPDFTempDir"));
}

TEST_F(PptxPackageTest, AStartAfterAnUnfinishedConversionBeginsFromAnEmptyWorkFolder) {
  // Two slides are announced but only one is written, which leaves a half-filled work folder
  // behind for the next start.
  ASSERT_TRUE(Start(2, "first.pptx"));
  ASSERT_TRUE(m_writer.WritePage(TextPage(612, 792, L"stale").get(), 1));
  // Cancelled: no finish. The next conversion starts over.
  ASSERT_TRUE(Start(1, "second.pptx"));
  // Looked up before the new conversion writes its first page, so it is the start itself that must
  // have cleared the folder.
  EXPECT_FALSE(std::filesystem::exists(m_dir / "work/BriskPDFTempDir/ppt/slides/slide1.xml"));
  ASSERT_TRUE(m_writer.WritePage(TextPage(612, 792, L"fresh").get(), 1));
  ASSERT_TRUE(m_writer.Finish(L""));
  // The package appears under its name only through Finish, so a cancelled conversion leaves none.
  EXPECT_FALSE(std::filesystem::exists(m_dir / "first.pptx"));
  EXPECT_EQ(CheckPptxPackage(m_out), std::vector<std::string>{});
  EXPECT_EQ(Part(m_out, "ppt/slides/slide1.xml").find("stale"), std::string::npos);
  // The count of the first conversion, two slides, must not carry over either.
  EXPECT_EQ(docxtest::ReadZip(m_out).count("ppt/slides/slide2.xml"), 0u);
}
