// Records a page once as a MuPDF display list and numbers its nodes.
//
// A recorder device sits between the PDF interpreter and the list device. Every device call
// becomes one node of the page's list and receives an ordinal, its 1-based position among the
// calls. Filled and stroked paths, shadings, images and tile ends also receive a node number from
// the context's counter; the fill and the stroke of one painting operator (B, B*, b, b*) share one
// number. Each node is preceded in the list by a marker (a layer that carries the ordinal), so
// that every replay knows exactly which node it is running even when MuPDF culls nodes.
//
// Replaying the list without the replay tracker (ReplayTracker.h) is harmless: devices ignore the
// markers like any layer.
//
// The recorder also notes, for each fill_text node, whether the node that directly follows it is a
// stroke_text of the same glyphs at the same places (text painted twice to fake a bold face).
#pragma once

#include <cstdint>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

#include "reader/capture/CaptureContext.h"
#include "reader/capture/GlyphNames.h"
#include "reader/capture/MarkedText.h"

namespace nsPDFCapture {

// Device calls as they appear in the list.
enum ENodeCommand : uint8_t {
  kCmdFillPath,
  kCmdStrokePath,
  kCmdClipPath,
  kCmdClipStrokePath,
  kCmdFillText,
  kCmdStrokeText,
  kCmdClipText,
  kCmdClipStrokeText,
  kCmdIgnoreText,
  kCmdFillShade,
  kCmdFillImage,
  kCmdFillImageMask,
  kCmdClipImageMask,
  kCmdPopClip,
  kCmdBeginMask,
  kCmdEndMask,
  kCmdBeginGroup,
  kCmdEndGroup,
  kCmdBeginTile,
  kCmdEndTile,
  kCmdRenderFlags,
  kCmdDefaultColorspaces,
  kCmdBeginLayer,
  kCmdEndLayer,
};

// What the recorder learnt about one node; entry i describes the node with ordinal i + 1.
struct CNodeInfo {
  ENodeCommand m_nCommand = kCmdFillPath;
  bool m_bFakeBoldFill = false;  // fill_text directly followed by an identical stroke_text
  int64_t m_nNodeNumber = -1;    // -1 for commands that carry no number
};

// Whether the command carries a node number.
bool IsNumberedCommand(ENodeCommand cmd);

// Result codes of the capture functions.
enum { kCaptureOk = 0, kCaptureMuPdfError = -1, kCaptureBadInput = -2, kCaptureNoMemory = -3 };

// One page's display list with its node table. Owns the list and a reference to every font whose
// Unicode values were decoded from glyph names; frees them with the context it was made with.
class CPageRecording {
 public:
  CPageRecording() = default;
  ~CPageRecording() { Release(); }
  CPageRecording(const CPageRecording&) = delete;
  CPageRecording& operator=(const CPageRecording&) = delete;

  void Release();
  bool IsEmpty() const { return m_pList == nullptr; }
  const CNodeInfo* Node(int ordinal) const {
    return ordinal >= 1 && static_cast<size_t>(ordinal) <= m_vecNodes.size() ? &m_vecNodes[ordinal - 1] : nullptr;
  }
  bool IsNamesDecodedFont(const fz_font* font) const;
  // Whether MuPDF's width table of the font holds the widths the PDF gives its glyphs (simple fonts
  // other than Type 3; a composite font's table is not kept by its codes).
  bool HasPdfWidths(const fz_font* font) const;
  // The widths of the glyphs the stand-in for the font lacks when the font is not embedded (see
  // GlyphNames.h); null for other fonts.
  const CMissingGlyphWidths* MissingGlyphWidths(const fz_font* font) const;
  // The widths the PDF gives the glyphs of the font that its program gives no advance (see
  // GlyphNames.h); null for other fonts.
  const CGivenGlyphWidths* GivenGlyphWidths(const fz_font* font) const;
  // The font's entry when it has a ToUnicode map (see GlyphNames.h), else null.
  const CMappedTextFont* MappedTextFont(const fz_font* font) const;

  fz_context* m_pCtx = nullptr;
  fz_display_list* m_pList = nullptr;
  fz_rect m_rcBounds{0, 0, 0, 0};  // page bounds, origin at the top left, in points
  std::vector<CNodeInfo> m_vecNodes;
  std::vector<fz_font*> m_vecNamesDecodedFonts;  // kept references
  std::vector<fz_font*> m_vecPdfWidthFonts;      // kept references (HasPdfWidths)
  std::vector<CMissingGlyphWidths> m_vecMissingGlyphWidths;  // their fonts are kept references
  std::vector<CMappedTextFont> m_vecMappedText;        // their fonts are kept references
  std::vector<CGivenGlyphWidths> m_vecGivenGlyphWidths;      // their fonts are kept references
  // The glyphs of the page's /ActualText sequences (MarkedText.h); empty when it has none, or when
  // the page was read in several windows.
  CActualText m_actualText;
  // True when the page's content has marked content (MuPDF hands it to the device as layers).
  bool m_bMarkedContent = false;
  // True when MuPDF could not read all of the page (an object it could not read was left out, or
  // the run was stopped by its budget): the list holds what was read.
  bool m_bPartial = false;
  // True when MuPDF still gave up on the rest of the content at an object it could not read after
  // such objects were left out (not when the run was stopped by its budget).
  bool m_bUnreadable = false;
  // True when the page is larger than a PDF page can be and not all of its text can be kept in a
  // page of the largest size (or, when it has no text, what it draws does not fit in one): the list
  // holds the page's top left corner of that size.
  bool m_bCropped = false;
};

// Interprets the page into a new display list (identity matrix, with the cookie of cc's budget when
// it has one) and fills the node table; before that, gives the page's simple fonts Unicode values
// from their glyph names where MuPDF has none (see GlyphNames.h). When MuPDF gives up on the rest
// of the content at an object it cannot read, that object is left out of the open document
// (nsMuLimits::LeaveOutUnreadableObjects) and the page is read again. A page with a side beyond
// nsMuLimits::kMaxPageSidePts (times its user unit) is read in a window of at most that size over
// what it draws, or else over its text, with its coordinates taken from the window's corner
// (m_rcBounds is the window); when its text spreads further, or is too small to keep, it is read in
// windows over its text drawn next to each other (PageWindows.h; m_rcBounds holds them all). When
// not all of its text can be kept so, the window is the page's top left corner of the largest size
// (m_bCropped). Returns kCaptureOk (objects MuPDF cannot read are left out, see m_bPartial and
// m_bUnreadable), kCaptureNoMemory when memory ran out part way through the page's content, or
// kCaptureMuPdfError when MuPDF cannot run the page at all or its content goes beyond what the
// interpreter may nest or raise (cc.m_pBudget->Bounded() says which); out is then empty.
int RecordPage(const CCaptureLock& lock, fz_context* ctx, fz_page* page, CCaptureContext& cc, CPageRecording& out);

}  // namespace nsPDFCapture
