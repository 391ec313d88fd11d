// The reader object: opening with passwords, result codes, closing, user areas and page links.
#include <gtest/gtest.h>

#include <fstream>

extern "C" {
#include <mupdf/fitz.h>
}

#include "reader/MuInterface.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

using namespace nsPDFData;

namespace {

std::wstring W(const std::filesystem::path& p) { return p.wstring(); }

// Each test gets its own directory with three inputs: a plain file of three pages, an encrypted
// one of two pages and a text file that is no PDF. The differing page counts matter: a result of 3
// or 2 from Open also tells which document was read.
class ReaderObject : public ::testing::Test {
 protected:
  void SetUp() override {
    brisktest::PdfFixture plain;
    plain.page("BT /F1 12 Tf 72 720 Td (one) Tj ET").page("").page("");
    ASSERT_TRUE(plain.save(dir / "plain.pdf"));
    brisktest::PdfFixture locked;
    locked.page("BT /F1 12 Tf 72 720 Td (secret) Tj ET").page("").encrypt("userpass", "ownerpass");
    ASSERT_TRUE(locked.save(dir / "locked.pdf"));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a test opens the file.
    std::ofstream(dir / "junk.pdf") << "not a pdf";
  }
  brisktest::TempDir dir;
};

// One table drives both entry points, so they cannot drift apart. A positive result is the page
// count, -4 means the password given does not open the file, and -5 that the file is missing or is
// no PDF.
TEST_F(ReaderObject, OpenAndCheckPasswordAgreeOnEveryOutcome) {
  struct Case {
    const char* file;
    std::string user, owner;
    int expected;
  } cases[] = {
      {"plain.pdf", "", "", 3},
      {"plain.pdf", "whatever", "", 3},          // no password needed: any password opens it
      {"locked.pdf", "", "", -4},
      {"locked.pdf", "", "ownerpass", 2},        // owner password alone
      {"locked.pdf", "userpass", "", 2},
      {"locked.pdf", "wrong", "ownerpass", -4},  // a non-empty user password is the one used
      {"junk.pdf", "", "", -5},
      {"missing.pdf", "", "", -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " user=" + c.user + " owner=" + c.owner);
    CMuInterface reader;
    EXPECT_EQ(reader.Open(W(dir / c.file), c.user, c.owner), c.expected);
    EXPECT_EQ(CMuInterface::CheckPassword(W(dir / c.file), c.user, c.owner), c.expected);
    reader.Close();
    reader.Close();  // twice is harmless
  }
}

TEST_F(ReaderObject, LongPasswordsBehaveTheSameInOpenAndCheck) {
  const std::string longPw(300, 'x');
  brisktest::PdfFixture pdf;
  pdf.page("").encrypt(longPw.substr(0, 127), "o");
  ASSERT_TRUE(pdf.save(dir / "long.pdf"));
  CMuInterface reader;
  // The result is kept so that the check below compares the two calls with each other, not just
  // each with a constant.
  int opened = reader.Open(W(dir / "long.pdf"), longPw.substr(0, 127), "");
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(CMuInterface::CheckPassword(W(dir / "long.pdf"), longPw.substr(0, 127), ""), opened);
}

TEST_F(ReaderObject, PageImageDestinationOpensThroughTheRendererWithTheSameCodes) {
  // Only the first row names std::tuple: the element type is deduced from it, and the other rows
  // convert to that type.
  for (auto [file, user, expected] : {std::tuple{"plain.pdf", "", 3}, {"locked.pdf", "", -4},
                                      {"locked.pdf", "ownerpass", 2}, {"junk.pdf", "", -5}}) {
    SCOPED_TRACE(file);
    CMuInterface reader;
    reader.SetDestType(kDestImages, 1);
    // The password goes in as the user password and the owner argument stays empty, so the third
    // row shows that the owner password is also accepted in the user's place.
    EXPECT_EQ(reader.Open(W(dir / file), user, ""), expected);
    EXPECT_EQ(reader.m_pContext, nullptr);  // no MuPDF context of the reader for this destination
    reader.Close();
    EXPECT_EQ(reader.m_pImageOutputDev, nullptr);
  }
}

TEST_F(ReaderObject, OpeningAgainWithoutCloseReleasesTheFirstDocument) {
  CMuInterface reader;
  EXPECT_EQ(reader.Open(W(dir / "locked.pdf"), "", ""), -4);
  // The first call stopped at the password; the next one replaces a document that is fully open.
  // Both ways of reusing a reader must release what the earlier call held.
  EXPECT_EQ(reader.Open(W(dir / "locked.pdf"), "userpass", ""), 2);  // the retry; ASan reports a leak otherwise
  EXPECT_EQ(reader.Open(W(dir / "plain.pdf"), "", ""), 3);
}

TEST_F(ReaderObject, OpenResetsCountersAndLinkLists) {
  CMuInterface reader;
  ASSERT_EQ(reader.Open(W(dir / "plain.pdf"), "", ""), 3);
  // There is one link list per page, indexed from 0, so the links to page n are filed in list n -
  // 1.
  EXPECT_EQ(reader.m_vecPageLinks.size(), 3u);
  EXPECT_EQ(reader.m_imageExport.m_nNextImageId, 1u);
  EXPECT_EQ(reader.m_nNextLinkId, 1u);
  // The counter is moved off its starting value so that the 1 expected after the second Open
  // proves a reset.
  reader.m_nNextLinkId = 9;
  reader.m_vecPageLinks[0].push_back(new CycleLink);  // owned by the reader: freed by Close
  reader.Close();
  EXPECT_EQ(reader.m_pContext, nullptr);
  ASSERT_EQ(reader.Open(W(dir / "locked.pdf"), "userpass", ""), 2);
  EXPECT_EQ(reader.m_vecPageLinks.size(), 2u);
  EXPECT_EQ(reader.m_nNextLinkId, 1u);
}

TEST_F(ReaderObject, UserGridsBySortAndCloseRemovesTempFiles) {
  CMuInterface reader;
  // The first grid keeps its default type and must land among the table areas; type 2 goes to the
  // image areas and type 3 to neither list.
  CGrid table, image, other;
  image.m_gridType = 2;
  other.m_gridType = 3;
  // The reader keeps the addresses of these grids, which live on the stack: it must not delete
  // them, and they must outlive their use.
  reader.AddUserGrid(&table);
  reader.AddUserGrid(&image);
  reader.AddUserGrid(&other);
  EXPECT_EQ(reader.m_vecTableAreas, std::vector<CGrid*>{&table});
  EXPECT_EQ(reader.m_vecImageAreas, std::vector<CGrid*>{&image});
  reader.ClearUserGrids();
  EXPECT_TRUE(reader.m_vecTableAreas.empty());
  EXPECT_TRUE(reader.m_vecImageAreas.empty());

  std::ofstream(dir / "render.tmp") << "x";
  std::ofstream(dir / "pic.jpg") << "x";
  // The two lists hold different string types, wide here and narrow for the exported pictures;
  // Close has to remove the files of both, even though no document was opened.
  reader.m_vecTempFiles.push_back(W(dir / "render.tmp"));
  reader.m_imageExport.m_lstTempImageFiles.push_back((dir / "pic.jpg").string());
  reader.m_lstKeptPages.push_back(new CTextPage);
  reader.Close();
  EXPECT_FALSE(std::filesystem::exists(dir / "render.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "pic.jpg"));
  EXPECT_TRUE(reader.m_lstKeptPages.empty());
}

TEST(ReaderLinks, AddressRules) {
  struct Case {
    const char* uri;
    bool usable;
    int kind;
    const wchar_t* address;
  } cases[] = {
      {"www.example.com", true, 1, L"http://www.example.com"},
      {"https://example.com/a", true, 1, L"https://example.com/a"},
      {"see:http://example.com", true, 1, L"http://example.com"},
      {"a.b", true, 1, L"http://a.b"},
      {"mailto:someone@example.com", true, 2, L"someone@example.com"},
      {"https://example.com/a%20b?q=1", true, 1, L"https://example.com/a%20b?q=1"},  // kept
      {"https://example.com/a b", false, 0, L""},
      {"file:///etc/passwd", false, 0, L""},
      {"javascript:alert(1)", false, 0, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    CycleLink link;
    EXPECT_EQ(CMuInterface::MakeAddressLink(c.uri, link), c.usable);
    // For a refused address only the return value counts; the kind and address in those rows are
    // fillers.
    if (c.usable) {
      EXPECT_EQ(link.m_nLinkKind, c.kind);
      EXPECT_EQ(link.m_strAddress, c.address);
    }
  }
}

// Builds the nesting of a converted page by hand: flow, block, line, word. Every level gets the
// word's box, so a lookup by any level's box gives the same answer. The caller deletes the page.
CTextPage* PageWithWord(const wchar_t* text, CLayout box) {
  auto* page = new CTextPage;
  auto* flow = new CTextLine(emFlow);
  auto* block = new CTextLine(emBlock);
  auto* line = new CTextLine(emLine);
  auto* word = new CTextWord;
  word->m_strText = text;
  word->m_layout = box;
  line->m_lstWords.push_back(word);
  line->m_layout = block->m_layout = flow->m_layout = box;
  block->m_lstChildren.push_back(line);
  flow->m_lstChildren.push_back(block);
  page->m_lstObjects.push_back(flow);
  return page;
}

// Fits only pages built by PageWithWord: the casts are unchecked, and front() on an empty list is
// undefined.
CTextWord* FirstWord(CTextPage* page) {
  auto* flow = static_cast<CTextLine*>(page->m_lstObjects.front());
  auto* block = static_cast<CTextLine*>(flow->m_lstChildren.front());
  return static_cast<CTextWord*>(static_cast<CTextLine*>(block->m_lstChildren.front())->m_lstWords.front());
}

// Loads page index of the reader's open document and runs ImportLinks on it.
bool ImportLinksOfPage(CMuInterface& reader, int index, CTextPage* page) {
  fz_context* ctx = reader.m_pContext;
  // MuPDF's fz_try rests on setjmp, so a local assigned inside it is volatile to keep a defined
  // value after an error jumps out.
  fz_page* volatile p = nullptr;
  fz_try(ctx) p = fz_load_page(ctx, reader.m_pDocument, index);
  // Returning is allowed from fz_catch, but from inside fz_try it would leave MuPDF's exception
  // stack unbalanced.
  fz_catch(ctx) return false;
  // The reader's own lists and counter are passed in, so numbering runs on from one page to the
  // next.
  reader.ImportLinks(p, page, reader.m_vecPageLinks, reader.m_nNextLinkId);
  fz_drop_page(ctx, p);
  return true;
}

TEST_F(ReaderObject, PageLinksAreNumberedAndFiledUnderTheirTarget) {
  brisktest::PdfFixture pdf;
  for (int i = 0; i < 7; ++i) pdf.page("");
  // Page 2 (index 1): a word at PDF y 700..712 (top-left y 80..92) linking to page 5; a second
  // link to page 5 elsewhere; a link covering nothing to page 5; page 7 links back to page 3.
  pdf.goToLink(1, 70, 698, 130, 714, 4, 500)
      .goToLink(1, 300, 100, 350, 120, 4, 0)
      .uriLink(1, 400, 400, 450, 450, "https://example.com")
      .goToLink(6, 70, 698, 130, 714, 2, 0);
  ASSERT_TRUE(pdf.save(dir / "links.pdf"));

  CMuInterface reader;
  ASSERT_EQ(reader.Open(W(dir / "links.pdf"), "", ""), 7);
  // On a page 792 high the first link's PDF y 698..714 becomes 78..94 from the top, which holds
  // this word at 80..92.
  CTextPage* page2 = PageWithWord(L"Chapter", {{72, 80}, {50, 12}});
  auto* picture = new CImageObject;
  // The web link's PDF y 400..450 becomes 342..392, around the picture's 345..385.
  picture->m_layout = {{405, 345}, {40, 40}};  // inside the web link, under no word
  page2->m_lstImages.push_back(picture);
  ASSERT_TRUE(ImportLinksOfPage(reader, 1, page2));
  CTextWord* w = FirstWord(page2);
  EXPECT_EQ(w->m_iLinkType, 3);
  // The target is stored as text and counts from 1.
  EXPECT_EQ(w->m_strLink, L"5");
  EXPECT_EQ(w->m_iLinkIndex, 1);
  EXPECT_EQ(picture->m_iLinkType, 1);
  EXPECT_EQ(picture->m_strLink, L"https://example.com");
  ASSERT_EQ(reader.m_vecPageLinks[4].size(), 2u);  // both page links to page 5, used or not
  EXPECT_EQ(reader.m_vecPageLinks[4].front()->m_nLinkNumber, 1);
  EXPECT_EQ(reader.m_vecPageLinks[4].back()->m_nLinkNumber, 0);  // covered no word
  EXPECT_EQ(reader.m_vecPageLinks[4].front()->m_nTargetPage, 5);

  CTextPage* page7 = PageWithWord(L"Back", {{72, 80}, {50, 12}});
  ASSERT_TRUE(ImportLinksOfPage(reader, 6, page7));
  // The number is 2 because only the link over "Chapter" took one before: neither the page link
  // that covered no word nor the web link used up a number.
  EXPECT_EQ(FirstWord(page7)->m_iLinkIndex, 2);
  EXPECT_EQ(reader.m_vecPageLinks[2].size(), 1u);  // filed, though page 3 is long done
  // These pages were built here and never handed to the reader, so the test frees them; the filed
  // links stay with the reader.
  delete page2;
  delete page7;
}

}  // namespace
