/*
 * Pins the exact strings and return values of COoxmlHelper, then the tolerance of IsSameColor and
 * the shared state behind CConvertContext. Each helper test works on its own const COoxmlHelper,
 * so those tests need no order among themselves. Where a method writes through a reference, the
 * argument is filled beforehand, which shows both what gets overwritten and what is left alone.
 * The context test differs: it changes an object that outlives it and has to put the values back.
 */
#include "Common/OoxmlHelper.h"

#include <gtest/gtest.h>

#include "Common/ConvertContext.h"

namespace {

// The signature has to match the type of CConvertContext::pcal, because the last test stores this
// address there. Nothing here calls it; only the pointer is compared.
bool FakeWidth(const std::wstring&, const std::wstring&, bool, bool, float& width, float& height, float size) {
  width = size;
  height = size;
  return true;
}

TEST(OoxmlHelper, ElementsAndAttributes) {
  const COoxmlHelper h;
  EXPECT_EQ(h.MakeElement(L"w:tcPr"), L"<w:tcPr></w:tcPr>");
  EXPECT_EQ(h.MakeEmptyElement(L"w:vMerge"), L"<w:vMerge />");
  EXPECT_EQ(h.MakeAttribute(L"w:val", L"restart"), L"w:val=\"restart\"");
  EXPECT_EQ(h.MakeIntAttribute(L"w:w", 1440), L"w:w=\"1440\"");
  EXPECT_EQ(h.MakeIntAttribute(L"w:w", -25000), L"w:w=\"-25000\"");
}

TEST(OoxmlHelper, InsertBefore) {
  const COoxmlHelper h;
  std::wstring text = L"<a></a>";
  EXPECT_EQ(h.InsertBefore(text, L"<b/>", L"</"), L"<a><b/></a>");
  EXPECT_EQ(text, L"<a><b/></a>");
  // A marker that does not occur gives an empty result and leaves the text as it was, so the
  // return value alone tells a caller that nothing was inserted.
  EXPECT_EQ(h.InsertBefore(text, L"<c/>", L"</x>"), L"");
  EXPECT_EQ(text, L"<a><b/></a>");
  EXPECT_EQ(h.InsertBefore(text, L"<?x?>", L""), L"<?x?><a><b/></a>");  // empty marker: position 0
  std::wstring twice = L"<p></p><p></p>";
  EXPECT_EQ(h.InsertBefore(twice, L"1", L"</p>"), L"<p>1</p><p></p>");  // first occurrence only
}

TEST(OoxmlHelper, HexForms) {
  const COoxmlHelper h;
  std::wstring out = L"old";
  struct IntCase {
    int value;
    const wchar_t* text;
  };
  // No padding is added, so 0 is a single digit, and negative values appear as their 32-bit two's
  // complement pattern: -256 becomes FFFFFF00.
  for (const IntCase& c : {IntCase{0, L"0"}, IntCase{255, L"FF"}, IntCase{0x1A2B, L"1A2B"}, IntCase{-1, L"FFFFFFFF"},
                           IntCase{-256, L"FFFFFF00"}}) {
    h.IntToHex(c.value, out);
    EXPECT_EQ(out, c.text) << c.value;
  }

  struct ByteCase {
    float value;
    const wchar_t* text;
  };
  // The fraction is cut, not rounded (15.99 gives 0F), the result has two digits, and values
  // outside 0 to 255 are clamped to the nearer end.
  for (const ByteCase& c : {ByteCase{0, L"00"}, ByteCase{10.9f, L"0A"}, ByteCase{255, L"FF"}, ByteCase{15.99f, L"0F"},
                            ByteCase{16, L"10"}, ByteCase{0.5f, L"00"}, ByteCase{-3, L"00"}, ByteCase{300, L"FF"}}) {
    EXPECT_EQ(h.ByteToHex(c.value), c.text) << c.value;
  }
  EXPECT_EQ(h.RgbToHex(255, 128, 0), L"FF8000");
  EXPECT_EQ(h.RgbToHex(1.9f, 171, 205.5f), L"01ABCD");

  struct PackedCase {
    float a, b, c;
    const wchar_t* text;
  };
  // The sum a + b*256 + c*65536 is written as six digits, so a ends up in the last pair.
  // Components are not clamped one by one: 1000 is 0x3E8 and carries into the middle pair, giving
  // FF03E8. Only a total above FFFFFF is clamped, as with c = 300.
  for (const PackedCase& c : {PackedCase{0, 0, 0, L"000000"}, PackedCase{0x34, 0x12, 0, L"001234"},
                              PackedCase{255, 255, 255, L"FFFFFF"}, PackedCase{0, 0, 1, L"010000"},
                              PackedCase{0.5f, 0.5f, 0.5f, L"008080"},  // each product truncated on its own
                              PackedCase{1000, 0, 255, L"FF03E8"}, PackedCase{0, 0, 300, L"FFFFFF"}}) {
    EXPECT_EQ(h.PackedColorToHex(c.a, c.b, c.c), c.text) << c.a << " " << c.b << " " << c.c;
  }
}

TEST(OoxmlHelper, DashStyleNames) {
  const COoxmlHelper h;
  const wchar_t* border[] = {L"single", L"dashSmallGap", L"dotted", L"dotDash", L"dotDotDash", L"single"};
  const wchar_t* preset[] = {L"solid", L"sysDash", L"dot", L"sysDashDot", L"sysDashDotDot", L"solid"};
  // Styles 1 to 4 have names of their own; 0, 5 and the -1 below share the solid fallback.
  for (int style = 0; style <= 5; ++style) {
    EXPECT_EQ(h.GetBorderStyleName(style), border[style]) << style;
    EXPECT_EQ(h.GetPresetDashName(style), preset[style]) << style;
  }
  EXPECT_EQ(h.GetBorderStyleName(-1), L"single");
  EXPECT_EQ(h.GetPresetDashName(-1), L"solid");
}

TEST(OoxmlHelper, CellSpans) {
  const COoxmlHelper h;
  bool row = false, col = false;
  EXPECT_TRUE(h.GetCellSpanFlags(row, col, 2, 3, 1, 1));
  EXPECT_TRUE(row);
  EXPECT_FALSE(col);
  // Reset by hand, because a call only raises flags: the row flag from the call above would still
  // be set.
  row = col = false;
  EXPECT_FALSE(h.GetCellSpanFlags(row, col, 2, 2, 4, 4));
  EXPECT_FALSE(row);
  EXPECT_FALSE(col);
  row = true;
  col = false;
  EXPECT_TRUE(h.GetCellSpanFlags(row, col, 5, 5, 1, 3));  // flags are never cleared
  EXPECT_TRUE(row);
  EXPECT_TRUE(col);
  EXPECT_TRUE(h.IsSameCell(3, 4, 3, 4));
  EXPECT_FALSE(h.IsSameCell(3, 4, 4, 3));
  EXPECT_FALSE(h.IsSameCell(3, 4, 3, 5));
}

TEST(ColorTest, IsSameColor) {
  using nsPDFData::CColor;
  // A gap of about 1e-11 passes as equal, while the 1e-9 steps away from zero below do not.
  EXPECT_TRUE(IsSameColor(CColor{0, 0, 0, 255}, CColor{0, 0, 0, 254.99999999999}));
  EXPECT_FALSE(IsSameColor(CColor{0, 0, 0, 255}, CColor{0, 0, 0, 0}));
  EXPECT_TRUE(IsSameColor(CColor{12, 34, 56, 255}, CColor{12, 34, 56, 255}));
  // Every component counts.
  EXPECT_FALSE(IsSameColor(CColor{1e-9, 0, 0, 0}, CColor{}));
  EXPECT_FALSE(IsSameColor(CColor{0, 1e-9, 0, 0}, CColor{}));
  EXPECT_FALSE(IsSameColor(CColor{0, 0, 1e-9, 0}, CColor{}));
  EXPECT_FALSE(IsSameColor(CColor{0, 0, 0, 1e-9}, CColor{}));
}

TEST(ConvertContext, OneZeroedInstance) {
  CConvertContext* ctx = CConvertContext::GetInstance();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx, CConvertContext::GetInstance());
  EXPECT_EQ(ctx->m_nWordOption, 0);
  EXPECT_EQ(ctx->pcal, nullptr);
  ctx->m_nWordOption = 2;
  ctx->pcal = &FakeWidth;
  EXPECT_EQ(CConvertContext::GetInstance()->m_nWordOption, 2);
  EXPECT_EQ(CConvertContext::GetInstance()->pcal, &FakeWidth);
  // The instance lives as long as the process, so a repeated run would fail its zero checks if
  // these values stayed.
  ctx->m_nWordOption = 0;
  ctx->pcal = nullptr;
}

}  // namespace
