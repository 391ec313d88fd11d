// Image, shading and tile records of the capture pass, and Type 3 glyphs that paint colour.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "reader/CaptureHarness.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

using brisktest::CaptureHarness;
using brisktest::PdfFixture;
using namespace nsPDFCapture;

std::unique_ptr<CaptureHarness> Capture(const brisktest::TempDir& dir, const std::string& content,
                                        PdfFixture pdf = PdfFixture()) {
  return brisktest::CaptureContent(dir, content, std::move(pdf));
}

// Im1 has three bytes a pixel, and its 240 x 120 pixels are just what 144 x 72 points cover at 120
// dpi. Im2 is a single pixel that the cases stretch to a thin or tiny area.
PdfFixture WithImages() {
  PdfFixture pdf;
  pdf.image("Im1", 240, 120, std::vector<uint8_t>(240 * 120 * 3, 40));
  pdf.image("Im2", 1, 1, std::vector<uint8_t>(3, 40));
  return pdf;
}

// Returns a new reference that the caller must drop. A null dict is fine for a stream with no
// entries of its own, as the glyph procedures show. The length comes from strlen, so the content
// cannot hold zero bytes.
pdf_obj* AddStream(fz_context* ctx, pdf_document* doc, const char* content, pdf_obj* dict) {
  fz_buffer* buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content), strlen(content));
  pdf_obj* ref = nullptr;
  // The buffer is dropped on success and on failure alike; an error then goes on to the caller,
  // who gets no reference to drop.
  fz_try(ctx) ref = pdf_add_stream(ctx, doc, buf, dict, 0);
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) fz_rethrow(ctx);
  return ref;
}

TEST(CaptureImages, ImageRectanglesInPoints) {
  struct Case {
    const char* content;
    bool recorded;
    // Whole points, y down from the top of the 792-point page. The values fit edges widened to
    // whole pixels first: a top edge at 212 points is pixel 353.33, taken as 353, which is 211.8
    // points and gives 211. The right and bottom edges end one past the last point touched, so 144
    // gives 145.
    CIntRect box;
    int underClip;
  } cases[] = {
      // 144 x 72 points at the top-left corner: 240 x 120 pixels at 120 dpi.
      {"q 144 0 0 72 0 720 cm /Im1 Do Q", true, {0, 0, 145, 73}, 0},
      // One pixel wide and 300 tall: recorded; one pixel square: not.
      {"q 0.6 0 0 180 72 400 cm /Im2 Do Q", true, {72, 211, 73, 393}, 0},
      {"q 0.6 0 0 0.6 72 396 cm /Im2 Do Q", false, {}, 0},
      // Partly left of the page: starts at 0.
      {"q 100 0 0 50 -40 600 cm /Im1 Do Q", true, {0, 141, 61, 193}, 0},
      // Drawn under a clip.
      {"q 0 0 300 300 re W n 144 0 0 72 0 100 cm /Im1 Do Q", true, {0, 619, 145, 693}, 1},
  };
  brisktest::TempDir dir;
  for (const Case& c : cases) {
    auto h = Capture(dir, c.content, WithImages());
    // Stops the test on a wrong count, since the lines below read record 0.
    ASSERT_EQ(h->records.m_vecImages.size(), c.recorded ? 1u : 0u) << c.content;
    if (!c.recorded) continue;
    const CCapturedImage& im = h->records.m_vecImages[0];
    EXPECT_EQ(im.m_rcBox.x0, c.box.x0) << c.content;
    EXPECT_EQ(im.m_rcBox.y0, c.box.y0) << c.content;
    EXPECT_EQ(im.m_rcBox.x1, c.box.x1) << c.content;
    EXPECT_EQ(im.m_rcBox.y1, c.box.y1) << c.content;
    EXPECT_EQ(im.m_bUnderClip, c.underClip) << c.content;
    // In the clipped case the Q that ends the clip adds a node after the image, so the image is
    // one before the last ordinal.
    EXPECT_EQ(im.m_nNodeOrdinal, h->cc.m_nCurNodeOrdinal - (c.underClip ? 1 : 0)) << c.content;
    const CNodeInfo* node = h->rec.Node(im.m_nNodeOrdinal);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_nCommand, kCmdFillImage);
    EXPECT_EQ(node->m_nNodeNumber, im.m_nNodeNumber);
  }
  // The first case's size in pixels, and its area counts as painted for white shapes.
  auto h = Capture(dir, "q 144 0 0 72 0 720 cm /Im1 Do Q 1 g 10 10 20 20 re f 1 g 300 300 20 20 re f", WithImages());
  EXPECT_FLOAT_EQ(h->records.m_vecImages.at(0).m_fPixelWidth, 240);
  EXPECT_FLOAT_EQ(h->records.m_vecImages.at(0).m_fPixelHeight, 120);
  ASSERT_EQ(h->records.m_vecPaths.size(), 2u);
  EXPECT_EQ(h->records.m_vecPaths[0].m_bVisible, 0);  // white on paper
  // The second box spans 300 to 320 from the bottom, so its top is 792 - 320 = 472. It lies well
  // below the image, which ends at 72, and so is white on bare paper too.
  ASSERT_EQ(h->records.m_vecPaths[1].m_rcSegBox.y0, 472);
  EXPECT_EQ(h->records.m_vecPaths[1].m_bVisible, 0);
  // This box covers 42 to 62 from the top and 10 to 30 across, wholly within the image.
  auto over = Capture(dir, "q 144 0 0 72 0 720 cm /Im1 Do Q 1 g 10 730 20 20 re f", WithImages());
  ASSERT_EQ(over->records.m_vecPaths.size(), 1u);
  EXPECT_EQ(over->records.m_vecPaths[0].m_bVisible, 1);  // white over the image
}

// The black box comes first to supply a number: the mask gets none of its own and repeats the one
// of that fill.
TEST(CaptureImages, ImageMaskTakesTheNumberOfTheLastNumberedNode) {
  brisktest::TempDir dir;
  std::string content = "0 g 10 10 5 5 re f q 0 0 1 rg 100 0 0 100 100 500 cm BI /IM true /W 8 /H 8 /BPC 1 ID ";
  // One byte for each row of eight 1-bit samples. The count is given explicitly because a plain C
  // string would end at the first zero byte.
  content += std::string(8, '\0');
  content += " EI Q";
  auto h = Capture(dir, content, PdfFixture());
  ASSERT_EQ(h->records.m_vecPaths.size(), 1u);
  ASSERT_EQ(h->records.m_vecImages.size(), 1u);
  const CCapturedImage& mask = h->records.m_vecImages[0];
  EXPECT_EQ(h->rec.Node(mask.m_nNodeOrdinal)->m_nCommand, kCmdFillImageMask);
  EXPECT_EQ(mask.m_nNodeNumber, h->records.m_vecPaths[0].m_nNodeNumber);
  EXPECT_EQ(mask.m_rcBox.x0, 99);  // pixel 166 of 166.67
  // 200 points is pixel 333.33, widened to 334, which is 200.4 points and so ends at 201.
  EXPECT_EQ(mask.m_rcBox.x1, 201);
  EXPECT_EQ(mask.m_bUnderClip, 0);
}

TEST(CaptureImages, ShadingIsRecordedUnderClip) {
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    pdf_obj* res = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    pdf_obj* sh = pdf_new_dict(ctx, doc, 6);
    brisktest::FillRedToBlueAxialShading(ctx, sh);
    pdf_obj* extend = pdf_dict_put_array(ctx, sh, PDF_NAME(Extend), 2);
    // Extending the blend past both ends of its axis lets it fill the whole clip, so the box
    // expected below is that of the clip.
    pdf_array_push_bool(ctx, extend, 1);
    pdf_array_push_bool(ctx, extend, 1);
    pdf_obj* ref = pdf_add_object(ctx, doc, sh);
    pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, res, PDF_NAME(Shading), 1), "Sh1", ref);
    // The resources dictionary holds its own reference, so both local ones can go.
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, sh);
  });
  brisktest::TempDir dir;
  auto h = Capture(dir, "q 100 100 200 200 re W n /Sh1 sh Q", pdf);
  ASSERT_EQ(h->records.m_vecImages.size(), 1u);
  const CCapturedImage& s = h->records.m_vecImages[0];
  EXPECT_EQ(s.m_bUnderClip, 1);
  EXPECT_NEAR(s.m_rcBox.x0, 100, 1);
  EXPECT_NEAR(s.m_rcBox.y0, 492, 1);
  EXPECT_NEAR(s.m_rcBox.x1, 301, 1);
  EXPECT_NEAR(s.m_rcBox.y1, 693, 1);
  EXPECT_EQ(h->rec.Node(s.m_nNodeOrdinal)->m_nCommand, kCmdFillShade);
  EXPECT_EQ(h->rec.Node(s.m_nNodeOrdinal)->m_nNodeNumber, s.m_nNodeNumber);
  // Neither the clip rectangle nor the shading leaves a path record.
  EXPECT_TRUE(h->records.m_vecPaths.empty());
}

// P1: blue 5 x 5 squares every 10 points. P2: a tile whose content is filled with P1.
PdfFixture WithNestedPatterns() {
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    pdf_obj* res = pdf_dict_get(ctx, page, PDF_NAME(Resources));
    pdf_obj* pats = pdf_dict_put_dict(ctx, res, PDF_NAME(Pattern), 2);
    // Builds one tiling pattern and returns a reference for the caller to drop. The box and both
    // steps are the same size, so the cells touch without gaps. The patterns argument stays owned
    // by the caller and may be null.
    auto tile = [&](const char* content, float step, pdf_obj* patterns) {
      pdf_obj* d = pdf_new_dict(ctx, doc, 8);
      pdf_dict_put_int(ctx, d, PDF_NAME(PatternType), 1);
      pdf_dict_put_int(ctx, d, PDF_NAME(PaintType), 1);
      pdf_dict_put_int(ctx, d, PDF_NAME(TilingType), 1);
      pdf_dict_put_rect(ctx, d, PDF_NAME(BBox), fz_make_rect(0, 0, step, step));
      pdf_dict_put_real(ctx, d, PDF_NAME(XStep), step);
      pdf_dict_put_real(ctx, d, PDF_NAME(YStep), step);
      pdf_obj* r = pdf_dict_put_dict(ctx, d, PDF_NAME(Resources), 1);
      if (patterns) pdf_dict_put(ctx, r, PDF_NAME(Pattern), patterns);
      pdf_obj* ref = AddStream(ctx, doc, content, d);
      pdf_drop_obj(ctx, d);
      return ref;
    };
    pdf_obj* p1 = tile("0 0 1 rg 0 0 5 5 re f", 10, nullptr);
    // The content of P2 looks names up in the tile's own resources, so P1 has to be listed there.
    pdf_obj* inner = pdf_new_dict(ctx, doc, 1);
    pdf_dict_puts(ctx, inner, "P1", p1);
    // The diagonal stroke follows the P1 fill inside the same cell. If the end of the inner tile
    // switched capture back on, this stroke would turn up as an extra path record.
    pdf_obj* p2 = tile("/Pattern cs /P1 scn 0 0 40 40 re f 0 g 40 40 m 80 80 l S", 80, inner);
    pdf_dict_puts(ctx, pats, "P1", p1);
    pdf_dict_puts(ctx, pats, "P2", p2);
    pdf_drop_obj(ctx, inner);
    pdf_drop_obj(ctx, p1);
    pdf_drop_obj(ctx, p2);
  });
  return pdf;
}

TEST(CaptureImages, NestedTilesAreOneAreaAndCaptureResumes) {
  brisktest::TempDir dir;
  auto h = Capture(dir, "/Pattern cs /P2 scn 100 100 200 200 re f 0 g 400 400 10 10 re f", WithNestedPatterns());
  ASSERT_EQ(h->records.m_vecImages.size(), 1u);
  // The one area belongs to the node that ends a tile, not to the one that begins it.
  EXPECT_EQ(h->rec.Node(h->records.m_vecImages[0].m_nNodeOrdinal)->m_nCommand, kCmdEndTile);
  EXPECT_NEAR(h->records.m_vecImages[0].m_rcBox.x0, 100, 1);
  EXPECT_NEAR(h->records.m_vecImages[0].m_rcBox.x1, 301, 1);
  // Nothing inside the tiles is recorded; the box after them is.
  ASSERT_EQ(h->records.m_vecPaths.size(), 1u);
  EXPECT_EQ(h->records.m_vecPaths[0].m_rcSegBox.x0, 400);
  // Mode 0 is capture mode, which has to be back once the outermost tile is done.
  EXPECT_EQ(h->cc.m_nPaintMode, 0);
  // The inner pattern is painted inside the outer tile.
  EXPECT_GT(h->InkIn(100, 792 - 140, 140, 792 - 100), 0);
}

TEST(CaptureImages, ColourType3GlyphsArePaintedInCaptureMode) {
  PdfFixture pdf;
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int) {
    // F8 joins the font dictionary that the fixture's page already has.
    pdf_obj* fonts = pdf_dict_get(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)), PDF_NAME(Font));
    pdf_obj* f = pdf_new_dict(ctx, doc, 10);
    pdf_dict_put(ctx, f, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, f, PDF_NAME(Subtype), PDF_NAME(Type3));
    pdf_dict_put_rect(ctx, f, PDF_NAME(FontBBox), fz_make_rect(0, 0, 1000, 1000));
    // At size 20 a glyph unit is 0.001 x 20 = 0.02 points, so the 800-unit boxes are 16 points
    // wide and the 1000-unit widths advance by 20.
    pdf_dict_put_matrix(ctx, f, PDF_NAME(FontMatrix), fz_scale(0.001f, 0.001f));
    pdf_dict_put_dict(ctx, f, PDF_NAME(Resources), 1);
    pdf_obj* procs = pdf_dict_put_dict(ctx, f, PDF_NAME(CharProcs), 2);
    // With d0 a glyph sets its own colours; with d1, as in the next one, it is a bare shape that
    // takes the text colour.
    pdf_obj* red = AddStream(ctx, doc, "1000 0 d0 1 0 0 rg 0 0 800 800 re f", nullptr);
    pdf_obj* plain = AddStream(ctx, doc, "1000 0 0 0 800 800 d1 0 0 800 800 re f", nullptr);
    pdf_dict_puts(ctx, procs, "red", red);
    pdf_dict_puts(ctx, procs, "plain", plain);
    pdf_drop_obj(ctx, red);
    pdf_drop_obj(ctx, plain);
    pdf_obj* enc = pdf_dict_put_dict(ctx, f, PDF_NAME(Encoding), 1);
    pdf_obj* diff = pdf_dict_put_array(ctx, enc, PDF_NAME(Differences), 3);
    // Codes count up from 97, so "a" is drawn by red and "b" by plain.
    pdf_array_push_int(ctx, diff, 97);
    pdf_array_push_name(ctx, diff, "red");
    pdf_array_push_name(ctx, diff, "plain");
    pdf_dict_put_int(ctx, f, PDF_NAME(FirstChar), 97);
    pdf_dict_put_int(ctx, f, PDF_NAME(LastChar), 98);
    pdf_obj* widths = pdf_dict_put_array(ctx, f, PDF_NAME(Widths), 2);
    pdf_array_push_int(ctx, widths, 1000);
    pdf_array_push_int(ctx, widths, 1000);
    pdf_obj* ref = pdf_add_object(ctx, doc, f);
    pdf_dict_puts(ctx, fonts, "F8", ref);
    pdf_drop_obj(ctx, ref);
    pdf_drop_obj(ctx, f);
  });
  brisktest::TempDir dir;
  // Glyph "a" paints its own red box at 100..116, glyph "b" a box in the text colour at 120..136.
  auto h = Capture(dir, "BT /F8 20 Tf 0 0 1 rg 100 600 Td (ab) Tj ET", pdf);
  unsigned char px[3];
  // The centre of the first box, which runs from 100 to 116 across and 600 to 616 up.
  h->PixelAt(108, 792 - 608, px);
  EXPECT_EQ(px[0], 255);
  EXPECT_LT(px[1], 50);
  // One point inside each edge of the second box, away from blended edge pixels. The shape glyph
  // leaves no ink in the first pass, so this check must come before the next pass repaints the
  // harness's picture.
  EXPECT_EQ(h->InkIn(121, 792 - 615, 135, 792 - 601), 0);
  ASSERT_EQ(h->CapturePass(120, 1), kCaptureOk);
  EXPECT_GT(h->InkIn(121, 792 - 615, 135, 792 - 601), 0);
}

}  // namespace
