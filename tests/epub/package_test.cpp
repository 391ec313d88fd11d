// The EPUB package: grouping of pages into XHTML files, container, package document, table of
// contents, pictures and cover, links between files, validity and failures.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <regex>
#include <set>

#include "Common/FileHelper.h"
#include "Common/WorkDir.h"
#include "support/TestDirs.h"
#include "tests/epub/EpubTestSupport.h"

using namespace epubtest;
namespace fs = std::filesystem;

namespace {

// A page of one paragraph with the word "p<pdfPage>".
std::unique_ptr<CTextPage> NumberedPage(int pdfPage) {
  // The number goes in twice: as the visible word and as the page's number in the PDF. Tests can
  // therefore tell a page's text from its position in the book, which WritePage receives
  // separately.
  return PageOf({P(Rect(50, 100, 300, 20), {L({W(L"p" + std::to_wstring(pdfPage), 50, 30)})})}, pdfPage);
}

// Call this between StartDocument, which returns the folder, and Finish, which packs it. The
// stream is a temporary, so the file is flushed and closed at the end of the statement, before the
// writer can look at it. A failed ASSERT leaves only this helper; the calling test goes on.
void WriteJpeg(const std::wstring& folder, const std::string& name, int w = 16, int h = 12) {
  const std::string bytes = JpegBytes(w, h);
  ASSERT_FALSE(bytes.empty());
  std::ofstream(fs::path(folder) / name, std::ios::binary) << bytes;
}

// The position ids ("page<k>") found in a file's text.
std::vector<int> PagesIn(const std::string& xhtml) {
  // Ids are kept in the order they appear and repeats are not dropped, so callers can check both
  // the order and the number of pages.
  std::vector<int> pages;
  static const std::regex id("<div id=\"page([0-9]+)\">");
  for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), id); it != std::sregex_iterator(); ++it)
    pages.push_back(std::stoi((*it)[1]));
  return pages;
}

// The order of the members matters: path is initialised from dir, so dir has to be declared first.
// The same folder also serves as the writer's temporary folder.
struct Book {
  brisktest::TempDir dir;
  fs::path path = dir / "book.epub";
  std::map<std::string, std::string> entries;
};

// Writes pages 1..count (each "p<k>") as a book and reads the archive back.
void MakeNumberedBook(Book& book, int count) {
  CHtmlWriter writer;
  ASSERT_FALSE(writer.StartDocument(count, book.path.wstring(), book.dir.path().wstring(), L"numbers").empty());
  for (int k = 1; k <= count; ++k) {
    // The page is destroyed at the end of each pass, long before Finish, so WritePage has to take
    // everything it needs from the page while it runs.
    auto page = NumberedPage(k);
    ASSERT_TRUE(writer.WritePage(page.get(), k));
  }
  ASSERT_TRUE(writer.Finish());
  // Left empty if an ASSERT above returned early; callers notice because the file names they look
  // up are then absent.
  book.entries = ReadZip(book.path);
}

}  // namespace

// Files hold 50 pages, but a rest of up to 20 joins the file before it, so a last file can hold
// 70. With 70 pages the rest is 20 and one file holds all; with 71 the rest is 21 and gets a file
// of its own. The rows 120 and 121 test the same border one file later.
TEST(EpubPackage, PagesAreGroupedIntoFilesOfFifty) {
  // pages -> page ranges of the files
  const std::vector<std::pair<int, std::vector<std::pair<int, int>>>> table = {
      {1, {{1, 1}}},
      {50, {{1, 50}}},
      {70, {{1, 70}}},
      {71, {{1, 50}, {51, 71}}},
      {120, {{1, 50}, {51, 120}}},
      {121, {{1, 50}, {51, 100}, {101, 121}}},
  };
  for (const auto& [count, ranges] : table) {
    EXPECT_EQ(HtmlFileCount(count), static_cast<int>(ranges.size())) << count;
    for (size_t f = 0; f < ranges.size(); ++f) {
      // The total is needed beside the page number, because it decides the file: page 51 falls in
      // file 1 of a 70-page book but in file 2 of a 71-page one.
      EXPECT_EQ(HtmlFileOfPage(ranges[f].first, count), static_cast<int>(f + 1)) << count;
      EXPECT_EQ(HtmlFileOfPage(ranges[f].second, count), static_cast<int>(f + 1)) << count;
    }
    Book book;
    MakeNumberedBook(book, count);
    for (size_t f = 0; f < ranges.size(); ++f) {
      const std::string name = "OEBPS/Text/" + std::to_string(f + 1) + ".html";
      ASSERT_TRUE(book.entries.count(name)) << count << " " << name;
      const std::vector<int> pages = PagesIn(book.entries[name]);
      ASSERT_FALSE(pages.empty()) << name;
      EXPECT_EQ(pages.front(), ranges[f].first) << count << " " << name;
      EXPECT_EQ(pages.back(), ranges[f].second) << count << " " << name;
      // The first and last ids alone would not show a page lost or written twice in the middle of
      // the range; the count does.
      EXPECT_EQ(static_cast<int>(pages.size()), ranges[f].second - ranges[f].first + 1) << count << " " << name;
      pugi::xml_document doc;
      std::string error;
      EXPECT_TRUE(WellFormed(book.entries[name], doc, &error)) << name << ": " << error;
    }
    EXPECT_FALSE(book.entries.count("OEBPS/Text/" + std::to_string(ranges.size() + 1) + ".html")) << count;
  }
}

TEST(EpubPackage, ContainerManifestSpineAndTableOfContents) {
  Book book;
  CHtmlWriter writer;
  // The title holds an ampersand, angle brackets and quotes, so both XML documents have to escape
  // it. StartDocument returns the pictures folder, and an empty string means that it failed.
  const std::wstring images = writer.StartDocument(1, book.path.wstring(), book.dir.path().wstring(), L"Q&A <\"1\">");
  ASSERT_FALSE(images.empty());
  // What the reader writes while converting page 1: two pictures and the cover.
  WriteJpeg(images, "1.jpg");
  WriteJpeg(images, "2.jpg", 20, 10);
  WriteJpeg(images, "cover.jpg");
  // The paragraph at y 300 stands between picture 1 at y 100 and picture 2 at y 400, so picture 1
  // has to come before the text in the XHTML.
  auto page = PageOf({P(Rect(50, 300, 300, 20), {L({W(L"Bold", 50, 30, true), W(L"text", 90, 30, false, true)})})});
  AddPicture(*page, Rect(50, 100, 100, 100), 1, 16, 12);
  AddPicture(*page, Rect(200, 400, 100, 100), 2, 20, 10);
  ASSERT_TRUE(WriteBook(writer, {page.get()}));
  EXPECT_EQ(writer.m_imageCount, 2);
  EXPECT_FALSE(fs::exists(book.dir / "EPubDir")) << "the package folder is removed after packing";

  // "mimetype" first, stored, no extra field.
  int error = 0;
  // ZIP_CHECKCONS makes libzip compare the archive's headers with each other on opening, so an
  // inconsistent archive already fails here.
  zip_t* za = zip_open(book.path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  ASSERT_NE(za, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
  EXPECT_STREQ(st.name, "mimetype");
  EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
  // Both headers are asked, since a field may stand in the local one alone. There it would move
  // the content: 30 bytes of header and 8 of name put the type string at byte 38, where programs
  // look for it without unpacking.
  EXPECT_EQ(zip_file_extra_fields_count(za, 0, ZIP_FL_LOCAL | ZIP_FL_CENTRAL), 0);
  zip_close(za);

  book.entries = ReadZip(book.path);
  auto& e = book.entries;
  EXPECT_EQ(e["mimetype"], "application/epub+zip");
  EXPECT_EQ(e["META-INF/container.xml"],
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
            "\t<rootfiles>\n"
            "\t\t<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
            "\t</rootfiles>\n"
            "</container>");
  // This has to use count, and to run before the lookups with [] below, because those would add a
  // missing name to the map as an empty entry.
  for (const char* name : {"OEBPS/Images/1.jpg", "OEBPS/Images/2.jpg", "OEBPS/Images/cover.jpg", "OEBPS/Text/1.html"})
    EXPECT_TRUE(e.count(name)) << name;

  pugi::xml_document opf, ncx, html;
  ASSERT_TRUE(WellFormed(e["OEBPS/content.opf"], opf));
  ASSERT_TRUE(WellFormed(e["OEBPS/toc.ncx"], ncx));
  ASSERT_TRUE(WellFormed(e["OEBPS/Text/1.html"], html));
  // The title, escaped in both documents.
  EXPECT_NE(e["OEBPS/content.opf"].find("<dc:title>Q&amp;A &lt;&quot;1&quot;&gt;</dc:title>"), std::string::npos);
  // Reading the title back through the parser shows that the escaping loses nothing and is not
  // applied twice.
  EXPECT_STREQ(opf.child("package").child("metadata").child_value("dc:title"), "Q&A <\"1\">");
  EXPECT_STREQ(ncx.child("ncx").child("docTitle").child_value("text"), "Q&A <\"1\">");
  // One identifier in both.
  const std::string id = opf.child("package").child("metadata").child_value("dc:identifier");
  // The pattern asks for a random (version 4) UUID: the third group starts with 4 and the fourth
  // with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(id, std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << id;
  EXPECT_EQ(ncx.child("ncx").child("head").find_child_by_attribute("meta", "name", "dtb:uid").attribute("content").value(), id);
  EXPECT_STREQ(ncx.select_node("//navPoint/content").node().attribute("src").value(), "Text/1.html");
  // Manifest: table of contents, the XHTML file, every picture and the cover; spine: the file.
  std::map<std::string, std::string> manifest;
  for (pugi::xml_node item : opf.child("package").child("manifest").children("item"))
    manifest[item.attribute("id").value()] = std::string(item.attribute("href").value()) + " " + item.attribute("media-type").value();
  // The ids of numbered files carry an "x" in front because an XML id may not start with a digit;
  // cover.jpg needs none.
  const std::map<std::string, std::string> expected = {
      {"ncx", "toc.ncx application/x-dtbncx+xml"},       {"x1.html", "Text/1.html application/xhtml+xml"},
      {"x1.jpg", "Images/1.jpg image/jpeg"},             {"x2.jpg", "Images/2.jpg image/jpeg"},
      {"cover.jpg", "Images/cover.jpg image/jpeg"},
  };
  EXPECT_EQ(manifest, expected);
  // The map keeps one entry per id, so a repeated id would vanish in it; counting the item nodes
  // themselves reveals it.
  EXPECT_EQ(opf.select_nodes("//manifest/item").size(), manifest.size()) << "manifest ids are unique";
  EXPECT_STREQ(opf.select_node("//spine/itemref").node().attribute("idref").value(), "x1.html");
  EXPECT_EQ(opf.select_nodes("//spine/itemref").size(), 1u);
  EXPECT_STREQ(opf.child("package").child("spine").attribute("toc").value(), "ncx");
  EXPECT_STREQ(opf.select_node("//metadata/meta[@name='cover']").node().attribute("content").value(), "cover.jpg");
  EXPECT_FALSE(opf.child("package").child("guide")) << "an empty guide is not valid";
  // The page's text and pictures in the file.
  const std::string& x = e["OEBPS/Text/1.html"];
  // The size written is the picture's pixel size, 16 x 12, not its 100 x 100 rectangle on the
  // page. The blank between the two words belongs to the first one and so stands inside its bold
  // tag.
  EXPECT_NE(x.find("<img src=\"../Images/1.jpg\" alt=\"\" width=\"16\" height=\"12\"/><br/>\n\t\t<b>Bold </b><i>text</i>"),
            std::string::npos)
      << x;

  // Skipping comes last on purpose: everything above has been checked by then, and a failure
  // recorded there still fails the test.
  if (!HaveEpubCheck()) GTEST_SKIP() << "epubcheck is not installed";
  std::string report;
  EXPECT_EQ(EpubCheck(book.path, &report), 0) << report;
}

TEST(EpubPackage, ManifestListsOnlyPicturesThatExist) {
  // Selected pages 5 to 6 of a PDF: no cover. Picture 3 is placed on page 1 of the book, picture 4
  // is written but never placed (below the page), picture 2 was never written.
  Book book;
  CHtmlWriter writer;
  const std::wstring images = writer.StartDocument(2, book.path.wstring(), book.dir.path().wstring(), L"t");
  ASSERT_FALSE(images.empty());
  WriteJpeg(images, "3.jpg");
  WriteJpeg(images, "4.jpg");
  auto p1 = NumberedPage(5);
  AddPicture(*p1, Rect(50, 10, 10, 10), 3);
  // The page is 800 high, so a picture at y 900 lies outside it.
  AddPicture(*p1, Rect(50, 900, 10, 10), 4);
  auto p2 = NumberedPage(6);
  ASSERT_TRUE(WriteBook(writer, {p1.get(), p2.get()}));
  const std::string opf = ReadZip(book.path)["OEBPS/content.opf"];
  EXPECT_NE(opf.find("href=\"Images/3.jpg\""), std::string::npos) << opf;
  // The manifest has to declare what the package contains, so the file counts here, not whether a
  // page shows it.
  EXPECT_NE(opf.find("href=\"Images/4.jpg\""), std::string::npos) << opf;
  EXPECT_EQ(opf.find("Images/2.jpg"), std::string::npos) << opf;
  // The whole document is searched for the word, which works only because the title "t" does not
  // contain it.
  EXPECT_EQ(opf.find("cover"), std::string::npos) << opf;

  if (!HaveEpubCheck()) GTEST_SKIP() << "epubcheck is not installed";
  std::string report;
  EXPECT_EQ(EpubCheck(book.path, &report), 0) << report;
}

TEST(EpubPackage, PageLinksResolveAcrossFiles) {
  // 71 pages: file 1 holds positions 1..50, file 2 holds 51..71. PDF page k is position k.
  Book book;
  CHtmlWriter writer;
  const int count = 71;
  const std::wstring images = writer.StartDocument(count, book.path.wstring(), book.dir.path().wstring(), L"links");
  ASSERT_FALSE(images.empty());
  // Pages hold only raw pointers to these records. Declared before the pages, the vector is
  // destroyed after them, so no page outlives its records.
  std::vector<std::unique_ptr<CycleLink>> records;
  std::vector<std::unique_ptr<CTextPage>> pages;
  for (int k = 1; k <= count; ++k) {
    std::unique_ptr<CTextPage> page;
    switch (k) {
      case 3:  // forward into the next file (link 1 -> page 60), and to a page outside the book
        // Page 60 is written much later, so the address of the first link, file 2 and its anchor,
        // cannot be read from any page seen so far.
        page = PageOf({P(Rect(50, 100, 300, 20), {L({PageLink(W(L"forward", 50, 30), 1, 60), W(L"x", 90, 5)})}),
                       P(Rect(50, 200, 300, 20), {L({PageLink(W(L"nowhere", 50, 30), 2, 500), W(L"y", 90, 5)})})},
                      k);
        break;
      case 5:  // to itself, below its own text (link 3)
        page = PageOf({P(Rect(50, 100, 300, 20), {L({PageLink(W(L"self", 50, 30), 3, 5)})}),
                       P(Rect(50, 300, 300, 20), {L({W(L"target", 50, 30)})})},
                      k);
        // The target y 250 lies below the paragraph at 100 and above the one at 300, so the anchor
        // belongs in front of "target".
        records.push_back(AddIncomingLink(*page, 3, 250));
        break;
      case 60:  // target of link 1
        page = NumberedPage(k);
        records.push_back(AddIncomingLink(*page, 1, 90));
        break;
      case 65:  // back to page 2, whose page was written before the link was known (link 4)
        // Page 2 carries no record for link 4 and so has no anchor C4; the link falls back to the
        // id of the page's div, "1.html#page2".
        page = PageOf({P(Rect(50, 100, 300, 20), {L({PageLink(W(L"back", 50, 30), 4, 2)})})}, k);
        break;
      default:
        page = NumberedPage(k);
    }
    if (k == 10) {
      WriteJpeg(images, "1.jpg");
      AddPicture(*page, Rect(50, 300, 100, 100), 1, 16, 12);
    }
    ASSERT_TRUE(writer.WritePage(page.get(), k));
    pages.push_back(std::move(page));
  }
  ASSERT_TRUE(writer.Finish());
  auto e = ReadZip(book.path);
  // Both references stay valid because a std::map does not move its entries when another is added.
  const std::string& f1 = e["OEBPS/Text/1.html"];
  const std::string& f2 = e["OEBPS/Text/2.html"];
  // A target in another file needs the file name before the anchor, while one in the same file, as
  // for C3 below, is the bare fragment.
  EXPECT_NE(f1.find("<a href=\"2.html#C1\">forward </a>x"), std::string::npos) << f1;
  EXPECT_NE(f1.find("\t\tnowhere y<br/>"), std::string::npos) << "a link to a page outside the book is plain text";
  EXPECT_NE(f1.find("<a href=\"#C3\">self</a>"), std::string::npos);
  EXPECT_NE(f1.find("\t\t<a id=\"C3\"></a>target"), std::string::npos);
  EXPECT_NE(f2.find("\t\t<a id=\"C1\"></a>p60"), std::string::npos);
  EXPECT_NE(f2.find("<a href=\"1.html#page2\">back</a>"), std::string::npos) << f2;
  for (const std::string* x : {&f1, &f2}) {
    // XML 1.0 allows neither of these control characters, not even escaped, so a single one left
    // in the text would make the file invalid.
    EXPECT_EQ(x->find('\x01'), std::string::npos);
    EXPECT_EQ(x->find('\x03'), std::string::npos);
    pugi::xml_document doc;
    EXPECT_TRUE(WellFormed(*x, doc));
  }

  if (!HaveEpubCheck()) GTEST_SKIP() << "epubcheck is not installed";
  std::string report;
  EXPECT_EQ(EpubCheck(book.path, &report), 0) << report;
}

TEST(EpubPackage, EachDocumentStartsAfresh) {
  brisktest::TempDir dir;
  CHtmlWriter writer;
  std::set<std::wstring> ids;
  // One writer and one temporary folder serve both rounds, so whatever StartDocument fails to
  // reset from the first book shows up in the second.
  for (int round = 0; round < 2; ++round) {
    const fs::path path = dir / ("b" + std::to_string(round) + ".epub");
    const std::wstring images = writer.StartDocument(1, path.wstring(), dir.path().wstring(), L"t");
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(writer.m_imageCount, 0);
    EXPECT_TRUE(writer.m_vecPageStr.empty());
    ids.insert(writer.m_uuid);
    if (round == 0) {
      WriteJpeg(images, "7.jpg");
      auto page = NumberedPage(1);
      AddPicture(*page, Rect(50, 10, 10, 10), 7);
      ASSERT_TRUE(WriteBook(writer, {page.get()}));
      // A single picture with number 7 gives 7, so this member follows the highest picture number
      // and not how many pictures there are.
      EXPECT_EQ(writer.m_imageCount, 7);
    } else {
      // The previous document's pictures are gone from the new package folder.
      EXPECT_FALSE(fs::exists(fs::path(images) / "7.jpg"));
      auto page = NumberedPage(1);
      ASSERT_TRUE(WriteBook(writer, {page.get()}));
      EXPECT_EQ(ReadZip(path).count("OEBPS/Images/7.jpg"), 0u);
    }
  }
  EXPECT_EQ(ids.size(), 2u) << "every document gets a new identifier";
}

TEST(EpubPackage, FailuresLeaveNothingBehind) {
  brisktest::TempDir dir;
  // A temporary folder that cannot be made.
  {
    CHtmlWriter writer;
    // Folders cannot be created below /proc even by root, so this fails whichever user runs the
    // tests.
    EXPECT_TRUE(writer.StartDocument(1, (dir / "a.epub").wstring(), L"/proc/no/such/folder", L"t").empty());
    auto page = NumberedPage(1);
    EXPECT_FALSE(writer.WritePage(page.get(), 1));
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(fs::exists(dir / "a.epub"));
  }
  // A destination folder that does not exist: Finish fails, no archive, no work folder.
  {
    CHtmlWriter writer;
    const fs::path bad = dir / "missing" / "b.epub";
    // The missing folder goes unnoticed here and in WritePage; only Finish reports it, so its
    // result must be checked.
    ASSERT_FALSE(writer.StartDocument(1, bad.wstring(), dir.path().wstring(), L"t").empty());
    auto page = NumberedPage(1);
    EXPECT_TRUE(writer.WritePage(page.get(), 1));
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_FALSE(fs::exists(dir / "EPubDir"));
  }
  // An abandoned document (cancelled job) leaves no work folder.
  {
    CHtmlWriter writer;
    // Three pages are announced and one is written, as when a job is cancelled halfway; Abort
    // takes the place of Finish.
    ASSERT_FALSE(writer.StartDocument(3, (dir / "c.epub").wstring(), dir.path().wstring(), L"t").empty());
    auto page = NumberedPage(1);
    EXPECT_TRUE(writer.WritePage(page.get(), 1));
    writer.Abort();
    EXPECT_FALSE(fs::exists(dir / "EPubDir"));
    EXPECT_FALSE(fs::exists(dir / "c.epub"));
  }
}

TEST(EpubPackage, DefaultWorkFolderAndNullPage) {
  brisktest::TempDir dir;
  CHtmlWriter writer;
  // An empty temporary folder selects the program's own work folder, as the path compared below
  // shows.
  const std::wstring images = writer.StartDocument(2, (dir / "d.epub").wstring(), std::wstring(), L"t");
  ASSERT_FALSE(images.empty());
  std::string narrow;
  WStringToLocaleMbs(images, narrow);
  EXPECT_EQ(narrow, GetWorkDir() + "/EPubDir/OEBPS/Images");
  auto page = NumberedPage(2);
  // A page the reader could not give counts as an empty page.
  ASSERT_TRUE(WriteBook(writer, {nullptr, page.get()}));
  const std::string x = ReadZip(dir / "d.epub")["OEBPS/Text/1.html"];
  // The null page still gets its div, so the next page keeps the id page2 and positions do not
  // shift.
  EXPECT_NE(x.find("\t<div id=\"page1\">\n\t</div>\n\t<div id=\"page2\">\n\t\tp2<br/>"), std::string::npos) << x;
  EXPECT_FALSE(fs::exists(GetWorkDir() + "/EPubDir"));
}
