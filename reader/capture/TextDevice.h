// The text device of the text pass: groups the characters a page draws into blocks, lines, spans
// and characters, with what the text import needs beyond MuPDF's own structured text.
//
// A span is either one space or a run of non-space characters of one text object (one fz_text span,
// whose font, size and matrix are fixed); it carries an id (0, 1, 2 ... for non-space spans in the
// order they are completed, -1 for spaces), the ordinal of the display-list node that drew it, the
// node's duplicate flag (invisible text, stroked fake-bold twin) and the text matrix. Every
// character carries the index of its glyph within its text object, the same index the capture
// device uses for clipped glyphs.
//
// Line and space rules, all relative to the font size s of the glyph being added (the expansion of
// its text rendering matrix), with d the offset of its origin from where the previous glyph ended:
//  - across the baseline: |d| > 0.1 s starts a new line, but for a glyph of an Arabic letter (or of
//    nothing) joined along the line to the Arabic letter before it, |d| up to 0.6 s (Nastaliq sets
//    a word's letters on a slope); the line starts a new block when |d| > 2 s;
//    a change of writing direction or mode starts a new block;
//  - along the baseline: |d| < 0.15 s continues the span; a forward gap 0.15 s <= d < 0.8 s inserts a
//    space (horizontal text, unless the last character is a space); anything larger, or going
//    back by 0.15 s or more, starts a new span on the same line; going back less than 0.15 s beyond
//    the advance of a glyph that stands for nothing or for a zero-width non-joiner (U+200C) continues
//    the span (kashida that the next glyph overlaps; a non-joiner drawn as a space in place).
//  - narrower blanks, by the line itself: at the end of a line that draws no blank glyph, the gaps
//    between its glyphs drawn one after the other (rightwards, or leftwards for right-to-left text
//    drawn from the right: from a glyph's end to the start of the glyph before) are split where they
//    step up most from 0.1 s on; when that step is 0.03 s at least and the upper group is smaller
//    than the lower one (at least two gaps between letters), each gap of the upper group becomes a
//    space (TeX shrinks the blanks of a justified line to 0.13 s while its letters touch); never
//    beside a CJK character. The pieces of a span split so get span ids in order.
// Glyphs whose text matrix collapses them (a horizontal scale of 0, say) paint nothing and are left
// out; they still count for the glyph indexes.
// Glyph cells run from the font's descender to its ascender; a font whose metrics put nothing above
// the baseline or give a cell taller than 3 em gets 0.8 and -0.2 em.
// Characters below U+0020, U+00A0, U+2029, U+3000 and the lone surrogates U+D83D and U+D83E
// become spaces, U+2024 becomes '.', and the ligatures U+FB00 to U+FB06 become their letters (with
// the ligature's glyph index).
// What a glyph stands for: the glyph of an /ActualText sequence (MarkedText.h) that comes first in
// drawing order stands for the sequence's text, in the box around the sequence's glyph cells
// (CActualText::CRun::Box), and the sequence's other glyphs for nothing (no space is put between
// them), unless the sequence's text holds nothing but U+FFFD, blanks and control codes (a tab and
// U+FFFD over the leader dots of a contents line): then its glyphs keep their own text; other glyphs
// stand for MuPDF's values, less kNoTextCode (a code that stands for no text, GlyphNames.h) and byte
// order marks (U+FEFF); a glyph of a font with a ToUnicode map that MuPDF gives U+FFFD or a
// private-use value stands for the value GlyphNames.h finds for it (a composite font's glyph the
// map leaves out: its program's glyph name or Unicode table, else U+FFFD); a drawn blank (a glyph
// with no outline and an advance of at least 0.1 em) stands for a space where its text is none,
// U+FFFD, a private-use value or a control code, and a soft hyphen drawn as a blank for nothing;
// no space goes next to a zero-width non-joiner; two Arabic letters of one glyph given in visual
// order (alef, lam for a lam-alef ligature: the first cannot join the second, the second can join
// the first) are put in logical order. A glyph that stands for nothing still moves the pen, and the
// first glyph of a text object that stands for something starts its span.
// Hebrew and Arabic combining marks (a glyph, or an /ActualText sequence, standing for marks of
// U+0591..U+05C7, U+0610..U+061A, U+064B..U+065F, U+0670, U+06D6..U+06ED or U+FB1E only) of upright
// text are no glyphs of their own: they move no pen, and at the end of the page they follow the
// characters of the letter they were drawn with, with that letter's box and glyph index, the marks
// after a letter in canonical order. The letter drawn with a mark is its neighbour in the content
// stream, the letter drawn just before it or just after it, as each font's marks show (the neighbour
// whose ink holds the middle of the mark's ink where only one does): the one on the font's side when
// its ink holds the mark, or when both neighbours' ink lie near it (letters that a font stacks or
// overlaps); else the other when its ink holds it. Where no neighbour holds it, the letter whose box
// holds the middle of the mark's ink (across and along; else the nearest letter of the line within
// its height); a holam over the right half of a letter then goes to the letter touching it on the
// right. A mark with no letter stands on its own after the page's text. Each letter's marks are put
// in place at once.
// A Hebrew or Arabic letter whose glyph has no advance (the alef of a lam-alef drawn over its lam)
// gets a cell a twentieth of an em wide (0.2 points at least) around its origin, in place of a cell of
// no width.
// A zero-width non-joiner gets no width, at the left edge of whichever of the glyphs drawn before and
// after it on the line stands further right.
// A font whose text on the page holds Persian yeh (U+06CC or its presentation forms) and never the
// dotted final or isolated form of Arabic yeh reads the presentation forms its Persian letters share
// with Arabic ones as the Persian letters: initial and medial yeh and kaf, alef maksura as final or
// isolated yeh (a text map made from a Persian font's character table gives them the Arabic codes).
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "reader/capture/CaptureContext.h"
#include "reader/capture/ListRecorder.h"

namespace nsPDFCapture {

// Along the baseline, a gap of at least kWordSpaceEm x the size between two glyphs of one drawn
// string is a word space. Justified text set in Times-like faces narrows its spaces to about
// 0.18 em, so a larger threshold glues words together; kerning and tracking inside words stay well
// below it. Producers round the positions they write (TeX's drivers to a hundredth of a point), so a
// gap measures up to kGapRoundingEm x the size narrower than it was set: a blank of 0.15 em, the
// natural blank of some Arabic faces, measures 0.1495 em between the glyphs' cells.
inline constexpr float kGapRoundingEm = 0.002f;
inline constexpr float kWordSpaceEm = 0.15f - kGapRoundingEm;
// Two pieces of a line, told apart by the gap between the pens (a word space), stand apart by up to
// kGapRoundingEm x the size less between their glyphs' cells: pieces nearer than kWordPieceGapEm x the size
// are one word.
inline constexpr float kWordPieceGapEm = kWordSpaceEm - kGapRoundingEm;
// From kSpaceMaxDistEm x the size on, such a gap is no word space but a jump.
inline constexpr float kSpaceMaxDistEm = 0.8f;
// Nastaliq sets the letters of a word on a slope, each glyph raised or lowered from the one before
// by up to about half an em, and the first letter of a long word high above the last one of the word
// before: a glyph of a line of Arabic text may stand up to kCascadeEm x the size above or below the
// one before it.
inline constexpr float kCascadeEm = 1.2f;

struct CRectF {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Texts of one font (by identity), size and writing mode share a style; filled texts also need the
// same colour (within 0.001 on each component).
struct CCapturedTextStyle {
  int m_nId = 0;
  const void* m_pFontKey = nullptr;  // identity of the MuPDF font during the pass; never dereferenced
  std::string m_strFontName;         // the font's BaseFont name as MuPDF keeps it (at most 31 bytes)
  bool m_bSyntheticBold = false;     // MuPDF emboldens the substitute font
  bool m_bSyntheticItalic = false;   // MuPDF slants the substitute font
  bool m_bNamesDecoded = false;      // Unicode values came from bare numeric glyph names
  float m_fSize = 0;
  int m_nWMode = 0;
  int m_nScript = 0;
  double m_dColor[3] = {-2, 0, 0};   // fill colour over white, 0..1; (-2, 0, 0) when first made by unfilled text
  float m_textMatrix[6] = {1, 0, 0, 1, 0, 0};  // text matrix with the device matrix, stored by filled text
  int m_bFirstGlyph = 0;
};

struct CCapturedTextChar {
  int m_nCode = 0;  // Unicode, after the mapping above
  CRectF m_rcBox;
  int m_nGlyphIndex = 0;
};

struct CCapturedTextSpan {
  int m_nStyle = -1;  // index into the page's styles
  CRectF m_rcBox;
  std::vector<CCapturedTextChar> m_vecChars;
  int m_nSpanId = -1;
  int m_nNodeOrdinal = -1;
  float m_textMatrix[6] = {1, 0, 0, 1, 0, 0};
  int m_bDuplicate = 0;
};

struct CCapturedTextLine {
  CRectF m_rcBox;
  std::vector<CCapturedTextSpan> m_vecSpans;
  // The text pass told every blank of the line from its gaps (a line of Nastaliq, whose letters
  // step down along each word): spans of it with no blank between them are pieces of one word.
  bool m_bBlanksFromGaps = false;
};

struct CCapturedTextBlock {
  CRectF m_rcBox;
  std::vector<CCapturedTextLine> m_vecLines;
};

struct CCapturedTextPage {
  CRectF m_rcBounds;
  std::vector<CCapturedTextStyle> m_vecStyles;
  std::vector<CCapturedTextBlock> m_vecBlocks;

  const CCapturedTextStyle& StyleOf(const CCapturedTextSpan& span) const { return m_vecStyles[span.m_nStyle]; }
  // The text of every span, in order, as UTF-32; spans separated by nothing (their spaces are spans).
  std::u32string AllText() const;
};

// The character mapping of the text device (control codes and other space characters to U+0020, U+2024 to
// '.'); other codes unchanged.
int MapTextChar(int code);

// Glyph cells, shared by the text device and the capture device's clip test. The advance of a glyph
// in em units: for horizontal text in a font whose width table holds the PDF's widths (pdfWidths,
// as CPageRecording::HasPdfWidths tells) the width the PDF gives it, with which MuPDF places the
// next glyph, when it is above 0; else the font's own (0 when MuPDF cannot give it); the ascender
// and descender of a font in em units (see the top of this file; namesDecoded as
// CPageRecording::IsNamesDecodedFont tells); and the cell
// (the advance along the baseline, from descender to ascender across it; for vertical writing 1 em
// wide, the advance down) mapped by trm.
float GlyphAdvance(fz_context* ctx, fz_font* font, int gid, int wmode, bool pdfWidths);
// The advance of item k of a span, in em units: GlyphAdvance, except for a glyph of no advance that
// the PDF gives a width (CPageRecording::GivenGlyphWidths), which takes that width, and for a glyph
// 0 in horizontal text of a font with missing glyph widths (CPageRecording::MissingGlyphWidths). Such a glyph takes
// the width the PDF gives the codes with its Unicode value; where those codes have several widths,
// the widest that the distance to the next glyph of the span holds (MuPDF places that glyph by the
// code's own width plus any spacing), the narrowest when it holds none, the widest when no glyph
// follows. A width of 0 or less leaves GlyphAdvance.
float SpanGlyphAdvance(fz_context* ctx, const fz_text_span* span, int k, bool pdfWidths,
                       const CMissingGlyphWidths* missing, const CGivenGlyphWidths* given = nullptr);
void GlyphCellMetrics(fz_context* ctx, fz_font* font, bool namesDecoded, float* asc, float* desc);
fz_rect GlyphCell(fz_matrix trm, int wmode, float adv, float asc, float desc);

// Makes a text device filling page; rec tells which fonts had their Unicode values decoded from
// glyph names. page, cc and rec must outlive the device. Throws MuPDF errors.
fz_device* NewCaptureTextDevice(fz_context* ctx, CCapturedTextPage* page, CCaptureContext* cc, const CPageRecording* rec);

// Whether the text device met an allocation failure (its page is incomplete).
bool TextDeviceFailed(fz_device* dev);

}  // namespace nsPDFCapture
