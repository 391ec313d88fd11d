// What the pages a user leaves out drew stays behind, however the document shares its resources:
// one resource dictionary for all pages (as a Writer document has it), one inherited from the page
// tree's node, or one per page naming what every page draws; and whatever draws it: an image, a
// form (with resources of its own or without), a tiling pattern, a shading, a Type 3 font, a soft
// mask, an annotation's appearance, a colour space; and names spelled as MuPDF reads them in the
// dictionary and the content alike (cut at 127 bytes, # escapes that are none). Rearrange (page 2
// left out), split (pages 1 and 3, and every page into files of its own) and combine (pages 1 and
// 3) each write files in which qpdf finds nothing of a page left out, and the pages kept render as
// they did (MuPDF's renderer, pixel for pixel), as do those of a combine of every page. A name in
// the content that no key matches keeps every entry of its kind. The tagged case: the structure elements of a page left out go with their alternate texts,
// the parent tree's entries and the forms they name, and the rest keep their order. A Writer
// document made by LibreOffice, with a picture on each page, gives single pages about the size qpdf
// makes of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AssemblyTestSupport.h"
#include "Common/FileHelper.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/RearrangePDFImp.h"
#include "reader/PageImageRenderer.h"
#include "support/HostilePdfs.h"
#include "support/TestDirs.h"

using namespace assemblytest;

namespace {

// Per object of a PDF as qpdf reads it (stream data decoded), which of the markers given on the
// command line it holds, in its dictionary, strings, names or data: "marker: object object ...".
const char kFind[] = R"PY(
import json, sys, base64
d = json.load(sys.stdin)
found = {m: [] for m in sys.argv[1:]}
for k, o in d['qpdf'][1].items():
    text = json.dumps(o).encode()
    if 'stream' in o and 'data' in o['stream']:
        text += base64.b64decode(o['stream']['data'])
    for m in found:
        if m.encode() in text:
            found[m].append(k)
for m, objs in found.items():
    print(m + ':' + ' '.join(objs))
)PY";

// The markers of `markers` that some object of `pdf` holds, in their order, joined by spaces.
std::string MarkersIn(const fs::path& pdf, const fs::path& script, const std::vector<std::string>& markers) {
  std::string args, out;
  for (const std::string& m : markers) args += " " + m;
  RunCommand("qpdf --json=2 --json-stream-data=inline " + Quote(pdf) + " | /usr/bin/python3 " + Quote(script) + args,
             &out);
  std::string present;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && colon + 1 < line.size())
      present += (present.empty() ? "" : " ") + line.substr(0, colon);
  }
  return present;
}

// MuPDF's rendering of page `page` (from 1) of `pdf` at 36 dpi, as PNM bytes.
std::string Render(const fs::path& pdf, int page, const fs::path& dir) {
  const fs::path out = dir / "render.pnm";
  fs::remove(out);
  RunCommand("mutool draw -q -r 36 -o " + Quote(out) + " " + Quote(pdf) + " " + std::to_string(page));
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

enum class Sharing { AllPages, Inherited, PerPage };
enum class Drawn { Image, InlineImage, Form, FormWithoutResources, Pattern, Shading, Type3, SoftMask, Appearance, ColorSpace };
// How the dictionary and the content both spell the names of the pages' images: as MuPDF reads
// them, a name is cut at 127 bytes and a # not followed by two hex digits (or by 00) stays a #.
enum class Naming { Plain, Long, EscapeNotHex, EscapeNul, EscapeCut };

struct ResourceCase {
  const char* name;
  Sharing sharing;
  Drawn drawn;
  Naming naming = Naming::Plain;
};

// The name of page k's image, after its slash (followed by a blank wherever it is written).
std::string ImageName(Naming naming, const std::string& k) {
  switch (naming) {
    case Naming::Long: return "Im" + k + std::string(140, 'x');
    case Naming::EscapeNotHex: return "Im" + k + "#4G";
    case Naming::EscapeNul: return "Im" + k + "#00x";
    case Naming::EscapeCut: return "Im" + k + "#2";
    default: return "Im" + k;
  }
}

// Three pages; page k shows "PAGEkTEXT" and draws, as the case says, a 4 x 1 image whose samples
// spell "PAGEkIMAGE.." and what the case adds (a form, pattern, glyph, mask or appearance holding
// "PAGEk"). Objects: 1 catalogue, 2 page tree, 3-5 pages, 6-8 contents, 9 font, 10-12 images,
// 13-15 what the case adds per page, 16-18 its second part, 19 the dictionary naming everything,
// 20-22 the per-page dictionaries.
std::string ResourcesPdf(const ResourceCase& c) {
  std::vector<std::string> o(22);
  o[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  o[1] = std::string("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3") +
         (c.sharing == Sharing::Inherited ? " /Resources 19 0 R" : "") + " >>";
  o[8] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  std::string xobjects, patterns, shadings, fonts = "/F1 9 0 R", states, spaces;
  for (int k = 1; k <= 3; ++k) {
    const std::string K = std::to_string(k), page = "PAGE" + K, im = ImageName(c.naming, K);
    const std::string extra = std::to_string(12 + k), second = std::to_string(15 + k);
    const std::string image = "q 100 0 0 50 0 0 cm /" + im + " Do Q\n";
    o[9 + k - 1] = Stream("/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                          page + "IMAGE..");
    xobjects += " /" + im + " " + std::to_string(9 + k) + " 0 R";
    std::string content = "BT /F1 18 Tf 72 700 Td (" + page + "TEXT) Tj ET\n";
    std::string annots;
    switch (c.drawn) {
      case Drawn::Image:
        content += "q 1 0 0 1 72 500 cm " + image + "Q\n";
        o[12 + k - 1] = "null";
        o[15 + k - 1] = "null";
        break;
      case Drawn::InlineImage:
        // Its samples read as operators naming page 2's image, were they read as content.
        content += "q 100 0 0 50 72 400 cm BI /W 4 /H 2 /CS /RGB /BPC 8 ID /Im2 Do /Im2 Do /Im2 Do \nEI Q\n"
                   "q 1 0 0 1 72 500 cm " + image + "Q\n";
        o[12 + k - 1] = "null";
        o[15 + k - 1] = "null";
        break;
      case Drawn::Form:
      case Drawn::FormWithoutResources:
        o[12 + k - 1] = Stream(std::string("/Type /XObject /Subtype /Form /BBox [0 0 100 100]") +
                                   (c.drawn == Drawn::Form ? " /Resources 19 0 R" : ""),
                               "% " + page + "FORM\n" + image);
        o[15 + k - 1] = "null";
        xobjects += " /Fm" + K + " " + extra + " 0 R";
        content += "q 1 0 0 1 72 400 cm /Fm" + K + " Do Q\n";
        break;
      case Drawn::Pattern:
        o[12 + k - 1] = Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                               "/Resources 19 0 R",
                               "% " + page + "PATTERN\nq 20 0 0 10 0 0 cm /" + im + " Do Q\n");
        o[15 + k - 1] = "null";
        patterns += " /P" + K + " " + extra + " 0 R";
        content += "/Pattern cs /P" + K + " scn 72 300 200 100 re f\n";
        break;
      case Drawn::Shading:
        o[12 + k - 1] = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function " + second +
                        " 0 R /BriskMarker (" + page + "SHADING) >>";
        o[15 + k - 1] = "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 " + std::to_string(k * 0.3) + "] /N 1 >>";
        shadings += " /Sh" + K + " " + extra + " 0 R";
        content += "q 72 300 200 100 re W n /Sh" + K + " sh Q\n";
        break;
      case Drawn::Type3:
        o[12 + k - 1] = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 10 10] /FontMatrix [0.1 0 0 0.1 0 0] "
                        "/CharProcs << /a " + second + " 0 R >> /Encoding << /Type /Encoding /Differences [97 /a] >> "
                        "/FirstChar 97 /LastChar 97 /Widths [10] /Resources 19 0 R >>";
        o[15 + k - 1] = Stream("", "% " + page + "GLYPH\n10 0 d0 q 10 0 0 5 0 0 cm /" + im + " Do Q\n");
        fonts += " /T" + K + " " + extra + " 0 R";
        content += "BT /T" + K + " 40 Tf 72 300 Td (aa) Tj ET\n";
        break;
      case Drawn::SoftMask:
        o[12 + k - 1] = "<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G " + second + " 0 R >> >>";
        o[15 + k - 1] = Stream("/Type /XObject /Subtype /Form /Group << /S /Transparency /CS /DeviceRGB >> "
                               "/BBox [0 0 612 792] /Resources 19 0 R",
                               "% " + page + "MASK\nq 200 0 0 100 72 300 cm /" + im + " Do Q\n");
        states += " /GS" + K + " " + extra + " 0 R";
        content += "q /GS" + K + " gs 0 0 1 rg 72 300 200 100 re f Q\n";
        break;
      case Drawn::Appearance:
        o[12 + k - 1] = "<< /Type /Annot /Subtype /Stamp /Rect [72 300 272 400] /P " + std::to_string(2 + k) +
                        " 0 R /AP << /N " + second + " 0 R >> >>";
        o[15 + k - 1] = Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources 19 0 R",
                               "% " + page + "APPEARANCE\nq 2 0 0 2 0 0 cm " + image + "Q\n");
        annots = " /Annots [" + extra + " 0 R]";
        break;
      case Drawn::ColorSpace:
        // The lookup table's two colours spell the page's marker; the family names are none of
        // the dictionary's.
        o[12 + k - 1] = "[/Indexed /DeviceRGB 1 (" + page + "C)]";
        o[15 + k - 1] = "null";
        spaces += " /CS" + K + " " + extra + " 0 R";
        content += "/DeviceRGB cs 0 0 1 sc 72 250 100 40 re f /CS" + K + " cs 1 sc 72 300 200 100 re f\n";
        break;
    }
    o[5 + k - 1] = Stream("", content);
    const std::string resources = c.sharing == Sharing::AllPages ? " /Resources 19 0 R"
                                  : c.sharing == Sharing::PerPage ? " /Resources " + std::to_string(19 + k) + " 0 R"
                                                                  : "";
    o[2 + k - 1] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" + resources + " /Contents " +
                   std::to_string(5 + k) + " 0 R" + annots + " >>";
  }
  std::string all = "<< /Font << " + fonts + " >> /XObject << " + xobjects + " >> /ProcSet [/PDF /Text /ImageC]";
  if (!patterns.empty()) all += " /Pattern << " + patterns + " >>";
  if (!shadings.empty()) all += " /Shading << " + shadings + " >>";
  if (!states.empty()) all += " /ExtGState << " + states + " >>";
  if (!spaces.empty()) all += " /ColorSpace << " + spaces + " >>";
  all += " >>";
  o[18] = all;
  for (int k = 1; k <= 3; ++k) o[19 + k - 1] = all;  // each page's own, naming everything
  return brisktest::AssemblePdf(o);
}

std::vector<ResourceCase> ResourceCases() {
  return {
      {"one dictionary for all pages, images", Sharing::AllPages, Drawn::Image},
      {"a dictionary inherited from the page tree, images", Sharing::Inherited, Drawn::Image},
      {"a dictionary per page naming every image", Sharing::PerPage, Drawn::Image},
      {"inline images whose samples read as operators", Sharing::AllPages, Drawn::InlineImage},
      {"forms with the dictionary for all pages as their own", Sharing::AllPages, Drawn::Form},
      {"forms without resources of their own", Sharing::AllPages, Drawn::FormWithoutResources},
      {"tiling patterns", Sharing::AllPages, Drawn::Pattern},
      {"shadings", Sharing::AllPages, Drawn::Shading},
      {"Type 3 fonts", Sharing::AllPages, Drawn::Type3},
      {"soft masks of graphics states", Sharing::AllPages, Drawn::SoftMask},
      {"annotation appearances", Sharing::AllPages, Drawn::Appearance},
      {"colour spaces, beside colour space families", Sharing::AllPages, Drawn::ColorSpace},
      {"images named with more than 127 bytes", Sharing::AllPages, Drawn::Image, Naming::Long},
      {"forms drawing images named with more than 127 bytes", Sharing::AllPages, Drawn::Form, Naming::Long},
      {"image names with a # before no hex pair (#4G)", Sharing::AllPages, Drawn::Image, Naming::EscapeNotHex},
      {"image names with the escape #00", Sharing::AllPages, Drawn::Image, Naming::EscapeNul},
      {"image names ending in # and one hex digit", Sharing::AllPages, Drawn::Image, Naming::EscapeCut},
  };
}

class LeftOutResources : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf") || !HaveTool("mutool")) GTEST_SKIP() << "qpdf or mutool missing";
    std::ofstream(script) << kFind;
  }
  static bool Rearrange(const fs::path& source, const fs::path& out, const std::vector<int>& pages) {
    std::string reason;
    const bool done = assemblytest::RearrangeInto(source, out, pages, &reason);
    if (!done) ADD_FAILURE() << reason;
    return done;
  }
  // Each output page (from 1) shows the source page `pages[i]` as the source renders it.
  void ExpectRendersOf(const fs::path& source, const fs::path& out, const std::vector<int>& pages) {
    for (size_t i = 0; i < pages.size(); ++i) {
      const std::string before = Render(source, pages[i], dir.path()), after = Render(out, static_cast<int>(i) + 1, dir.path());
      EXPECT_FALSE(before.empty());
      EXPECT_TRUE(before == after) << "output page " << i + 1 << " (source page " << pages[i] << ") renders otherwise";
    }
  }
  brisktest::TempDir dir;
  fs::path script = dir / "find.py";
};

TEST_F(LeftOutResources, NothingThePagesLeftOutDrawStaysAndThePagesKeptDrawAsBefore) {
  const std::vector<std::string> markers = {"PAGE1", "PAGE2", "PAGE3"};
  int n = 0;
  for (const ResourceCase& c : ResourceCases()) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(++n);
    const fs::path source = dir / ("source" + tag + ".pdf");
    const std::string pdf = ResourcesPdf(c);
    ASSERT_TRUE(WriteBytesFile(source.string(), pdf.data(), pdf.size()));
    ASSERT_EQ(MarkersIn(source, script, markers), "PAGE1 PAGE2 PAGE3");

    const fs::path rearranged = dir / ("rearranged" + tag + ".pdf"), split = dir / ("split" + tag + ".pdf"),
                   combined = dir / ("combined" + tag + ".pdf"), every = dir / ("every" + tag),
                   whole = dir / ("whole" + tag + ".pdf");
    ASSERT_TRUE(Rearrange(source, rearranged, {3, 1}));
    ASSERT_TRUE(SplitFile(W(source), W(split), "", kSplitListedPages, 1, "1,3")) << BriskPDFLastError();
    ASSERT_TRUE(StartMergeFile() && AddPDFFile(W(source), "1,3") && EndMergeFile(W(combined))) << BriskPDFLastError();
    // Nothing left out: the pages keep the dictionary they share.
    ASSERT_TRUE(StartMergeFile() && AddPDFFile(W(source), "") && EndMergeFile(W(whole))) << BriskPDFLastError();
    EXPECT_TRUE(QpdfCheck(whole));
    ExpectRendersOf(source, whole, {1, 2, 3});
    fs::create_directories(every);
    ASSERT_TRUE(SplitFile(W(source), W(every), "", kSplitEveryPage, 1, "")) << BriskPDFLastError();
    for (const fs::path& out : {rearranged, split, combined}) {
      SCOPED_TRACE(out.filename().string());
      EXPECT_TRUE(QpdfCheck(out));
      EXPECT_EQ(MarkersIn(out, script, markers), "PAGE1 PAGE3");
      ExpectRendersOf(source, out, out == rearranged ? std::vector<int>{3, 1} : std::vector<int>{1, 3});
    }
    for (int k = 1; k <= 3; ++k) {
      const fs::path single = every / ("source" + tag + "-" + std::to_string(k) + ".pdf");
      SCOPED_TRACE(single.filename().string());
      EXPECT_TRUE(QpdfCheck(single));
      EXPECT_EQ(MarkersIn(single, script, markers), markers[k - 1]);
      ExpectRendersOf(source, single, {k});
    }
  }
}

// Three pages sharing one dictionary of images (page k's holding "PAGEk") and a form without
// resources of its own that shows text in a font only it names ("FONTTWO"). Page 1 names its image
// /Im1#2, which MuPDF reads as written, while the dictionary's key is /Im1#02 (byte 2), as a reader
// that decodes the lone hex digit would read the content; page 2 names /Im2; page 3 names /Im3 and
// /Im9, which the dictionary lacks.
std::string UnmatchedNamesPdf() {
  std::vector<std::string> o = {
      /* 1 */ "<< /Type /Catalog /Pages 2 0 R >>",
      /* 2 */ "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      /* 3 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 15 0 R /Contents 6 0 R >>",
      /* 4 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 15 0 R /Contents 7 0 R >>",
      /* 5 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 15 0 R /Contents 8 0 R >>",
      /* 6 */ Stream("", "BT /F1 18 Tf 72 700 Td (One) Tj ET q 100 0 0 50 72 500 cm /Im1#2 Do Q"),
      /* 7 */ Stream("", "BT /F1 18 Tf 72 700 Td (Two) Tj ET q 100 0 0 50 72 500 cm /Im2 Do Q"),
      /* 8 */ Stream("", "BT /F1 18 Tf 72 700 Td (Three) Tj ET q 100 0 0 50 72 500 cm /Im3 Do Q /Im9 Do"),
      /* 9 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      /* 10 */ Stream("/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                      "PAGE1IMAGE.."),
      /* 11 */ Stream("/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                      "PAGE2IMAGE.."),
      /* 12 */ Stream("/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                      "PAGE3IMAGE.."),
      /* 13 */ Stream("/Type /XObject /Subtype /Form /BBox [0 0 300 100]", "BT /F2 12 Tf 10 10 Td (Shared form) Tj ET"),
      /* 14 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding /BriskMarker (FONTTWO) >>",
      /* 15 */ "<< /Font << /F1 9 0 R /F2 14 0 R >> /XObject << /Im1#02 10 0 R /Im2 11 0 R /Im3 12 0 R /Fm0 13 0 R >> >>",
  };
  return brisktest::AssemblePdf(o);
}

// A name of the content that no key matches keeps every entry of its kind (and what they draw, in
// turn, with the page's resources: here the form's font); a page that names only what the
// dictionary holds keeps only that.
TEST_F(LeftOutResources, ANameNoKeyMatchesKeepsEveryEntryOfItsKind) {
  const fs::path source = dir / "unmatched.pdf", every = dir / "unmatched-every";
  const std::string pdf = UnmatchedNamesPdf();
  ASSERT_TRUE(WriteBytesFile(source.string(), pdf.data(), pdf.size()));
  const std::vector<std::string> markers = {"PAGE1", "PAGE2", "PAGE3", "FONTTWO"};
  ASSERT_EQ(MarkersIn(source, script, markers), "PAGE1 PAGE2 PAGE3 FONTTWO");
  fs::create_directories(every);
  ASSERT_TRUE(SplitFile(W(source), W(every), "", kSplitEveryPage, 1, "")) << BriskPDFLastError();
  const char* const expected[] = {"PAGE1 PAGE2 PAGE3 FONTTWO", "PAGE2", "PAGE1 PAGE2 PAGE3 FONTTWO"};
  for (int k = 1; k <= 3; ++k) {
    const fs::path single = every / ("unmatched-" + std::to_string(k) + ".pdf");
    SCOPED_TRACE(single.filename().string());
    EXPECT_TRUE(QpdfCheck(single));
    EXPECT_EQ(MarkersIn(single, script, markers), expected[k - 1]);
    ExpectRendersOf(source, single, {k});
  }
}

// ---- The structure tree ------------------------------------------------------------------------------

// Three tagged pages. The document's elements, in order: a heading on page 1 (MCID 0), a figure on
// page 2 with the alternate text "PAGE2ALT" drawn as a form that only it names (MCID 0 in the form),
// a paragraph running from page 2 (MCID 1, "PAGE2RUN") onto page 3 (MCID 0), a link on page 2 (its
// annotation), a figure on page 3 ("Kept figure"), and a section holding only elements of page 2
// with an ID. The parent tree has the pages' arrays, the form's and the link's entry.
std::string TaggedPdf() {
  std::vector<std::string> o = {
      /* 1 */ "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 9 0 R /MarkInfo << /Marked true >> >>",
      /* 2 */ "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      /* 3 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 21 0 R /Contents 6 0 R /StructParents 0 >>",
      /* 4 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 21 0 R /Contents 7 0 R /StructParents 1 "
              "/Annots [19 0 R] >>",
      /* 5 */ "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 21 0 R /Contents 8 0 R /StructParents 2 >>",
      /* 6 */ Stream("", "/H1 << /MCID 0 >> BDC BT /F1 24 Tf 72 700 Td (Heading one) Tj ET EMC"),
      /* 7 */ Stream("", "/Figure << /MCID 0 >> BDC q 1 0 0 1 72 500 cm /Fm2 Do Q EMC\n"
                         "/P << /MCID 1 >> BDC BT /F1 12 Tf 72 300 Td (PAGE2RUN starts here) Tj ET EMC"),
      /* 8 */ Stream("", "/P << /MCID 0 >> BDC BT /F1 12 Tf 72 700 Td (and ends here) Tj ET EMC\n"
                         "/Figure << /MCID 1 >> BDC q 100 0 0 50 72 500 cm /Im3 Do Q EMC"),
      /* 9 */ "<< /Type /StructTreeRoot /K [10 0 R] /ParentTree 20 0 R /IDTree << /Names [(PAGE2SECTION) 17 0 R (kept) 11 0 R] >> "
              "/ParentTreeNextKey 4 >>",
      /* 10 */ "<< /Type /StructElem /S /Document /P 9 0 R /K [11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 17 0 R] >>",
      /* 11 */ "<< /Type /StructElem /S /H1 /P 10 0 R /Pg 3 0 R /K 0 /ID (kept) >>",
      /* 12 */ "<< /Type /StructElem /S /Figure /P 10 0 R /Pg 4 0 R /Alt (PAGE2ALT passport photo) "
               "/K << /Type /MCR /Pg 4 0 R /Stm 22 0 R /MCID 0 >> >>",
      /* 13 */ "<< /Type /StructElem /S /P /P 10 0 R /Pg 4 0 R /K [1 << /Type /MCR /Pg 5 0 R /MCID 0 >>] >>",
      /* 14 */ "<< /Type /StructElem /S /Link /P 10 0 R /Pg 4 0 R /Alt (PAGE2LINK) /K << /Type /OBJR /Obj 19 0 R >> >>",
      /* 15 */ "<< /Type /StructElem /S /Figure /P 10 0 R /Pg 5 0 R /Alt (Kept figure) /K 1 >>",
      /* 16 */ "<< /Type /StructElem /S /Span /P 17 0 R /Pg 4 0 R /ActualText (PAGE2SPAN) >>",
      /* 17 */ "<< /Type /StructElem /S /Sect /P 10 0 R /ID (PAGE2SECTION) /K [16 0 R] >>",
      /* 18 */ "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      /* 19 */ "<< /Type /Annot /Subtype /Link /Rect [72 280 272 320] /P 4 0 R /StructParent 3 "
               "/A << /S /URI /URI (http://example.com/) >> >>",
      /* 20 */ "<< /Nums [0 [11 0 R] 1 [12 0 R 13 0 R] 2 [13 0 R 15 0 R] 3 14 0 R 4 [12 0 R]] >>",
      /* 21 */ "<< /Font << /F1 18 0 R >> /XObject << /Fm2 22 0 R /Im3 23 0 R >> >>",
      /* 22 */ Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /StructParents 4",
                      "% PAGE2FORM passport photo\n0 0 1 rg 0 0 200 100 re f"),
      /* 23 */ Stream("/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                      "KEEPIMAGE..."),
  };
  return brisktest::AssemblePdf(o);
}

// The structure tree as qpdf reads it: the elements from the root down in order ("S" and its /Alt
// or /ActualText in brackets, kids in braces, marked content as MCID@page), then the parent tree's
// keys with what each names, then the IDs.
const char kTree[] = R"PY(
import json, sys
d = json.load(sys.stdin)
objs = d['qpdf'][1]
pages = [p['object'] for p in d['pages']]
def body(o): return o.get('value', o.get('stream', {}).get('dict'))
def res(v):
    if isinstance(v, str) and v.endswith(' R'): return body(objs.get('obj:' + v, {}))
    return v
root = res(res(objs['trailer']['value']['/Root'])['/StructTreeRoot'])
def pg(ref): return str(pages.index(ref) + 1) if ref in pages else '?'
def elem(ref, page):
    e = res(ref)
    if isinstance(e, int): return str(e) + '@' + page
    if not isinstance(e, dict): return '-'
    if '/MCID' in e: return str(e['/MCID']) + '@' + pg(e.get('/Pg')) + ('+form' if '/Stm' in e else '')
    if '/Obj' in e: return 'obj'
    page = pg(e['/Pg']) if '/Pg' in e else page
    s = e.get('/S', '?')[1:]
    for k in ('/Alt', '/ActualText'):
        if k in e: s += '(' + e[k][2:] + ')'
    k = res(e.get('/K'))
    kids = k if isinstance(k, list) else ([] if k is None else [e.get('/K')])
    if kids: s += '{' + ' '.join(elem(x, page) for x in kids) + '}'
    return s
print('tree: ' + ' '.join(elem(x, '?') for x in (res(root.get('/K')) if isinstance(res(root.get('/K')), list) else [root.get('/K')])))
nums = res(res(root.get('/ParentTree')).get('/Nums'))
out = []
for i in range(0, len(nums), 2):
    v = res(nums[i + 1])
    out.append(str(nums[i]) + '=' + (str(len([x for x in v if x is not None])) if isinstance(v, list) else res(v).get('/S', '?')[1:]))
print('parents: ' + ' '.join(out))
ids = res(res(root.get('/IDTree')).get('/Names')) if root.get('/IDTree') else []
print('ids: ' + ' '.join(ids[i][2:] for i in range(0, len(ids), 2)))
)PY";

std::map<std::string, std::string> Tree(const fs::path& pdf, const fs::path& script) {
  std::string out;
  RunCommand("qpdf --json=2 " + Quote(pdf) + " | /usr/bin/python3 " + Quote(script), &out);
  std::map<std::string, std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(": ");
    if (colon != std::string::npos) lines[line.substr(0, colon)] = line.substr(colon + 2);
  }
  return lines;
}

TEST_F(LeftOutResources, StructureElementsOfAPageLeftOutGoAndTheRestKeepTheirOrder) {
  const fs::path source = dir / "tagged.pdf", out = dir / "tagged-rearranged.pdf", tree = dir / "tree.py";
  std::ofstream(tree) << kTree;
  const std::string pdf = TaggedPdf();
  ASSERT_TRUE(WriteBytesFile(source.string(), pdf.data(), pdf.size()));
  const auto before = Tree(source, tree);
  ASSERT_EQ(before.at("tree"),
            "Document{H1{0@1} Figure(PAGE2ALT passport photo){0@2+form} P{1@2 0@3} Link(PAGE2LINK){obj} "
            "Figure(Kept figure){1@3} Sect{Span(PAGE2SPAN)}}");
  ASSERT_EQ(MarkersIn(source, script, {"PAGE2"}), "PAGE2");

  ASSERT_TRUE(Rearrange(source, out, {3, 1}));
  EXPECT_TRUE(QpdfCheck(out));
  const auto after = Tree(out, tree);
  // The paragraph keeps its part on page 3 (now page 1); the heading and the kept figure stay where
  // they were in the order.
  EXPECT_EQ(after.at("tree"), "Document{H1{0@2} P{0@1} Figure(Kept figure){1@1}}");
  EXPECT_EQ(after.at("parents"), "0=1 2=2");
  EXPECT_EQ(after.at("ids"), "kept");
  EXPECT_EQ(MarkersIn(out, script, {"PAGE2", "passport"}), "");
  ExpectRendersOf(source, out, {3, 1});
}

// The corpus's tagged InDesign document: its page 1 draws a 16 KB form that only the elements of
// page 1 name (by /Stm). Left out, the form, those elements and their texts go.
TEST_F(LeftOutResources, CorpusTaggedDocumentLeavesPageOnesFormBehind) {
  const fs::path corpus = brisktest::CorpusDir();
  const fs::path source = corpus / "real/failure-after-repair.pdf";
  if (corpus.empty() || !fs::exists(source)) GTEST_SKIP() << "no corpus";
  // Page 1's forms (by the digest of their data) and elements (naming it as their page) in the
  // source, and how many of those forms the output holds.
  static const char kForm[] = R"PY(
import json, sys, base64, hashlib
src, out = json.load(open(sys.argv[1])), json.load(open(sys.argv[2]))
objs = src['qpdf'][1]
def body(o): return o.get('value', o.get('stream', {}).get('dict'))
def res(v):
    if isinstance(v, str) and v.endswith(' R'): return body(objs.get('obj:' + v, {}))
    return v
def digest(o): return hashlib.sha1(base64.b64decode(o['stream']['data'])).hexdigest()
first = src['pages'][0]['object']
forms = set(digest(objs['obj:' + ref]) for ref in res(res(res(first).get('/Resources')).get('/XObject')).values())
elems = sum(1 for o in objs.values() if isinstance(body(o), dict) and '/S' in body(o) and body(o).get('/Pg') == first)
kept = sum(1 for o in out['qpdf'][1].values() if 'stream' in o and 'data' in o['stream'] and digest(o) in forms)
print('forms %d elements %d kept %d' % (len(forms), elems, kept))
)PY";
  const fs::path form = dir / "form.py";
  std::ofstream(form) << kForm;
  const fs::path out = dir / "tagged-out.pdf";
  std::vector<int> order;
  for (int p = 2; p <= 76; ++p) order.push_back(p);
  ASSERT_TRUE(Rearrange(source, out, order));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PdfInfoPages(out), 75);
  ASSERT_EQ(0, RunCommand("qpdf --json=2 --json-stream-data=inline " + Quote(source) + " > " + Quote(dir / "s.json")));
  ASSERT_EQ(0, RunCommand("qpdf --json=2 --json-stream-data=inline " + Quote(out) + " > " + Quote(dir / "o.json")));
  std::string report;
  RunCommand("/usr/bin/python3 " + Quote(form) + " " + Quote(dir / "s.json") + " " + Quote(dir / "o.json"), &report);
  int forms = 0, elems = 0, kept = -1;
  ASSERT_EQ(std::sscanf(report.c_str(), "forms %d elements %d kept %d", &forms, &elems, &kept), 3) << report;
  EXPECT_EQ(forms, 1);
  EXPECT_GT(elems, 0);
  EXPECT_EQ(kept, 0) << "page 1's form stays";
}

// ---- A Writer document --------------------------------------------------------------------------------

// A flat Writer document of `pages` pages, each with a line of text and a picture of its own (a JPEG
// of colour bands that differ from page to page) with a description "PHOTOkX".
bool WriteWriterDocument(const fs::path& path, int pages) {
  std::string body;
  for (int k = 1; k <= pages; ++k) {
    const int w = 96, h = 72;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        p[0] = static_cast<unsigned char>((x * 7 + k * 40) & 255);
        p[1] = static_cast<unsigned char>((y * 5 + k * 90) & 255);
        p[2] = static_cast<unsigned char>(((x + y) * 3 + k * 17) & 255);
      }
    unsigned char* jpeg = nullptr;
    size_t size = 0;
    if (!EncodeJpegToMemory(rgb.data(), w, h, 90, 72, &jpeg, &size)) return false;
    std::string b64;
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < size; i += 3) {
      const unsigned v = (jpeg[i] << 16) | ((i + 1 < size ? jpeg[i + 1] : 0) << 8) | (i + 2 < size ? jpeg[i + 2] : 0);
      b64 += kChars[(v >> 18) & 63];
      b64 += kChars[(v >> 12) & 63];
      b64 += i + 1 < size ? kChars[(v >> 6) & 63] : '=';
      b64 += i + 2 < size ? kChars[v & 63] : '=';
    }
    std::free(jpeg);
    const std::string K = std::to_string(k);
    body += std::string("<text:p text:style-name=\"") + (k > 1 ? "Break" : "Standard") + "\">Page " + K +
            " of the document<draw:frame draw:name=\"Picture" + K +
            "\" text:anchor-type=\"as-char\" svg:width=\"4cm\" svg:height=\"3cm\"><draw:image><office:binary-data>" + b64 +
            "</office:binary-data></draw:image><svg:title>Picture " + K + "</svg:title><svg:desc>Passport photo PHOTO" +
            K + "X</svg:desc></draw:frame></text:p>\n";
  }
  std::ofstream out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
         "<office:automatic-styles><style:style style:name=\"Break\" style:family=\"paragraph\">"
         "<style:paragraph-properties fo:break-before=\"page\"/></style:style></office:automatic-styles>\n"
         "<office:body><office:text>\n"
      << body << "</office:text></office:body></office:document>\n";
  return static_cast<bool>(out);
}

// The SHA-1 of the data of every image of a PDF, in object order (qpdf, data as stored).
std::vector<std::string> ImageDigests(const fs::path& pdf) {
  std::string out;
  RunCommand("qpdf --json=2 --json-stream-data=inline --decode-level=none " + Quote(pdf) +
                 " | /usr/bin/python3 -c \"import json,sys,base64,hashlib; d=json.load(sys.stdin); "
                 "[print(hashlib.sha1(base64.b64decode(o['stream']['data'])).hexdigest()) for o in d['qpdf'][1].values() "
                 "if 'stream' in o and o['stream']['dict'].get('/Subtype') == '/Image']\"",
             &out);
  std::vector<std::string> digests;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) digests.push_back(line);
  return digests;
}

TEST_F(LeftOutResources, WriterDocumentWithAPictureOnEachPage) {
  if (!HaveTool("soffice")) GTEST_SKIP() << "LibreOffice missing";
  const int pages = 10;
  const fs::path fodt = dir / "photos.fodt", profile = dir / "profile";
  ASSERT_TRUE(WriteWriterDocument(fodt, pages));
  // Tagged, so that each picture has its description as the figure's alternate text.
  RunCommand("soffice -env:UserInstallation=file://" + profile.string() +
             " --headless --convert-to 'pdf:writer_pdf_Export:{\"UseTaggedPDF\":{\"type\":\"boolean\",\"value\":\"true\"}}'"
             " --outdir " + Quote(dir.path()) + " " + Quote(fodt) + " >/dev/null");
  const fs::path source = dir / "photos.pdf";
  ASSERT_TRUE(fs::exists(source)) << "LibreOffice wrote no PDF";
  ASSERT_EQ(PdfInfoPages(source), pages);
  std::vector<std::string> markers;
  for (int k = 1; k <= pages; ++k) markers.push_back("PHOTO" + std::to_string(k) + "X");
  auto markersBut = [&](int left) {
    std::string s;
    for (int k = 1; k <= pages; ++k)
      if (k != left) s += (s.empty() ? "" : " ") + markers[k - 1];
    return s;
  };
  ASSERT_EQ(MarkersIn(source, script, markers), markersBut(0));
  ASSERT_EQ(ImageDigests(source).size(), static_cast<size_t>(pages));

  // Every page on its own: one picture each, about the size qpdf makes of the page alone.
  const fs::path every = dir / "every";
  fs::create_directories(every);
  ASSERT_TRUE(SplitFile(W(source), W(every), "", kSplitEveryPage, 1, "")) << BriskPDFLastError();
  std::vector<std::string> photos;  // page k's picture
  for (int k = 1; k <= pages; ++k) {
    SCOPED_TRACE("page " + std::to_string(k));
    const fs::path single = every / ("photos-" + std::to_string(k) + ".pdf"), alone = dir / "alone.pdf";
    ASSERT_EQ(0, RunCommand("qpdf --empty --pages " + Quote(source) + " " + std::to_string(k) + " -- " + Quote(alone)));
    EXPECT_TRUE(QpdfCheck(single));
    const std::vector<std::string> images = ImageDigests(single);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(ImageDigests(alone), images);
    photos.push_back(images[0]);
    ExpectRendersOf(source, single, {k});
    const auto size = fs::file_size(single), reference = fs::file_size(alone);
    EXPECT_LT(size, reference * 3 / 2 + 2048) << size << " bytes where qpdf writes " << reference;
  }
  ASSERT_EQ(std::set<std::string>(photos.begin(), photos.end()).size(), static_cast<size_t>(pages));

  // Page 1 left out by rearrange and by split: its picture (the same bytes) and its description go.
  std::vector<int> rest;
  for (int k = 2; k <= pages; ++k) rest.push_back(k);
  const fs::path rearranged = dir / "rearranged.pdf", split = dir / "split.pdf";
  ASSERT_TRUE(Rearrange(source, rearranged, rest));
  ASSERT_TRUE(SplitFile(W(source), W(split), "", kSplitListedPages, 1, "2-10")) << BriskPDFLastError();
  for (const fs::path& out : {rearranged, split}) {
    SCOPED_TRACE(out.filename().string());
    EXPECT_TRUE(QpdfCheck(out));
    const std::vector<std::string> kept = ImageDigests(out);
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()), std::set<std::string>(photos.begin() + 1, photos.end()));
    ExpectRendersOf(source, out, rest);
  }
  EXPECT_EQ(MarkersIn(rearranged, script, markers), markersBut(1));

  // The odd pages combined: their pictures, each drawn as on its page.
  const fs::path combined = dir / "combined.pdf";
  ASSERT_TRUE(StartMergeFile() && AddPDFFile(W(source), "1,3,5,7,9") && EndMergeFile(W(combined))) << BriskPDFLastError();
  EXPECT_TRUE(QpdfCheck(combined));
  const std::vector<std::string> kept = ImageDigests(combined);
  EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()),
            std::set<std::string>({photos[0], photos[2], photos[4], photos[6], photos[8]}));
  ExpectRendersOf(source, combined, {1, 3, 5, 7, 9});
}

// ---- The corpus ----------------------------------------------------------------------------------

// MuPDF's rendering of page `page` (from 1) of `pdf` at 36 dpi, by a renderer of its own (what
// MuPDF drew before on other pages of a document can change how it draws a broken colour space).
bool RenderAlone(const fs::path& pdf, int page, CPageBitmap& out) {
  CPageImageRenderer renderer(pdf.string(), "");
  return renderer.RenderPage(page, 36, out);
}

bool SameBitmap(const CPageBitmap& a, const CPageBitmap& b) {
  return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight && a.m_vecPixels == b.m_vecPixels;
}

// Every page of the corpus's files (those of at most 100 pages that open without a password), split
// into files of their own, and the odd pages combined, draws as its source page (MuPDF's renderer
// at 36 dpi, pixel for pixel).
TEST(LeftOutCorpus, EveryKeptPageDrawsAsItsSourcePage) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty() || !fs::exists(corpus)) GTEST_SKIP() << "no corpus";
  brisktest::TempDir dir;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(corpus))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int compared = 0;
  for (const fs::path& file : files) {
    CPageImageRenderer source(file.string(), "");
    const int pages = source.GetPageCount();
    if (pages <= 0 || pages > 100) continue;
    SCOPED_TRACE(file.string());
    const fs::path every = dir / "every", combined = dir / "combined.pdf";
    fs::remove_all(every);
    fs::remove(combined);
    fs::create_directories(every);
    std::string odd;
    for (int k = 1; k <= pages; k += 2) odd += (odd.empty() ? "" : ",") + std::to_string(k);
    EXPECT_TRUE(SplitFile(W(file), W(every), "", kSplitEveryPage, 1, "")) << BriskPDFLastError();
    EXPECT_TRUE(StartMergeFile() && AddPDFFile(W(file), odd) && EndMergeFile(W(combined))) << BriskPDFLastError();
    for (int k = 1; k <= pages; ++k) {
      CPageBitmap before, alone, joined;
      if (!RenderAlone(file, k, before)) continue;  // the source page itself does not render
      const fs::path single = every / (file.stem().string() + "-" + std::to_string(k) + ".pdf");
      EXPECT_TRUE(RenderAlone(single, 1, alone) && SameBitmap(before, alone)) << "page " << k << " split alone";
      if (k % 2 == 1)
        EXPECT_TRUE(RenderAlone(combined, (k + 1) / 2, joined) && SameBitmap(before, joined)) << "page " << k << " combined";
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

}  // namespace
