// Small crafted PDFs that cost a careless reader unbounded time or memory, written as raw bytes:
//
//   HugeCount   a page tree that claims /Count 2147483647 over one page
//   CountLoop   a page tree whose node lists itself among its kids, claiming a huge /Count
//   TallPage    a page 99,999,999 points tall with text at its top and its bottom
//   UserUnit    a 14400-point page magnified by /UserUnit 10000, text at its top and bottom
//   FormFanOut  a form that draws another ten times, nine levels deep, under text
//   HugeImage   an image declaring 100000 x 100000 pixels drawn beside text
//   DeepForms   2,000 nested forms drawn beside text
//   HugeImageFirst, HugeFlateImage, HugeBitImage, HugeSoftMask
//               a 100000 x 100000 image drawn before the text: raw RGB, Flate-compressed, a 1-bit
//               stencil mask, and a small image whose soft mask declares that size
//   FlateBomb   an 18500 x 18500 RGB image whose 1 GB of pixels Flate packs into about 1 MB, drawn
//               before the text
//   FarPath     lines whose ends lie near and beyond the range of an int, crossing the page
//   RulingGrid  a 300 x 300 ruled grid filling the page below the text, numbers in its top row, left
//               column and diagonal
//   BrokenJpx, Jbig2OwnGlobals
//               an image drawn before the text that MuPDF cannot load: JPEG 2000 data that is not
//               JPEG 2000, a JBIG2 image that names itself as its global segments
//   JpxManyComponents
//               a 60 KB JPEG 2000 image declaring 16,384 components of 1000 x 1000 samples (64 GB of
//               decoder memory), drawn before the text
//   JpxInPattern
//               the JpxManyComponents image drawn by a tiling pattern that fills a square before the text
//   Type3DrawsItself
//               text in a Type 3 font whose glyph shows itself, before the text
//   HugeBoxTextAtOrigin
//               a page 99,999,999 points square whose text lies near its origin (its bottom left)
//   JpxAfterLongBox
//               the JpxManyComponents codestream in a JP2 file whose header box follows a 70 KB box
//               (beyond the first 64 KB), drawn before the text
//   JpxInAnnotation
//               the JpxManyComponents image drawn only by the normal appearance of a stamp annotation
//   JpxInWidgetStates
//               the JpxManyComponents image drawn by a check box's appearances in every state (normal
//               and down, on and off; the box is on)
//   BrokenJpxInAnnotation
//               the BrokenJpx image drawn by a stamp annotation's appearance before the stamp's own
//               text ("Stamp")
//   BadShading  an axial shading whose sampled function declares 1,000,000,000 samples (MuPDF cannot
//               load it), painted before the text
//   BadShadingPattern
//               the same shading as the pattern that fills a square and then a line of text
//               ("Painted"), before the text in black
//   TwoFailures an image MuPDF cannot load (BrokenJpx), a line of text ("Between"), then the
//               BadShading shading, before the text
//
// and pages whose content goes beyond what MuPDF's interpreter may nest or raise (InterpreterCases),
// before the text:
//   SelfDrawingResources
//               the page, a tiling pattern, a form and a Type 3 font share one resource dictionary,
//               and the pattern's cell, the form and the font's glyph each fill a square with the
//               pattern, draw the form and show the glyph, as the page does (a file of 2 KB)
//   PatternAndGlyphDrawThemselves
//               the same without the form
//   PatternPaintsItself
//               the same with the pattern alone
//   FormAndGlyphDrawThemselves
//               the same with the form and the font, no pattern (MuPDF stops both cycles itself)
//   ErrorFlood  a form whose content is 99 syntax errors, drawn 120 times
// and a page on which memory runs out part way through its content:
//   InlineImageBeyondMemory
//               "Before", then an inline image declaring 20000 x 20000 RGB samples (1.2 GB, which
//               MuPDF decodes as it reads the content, beyond the largest allocation) of a few
//               hex-coded bytes
//
// Every page carries the text "Survivor" so that a reader that keeps the rest of a page shows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brisktest {

enum class EHostile {
  HugeCount,
  CountLoop,
  TallPage,
  UserUnit,
  FormFanOut,
  HugeImage,
  DeepForms,
  HugeImageFirst,
  HugeFlateImage,
  HugeBitImage,
  HugeSoftMask,
  FlateBomb,
  FarPath,
  RulingGrid,
  BrokenJpx,
  Jbig2OwnGlobals,
  JpxManyComponents,
  JpxInPattern,
  Type3DrawsItself,
  HugeBoxTextAtOrigin,
  JpxAfterLongBox,
  JpxInAnnotation,
  JpxInWidgetStates,
  BrokenJpxInAnnotation,
  BadShading,
  BadShadingPattern,
  TwoFailures,
  SelfDrawingResources,
  PatternAndGlyphDrawThemselves,
  PatternPaintsItself,
  FormAndGlyphDrawThemselves,
  ErrorFlood,
  InlineImageBeyondMemory,
};

struct HostileCase {
  EHostile kind;
  const char* name;
};

// A page with the text "Survivor Q" in Helvetica whose "Q" is drawn in a marked-content sequence
// whose /ActualText is `chars` times "x", the content stream packed with Flate (40,000,000
// characters make a file of about 40 KB).
bool WriteLongActualTextPdf(size_t chars, const std::filesystem::path& path);

// Every case, in the order above, but Jbig2OwnGlobals: the page tools check their output by
// loading its images and refuse the file for that image.
const std::vector<HostileCase>& HostileCases();

// Writes the case's file; false when it cannot be written. With plainPageAfter, a second page
// follows that shows "Plain" in Helvetica and has resources of its own.
bool WriteHostilePdf(EHostile kind, const std::filesystem::path& path, bool plainPageAfter = false);

// What reading a case's page comes to: its text is read (None), or the page fails because its
// content nests deeper than MuPDF's interpreter can run it (its error stack overflows), raises
// errors beyond any real page (10,000 and more), or because memory ran out part way.
enum class EPageFailure { None, Nesting, Errors, Memory };

struct InterpreterCase {
  EHostile kind;
  const char* name;
  EPageFailure failure;
};

// SelfDrawingResources to InlineImageBeyondMemory above, in that order, with what each comes to.
const std::vector<InterpreterCase>& InterpreterCases();

// Writes one page with the ruled grid of RulingGrid, `cells` by `cells`, and a number in every cell
// (cells * cells short lines of text); false when it cannot be written.
bool WriteNumberedGridPdf(int cells, const std::filesystem::path& path);

// Writes a document of `pages` pages that all draw one content stream: "Survivor" and an Arabic
// letter (beh) with `marks` vowel marks drawn on it, fatha, kasra, shadda and sukun in turn (a
// text of one letter and its marks in canonical order: all the fathas, then the kasras and so on).
// Each page of 8,000 marks packs into a few hundred bytes.
bool WriteMarkPilePdf(int pages, int marks, const std::filesystem::path& path);

// Writes a document of `pages` pages, each with 40 lines of text and a ruled table of 6 x 5 cells
// whose texts differ from page to page (what makes a spreadsheet's shared strings grow); false when
// it cannot be written.
bool WriteManyPagesPdf(int pages, const std::filesystem::path& path);

// Writes a document of `pages` pages that all name one resource dictionary of `pages` images and
// `pages` forms, as some producers write long documents: page k draws its image /Imk and its form
// /Fmk, whose resources are that same dictionary and which draws the image again, smaller (each
// image 2 x 1 RGB samples of its own); false when it cannot be written.
bool WriteSharedEntriesPdf(int pages, const std::filesystem::path& path);

// Writes a document of `pages` pages, each with a line of text and an image of its own (64 x 48 RGB
// samples stored uncompressed, different on every page: about 9 KB a page), protected with
// `password` as user and owner password when it is not empty; false when it cannot be written.
bool WriteImagePagesPdf(int pages, const std::filesystem::path& path, const std::string& password = std::string());

// Pages far beyond the largest page size (200 inches), with the lines of text a reader keeps:
//   TextSpreadOver1e6       a 1,000,000-point square with a line at its top, its middle and its
//                           bottom left
//   LinesEvery10000         the same square with a line every 10,000 points down its left edge
//   WideThin                a page 1,000,000 points wide and 792 high with a line at each end
//   LineAcrossTextNearOrigin
//                           a 99,999,999-point square whose drawing (a line) spans more than 200
//                           inches, with text near its origin beside the line
//   Box1e9, Box2e9          squares of 1e9 and 2e9 points with text near their origin
//   BackgroundFill1e9       a 1e9-point square filled with a colour, text near its origin
//   CentredOrigin1e9        a page from -1e9 to 1e9 on both axes, text near the origin (its middle)
//   TinyUserUnit1e9         a 1e9 square with /UserUnit 0.0001 (100,000 points wide), its text 0.0024
//                           points high
//   ScaledContent           a 1e7-point square whose content is scaled by 10,000 (a line of
//                           240,000-point text)
// and pages that cannot be kept whole in a page of the largest size:
//   TextAtAFarCorner1e9     text at 999,999,000 points, where a float tells no glyph from the next
//   TextTooDenseToFit       a line every 200 points down a 1,000,000-point square: drawn small enough
//                           to fit, the text would be below half a point
//   DrawingBeyondTheLargestSize
//                           no text, a frame around a 1,000,000-point square
struct HugePageCase {
  const char* name;
  std::string pageEntries;         // the page's /MediaBox and any other entries
  std::string content;
  std::vector<std::string> lines;  // the lines of text, top first (empty when the page cannot be kept)
};

const std::vector<HugePageCase>& HugePageCases();

// Writes the case's file (Helvetica as /F1); false when it cannot be written.
bool WriteHugePagePdf(const HugePageCase& c, const std::filesystem::path& path);

// Fonts whose /Widths is no array (the text a reader keeps is three lines: "Plain line in
// Helvetica", "Annual Health Survey title line" in the font, "Closing line"):
//   MissingObject   a TrueType font (Arial, not embedded) whose /Widths names an object the file lacks
//   NameWidths      a Type 1 font (Helvetica) whose /Widths is a name
//   NumberWidths    the same with /Widths a number
struct FontWidthsCase {
  const char* name;
  std::string font;  // the font dictionary
};

const std::vector<FontWidthsCase>& FontWidthsCases();

// A JPEG 2000 image of 1000 x 1000 samples and more colour components than a colour space holds
// (MuPDF decodes it in full, then gives up on its colours), drawn between "Before damage" and
// "Hello after the damage": directly by the page, by a form, or by a tiling pattern that fills a
// square.
enum class EJpxPlace { Page, Form, Pattern };
bool WriteJpxColoursPdf(int components, EJpxPlace place, const std::filesystem::path& path);

// A line "Annual Health Survey title line" at `size` points in a TrueType font (Arial, not embedded,
// so drawn by a stand-in program) whose /Widths for codes 32 to 126 is `widths` (95 numbers),
// between two lines in Helvetica, "Plain line in Helvetica" and "Closing line".
bool WriteStandInWidthsPdf(const std::string& widths, int size, const std::filesystem::path& path);

// Writes the case's file; false when it cannot be written.
bool WriteFontWidthsPdf(const FontWidthsCase& c, const std::filesystem::path& path);

// Writes a page that draws the JpxManyComponents image (object 6) beside a 300 x 300 RGB image stored
// without compression (object 7, a gradient, drawn 72 points wide), then the text; false when it
// cannot be written.
bool WriteRefusedJpxBesideImagePdf(const std::filesystem::path& path);

// A JPEG 2000 codestream declaring an image of width x height samples in tiles of tileWidth x
// tileHeight, with `components` 8-bit components, and a tile part of 64 zero bytes.
std::string J2kCodestream(uint32_t width, uint32_t height, uint32_t tileWidth, uint32_t tileHeight, int components);

// A JP2 file around `codestream`: signature, file type, a box of `padding` bytes when it is not 0,
// the header box (its image header declaring width x height samples of `components` components;
// when opacityChannels is not 0, a channel definition box that makes the last opacityChannels
// components opacity) and the codestream box.
std::string Jp2File(const std::string& codestream, uint32_t width, uint32_t height, int components,
                    size_t padding = 0, int opacityChannels = 0);

// One JP2 box of `type` around `body`, its length in the extended form (XLBox) when `extended`.
std::string Jp2Box(const char* type, const std::string& body, bool extended = false);

// JP2 box chains around a codestream whose decoding the budget refuses (J2kCodestream of 16,384
// components of 1000 x 1000) and, for the controls, around a small one (8 x 8, one component). The
// decoder reads a JPEG 2000 image that does not start with a codestream as a box chain, whatever
// its first box:
//   NoSignatureColourFirst  no signature box, a colour specification box first, then the header
//                           and the codestream
//   NoSignatureHeaderFirst  no signature box, an image header box of 8 x 8 first
//   ExtendedSignature       the signature box with its length in the extended form
//   ExtendedEveryBox        every box with its length in the extended form, no signature box
//   DecoyInHeader           a small codestream box inside the header superbox, the large one after
//   HonestSmall             a whole JP2 file of the small codestream (a control: it is drawn)
//   HonestLarge             a whole JP2 file of the large codestream (a control: refused as before)
enum class EJp2Boxes {
  NoSignatureColourFirst,
  NoSignatureHeaderFirst,
  ExtendedSignature,
  ExtendedEveryBox,
  DecoyInHeader,
  HonestSmall,
  HonestLarge,
};
struct Jp2BoxesCase {
  EJp2Boxes kind;
  const char* name;
  bool refused;  // whether the budget refuses the image
};
const std::vector<Jp2BoxesCase>& Jp2BoxesCases();
std::string Jp2BoxesImage(EJp2Boxes kind);

// Where the page draws the image, between "Before damage" and "Hello after the damage": as an image
// XObject, as the soft mask of a 10 x 10 gray image, inline in the content stream, or only in a
// stamp annotation's appearance.
enum class EJp2Place { Page, SoftMask, Inline, Stamp };
bool WriteJp2BoxesPdf(EJp2Boxes kind, EJp2Place place, const std::filesystem::path& path);

// A PDF from numbered object bodies (object k is bodies[k - 1]; object 1 must be the catalog), with
// a correct cross-reference table.
std::string AssemblePdf(const std::vector<std::string>& bodies);

}  // namespace brisktest
