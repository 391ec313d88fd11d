// The page model: the in-memory form of one converted PDF page.
//
// The reader creates one CTextPage per page and fills it with words, lines, vector paths, image
// rectangles, text boxes and links; the layout passes restructure it in place into flows, blocks,
// paragraphs and tables; every writer walks it read-only.
//
// Units: PDF points as floats, origin at the page's top-left corner, y downward. Rectangles are
// {x, y, width, height}. Text colours of words hold fractions 0..1; every colour taken from vector
// graphics holds 0..255 with alpha 255 when present and 0 when absent.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "Common/MeasureFuncs.h"

namespace nsPDFData {

struct CPoint {
  float x = 0;
  float y = 0;
};

struct CSize {
  float sx = 0;  // width
  float sy = 0;  // height
};

struct CLayout {
  CPoint pos;  // top-left corner
  CSize siz;
};

// Two runs that follow each other on a turned line lie one above the other: they share most of
// the narrower one's width.
bool RunsStacked(const CLayout& previous, const CLayout& next);

// The gap between two runs that follow each other on a line, along the line: across the page for
// upright text, down or up the page for the runs of a turned line (RunsStacked). Negative where
// they overlap.
float GapBetweenRuns(const CLayout& previous, const CLayout& next);

// The gap between two stacked runs, up or down the page, whichever way they follow each other.
float GapDownThePage(const CLayout& previous, const CLayout& next);

class CTextWord;

// Whether `next`, read after `previous` on an upright line, stands to its left: right-to-left text
// (either word has a bidirectional level above 0) read leftwards.
bool ReadsLeftward(const CTextWord& previous, const CTextWord& next);

// The gap between two words that follow each other in reading order on a line: GapBetweenRuns,
// but measured leftwards, from the start of `previous` to the end of `next`, where ReadsLeftward.
float GapBetweenWords(const CTextWord& previous, const CTextWord& next);

// The letter spacing a written run keeps: at most a twentieth of its font size. Wider spacing, which
// fitting a line to the page's width can give, opens gaps inside words that readers and text
// extractors take for word spaces ("engla nd"); they take a gap of a tenth of the font size for one.
float CappedLetterSpacing(float spacing, float fontSize);

struct CColor {
  double m_dRed = 0;
  double m_dGreen = 0;
  double m_dBlue = 0;
  double m_dAlpha = 0;
};

// Node kinds of the text tree (m_type).
enum {
  emWord = 0,
  emLine = 1,
  emParagraph = 2,
  emTable = 3,
  emBlock = 4,
  emFlow = 5,
  emPage = 6,
};

class CGrid;
struct CycleLink;
class CLineObject;

// Root of the text tree. The only virtual operation is the destructor, so deleting any node through
// a CTextBase pointer frees the right subclass.
class CTextBase {
 public:
  explicit CTextBase(int type = emWord) : m_type(type) {}
  virtual ~CTextBase() = default;
  CTextBase(const CTextBase&) = default;
  CTextBase& operator=(const CTextBase&) = default;

  int m_type;
  CLayout m_layout;
};

// The four names of a run's font; also used on its own as a font-substitution record.
struct CFontNames {
  std::wstring m_strName;     // name used for measuring and writing the run
  std::wstring m_strFamily;   // matched family name
  std::wstring m_strPSName;   // matched PostScript-style name
  std::wstring m_strPdfName;  // font name as found in the PDF (subset prefix removed)
};

// One run of text of uniform style (kind 0).
class CTextWord : public CTextBase {
 public:
  CTextWord() : CTextBase(emWord) {}
  ~CTextWord() override = default;

  std::wstring m_strText;
  std::vector<CLayout> m_vecCharRects;  // one box per glyph; m_layout is their union
  CFontNames m_fontNames;
  float m_fFontSize = 0;
  bool m_bBold = false;
  bool m_bItalic = false;
  bool m_bUnderline = false;
  int m_iUnderlineType = 0;  // 1 single, 2 double, 3 dashed
  CColor m_underlineColor;   // 0..255
  bool m_bStrikeOut = false;
  int m_iStrikeType = 0;     // 1 single, 2 double
  int m_iLinkType = -1;      // -1 none, else the link kind (1 web, 2 mail, 3 page)
  std::wstring m_strLink;
  int m_iLinkIndex = 0;
  double m_dRed = 0, m_dGreen = 0, m_dBlue = 0, m_dAlpha = 1.0;  // text colour, fractions 0..1
  int m_nSeqNum = 0;         // span id of the run; -1 taken into a table cell, -2 dropped as a repeat
  bool m_bHighlight = false;
  CColor m_highlightColor;   // 0..255
  float m_fTextWidth = 0, m_fTextHeight = 0;    // cached measured size (0 = not measured)
  float m_fSpaceWidth = 0, m_fSpaceHeight = 0;  // cached measured size of one space
  float m_fCharSpacing = 0;
  float m_fCharSpacingAlt = 0;
  int m_iCharScale = 100;
  int m_iCharScaleAlt = 100;
  int m_nSpaceCount = 1;     // spaces after the run; 0 after the last run; -1 jump to m_fJumpPos
  float m_fJumpPos = 0;
  // Bidirectional embedding level of the run (0 for left-to-right text, odd for a right-to-left run,
  // 2 for numbers or Latin words inside right-to-left text). m_strText is in logical (reading) order
  // whatever the level; m_vecCharRects[i] is the box of m_strText[i] on the page.
  int m_nBidiLevel = 0;
};

// A line (1), paragraph group (2), block (4) or flow (5). Owns its words, children and gaps.
class CTextLine : public CTextBase {
 public:
  explicit CTextLine(int type);
  ~CTextLine() override;
  CTextLine(const CTextLine&) = delete;
  CTextLine& operator=(const CTextLine&) = delete;

  std::list<CTextBase*> m_lstWords;
  std::list<CTextBase*> m_lstChildren;
  std::vector<CLayout*> m_vecGaps;
  int m_nSeqNum = 0;
  bool m_bSpaceLine = false;
  bool m_bWidthMismatch = false;
  bool m_bSameFont = true;
  float m_fLineHeight = 0;
  float m_fSpaceBefore = 0;
  float m_fSpaceAfter = 0;
  float m_fLeftIndent = 0;
  float m_fRightIndent = 0;
  float m_fFirstLineIndent = 0;
  float m_fTextRight = 0;
  int m_nLineSpacingRule = 0;  // 0 not set, 1 single, 2 exact, 3 multiple
  float m_fLineSpacing = 0;
  float m_fMaxFontSize = -1.0f;
  bool m_bListItem = false;
  // The line opens a list item whose bullet the page draws as a shape (a disc) before its start.
  bool m_bDrawnBullet = false;
  CLayout m_textLayout;
  // The line, paragraph, block (a table cell's content), table or flow reads right to left: most of
  // its letters are right-to-left ones. Writers mark it as a right-to-left paragraph; a table keeps
  // its columns from left to right (its grid), and writers lay a right-to-left one out from the right.
  bool m_bRightToLeft = false;
  // A paragraph laid out from the right, as a right-to-left one is: the room between the right edge
  // of its column (or cell) and the right end of its text, and between the left edge and the left
  // end of its lines less a blank (0 for a paragraph of one line, which may run on to the left
  // edge). The indents above measure a paragraph laid out from the left.
  float m_fRightToLeftStart = 0;
  float m_fRightToLeftEnd = 0;
  // A paragraph group at the top of a column that is the rest of the last paragraph of the column
  // read before it (the paragraph runs on from one column into the next): writers that can carry
  // a paragraph over a column break write the two as one paragraph.
  bool m_bContinuesParagraph = false;

 protected:
  // Frees words, children and gap records (in that order) and leaves the lists empty.
  void FreeContent();
};

// Whether a flow of several blocks (its columns, which the layout keeps from left to right) reads
// right to left: its columns are read from the rightmost one, as a right-to-left section lays them
// out.
bool ColumnsReadRightToLeft(const CTextLine& flow);

// The blocks of a flow in the order its columns are read.
std::vector<const CTextBase*> BlocksInReadingOrder(const CTextLine& flow);

// A copy of a line or container that shares the source's words (see the constructor).
class CTextLineCopy : public CTextLine {
 public:
  explicit CTextLineCopy(const CTextLine& source);
  ~CTextLineCopy() override;

  bool m_bOwnWords = false;  // when true, the copy deletes its words on destruction
};

// Text placed outside the flow (rotated text, overlapping text, initial letters).
struct CTextBoxItem {
  CTextBoxItem() = default;
  ~CTextBoxItem() = default;  // the page deletes m_pText before the item
  CTextBase* m_pText = nullptr;
  CLayout m_layout;
  int m_iAngle = 0;  // 0, 90 or 270
};

// The table-line view of a segment: the line as an axis-parallel thin rectangle.
struct struTableLine {
  CLayout m_layout;
  std::vector<CLineObject*> m_vecPieces;  // drawn pieces of this logical line, not owned
  bool m_bMerged = false;
  bool m_bHori = false;
};

// One segment of a captured path; also one ruling or grid line.
class CLineObject {
 public:
  CLineObject() { m_color.m_dAlpha = 1.0; }
  CLineObject(const CLineObject& other);  // copies everything but m_lstCovered
  CLineObject& operator=(const CLineObject&) = delete;
  ~CLineObject() = default;

  CPoint m_ptStart;
  CPoint m_ptEnd;
  CPoint m_ptCtrl1, m_ptCtrl2;
  CColor m_color;  // 0..255; alpha 255 stroked, 0 when it only bounds a fill
  float m_fWidth = 0;
  CLayout m_layout;
  bool m_bCurve = false;
  bool m_bStroked = false;
  bool m_bConsumed = false;
  int m_nDashStyle = 0;  // 0 solid, 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot
  int64_t m_nNodeNum = 0;
  struTableLine m_tableLine;
  std::list<std::pair<float, float>> m_lstCovered;  // sorted, non-overlapping intervals
};

// One captured vector path; owns its segments.
class CPathObject {
 public:
  CPathObject() { m_fillColor.m_dAlpha = 1.0; }
  ~CPathObject();
  CPathObject(const CPathObject&) = delete;
  CPathObject& operator=(const CPathObject&) = delete;

  std::vector<CLineObject*> m_vecLines;
  CColor m_fillColor;  // 0..255; alpha 255 filled, 0 otherwise
  bool m_bFilled = true;
  bool m_bBoxOnly = false;
  bool m_bConsumed = false;
  bool m_bVisible = true;
  CLayout m_layout;
  CLayout m_rasterBox;
  int64_t m_nNodeNum = 0;
  int m_nNodeOrdinal = 0;
};

// One image placed on the page; owns its pixel or JPEG bytes.
class CImageObject {
 public:
  CImageObject() = default;
  ~CImageObject();
  CImageObject(const CImageObject&) = delete;
  CImageObject& operator=(const CImageObject&) = delete;

  // Replaces the data with a copy of the given bytes (or frees it for size 0).
  void SetData(const unsigned char* data, uint64_t size);
  void FreeData();

  float m_fPixelWidth = 0, m_fPixelHeight = 0;
  uint64_t m_nDataSize = 0;
  unsigned char* m_pData = nullptr;  // RGB pixels until encoded, then JPEG file bytes
  CLayout m_layout;
  int64_t m_nNodeNum = 0;
  int m_iLinkType = -1;
  std::wstring m_strLink;
  int m_nNodeOrdinal = 0;
  int m_nKind = 0;  // 1 drawn under a clip
  std::string m_strImagePath;
  int m_nImageNumber = 0;
};

// One page (kind 6).
class CTextPage : public CTextBase {
 public:
  CTextPage() : CTextBase(emPage) {}
  ~CTextPage() override;
  CTextPage(const CTextPage&) = delete;
  CTextPage& operator=(const CTextPage&) = delete;

  std::list<CTextBase*> m_lstObjects;            // owned
  std::vector<CPathObject*> m_vecPaths;          // owned
  std::list<CImageObject*> m_lstImages;          // owned
  std::vector<CTextBoxItem*> m_vecTextBoxes;     // owned, with each item's text
  std::vector<CGrid*> m_vecTableGrids;           // not owned
  int m_nPageNum = 0;
  std::wstring m_strTempImagePath;               // removed when the page is destroyed
  std::vector<CGrid*> m_vecImageAreas;           // not owned
  std::list<CLineObject*> m_lstHoriRulingLines;  // views, not owned
  std::list<CLineObject*> m_lstVertRulingLines;  // views, not owned
  bool m_bRulingLinesReady = false;
  std::list<CycleLink*> m_lstLinks;              // not owned
  GetWidthFunc m_pfnGetWidthOfString = nullptr;
  std::vector<CFontNames> m_vecFontSubstitutions;
};

// A link of a page: web (1), mail (2) or page (3) link.
struct CycleLink {
  CLayout m_layout;
  float m_fTargetY = 0;
  int32_t m_nLinkKind = 0;
  int32_t m_nTargetPage = 0;
  std::wstring m_strAddress;
  int32_t m_nLinkNumber = 0;
  bool m_bUsed = false;
};

}  // namespace nsPDFData
