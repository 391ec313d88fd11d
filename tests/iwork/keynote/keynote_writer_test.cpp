// Keynote packages from page models: the document file, slides, pictures, numbering across slides,
// failures and what a cancelled document leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "iwork/keynote/KeynoteWriter.h"
#include "tests/iwork/keynote/KeynoteTestSupport.h"
#include "tests/support/TestDirs.h"

using namespace keynotetest;
using namespace nsPDFData;
using brisktest::TempDir;

namespace {

std::wstring W(const std::filesystem::path& p) { return docxtest::Wide(p.string()); }

// A picture of the page at the rectangle, drawn in the given order, whose file holds a JPEG.
CImageObject* PictureFile(const std::filesystem::path& file, const CLayout& rect, int order) {
  std::ofstream(file, std::ios::binary) << docxtest::JpegBytes(40, 30);
  auto* image = new CImageObject();
  image->m_layout = rect;
  image->m_nNodeNum = order;
  image->m_fPixelWidth = 40;
  image->m_fPixelHeight = 30;
  image->m_strImagePath = file.string();
  return image;
}

struct Package {
  std::map<std::string, std::string> entries;
  pugi::xml_document doc;
  std::wstring text;
};

void ReadPackage(const std::filesystem::path& archive, Package& out) {
  out.entries = docxtest::ReadZip(archive);
  const std::string& xml = out.entries["index.apxl"];
  out.text = docxtest::Wide(xml);
  ASSERT_TRUE(out.doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration,
                                  pugi::encoding_utf8));
}

TEST(KeynoteWriter, PagesBecomeSlidesWithPicturesInDrawingOrder) {
  TempDir dir;
  const auto dst = dir / "out.key";
  CKeynoteWriter writer;
  ASSERT_TRUE(writer.StartDocument(2, W(dst), L"", W(dir.path()), nullptr));

  auto first = docxtest::Page(612, 500);
  // Drawn second, listed first: the picture drawn first comes first on the slide.
  first->m_lstImages.push_back(PictureFile(dir / "a.jpg", docxtest::Rect(10, 20, 100, 50), 7));
  first->m_lstImages.push_back(PictureFile(dir / "b.jpg", docxtest::Rect(36, 72.5f, 320, 240), 3));
  ASSERT_TRUE(writer.WritePage(first.get(), 1));
  auto second = docxtest::Page(400, 792);
  second->m_lstImages.push_back(PictureFile(dir / "c.jpg", docxtest::Rect(0, 0, 50, 50), 1));
  ASSERT_TRUE(writer.WritePage(second.get(), 2));
  ASSERT_TRUE(writer.Finish(L""));
  writer.ReleaseHelpers();

  Package package;
  ReadPackage(dst, package);
  std::set<std::string> names;
  for (const auto& [name, bytes] : package.entries) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"index.apxl", "picture-0.jpeg", "picture-1.jpeg", "picture-2.jpeg"}));
  EXPECT_EQ(package.entries["picture-0.jpeg"], docxtest::JpegBytes(40, 30));
  EXPECT_EQ(package.text.rfind(L"<?xml version=\"1.0\"?><key:presentation ", 0), 0u);
  EXPECT_EQ(package.text.find(L'\n'), std::wstring::npos);

  const pugi::xml_node presentation = package.doc.child("key:presentation");
  EXPECT_STREQ(presentation.attribute("xmlns:key").value(), "http://developer.apple.com/namespaces/keynote2");
  EXPECT_STREQ(presentation.attribute("sfa:ID").value(), "BGShow-0");
  EXPECT_STREQ(presentation.attribute("key:version").value(), "92008102400");
  // The largest width and the largest height, from different pages, in both sizes.
  EXPECT_STREQ(presentation.child("key:size").attribute("sfa:w").value(), "612");
  EXPECT_STREQ(presentation.child("key:size").attribute("sfa:h").value(), "792");
  const pugi::xml_node theme = presentation.child("key:theme-list").child("key:theme");
  EXPECT_STREQ(theme.child("key:size").attribute("sfa:h").value(), "792");
  std::vector<std::string> order;
  for (const pugi::xml_node& child : presentation.children()) order.push_back(child.name());
  EXPECT_EQ(order, (std::vector<std::string>{"key:size", "key:theme-list", "key:master-order", "key:slide-list",
                                             "key:ui-state", "key:metadata", "key:soundtrack-list",
                                             "sf:calc-engine", "key:version-history"}));
  EXPECT_EQ(CheckReferences(presentation), std::vector<std::string>{});

  const pugi::xml_node slides = presentation.child("key:slide-list");
  std::vector<std::string> sheets;
  for (const pugi::xml_node& slide : slides.children("key:slide"))
    sheets.push_back(slide.child("key:stylesheet").attribute("sfa:ID").value());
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
  EXPECT_EQ(media(0), (std::vector<std::string>{"sf:media-1 sf:geometry-22 72.5", "sf:media-0 sf:geometry-21 20"}));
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
    ASSERT_TRUE(writer.StartDocument(0, W(dst), L"", W(dir.path()), nullptr));
    ASSERT_TRUE(writer.Finish(L""));
    Package package;
    ReadPackage(dst, package);
    EXPECT_EQ(package.entries.size(), 1u);
    const pugi::xml_node presentation = package.doc.child("key:presentation");
    EXPECT_FALSE(presentation.child("key:slide-list").first_child());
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
    ASSERT_TRUE(writer.StartDocument(2, W(dst), L"", W(dir.path()), nullptr));
    auto page = docxtest::Page(595.2756f, 841.8898f);
    ASSERT_TRUE(writer.WritePage(page.get(), 1));
    ASSERT_TRUE(writer.WritePage(nullptr, 2));
    ASSERT_TRUE(writer.Finish(L""));
    Package package;
    ReadPackage(dst, package);
    const pugi::xml_node presentation = package.doc.child("key:presentation");
    EXPECT_STREQ(presentation.child("key:size").attribute("sfa:w").value(), "595.276");
    EXPECT_STREQ(presentation.child("key:size").attribute("sfa:h").value(), "841.89");
    EXPECT_EQ(Count(package.text, L"<sf:drawables sfa:ID=\"NSMutableArray-0-317\"/>"), 1u);
    EXPECT_EQ(Count(package.text, L"sfa:ID=\"paragraph-style-emptyspace-page-1\""), 1u);
    EXPECT_EQ(CheckReferences(presentation), std::vector<std::string>{});
  }
}

TEST(KeynoteWriter, ACancelledDocumentLeavesNothingInTheNext) {
  TempDir dir;
  CKeynoteWriter writer;
  ASSERT_TRUE(writer.StartDocument(3, W(dir / "cancelled.key"), L"", W(dir.path()), nullptr));
  auto page = docxtest::Page(612, 792);
  page->m_lstImages.push_back(PictureFile(dir / "a.jpg", docxtest::Rect(0, 0, 10, 10), 0));
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  ASSERT_TRUE(writer.WritePage(page.get(), 2));
  // Cancelled: no Finish. The next document starts afresh.
  const auto dst = dir / "next.key";
  ASSERT_TRUE(writer.StartDocument(1, W(dst), L"", W(dir.path()), nullptr));
  auto small = docxtest::Page(300, 200);
  ASSERT_TRUE(writer.WritePage(small.get(), 1));
  ASSERT_TRUE(writer.Finish(L""));
  EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.key"));
  Package package;
  ReadPackage(dst, package);
  EXPECT_EQ(package.entries.size(), 1u);  // no picture of the cancelled document
  const pugi::xml_node presentation = package.doc.child("key:presentation");
  EXPECT_EQ(std::distance(presentation.child("key:slide-list").children().begin(),
                          presentation.child("key:slide-list").children().end()),
            1);
  EXPECT_STREQ(presentation.child("key:slide-list").child("key:slide").child("key:stylesheet").attribute("sfa:ID").value(),
               "SFSStylesheet-15");
  EXPECT_STREQ(presentation.child("key:size").attribute("sfa:w").value(), "300");
}

TEST(KeynoteWriter, FailuresAreReportedAndLeaveNoPackage) {
  TempDir dir;
  {
    // The work folder cannot be made.
    std::ofstream(dir / "file") << "x";
    CKeynoteWriter writer;
    EXPECT_FALSE(writer.StartDocument(1, W(dir / "a.key"), L"", W(dir / "file"), nullptr));
    auto page = docxtest::Page(612, 792);
    EXPECT_FALSE(writer.WritePage(page.get(), 1));
    EXPECT_FALSE(writer.Finish(L""));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.key"));
  }
  {
    // The destination folder does not exist.
    const auto dst = dir / "missing" / "b.key";
    CKeynoteWriter writer;
    ASSERT_TRUE(writer.StartDocument(1, W(dst), L"", W(dir.path()), nullptr));
    auto page = docxtest::Page(612, 792);
    ASSERT_TRUE(writer.WritePage(page.get(), 1));
    EXPECT_FALSE(writer.Finish(L""));
    EXPECT_FALSE(std::filesystem::exists(dst));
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

TEST(KeynoteWriter, LibetonyekReadsThePackage) {
  if (!std::filesystem::exists("/usr/bin/key2text")) GTEST_SKIP() << "key2text is not installed";
  TempDir dir;
  const auto dst = dir / "read.key";
  CKeynoteWriter writer;
  ASSERT_TRUE(writer.StartDocument(2, W(dst), L"", W(dir.path()), nullptr));
  auto page = docxtest::Page(612, 792);
  page->m_lstImages.push_back(PictureFile(dir / "p.jpg", docxtest::Rect(10, 10, 200, 150), 0));
  ASSERT_TRUE(writer.WritePage(page.get(), 1));
  ASSERT_TRUE(writer.WritePage(page.get(), 2));
  ASSERT_TRUE(writer.Finish(L""));
  const std::string command = std::string("/usr/bin/key2text '") + dst.string() + "'" + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
