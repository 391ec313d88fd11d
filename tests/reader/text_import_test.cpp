// Text import: spans of the real text pass become words, lines and flows; hidden, repeated and
// clipped text is left out; sizes, colours, styles and font names; vertical text boxes; the CJK
// font choice and font substitutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "layout/RectHelper.h"
#include "fonts/FontMatcher.h"
#include "reader/MuInterface.h"
#include "reader/TextImport.h"
#include "reader/capture/PageCapture.h"
#include "support/FakeMeasure.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

using namespace nsPDFData;
using brisktest::PdfFixture;

namespace {

fz_page* LoadPage(fz_context* ctx, fz_document* doc, int index) {
  fz_page* volatile page = nullptr;
  fz_try(ctx) page = fz_load_page(ctx, doc, index);
  fz_catch(ctx) page = nullptr;
  return page;
}

// One page of a fixture opened in a reader and run through the text pass and a capture pass, ready
// to be imported into a fresh page model.
class ImportRun {
 public:
  explicit ImportRun(GetGlyphCountFunc glyphCount = brisktest::FakeGetGlyphCount) {
    reader.SetGetWidthOfString(brisktest::FakeGetWidthOfString);
    reader.SetGetGlyphCount(glyphCount);
  }
  ~ImportRun() {
    rec.Release();
    pixmap.Release();
    if (m_page) fz_drop_page(reader.m_pContext, m_page);
  }
  ImportRun(const ImportRun&) = delete;
  ImportRun& operator=(const ImportRun&) = delete;

  // Saves the fixture with one page of the given content (612 x 792, turned by rotate degrees),
  // opens it and runs the passes.
  bool Capture(PdfFixture pdf, const std::string& content, int rotate = 0) {
    pdf.page(content, 612, 792, rotate);
    const auto file = m_dir / "page.pdf";
    if (!pdf.save(file) || reader.Open(file.wstring(), "", "") != 1) return false;
    m_page = LoadPage(reader.m_pContext, reader.m_pDocument, 0);
    if (!m_page) return false;
    nsPDFCapture::CCaptureLock lock;
    nsPDFCapture::CCaptureContext& cc = reader.m_captureContext;
    if (nsPDFCapture::RecordPage(lock, reader.m_pContext, m_page, cc, rec) != nsPDFCapture::kCaptureOk) return false;
    if (nsPDFCapture::RunTextPass(lock, reader.m_pContext, rec, cc, text) != nsPDFCapture::kCaptureOk) return false;
    cc.m_nPaintMode = 0;
    cc.ClearPassRegistries();
    return nsPDFCapture::RunCapturePass(lock, reader.m_pContext, rec, cc, &records, pixmap) == nsPDFCapture::kCaptureOk;
  }

  // Ordinal of the n-th node (from 0) with the command; -1 when there is none.
  int OrdinalOf(nsPDFCapture::ENodeCommand cmd, int n = 0) const {
    for (size_t i = 0; i < rec.m_vecNodes.size(); ++i)
      if (rec.m_vecNodes[i].m_nCommand == cmd && n-- == 0) return static_cast<int>(i) + 1;
    return -1;
  }

  // Imports the text into a new page model as the page conversion does: the matcher is reset
  // before, the CJK choice and the substitutions follow (unless asked not to).
  CTextPage* Import(bool coverage = true, bool chooseFonts = true) {
    nsPDFCapture::CCaptureLock lock;
    page = std::make_unique<CTextPage>();
    page->m_layout.siz.sx = rec.m_rcBounds.x1 - rec.m_rcBounds.x0;
    page->m_layout.siz.sy = rec.m_rcBounds.y1 - rec.m_rcBounds.y0;
    page->m_pfnGetWidthOfString = brisktest::FakeGetWidthOfString;
    page->m_vecImageAreas = imageAreas;
    for (auto& image : images) page->m_lstImages.push_back(image.release());
    images.clear();
    std::vector<CPathObject*> rects;
    for (auto& r : fillRects) rects.push_back(r.get());
    reader.m_pFontMatcher->ResetPage();
    reader.ImportText(text, rects, page.get(), coverage);
    if (chooseFonts) {
      reader.ChooseCjkFont(page.get());
      if (!page->m_vecFontSubstitutions.empty()) CMuInterface::ApplyFontSubstitutions(page.get());
    }
    return page.get();
  }

  CMuInterface reader;
  nsPDFCapture::CPageRecording rec;
  nsPDFCapture::CCapturedTextPage text;
  nsPDFCapture::CCaptureRecords records;
  nsPDFCapture::CCapturePixmap pixmap;
  // Inputs of the import that other steps of the page conversion would provide.
  std::vector<CGrid*> imageAreas;
  std::vector<std::unique_ptr<CPathObject>> fillRects;
  std::vector<std::unique_ptr<CImageObject>> images;
  std::unique_ptr<CTextPage> page;

 private:
  brisktest::TempDir m_dir;
  fz_page* m_page = nullptr;
};

std::string Narrow(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) out.push_back(c > 0 && c < 128 ? static_cast<char>(c) : '?');
  return out;
}

std::vector<CTextLine*> LinesOf(const CTextPage* page) {
  std::vector<CTextLine*> lines;
  for (CTextBase* flow : page->m_lstObjects)
    for (CTextBase* block : static_cast<CTextLine*>(flow)->m_lstChildren)
      for (CTextBase* line : static_cast<CTextLine*>(block)->m_lstChildren) lines.push_back(static_cast<CTextLine*>(line));
  return lines;
}

std::vector<CTextWord*> WordsOf(const CTextLine* line) {
  std::vector<CTextWord*> words;
  for (CTextBase* w : line->m_lstWords) words.push_back(static_cast<CTextWord*>(w));
  return words;
}

std::vector<CTextWord*> WordsOf(const CTextPage* page) {
  std::vector<CTextWord*> words;
  for (CTextLine* line : LinesOf(page))
    for (CTextWord* w : WordsOf(line)) words.push_back(w);
  return words;
}

// The page's flowing text: words of a line joined by spaces, lines by '|', top to bottom.
std::string TextOf(const CTextPage* page) {
  std::string out;
  for (CTextLine* line : LinesOf(page)) {
    if (!out.empty()) out += '|';
    std::string l;
    for (CTextWord* w : WordsOf(line)) l += (l.empty() ? "" : " ") + Narrow(w->m_strText);
    out += l;
  }
  return out;
}

CLayout Box(float x, float y, float w, float h) {
  CLayout l;
  l.pos = {x, y};
  l.siz = {w, h};
  return l;
}

// ---- Words, lines and flows from the real passes -----------------------------------------------

TEST(TextImport, HelloWorldGivesTwoWordsOfOneLineWithMatchedNames) {
  ImportRun run;
  ASSERT_TRUE(run.Capture(PdfFixture(), "BT /F1 12 Tf 72 720 Td (Hello World) Tj ET BT /F1 12 Tf 72 600 Td (Next) Tj ET"));
  CTextPage* page = run.Import();
  ASSERT_EQ(TextOf(page), "Hello World|Next");
  ASSERT_EQ(page->m_lstObjects.size(), 2u);
  EXPECT_TRUE(page->m_vecTextBoxes.empty());

  auto* flow = static_cast<CTextLine*>(page->m_lstObjects.front());
  EXPECT_EQ(flow->m_type, emFlow);
  ASSERT_EQ(flow->m_lstChildren.size(), 1u);
  auto* block = static_cast<CTextLine*>(flow->m_lstChildren.front());
  EXPECT_EQ(block->m_type, emBlock);
  CTextLine* line = LinesOf(page)[0];
  EXPECT_EQ(line->m_type, emLine);
  EXPECT_EQ(line->m_nSeqNum, 0);

  const auto words = WordsOf(line);
  ASSERT_EQ(words.size(), 2u);
  // Span ids count the non-space spans; the space between the words is no word.
  EXPECT_EQ(words[0]->m_nSeqNum, 0);
  EXPECT_EQ(words[1]->m_nSeqNum, 1);
  for (CTextWord* w : words) {
    EXPECT_FLOAT_EQ(w->m_fFontSize, 12);
    EXPECT_EQ(w->m_fontNames.m_strName, L"Times New Roman");  // no table row names Helvetica
    EXPECT_EQ(w->m_fontNames.m_strFamily, L"Times New Roman");
    EXPECT_EQ(w->m_fontNames.m_strPSName, L"TimesNewRomanPSMT");
    EXPECT_EQ(w->m_fontNames.m_strPdfName, L"Helvetica");
    EXPECT_FALSE(w->m_bBold);
    EXPECT_FALSE(w->m_bItalic);
    EXPECT_EQ(w->m_dRed, 0);
    EXPECT_EQ(w->m_dGreen, 0);
    EXPECT_EQ(w->m_dBlue, 0);
    EXPECT_EQ(w->m_dAlpha, 255);
    ASSERT_EQ(w->m_vecCharRects.size(), w->m_strText.size());
  }
  // Boxes: the word is the union of its characters; line, block and flow take the line's box.
  EXPECT_NEAR(words[0]->m_layout.pos.x, 72, 0.01);
  EXPECT_NEAR(words[0]->m_vecCharRects[1].pos.x, 72 + 8.664, 0.01);  // after Helvetica's H
  EXPECT_GT(words[1]->m_layout.pos.x, words[0]->m_layout.pos.x + words[0]->m_layout.siz.sx);
  EXPECT_NEAR(line->m_layout.pos.x, 72, 0.01);
  EXPECT_NEAR(line->m_layout.pos.x + line->m_layout.siz.sx, words[1]->m_layout.pos.x + words[1]->m_layout.siz.sx, 0.01);
  EXPECT_EQ(flow->m_layout.pos.y, line->m_layout.pos.y);
  EXPECT_EQ(block->m_layout.siz.sx, line->m_layout.siz.sx);
  EXPECT_LT(line->m_layout.pos.y, 72);  // baseline 72 from the top, the box reaches above it
  EXPECT_GT(line->m_layout.pos.y + line->m_layout.siz.sy, 72);
}

TEST(TextImport, FontNamesStyleAndColourComeFromTheSpanFont) {
  struct Case {
    const char* font;  // resource used
    const char* ops;
    const wchar_t* name;
    const wchar_t* ps;
    const wchar_t* pdfName;
    bool bold, italic;
  } cases[] = {
      {"F7", "", L"Arial", L"ArialMT", L"Arial-BoldMT", true, false},  // subset prefix cut, bold face kept
      {"F4", "", L"Times New Roman", L"TimesNewRomanPSMT", L"Helvetica-Bold", true, false},
      {"F5", "", L"Times New Roman", L"TimesNewRomanPSMT", L"Times-Italic", false, true},
      {"F1", "2 Tr", L"Times New Roman", L"TimesNewRomanPSMT", L"Helvetica", true, false},  // fill + stroke fakes bold
  };
  for (const Case& c : cases) {
    ImportRun run;
    PdfFixture pdf;
    pdf.font("F7", "ABCDEF+Arial-BoldMT");
    ASSERT_TRUE(run.Capture(pdf, std::string("BT ") + c.ops + " /" + c.font + " 12 Tf 0 0.5 1 rg 72 700 Td (Word) Tj ET"));
    const auto words = WordsOf(run.Import());
    ASSERT_EQ(words.size(), 1u) << c.font << c.ops;
    const CTextWord* w = words[0];
    EXPECT_EQ(w->m_fontNames.m_strName, c.name) << c.font;
    EXPECT_EQ(w->m_fontNames.m_strPSName, c.ps) << c.font;
    EXPECT_EQ(w->m_fontNames.m_strPdfName, c.pdfName) << c.font;
    EXPECT_EQ(w->m_bBold, c.bold) << c.font << c.ops;
    EXPECT_EQ(w->m_bItalic, c.italic) << c.font;
    EXPECT_NEAR(w->m_dRed, 0, 1e-9);
    EXPECT_NEAR(w->m_dGreen, 0.5, 0.01);
    EXPECT_NEAR(w->m_dBlue, 1, 0.01);
    EXPECT_EQ(w->m_dAlpha, 255);
  }
}

TEST(TextImport, HiddenAndOffPageTextIsNotImported) {
  struct Case {
    const char* content;
    const char* text;
  } cases[] = {
      {"q BT 3 Tr /F1 12 Tf 72 700 Td (Invisible) Tj ET Q BT /F1 12 Tf 72 600 Td (Seen) Tj ET", "Seen"},
      // Fill and stroke of the same text: the stroked twin is no second word.
      {"BT /F1 12 Tf 72 700 Td (Bold) Tj ET BT 1 Tr /F1 12 Tf 72.5 700 Td (Bold) Tj ET", "Bold"},
      {"BT /F1 12 Tf -300 700 Td (Left) Tj ET BT /F1 12 Tf 72 900 Td (Above) Tj ET BT /F1 12 Tf 72 700 Td (On) Tj ET",
       "On"},
      {"BT /F1 12 Tf 72 700 Td (   ) Tj ET", ""},
  };
  for (const Case& c : cases) {
    ImportRun run;
    ASSERT_TRUE(run.Capture(PdfFixture(), c.content));
    EXPECT_EQ(TextOf(run.Import()), c.text) << c.content;
  }
}

TEST(TextImport, TextInsideAUserImageAreaIsDropped) {
  // "Hello World" in Helvetica 12 from x 72 on the baseline 92 from the top: Hello ends at 99.34,
  // World starts at 102.68.
  struct Case {
    CLayout area;
    const char* text;
  } cases[] = {
      {Box(60, 70, 200, 40), ""},
      {Box(60, 70, 55, 40), "World"},        // World reaches out of it
      {Box(60, 70, 30, 40), "Hello World"},  // Hello reaches 9 points out of it
      {Box(72.5f, 70, 26.5f, 40), "World"},  // Hello within one point counts as inside
  };
  for (const Case& c : cases) {
    ImportRun run;
    ASSERT_TRUE(run.Capture(PdfFixture(), "BT /F1 12 Tf 72 700 Td (Hello World) Tj ET"));
    CGrid area;
    area.m_gridType = 2;
    area.m_layout = c.area;
    run.imageAreas.push_back(&area);
    EXPECT_EQ(TextOf(run.Import()), c.text) << c.area.pos.x << " " << c.area.siz.sx;
  }
}

TEST(TextImport, TextHiddenByALaterFillOrImageIsDropped) {
  // A white box and an image over the text's place ({60, 72, 200, 30} from the top), drawn before
  // or after the text. The filled rectangle and image records carry their real node ordinals.
  const std::string text = "0 g BT /F1 12 Tf 72 700 Td (Covered) Tj ET ";
  const std::string box = "1 g 60 690 200 30 re f ";
  const std::string image = "q 200 0 0 30 60 690 cm /Im1 Do Q ";
  struct Case {
    std::string content;
    bool useImage;
    bool boxOnly;
    int imageKind;
    const char* expected;
  } cases[] = {
      {text + box, false, false, 0, ""},
      {box + text, false, false, 0, "Covered"},
      {text + box, false, true, 0, "Covered"},  // a bare outline hides nothing
      {text + image, true, false, 0, ""},
      {image + text, true, false, 0, "Covered"},
      {text + image, true, false, 1, "Covered"},  // drawn under a clip
  };
  for (const Case& c : cases) {
    ImportRun run;
    PdfFixture pdf;
    pdf.image("Im1", 2, 2, std::vector<uint8_t>(12, 200));
    ASSERT_TRUE(run.Capture(pdf, c.content));
    if (c.useImage) {
      auto im = std::make_unique<CImageObject>();
      im->m_layout = Box(60, 72, 200, 30);
      im->m_nNodeOrdinal = run.OrdinalOf(nsPDFCapture::kCmdFillImage);
      im->m_nKind = c.imageKind;
      ASSERT_GT(im->m_nNodeOrdinal, 0);
      run.images.push_back(std::move(im));
    } else {
      auto rect = std::make_unique<CPathObject>();
      rect->m_layout = Box(60, 72, 200, 30);
      rect->m_nNodeOrdinal = run.OrdinalOf(nsPDFCapture::kCmdFillPath);
      rect->m_bBoxOnly = c.boxOnly;
      ASSERT_GT(rect->m_nNodeOrdinal, 0);
      run.fillRects.push_back(std::move(rect));
    }
    EXPECT_EQ(TextOf(run.Import()), c.expected) << c.content;
  }
}

TEST(TextImport, FillRectanglesAndImagesAreSortedByOrdinal) {
  ImportRun run;
  ASSERT_TRUE(run.Capture(PdfFixture(), "BT /F1 12 Tf 72 700 Td (Text) Tj ET"));
  for (int ordinal : {9, 3, 7}) {
    auto r = std::make_unique<CPathObject>();
    r->m_nNodeOrdinal = ordinal;
    run.fillRects.push_back(std::move(r));
    auto im = std::make_unique<CImageObject>();
    im->m_nNodeOrdinal = ordinal;
    run.images.push_back(std::move(im));
  }
  std::vector<CPathObject*> rects;
  for (auto& r : run.fillRects) rects.push_back(r.get());
  CTextPage page;
  for (auto& im : run.images) page.m_lstImages.push_back(im.release());
  run.images.clear();
  page.m_layout.siz = {612, 792};
  run.reader.ImportText(run.text, rects, &page, false);
  std::vector<int> rectOrder, imageOrder;
  for (CPathObject* r : rects) rectOrder.push_back(r->m_nNodeOrdinal);
  for (CImageObject* im : page.m_lstImages) imageOrder.push_back(im->m_nNodeOrdinal);
  EXPECT_EQ(rectOrder, (std::vector<int>{3, 7, 9}));
  EXPECT_EQ(imageOrder, (std::vector<int>{3, 7, 9}));
}

TEST(TextImport, ClippedGlyphsAreLeftOut) {
  {
    // A clip far from the text cuts every glyph away: no word.
    ImportRun run;
    ASSERT_TRUE(run.Capture(PdfFixture(), "q 0 0 10 10 re W n BT /F1 12 Tf 72 700 Td (Gone) Tj ET Q "
                                          "BT /F1 12 Tf 72 600 Td (Kept) Tj ET"));
    EXPECT_EQ(TextOf(run.Import()), "Kept");
  }
  {
    // The clip keeps the first of four M (Helvetica 20, 16.66 apart, inked from 1.46 to 15.22)
    // and cuts the others.
    ImportRun run;
    ASSERT_TRUE(run.Capture(PdfFixture(), "q 0 600 117 200 re W n BT /F1 20 Tf 100 700 Td (MMMM) Tj ET Q"));
    const auto words = WordsOf(run.Import());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->m_strText, L"M");
    ASSERT_EQ(words[0]->m_vecCharRects.size(), 1u);
    EXPECT_NEAR(words[0]->m_layout.siz.sx, 16.66, 0.01);
  }
  {
    // The middle glyph of "ABC" registered as clipped: two characters with their own boxes remain.
    ImportRun run;
    ASSERT_TRUE(run.Capture(PdfFixture(), "BT /F1 12 Tf 72 700 Td (ABC) Tj ET"));
    const int ordinal = run.OrdinalOf(nsPDFCapture::kCmdFillText);
    run.reader.m_captureContext.AddClippedGlyph(ordinal, 1);
    const auto& chars = run.text.m_vecBlocks[0].m_vecLines[0].m_vecSpans[0].m_vecChars;
    ASSERT_EQ(chars.size(), 3u);
    const auto words = WordsOf(run.Import());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->m_strText, L"AC");
    ASSERT_EQ(words[0]->m_vecCharRects.size(), 2u);
    EXPECT_FLOAT_EQ(words[0]->m_vecCharRects[1].pos.x, chars[2].m_rcBox.x0);
    EXPECT_FLOAT_EQ(words[0]->m_layout.pos.x, chars[0].m_rcBox.x0);
    EXPECT_FLOAT_EQ(words[0]->m_layout.pos.x + words[0]->m_layout.siz.sx, chars[2].m_rcBox.x1);
  }
}

// Text clipped to the box it stands in, as office programs clip each table cell's text: the clip's
// edge near the baseline cuts the tails of commas and descenders and the bottoms of full stops,
// which a reader of the page still sees, so every character stays. Sizes, offsets of the clip's
// lower edge from the baseline (points, above when positive) and pages stored turned by /Rotate 90
// (the content drawn through a quarter turn, so that it reads upright) vary one at a time; a clip
// that cuts a line through its middle or lies beside it still hides the line.
const char* const kClippedLines[] = {"Amount 37,499.96 paid to BAIN, J MATTHEW", "Total 1,234,567.89 in 12 lots, each 10.5 kg",
                                     "Rate 4.5%, due 03.07.2024; ref. A.B.C"};

// Baseline (upward, on the page as it reads) of line i at the given size.
float ClippedBaseline(int i, float size) { return 560 - 3 * size * static_cast<float>(i); }

// The lines at the given size from x 72, each clipped to the band clip(i) gives ({y0, y1} upward
// on the page as it reads, from x 60 to 540); no clip when clip is null; then the content more. A
// turned page draws through a quarter turn onto its stored page.
std::string ClippedContent(float size, int rotate, const std::function<std::pair<float, float>(int)>& clip,
                           const std::string& more = "") {
  std::string s = rotate == 90 ? "q 0 1 -1 0 612 0 cm " : "q ";
  char buf[160];
  for (int i = 0; i < 3; ++i) {
    const float y = ClippedBaseline(i, size);
    if (clip) {
      const auto [y0, y1] = clip(i);
      std::snprintf(buf, sizeof buf, "q 60 %.3f 480 %.3f re W n ", y0, y1 - y0);
      s += buf;
    }
    std::snprintf(buf, sizeof buf, "BT /F1 %.2f Tf 72 %.3f Td (%s) Tj ET ", size, y, kClippedLines[i]);
    s += buf;
    if (clip) s += "Q ";
  }
  return s + more + " Q";
}

TEST(TextImport, TextClippedAtItsBaselineKeepsEveryCharacter) {
  const std::string expected =
      std::string(kClippedLines[0]) + "|" + kClippedLines[1] + "|" + kClippedLines[2];
  for (int rotate : {0, 90})
    for (float size : {5.0f, 6.5f, 8.0f, 9.5f, 11.0f})
      for (double offset : {-0.4, 0.0, 0.2, 0.4, 0.55}) {
        SCOPED_TRACE(testing::Message() << "rotate " << rotate << ", " << size << " pt, clip edge " << offset);
        ImportRun run;
        // From `offset` above the baseline to 1.1 times the size above that.
        ASSERT_TRUE(run.Capture(PdfFixture(), ClippedContent(size, rotate, [&](int i) {
                                  const float y = ClippedBaseline(i, size) + static_cast<float>(offset);
                                  return std::pair{y, y + 1.1f * size};
                                }), rotate));
        EXPECT_EQ(TextOf(run.Import()), expected);
      }
}

TEST(TextImport, TextClippedThroughItsMiddleOrBesideItStaysHidden) {
  for (int rotate : {0, 90})
    for (float size : {5.0f, 8.0f, 11.0f}) {
      SCOPED_TRACE(testing::Message() << "rotate " << rotate << ", " << size << " pt");
      // The lines' boxes (top down on the page as it reads) without a clip.
      ImportRun control;
      ASSERT_TRUE(control.Capture(PdfFixture(), ClippedContent(size, rotate, nullptr), rotate));
      const float height = rotate == 90 ? 612 : 792;
      std::vector<CLayout> boxes;
      for (CTextLine* line : LinesOf(control.Import())) boxes.push_back(line->m_layout);
      ASSERT_EQ(boxes.size(), 3u);
      // Upward: the middle of line i's box, its bottom and its top.
      auto middle = [&](int i) { return height - boxes[i].pos.y - boxes[i].siz.sy / 2; };
      auto bottom = [&](int i) { return height - boxes[i].pos.y - boxes[i].siz.sy; };
      auto top = [&](int i) { return height - boxes[i].pos.y; };
      struct Clip {
        const char* what;
        std::function<std::pair<float, float>(int)> band;
      } clips[] = {
          {"above the line", [&](int i) { return std::pair{top(i) + 0.2f, top(i) + 20}; }},
          {"below the line", [&](int i) { return std::pair{bottom(i) - 20, bottom(i) - 0.2f}; }},
          {"its lower part cut away", [&](int i) { return std::pair{middle(i) + 0.1f * boxes[i].siz.sy, top(i) + 5}; }},
          {"its upper part cut away", [&](int i) { return std::pair{bottom(i) - 5, middle(i) - 0.1f * boxes[i].siz.sy}; }},
      };
      for (const Clip& c : clips) {
        ImportRun run;
        ASSERT_TRUE(run.Capture(PdfFixture(), ClippedContent(size, rotate, c.band, "BT /F1 10 Tf 72 100 Td (Seen) Tj ET"),
                                rotate));
        EXPECT_EQ(TextOf(run.Import()), "Seen") << c.what;
      }
    }
}

TEST(TextImport, FontSizesAreRoundedToHalves) {
  ImportRun run;
  // Each size on a line of its own; the last two lines squash the text vertically or horizontally,
  // so the matrix's height differs from the text's overall scale (6). The size is read from the
  // matrix last stored in the span's style, so those two lines differ in colour to keep their
  // own styles.
  ASSERT_TRUE(run.Capture(PdfFixture(),
                          "BT /F1 9.2 Tf 72 700 Td (a) Tj ET BT /F1 9.3 Tf 72 650 Td (b) Tj ET "
                          "BT /F1 9.79 Tf 72 600 Td (c) Tj ET BT /F1 9.8 Tf 72 550 Td (d) Tj ET "
                          "BT /F1 4.9 Tf 72 500 Td (e) Tj ET BT /F1 120 Tf 72 300 Td (f) Tj ET "
                          "BT /F1 1 Tf 12 0 0 3 72 200 Tm (g) Tj ET BT 0 0 1 rg /F1 1 Tf 3 0 0 12 72 150 Tm (h) Tj ET"));
  std::vector<std::pair<std::string, float>> sizes;
  for (CTextWord* w : WordsOf(run.Import())) sizes.emplace_back(Narrow(w->m_strText), w->m_fFontSize);
  const std::vector<std::pair<std::string, float>> expected = {
      {"a", 9}, {"b", 9.5f}, {"c", 9.5f}, {"d", 10}, {"e", 5}, {"f", 120}, {"g", 6}, {"h", 12}};
  EXPECT_EQ(sizes, expected);
}

TEST(TextImport, NearlyVerticalTextGoesIntoATextBox) {
  // PDF text turned counter-clockwise by the angle: 88 degrees reads upward, -88 downward.
  struct Case {
    int degrees;
    const char* text;
    bool boxed;
    int angle;
  } cases[] = {
      {88, "Rotated", true, 90}, {-88, "Rotated", true, 270}, {80, "Rotated", false, 0}, {88, "R", true, 90},
      {-88, "R", true, 270},
  };
  for (const Case& c : cases) {
    const double r = c.degrees * 3.14159265358979 / 180;
    char tm[96];
    snprintf(tm, sizeof tm, "%.6f %.6f %.6f %.6f 300 300 Tm", std::cos(r), std::sin(r), -std::sin(r), std::cos(r));
    ImportRun run;
    ASSERT_TRUE(run.Capture(PdfFixture(), std::string("BT /F1 12 Tf ") + tm + " (" + c.text + ") Tj ET"));
    CTextPage* page = run.Import();
    if (!c.boxed) {
      EXPECT_TRUE(page->m_vecTextBoxes.empty()) << c.degrees;
      EXPECT_EQ(TextOf(page), c.text) << c.degrees;
      const auto words = WordsOf(page);
      ASSERT_EQ(words.size(), 1u);
      EXPECT_FLOAT_EQ(words[0]->m_fFontSize, 12);  // the matrix height is too small: the text's scale
      continue;
    }
    EXPECT_TRUE(page->m_lstObjects.empty()) << c.degrees;
    ASSERT_EQ(page->m_vecTextBoxes.size(), 1u) << c.degrees;
    const CTextBoxItem* item = page->m_vecTextBoxes[0];
    EXPECT_EQ(item->m_iAngle, c.angle) << c.degrees << c.text;
    auto* line = static_cast<CTextLine*>(item->m_pText);
    ASSERT_EQ(line->m_type, emLine);
    const auto words = WordsOf(line);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(Narrow(words[0]->m_strText), c.text);
    EXPECT_FLOAT_EQ(words[0]->m_fFontSize, 12);
    // The box is the line's box; vertical text is higher than wide.
    EXPECT_EQ(item->m_layout.pos.y, line->m_layout.pos.y);
    EXPECT_EQ(item->m_layout.siz.sy, words[0]->m_layout.siz.sy);
    if (std::strlen(c.text) > 1) {
      EXPECT_GT(item->m_layout.siz.sy, item->m_layout.siz.sx);
    }
  }
}

TEST(TextImport, TextDrawnTwiceAtThePlaceKeepsOneCopy) {
  struct Case {
    const char* content;
    const char* text;
  } cases[] = {
      {"BT /F1 12 Tf 72 700 Td (Hello) Tj ET BT /F1 12 Tf 72.1 700 Td (Hello) Tj ET", "Hello"},
      // One character width (Helvetica's H) apart: nothing lies on its twin.
      {"BT /F1 12 Tf 72 700 Td (Hello) Tj ET BT /F1 12 Tf 80.664 700 Td (Hello) Tj ET", "Hello Hello"},
      // Partly repeated: the shared letters go, the rest stays.
      {"BT /F1 12 Tf 72 700 Td (Hello) Tj ET BT /F1 12 Tf 72 700 Td (Help) Tj ET", "Hello p"},
      // The copy in a later block is found in the flow made earlier.
      {"BT /F1 12 Tf 72 700 Td (Hello) Tj ET BT /F1 12 Tf 72 500 Td (Other) Tj ET "
       "BT /F1 12 Tf 72.1 700.1 Td (Hello) Tj ET",
       "Hello|Other"},
  };
  for (const Case& c : cases) {
    ImportRun run;
    ASSERT_TRUE(run.Capture(PdfFixture(), c.content));
    CTextPage* page = run.Import();
    EXPECT_EQ(TextOf(page), c.text) << c.content;
    for (CTextWord* w : WordsOf(page)) {
      ASSERT_EQ(w->m_vecCharRects.size(), w->m_strText.size());
      CLayout u = w->m_vecCharRects[0];
      for (const CLayout& r : w->m_vecCharRects) u = UnionRect(u, r);
      EXPECT_FLOAT_EQ(w->m_layout.pos.x, u.pos.x) << Narrow(w->m_strText);
      EXPECT_FLOAT_EQ(w->m_layout.siz.sx, u.siz.sx) << Narrow(w->m_strText);
    }
  }
}

TEST(TextImport, LinePiecesOnOneBaselineJoinTheirLine) {
  // "World" starts 1 point after "Hello" ends (99.34), raised by the rise: a new text-page line.
  struct Case {
    const char* second;
    const char* text;
    size_t flows;
  } cases[] = {
      {"BT /F1 12 Tf 100.34 701.5 Td (World) Tj ET", "Hello World", 1},
      {"BT /F1 12 Tf 110.34 701.5 Td (World) Tj ET", "World|Hello", 2},  // a gap of three spaces
      {"BT /F1 12 Tf 100.34 706 Td (World) Tj ET", "World|Hello", 2},     // too little vertical overlap
      {"BT /F1 20 Tf 100.34 703 Td (World) Tj ET", "World|Hello", 2},     // heights too different
  };
  for (const Case& c : cases) {
    ImportRun run;
    ASSERT_TRUE(run.Capture(PdfFixture(), std::string("BT /F1 12 Tf 72 700 Td (Hello) Tj ET ") + c.second));
    ASSERT_GE(run.text.m_vecBlocks.size(), 1u);
    CTextPage* page = run.Import();
    EXPECT_EQ(TextOf(page), c.text) << c.second;
    ASSERT_EQ(page->m_lstObjects.size(), c.flows) << c.second;
    if (c.flows == 1) {
      CTextLine* line = LinesOf(page)[0];
      const auto words = WordsOf(line);
      ASSERT_EQ(words.size(), 2u);
      EXPECT_FLOAT_EQ(line->m_layout.pos.y, std::min(words[0]->m_layout.pos.y, words[1]->m_layout.pos.y));
      EXPECT_FLOAT_EQ(page->m_lstObjects.front()->m_layout.siz.sx, line->m_layout.siz.sx);
    }
  }
}

TEST(TextImport, SoftHyphenBecomesAHyphen) {
  ImportRun run;
  ASSERT_TRUE(run.Capture(PdfFixture(), "BT /F1 12 Tf 72 700 Td (co\\255op) Tj ET"));
  EXPECT_EQ(TextOf(run.Import()), "co-op");
}

// A code without a UTF-8 form (a lone surrogate from a bad ToUnicode map, or a value beyond
// U+10FFFF) replaces only that character.
TEST(TextImport, CodesWithoutUtf8FormBecomeReplacementCharacters) {
  nsPDFCapture::CCapturedTextPage text;
  nsPDFCapture::CCapturedTextStyle style;
  style.m_strFontName = "Helvetica";
  style.m_fSize = 10;
  style.m_dColor[0] = 0;
  style.m_textMatrix[3] = -10;
  text.m_vecStyles.push_back(style);
  nsPDFCapture::CCapturedTextSpan span;
  span.m_nStyle = 0;
  span.m_nSpanId = 0;
  span.m_nNodeOrdinal = 1;
  span.m_textMatrix[0] = 10;
  span.m_textMatrix[3] = -10;
  const int codes[] = {'A', 0xD800, 'B', 0x110000, 0xAD, 0x2F00};
  float x = 50;
  for (int i = 0; i < 6; ++i, x += 5) {
    nsPDFCapture::CCapturedTextChar ch;
    ch.m_nCode = codes[i];
    ch.m_rcBox = {x, 100, x + 5, 110};
    ch.m_nGlyphIndex = i;
    span.m_vecChars.push_back(ch);
  }
  span.m_rcBox = {50, 100, x, 110};
  text.m_vecBlocks.resize(1);
  text.m_vecBlocks[0].m_vecLines.resize(1);
  text.m_vecBlocks[0].m_vecLines[0].m_vecSpans.push_back(span);

  CMuInterface reader;
  CTextPage page;
  page.m_layout.siz = {612, 792};
  page.m_pfnGetWidthOfString = brisktest::FakeGetWidthOfString;
  std::vector<CPathObject*> none;
  reader.ImportText(text, none, &page, false);
  const auto words = WordsOf(&page);
  ASSERT_EQ(words.size(), 1u);
  const std::wstring expected = {L'A', 0xFFFD, L'B', 0xFFFD, L'-', 0x4E00};
  EXPECT_EQ(words[0]->m_strText, expected);
  EXPECT_EQ(words[0]->m_vecCharRects.size(), 6u);
}

// ---- CJK font choice ---------------------------------------------------------------------------

// Font /F7 "ABCDEF+SimSun" (no table row) whose ToUnicode map turns A, B, C into U+4E00, U+4E8C,
// U+4E09; other codes keep their WinAnsi meaning.
PdfFixture WithCjkFont() {
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    static const char cmap[] =
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def /CMapType 2 def\n"
        "1 begincodespacerange <00> <FF> endcodespacerange\n"
        "3 beginbfchar <41> <4E00> <42> <4E8C> <43> <4E09> endbfchar\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
    pdf_obj* f = pdf_new_dict(ctx, doc, 6);
    pdf_dict_put(ctx, f, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, f, PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, f, PDF_NAME(BaseFont), "ABCDEF+SimSun");
    pdf_dict_put(ctx, f, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(cmap), strlen(cmap));
    pdf_obj* stream = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    pdf_dict_put(ctx, f, PDF_NAME(ToUnicode), stream);
    pdf_obj* ref = pdf_add_object(ctx, doc, f);
    pdf_dict_puts(ctx, fonts, "F7", ref);
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, stream);
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, f);
  });
  return pdf;
}

const char* kCjkPage =
    "BT /F7 12 Tf 72 700 Td (AB) Tj ET BT /F7 12 Tf 72 650 Td (C) Tj ET "
    "BT /F7 12 Tf 72 600 Td (Dog) Tj ET BT /F1 12 Tf 72 550 Td (Latin) Tj ET";

// Heiti TC Medium and Hiragino cover every CJK character; STSong lacks U+4E09.
int32_t CountHeitiCoversAll(const std::wstring& text, const std::wstring& font) {
  int32_t n = 0;
  for (wchar_t c : text) {
    const bool has = c < 0x3000 || font == L"Heiti TC Medium" || font == L"Hiragino Maru Gothic ProN W4" ||
                     (font == L"STSong" && c != 0x4E09);
    n += has ? 1 : 0;
  }
  return n;
}

// No font covers every word: STSong lacks U+4E09, Heiti TC Medium lacks U+4E00, others have nothing.
int32_t CountNoneCoversAll(const std::wstring& text, const std::wstring& font) {
  int32_t n = 0;
  for (wchar_t c : text) {
    const bool has = c < 0x3000 || (font == L"STSong" && c != 0x4E09) || (font == L"Heiti TC Medium" && c != 0x4E00);
    n += has ? 1 : 0;
  }
  return n;
}

std::vector<std::wstring> NamesOf(const CTextPage* page) {
  std::vector<std::wstring> names;
  for (CTextWord* w : WordsOf(page)) names.push_back(w->m_fontNames.m_strName);
  return names;
}

TEST(TextImport, CjkWordsGetTheFirstFontThatCoversThemAll) {
  ImportRun run(CountHeitiCoversAll);
  ASSERT_TRUE(run.Capture(WithCjkFont(), kCjkPage));
  CTextPage* page = run.Import(true, false);
  const auto words = WordsOf(page);
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[0]->m_strText, (std::wstring{0x4E00, 0x4E8C}));
  EXPECT_EQ(words[1]->m_strText, (std::wstring{0x4E09}));
  // Before the choice the CJK words keep the PDF font's name; the Latin word of that font fell
  // back to Times New Roman.
  EXPECT_EQ(words[0]->m_fontNames.m_strName, L"ABCDEF+SimSun");
  EXPECT_EQ(words[0]->m_fontNames.m_strPdfName, L"SimSun");
  EXPECT_EQ(words[2]->m_fontNames.m_strName, L"Times New Roman");

  run.reader.ChooseCjkFont(page);
  ASSERT_EQ(page->m_vecFontSubstitutions.size(), 1u);
  const CFontNames& record = page->m_vecFontSubstitutions[0];
  EXPECT_EQ(record.m_strName, L"Heiti TC Medium");
  EXPECT_EQ(record.m_strFamily, L"Heiti TC Medium");
  EXPECT_EQ(record.m_strPSName, L"Heiti TC Medium");
  EXPECT_EQ(record.m_strPdfName, L"SimSun");
  CMuInterface::ApplyFontSubstitutions(page);
  EXPECT_EQ(NamesOf(page), (std::vector<std::wstring>{L"Heiti TC Medium", L"Heiti TC Medium", L"Heiti TC Medium",
                                                      L"Times New Roman"}));
  EXPECT_EQ(words[2]->m_fontNames.m_strPSName, L"Heiti TC Medium");
}

TEST(TextImport, CjkWordsWithoutACommonFontAreNamedOneByOne) {
  ImportRun run(CountNoneCoversAll);
  ASSERT_TRUE(run.Capture(WithCjkFont(), kCjkPage));
  CTextPage* page = run.Import(true, false);
  // Glyph counts tie between STSong and Heiti TC Medium (2 each): STSong is the best font. The
  // first word has it; the second lacks it and takes Heiti TC Medium.
  EXPECT_EQ(run.reader.m_pFontMatcher->GetBestCjkFont(), L"STSong");
  run.reader.ChooseCjkFont(page);
  EXPECT_EQ(NamesOf(page), (std::vector<std::wstring>{L"STSong", L"Heiti TC Medium", L"Times New Roman",
                                                      L"Times New Roman"}));
  // One record per PDF font: the substitutions then give every word of SimSun the first choice.
  ASSERT_EQ(page->m_vecFontSubstitutions.size(), 1u);
  CMuInterface::ApplyFontSubstitutions(page);
  EXPECT_EQ(NamesOf(page),
            (std::vector<std::wstring>{L"STSong", L"STSong", L"STSong", L"Times New Roman"}));
}

TEST(TextImport, WithoutCoverageNoCjkFontIsChosen) {
  ImportRun run(CountHeitiCoversAll);
  ASSERT_TRUE(run.Capture(WithCjkFont(), kCjkPage));
  CTextPage* page = run.Import(false);
  EXPECT_TRUE(page->m_vecFontSubstitutions.empty());
  EXPECT_EQ(WordsOf(page)[0]->m_fontNames.m_strName, L"ABCDEF+SimSun");
}

TEST(TextImport, DeletedRepeatsLeaveNoRecordInTheMatcher) {
  ImportRun run(CountHeitiCoversAll);
  ASSERT_TRUE(run.Capture(WithCjkFont(), "BT /F7 12 Tf 72 700 Td (AB) Tj ET BT /F7 12 Tf 72.1 700 Td (AB) Tj ET"));
  CTextPage* page = run.Import(true, false);
  const auto words = WordsOf(page);
  ASSERT_EQ(words.size(), 1u);
  bool a, b, c, d, e;
  const auto& records = run.reader.m_pFontMatcher->GetCjkState(a, b, c, d, e);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]->m_pWord, words[0]);
  run.reader.ChooseCjkFont(page);  // writes only into live words
  EXPECT_EQ(words[0]->m_fontNames.m_strName, L"STSong");
}

// ---- The steps on their own --------------------------------------------------------------------

TEST(TextImportSteps, FontSizeRounding) {
  const std::pair<float, float> cases[] = {{9.2f, 9}, {9.3f, 9.5f}, {9.79f, 9.5f}, {9.8f, 10},  {12, 12},
                                           {0.29f, 0}, {11.5f, 11.5f}, {4.9f, 5},  {99.85f, 100}};
  for (auto [size, rounded] : cases) EXPECT_FLOAT_EQ(RoundFontSizeToHalf(size), rounded) << size;
}

TEST(TextImportSteps, TextAngle) {
  struct Case {
    float a, b, c, d;
    int degrees;
  } cases[] = {
      {12, 0, 0, 12, 0},   {12, 0, 0, -12, 0},  {0, 1, 1, 0, 270}, {0, -1, -1, 0, 90}, {-1, 0, 0, -1, 180},
      {0, 0, 0, 0, 0},  // degenerate: no direction, no division by zero
      {0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetTextAngle(c.a, c.b, c.c, c.d), c.degrees) << c.a << c.b << c.c << c.d;
}

// The filing of flows by top against the plain way: a scan from the end for each new flow and a
// stable sort of the whole list after each change of a flow's box. Tops come from 40 values so
// that most of them tie, and boxes change up and down; the orders must agree after every step, and
// no flow before the first that can reach a top may reach it.
TEST(TextImportSteps, FilingByTopMatchesScanAndStableSort) {
  for (const bool withNaN : {false, true}) {
    std::mt19937 random(withNaN ? 7 : 3);
    std::vector<std::unique_ptr<CTextLine>> flows;
    std::list<CTextBase*> filed, plain;
    auto make = [&](float top, float height) {
      flows.push_back(std::make_unique<CTextLine>(emFlow));
      flows.back()->m_layout = Box(0, top, 10, height);
      return flows.back().get();
    };
    for (int i = 0; i < 20; ++i) plain.push_back(make(static_cast<float>(random() % 40) * 5, 1));
    plain.sort(CompareByTop);
    filed = plain;
    CTopOrder order(filed);
    std::vector<std::pair<CTopOrder::ListIt, CTopOrder::Index::iterator>> places;
    int skipping = 0;  // searches that pass over some flows
    for (int step = 0; step < 3000; ++step) {
      if (places.empty() || random() % 3 == 0) {
        const float top = withNaN && step == 1500 ? std::numeric_limits<float>::quiet_NaN()
                                                   : static_cast<float>(random() % 40) * 5;
        CTextLine* flow = make(top, 0.5f + static_cast<float>(random() % 4));
        CTopOrder::Index::iterator slot;
        const auto it = order.Insert(flow, slot);
        ASSERT_EQ(*it, flow);
        places.emplace_back(it, slot);
        auto at = plain.end();
        while (at != plain.begin() && CompareByTop(flow, *std::prev(at))) --at;
        plain.insert(at, flow);
      } else {
        auto& [it, slot] = places[random() % places.size()];
        CLayout& box = (*it)->m_layout;
        box.pos.y = std::max(0.0f, box.pos.y + static_cast<float>(static_cast<int>(random() % 7) - 3) * 5);
        box.siz.sy = 0.5f + static_cast<float>(random() % 8);
        order.Refile(it, slot);
        plain.sort(CompareByTop);
      }
      ASSERT_TRUE(std::equal(filed.begin(), filed.end(), plain.begin(), plain.end())) << "step " << step;
      const float top = static_cast<float>(random() % 440) * 0.5f;
      const auto first = order.FirstReaching(top);
      if (first != filed.begin()) ++skipping;
      for (auto it = filed.begin(); it != first; ++it)
        ASSERT_GT(top, (*it)->m_layout.pos.y + (*it)->m_layout.siz.sy) << "step " << step;
    }
    // Until a top is not a number the search passes over the flows far above.
    EXPECT_GT(skipping, withNaN ? 0 : 1000);
  }
}

CTextWord MakeWord(float x, float w, float h, float size, const wchar_t* font = L"Times New Roman") {
  CTextWord word;
  word.m_layout = Box(x, 100, w, h);
  word.m_fFontSize = size;
  word.m_fontNames.m_strName = font;
  return word;
}

TEST(TextImportSteps, SameLineWord) {
  // Fake measurer: a space of size 12 is 3 wide, so gaps below 6 join.
  const CTextWord prev = MakeWord(0, 30, 14, 12);
  struct Case {
    CTextWord word;
    GetWidthFunc measure;
    bool same;
  } cases[] = {
      {MakeWord(35, 20, 14, 12), brisktest::FakeGetWidthOfString, true},
      {MakeWord(36.5f, 20, 14, 12), brisktest::FakeGetWidthOfString, false},
      {MakeWord(20, 20, 14, 12), brisktest::FakeGetWidthOfString, true},     // overlapping
      {MakeWord(35, 20, 26, 12), brisktest::FakeGetWidthOfString, false},    // 1.86 times higher
      {MakeWord(35, 20, 14, 12), nullptr, false},                            // nothing to measure with
  };
  for (const Case& c : cases) EXPECT_EQ(IsSameLineWord(&prev, &c.word, c.measure), c.same) << c.word.m_layout.pos.x;
  // A font that measures a space as 0 joins nothing at a positive gap.
  const CTextWord zero = MakeWord(0, 30, 14, 12, L"Zero");
  const CTextWord next = MakeWord(31, 20, 14, 12);
  EXPECT_FALSE(IsSameLineWord(&zero, &next, brisktest::FakeGetWidthOfString));
}

TEST(TextImportSteps, MeasureWordCharsGivesBoxesTheMeasuredSize) {
  CTextWord word = MakeWord(10, 0, 0, 10);
  word.m_strText = L"ab";
  word.m_vecCharRects = {Box(10, 100, 0, 0), Box(16, 100, 0, 0)};
  MeasureWordChars(&word, brisktest::FakeGetWidthOfString);
  EXPECT_FLOAT_EQ(word.m_vecCharRects[0].siz.sx, 5);
  EXPECT_FLOAT_EQ(word.m_vecCharRects[1].siz.sy, 12);
  EXPECT_FLOAT_EQ(word.m_vecCharRects[1].pos.x, 16);
  EXPECT_FLOAT_EQ(word.m_layout.pos.x, 10);
  EXPECT_FLOAT_EQ(word.m_layout.siz.sx, 11);
  EXPECT_FLOAT_EQ(word.m_layout.siz.sy, 12);
}

TEST(TextImportSteps, SubstitutionRecordsAndWhereTheyApply) {
  CTextPage page;
  CTextWord a = MakeWord(0, 10, 10, 10, L"Heiti TC Medium");
  a.m_fontNames.m_strPdfName = L"SimSun";
  CTextWord b = a;
  b.m_fontNames.m_strName = L"STSong";
  CTextWord unnamed = MakeWord(0, 10, 10, 10, L"Arial");  // empty PDF name
  AddFontSubstitution(&a, &page);
  AddFontSubstitution(&b, &page);  // same PDF name: not added
  AddFontSubstitution(&unnamed, &page);
  AddFontSubstitution(&unnamed, &page);
  ASSERT_EQ(page.m_vecFontSubstitutions.size(), 2u);
  EXPECT_EQ(page.m_vecFontSubstitutions[0].m_strName, L"Heiti TC Medium");

  // A word in a flow is renamed; a word in a text box is not.
  auto* flow = new CTextLine(emFlow);
  auto* block = new CTextLine(emBlock);
  auto* line = new CTextLine(emLine);
  auto* inFlow = new CTextWord(b);
  line->m_lstWords.push_back(inFlow);
  block->m_lstChildren.push_back(line);
  flow->m_lstChildren.push_back(block);
  page.m_lstObjects.push_back(flow);
  auto* item = new CTextBoxItem;
  auto* boxLine = new CTextLine(emLine);
  auto* inBox = new CTextWord(b);
  boxLine->m_lstWords.push_back(inBox);
  item->m_pText = boxLine;
  page.m_vecTextBoxes.push_back(item);
  CMuInterface::ApplyFontSubstitutions(&page);
  EXPECT_EQ(inFlow->m_fontNames.m_strName, L"Heiti TC Medium");
  EXPECT_EQ(inBox->m_fontNames.m_strName, L"STSong");
}

}  // namespace
