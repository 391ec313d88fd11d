// Page conversion end to end: a page of a generated or real PDF becomes an analysed page model.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" {
#include <mupdf/pdf.h>
}

#include "Common/BaseData/TableData.h"
#include "Common/TextHelper.h"
#include "fonts/TextMeasure.h"
#include "layout/PageWords.h"
#include "reader/MuInterface.h"
#include "reader/MuLimits.h"
#include "reader/PageImageRenderer.h"
#include "support/FakeMeasure.h"
#include "support/HostilePdfs.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

using namespace nsPDFData;

namespace {

std::wstring W(const std::filesystem::path& p) { return p.wstring(); }

void Prepare(CMuInterface& reader, int dest) {
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetDestType(dest, 1);
}

// Every word of every line of every flow, in walk order.
std::vector<const CTextWord*> FlowWords(const CTextPage* page) {
  std::vector<const CTextWord*> out;
  std::function<void(const CTextBase*)> walk = [&](const CTextBase* n) {
    if (auto* w = dynamic_cast<const CTextWord*>(n)) {
      out.push_back(w);
      return;
    }
    if (auto* t = dynamic_cast<const CLogicTable*>(n)) {
      for (const CLogicUnitCell* c : t->m_vecLogicCells)
        if (c->m_pContent) walk(c->m_pContent);
      return;
    }
    if (auto* l = dynamic_cast<const CTextLine*>(n)) {
      for (const CTextBase* w : l->m_lstWords) walk(w);
      for (const CTextBase* c : l->m_lstChildren) walk(c);
    }
  };
  for (const CTextBase* o : page->m_lstObjects) walk(o);
  return out;
}

std::string Utf8(const std::wstring& w) { return WStringToUtf8Lossy(w); }

std::vector<std::string> TextOf(const std::vector<const CTextWord*>& words) {
  std::vector<std::string> out;
  for (const CTextWord* w : words) out.push_back(Utf8(w->m_strText));
  return out;
}

// The words of the lines, in order.
std::vector<std::string> SplitWords(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
  }
  return out;
}

const CLogicTable* FindTable(const CTextPage* page) {
  std::function<const CLogicTable*(const CTextBase*)> find = [&](const CTextBase* n) -> const CLogicTable* {
    if (auto* t = dynamic_cast<const CLogicTable*>(n)) return t;
    if (auto* l = dynamic_cast<const CTextLine*>(n))
      for (const CTextBase* c : l->m_lstChildren)
        if (const CLogicTable* t = find(c)) return t;
    return nullptr;
  };
  for (const CTextBase* o : page->m_lstObjects)
    if (const CLogicTable* t = find(o)) return t;
  return nullptr;
}

TEST(PageConvert, HelloWorldBecomesWordsOfOneLine) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  pdf.page("BT /F1 12 Tf 72 720 Td (Hello World) Tj ET");
  ASSERT_TRUE(pdf.save(dir / "hello.pdf"));
  CMuInterface reader;
  Prepare(reader, kDestDocx);
  ASSERT_EQ(reader.Open(W(dir / "hello.pdf"), "", ""), 1);
  CTextPage* page = reader.ConvertPage(1, true, false, false);
  ASSERT_NE(page, nullptr);
  EXPECT_FLOAT_EQ(page->m_layout.siz.sx, 612);
  EXPECT_FLOAT_EQ(page->m_layout.siz.sy, 792);
  auto words = FlowWords(page);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0]->m_strText, L"Hello");
  EXPECT_EQ(words[1]->m_strText, L"World");
  EXPECT_FLOAT_EQ(words[0]->m_fFontSize, 12);
  EXPECT_NEAR(words[0]->m_layout.pos.x, 72, 1);
  EXPECT_FALSE(page->m_strTempImagePath.empty());  // the first-page picture of a Word conversion
  EXPECT_TRUE(std::filesystem::exists(page->m_strTempImagePath));
  std::wstring tiff = page->m_strTempImagePath;
  reader.Close();
  EXPECT_FALSE(std::filesystem::exists(tiff));  // removed with the page
}

TEST(PageConvert, BadPageNumbersFailAloneAndTheReaderGoesOn) {
  brisktest::TempDir dir;
  ASSERT_TRUE(brisktest::WriteHelloPdf(dir / "two.pdf", 2));
  CMuInterface reader;
  Prepare(reader, kDestDocx);
  ASSERT_EQ(reader.Open(W(dir / "two.pdf"), "", ""), 2);
  EXPECT_EQ(reader.ConvertPage(0, true, false, false), nullptr);
  EXPECT_EQ(reader.ConvertPage(3, true, false, false), nullptr);
  EXPECT_EQ(reader.m_pTextPage, nullptr);
  EXPECT_NE(reader.ConvertPage(2, true, false, false), nullptr);
}

TEST(PageConvert, PageImageDestinationRendersATiffAndNothingElse) {
  brisktest::TempDir dir;
  ASSERT_TRUE(brisktest::WriteHelloPdf(dir / "one.pdf"));
  CMuInterface reader;
  Prepare(reader, kDestImages);
  reader.SetImageDpi(72);
  ASSERT_EQ(reader.Open(W(dir / "one.pdf"), "", ""), 1);
  CTextPage* page = reader.ConvertPage(1, true, false, false);
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->m_strTempImagePath.empty());
  EXPECT_TRUE(std::filesystem::exists(page->m_strTempImagePath));
  EXPECT_TRUE(page->m_lstObjects.empty());
  std::wstring tiff = page->m_strTempImagePath;
  reader.Close();
  EXPECT_FALSE(std::filesystem::exists(tiff));
}

TEST(PageConvert, ExcelKeepsEveryPageAndExportsNoPictures) {
  brisktest::TempDir dir;
  std::vector<uint8_t> red(8 * 8 * 3);
  for (size_t i = 0; i < red.size(); i += 3) red[i] = 255;
  brisktest::PdfFixture pdf;
  pdf.image("Im1", 8, 8, red);
  pdf.page("q 100 0 0 100 100 500 cm /Im1 Do Q BT /F1 12 Tf 72 720 Td (one) Tj ET")
      .page("BT /F1 12 Tf 72 720 Td (two) Tj ET");
  ASSERT_TRUE(pdf.save(dir / "x.pdf"));
  CMuInterface reader;
  Prepare(reader, kDestXlsx);
  reader.SetDeletePrevPage(false);
  ASSERT_EQ(reader.Open(W(dir / "x.pdf"), "", ""), 2);
  CTextPage* first = reader.ConvertPage(1, true, false, false);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->m_lstImages.size(), 1u);
  EXPECT_EQ(first->m_lstImages.front()->m_nDataSize, 0u);  // Excel embeds no pictures
  EXPECT_FALSE(first->m_strTempImagePath.empty());          // yet page 1 gets its picture
  CTextPage* second = reader.ConvertPage(2, true, false, false);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(reader.m_lstKeptPages.size(), 1u);
  EXPECT_EQ(reader.m_lstKeptPages.front(), first);  // still alive
}

TEST(PageConvert, WordPicturesAreJpegAndARuledTableIsFound) {
  brisktest::TempDir dir;
  std::vector<uint8_t> blue(16 * 16 * 3);
  for (size_t i = 2; i < blue.size(); i += 3) blue[i] = 200;
  std::string grid = "0 0 0 RG 1 w ";
  for (int y : {600, 570, 540, 510}) grid += "100 " + std::to_string(y) + " m 400 " + std::to_string(y) + " l S ";
  for (int x : {100, 200, 300, 400}) grid += std::to_string(x) + " 510 m " + std::to_string(x) + " 600 l S ";
  std::string text = "BT /F1 10 Tf 110 580 Td (Name) Tj 100 0 Td (Age) Tj 100 0 Td (City) Tj "
                     "-200 -30 Td (Ann) Tj 100 0 Td (31) Tj 100 0 Td (Oslo) Tj "
                     "-200 -30 Td (Bob) Tj 100 0 Td (42) Tj 100 0 Td (Rome) Tj ET ";
  brisktest::PdfFixture pdf;
  pdf.image("Im1", 16, 16, blue);
  pdf.page(grid + text + "q 120 0 0 80 100 300 cm /Im1 Do Q");
  ASSERT_TRUE(pdf.save(dir / "table.pdf"));
  CMuInterface reader;
  Prepare(reader, kDestDocx);
  ASSERT_EQ(reader.Open(W(dir / "table.pdf"), "", ""), 1);
  CTextPage* page = reader.ConvertPage(1, true, false, false);
  ASSERT_NE(page, nullptr);
  const CLogicTable* table = FindTable(page);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->m_vecRowPos.size(), 4u);
  EXPECT_EQ(table->m_vecColPos.size(), 4u);
  EXPECT_EQ(table->m_vecLogicCells.size(), 9u);
  for (const CPathObject* p : page->m_vecPaths)  // the table's rules left the drawings
    EXPECT_FALSE(p->m_layout.pos.y > 180 && p->m_layout.pos.y < 290 && p->m_layout.siz.sy < 3);
  ASSERT_EQ(page->m_lstImages.size(), 1u);
  const CImageObject* img = page->m_lstImages.front();
  ASSERT_GT(img->m_nDataSize, 4u);
  EXPECT_EQ(img->m_pData[0], 0xFF);
  EXPECT_EQ(img->m_pData[1], 0xD8);
}

// Every page of every corpus file through every destination: no crash, no sanitizer report, and
// no word of the captured page lost by the analysis (the Word pass without layout is the baseline).
// What MuPDF cannot read (an image it cannot load, a JPEG 2000 image beyond the decoding budget, a
// Type 3 glyph that draws itself, a shading whose function it cannot load), on the page or in an
// annotation's appearance, is left out of the page, and the text drawn after it is kept; a page far
// beyond the largest page size keeps the text near its origin, in the order and at the distances
// the PDF gives it.
TEST(PageConvertHostile, WhatCannotBeReadIsLeftOutAndTheTextAfterItKept) {
  using brisktest::EHostile;
  const struct {
    EHostile kind;
    std::vector<std::wstring> words;  // besides "Survivor"
  } cases[] = {
      {EHostile::BrokenJpx, {}},
      {EHostile::Jbig2OwnGlobals, {}},
      {EHostile::JpxManyComponents, {}},
      {EHostile::JpxInPattern, {}},
      {EHostile::Type3DrawsItself, {}},
      {EHostile::HugeBoxTextAtOrigin, {L"Second"}},
      {EHostile::JpxAfterLongBox, {}},
      {EHostile::JpxInAnnotation, {}},
      {EHostile::JpxInWidgetStates, {}},
      {EHostile::BrokenJpxInAnnotation, {L"Stamp"}},
      {EHostile::BadShading, {}},
      {EHostile::BadShadingPattern, {L"Painted"}},
      {EHostile::TwoFailures, {L"Between"}},
  };
  for (const auto& c : cases) {
    const EHostile kind = c.kind;
    SCOPED_TRACE(static_cast<int>(kind));
    brisktest::TempDir dir;
    const auto file = dir / "hostile.pdf";
    ASSERT_TRUE(brisktest::WriteHostilePdf(kind, file));
    CMuInterface reader;
    Prepare(reader, kDestDocx);
    reader.SetDestType(kDestDocx, 0);  // no layout pass: the words as they were read
    ASSERT_EQ(reader.Open(W(file), "", ""), 1);
    CTextPage* page = reader.ConvertPage(1, true, false, false);
    ASSERT_NE(page, nullptr) << reader.PageFailure();
    const CTextWord* survivor = nullptr;
    const CTextWord* second = nullptr;
    std::vector<std::wstring> read;
    for (const CTextWord* w : FlowWords(page)) {
      read.push_back(w->m_strText);
      if (w->m_strText == L"Survivor") survivor = w;
      if (w->m_strText == L"Second") second = w;
    }
    ASSERT_NE(survivor, nullptr);
    for (const std::wstring& w : c.words)
      EXPECT_NE(std::find(read.begin(), read.end(), w), read.end()) << std::string(w.begin(), w.end());
    // What was left out leaves no picture behind.
    if (kind == EHostile::BadShading || kind == EHostile::BadShadingPattern) {
      EXPECT_TRUE(page->m_lstImages.empty());
    }
    if (kind != EHostile::HugeBoxTextAtOrigin) continue;
    ASSERT_NE(second, nullptr);
    EXPECT_LE(page->m_layout.siz.sy, 14400);
    EXPECT_GE(survivor->m_layout.pos.y, 0);
    EXPECT_LE(second->m_layout.pos.y + second->m_layout.siz.sy, page->m_layout.siz.sy);
    EXPECT_NEAR(second->m_layout.pos.x, survivor->m_layout.pos.x, 0.5);
    // PDF baselines 700 and 400: 300 points apart, less the difference of their ascents.
    const float baselineGap = (second->m_layout.pos.y + second->m_layout.siz.sy) -
                              (survivor->m_layout.pos.y + survivor->m_layout.siz.sy);
    EXPECT_NEAR(baselineGap, 300, 8);
  }
}

// The words of the page's flows, one after another.
std::string Joined(const CTextPage* page) {
  std::string text;
  for (const std::string& w : TextOf(FlowWords(page))) text += w;
  return text;
}

// A page whose content nests deeper than MuPDF's interpreter can run it (MuPDF's error stack
// overflows: it then reads the rest of each content stream as ended, and a pattern that paints with
// itself beside a Type 3 glyph that shows itself went on for minutes), that raises 10,000 errors,
// or on which memory runs out part way (the text after it was lost) fails with the reason, the same
// each time, in the page conversion and the page pictures; the page after it, in the same document
// and context, is read and drawn. The same cycles without the pattern, which MuPDF stops itself,
// keep the page.
TEST(PageConvertHostile, ContentBeyondTheInterpreterFailsThePageWithTheReason) {
  for (const brisktest::InterpreterCase& c : brisktest::InterpreterCases()) {
    SCOPED_TRACE(c.name);
    brisktest::TempDir dir;
    const auto file = dir / "h.pdf";
    ASSERT_TRUE(brisktest::WriteHostilePdf(c.kind, file, true));
    const std::string reason = c.failure == brisktest::EPageFailure::Nesting
                                   ? nsMuLimits::StopReason(nsMuLimits::EStop::TooDeep)
                               : c.failure == brisktest::EPageFailure::Errors
                                   ? nsMuLimits::StopReason(nsMuLimits::EStop::TooManyErrors)
                               : c.failure == brisktest::EPageFailure::Memory ? CMuInterface::kPageNoMemory
                                                                              : "";
    CMuInterface reader;
    Prepare(reader, kDestDocx);
    ASSERT_EQ(reader.Open(W(file), "", ""), 2);
    for (int pass = 0; pass < 2; ++pass) {
      const CTextPage* page = reader.ConvertPage(1, true, false, false);
      EXPECT_EQ(reader.PageFailure(), reason);
      if (!reason.empty()) {
        EXPECT_EQ(page, nullptr);
        continue;
      }
      ASSERT_NE(page, nullptr);
      EXPECT_NE(Joined(page).find("Survivor"), std::string::npos) << Joined(page);
    }
    const CTextPage* next = reader.ConvertPage(2, true, false, false);
    ASSERT_NE(next, nullptr) << reader.PageFailure();
    EXPECT_EQ(Joined(next), "Plain");

    CPageImageRenderer renderer(file.string(), "");
    ASSERT_EQ(renderer.GetPageCount(), 2);
    CPageBitmap bitmap;
    EXPECT_EQ(renderer.RenderPage(1, 72, bitmap), reason.empty());
    EXPECT_EQ(renderer.RenderFailure(), reason);
    ASSERT_TRUE(renderer.RenderPage(2, 72, bitmap));
    EXPECT_EQ(renderer.RenderFailure(), "");
  }
}

namespace {

// The object that /Im names in the XObject resources of the page's first page (holder 0) or of the
// object `holder`; 0 when there is none or it cannot be read.
int ImageResourceNumber(fz_context* ctx, fz_document* doc, int holder) {
  volatile int num = 0;
  fz_try(ctx) {
    pdf_document* pdf = pdf_document_from_fz_document(ctx, doc);
    pdf_obj* owner = holder == 0 ? pdf_lookup_page_obj(ctx, pdf, 0) : pdf_new_indirect(ctx, pdf, holder, 0);
    pdf_obj* xobjects = pdf_dict_getl(ctx, owner, PDF_NAME(Resources), PDF_NAME(XObject), nullptr);
    num = pdf_to_num(ctx, pdf_dict_gets(ctx, xobjects, "Im"));
    if (holder != 0) pdf_drop_obj(ctx, owner);
  }
  fz_catch(ctx) num = 0;
  return num;
}

}  // namespace

// A JPEG 2000 image with more colour components than a colour space holds, which MuPDF decodes in
// full before it gives up on its colours, is left out when the file is opened, before anything
// decodes it (on the page, in a form, in a pattern), and the text after it is kept.
TEST(PageConvertHostile, AJpegImageWithMoreColoursThanAColourSpaceIsLeftOutBeforeDecoding) {
  using brisktest::EJpxPlace;
  for (int components : {33, 120, 255}) {
    for (EJpxPlace place : {EJpxPlace::Page, EJpxPlace::Form, EJpxPlace::Pattern}) {
      SCOPED_TRACE(std::to_string(components) + " components, place " + std::to_string(static_cast<int>(place)));
      brisktest::TempDir dir;
      const auto file = dir / "jpx.pdf";
      ASSERT_TRUE(brisktest::WriteJpxColoursPdf(components, place, file));
      CMuInterface reader;
      Prepare(reader, kDestDocx);
      reader.SetDestType(kDestDocx, 0);
      ASSERT_EQ(reader.Open(W(file), "", ""), 1);
      // The image is object 6; the page or the form or pattern (object 7) draws it as /Im.
      const int holder = place == EJpxPlace::Page ? 0 : 7;
      const int drawn = ImageResourceNumber(reader.m_pContext, reader.m_pDocument, holder);
      EXPECT_NE(drawn, 0);
      EXPECT_NE(drawn, 6);
      CTextPage* page = reader.ConvertPage(1, true, false, false);
      ASSERT_NE(page, nullptr) << reader.PageFailure();
      EXPECT_EQ(TextOf(FlowWords(page)),
                (std::vector<std::string>{"Before", "damage", "Hello", "after", "the", "damage"}));
    }
  }
}

// A page far beyond the largest page size keeps every line of its text, in a page of at most that
// size, top of the page first; a page whose text cannot all be kept so (or, without text, whose
// drawing does not fit) fails with the reason, never as a page with part of it.
TEST(PageConvertHostile, AHugePageKeepsAllItsTextOrFailsAsTooLarge) {
  for (const brisktest::HugePageCase& c : brisktest::HugePageCases()) {
    SCOPED_TRACE(c.name);
    brisktest::TempDir dir;
    const auto file = dir / "huge.pdf";
    ASSERT_TRUE(brisktest::WriteHugePagePdf(c, file));
    CMuInterface reader;
    Prepare(reader, kDestDocx);
    reader.SetDestType(kDestDocx, 0);  // no layout pass: the words as they were read
    ASSERT_EQ(reader.Open(W(file), "", ""), 1);
    CTextPage* page = reader.ConvertPage(1, true, false, false);
    if (c.lines.empty()) {
      EXPECT_EQ(page, nullptr);
      EXPECT_EQ(reader.PageFailure(), "the page is too large");
      continue;
    }
    if (!page) {
      ADD_FAILURE() << "no page: " << reader.PageFailure();
      continue;
    }
    EXPECT_EQ(TextOf(FlowWords(page)), SplitWords(c.lines));
    EXPECT_LE(page->m_layout.siz.sx, 14400);
    EXPECT_LE(page->m_layout.siz.sy, 14400);
    for (const CTextWord* w : FlowWords(page)) {
      EXPECT_GE(w->m_layout.pos.x, 0) << Utf8(w->m_strText);
      EXPECT_GE(w->m_layout.pos.y, 0) << Utf8(w->m_strText);
      EXPECT_LE(w->m_layout.pos.x + w->m_layout.siz.sx, page->m_layout.siz.sx) << Utf8(w->m_strText);
      EXPECT_LE(w->m_layout.pos.y + w->m_layout.siz.sy, page->m_layout.siz.sy) << Utf8(w->m_strText);
    }
  }
}

// A font whose /Widths is no array takes its widths from its font program: its line keeps every
// letter in its place, where glyphs all drawn at one point lost their repeated letters
// ("AnualethSrvyi H").
TEST(PageConvertHostile, AFontWithoutWidthsTakesThemFromItsProgram) {
  const std::vector<std::string> lines = {"Plain line in Helvetica", "Annual Health Survey title line", "Closing line"};
  for (const brisktest::FontWidthsCase& c : brisktest::FontWidthsCases()) {
    SCOPED_TRACE(c.name);
    brisktest::TempDir dir;
    const auto file = dir / "widths.pdf";
    ASSERT_TRUE(brisktest::WriteFontWidthsPdf(c, file));
    CMuInterface reader;
    Prepare(reader, kDestDocx);
    reader.SetDestType(kDestDocx, 0);
    ASSERT_EQ(reader.Open(W(file), "", ""), 1);
    CTextPage* page = reader.ConvertPage(1, true, false, false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextOf(FlowWords(page)), SplitWords(lines));
  }
}

TEST(PageConvertCorpus, EveryDestinationKeepsTheWords) {
  auto corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "shared corpus not present";
  const int dests[] = {kDestDocx, kDestPptx, kDestXlsx, kDestEpub, kDestPages, kDestNumbers, kDestKeynote};
  int pagesSeen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (entry.path().extension() != ".pdf" || brisktest::LockedWithoutPassword(entry.path())) continue;
    SCOPED_TRACE(entry.path().string());
    const std::string pw = entry.path().filename() == "health_protected.pdf" ? "userpass" : "";
    CMuInterface base;
    Prepare(base, kDestDocx);
    base.SetDestType(kDestDocx, 0);  // no layout pass: the captured lines as they are
    int pages = base.Open(W(entry.path()), pw, pw);
    ASSERT_GE(pages, 0);
    for (int dest : dests) {
      CMuInterface reader;
      Prepare(reader, dest);
      reader.SetEpubNeedImage(true);
      reader.SetEpubTableToImage(true);
      ASSERT_EQ(reader.Open(W(entry.path()), pw, pw), pages);
      int limit = dest == kDestDocx ? pages : std::min(pages, 2);
      for (int n = 1; n <= limit; ++n) {
        SCOPED_TRACE("dest " + std::to_string(dest) + " page " + std::to_string(n));
        CTextPage* before = base.ConvertPage(n, true, false, false);
        ASSERT_NE(before, nullptr);
        std::vector<std::wstring> words = CollectPageWords(before);
        CTextPage* after = reader.ConvertPage(n, dest != kDestXlsx, false, false);
        ASSERT_NE(after, nullptr);
        std::vector<std::wstring> lost = FindLostWords(words, after);
        EXPECT_TRUE(lost.empty()) << lost.size() << " of " << words.size() << " words lost, first: "
                                  << WStringToUtf8Lossy(lost.empty() ? L"" : lost.front());
        ++pagesSeen;
      }
    }
  }
  EXPECT_GT(pagesSeen, 100);
}

}  // namespace

// A run of a page's content cut by the operations or the time it may take fails the page with the
// reason, in every destination, and the reader goes on with the next page: never a page converted in
// part (an empty sheet reported done). Which runs are cut does not depend on when the watchdog looks,
// so a bound of operations gives the same outcome every time.
TEST(PageConvertBudget, APageCutByItsBudgetFailsWithItsReason) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  std::string content;
  for (int i = 0; i < 40; ++i)
    content += "BT /F1 10 Tf 72 " + std::to_string(760 - 16 * i) + " Td (Row " + std::to_string(i) + " value " +
               std::to_string(1000 + i) + ") Tj ET\n";
  pdf.page(content);
  pdf.page("BT /F1 12 Tf 72 720 Td (Plain) Tj ET");
  ASSERT_TRUE(pdf.save(dir / "rows.pdf"));
  struct CBound {
    const char* name;
    double seconds;
    int operations;
    nsMuLimits::EStop stop;
  };
  const CBound bounds[] = {
      {"operations", nsMuLimits::kRunSeconds, 20, nsMuLimits::EStop::TooLarge},
      {"time", 0.0, nsMuLimits::kRunOperations, nsMuLimits::EStop::OutOfTime},
  };
  for (int dest : {kDestDocx, kDestXlsx, kDestPptx, kDestEpub}) {
    CMuInterface whole;
    Prepare(whole, dest);
    ASSERT_EQ(whole.Open(W(dir / "rows.pdf"), "", ""), 2);
    const CTextPage* full = whole.ConvertPage(1, true, false, false);
    ASSERT_NE(full, nullptr) << whole.PageFailure();
    const std::string text = Joined(full);
    EXPECT_NE(text.find("Row39value1039"), std::string::npos) << text;
    for (const CBound& b : bounds) {
      SCOPED_TRACE(std::string(b.name) + " in destination " + std::to_string(dest));
      CMuInterface reader;
      Prepare(reader, dest);
      reader.m_runLimits.m_dSeconds = b.seconds;
      reader.m_runLimits.m_nOperations = b.operations;
      ASSERT_EQ(reader.Open(W(dir / "rows.pdf"), "", ""), 2);
      for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(reader.ConvertPage(1, true, false, false), nullptr);
        EXPECT_EQ(reader.PageFailure(), nsMuLimits::StopReason(b.stop));
      }
      if (b.stop == nsMuLimits::EStop::TooLarge) {
        // The short page stays within the bound it has.
        reader.m_runLimits.m_nOperations = 200;
        const CTextPage* next = reader.ConvertPage(2, true, false, false);
        ASSERT_NE(next, nullptr) << reader.PageFailure();
        EXPECT_EQ(Joined(next), "Plain");
      }
    }
  }
}
