// Text that a page's marked content gives its glyphs: a marked-content sequence with /ActualText
// (BDC ... EMC) stands, as a whole, for the text its property list gives, in place of what its
// glyphs' codes map to. Producers use it for a letter drawn with its marks as one glyph, a whole
// word shaped into glyphs that map to nothing (Nastaliq), or a zero-width non-joiner drawn as a
// space glyph. An /ActualText inside another one is part of it: the outer one gives the text.
//
// MuPDF 1.21 tells a device where marked content begins and ends only as layers, before it has
// handed over the text shown inside (text is gathered until the text object ends or the graphics
// state changes). So the sequences are found in a run of their own: the page's content is
// interpreted once more by MuPDF's run processor whose marked-content operators are watched, and
// the text shown so far is handed over (as the end of a text object hands it over) whenever an
// /ActualText sequence begins or ends. Every glyph shown inside a sequence is noted by its font,
// glyph id and origin on the page; the text pass finds the same glyphs again in the page's display
// list by these keys, since both runs place them with the same arithmetic.
//
// Only a page whose content streams, property lists or forms name /ActualText is run again.
// The sequences' glyphs are counted in drawing order: the text device gives a sequence's text to
// its first glyph (with the box around its glyphs' cells, CRun::Box) and no text to the others.
// Content of annotations is not searched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
}

namespace nsPDFCapture {

// The longest /ActualText, in characters, that stands for its glyphs. Real replacement texts are a
// letter, a word or a line; a longer one keeps its glyphs' own text.
inline constexpr size_t kMaxActualText = 4096;

class CCaptureContext;
class CPageRecording;

class CActualText {
 public:
  struct CRun {
    std::u32string text;
    // Around the cells of its glyphs (as the text device makes them) that are no blank (whose own
    // value is a space), and around all of them: a blank glyph that stands for a joiner or a variation
    // selector does not widen the text's box over the gap before the next word. Only the glyphs on
    // the line of the first one count (a sequence can run on into the next line: a word broken by
    // a hyphen).
    fz_rect inkBox = fz_empty_rect;
    fz_rect allBox = fz_empty_rect;
    fz_rect firstCell = fz_empty_rect;
    // The origin of its first glyph with an advance on the first one's line (a letter's body, where
    // a dot or mark of no advance is drawn before it), when it has one.
    fz_point lead{0, 0};
    bool hasLead = false;
    bool upright = true;  // the first glyph's baseline runs more across the page than down it
    bool drawsHyphen = false;  // a glyph of the sequence is a hyphen by its own text
    int glyphs = 0;
    fz_rect Box() const { return fz_is_empty_rect(inkBox) ? allBox : inkBox; }
  };
  struct CGlyph {
    int run = -1;
    int index = 0;  // in drawing order within its sequence
  };

  bool Empty() const { return m_mapGlyphs.empty(); }
  void Clear() {
    m_vecRuns.clear();
    m_mapGlyphs.clear();
  }
  // The sequence glyph drawn in this font with this glyph id at this origin (page coordinates of
  // the recording), or null.
  const CGlyph* Find(fz_context* ctx, fz_font* font, int gid, fz_point origin) const;
  const CRun& Run(int i) const { return m_vecRuns[static_cast<size_t>(i)]; }

  // Building (the collecting run).
  int AddRun(std::u32string text);
  // ownText: the glyph's own value (MuPDF's), -1 for none; advances: the glyph moves the pen.
  void AddGlyph(fz_context* ctx, int run, fz_font* font, int gid, fz_point origin, fz_rect cell, int ownText,
                bool upright, bool advances);

 private:
  struct CKey {
    std::string font;
    int gid = 0;
    int64_t x = 0, y = 0;
    bool operator==(const CKey& o) const { return gid == o.gid && x == o.x && y == o.y && font == o.font; }
  };
  struct CKeyHash {
    size_t operator()(const CKey& k) const;
  };
  static CKey KeyOf(fz_context* ctx, fz_font* font, int gid, fz_point origin);

  std::vector<CRun> m_vecRuns;
  std::unordered_map<CKey, CGlyph, CKeyHash> m_mapGlyphs;
};

// Finds the /ActualText sequences of the page's content run under ctm (as fz_run_page runs it),
// with rec's fonts for the glyph cells, bounded by cc's budget when it has one. Fills out (emptied
// first); false when MuPDF gave up part way or memory ran out (out keeps what was found).
bool CollectActualText(fz_context* ctx, fz_page* page, fz_matrix ctm, CCaptureContext& cc, const CPageRecording& rec,
                       CActualText& out);

}  // namespace nsPDFCapture
