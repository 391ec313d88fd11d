/*
 * Builds PDF files and JPEG 2000 data byte by byte, with sizes, counts, nesting or references that
 * are extreme or inconsistent, and writes them to disk for tests. Most writers collect object
 * bodies in a vector where index i becomes object i + 1, then pass it to AssemblePdf, which
 * numbers the bodies and adds the cross-reference table. OnePage fixes objects 1 to 5, so
 * references are plain numbers in the strings: inserting or reordering a body breaks those after
 * it. The kind or place argument selects what surrounds the ordinary text of the page.
 * WriteImagePagesPdf is the exception and goes through PdfFixture and MuPDF.
 */
#include "support/HostilePdfs.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "support/PdfFixture.h"

#include <zlib.h>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <fstream>

namespace brisktest {

namespace {

// Helvetica is one of the standard 14 fonts, so the dictionary needs no widths, descriptor or
// embedded program. It is object 4 in files from OnePage and object 3 in those that lay out their
// own objects.
const char kFont[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// `dict` holds bare entries without the surrounding brackets, since /Length is added here. The
// length is the exact size of `data`, NUL bytes included; the line break before endstream is not
// counted.
std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Catalog 1, pages 2, page 3, font 4, content 5; `extra` objects follow from 6.
std::vector<std::string> OnePage(const std::string& pagesDict, const std::string& pageExtra,
                                 const std::string& resourcesExtra, const std::string& content,
                                 const std::vector<std::string>& extra) {
  // The position in this list is the object number less one. Callers rely on that when they patch
  // a finished list: objs[0] is the catalog, objs[1] the pages node, objs[2] the page and objs[4]
  // the content.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      pagesDict,
      "<< /Type /Page /Parent 2 0 R " + pageExtra + " /Resources << /Font << /F1 4 0 R >> " + resourcesExtra +
          " >> /Contents 5 0 R >>",
      kFont,
      Stream("", content),
  };
  objs.insert(objs.end(), extra.begin(), extra.end());
  return objs;
}

// Selects its own font and position, so it depends on no text state left by the content before it.
// Where it follows the troublesome part, the word reaches the output only if interpretation
// carries on past that part.
const char kText[] = "BT /F1 24 Tf 72 700 Td (Survivor) Tj ET\n";

// Binary mode matters: newline translation would shift the bytes away from the offsets in the
// cross-reference table and from the stream lengths. A path that cannot be opened leaves the
// stream failed, and the result is false.
bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// `size` zero bytes packed with Flate; empty when zlib fails.
std::string DeflatedZeros(size_t size) {
  // Zero initialisation leaves the allocator fields null, which makes zlib use its default
  // allocator.
  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) return {};
  // One 64 KB block serves as the input of each round, so the unpacked data never exists in memory
  // as a whole, even for the 1,026,750,000 bytes of FlateBomb.
  static const unsigned char zeros[1 << 16] = {};
  std::string out;
  unsigned char buf[1 << 16];
  size_t left = size;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const size_t chunk = std::min(left, sizeof zeros);
    // The pointer goes back to the start of the same block each round, because deflate advances
    // it. The cast only satisfies zlib's non-const field; deflate reads the input without changing
    // it.
    z.next_in = const_cast<unsigned char*>(zeros);
    z.avail_in = static_cast<uInt>(chunk);
    left -= chunk;
    // Finishing is requested together with the last chunk, not after it. For 65,536 bytes the
    // first round already finishes; for size 0 the first round finishes with no input and still
    // gives a valid empty stream.
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // A completely filled output buffer means deflate may have more to give, so it is called again
    // with what input remains. Spare room means the chunk is used up, and with Z_FINISH it also
    // means the stream has ended, which stops the outer loop.
    do {
      z.next_out = buf;
      z.avail_out = sizeof buf;
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) {
        deflateEnd(&z);
        return {};
      }
      out.append(reinterpret_cast<const char*>(buf), sizeof buf - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// A one-page file whose content draws the image object 6 (and `extra` objects after it) over a
// 300-point square before the text.
std::vector<std::string> ImageBeforeText(const std::string& image, const std::vector<std::string>& extra = {}) {
  // The image becomes object 6 and the first of `extra` object 7, which is why HugeSoftMask can
  // name its mask as 7 0 R.
  std::vector<std::string> more = {image};
  more.insert(more.end(), extra.begin(), extra.end());
  return OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 792]", "/XObject << /Im 6 0 R >>",
                 "q 300 0 0 300 72 72 cm /Im Do Q\n" + std::string(kText), more);
}

// An image of JPEG 2000 data that is not JPEG 2000: MuPDF cannot load it.
std::string BrokenJpxImage() {
  // The noise comes from a linear congruential generator with a fixed seed, so the file is the
  // same on each run. The unsigned product wraps at 32 bits and the top byte is taken: the first
  // state is 119,106,029 and gives byte 7, which starts neither a codestream (FF 4F) nor a
  // signature box.
  std::string noise(4096, '\0');
  uint32_t x = 4;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return Stream("/Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                "/Filter /JPXDecode",
                noise);
}

// An axial shading whose function is object `function` (SampledFunction).
std::string UnloadableShading(int function) {
  // The caller passes the number the function will have in its own object list: 7 when the shading
  // is object 6, 8 when an image comes first and the shading is object 7.
  return "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 600 0] /Function " + std::to_string(function) +
         " 0 R >>";
}

// A sampled function declaring 1,000,000,000 samples over 16 bytes: MuPDF cannot load it.
std::string SampledFunction() {
  // The range has three pairs, so three outputs of one byte for each sample: the declared table
  // needs 3,000,000,000 bytes and the stream holds 16.
  return Stream("/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /Size [1000000000] /BitsPerSample 8",
                std::string(16, '\0'));
}

// Horizontal and vertical rules, `cells` by `cells`, over the page below the text, with a number in
// each cell of the top row, the left column and the diagonal, or in every cell row by row from the
// top when `everyCell`.
std::string GridContent(int cells, bool everyCell = false) {
  std::string c = std::string(kText) + "0 G 0.2 w\n";
  // The square runs from 36 to 576 in both directions, inside a 612 x 792 page and below the text
  // at 700. With 300 cells the step is 1.8 points.
  const double x0 = 36, y0 = 36, side = 540, step = side / cells;
  char line[128];
  // The bound is inclusive because n cells need n + 1 rules: 300 cells give 301 horizontal and 301
  // vertical ones.
  for (int i = 0; i <= cells; ++i) {
    const double t = step * i;
    std::snprintf(line, sizeof line, "%.3f %.3f m %.3f %.3f l S\n", x0, y0 + t, x0 + side, y0 + t);
    c += line;
    std::snprintf(line, sizeof line, "%.3f %.3f m %.3f %.3f l S\n", x0 + t, y0, x0 + t, y0 + side);
    c += line;
  }
  // One text object holds all the numbers. Tm sets the text matrix outright, so each number is
  // placed from the page origin and not from the number before it.
  c += "BT /F1 1 Tf\n";
  if (everyCell) {
    // Rows count from the bottom, as PDF coordinates do, so starting at cells - 1 writes the top
    // row first and keeps the drawing order equal to the reading order.
    for (int row = cells - 1; row >= 0; --row)
      for (int col = 0; col < cells; ++col) {
        // The offsets put the digit a little inside the lower left corner of its cell. At a step
        // of 1.8 points a one-point digit stays clear of the rules around it.
        std::snprintf(line, sizeof line, "1 0 0 1 %.3f %.3f Tm (%d) Tj\n", x0 + col * step + 0.3,
                      y0 + row * step + 0.5, (row + col) % 10);
        c += line;
      }
    return c + "ET\n";
  }
  for (int i = 0; i < cells; ++i) {
    const int r = cells - 1 - i;  // from the top
    // The three places for number i are the top row, the left column and the diagonal from the top
    // left. For i = 0 they are the same cell, so the top left digit is drawn three times in one
    // spot.
    for (const auto& [col, row] : {std::pair<int, int>{i, cells - 1}, {0, r}, {i, r}}) {
      std::snprintf(line, sizeof line, "1 0 0 1 %.3f %.3f Tm (%d) Tj\n", x0 + col * step + 0.3, y0 + row * step + 0.5,
                    i % 10);
      c += line;
    }
  }
  return c + "ET\n";
}

}  // namespace

// Built once on first use, so the returned reference stays valid. The kinds that overrun the
// interpreter are in InterpreterCases instead, and Jbig2OwnGlobals is in neither table: a caller
// has to name it itself.
const std::vector<HostileCase>& HostileCases() {
  static const std::vector<HostileCase> cases = {
      {EHostile::HugeCount, "HugeCount"}, {EHostile::CountLoop, "CountLoop"},   {EHostile::TallPage, "TallPage"},
      {EHostile::UserUnit, "UserUnit"},   {EHostile::FormFanOut, "FormFanOut"}, {EHostile::HugeImage, "HugeImage"},
      {EHostile::DeepForms, "DeepForms"},
      {EHostile::HugeImageFirst, "HugeImageFirst"}, {EHostile::HugeFlateImage, "HugeFlateImage"},
      {EHostile::HugeBitImage, "HugeBitImage"},     {EHostile::HugeSoftMask, "HugeSoftMask"},
      {EHostile::FlateBomb, "FlateBomb"},           {EHostile::FarPath, "FarPath"},
      {EHostile::RulingGrid, "RulingGrid"},
      {EHostile::BrokenJpx, "BrokenJpx"},
      {EHostile::JpxManyComponents, "JpxManyComponents"}, {EHostile::JpxInPattern, "JpxInPattern"},
      {EHostile::Type3DrawsItself, "Type3DrawsItself"},
      {EHostile::HugeBoxTextAtOrigin, "HugeBoxTextAtOrigin"},
      {EHostile::JpxAfterLongBox, "JpxAfterLongBox"}, {EHostile::JpxInAnnotation, "JpxInAnnotation"},
      {EHostile::JpxInWidgetStates, "JpxInWidgetStates"},
      {EHostile::BrokenJpxInAnnotation, "BrokenJpxInAnnotation"},
      {EHostile::BadShading, "BadShading"},         {EHostile::BadShadingPattern, "BadShadingPattern"},
      {EHostile::TwoFailures, "TwoFailures"},
  };
  return cases;
}

// Pairs each kind with the page failure that belongs to it. Of the four kinds that draw
// themselves, the three containing a tiling pattern go with Nesting, and the one with only a form
// and a glyph goes with None.
const std::vector<InterpreterCase>& InterpreterCases() {
  static const std::vector<InterpreterCase> cases = {
      {EHostile::SelfDrawingResources, "SelfDrawingResources", EPageFailure::Nesting},
      {EHostile::PatternAndGlyphDrawThemselves, "PatternAndGlyphDrawThemselves", EPageFailure::Nesting},
      {EHostile::PatternPaintsItself, "PatternPaintsItself", EPageFailure::Nesting},
      {EHostile::FormAndGlyphDrawThemselves, "FormAndGlyphDrawThemselves", EPageFailure::None},
      {EHostile::ErrorFlood, "ErrorFlood", EPageFailure::Errors},
      {EHostile::InlineImageBeyondMemory, "InlineImageBeyondMemory", EPageFailure::Memory},
  };
  return cases;
}

namespace {

// Objects 6 and up of the cases whose content goes beyond what MuPDF's interpreter may nest or
// raise; the page (3) names resources 10 and draws `content`. Pattern 6, form 7, Type 3 font 8 with
// its glyph 9 and the shared resources 10 for the cycles; the erring form 6 for ErrorFlood.
std::string InterpreterObjects(EHostile kind, std::vector<std::string>* objs) {
  // Expects the five objects of OnePage in `objs` and returns the page content to put before the
  // text. Both branches end with the resource dictionary as object 10, because the page refers to
  // it by that number.
  if (kind == EHostile::ErrorFlood) {
    std::string errors, draws;
    // Each closing bracket has no array to close. The form holds 99 of them and is drawn 120
    // times, so a full run meets 11,880 stray brackets while the file stays small.
    for (int i = 0; i < 99; ++i) errors += "] ";
    for (int i = 0; i < 120; ++i) draws += "q /E Do Q\n";
    objs->push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", errors));
    // The form took number 6; null objects fill 7, 8 and 9 so that the next body lands on 10.
    objs->resize(9, "null");
    objs->push_back("<< /Font << /F1 4 0 R >> /XObject << /E 6 0 R >> >>");
    return draws;
  }
  // The kinds differ only in which of these take part: SelfDrawingResources uses all three,
  // PatternAndGlyphDrawThemselves pattern and glyph, PatternPaintsItself the pattern alone,
  // FormAndGlyphDrawThemselves form and glyph.
  const bool pattern = kind != EHostile::FormAndGlyphDrawThemselves;
  const bool form = kind == EHostile::SelfDrawingResources || kind == EHostile::FormAndGlyphDrawThemselves;
  const bool glyph = kind != EHostile::PatternPaintsItself;
  // The same `body` becomes the content of the page, the pattern, the form and the glyph, and the
  // resources name what it draws. That closes the cycle: whatever the body draws runs the body
  // again.
  std::string body, resources = "/Font << /F1 4 0 R" + std::string(glyph ? " /T 8 0 R" : "") + " >>";
  if (pattern) {
    body += "/Pattern cs /P scn 0 0 50 50 re f ";
    resources += " /Pattern << /P 6 0 R >>";
  }
  if (form) {
    body += "/X Do ";
    resources += " /XObject << /X 7 0 R >>";
  }
  if (glyph) body += "BT /T 12 Tf 10 10 Td (a) Tj ET ";
  // All four objects are added even when the body does not use them, so the numbers 6 to 10 hold
  // for each kind.
  objs->push_back(Stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] /XStep 10 "
                         "/YStep 10 /Resources 10 0 R",
                         body));
  objs->push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 10 0 R", body));
  objs->push_back("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << /a 9 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                  "/LastChar 97 /Widths [1000] /Resources 10 0 R >>");
  // A Type 3 glyph description has to open with its width operator; d0 gives the advance of 1000
  // and leaves colours to the description, so the pattern colour in the body applies.
  objs->push_back(Stream("", "1000 0 d0 " + body));
  objs->push_back("<< " + resources + " >>");
  // The q and Q pair restores the graphics state, so the text appended by the caller is not
  // painted with the pattern.
  return "q " + body + "Q\n";
}

}  // namespace

namespace {

// Writes the low `bytes` bytes of the value, highest first: 0xFF51 in two bytes gives FF 51.
// Higher bits are dropped without notice, so the caller must pick a field wide enough.
void PutBe(std::string& out, uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The length field counts itself but not the marker, hence the 2. It has 16 bits, so a body may
// have at most 65,533 bytes; the size segment for 16,384 components has 49,188 and still fits.
std::string Segment(uint16_t marker, const std::string& body) {
  std::string out;
  PutBe(out, marker, 2);
  PutBe(out, body.size() + 2, 2);
  return out + body;
}

}  // namespace

// The headers are complete and consistent, but the only tile part carries just 64 zero bytes.
// Declared size therefore costs almost nothing: 1000 x 1000 with 16,384 components stands for
// 16,384,000,000 samples in about 49 KB, nearly all of it the three bytes that describe each
// component.
std::string J2kCodestream(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight, int components) {
  std::string siz;
  PutBe(siz, 0, 2);  // capabilities
  // The order is fixed by the format: image extent, image offset, tile size, tile offset. The zero
  // offsets place image and tiles at the origin of the grid.
  for (uint32_t v : {width, height, 0u, 0u, tileWidth, tileHeight, 0u, 0u}) PutBe(siz, v, 4);
  PutBe(siz, static_cast<uint64_t>(components), 2);
  // Depth is stored less one, so 7 means eight unsigned bits; the two ones mean no subsampling in
  // either direction.
  for (int c = 0; c < components; ++c) siz += std::string("\x07\x01\x01", 3);
  // The explicit length is needed because the literal contains NUL bytes and would otherwise end
  // at the first. The sixth byte asks for five decomposition levels and the last for the
  // reversible transform.
  const std::string cod("\x00\x00\x00\x01\x00\x05\x04\x04\x00\x01", 10);
  // Goes with the five levels above: 3 x 5 + 1 = 16 subbands, one exponent byte for each. Changing
  // the number of levels means changing this count too.
  const std::string qcd = "\x40" + std::string(16, '\x40');
  // Tile 0, then a tile-part length of 0, which means that the data runs up to the end marker;
  // after that, part 0 of 1.
  std::string sot;
  PutBe(sot, 0, 2);
  PutBe(sot, 0, 4);
  sot += std::string("\x00\x01", 2);
  // The size segment has to follow the start marker directly. The two-byte marker FF 93 opens the
  // tile data and FF D9 closes the codestream.
  return std::string("\xFF\x4F", 2) + Segment(0xFF51, siz) + Segment(0xFF52, cod) + Segment(0xFF5C, qcd) +
         Segment(0xFF90, sot) + std::string("\xFF\x93", 2) + std::string(64, '\0') + std::string("\xFF\xD9", 2);
}

std::string Jp2File(const std::string& codestream, uint32_t width, uint32_t height, int components, size_t padding,
                    int opacityChannels) {
  // The length counts the eight bytes of length and type as well as the body. `type` must be four
  // characters, since it is appended as it stands.
  auto box = [](const char* type, const std::string& body) {
    std::string out;
    PutBe(out, body.size() + 8, 4);
    return out + type + body;
  };
  std::string ihdr;
  // This box stores the height before the width, the reverse of the codestream's size segment.
  for (uint32_t v : {height, width}) PutBe(ihdr, v, 4);
  PutBe(ihdr, static_cast<uint64_t>(components), 2);
  ihdr += std::string("\x07\x07\x00\x00", 4);
  std::string out = box("jP  ", "\x0D\x0A\x87\x0A") + box("ftyp", std::string("jp2 \0\0\0\0jp2 ", 12));
  // The padding sits between the file type box and the header box and pushes everything after it
  // back. With 70,000 the box takes 8 + 16 + 70,000 bytes and the header box starts at offset
  // 70,056 instead of 32.
  if (padding > 0) out += box("uuid", std::string(16 + padding, '\0'));
  std::string cdef;
  if (opacityChannels > 0) {
    PutBe(cdef, static_cast<uint64_t>(components), 2);
    // The last `opacityChannels` channels are marked as opacity for the whole image (association
    // 0), the others as colours numbered from 1. With four components and one opacity channel,
    // channels 0 to 2 get colours 1 to 3 and channel 3 is opacity. Without opacity channels the
    // box is left out.
    for (int c = 0; c < components; ++c) {
      PutBe(cdef, static_cast<uint64_t>(c), 2);
      PutBe(cdef, c >= components - opacityChannels ? 1 : 0, 2);  // 1: opacity, 0: a colour
      PutBe(cdef, c >= components - opacityChannels ? 0 : static_cast<uint64_t>(c) + 1, 2);
    }
    cdef = box("cdef", cdef);
  }
  return out + box("jp2h", box("ihdr", ihdr) + box("colr", std::string("\x01\x00\x00\x00\x00\x00\x11", 7)) + cdef) +
         box("jp2c", codestream);
}

// The extended form writes 1 in the normal length field and the real length in eight bytes after
// the type, so its header has 16 bytes instead of 8. A four-byte body gives length 12 in the short
// form and 20 in the extended one.
std::string Jp2Box(const char* type, const std::string& body, bool extended) {
  std::string out;
  if (extended) {
    PutBe(out, 1, 4);
    out += type;
    PutBe(out, body.size() + 16, 8);
  } else {
    PutBe(out, body.size() + 8, 4);
    out += type;
  }
  return out + body;
}

// The flag is true exactly for the kinds whose outermost codestream box holds the 16,384-component
// image; only HonestSmall ends in the 8 x 8 image with one component.
const std::vector<Jp2BoxesCase>& Jp2BoxesCases() {
  static const std::vector<Jp2BoxesCase> cases = {
      {EJp2Boxes::NoSignatureColourFirst, "NoSignatureColourFirst", true},
      {EJp2Boxes::NoSignatureHeaderFirst, "NoSignatureHeaderFirst", true},
      {EJp2Boxes::ExtendedSignature, "ExtendedSignature", true},
      {EJp2Boxes::ExtendedEveryBox, "ExtendedEveryBox", true},
      {EJp2Boxes::DecoyInHeader, "DecoyInHeader", true},
      {EJp2Boxes::HonestSmall, "HonestSmall", false},
      {EJp2Boxes::HonestLarge, "HonestLarge", true},
  };
  return cases;
}

// The variants put the same large codestream behind different box layouts, so a reader that checks
// the size must find the right boxes first. Some drop the signature, some use the extended length
// form, and some place a small header or codestream ahead of the large one.
std::string Jp2BoxesImage(EJp2Boxes kind) {
  const std::string large = J2kCodestream(1000, 1000, 1000, 1000, 16384), small = J2kCodestream(8, 8, 8, 8, 1);
  auto ihdr = [](uint32_t side, int components, bool extended = false) {
    std::string body;
    for (uint32_t v : {side, side}) PutBe(body, v, 4);
    PutBe(body, static_cast<uint64_t>(components), 2);
    return Jp2Box("ihdr", body + std::string("\x07\x07\x00\x00", 4), extended);
  };
  auto colr = [](bool extended = false) {
    return Jp2Box("colr", std::string("\x01\x00\x00\x00\x00\x00\x11", 7), extended);
  };
  const std::string signature = Jp2Box("jP  ", "\x0D\x0A\x87\x0A"), ftyp = Jp2Box("ftyp", std::string("jp2 \0\0\0\0jp2 ", 12));
  const std::string largeHeader = Jp2Box("jp2h", ihdr(1000, 16384) + colr());
  switch (kind) {
    case EJp2Boxes::NoSignatureColourFirst:
      return colr() + largeHeader + Jp2Box("jp2c", large);
    case EJp2Boxes::NoSignatureHeaderFirst:
      // The loose header box in front declares 8 x 8 with one component, while the one inside the
      // header superbox declares 1000 x 1000 with 16,384. A reader that stops at the first header
      // box sees only the small size.
      return ihdr(8, 1) + ftyp + largeHeader + Jp2Box("jp2c", large);
    case EJp2Boxes::ExtendedSignature:
      return Jp2Box("jP  ", "\x0D\x0A\x87\x0A", true) + ftyp + largeHeader + Jp2Box("jp2c", large);
    case EJp2Boxes::ExtendedEveryBox:
      return Jp2Box("ftyp", std::string("jp2 \0\0\0\0jp2 ", 12), true) +
             Jp2Box("jp2h", ihdr(1000, 16384, true) + colr(true), true) + Jp2Box("jp2c", large, true);
    case EJp2Boxes::DecoyInHeader:
      // The small codestream is nested inside the header superbox, whose own header also says 8 x
      // 8. A plain search for the first codestream box finds this one, although the image data at
      // the top level is the large codestream.
      return signature + ftyp + Jp2Box("jp2h", ihdr(8, 1) + colr() + Jp2Box("jp2c", small)) + Jp2Box("jp2c", large);
    case EJp2Boxes::HonestSmall:
      return signature + ftyp + Jp2Box("jp2h", ihdr(8, 1) + colr()) + Jp2Box("jp2c", small);
    case EJp2Boxes::HonestLarge:
      return signature + ftyp + largeHeader + Jp2Box("jp2c", large);
  }
  // Reached only by a value outside the enumerators handled above.
  return {};
}

// Takes complete object bodies and gives body i the number i + 1. Body 0 must be the catalog,
// because the trailer names object 1 as /Root. References inside the bodies are not checked.
std::string AssemblePdf(const std::vector<std::string>& bodies) {
  // The second line is a comment with four bytes above 127, the customary sign that the file is
  // binary.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    // The offset has to be taken before the object header is written, as the cross-reference entry
    // points at the object number.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  // The table has one entry more than there are bodies: entry 0 is the head of the free list.
  out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  char line[32];
  for (size_t off : offsets) {
    // Entries must be exactly 20 bytes: ten digits, a space, five digits, a space, the letter,
    // then a space and a line feed. The trailing space before the line feed is part of that count.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Returns false when the file cannot be written, or when FlateBomb's data cannot be packed, in
// which case no file is created. The cases only build the object list; the optional second page
// and the writing are shared at the end.
bool WriteHostilePdf(EHostile kind, const std::filesystem::path& path, bool plainPageAfter) {
  const std::string media = "/MediaBox [0 0 612 792]";
  std::vector<std::string> objs;
  switch (kind) {
    case EHostile::SelfDrawingResources:
    case EHostile::PatternAndGlyphDrawThemselves:
    case EHostile::PatternPaintsItself:
    case EHostile::FormAndGlyphDrawThemselves:
    case EHostile::ErrorFlood: {
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "", kText, {});
      // The right side of the assignment is evaluated first (a C++17 rule), and this line depends
      // on it: InterpreterObjects appends to `objs`, which can move the element that objs[4]
      // refers to.
      objs[4] = Stream("", InterpreterObjects(kind, &objs) + kText);
      objs[2] = "<< /Type /Page /Parent 2 0 R " + media + " /Resources 10 0 R /Contents 5 0 R >>";
      break;
    }
    case EHostile::InlineImageBeyondMemory:
      // The inline image declares 20000 x 20000 RGB pixels, 1,200,000,000 bytes, but its
      // hexadecimal data is three bytes long. Text stands on both sides of it.
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "",
                     "BT /F1 24 Tf 72 600 Td (Before) Tj ET q 100 0 0 100 72 300 cm BI /W 20000 /H 20000 /BPC 8 /CS /RGB /F /AHx ID\n808080>\nEI Q\n" +
                         std::string(kText),
                     {});
      break;
    case EHostile::HugeCount:
      // The count is the largest 32-bit signed integer although the node has one page.
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 2147483647 >>", media, "", kText, {});
      break;
    case EHostile::CountLoop:
      // The pages node lists itself as its second child, so walking the tree without a check for
      // visited nodes does not end.
      objs = OnePage("<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2147483647 >>", media, "", kText, {});
      break;
    case EHostile::TallPage:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 99999999]", "",
                     "BT /F1 24 Tf 72 99999900 Td (Survivor) Tj ET\nBT /F1 24 Tf 72 72 Td (Bottom) Tj ET\n", {});
      break;
    case EHostile::UserUnit:
      // The unit scales the page to 6,120,000 x 144,000,000 points, although the numbers in its
      // box look ordinary.
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 14400] /UserUnit 10000", "",
                     "BT /F1 24 Tf 72 14300 Td (Survivor) Tj ET\nBT /F1 24 Tf 72 72 Td (Bottom) Tj ET\n", {});
      break;
    case EHostile::FormFanOut: {
      // Forms 6 .. 14: form k draws form k + 1 ten times; the last one fills a small square.
      std::vector<std::string> forms;
      // The page draws form 6 once and each level multiplies by ten, so nine short forms ask for
      // the square in form 14 to be filled 100,000,000 times.
      const int levels = 9;
      for (int k = 0; k < levels; ++k) {
        const int num = 6 + k;
        std::string body, res;
        if (k + 1 < levels) {
          for (int i = 0; i < 10; ++i) body += "q 1 0 0 1 0.1 0.1 cm /X Do Q\n";
          res = "/Resources << /XObject << /X " + std::to_string(num + 1) + " 0 R >> >>";
        } else {
          body = "0 0 1 rg 0 0 5 5 re f\n";
        }
        forms.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + res, body));
      }
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "/XObject << /X 6 0 R >>",
                     std::string(kText) + "q /X Do Q\n", forms);
      break;
    }
    case EHostile::HugeImage: {
      // The declared size needs 30,000,000,000 bytes and the stream has 64. Here the text comes
      // before the image; HugeImageFirst uses the same image in front of the text.
      const std::string image = Stream(
          "/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8",
          std::string(64, '\x7f'));
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "/XObject << /Im 6 0 R >>",
                     std::string(kText) + "q 300 0 0 300 72 72 cm /Im Do Q\n", {image});
      break;
    }
    case EHostile::DeepForms: {
      std::vector<std::string> forms;
      // Each form draws the next one just once, so the work is small and only the nesting is deep:
      // 2,000 levels before the last form fills its square.
      const int depth = 2000;
      for (int k = 0; k < depth; ++k) {
        const int num = 6 + k;
        const bool last = k + 1 == depth;
        forms.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792]" +
                                   (last ? std::string() : " /Resources << /XObject << /X " + std::to_string(num + 1) + " 0 R >> >>"),
                               last ? "0 0 1 rg 100 100 50 50 re f" : "/X Do"));
      }
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "/XObject << /X 6 0 R >>",
                     std::string(kText) + "q /X Do Q\n", forms);
      break;
    }
    case EHostile::HugeImageFirst:
      objs = ImageBeforeText(Stream(
          "/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceRGB /BitsPerComponent 8",
          std::string(64, '\x7f')));
      break;
    case EHostile::HugeFlateImage:
      // The data unpacks to 1 MB of zeros, still far less than the 30,000,000,000 bytes declared.
      objs = ImageBeforeText(Stream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace "
                                    "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                                    DeflatedZeros(1 << 20)));
      break;
    case EHostile::HugeBitImage:
      // At one bit per pixel a row takes 12,500 bytes, so the mask still needs 1,250,000,000
      // bytes.
      objs = ImageBeforeText(Stream(
          "/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ImageMask true /BitsPerComponent 1",
          std::string(64, '\x55')));
      break;
    case EHostile::HugeSoftMask:
      // The image itself is complete: 2 x 2 pixels in 12 bytes. The size is in its soft mask,
      // object 7, which declares 10,000,000,000 bytes.
      objs = ImageBeforeText(
          Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                 "/SMask 7 0 R",
                 std::string(12, '\x40')),
          {Stream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 8",
                  std::string(64, '\x7f'))});
      break;
    case EHostile::FlateBomb: {
      // Unlike the other oversized images this one really holds all its data, 1,026,750,000 zero
      // bytes after unpacking, so building it takes noticeable time.
      const std::string packed = DeflatedZeros(size_t{18500} * 18500 * 3);
      if (packed.empty()) return false;
      objs = ImageBeforeText(Stream("/Type /XObject /Subtype /Image /Width 18500 /Height 18500 /ColorSpace "
                                    "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode",
                                    packed));
      break;
    }
    case EHostile::FarPath:
      // The first line and the rectangle use coordinates beyond the 32-bit integer range, the
      // other two lines stay just inside it. All of them cross the visible page, so they cannot be
      // dropped as lying outside.
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "",
                     std::string(kText) +
                         "0 G 1 w -3000000000 400 m 3000000000 400 l S\n"
                         "300 -2147483000 m 300 2147483000 l S\n"
                         "-2147483647 -2147483647 m 2147483647 2147483647 l S\n"
                         "0.5 g -4000000000 100 8000000000 20 re f\n",
                     {});
      break;
    case EHostile::RulingGrid:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "", GridContent(300), {});
      break;
    case EHostile::BrokenJpx:
      objs = ImageBeforeText(BrokenJpxImage());
      break;
    case EHostile::Jbig2OwnGlobals:
      // The image is object 6 and names object 6 as its own globals stream, so loading the globals
      // leads back to the image.
      objs = ImageBeforeText(Stream("/Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 1 /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 6 0 R >>",
                                    std::string(200, '\x5a')));
      break;
    case EHostile::JpxManyComponents:
      objs = ImageBeforeText(Stream("/Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8 /Filter /JPXDecode",
                                    J2kCodestream(1000, 1000, 1000, 1000, 16384)));
      break;
    case EHostile::JpxInPattern:
      // The image, object 6, is reached only through the resources of pattern 7. Looking through
      // the page's own image resources does not find it.
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "/Pattern << /P 7 0 R >>",
                     "q /Pattern cs /P scn 72 72 300 300 re f Q\n" + std::string(kText),
                     {Stream("/Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceGray "
                             "/BitsPerComponent 8 /Filter /JPXDecode",
                             J2kCodestream(1000, 1000, 1000, 1000, 16384)),
                      Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 100] /XStep 100 /YStep 100 "
                             "/Resources << /XObject << /Im 6 0 R >> >>",
                             "q 100 0 0 100 0 0 cm /Im Do Q")});
      break;
    case EHostile::Type3DrawsItself:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "",
                     "BT /T3 24 Tf 72 600 Td (aaa) Tj ET\n" + std::string(kText),
                     {"<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                      "/CharProcs << /a 7 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 "
                      "/LastChar 97 /Widths [1000] /Resources << /Font << /T3 6 0 R >> >> >>",
                      Stream("", "1000 0 d0 BT /T3 1 Tf (a) Tj ET 0 0 500 500 re f")});
      // OnePage writes a fixed font dictionary, so the second font is spliced in afterwards. The 9
      // is the length of the text searched for and must change with it.
      objs[2].replace(objs[2].find("/F1 4 0 R"), 9, "/F1 4 0 R /T3 6 0 R");
      break;
    case EHostile::JpxAfterLongBox:
      objs = ImageBeforeText(Stream("/Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8 /Filter /JPXDecode",
                                    Jp2File(J2kCodestream(1000, 1000, 1000, 1000, 16384), 1000, 1000, 16384, 70000)));
      break;
    case EHostile::JpxInAnnotation:
    case EHostile::JpxInWidgetStates:
    case EHostile::BrokenJpxInAnnotation: {
      const bool broken = kind == EHostile::BrokenJpxInAnnotation;
      const std::string image =
          broken ? BrokenJpxImage()
                 : Stream("/Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceGray "
                          "/BitsPerComponent 8 /Filter /JPXDecode",
                          J2kCodestream(1000, 1000, 1000, 1000, 16384));
      // Image 6, appearance 7 (its resources name the page's font for the stamp's text), annotation
      // 8; the widget's off state 9 draws nothing.
      const std::string appearance =
          Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 130] /Resources << /Font << /F1 4 0 R >> "
                 "/XObject << /Im 6 0 R >> >>",
                 std::string("q 100 0 0 100 0 0 cm /Im Do Q") + (broken ? " BT /F1 14 Tf 0 110 Td (Stamp) Tj ET" : ""));
      // The widget shows its image through the selected On state. Its normal Off state is the
      // empty form 9, but both of its pressed states use the image form 7, so the image is
      // reachable whichever state is current. The stamp has a single appearance.
      const std::string annot =
          kind == EHostile::JpxInWidgetStates
              ? "<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /Rect [300 500 500 630] /F 4 /AS /On "
                "/AP << /N << /On 7 0 R /Off 9 0 R >> /D << /On 7 0 R /Off 7 0 R >> >> >>"
              : "<< /Type /Annot /Subtype /Stamp /Rect [300 500 500 630] /F 4 /AP << /N 7 0 R >> >>";
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media + " /Annots [8 0 R]", "", kText,
                     {image, appearance, annot, Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 130]", "")});
      // A widget is also a form field, so the catalog is replaced by one whose /AcroForm lists it.
      if (kind == EHostile::JpxInWidgetStates)
        objs[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] >> >>";
      break;
    }
    case EHostile::BadShading:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "/Shading << /Sh 6 0 R >>",
                     "q 72 72 300 300 re W n /Sh sh Q\n" + std::string(kText),
                     {UnloadableShading(7), SampledFunction()});
      break;
    case EHostile::BadShadingPattern:
      // The pattern stays the current colour for the word after the square as well, so text is
      // painted with the failing shading too. The 0 g at the end returns to black before the last
      // text.
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media, "/Pattern << /P 8 0 R >>",
                     "/Pattern cs /P scn 72 72 300 300 re f BT /F1 24 Tf 72 600 Td (Painted) Tj ET 0 g\n" +
                         std::string(kText),
                     {UnloadableShading(7), SampledFunction(), "<< /PatternType 2 /Shading 6 0 R >>"});
      break;
    case EHostile::TwoFailures:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media,
                     "/XObject << /Im 6 0 R >> /Shading << /Sh 7 0 R >>",
                     "q 300 0 0 300 72 72 cm /Im Do Q BT /F1 24 Tf 72 600 Td (Between) Tj ET /Sh sh\n" +
                         std::string(kText),
                     {BrokenJpxImage(), UnloadableShading(8), SampledFunction()});
      break;
    case EHostile::HugeBoxTextAtOrigin:
      objs = OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 99999999 99999999]", "",
                     std::string(kText) + "BT /F1 12 Tf 72 400 Td (Second line) Tj ET\n", {});
      break;
  }
  if (plainPageAfter) {
    // Both numbers come from the size before anything is added: with five objects the new page is
    // 6 and its content 7. The pages node is overwritten here, so the counts and loops of
    // HugeCount and CountLoop are replaced as well.
    const std::string page = std::to_string(objs.size() + 1);
    objs[1] = "<< /Type /Pages /Kids [3 0 R " + page + " 0 R] /Count 2 >>";
    objs.push_back("<< /Type /Page /Parent 2 0 R " + media + " /Resources << /Font << /F1 4 0 R >> >> /Contents " +
                   std::to_string(objs.size() + 2) + " 0 R >>");
    objs.push_back(Stream("", "BT /F1 24 Tf 72 700 Td (Plain) Tj ET\n"));
  }
  return WriteFileBytes(path, AssemblePdf(objs));
}

const std::vector<HugePageCase>& HugePageCases() {
  // The lambda runs once, on the first call, because the repeated lines are built in loops and not
  // written out.
  static const std::vector<HugePageCase> cases = [] {
    const std::string hello = "BT /F1 24 Tf 72 700 Td (Hello huge page) Tj ET\n";
    std::string every10000, dense;
    std::vector<std::string> lines10000;
    for (int k = 0; k < 100; ++k) {
      every10000 +=
          "BT /F1 24 Tf 72 " + std::to_string(999000 - k * 10000) + " Td (Line " + std::to_string(k) + ") Tj ET\n";
      lines10000.push_back("Line " + std::to_string(k));
    }
    for (int k = 0; k < 5000; ++k)
      dense += "BT /F1 24 Tf 72 " + std::to_string(999000 - k * 200) + " Td (Row " + std::to_string(k) + ") Tj ET\n";
    // The strings at the end of each entry follow the position on the page, from the top down and
    // then from the left, not the drawing order: in TextSpreadOver1e6 the greeting is drawn first
    // but listed last. The last three entries list no text.
    return std::vector<HugePageCase>{
        {"TextSpreadOver1e6", "/MediaBox [0 0 1000000 1000000]",
         hello + "BT /F1 24 Tf 72 999000 Td (Top of the huge page) Tj ET\n"
                 "BT /F1 24 Tf 500000 500000 Td (Middle of the huge page) Tj ET\n",
         {"Top of the huge page", "Middle of the huge page", "Hello huge page"}},
        {"LinesEvery10000", "/MediaBox [0 0 1000000 1000000]", every10000, lines10000},
        {"WideThin", "/MediaBox [0 0 1000000 792]", hello + "BT /F1 24 Tf 900000 700 Td (Right end) Tj ET\n",
         {"Hello huge page", "Right end"}},
        {"LineAcrossTextNearOrigin", "/MediaBox [0 0 99999999 99999999]",
         "0 G 2 w 72 99999000 m 72 600 l S\nBT /F1 12 Tf 90 500 Td (Kept words) Tj ET\n", {"Kept words"}},
        {"Box1e9", "/MediaBox [0 0 1000000000 1000000000]", hello, {"Hello huge page"}},
        {"Box2e9", "/MediaBox [0 0 2000000000 2000000000]", hello, {"Hello huge page"}},
        {"BackgroundFill1e9", "/MediaBox [0 0 1000000000 1000000000]",
         "0.9 0.9 1 rg 0 0 1000000000 1000000000 re f 0 g\n" + hello, {"Hello huge page"}},
        {"CentredOrigin1e9", "/MediaBox [-1000000000 -1000000000 1000000000 1000000000]", hello, {"Hello huge page"}},
        {"TinyUserUnit1e9", "/MediaBox [0 0 1000000000 1000000000] /UserUnit 0.0001", hello, {"Hello huge page"}},
        {"ScaledContent", "/MediaBox [0 0 10000000 10000000]", "q 10000 0 0 10000 0 0 cm\n" + hello + "Q\n",
         {"Hello huge page"}},
        {"TextAtAFarCorner1e9", "/MediaBox [0 0 1000000000 1000000000]",
         "BT /F1 24 Tf 999999000 999999000 Td (Far corner text) Tj ET\n", {}},
        {"TextTooDenseToFit", "/MediaBox [0 0 1000000 1000000]", dense, {}},
        {"DrawingBeyondTheLargestSize", "/MediaBox [0 0 1000000 1000000]", "2 w 10 10 999980 999980 re S\n", {}},
    };
  }();
  return cases;
}

bool WriteHugePagePdf(const HugePageCase& c, const std::filesystem::path& path) {
  return WriteFileBytes(
      path, AssemblePdf(OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", c.pageEntries, "", c.content, {})));
}

const std::vector<FontWidthsCase>& FontWidthsCases() {
  // In each of these fonts /Widths is something other than an array: a reference to object 99,
  // which the file does not define and which therefore counts as null, a name, or a number.
  static const std::vector<FontWidthsCase> cases = [] {
    const std::string helvetica =
        "/Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 126";
    return std::vector<FontWidthsCase>{
        {"MissingObject",
         "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 126 /Widths 99 0 R "
         "/Encoding /WinAnsiEncoding >>"},
        {"NameWidths", "<< " + helvetica + " /Widths /W >>"},
        {"NumberWidths", "<< " + helvetica + " /Widths 500 >>"},
    };
  }();
  return cases;
}

bool WriteLongActualTextPdf(size_t chars, const std::filesystem::path& path) {
  // The long replacement text belongs to a single shown letter, so `chars` sets the length of the
  // extracted text without adding glyphs to the page.
  const std::string content = "BT /F1 24 Tf 72 700 Td (Survivor ) Tj /Span << /ActualText (" + std::string(chars, 'x') +
                              ") >> BDC (Q) Tj EMC ET\n";
  // compress2 reads `size` as the room available and stores the packed length in it, so the buffer
  // starts at the worst case and is cut down afterwards.
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(content.data()),
                static_cast<uLong>(content.size()), Z_BEST_COMPRESSION) != Z_OK)
    return false;
  packed.resize(size);
  std::vector<std::string> objs =
      OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 792]", "", "", {});
  // The content is replaced as a whole because OnePage writes it without a filter entry.
  objs[4] = Stream("/Filter /FlateDecode", packed);
  return WriteFileBytes(path, AssemblePdf(objs));
}

bool WriteFontWidthsPdf(const FontWidthsCase& c, const std::filesystem::path& path) {
  std::vector<std::string> objs = OnePage(
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 792]", "",
      "BT /F1 18 Tf 72 700 Td (Plain line in Helvetica) Tj ET\n"
      "BT /F2 18 Tf 72 650 Td (Annual Health Survey title line) Tj ET\n"
      "BT /F1 18 Tf 72 600 Td (Closing line) Tj ET\n",
      {c.font});
  // The case's font is object 6. It is added as /F2 beside Helvetica, so the middle line uses the
  // odd widths and the lines around it do not.
  objs[2].replace(objs[2].find("/F1 4 0 R"), 9, "/F1 4 0 R /F2 6 0 R");
  return WriteFileBytes(path, AssemblePdf(objs));
}

bool WriteJpxColoursPdf(int components, EJpxPlace place, const std::filesystem::path& path) {
  const std::string image = Stream(
      "/Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Filter /JPXDecode",
      J2kCodestream(1000, 1000, 1000, 1000, components));
  const std::string before = "BT /F1 24 Tf 72 740 Td (Before damage) Tj ET\n";
  const std::string after = "BT /F1 24 Tf 72 300 Td (Hello after the damage) Tj ET\n";
  const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media = "/MediaBox [0 0 612 792]";
  std::vector<std::string> objs;
  switch (place) {
    case EJpxPlace::Page:
      objs = OnePage(pages, media, "/XObject << /Im 6 0 R >>", before + "q 400 0 0 400 100 350 cm /Im Do Q\n" + after,
                     {image});
      break;
    case EJpxPlace::Form:
      // The form's box is the unit square that an image fills, so the scaling on the page sizes
      // the form and the image inside it together to 400 points.
      objs = OnePage(pages, media, "/XObject << /Fm 7 0 R >>", before + "q 400 0 0 400 100 350 cm /Fm Do Q\n" + after,
                     {image, Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] "
                                    "/Resources << /XObject << /Im 6 0 R >> >>",
                                    "/Im Do")});
      break;
    case EJpxPlace::Pattern:
      objs = OnePage(pages, media, "/Pattern << /P 7 0 R >>",
                     before + "q /Pattern cs /P scn 100 350 300 300 re f Q\n" + after,
                     {image, Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 100 100] "
                                    "/XStep 100 /YStep 100 /Resources << /XObject << /Im 6 0 R >> >>",
                                    "q 100 0 0 100 0 0 cm /Im Do Q")});
      break;
  }
  return WriteFileBytes(path, AssemblePdf(objs));
}

bool WriteJp2BoxesPdf(EJp2Boxes kind, EJp2Place place, const std::filesystem::path& path) {
  const std::string data = Jp2BoxesImage(kind);
  // These entries are the same for each kind, so HonestSmall declares 1000 x 1000 pixels here
  // while its codestream has 8 x 8.
  const std::string jpx = "/Width 1000 /Height 1000 /BitsPerComponent 8 /ColorSpace /DeviceGray /Filter /JPXDecode";
  const std::string before = "BT /F1 24 Tf 72 740 Td (Before damage) Tj ET\n";
  const std::string after = "BT /F1 24 Tf 72 300 Td (Hello after the damage) Tj ET\n";
  const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", media = "/MediaBox [0 0 612 792]";
  const std::string draw = "q 400 0 0 400 100 350 cm /Im Do Q\n";
  std::vector<std::string> objs;
  switch (place) {
    case EJp2Place::Page:
      objs = OnePage(pages, media, "/XObject << /Im 6 0 R >>", before + draw + after,
                     {Stream("/Type /XObject /Subtype /Image " + jpx, data)});
      break;
    case EJp2Place::SoftMask:
      // The visible image is complete, 10 x 10 grey pixels in 100 bytes; the JPEG 2000 data is
      // reached only through its /SMask.
      objs = OnePage(pages, media, "/XObject << /Im 6 0 R >>", before + draw + after,
                     {Stream("/Type /XObject /Subtype /Image /Width 10 /Height 10 /BitsPerComponent 8 "
                             "/ColorSpace /DeviceGray /SMask 7 0 R",
                             std::string(100, '\x80')),
                      Stream("/Type /XObject /Subtype /Image " + jpx, data)});
      break;
    case EJp2Place::Inline:
      // The binary data stands in the content stream itself between ID and EI, with no length
      // given, so a reader has to work out where it ends.
      objs = OnePage(pages, media, "",
                     before + "q 200 0 0 100 100 400 cm BI /W 1000 /H 1000 /BPC 8 /CS /G /F /JPXDecode ID " + data +
                         " EI Q\n" + after,
                     {});
      break;
    case EJp2Place::Stamp:
      objs = OnePage(pages, media + " /Annots [8 0 R]", "", before + after,
                     {Stream("/Type /XObject /Subtype /Image " + jpx, data),
                      Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 130] /Resources << /XObject << /Im 6 0 R >> >>",
                             "q 100 0 0 100 0 0 cm /Im Do Q"),
                      "<< /Type /Annot /Subtype /Stamp /Rect [300 500 500 630] /AP << /N 7 0 R >> /F 4 >>"});
      break;
  }
  return WriteFileBytes(path, AssemblePdf(objs));
}

bool WriteStandInWidthsPdf(const std::string& widths, int size, const std::filesystem::path& path) {
  // `widths` goes between the brackets unchecked. Codes 32 to 126 call for 95 numbers separated by
  // spaces.
  const std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 126 /Widths [" +
                           widths + "] /Encoding /WinAnsiEncoding >>";
  const std::string sz = std::to_string(size);
  std::vector<std::string> objs = OnePage(
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 792]", "",
      "BT /F1 " + sz + " Tf 72 700 Td (Plain line in Helvetica) Tj ET\n"
      "BT /F2 " + sz + " Tf 72 650 Td (Annual Health Survey title line) Tj ET\n"
      "BT /F1 " + sz + " Tf 72 600 Td (Closing line) Tj ET\n",
      {font});
  objs[2].replace(objs[2].find("/F1 4 0 R"), 9, "/F1 4 0 R /F2 6 0 R");
  return WriteFileBytes(path, AssemblePdf(objs));
}

bool WriteRefusedJpxBesideImagePdf(const std::filesystem::path& path) {
  std::string rgb;
  // Fills 270,000 bytes, exactly what the image dictionary declares: red rises to the right and
  // green with each row, from 0 at position 0 to 255 at position 299, and blue stays at 128.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) rgb += {static_cast<char>(x * 255 / 299), static_cast<char>(y * 255 / 299), '\x80'};
  const std::string bytes = AssemblePdf(OnePage(
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 792]", "/XObject << /Im 6 0 R /Photo 7 0 R >>",
      "q 300 0 0 300 72 72 cm /Im Do Q q 72 0 0 72 400 400 cm /Photo Do Q\n" + std::string(kText),
      {Stream("/Type /XObject /Subtype /Image /Width 1000 /Height 1000 /ColorSpace /DeviceGray /BitsPerComponent 8 "
              "/Filter /JPXDecode",
              J2kCodestream(1000, 1000, 1000, 1000, 16384)),
       Stream("/Type /XObject /Subtype /Image /Width 300 /Height 300 /ColorSpace /DeviceRGB /BitsPerComponent 8", rgb)}));
  return WriteFileBytes(path, bytes);
}

bool WriteNumberedGridPdf(int cells, const std::filesystem::path& path) {
  // The grid step is the side divided by `cells`, so there must be at least one.
  if (cells < 1) return false;
  const std::string bytes =
      AssemblePdf(OnePage("<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "/MediaBox [0 0 612 792]", "",
                          GridContent(cells, true), {}));
  return WriteFileBytes(path, bytes);
}

bool WriteMarkPilePdf(int pages, int marks, const std::filesystem::path& path) {
  if (pages < 1 || marks < 0) return false;
  // Helvetica's A, B, E, K and P are all 667 units wide: at 24 points a character spacing of
  // -16.008 draws every glyph of the string at its start.
  static const char kMarks[] = "BEKP";
  // At 667 units a glyph advances 667 x 24 / 1000 = 16.008 points, which the character spacing
  // takes back exactly. The mark codes repeat in the order B, E, K, P; with no marks the string is
  // just the A.
  std::string content = std::string(kText) + "BT /F2 24 Tf 72 600 Td -16.008 Tc (A";
  for (int i = 0; i < marks; ++i) content += kMarks[i % 4];
  content += ") Tj ET\n";
  std::vector<unsigned char> packed(compressBound(static_cast<uLong>(content.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  if (compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(content.data()),
                static_cast<uLong>(content.size()), Z_BEST_COMPRESSION) != Z_OK)
    return false;
  // Maps A to an Arabic letter and the other four codes to Arabic combining marks, so the
  // extracted text is one letter followed by `marks` marks in the same place. The 5 has to match
  // the number of pairs.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Marks def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "5 beginbfchar <41> <0628> <42> <064E> <45> <0650> <4B> <0651> <50> <0652> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  // Catalog 1, pages 2, fonts 3 and 4, the map 5, the content 6 (every page draws it), pages from 7.
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>", "", kFont,
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 5 0 R >>",
      Stream("", cmap),
      Stream("/Filter /FlateDecode", std::string(reinterpret_cast<const char*>(packed.data()), packedSize))};
  std::string kids;
  for (int k = 0; k < pages; ++k) {
    kids += std::to_string(7 + k) + " 0 R ";
    objs.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R "
                   ">> >> /Contents 6 0 R >>");
  }
  // Filled in last, because the list of children is complete only after the loop; the empty body
  // kept number 2 free until then.
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  return WriteFileBytes(path, AssemblePdf(objs));
}

bool WriteManyPagesPdf(int pages, const std::filesystem::path& path) {
  if (pages < 1) return false;
  // Catalog 1, pages 2, font 3, then page k at 4 + 2k and its content at 5 + 2k.
  std::vector<std::string> objs(3 + 2 * static_cast<size_t>(pages));
  objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids;
  for (int k = 0; k < pages; ++k) kids += std::to_string(4 + 2 * k) + " 0 R ";
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  objs[2] = kFont;
  char line[160];
  for (int k = 0; k < pages; ++k) {
    // The quote operator used below moves down by the leading of 11 points before it shows its
    // string, so the first line is at 749 and the fortieth at 320, above the table, whose top is
    // at 228.
    std::string c = "BT /F1 9 Tf 11 TL 56 760 Td\n";
    for (int i = 0; i < 40; ++i) {
      std::snprintf(line, sizeof line, "(Page %d line %d: the figure for item %d is %d.%02d) '\n", k + 1, i + 1,
                    k * 40 + i, (k * 7919 + i * 31) % 10000, (k + i) % 100);
      c += line;
    }
    c += "ET\n0 G 0.5 w\n";
    // Five columns of 80 points and six rows of 18 span 56 to 456 across and 120 to 228 up. Row 1
    // in the cell texts is the bottom row.
    const double x0 = 56, y0 = 120, cw = 80, rh = 18;
    for (int r = 0; r <= 6; ++r) {
      std::snprintf(line, sizeof line, "%.1f %.1f m %.1f %.1f l S\n", x0, y0 + r * rh, x0 + 5 * cw, y0 + r * rh);
      c += line;
    }
    for (int col = 0; col <= 5; ++col) {
      std::snprintf(line, sizeof line, "%.1f %.1f m %.1f %.1f l S\n", x0 + col * cw, y0, x0 + col * cw, y0 + 6 * rh);
      c += line;
    }
    for (int r = 0; r < 6; ++r)
      for (int col = 0; col < 5; ++col) {
        std::snprintf(line, sizeof line, "BT /F1 9 Tf %.1f %.1f Td (P%dR%dC%d %d) Tj ET\n", x0 + col * cw + 4,
                      y0 + r * rh + 5, k + 1, r + 1, col + 1, (k * 131 + r * 17 + col) % 997);
        c += line;
      }
    // Object numbers start at 1 and indexes at 0, so page object 4 + 2k is stored at index 3 + 2k,
    // and its content right after it.
    objs[3 + 2 * static_cast<size_t>(k)] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 "
                                           "0 R >> >> /Contents " + std::to_string(5 + 2 * k) + " 0 R >>";
    objs[4 + 2 * static_cast<size_t>(k)] = Stream("", c);
  }
  return WriteFileBytes(path, AssemblePdf(objs));
}

bool WriteSharedEntriesPdf(int pages, const std::filesystem::path& path) {
  if (pages < 1) return false;
  // Catalog 1, pages 2, the shared dictionary 3, then for page k (from 0) its page, content, image
  // and form at 4 + 4k ... 7 + 4k.
  const size_t n = static_cast<size_t>(pages);
  std::vector<std::string> objs(3 + 4 * n);
  objs[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  std::string kids, images, forms;
  for (int k = 0; k < pages; ++k) {
    const std::string at = std::to_string(4 + 4 * k), name = std::to_string(k + 1);
    kids += at + " 0 R ";
    images += "/Im" + name + " " + std::to_string(6 + 4 * k) + " 0 R ";
    forms += "/Fm" + name + " " + std::to_string(7 + 4 * k) + " 0 R ";
  }
  objs[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  // All pages and forms use this one dictionary, so each of them names 2 x `pages` entries but
  // draws only its own. The forms are listed in the dictionary they use as resources, so following
  // resources without following the drawing leads round in a circle.
  objs[2] = "<< /XObject << " + images + forms + ">> >>";
  for (int k = 0; k < pages; ++k) {
    const size_t at = 3 + 4 * static_cast<size_t>(k);
    const std::string name = std::to_string(k + 1);
    objs[at] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 3 0 R /Contents " +
               std::to_string(5 + 4 * k) + " 0 R >>";
    objs[at + 1] = Stream("", "q 100 0 0 50 20 120 cm /Im" + name + " Do Q q 1 0 0 1 20 20 cm /Fm" + name + " Do Q");
    // Two RGB pixels. The page index fills the first three bytes, so the images differ from each
    // other for up to 16,777,216 pages and cannot be taken for one another.
    const unsigned char samples[6] = {static_cast<unsigned char>(k), static_cast<unsigned char>(k >> 8),
                                      static_cast<unsigned char>(k >> 16), 200, static_cast<unsigned char>(k * 7), 90};
    objs[at + 2] = Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                          std::string(reinterpret_cast<const char*>(samples), sizeof samples));
    objs[at + 3] = Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources 3 0 R",
                          "q 50 0 0 25 0 0 cm /Im" + name + " Do Q");
  }
  return WriteFileBytes(path, AssemblePdf(objs));
}

bool WriteImagePagesPdf(int pages, const std::filesystem::path& path, const std::string& password) {
  if (pages < 1) return false;
  PdfFixture pdf;
  for (int k = 1; k <= pages; ++k)
    pdf.page("BT /F1 24 Tf 72 720 Td (Page " + std::to_string(k) + ") Tj ET q 256 0 0 192 72 400 cm /ImP Do Q");
  // Each page gets resources of its own holding its own image /ImP.
  pdf.onPage([](fz_context* ctx, pdf_document* doc, pdf_obj* page, int index) {
    constexpr int kW = 64, kH = 48;
    // The page works on a copy of its resources, so adding /ImP does not change a dictionary that
    // other pages may use.
    pdf_obj* res = pdf_copy_dict(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources)));
    // This hands the reference over to the page. `res` stays usable below without a reference of
    // its own because the page's dictionary keeps it alive.
    pdf_dict_put_drop(ctx, page, PDF_NAME(Resources), res);
    fz_buffer* samples = fz_new_buffer(ctx, kW * kH * 3);
    pdf_obj* dict = nullptr;
    pdf_obj* ref = nullptr;
    // MuPDF's error handling jumps with longjmp, so locals that are set in the try block and read
    // in the always block have to be registered or their values may be lost.
    fz_var(dict);
    fz_var(ref);
    fz_try(ctx) {
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
          // The index enters all three colour values, so neighbouring pages get different images.
          // The mask keeps each sum within one byte: at x = 63 and index 10, 262 becomes 6.
          fz_append_byte(ctx, samples, (x * 4 + index) & 0xFF);
          fz_append_byte(ctx, samples, (y * 5 + index * 3) & 0xFF);
          fz_append_byte(ctx, samples, (index * 7 + x + y) & 0xFF);
        }
      dict = pdf_new_dict(ctx, doc, 6);
      pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
      pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
      pdf_dict_put_int(ctx, dict, PDF_NAME(Width), kW);
      pdf_dict_put_int(ctx, dict, PDF_NAME(Height), kH);
      pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), PDF_NAME(DeviceRGB));
      pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
      // The final 0 says that the samples are not already compressed. The dictionary entry made
      // next takes its own reference to the stream, so `ref` can be dropped below.
      ref = pdf_add_stream(ctx, doc, samples, dict, 0);
      pdf_dict_puts(ctx, pdf_dict_put_dict(ctx, res, PDF_NAME(XObject), 1), "ImP", ref);
    }
    // Runs after success and failure alike. The drop functions accept null, which covers an error
    // raised before `dict` or `ref` was set.
    fz_always(ctx) {
      pdf_drop_obj(ctx, ref);
      pdf_drop_obj(ctx, dict);
      fz_drop_buffer(ctx, samples);
    }
    // Passes the error on after the clean-up, so the caller's handling sees it and the page is not
    // left without its image unnoticed.
    fz_catch(ctx) fz_rethrow(ctx);
  });
  // An empty password leaves the file unencrypted; otherwise the same password is given for both
  // arguments. This has to come before the save.
  if (!password.empty()) pdf.encrypt(password, password);
  return pdf.save(path);
}

}  // namespace brisktest
