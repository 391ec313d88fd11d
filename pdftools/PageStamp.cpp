/*
 * Stamps page numbers and watermarks onto the pages of an open PDF, and builds the one-page PDF
 * that serves as a watermark. Positions are worked out on the page as it is displayed, and a
 * matrix carries them back to the page's own coordinates. StampPages prepares the font and the
 * watermark form once, then handles the pages in order: box and rotation, placement, resource
 * names, content stream. Resources come before content because the content has to use the names
 * chosen there. MuPDF calls that can throw sit in small helpers that catch the error and return
 * null or false, so its longjmp does not skip the destructors of the callers' C++ objects.
 */
#include "pdftools/PageStamp.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "Common/TextHelper.h"
#include "fonts/TextMeasure.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "reader/MuLimits.h"

// ---- Geometry ------------------------------------------------------------------------------------

namespace {

// m' = step x m: the step acts on a point before m does ("each later step acts in the coordinates
// left by the earlier ones").
CStampMatrix PreConcat(const CStampMatrix& m, const CStampMatrix& step) {
  // Points are row vectors, so the product is step times m. With m = Translate(10, 0) and step =
  // Rotate(90), the point (1, 0) first turns to (0, 1) and then moves to (10, 1). Swapping the
  // operands would turn the translation as well.
  CStampMatrix r;
  r.a = step.a * m.a + step.b * m.c;
  r.b = step.a * m.b + step.b * m.d;
  r.c = step.c * m.a + step.d * m.c;
  r.d = step.c * m.b + step.d * m.d;
  r.e = step.e * m.a + step.f * m.c + m.e;
  r.f = step.e * m.b + step.f * m.d + m.f;
  return r;
}
CStampMatrix Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
// Turns counter-clockwise with y pointing up, for any whole number of degrees; -45 is taken as
// 315. Cosine and sine of a quarter turn in radians would leave tiny non-zero terms in the matrix.
CStampMatrix Rotate(int degrees) {
  // Exact values for the quarter turns.
  const int r = ((degrees % 360) + 360) % 360;
  double s, c;
  switch (r) {
    case 0: c = 1; s = 0; break;
    case 90: c = 0; s = 1; break;
    case 180: c = -1; s = 0; break;
    case 270: c = 0; s = -1; break;
    default: {
      const double rad = r * M_PI / 180.0;
      c = std::cos(rad);
      s = std::sin(rad);
    }
  }
  return {c, s, -s, c, 0, 0};
}

// In C++ the remainder keeps the sign of the dividend, hence the second step: -90 gives -90, then
// 270. 450 gives 90. The result lies in 0 to 359.
int NormaliseQuarter(int degrees) { return ((degrees % 360) + 360) % 360; }

}  // namespace

// Builds the matrix from displayed coordinates, with the origin at the lower left of the page as
// seen, to the page's own. The corners may come in any order. For a 612 x 792 page with rotation
// 90 the displayed size is 792 x 612 and a displayed point (x, y) lands on (612 - y, x), so the
// displayed origin is the page's lower right corner. A rotation that is no quarter turn is kept in
// m_nRotation but mapped as if upright.
CDisplayedPage DisplayedPage(double x0, double y0, double x1, double y1, int rotation) {
  CDisplayedPage out;
  const double w = std::fabs(x1 - x0), h = std::fabs(y1 - y0);
  const double ox = std::min(x0, x1), oy = std::min(y0, y1);
  out.m_nRotation = NormaliseQuarter(rotation);
  const bool sideways = out.m_nRotation == 90 || out.m_nRotation == 270;
  out.m_fWidth = sideways ? h : w;
  out.m_fHeight = sideways ? w : h;
  // Moves to the lower left corner of the box first, since a crop box need not start at 0, 0. The
  // turns below then work as if it did.
  CStampMatrix m = Translate(ox, oy);
  switch (out.m_nRotation) {
    case 90:
      m = PreConcat(m, Rotate(90));
      m = PreConcat(m, Translate(0, -w));
      break;
    case 180:
      m = PreConcat(m, Rotate(180));
      m = PreConcat(m, Translate(-w, -h));
      break;
    case 270:
      m = PreConcat(m, Rotate(270));
      m = PreConcat(m, Translate(-h, 0));
      break;
    default:
      break;
  }
  out.m_toPage = m;
  return out;
}

// Finds the lower left corner of a text box of tw x th: 0 to 2 are bottom centre, left and right,
// 3 to 5 the same along the top. Computed coordinates are cut to whole points: on a page 612 wide,
// text 11.12 wide is centred at 300.44, which becomes 300. For another p it returns false and
// leaves x and y as they were.
bool PageNumberBox(int p, double pw, double ph, double tw, double th, int xm, int ym, double& x, double& y) {
  auto trunc = [](double v) { return static_cast<double>(static_cast<int>(v)); };
  switch (p) {
    case 0: x = trunc((pw - tw) / 2); y = ym; return true;
    case 1: x = xm; y = ym; return true;
    case 2: x = trunc(pw - tw - xm); y = ym; return true;
    case 3: x = trunc((pw - tw) / 2); y = trunc(ph - th - ym); return true;
    case 4: x = xm; y = trunc(ph - th - ym); return true;
    case 5: x = trunc(pw - tw - xm); y = trunc(ph - th - ym); return true;
    default: return false;
  }
}

// Places a stamp of fw x fh, turned by u, in one of nine cells counted row by row from the top
// left. On a 612 x 792 page an upright 200 x 100 stamp in cell 4 gets the offset (206, 346). A p
// outside 0 to 8 adds no offset, and an angle other than 0, 90, 180 or 270 gives the default
// matrix.
CStampMatrix WatermarkPlacement(int u, int p, double PW, double PH, double fw, double fh) {
  CStampMatrix m;
  double ox = 0, oy = 0;
  bool cell = p >= 0 && p <= 8;
  // Cell 5 is row 1, column 2: the middle of the right edge. For a p outside the grid these values
  // go unused, because the lookups depend on cell.
  const int row = p / 3, col = p % 3;
  switch (u) {
    case 0: {
      const double xs[] = {0, (PW - fw) / 2, PW - fw};
      // Row 0 is the top of the page, which is the largest y because y points up.
      const double ys[] = {PH - fh, (PH - fh) / 2, 0};
      if (cell) ox = xs[col], oy = ys[row];
      break;
    }
    case 90:
    case 270:
    case 180:
      break;
    default:
      return m;  // no step at all
  }
  // Turns about the centre of the page. The last step uses the page size with its sides swapped,
  // so that the turned axes start at a page corner: for 90 that is the lower right one, with x
  // running up and y running left; for 270 the upper left one, with x running down and y running
  // right.
  if (u == 90 || u == 270) {
    m = PreConcat(m, Translate(PW / 2, PH / 2));
    m = PreConcat(m, Rotate(u));
    m = PreConcat(m, Translate(-PH / 2, -PW / 2));
  } else if (u == 180) {
    m = PreConcat(m, Translate(PW / 2, PH / 2));
    m = PreConcat(m, Rotate(180));
    m = PreConcat(m, Translate(-PW / 2, -PH / 2));
  }
  if (cell && u != 0) {
    // The offsets of the grid table for the turned stamp, in the turned coordinates.
    const double o90[9][2] = {{PH - fw, PW - fh}, {PH - fw, (PW - fh) / 2}, {PH - fw, 0},
                              {(PH - fw) / 2, PW - fh}, {(PH - fw) / 2, (PW - fh) / 2}, {(PH - fw) / 2, 0},
                              {0, PW - fh}, {0, (PW - fh) / 2}, {0, 0}};
    // After a half turn the origin is the upper right corner and the axes run left and down. The
    // top left cell therefore needs the full x offset PW - fw and no y offset.
    const double o180[9][2] = {{PW - fw, 0}, {(PW - fw) / 2, 0}, {0, 0},
                               {PW - fw, (PH - fh) / 2}, {(PW - fw) / 2, (PH - fh) / 2}, {0, (PH - fh) / 2},
                               {PW - fw, PH - fh}, {(PW - fw) / 2, PH - fh}, {0, PH - fh}};
    const double o270[9][2] = {{0, 0}, {0, (PW - fh) / 2}, {0, PW - fh},
                               {(PH - fw) / 2, 0}, {(PH - fw) / 2, (PW - fh) / 2}, {(PH - fw) / 2, PW - fh},
                               {PH - fw, 0}, {PH - fw, (PW - fh) / 2}, {PH - fw, PW - fh}};
    // Tables are indexed by cell. For u = 90, cell 0 and a 200 x 100 stamp on a 612 x 792 page,
    // the offset is (592, 512): the stamp covers x 0 to 100 and y 592 to 792 of the displayed
    // page, its top left corner.
    const double (*table)[2] = u == 90 ? o90 : u == 180 ? o180 : o270;
    ox = table[p][0];
    oy = table[p][1];
  }
  if (cell) m = PreConcat(m, Translate(ox, oy));
  return m;
}

// Side of the square that just holds a w x h block turned by 45 degrees, (w + h) / sqrt(2). A 300
// x 100 block gives 212.13 + 70.71 = 282.84. The page size in CreateWatermarkData and the centre
// in RotatedWatermarkMatrix both come from here and must agree.
double RotatedWatermarkSide(double w, double h) {
  const float dw = std::sqrt(static_cast<float>(w * w * 0.5));
  const float dh = std::sqrt(static_cast<float>(h * h * 0.5));
  return static_cast<double>(dw + dh);
}

CStampMatrix RotatedWatermarkMatrix(int degrees, double w, double h) {
  const double s = RotatedWatermarkSide(w, h);
  CStampMatrix m = Translate(s / 2, s / 2);
  m = PreConcat(m, Rotate(degrees));
  return PreConcat(m, Translate(-w / 2, -h / 2));
}

// ---- Fonts -----------------------------------------------------------------------------------------

void SplitFaceName(const std::string& face, std::string& family, bool& bold, bool& italic) {
  // Takes style words off the end of the name, in any order, and joins the rest with single
  // spaces. "Times New Roman Bold Italic" gives the family "Times New Roman" with both flags set.
  bold = italic = false;
  std::istringstream in(face);
  std::string word;
  std::vector<std::string> words;
  while (in >> word) words.push_back(word);
  // Stops at the first word from the end that is no style, so "Arial Bold MT" stays whole and sets
  // no flag.
  while (!words.empty()) {
    const std::string& last = words.back();
    if (last == "Bold") bold = true;
    else if (last == "Italic" || last == "Oblique") italic = true;
    else break;
    words.pop_back();
  }
  family.clear();
  for (size_t i = 0; i < words.size(); ++i) family += (i ? " " : "") + words[i];
  // Reached for an empty name and for one made of style words alone; the flags found are kept.
  if (family.empty()) family = "Helvetica";
}

namespace {

std::wstring Wide(const std::string& utf8) {
  std::wstring out;
  Utf8ToWString(utf8, out);
  return out;
}

// MuPDF's built-in face for a family (base-14 names), used when no installed font matches.
const char* Base14Name(const std::string& family, bool bold, bool italic) {
  // A case-sensitive search inside the name, so "Times New Roman" picks a Times face. A family
  // matching neither word falls to Helvetica, so there is always a name to load.
  const bool times = family.find("Times") != std::string::npos;
  const bool courier = family.find("Courier") != std::string::npos;
  if (times) return bold ? (italic ? "Times-BoldItalic" : "Times-Bold") : (italic ? "Times-Italic" : "Times-Roman");
  if (courier)
    return bold ? (italic ? "Courier-BoldOblique" : "Courier-Bold") : (italic ? "Courier-Oblique" : "Courier");
  return bold ? (italic ? "Helvetica-BoldOblique" : "Helvetica-Bold") : (italic ? "Helvetica-Oblique" : "Helvetica");
}

// The installed font file for a face name ("" when fontconfig has none).
std::string FontFileFor(const std::string& face, std::string& base14) {
  std::string family;
  bool bold = false, italic = false;
  SplitFaceName(face, family, bold, italic);
  // Set whether or not a file is found, because LoadFontFile also needs it when the file exists
  // but cannot be loaded.
  base14 = Base14Name(family, bold, italic);
  const CResolvedFont resolved = ResolveFontName(Wide(family), bold, italic);
  return resolved.m_strFile;
}

// Tries the file, then the built-in face, and returns null when both fail. The caller owns the
// reference returned. The pointer is volatile because it is changed inside fz_try and read after a
// possible longjmp.
fz_font* LoadFontFile(fz_context* ctx, const char* file, const char* base14) {
  fz_font* volatile font = nullptr;
  if (file && *file) {
    fz_try(ctx) font = fz_new_font_from_file(ctx, nullptr, file, 0, 0);
    fz_catch(ctx) font = nullptr;
  }
  if (!font) {
    fz_try(ctx) font = fz_new_base14_font(ctx, base14);
    fz_catch(ctx) font = nullptr;
  }
  return font;
}

fz_font* LoadFace(fz_context* ctx, const std::string& face) {
  std::string base14;
  const std::string file = FontFileFor(face, base14);
  return LoadFontFile(ctx, file.c_str(), base14.c_str());
}

// A run of glyphs of one font.
struct CGlyphRun {
  fz_font* m_pFont = nullptr;  // borrowed from the font list
  // Glyph ids of m_pFont, not character codes; they mean nothing with another font.
  std::vector<int> m_vecGids;
  double m_fWidth = 0;  // in text space units of size 1
};

// Glyph ids for one line of text, with fallback fonts for characters the face lacks.
bool EncodeLine(fz_context* ctx, fz_font* font, const std::u32string& text, std::vector<fz_font*>& fonts,
                std::vector<CGlyphRun>& runs) {
  // Appends to runs and starts a new one where the font changes: two letters the face has, one it
  // lacks and one more it has give three runs if a fallback supplies the third letter. fonts gains
  // one reference for each font not yet in it, which the caller must drop even when this returns
  // false. On failure the runs hold the characters encoded before it.
  volatile bool ok = true;
  for (char32_t ch : text) {
    fz_font* used = font;
    int gid = 0;
    fz_try(ctx) {
      fz_font* out = nullptr;
      gid = fz_encode_character_with_fallback(ctx, font, static_cast<int>(ch), 0, 0, &out);
      if (out) used = out;
    }
    fz_catch(ctx) ok = false;
    if (!ok) return false;
    bool known = false;
    for (fz_font* f : fonts) known = known || f == used;
    // Callers may pass a list that already holds fonts. New ones go at the end, so an index into
    // the list stays valid from line to line.
    if (!known) fonts.push_back(fz_keep_font(ctx, used));
    if (runs.empty() || runs.back().m_pFont != used) runs.push_back(CGlyphRun{used, {}, 0});
    runs.back().m_vecGids.push_back(gid);
    float adv = 0;
    fz_try(ctx) adv = fz_advance_glyph(ctx, used, gid, 0);
    // A glyph whose advance cannot be read counts as zero width and is still drawn.
    fz_catch(ctx) adv = 0;
    runs.back().m_fWidth += adv;
  }
  return true;
}

// Height above the baseline at size 1, with 0.8 standing in when the font cannot tell.
float Ascender(fz_context* ctx, fz_font* font) {
  volatile float a = 0.8f;
  fz_try(ctx) a = fz_font_ascender(ctx, font);
  fz_catch(ctx) a = 0.8f;
  return a;
}
// Negative, as it lies below the baseline. Ascender minus descender is thus the line height: 0.8 -
// (-0.2) = 1.0 with the fallback values.
float Descender(fz_context* ctx, fz_font* font) {
  volatile float d = -0.2f;
  fz_try(ctx) d = fz_font_descender(ctx, font);
  fz_catch(ctx) d = -0.2f;
  return d;
}

// Adds the font to the document as a Type 0 font with a ToUnicode map; null on failure.
pdf_obj* AddFont(fz_context* ctx, pdf_document* doc, fz_font* font) {
  // Text shown with this font names its glyphs by two-byte ids, which is what HexGids writes. The
  // caller drops the reference.
  pdf_obj* volatile obj = nullptr;
  fz_try(ctx) obj = pdf_add_cid_font(ctx, doc, font);
  fz_catch(ctx) obj = nullptr;
  return obj;
}

// Formats a number for a content stream, where exponents are not allowed and the decimal sign must
// be a point. 12.5 is printed as 12.5000 and cut to 12.5. Remainders below 1e-9 left by the matrix
// arithmetic become a plain 0.
std::string Num(double v) {
  char buf[64];
  if (std::fabs(v) < 1e-9) v = 0;
  std::snprintf(buf, sizeof(buf), "%.4f", v);
  // Locale-independent: snprintf follows LC_NUMERIC, so make sure of the point.
  for (char* p = buf; *p; ++p)
    if (*p == ',') *p = '.';
  std::string s = buf;
  // Ends once the point is removed, so 100.0000 becomes 100 and keeps its own zeros.
  while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
    const bool dot = s.back() == '.';
    s.pop_back();
    if (dot) break;
  }
  return s;
}

// The cm operator combines in the same order as PreConcat: a matrix written later acts on a point
// before the ones written earlier.
std::string MatrixOp(const CStampMatrix& m) {
  return Num(m.a) + " " + Num(m.b) + " " + Num(m.c) + " " + Num(m.d) + " " + Num(m.e) + " " + Num(m.f) + " cm\n";
}

// Writes four hex digits per glyph, high byte first: ids 36 and 1029 become <00240405>. The mask
// holds each code to the two bytes the font expects.
std::string HexGids(const std::vector<int>& gids) {
  static const char* hex = "0123456789ABCDEF";
  std::string s = "<";
  for (int g : gids) {
    const unsigned v = static_cast<unsigned>(g) & 0xFFFF;
    s += hex[(v >> 12) & 15];
    s += hex[(v >> 8) & 15];
    s += hex[(v >> 4) & 15];
    s += hex[v & 15];
  }
  return s + ">";
}

// ---- Page resources and contents ---------------------------------------------------------------

struct CStampResource {
  const char* m_category;  // "Font", "XObject", "ExtGState"
  const char* m_prefix;
  // Borrowed. The page's dictionary takes its own reference, and StampPages releases the original
  // after the loop.
  pdf_obj* m_obj;
  // Filled in by AddPageResources. It can differ from page to page, so the content must be written
  // from this and not from the prefix.
  char m_name[40];
};

// Copies the page's resources (and the touched categories) into its own dictionaries and adds the
// entries under names not used yet.
bool AddPageResources(fz_context* ctx, pdf_document* doc, int index, CStampResource* res, int count) {
  // Works on copies because a resource dictionary may be shared with other pages or inherited from
  // the page tree; a change in place would show up there too. The copies are shallow, so the fonts
  // and images themselves stay shared.
  volatile bool ok = false;
  fz_try(ctx) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    pdf_obj* old = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Resources));
    pdf_obj* fresh = pdf_is_dict(ctx, old) ? pdf_copy_dict(ctx, old) : pdf_new_dict(ctx, doc, 4);
    // The old dictionary has to be copied before this, since replacing the entry may release it.
    // The page now owns fresh, which is used below as a borrowed pointer.
    pdf_dict_put_drop(ctx, page, PDF_NAME(Resources), fresh);
    for (int i = 0; i < count; ++i) {
      pdf_obj* key = pdf_new_name(ctx, res[i].m_category);
      pdf_obj* sub = pdf_dict_get(ctx, fresh, key);
      pdf_obj* freshSub = pdf_is_dict(ctx, sub) ? pdf_copy_dict(ctx, sub) : pdf_new_dict(ctx, doc, 2);
      pdf_dict_put_drop(ctx, fresh, key, freshSub);
      pdf_drop_obj(ctx, key);
      // Counts up to the first free name. A page that already has BriskF0, for example from an
      // earlier stamping, gets BriskF1, and its old text keeps its font.
      for (int n = 0;; ++n) {
        fz_snprintf(res[i].m_name, sizeof(res[i].m_name), "%s%d", res[i].m_prefix, n);
        if (!pdf_dict_gets(ctx, freshSub, res[i].m_name)) break;
      }
      pdf_dict_puts(ctx, freshSub, res[i].m_name, res[i].m_obj);
    }
    ok = true;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// Adds the stamp stream to the page's contents: after the wrapped own content (above) or before it.
// The page's old /Contents (a reference or a direct array held by the page alone) is released when
// the new array takes its place, so it is kept until its streams have been copied over.
bool AddPageContent(fz_context* ctx, pdf_document* doc, int index, const char* stamp, size_t len, bool above) {
  fz_buffer* volatile buf = nullptr;
  pdf_obj* volatile old = nullptr;
  volatile bool ok = false;
  fz_try(ctx) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    old = pdf_keep_obj(ctx, pdf_dict_get(ctx, page, PDF_NAME(Contents)));
    pdf_obj* contents = pdf_new_array(ctx, doc, 4);
    pdf_dict_put_drop(ctx, page, PDF_NAME(Contents), contents);
    buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(stamp), len);
    // The stamp becomes a stream object of its own. The page's existing streams are never
    // rewritten.
    pdf_obj* stampObj = pdf_add_stream(ctx, doc, buf, nullptr, 0);
    if (!above) pdf_array_push_drop(ctx, contents, stampObj);
    if (above) {
      // The page's own content may leave a changed matrix, clip or colour behind. Enclosing it in
      // q and Q restores the initial state, without which a stamp on top could be shifted, scaled
      // or clipped. A stamp below needs no such pair, as it brings its own q and Q and runs first.
      fz_buffer* q = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("q\n"), 2);
      fz_try(ctx) pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, q, nullptr, 0));
      fz_always(ctx) fz_drop_buffer(ctx, q);
      fz_catch(ctx) fz_rethrow(ctx);
    }
    // Contents may be one stream or an array of them. The array's entries are moved over one by
    // one, as an array within the array would not be valid. A page without contents gets the stamp
    // alone.
    if (pdf_is_array(ctx, old)) {
      const int n = pdf_array_len(ctx, old);
      for (int i = 0; i < n; ++i) pdf_array_push(ctx, contents, pdf_array_get(ctx, old, i));
    } else if (old) {
      pdf_array_push(ctx, contents, old);
    }
    if (above) {
      // The leading newline keeps Q apart from the last token of the stream before it.
      fz_buffer* q = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>("\nQ\n"), 3);
      fz_try(ctx) pdf_array_push_drop(ctx, contents, pdf_add_stream(ctx, doc, q, nullptr, 0));
      fz_always(ctx) fz_drop_buffer(ctx, q);
      fz_catch(ctx) fz_rethrow(ctx);
      pdf_array_push_drop(ctx, contents, stampObj);
    }
    ok = true;
  }
  fz_always(ctx) {
    fz_drop_buffer(ctx, buf);
    pdf_drop_obj(ctx, old);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// The visible box (crop box, else media box) and the rotation of a page.
bool PageBox(fz_context* ctx, pdf_document* doc, int index, float box[4], int* rotation) {
  // Reads inherited values too, as these entries may sit on a page tree node. box and rotation are
  // to be used only when this returns true.
  volatile bool ok = false;
  fz_try(ctx) {
    pdf_obj* page = pdf_lookup_page_obj(ctx, doc, index);
    fz_rect media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
    // A missing or empty media box is replaced by 612 x 792 points, US Letter.
    if (fz_is_empty_rect(media)) media = fz_make_rect(0, 0, 612, 792);
    pdf_obj* cropObj = pdf_dict_get_inheritable(ctx, page, PDF_NAME(CropBox));
    // The crop box counts only where it overlaps the media box: -10 -10 300 400 on a 0 0 612 792
    // page gives 0 0 300 400. If nothing overlaps, the whole media box is used.
    fz_rect crop = cropObj ? fz_intersect_rect(pdf_to_rect(ctx, cropObj), media) : media;
    if (fz_is_empty_rect(crop)) crop = media;
    box[0] = crop.x0, box[1] = crop.y0, box[2] = crop.x1, box[3] = crop.y1;
    *rotation = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
    ok = true;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

// The watermark's page 0 as a form XObject of `doc`.
pdf_obj* ImportWatermark(fz_context* ctx, pdf_document* doc, const unsigned char* data, size_t len, float w, float h) {
  // Opens the bytes as a second document, joins the page's content streams into one, copies its
  // resources into doc and wraps both as a form. data has to stay valid during the call, as the
  // memory stream reads from it directly. Returns null on failure; otherwise the caller owns the
  // form.
  fz_stream* volatile stm = nullptr;
  pdf_document* volatile wdoc = nullptr;
  pdf_graft_map* volatile map = nullptr;
  fz_buffer* volatile content = nullptr;
  pdf_obj* volatile res = nullptr;
  pdf_obj* volatile xobj = nullptr;
  fz_try(ctx) {
    stm = fz_open_memory(ctx, data, len);
    wdoc = pdf_open_document_with_stream(ctx, stm);
    pdf_obj* page = pdf_lookup_page_obj(ctx, wdoc, 0);
    pdf_obj* contents = pdf_dict_get(ctx, page, PDF_NAME(Contents));
    content = fz_new_buffer(ctx, 256);
    if (pdf_is_array(ctx, contents)) {
      for (int i = 0; i < pdf_array_len(ctx, contents); ++i) {
        fz_buffer* part = pdf_load_stream(ctx, pdf_array_get(ctx, contents, i));
        fz_try(ctx) {
          fz_append_buffer(ctx, content, part);
          // Keeps the last token of one stream from running into the first of the next.
          fz_append_byte(ctx, content, '\n');
        }
        fz_always(ctx) fz_drop_buffer(ctx, part);
        fz_catch(ctx) fz_rethrow(ctx);
      }
    } else if (contents) {
      fz_buffer* part = pdf_load_stream(ctx, contents);
      fz_try(ctx) fz_append_buffer(ctx, content, part);
      fz_always(ctx) fz_drop_buffer(ctx, part);
      fz_catch(ctx) fz_rethrow(ctx);
    }
    map = pdf_new_graft_map(ctx, doc);
    // Objects cannot be shared between two documents, so the resources and what they refer to are
    // copied across. The map remembers what it has copied, so an object used twice is copied once.
    res = pdf_graft_mapped_object(ctx, map, pdf_dict_get(ctx, page, PDF_NAME(Resources)));
    // The box clips the drawing to w x h, which should therefore be the size of the watermark's
    // page.
    xobj = pdf_new_xobject(ctx, doc, fz_make_rect(0, 0, w, h), fz_identity, res, content);
  }
  fz_always(ctx) {
    pdf_drop_obj(ctx, res);
    fz_drop_buffer(ctx, content);
    pdf_drop_graft_map(ctx, map);
    pdf_drop_document(ctx, wdoc);
    fz_drop_stream(ctx, stm);
  }
  fz_catch(ctx) xobj = nullptr;
  return xobj;
}

pdf_obj* AddOpacityState(fz_context* ctx, pdf_document* doc, float alpha) {
  pdf_obj* volatile gs = nullptr;
  fz_try(ctx) {
    // Made as an indirect object, so that many pages can refer to a single state. ca applies to
    // fills and images, CA to strokes.
    gs = pdf_add_new_dict(ctx, doc, 3);
    pdf_dict_put(ctx, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
    pdf_dict_put_real(ctx, gs, PDF_NAME(ca), alpha);
    pdf_dict_put_real(ctx, gs, PDF_NAME(CA), alpha);
  }
  fz_catch(ctx) gs = nullptr;
  return gs;
}

void DropObj(fz_context* ctx, pdf_obj* obj) {
  if (obj) pdf_drop_obj(ctx, obj);
}

}  // namespace

const std::string& PageStampDelegate::watermarkPdf() const {
  // Static because the function returns a reference. An empty string tells StampPages that there
  // is no watermark document.
  static const std::string none;
  return none;
}

// ---- Stamping --------------------------------------------------------------------------------------

bool BriskPDFDocument::StampPages(const std::vector<BriskPDFPage>& pages, const PageStampDelegate& delegate) {
  // Entry i of pages describes page i of the document. Type 1 gets a page number, type 2 the
  // watermark with the delegate's transparency, type 3 the watermark at full strength; other types
  // are left alone. Pages are changed one after the other, so those before a failure or
  // cancellation keep their stamps.
  fz_context* ctx = m_doc.Context();
  pdf_document* doc = m_doc.Document();
  if (!ctx || !doc) return false;
  // The shorter of the two lists decides; pages or entries beyond it are ignored.
  const int count = std::min<int>(m_doc.PageCount(), static_cast<int>(pages.size()));
  // Found out in advance so that the font and the watermark enter the document once, and just when
  // some page needs them.
  bool needNumbers = false, needWatermark = false;
  for (int i = 0; i < count; ++i) {
    needNumbers = needNumbers || (pages[i].pageType == 1 && pages[i].needDraw);
    needWatermark = needWatermark || pages[i].pageType == 2 || pages[i].pageType == 3;
  }

  fz_font* font = nullptr;
  pdf_obj* fontObj = nullptr;
  float ascender = 0.8f, descender = -0.2f;
  pdf_obj* xobj = nullptr;
  pdf_obj* gs = nullptr;
  bool ok = true;
  if (needNumbers) {
    font = LoadFace(ctx, delegate.fontName());
    fontObj = font ? AddFont(ctx, doc, font) : nullptr;
    if (!fontObj) {
      m_doc.SetError("the page-number font cannot be used");
      ok = false;
    } else {
      ascender = Ascender(ctx, font);
      descender = Descender(ctx, font);
    }
  }
  const std::string& wm = delegate.watermarkPdf();
  if (ok && needWatermark && !wm.empty()) {
    xobj = ImportWatermark(ctx, doc, reinterpret_cast<const unsigned char*>(wm.data()), wm.size(),
                           static_cast<float>(delegate.frameWidth()), static_cast<float>(delegate.frameHeight()));
    if (!xobj) {
      m_doc.SetError("the watermark cannot be added");
      ok = false;
    }
  }
  for (int i = 0; ok && i < count; ++i) {
    if (delegate.stampCancelled()) {
      m_doc.SetError("cancelled");
      ok = false;
      break;
    }
    const BriskPDFPage& p = pages[i];
    float box[4];
    int rotation = 0;
    if (!PageBox(ctx, doc, i, box, &rotation)) {
      m_doc.SetError("a page cannot be read");
      ok = false;
      break;
    }
    const CDisplayedPage shown = DisplayedPage(box[0], box[1], box[2], box[3], rotation);
    // Sets up displayed coordinates, so the stamp reads upright on a rotated page. Both branches
    // below close this q with their own Q.
    std::string content = "q\n" + MatrixOp(shown.m_toPage);
    if (p.pageType == 1) {
      if (!p.needDraw) continue;
      const float size = delegate.fontSize();
      const std::string number = std::to_string(static_cast<int>(p.addedPageNum));
      std::vector<fz_font*> fonts{fz_keep_font(ctx, font)};
      std::vector<CGlyphRun> runs;
      std::u32string text(number.begin(), number.end());
      EncodeLine(ctx, font, text, fonts, runs);
      // Ends the borrowed font pointers in runs; after this only their glyph ids and widths are
      // read.
      for (fz_font* f : fonts) fz_drop_font(ctx, f);
      std::vector<int> gids;
      double width = 0;
      for (const CGlyphRun& r : runs) {
        gids.insert(gids.end(), r.m_vecGids.begin(), r.m_vecGids.end());
        width += r.m_fWidth;
      }
      // Advances are for size 1 and are scaled here to points.
      const double tw = width * size;
      const double th = (ascender - descender) * size;
      double x = 0, y = 0;
      // An unknown position leaves the page untouched, as nothing has been added to it so far.
      if (!PageNumberBox(delegate.position(), shown.m_fWidth, shown.m_fHeight, tw, th, delegate.xMargin(),
                         delegate.yMargin(), x, y))
        continue;
      CStampResource res[] = {{"Font", "BriskF", fontObj, {0}}};
      if (!AddPageResources(ctx, doc, i, res, 1)) {
        ok = false;
        break;
      }
      // Td needs the baseline, while y is the bottom of the box. At size 12 with ascender 0.8 and
      // descender -0.2, th is 12, and y = 20 puts the baseline at 20 + 12 - 9.6 = 22.4, which
      // leaves 2.4 points for descenders.
      content += "BT /" + std::string(res[0].m_name) + " " + Num(size) + " Tf 0 0 0 rg " + Num(x) + " " +
                 Num(y + th - ascender * size) + " Td " + HexGids(gids) + " Tj ET\nQ\n";
      if (!AddPageContent(ctx, doc, i, content.data(), content.size(), true)) ok = false;
    } else if (p.pageType == 2 || p.pageType == 3) {
      if (!xobj) continue;  // no watermark document: the page keeps its own content only
      const CStampMatrix place = WatermarkPlacement(delegate.rotation(), delegate.position(), shown.m_fWidth,
                                                    shown.m_fHeight, delegate.frameWidth(), delegate.frameHeight());
      content += MatrixOp(place);
      // The form has to stay first and the graphics state second, because the content below picks
      // the names by index.
      std::vector<CStampResource> res{{"XObject", "BriskWM", xobj, {0}}};
      const float alpha = p.pageType == 2 ? delegate.transparency() : 1.0f;
      if (alpha < 1.0f) {
        // Created for the first page that needs it and used again for the later ones, as the
        // transparency comes from the delegate and not from the page.
        if (!gs) gs = AddOpacityState(ctx, doc, alpha);
        if (gs) res.push_back({"ExtGState", "BriskGS", gs, {0}});
      }
      if (!AddPageResources(ctx, doc, i, res.data(), static_cast<int>(res.size()))) {
        ok = false;
        break;
      }
      // Has to come before Do, since a graphics state affects only what is painted after it.
      if (res.size() > 1) content += "/" + std::string(res[1].m_name) + " gs\n";
      content += "/" + std::string(res[0].m_name) + " Do\nQ\n";
      if (!AddPageContent(ctx, doc, i, content.data(), content.size(), delegate.aboveContent())) ok = false;
    }
    if (!ok) m_doc.SetError("a stamp cannot be added to a page");
  }
  DropObj(ctx, fontObj);
  DropObj(ctx, xobj);
  DropObj(ctx, gs);
  if (font) fz_drop_font(ctx, font);
  return ok;
}

// ---- The watermark document ------------------------------------------------------------------------

namespace {

// Writes a one-page PDF of size w x h with the content and resources built by `fill` into out.
bool SaveOnePage(fz_context* ctx, pdf_document* doc, float w, float h, pdf_obj* resources, const std::string& content,
                 std::string& out) {
  // On success out holds the complete file; on failure the caller should not use it. resources
  // must belong to doc.
  fz_buffer* volatile buf = nullptr;
  fz_buffer* volatile pdfbuf = nullptr;
  fz_output* volatile output = nullptr;
  volatile bool ok = false;
  fz_try(ctx) {
    buf = fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
    pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, w, h), 0, resources, buf);
    // pdf_add_page only creates the page object; this links it into the page tree, where -1 means
    // at the end.
    pdf_insert_page(ctx, doc, -1, page);
    pdf_drop_obj(ctx, page);
    pdfbuf = fz_new_buffer(ctx, 4096);
    output = fz_new_output_with_buffer(ctx, pdfbuf);
    pdf_write_options opts = pdf_default_write_options;
    opts.do_compress = 1;
    opts.do_garbage = 1;
    pdf_write_document(ctx, doc, output, &opts);
    // Flushes what the output still holds, so that the buffer has the whole file before its bytes
    // are copied.
    fz_close_output(ctx, output);
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, pdfbuf, &data);
    out.assign(reinterpret_cast<const char*>(data), len);
    ok = true;
  }
  fz_always(ctx) {
    fz_drop_output(ctx, output);
    fz_drop_buffer(ctx, pdfbuf);
    fz_drop_buffer(ctx, buf);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

pdf_obj* NewDict(fz_context* ctx, pdf_document* doc) {
  pdf_obj* volatile d = nullptr;
  fz_try(ctx) d = pdf_new_dict(ctx, doc, 4);
  fz_catch(ctx) d = nullptr;
  return d;
}

// Adds an entry such as Font / F0 and creates the category's dictionary the first time it is
// needed. The dictionary takes its own reference to value, so callers drop theirs afterwards.
bool PutInCategory(fz_context* ctx, pdf_obj* res, const char* category, const char* name, pdf_obj* value) {
  volatile bool ok = false;
  fz_try(ctx) {
    pdf_obj* sub = pdf_dict_gets(ctx, res, category);
    if (!sub) {
      sub = pdf_new_dict(ctx, pdf_get_bound_document(ctx, res), 2);
      pdf_dict_puts_drop(ctx, res, category, sub);
    }
    pdf_dict_puts(ctx, sub, name, value);
    ok = true;
  }
  fz_catch(ctx) ok = false;
  return ok;
}

pdf_document* NewDocument(fz_context* ctx) {
  pdf_document* volatile doc = nullptr;
  fz_try(ctx) doc = pdf_create_document(ctx);
  fz_catch(ctx) doc = nullptr;
  return doc;
}

// Whether a PNG or JPEG file states its resolution (a pHYs chunk; JFIF density units or Exif).
// MuPDF reads undeclared files as 96 dpi; such files count as 72 here (a point per pixel).
bool DeclaresResolution(const char* path) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  // Looks at the first 64 KB only; a marker further into the file counts as not declared.
  std::string head(65536, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), f));
  std::fclose(f);
  if (head.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return head.find("pHYs") != std::string::npos;
  // The length is passed so that the zero byte is part of the search. The units byte follows the
  // five identifier bytes and two version bytes, at offset 7; units 0 means the densities give
  // just an aspect ratio and no resolution.
  const size_t jfif = head.find(std::string("JFIF\0", 5));
  if (jfif != std::string::npos && jfif + 7 < head.size()) return head[jfif + 7] != 0;
  return head.find(std::string("Exif\0", 5)) != std::string::npos;
}

// The image and its size in points (pixels at the file's resolution).
pdf_obj* LoadImage(fz_context* ctx, pdf_document* doc, const char* path, float* w, float* h) {
  const bool declared = DeclaresResolution(path);
  fz_image* volatile image = nullptr;
  pdf_obj* volatile obj = nullptr;
  fz_try(ctx) {
    image = fz_new_image_from_file(ctx, path);
    int xres = 72, yres = 72;
    fz_image_resolution(image, &xres, &yres);
    // An image 600 pixels wide becomes 144 points at a declared 300 dpi, and 600 points when the
    // file declares nothing.
    if (xres <= 0 || !declared) xres = 72;
    if (yres <= 0 || !declared) yres = 72;
    *w = image->w * 72.0f / xres;
    *h = image->h * 72.0f / yres;
    obj = pdf_add_image(ctx, doc, image);
  }
  fz_always(ctx) fz_drop_image(ctx, image);
  fz_catch(ctx) obj = nullptr;
  return obj;
}

// Splits the text into lines no wider than maxWidth (in units of size 1) at spaces, or inside a
// word that alone is wider; explicit line ends start new lines.
std::vector<std::u32string> WrapText(fz_context* ctx, fz_font* font, const std::u32string& text, double maxWidth) {
  // Adds one character at a time and breaks when the line grows too wide. With a limit of 5 and
  // characters 1 wide, "ab cdef" overflows at e: "ab" is stored, the space is dropped and the new
  // line goes on from "cde".
  std::vector<std::u32string> lines;
  auto widthOf = [&](const std::u32string& s) {
    std::vector<fz_font*> fonts;
    std::vector<CGlyphRun> runs;
    EncodeLine(ctx, font, s, fonts, runs);
    for (fz_font* f : fonts) fz_drop_font(ctx, f);
    double w = 0;
    for (const CGlyphRun& r : runs) w += r.m_fWidth;
    return w;
  };
  std::u32string line;
  // Runs one step past the end to store the last line. Empty text therefore gives one empty line,
  // and a final line end adds an empty one.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == U'\n') {
      lines.push_back(line);
      line.clear();
      continue;
    }
    std::u32string next = line + text[i];
    // A line takes at least one character whatever its width, so a glyph wider than the limit gets
    // its own line and the loop moves on.
    if (!line.empty() && widthOf(next) > maxWidth) {
      const size_t space = line.find_last_of(U' ');
      // Breaks at the last space if there is one after the first position; breaking at a leading
      // space would store an empty line. If the overflowing character is itself a space, the line
      // is stored whole and that space is dropped.
      if (text[i] != U' ' && space != std::u32string::npos && space > 0) {
        lines.push_back(line.substr(0, space));
        line = line.substr(space + 1) + text[i];
      } else {
        lines.push_back(line);
        line = text[i] == U' ' ? std::u32string() : std::u32string(1, text[i]);
      }
    } else {
      line = next;
    }
  }
  return lines;
}

}  // namespace

CWatermarkData CreateWatermarkData(const CWatermarkSource& source) {
  // Draws the text, or the image if there is no text, into a new document and returns it as bytes
  // with its size and remaining rotation. It uses a context of its own, so nothing is shared with
  // a document being stamped. An early return or a failure gives default data.
  CWatermarkData data;
  const bool text = !source.m_strText.empty();
  if (!text && source.m_strImagePath.empty()) return data;
  fz_context* ctx = nsMuLimits::NewBoundedContext(FZ_STORE_DEFAULT);
  if (!ctx) return data;
  pdf_document* doc = nullptr;
  fz_try(ctx) fz_register_document_handlers(ctx);
  fz_catch(ctx) {}
  doc = NewDocument(ctx);
  pdf_obj* resources = doc ? NewDict(ctx, doc) : nullptr;
  std::string body;
  double w = 0, h = 0;
  bool ok = resources != nullptr;
  std::vector<fz_font*> fonts;
  fz_font* face = nullptr;
  if (ok && text) {
    face = LoadFace(ctx, source.m_strFontName);
    ok = face != nullptr;
    if (ok) {
      // The face is entry 0 of the list and holds a second reference there; face and the list are
      // dropped separately at the end.
      fonts.push_back(fz_keep_font(ctx, face));
      const double size = source.m_fFontSize;
      const std::wstring wide = Wide(source.m_strText);
      std::u32string u32;
      // Takes one wchar_t as one character, which holds where wchar_t is 32 bits wide.
      for (wchar_t c : wide) u32 += static_cast<char32_t>(c);
      // Lines are limited to 1000 points. WrapText measures at size 1, so at size 50 the limit
      // passed is 20.
      const std::vector<std::u32string> lines = WrapText(ctx, face, u32, 1000.0 / size);
      const double asc = Ascender(ctx, face), desc = Descender(ctx, face);
      const double lineHeight = (asc - desc) * size;
      // Every line's runs; fonts get resource names as they come.
      std::vector<std::string> fontNames;
      std::string textOps;
      char gsName[] = "GS0";
      pdf_obj* gs = AddOpacityState(ctx, doc, source.m_fTransparency);
      ok = gs && PutInCategory(ctx, resources, "ExtGState", gsName, gs);
      DropObj(ctx, gs);
      for (size_t li = 0; ok && li < lines.size(); ++li) {
        std::vector<CGlyphRun> runs;
        EncodeLine(ctx, face, lines[li], fonts, runs);
        double lineWidth = 0;
        const double baseline = -(static_cast<double>(li) * lineHeight) - asc * size;  // from the top
        // BT resets the text matrix, so each line's Td is a position in the block and not a step
        // from the line before.
        textOps += "BT " + Num(0) + " " + Num(baseline) + " Td\n";
        for (const CGlyphRun& r : runs) {
          size_t fi = 0;
          while (fi < fonts.size() && fonts[fi] != r.m_pFont) ++fi;
          while (fontNames.size() <= fi) fontNames.push_back(std::string());
          // A font joins the document when a run first uses it, under its index in the list: F0 is
          // the chosen face, higher numbers are fallbacks.
          if (fontNames[fi].empty()) {
            fontNames[fi] = "F" + std::to_string(fi);
            pdf_obj* fobj = AddFont(ctx, doc, fonts[fi]);
            ok = fobj && PutInCategory(ctx, resources, "Font", fontNames[fi].c_str(), fobj);
            DropObj(ctx, fobj);
            if (!ok) break;
          }
          textOps += "/" + fontNames[fi] + " " + Num(size) + " Tf " + HexGids(r.m_vecGids) + " Tj\n";
          lineWidth += r.m_fWidth * size;
        }
        textOps += "ET\n";
        w = std::max(w, lineWidth);
      }
      h = lineHeight * static_cast<double>(lines.size());
      // Text without any visible width would otherwise give a page of zero width.
      if (w <= 0) w = 1;
      // The block's top is at h: the text runs down from there.
      body = "/GS0 gs " + Num(source.m_fRed) + " " + Num(source.m_fGreen) + " " + Num(source.m_fBlue) +
             " rg\n1 0 0 1 0 " + Num(h) + " cm\n" + textOps;
    }
  } else if (ok) {
    float iw = 0, ih = 0;
    pdf_obj* image = LoadImage(ctx, doc, source.m_strImagePath.c_str(), &iw, &ih);
    ok = image && iw > 0 && ih > 0 && PutInCategory(ctx, resources, "XObject", "Im0", image);
    DropObj(ctx, image);
    w = iw;
    h = ih;
    // An image is drawn into the unit square, so the matrix stretches it to its size in points.
    body = Num(w) + " 0 0 " + Num(h) + " 0 0 cm /Im0 Do\n";
  }
  if (ok) {
    data.m_nRotation = source.m_nRealRotation;
    double pageW = w, pageH = h;
    std::string content = "q\n";
    // WatermarkPlacement handles quarter turns only, so a diagonal turn is drawn into the page
    // itself. The page grows to the enclosing square and the rotation is reported as 0, or the
    // turn would be counted twice.
    if (source.m_nRealRotation == 45 || source.m_nRealRotation == 315) {
      pageW = pageH = RotatedWatermarkSide(w, h);
      content += MatrixOp(RotatedWatermarkMatrix(source.m_nRealRotation, w, h));
      data.m_nRotation = 0;
    }
    content += body + "Q\n";
    ok = SaveOnePage(ctx, doc, static_cast<float>(pageW), static_cast<float>(pageH), resources, content, data.m_strPdf);
    data.m_fWidth = static_cast<float>(pageW);
    data.m_fHeight = static_cast<float>(pageH);
  }
  // Clears the size and rotation too, so a failed build cannot be taken for a usable watermark.
  if (!ok) data = CWatermarkData();
  // Fonts and objects go before the document, and the context last, because each release needs it.
  for (fz_font* f : fonts) fz_drop_font(ctx, f);
  if (face) fz_drop_font(ctx, face);
  DropObj(ctx, resources);
  if (doc) pdf_drop_document(ctx, doc);
  fz_drop_context(ctx);
  return data;
}
