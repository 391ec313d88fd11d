// Shared state of the page capture: which display-list node is being replayed, whether the capture
// device records or only paints, which glyphs a clip cut away, which page areas have been painted,
// which nodes a re-render leaves out and which text nodes fake a bold face.
//
// One CCaptureContext belongs to one reader (one open document). The reader resets the scalars it
// needs before each pass, hands the context to the passes and reads the registries back when it
// builds the page model. Passes of a page run under the process capture lock (CCaptureLock), held
// from the reset before the first pass to the last read after it, so that a page conversion, a
// table-editor analysis and a page-picture render never overlap in the process.
//
// Node numbers are 64-bit and never reset while the context lives, so they cannot overflow.
#pragma once

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"

namespace nsMuLimits {
class CRunBudget;
}

namespace nsPDFCapture {

// The process-wide lock around each page conversion, table-editor analysis and page-picture render.
std::mutex& CaptureMutex();

// Holds the process capture lock while it lives. The capture passes take one as proof that the
// caller holds the lock; the caller keeps it from the reset before the first pass to the last read
// of the registries after it.
class CCaptureLock {
 public:
  CCaptureLock() : m_lock(CaptureMutex()) {}

 private:
  std::unique_lock<std::mutex> m_lock;
};

// Glyph indexes of one text node that the clip cut away, in drawing order.
struct CClippedGlyphs {
  int m_nOrdinal = 0;
  std::vector<uint16_t> m_vecGlyphs;
};

// An integer rectangle in points, corners as given (not normalised).
struct CIntRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A consumed page path that a re-render leaves out: its node number and box {x, y, w, h}.
struct CSkipNode {
  int64_t m_nNodeNumber = 0;
  nsPDFData::CLayout m_rect;
};

// The bfchar and bfrange entries of a ToUnicode CMap stream as it writes them, whatever its
// codespace ranges say (MuPDF ignores an entry whose codes lie outside them; other readers take
// it). See GlyphNames.h.
struct CToUnicodeEntries {
  struct CEntry {
    unsigned lo = 0, hi = 0;
    std::u32string first;              // the value of lo; a range's further codes raise its last character
    std::vector<std::u32string> list;  // a range's values one by one, when it gives them in an array
  };
  std::vector<CEntry> entries;  // ascending by lo
  // The value the entries give the code; false when none holds it.
  bool Find(unsigned code, std::u32string* value) const;
};

class CCaptureContext {
 public:
  // The budget of the page in hand: every recording and replay runs with its cookie (none: unbounded).
  nsMuLimits::CRunBudget* m_pBudget = nullptr;
  // Resolution of the capture pixmap in dots per inch; recorded coordinates are device
  // coordinates times 72 / m_fCaptureDpi, i.e. points.
  float m_fCaptureDpi = 120.0f;
  // 0 capture mode (paths, images and shadings painted and recorded, glyphs not painted, clipped
  // glyphs recorded); above 0 paint mode (everything painted, nothing recorded).
  int m_nPaintMode = 0;
  // Next node number; only grows.
  int64_t m_nNodeCounter = 0;
  // Number and ordinal of the node being replayed.
  int64_t m_nCurNodeNumber = 0;
  int m_nCurNodeOrdinal = 0;
  // 1 while the node being replayed is invisible text or the stroked twin of a fake-bold pair.
  int m_bCurNodeDuplicate = 0;
  // 1 when the next node to run is the stroked twin of a fake-bold pair.
  int m_bDuplicatePending = 0;
  // 1 while the text pass of a page conversion runs; enables fake-bold detection.
  int m_bTextPass = 0;
  // While 1 the replay ignores the skip registry.
  int m_bSkipListOff = 1;
  // Next span id of the text device; index of the glyph being extracted within its text object.
  int m_nNextSpanId = 0;
  int m_nGlyphIndex = 0;
  // Glyph-name decision for the open document: decided, and whether short names read as hex.
  int m_bGlyphNamesDecided = 0;
  int m_bHexGlyphNames = 0;

  std::vector<CClippedGlyphs> m_vecClippedGlyphs;
  std::vector<CIntRect> m_lstDrawnRects;
  std::list<CSkipNode> m_lstSkipNodes;
  std::vector<int> m_vecFakeBoldNodes;
  // The codes each ToUnicode map of the open document maps to nothing, by the map's object number
  // (read once per document: a map serves every page that uses its font).
  std::unordered_map<int, std::vector<std::pair<unsigned, unsigned>>> m_mapEmptyToUnicode;
  // The entries each ToUnicode map of the open document writes, by the map's object number.
  std::unordered_map<int, CToUnicodeEntries> m_mapToUnicodeEntries;
  // Entries (and values of their arrays) the document's maps may still keep there: a bound on
  // the memory they take.
  size_t m_nToUnicodeEntriesLeft = kMaxToUnicodeEntries;
  static constexpr size_t kMaxToUnicodeEntries = size_t{1} << 21;

  // Called when a document is opened: the glyph-name decision is taken once per document, and
  // ToUnicode maps are read again.
  void ResetForDocument();
  // Empties the drawn rectangles and the clipped glyphs; called just before a recording capture pass.
  void ClearPassRegistries() {
    m_lstDrawnRects.clear();
    m_vecClippedGlyphs.clear();
  }

  // Takes the next node number.
  int64_t NextNodeNumber() { return m_nNodeCounter++; }

  // Appends the glyph index to the last entry when it has this ordinal, else a new entry.
  void AddClippedGlyph(int ordinal, int glyphIndex);
  // Whether the glyph (compared as 16 bits) of the node was registered; relies on ascending order.
  bool IsClippedGlyph(int ordinal, int glyphIndex) const;

  void AddDrawnRect(int x0, int y0, int x1, int y1);
  // Whether the rectangle overlaps a drawn rectangle with positive area (both are normalised).
  bool OverlapsDrawnRect(int x0, int y0, int x1, int y1) const;

  // Appends the node unless its number is already registered (the first rectangle stays).
  void AddSkipNode(int64_t nodeNumber, const nsPDFData::CLayout& rect);
  // Walks the registry from the front: true at an equal number, false at the first larger one.
  // The registry must have been sorted with CompareSkipNodes first (SortSkipNodes).
  bool IsSkipNode(int64_t nodeNumber) const;
  void SortSkipNodes();

  void AddFakeBoldNode(int ordinal);
  bool IsFakeBoldNode(int ordinal) const;
};

bool CompareSkipNodes(const CSkipNode& a, const CSkipNode& b);
bool ComparePathsByOrdinal(const nsPDFData::CPathObject* a, const nsPDFData::CPathObject* b);
bool CompareImagesByOrdinal(const nsPDFData::CImageObject* a, const nsPDFData::CImageObject* b);

// Positive-area overlap of two integer rectangles given by corners in any order.
bool OverlapsIntRect(const CIntRect& a, const CIntRect& b);
// Whether inner lies inside outer up to one unit on each axis.
bool LiesWithin(const nsPDFData::CLayout& outer, const nsPDFData::CLayout& inner);
// Whether b overlaps the grid rectangle a by more than 6 x 6 points or by more than two thirds of
// b's size in both directions.
bool OverlapsSubstantially(const nsPDFData::CLayout& a, const nsPDFData::CLayout& b);
// OverlapsSubstantially against the m_layout of any grid, in vector order.
bool OverlapsAnyGrid(const std::vector<nsPDFData::CGrid*>& grids, const nsPDFData::CLayout& b);

}  // namespace nsPDFCapture
