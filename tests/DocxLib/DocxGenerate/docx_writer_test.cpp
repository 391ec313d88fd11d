/*
 * Drives CDocxWriter through its call order, startDocument, one writePage per page, then
 * endDocument, and inspects what comes out. Pages gather in a memory buffer and go to chunk files
 * under the work folder when it is full; endDocument joins them into word/document.xml, packs the
 * archive and removes the work folder. The link list collected while pages are written feeds
 * relationshipsXml, so ids in the body and in the relationships part must agree. Several tests
 * reuse one writer to show that a new start drops the earlier conversion's state. Results are read
 * back with ReadZip and judged by CheckPackage, whose expected answer is an empty list.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "Common/FileHelper.h"
#include "Common/WorkDir.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "DocxLib/DocxGenerate/DocxWriter.h"
#include "DocxLib/DocxGenerate/PageWriter.h"
#include "support/TestDirs.h"
#include "tests/DocxLib/DocxGenerate/DocxTestSupport.h"

namespace fs = std::filesystem;
using namespace docxtest;
using brisktest::ReadFileBytes;
using brisktest::TempDir;

namespace {

// Starts a writer for `pages` pages whose work folder lives in `temp`.
void Start(CDocxWriter& writer, int pages, const fs::path& destination, const TempDir& temp) {
  // A failed ASSERT leaves this helper alone, not the calling test, which then goes on to its next
  // step.
  ASSERT_TRUE(writer.startDocument(pages, 1, 1, Wide(destination.string()), ResourceFolder(), Wide(temp.str() + "/")));
}

// Writes `count` generated pages numbered from 1.
void WritePages(CDocxWriter& writer, int count) {
  for (int n = 1; n <= count; ++n) {
    // Each page's words start with its own prefix, so a page can be found again in the joined
    // body.
    auto page = TextPage(L"p" + std::to_wstring(n), 2, 2, 4);
    ASSERT_TRUE(writer.writePage(page.get(), n)) << n;
  }
}

// ReadZip's result is indexed with [], so an archive without the part gives an empty string rather
// than an error.
std::string DocumentXml(const fs::path& archive) { return ReadZip(archive)["word/document.xml"]; }

}  // namespace

TEST(DocxPackage, RelationshipsOfPicturesAndLinks) {
  CDocxWriter writer;
  // A writer that was never started has an empty link list, which leaves just the fixed
  // relationships.
  const std::wstring fixed = writer.relationshipsXml();
  EXPECT_EQ(fixed.rfind(L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?> \n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">", 0), 0u);
  for (const wchar_t* rel : {L"Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\" />",
                             L"Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\" />",
                             L"Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/webSettings\" Target=\"webSettings.xml\" />",
                             L"Id=\"rId4\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes\" Target=\"footnotes.xml\" />",
                             L"Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes\" Target=\"endnotes.xml\" />",
                             L"Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme\" Target=\"theme/theme1.xml\" />"})
    EXPECT_NE(fixed.find(std::wstring(L"\n\t<Relationship ") + rel), std::wstring::npos) << Narrow(rel);
  EXPECT_EQ(Count(fixed, L"<Relationship "), 7u);  // the six parts and the font table
  // rId7 must stay free, because the first entry of the link list takes it.
  EXPECT_EQ(fixed.find(L"rId7"), std::wstring::npos);

  // An entry's id is 7 plus its index, whatever its kind: index 0 is rId7, the unknown kind at
  // index 6 would be rId13 and the last entry is rId14.
  writer.m_linkList = {{0, L"image"},
                       {1, L"http://a.example/?x=1&y=\"2\""},
                       {0, L"image"},
                       {2, L"me@example.com"},
                       {2, L"mailto:you@example.com"},
                       {2, L"MAILTO:caps@example.com"},
                       {5, L"unknown"},
                       {1, L"http://after.example/"}};
  const std::wstring rels = writer.relationshipsXml();
  const std::wstring base = L"Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  EXPECT_NE(rels.find(L"Id=\"rId7\" " + base + L"image\" Target=\"media/image/7.jpeg\" />"), std::wstring::npos);
  // The address goes into an XML attribute, so & and the quotes have to be escaped; unescaped they
  // would break the parse at the end of this test.
  EXPECT_NE(rels.find(L"Id=\"rId8\" " + base + L"hyperlink\" Target=\"http://a.example/?x=1&amp;y=&quot;2&quot;\" TargetMode=\"External\" />"),
            std::wstring::npos);
  EXPECT_NE(rels.find(L"Id=\"rId9\" " + base + L"image\" Target=\"media/image/9.jpeg\" />"), std::wstring::npos);
  // An address without a scheme gets the mailto: prefix; the two entries after it bring their own,
  // recognised in capitals too.
  EXPECT_NE(rels.find(L"Target=\"mailto:me@example.com\""), std::wstring::npos);
  EXPECT_NE(rels.find(L"Target=\"mailto:you@example.com\""), std::wstring::npos);
  EXPECT_NE(rels.find(L"Target=\"MAILTO:caps@example.com\""), std::wstring::npos);  // no second prefix
  EXPECT_EQ(rels.find(L"rId13"), std::wstring::npos);                               // unknown kind: nothing
  // The body refers to links by position in the list, so a skipped entry must not shift the ids
  // behind it.
  EXPECT_NE(rels.find(L"Id=\"rId14\""), std::wstring::npos);                        // but its number stays taken
  EXPECT_EQ(rels.substr(rels.size() - 17), L"\n</Relationships>");
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(Narrow(rels).c_str()));
}

TEST(DocxPackage, OnePagePackage) {
  TempDir temp;
  const fs::path out = temp / "one.docx";
  // The reader leaves its picture of page 1 as a TIFF; the package holds it as a JPEG.
  const fs::path thumb = temp / "page1.tiff";
  CRgbImage picture;
  picture.m_nWidth = 8;
  picture.m_nHeight = 6;
  // Three bytes for each of the 8 x 6 pixels, 144 in all, give a plain grey picture.
  picture.m_vecPixels.assign(8 * 6 * 3, 200);
  ASSERT_TRUE(WriteImageFile(thumb.string(), picture, kImageTiff, 100));
  CDocxWriter writer;
  Start(writer, 1, out, temp);
  EXPECT_EQ(writer.m_docxPath, Wide(temp.str() + "/BriskPDFTempDir"));
  auto page = TextPage(L"only", 1, 1, 3);
  page->m_strTempImagePath = Wide(thumb.string());
  // The expected body is built with a link list and picture counter of its own, so the writer's
  // state is untouched. The page is passed as the last one because it is page 1 of 1.
  const std::wstring body = [&] {
    CDocxLinkList links;
    int pictures = 0;
    return writePageContent(page.get(), links, writer.m_docxPath, pictures, true, 1);
  }();
  ASSERT_TRUE(writer.writePage(page.get(), 1));
  // File-manager litter in the package folder stays out of the archive.
  ASSERT_TRUE(WriteStringFile((temp / "BriskPDFTempDir/word/.DS_Store").string(), std::string("x")));
  ASSERT_TRUE(writer.endDocument());
  EXPECT_FALSE(fs::exists(temp / "BriskPDFTempDir"));

  auto entries = ReadZip(out);
  // The whole part is compared, so a change to the prologue, the namespaces or the line breaks
  // around the body shows up here.
  const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document") +
                               DocumentNamespaces() + ">\n<w:body>" + Narrow(body) + "\n</w:body>\n</w:document>";
  EXPECT_EQ(entries["word/document.xml"], expected);
  // FF D8 FF are the first bytes of a JPEG, which shows that the TIFF was converted and not just
  // renamed.
  EXPECT_EQ(entries["docProps/thumbnail.jpeg"].rfind("\xFF\xD8\xFF", 0), 0u);
  // The template folder brings a thumbnail of its own; the page's picture must have replaced it.
  EXPECT_NE(entries["docProps/thumbnail.jpeg"],
            ReadFileBytes(fs::path(BRISK_SOURCE_DIR) / "Resource/DocxRes/docProps/thumbnail.jpeg"));
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml", "word/theme/theme1.xml",
                           "word/fontTable.xml", "word/settings.xml", "word/styles.xml", "word/webSettings.xml",
                           "word/footnotes.xml", "word/endnotes.xml", "word/_rels/document.xml.rels"})
    EXPECT_EQ(entries.count(name), 1u) << name;
  EXPECT_EQ(entries.count("_rels/temp.rels"), 0u);
  EXPECT_EQ(CheckPackage(out), std::vector<std::string>());
}

TEST(DocxPackage, SpilledAndUnspilledBodiesAreIdentical) {
  TempDir temp;
  const fs::path spilled = temp / "spilled.docx", whole = temp / "whole.docx";
  CDocxWriter writer;
  Start(writer, 120, spilled, temp);
  // A full buffer is written out when the next page arrives: page 51 sends out 1-50 and page 101
  // sends out 51-100, which leaves one page in memory.
  WritePages(writer, 101);
  // Pages 1-50 and 51-100 are on disk; 101 is in memory.
  EXPECT_EQ(writer.m_chunkFiles.size(), 2u);
  EXPECT_TRUE(fs::exists(temp / "BriskPDFTempDir/PagesFile/1.tmp"));
  EXPECT_TRUE(fs::exists(temp / "BriskPDFTempDir/PagesFile/2.tmp"));
  EXPECT_EQ(writer.m_pagesInBuffer, 1);
  for (int n = 102; n <= 120; ++n) {
    auto page = TextPage(L"p" + std::to_wstring(n), 2, 2, 4);
    ASSERT_TRUE(writer.writePage(page.get(), n));
  }
  ASSERT_TRUE(writer.endDocument());

  CDocxWriter unspilled;
  // Zero turns spilling off, so all 120 pages stay in memory. startDocument leaves this setting as
  // it is.
  unspilled.m_spillPageCount = 0;
  Start(unspilled, 120, whole, temp);
  WritePages(unspilled, 120);
  EXPECT_TRUE(unspilled.m_chunkFiles.empty());
  ASSERT_TRUE(unspilled.endDocument());

  const std::string a = DocumentXml(spilled), b = DocumentXml(whole);
  // Two missing parts would both read as empty strings and compare equal, so emptiness is ruled
  // out first.
  ASSERT_FALSE(a.empty());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both documents in full.
  EXPECT_TRUE(a == b);
  EXPECT_EQ(Count(Wide(a), L"<w:bookmarkStart"), 120u);
  // A page made with 2, 2, 4 holds 2 * 2 * 4 = 16 words, so this is the last word of the last
  // page. It proves that the pages still in memory follow the chunks.
  EXPECT_NE(a.find("p120w0016"), std::string::npos);
  EXPECT_EQ(CheckPackage(spilled), std::vector<std::string>());
}

TEST(DocxPackage, FailedChunkWriteFailsTheFile) {
  TempDir temp;
  const fs::path out = temp / "broken.docx";
  CDocxWriter writer;
  writer.m_spillPageCount = 2;
  // The start comes before the blocking file is placed, since it sets up the work folder and
  // clears what an earlier run left there.
  Start(writer, 5, out, temp);
  // Something in the way of the spill folder.
  ASSERT_TRUE(WriteStringFile((temp / "BriskPDFTempDir/PagesFile").string(), std::string("x")));
  // Both pages succeed although the spill folder is blocked, because the chunk of two is written
  // when page 3 arrives.
  WritePages(writer, 2);
  auto third = TextPage(L"p3", 1, 1, 1);
  EXPECT_FALSE(writer.writePage(third.get(), 3));
  // The failure sticks: with a chunk lost, later pages are refused too, and endDocument reports it
  // but still removes the work folder.
  EXPECT_FALSE(writer.writePage(third.get(), 4));
  EXPECT_FALSE(writer.endDocument());
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(temp / "BriskPDFTempDir"));
}

TEST(DocxPackage, FailuresLeaveNothingUnderTheDestinationName) {
  TempDir temp;
  // An output folder that does not exist.
  {
    CDocxWriter writer;
    const fs::path out = temp / "missing-folder/out.docx";
    // The start and the page succeed, as they touch the work folder alone; the missing output
    // folder shows when endDocument creates the archive.
    Start(writer, 1, out, temp);
    WritePages(writer, 1);
    EXPECT_FALSE(writer.endDocument());
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(temp / "BriskPDFTempDir"));
  }
  // A resources folder without the template parts.
  {
    CDocxWriter writer;
    const fs::path out = temp / "no-templates.docx";
    // The empty temporary folder stands in as the resources folder. After a failed start the
    // writer refuses pages and the end alike.
    EXPECT_FALSE(writer.startDocument(1, 1, 1, Wide(out.string()), Wide(temp.str()), Wide(temp.str() + "/")));
    auto page = TextPage(L"x", 1, 1, 1);
    EXPECT_FALSE(writer.writePage(page.get(), 1));
    EXPECT_FALSE(writer.endDocument());
    EXPECT_FALSE(fs::exists(out));
  }
  // Pages before a start, and null pages.
  {
    CDocxWriter writer;
    auto page = TextPage(L"x", 1, 1, 1);
    EXPECT_FALSE(writer.writePage(page.get(), 1));
    EXPECT_FALSE(writer.endDocument());
    // The same writer can still be started after the refused calls above.
    Start(writer, 1, temp / "null.docx", temp);
    EXPECT_FALSE(writer.writePage(nullptr, 1));
    writer.endDocument();
  }
}

TEST(DocxPackage, NextFileStartsAfresh) {
  TempDir temp;
  CDocxWriter writer;
  Start(writer, 2, temp / "first.docx", temp);
  auto linked = TextPage(L"a", 1, 1, 2);
  // Walks down the nesting of a text page, flow, block, paragraph group, line and word, to turn
  // its first word into a link.
  CTextLine* flow = dynamic_cast<CTextLine*>(linked->m_lstObjects.front());
  CTextLine* block = dynamic_cast<CTextLine*>(flow->m_lstChildren.front());
  CTextLine* group = dynamic_cast<CTextLine*>(block->m_lstChildren.front());
  CTextLine* line = dynamic_cast<CTextLine*>(group->m_lstChildren.front());
  auto* first = dynamic_cast<CTextWord*>(line->m_lstWords.front());
  first->m_iLinkType = 1;
  first->m_strLink = L"http://example.com/";
  ASSERT_TRUE(writer.writePage(linked.get(), 1));
  EXPECT_EQ(writer.m_linkList.size(), 1u);
  // The first conversion is abandoned: no endDocument. The next start clears its folder.
  ASSERT_TRUE(WriteStringFile((temp / "BriskPDFTempDir/word/stale.xml").string(), std::string("<stale/>")));
  const fs::path second = temp / "second.docx";
  // Starts again on the same work folder with the first conversion's link list still filled.
  Start(writer, 1, second, temp);
  EXPECT_TRUE(writer.m_linkList.empty());
  EXPECT_EQ(writer.m_imageIndex, 0);
  EXPECT_FALSE(fs::exists(temp / "BriskPDFTempDir/word/stale.xml"));
  ASSERT_TRUE(writer.writePage(linked.get(), 1));
  ASSERT_TRUE(writer.endDocument());
  auto entries = ReadZip(second);
  // The link is the first entry of a fresh list. Had the abandoned conversion's entry survived,
  // the id would be rId8.
  EXPECT_NE(entries["word/document.xml"].find("r:id=\"rId7\""), std::string::npos);
  EXPECT_EQ(entries.count("word/stale.xml"), 0u);
  EXPECT_EQ(CheckPackage(second), std::vector<std::string>());
}

TEST(DocxPackage, BodyEndsWithItsSectionWhenLaterPagesAreSkipped) {
  TempDir temp;
  const fs::path out = temp / "skipped.docx";
  CDocxWriter writer;
  writer.m_spillPageCount = 2;
  Start(writer, 5, out, temp);
  // Both pages are still in the buffer at the end, as a full chunk waits for the next page, so the
  // last section can still be changed there.
  WritePages(writer, 2);  // pages 3 to 5 never come
  ASSERT_TRUE(writer.endDocument());
  EXPECT_EQ(CheckPackage(out), std::vector<std::string>());
  const std::wstring xml = Wide(DocumentXml(out));
  EXPECT_EQ(Count(xml, L"<w:sectPr>"), 2u);
  // The document's last section has to be a direct child of the body, behind the last paragraph.
  // Page 2 was not announced as last, so its section was first written inside a paragraph.
  EXPECT_NE(xml.find(L"</w:sectPr>\n</w:body>"), std::wstring::npos);

  // More pages than announced: the section written as the body's own goes back into its paragraph.
  const fs::path extra = temp / "extra.docx";
  // Page 1 of 1 is written as the last page, with its section directly in the body. Pages 2 and 3
  // then follow, and a section in the middle of the body would be invalid.
  Start(writer, 1, extra, temp);
  WritePages(writer, 3);
  ASSERT_TRUE(writer.endDocument());
  EXPECT_EQ(CheckPackage(extra), std::vector<std::string>());
  EXPECT_EQ(Count(Wide(DocumentXml(extra)), L"<w:sectPr>"), 3u);

  // A page that ends with a spacer holds its last section in the spacer paragraph: skipped later
  // pages take it out of there, and the spacer stays.
  const fs::path spacer = temp / "spacer.docx";
  Start(writer, 4, spacer, temp);
  auto page = TextPage(L"s", 1, 1, 3);
  page->m_lstObjects.push_back(Spacer(30));
  ASSERT_TRUE(writer.writePage(page.get(), 1));
  ASSERT_TRUE(writer.endDocument());
  EXPECT_EQ(CheckPackage(spacer), std::vector<std::string>());
  const std::wstring spacerXml = Wide(DocumentXml(spacer));
  // One section belongs to the text flow and one to the spacer.
  EXPECT_EQ(Count(spacerXml, L"<w:sectPr>"), 2u);
  // The spacer's 30 points are 600 twentieths of a point. Its paragraph closes without a section,
  // and the section follows it directly.
  EXPECT_NE(spacerXml.find(L"w:line=\"600\" w:lineRule=\"exact\"/>\n\t\t\t<w:ind w:left=\"0\" w:right=\"0\"/>\n\t\t</w:pPr>"
                           L"\n\t</w:p>\n\t\t\t<w:sectPr>"),
            std::wstring::npos);
  EXPECT_NE(spacerXml.find(L"</w:sectPr>\n</w:body>"), std::wstring::npos);

  // No page at all still gives a document with a paragraph.
  const fs::path none = temp / "none.docx";
  Start(writer, 3, none, temp);
  // An end without pages is no failure, unlike an end without a start.
  ASSERT_TRUE(writer.endDocument());
  pugi::xml_document doc;
  const std::string part = DocumentXml(none);
  ASSERT_TRUE(doc.load_buffer(part.data(), part.size()));
  EXPECT_TRUE(doc.child("w:document").child("w:body").child("w:p"));
}

TEST(DocxPackage, PagesNameTheirBookmarksByPdfPageNumber) {
  TempDir temp;
  const fs::path out = temp / "range.docx";
  CDocxWriter writer;
  Start(writer, 3, out, temp);
  int position = 0;
  for (int pdfPage : {5, 1, 5}) {  // the range "5,1,5"
    auto page = TextPage(L"x", 1, 1, 1);
    page->m_nPageNum = pdfPage;
    // The position counts up from 1 while m_nPageNum holds the page's number in the PDF. The
    // bookmark id is the position less one and its name uses the PDF number, so page 5 in first
    // place gives id 0 and PageMark5.
    ASSERT_TRUE(writer.writePage(page.get(), ++position));
  }
  ASSERT_TRUE(writer.endDocument());
  const std::wstring xml = Wide(DocumentXml(out));
  EXPECT_NE(xml.find(L"<w:bookmarkStart w:id=\"0\" w:name=\"PageMark5\"/>"), std::wstring::npos);
  EXPECT_NE(xml.find(L"<w:bookmarkStart w:id=\"1\" w:name=\"PageMark1\"/>"), std::wstring::npos);
  // Bookmark names must be unique in a document, so the second page 5 gets none.
  EXPECT_EQ(Count(xml, L"<w:bookmarkStart"), 2u);  // a page converted twice keeps one bookmark
}

TEST(DocxPackage, PrivateWorkFolderByDefault) {
  TempDir temp;
  CDocxWriter writer;
  // With an empty work path the writer falls back on the folder that GetWorkDir reports.
  ASSERT_TRUE(writer.startDocument(1, 1, 1, Wide((temp / "d.docx").string()), ResourceFolder(), L""));
  const std::string folder = GetWorkDir();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(writer.m_docxPath, Wide(folder + "/BriskPDFTempDir"));
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits; 0700 leaves access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  WritePages(writer, 1);
  EXPECT_TRUE(writer.endDocument());
  EXPECT_TRUE(fs::exists(temp / "d.docx"));
}
