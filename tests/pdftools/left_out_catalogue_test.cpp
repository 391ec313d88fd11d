// What rearrange, split and combine keep of a document beyond its pages when pages are left out:
// its layers (a hidden layer stays hidden, and a group only a page left out draws in goes with its
// name), its page labels (each page rearranged keeps the label it had), and its form (a widget
// whose /Parent names any object does not keep that object, and what it leads to, in the output).
// Every output passes qpdf --check and its pages render as their source pages (MuPDF's renderer,
// pixel for pixel).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "Common/FileHelper.h"
#include "pdftools/BriskPDFLib.h"
#include "support/HostilePdfs.h"
#include "support/TestDirs.h"

using namespace assemblytest;

namespace {

std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

bool WritePdf(const fs::path& path, const std::vector<std::string>& objects) {
  const std::string pdf = brisktest::AssemblePdf(objects);
  return WriteBytesFile(path.string(), pdf.data(), pdf.size());
}

// The markers of `markers` that `pdf` holds anywhere (objects and streams as qpdf writes them
// uncompressed), in their order, joined by spaces.
std::string MarkersIn(const fs::path& pdf, const std::vector<std::string>& markers) {
  const fs::path qdf = pdf.parent_path() / (pdf.filename().string() + ".qdf");
  RunCommand("qpdf --qdf --object-streams=disable " + Quote(pdf) + " " + Quote(qdf));
  std::string present;
  for (const std::string& m : markers)
    if (RunCommand("grep -aq " + Quote(m) + " " + Quote(qdf)) == 0) present += (present.empty() ? "" : " ") + m;
  fs::remove(qdf);
  return present;
}

// MuPDF's rendering of page `page` (from 1) of `pdf` at 36 dpi, as PNM bytes.
std::string Render(const fs::path& pdf, int page) {
  const fs::path out = pdf.parent_path() / "render.pnm";
  fs::remove(out);
  RunCommand("mutool draw -q -r 36 -o " + Quote(out) + " " + Quote(pdf) + " " + std::to_string(page));
  std::ifstream in(out, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LeftOutCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf") || !HaveTool("mutool")) GTEST_SKIP() << "qpdf or mutool missing";
  }
  static bool Rearrange(const fs::path& source, const fs::path& out, const std::vector<int>& pages) {
    std::string reason;
    const bool done = RearrangeInto(source, out, pages, &reason);
    if (!done) ADD_FAILURE() << reason;
    return done;
  }
  static bool Combine(const std::vector<std::pair<fs::path, std::string>>& files, const fs::path& out) {
    bool ok = StartMergeFile();
    for (const auto& [file, pages] : files) ok = ok && AddPDFFile(W(file), pages);
    ok = ok && EndMergeFile(W(out));
    if (!ok) ADD_FAILURE() << BriskPDFLastError();
    return ok;
  }
  // The output pages (from 1) render as the source pages `pages[i]` of the files `sources[i]`
  // (each source page rendered once).
  void ExpectRendersOf(const std::vector<fs::path>& sources, const std::vector<int>& pages, const fs::path& out) {
    for (size_t i = 0; i < pages.size(); ++i) {
      std::string& before = m_renders[{sources[i].string(), pages[i]}];
      if (before.empty()) before = Render(sources[i], pages[i]);
      const std::string after = Render(out, static_cast<int>(i) + 1);
      EXPECT_FALSE(before.empty());
      EXPECT_TRUE(before == after) << out.filename() << " page " << i + 1 << " (source page " << pages[i]
                                   << ") renders otherwise";
    }
  }
  void ExpectRendersOf(const fs::path& source, const std::vector<int>& pages, const fs::path& out) {
    ExpectRendersOf(std::vector<fs::path>(pages.size(), source), pages, out);
  }
  brisktest::TempDir dir;

 private:
  std::map<std::pair<std::string, int>, std::string> m_renders;
};

// ---- Layers ------------------------------------------------------------------------------------------

// How page 1 draws in the hidden group: in its content's marked content, through a form or a
// picture carrying /OC, a stamp annotation carrying /OC, a membership dictionary naming the group,
// or marked content inside a form (its own properties); or the default configuration hides every
// group but those it lists as on; or the document has a second configuration, which hides page 2's
// group too (MuPDF shows the first of /Configs in place of /D).
enum class Hidden { Content, Form, Image, Annotation, Membership, InsideForm, BaseStateOff, SecondConfiguration };

struct LayerCase {
  const char* name;
  Hidden by;
};

// Three pages sharing one resource dictionary, with four groups whose names begin with `tag`:
// KEPTLAYER (shown; pages 1 and 3 draw a green box in it), HIDDENLAYER (hidden; page 1 draws a red
// box in it as the case says), PAGE2LAYER (shown; only page 2 draws in it, a blue box) and
// PAGE1CHILD (shown, listed under PAGE2LAYER in /Order; page 1 draws a yellow box in it). PAGE2LAYER
// is also in a list labelled PAGE2LABEL, a radio-button group with the hidden one, /Locked and /AS
// (and the case's second configuration). Without `layers` the catalogue has no /OCProperties
// (everything shows).
// Objects: 1 catalogue, 2 page tree, 3-5 pages, 6-8 contents, 9 font, 10 resources, 11-14 groups,
// 15 membership dictionary, 16 form, 17 picture, 18 stamp, 19 its appearance, 20 /OCProperties.
std::vector<std::string> LayersPdf(const LayerCase& c, const std::string& tag, bool layers = true) {
  std::vector<std::string> o(20, "null");
  o[0] = std::string("<< /Type /Catalog /Pages 2 0 R") + (layers ? " /OCProperties 20 0 R" : "") + " >>";
  o[1] = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>";
  std::string hidden = "/OC /Hidden BDC 1 0 0 rg 72 300 200 100 re f EMC\n", xobjects, annots;
  switch (c.by) {
    case Hidden::Content:
    case Hidden::BaseStateOff:
    case Hidden::SecondConfiguration:
      break;
    case Hidden::Membership:
      hidden = "/OC /Member BDC 1 0 0 rg 72 300 200 100 re f EMC\n";
      break;
    case Hidden::Form:
    case Hidden::InsideForm:
      hidden = "q 1 0 0 1 72 300 cm /HiddenForm Do Q\n";
      xobjects = " /XObject << /HiddenForm 16 0 R >>";
      o[15] = c.by == Hidden::Form
                  ? Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /OC 12 0 R", "1 0 0 rg 0 0 200 100 re f")
                  : Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /Properties << /H 12 0 R >> >>",
                           "/OC /H BDC 1 0 0 rg 0 0 200 100 re f EMC");
      break;
    case Hidden::Image:
      hidden = "q 200 0 0 100 72 300 cm /HiddenImage Do Q\n";
      xobjects = " /XObject << /HiddenImage 17 0 R >>";
      o[16] = Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /OC 12 0 R",
                     std::string("\xff\x00\x00", 3));
      break;
    case Hidden::Annotation:
      hidden.clear();
      annots = " /Annots [18 0 R]";
      o[17] = "<< /Type /Annot /Subtype /Stamp /Rect [72 300 272 400] /P 3 0 R /OC 12 0 R /AP << /N 19 0 R >> >>";
      o[18] = Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 100]", "1 0 0 rg 0 0 200 100 re f");
      break;
  }
  const std::string kept = "/OC /Kept BDC 0 1 0 rg 72 500 100 50 re f EMC\n";
  const std::string contents[3] = {
      "BT /F1 18 Tf 72 700 Td (PAGE1TEXT) Tj ET\n" + kept + "/OC /Child BDC 1 1 0 rg 300 500 100 50 re f EMC\n" + hidden,
      "BT /F1 18 Tf 72 700 Td (PAGE2TEXT) Tj ET\n/OC /Page2 BDC 0 0 1 rg 72 500 100 50 re f EMC\n",
      "BT /F1 18 Tf 72 700 Td (PAGE3TEXT) Tj ET\n" + kept,
  };
  for (int k = 0; k < 3; ++k) {
    o[2 + k] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 10 0 R /Contents " +
               std::to_string(6 + k) + " 0 R" + (k == 0 ? annots : "") + " >>";
    o[5 + k] = Stream("", contents[k]);
  }
  o[8] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  o[9] = "<< /Font << /F1 9 0 R >> /Properties << /Kept 11 0 R /Hidden 12 0 R /Page2 13 0 R /Child 14 0 R /Member 15 0 R >>" +
         xobjects + " >>";
  o[10] = "<< /Type /OCG /Name (" + tag + "KEPTLAYER) >>";
  o[11] = "<< /Type /OCG /Name (" + tag + "HIDDENLAYER) >>";
  o[12] = "<< /Type /OCG /Name (" + tag + "PAGE2LAYER) >>";
  o[13] = "<< /Type /OCG /Name (" + tag + "PAGE1CHILD) >>";
  o[14] = "<< /Type /OCMD /OCGs [12 0 R] /P /AnyOn >>";
  const std::string states = c.by == Hidden::BaseStateOff ? "/BaseState /OFF /ON [11 0 R 13 0 R 14 0 R]"
                                                          : "/BaseState /ON /OFF [12 0 R]";
  o[19] = "<< /OCGs [11 0 R 12 0 R 13 0 R 14 0 R] /D << /Name (Default) " + states +
          " /Order [11 0 R 12 0 R 13 0 R [14 0 R] [(" + tag + "PAGE2LABEL) 13 0 R]] /RBGroups [[12 0 R 13 0 R]]"
          " /Locked [13 0 R] /AS [<< /Event /View /Category [/View] /OCGs [13 0 R] >>] >>" +
          (c.by == Hidden::SecondConfiguration
               ? " /Configs [<< /Name (Second) /BaseState /ON /OFF [12 0 R 13 0 R] /Order [13 0 R 11 0 R] >>]"
               : "") +
          " >>";
  return o;
}

std::vector<LayerCase> LayerCases() {
  return {
      {"marked content of the page", Hidden::Content},
      {"a form carrying /OC", Hidden::Form},
      {"a picture carrying /OC", Hidden::Image},
      {"a stamp annotation carrying /OC", Hidden::Annotation},
      {"a membership dictionary", Hidden::Membership},
      {"marked content inside a form", Hidden::InsideForm},
      {"a default configuration that hides every group it does not list", Hidden::BaseStateOff},
      {"a second configuration", Hidden::SecondConfiguration},
  };
}

TEST_F(LeftOutCatalogue, AHiddenLayerStaysHiddenAndTheGroupsOfPagesLeftOutGo) {
  const std::vector<std::string> markers = {"KEPTLAYER", "HIDDENLAYER", "PAGE1CHILD", "PAGE2LAYER", "PAGE2LABEL", "PAGE2TEXT"};
  int n = 0;
  for (const LayerCase& c : LayerCases()) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(++n);
    const fs::path source = dir / ("layers" + tag + ".pdf"), plain = dir / ("plain" + tag + ".pdf");
    ASSERT_TRUE(WritePdf(source, LayersPdf(c, "")));
    // The red box is there to be hidden: without the catalogue's layers it shows.
    ASSERT_TRUE(WritePdf(plain, LayersPdf(c, "", false)));
    ASSERT_NE(Render(source, 1), Render(plain, 1)) << "the fixture hides nothing";

    const fs::path rearranged = dir / ("rearranged" + tag + ".pdf"), split = dir / ("split" + tag + ".pdf"),
                   combined = dir / ("combined" + tag + ".pdf"), every = dir / ("every" + tag);
    ASSERT_TRUE(Rearrange(source, rearranged, {3, 1}));
    ASSERT_TRUE(SplitFile(W(source), W(split), "", kSplitListedPages, 1, "1,3")) << BriskPDFLastError();
    ASSERT_TRUE(Combine({{source, "1,3"}}, combined));
    fs::create_directories(every);
    ASSERT_TRUE(SplitFile(W(source), W(every), "", kSplitEveryPage, 1, "")) << BriskPDFLastError();
    for (const fs::path& out : {rearranged, split, combined}) {
      SCOPED_TRACE(out.filename().string());
      EXPECT_TRUE(QpdfCheck(out));
      EXPECT_EQ(MarkersIn(out, markers), "KEPTLAYER HIDDENLAYER PAGE1CHILD");
      ExpectRendersOf(source, out == rearranged ? std::vector<int>{3, 1} : std::vector<int>{1, 3}, out);
    }
    const std::string single[3] = {"KEPTLAYER HIDDENLAYER PAGE1CHILD", "PAGE2LAYER PAGE2LABEL PAGE2TEXT", "KEPTLAYER"};
    for (int k = 1; k <= 3; ++k) {
      const fs::path page = every / ("layers" + tag + "-" + std::to_string(k) + ".pdf");
      SCOPED_TRACE(page.filename().string());
      EXPECT_TRUE(QpdfCheck(page));
      EXPECT_EQ(MarkersIn(page, markers), single[k - 1]);
      ExpectRendersOf(source, {k}, page);
    }
  }
}

// Two documents combined keep the states their own configurations give their groups, whichever
// base state comes first, and with a second configuration in one of them; a document combined whole
// keeps every group.
TEST_F(LeftOutCatalogue, CombinedDocumentsKeepTheStatesOfTheirOwnLayers) {
  const fs::path on = dir / "on.pdf", off = dir / "off.pdf", two = dir / "two.pdf";
  ASSERT_TRUE(WritePdf(on, LayersPdf({"", Hidden::Content}, "ON")));
  ASSERT_TRUE(WritePdf(off, LayersPdf({"", Hidden::BaseStateOff}, "OFF")));
  ASSERT_TRUE(WritePdf(two, LayersPdf({"", Hidden::SecondConfiguration}, "TWO")));
  struct Pair {
    fs::path first, second;
    std::string a, b;
  };
  for (const Pair& p : {Pair{on, off, "ON", "OFF"}, Pair{off, on, "OFF", "ON"}, Pair{two, off, "TWO", "OFF"},
                        Pair{off, two, "OFF", "TWO"}}) {
    SCOPED_TRACE(p.a + " then " + p.b);
    const fs::path &first = p.first, &second = p.second;
    const std::string &a = p.a, &b = p.b;
    const fs::path out = dir / ("combined-" + a + "-" + b + ".pdf");
    ASSERT_TRUE(Combine({{first, "1,3"}, {second, ""}}, out));
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_EQ(PdfInfoPages(out), 5);
    ExpectRendersOf({first, first, second, second, second}, {1, 3, 1, 2, 3}, out);
    EXPECT_EQ(MarkersIn(out, {a + "HIDDENLAYER", a + "PAGE2LAYER", b + "HIDDENLAYER", b + "PAGE2LAYER"}),
              a + "HIDDENLAYER " + b + "HIDDENLAYER " + b + "PAGE2LAYER");
  }
}

// ---- Page labels -------------------------------------------------------------------------------------

// Each page's label as a viewer shows it, from the ranges qpdf reads ("none" without labels).
const char kLabels[] = R"PY(
import json, sys
d = json.load(sys.stdin)
ranges = d.get('pagelabels') or []
if not ranges:
    print('none'); sys.exit()
def text(s): return s[2:] if isinstance(s, str) and s.startswith('u:') else ''
def roman(n):
    out = ''
    for v, s in ((1000,'m'),(900,'cm'),(500,'d'),(400,'cd'),(100,'c'),(90,'xc'),(50,'l'),(40,'xl'),(10,'x'),(9,'ix'),(5,'v'),(4,'iv'),(1,'i')):
        while n >= v: out += s; n -= v
    return out
def letters(n): return chr(ord('a') + (n - 1) % 26) * ((n - 1) // 26 + 1)
shown = []
for i in range(len(d['pages'])):
    r = [x for x in ranges if x['index'] <= i]
    if not r: shown.append('?'); continue
    label = r[-1]['label']
    n = label.get('/St', 1) + i - r[-1]['index']
    style = {'/D': lambda: str(n), '/R': lambda: roman(n).upper(), '/r': lambda: roman(n),
             '/A': lambda: letters(n).upper(), '/a': lambda: letters(n)}
    shown.append(text(label.get('/P', '')) + style.get(label.get('/S'), lambda: '')())
print('|'.join(shown))
)PY";

std::string Labels(const fs::path& pdf, const fs::path& script) {
  std::string out;
  RunCommand("qpdf --json=2 " + Quote(pdf) + " | /usr/bin/python3 " + Quote(script), &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

struct LabelCase {
  const char* name;
  std::string labels;              // the catalogue's /PageLabels
  std::vector<std::string> nodes;  // objects 16 on: nodes of the number tree
  std::string source;              // the six pages' labels as qpdf reads them
  bool none;                       // the rearranged pages' labels cannot be written
};

std::vector<LabelCase> LabelCases() {
  return {
      {"front matter in roman numbers, then decimal", "<< /Nums [0 << /S /r >> 4 << /S /D >>] >>", {},
       "i|ii|iii|iv|1|2", false},
      {"prefixes, letters, start numbers and a prefix only a page left out has",
       "<< /Nums [0 << /P (Cover) >> 1 << /S /A /St 3 >> 3 << /S /D /P (LEFTOUTPREFIX-) /St 7 >> 4 << /S /a /P (App-) >>] >>",
       {}, "Cover|C|D|LEFTOUTPREFIX-7|App-a|App-b", false},
      {"a number tree of two levels", "16 0 R",
       {"<< /Kids [17 0 R 18 0 R] >>", "<< /Limits [0 2] /Nums [0 << /S /R >>] >>",
        "<< /Limits [3 5] /Nums [3 << /S /D /St 10 /P (X-) >>] >>"},
       "I|II|III|X-10|X-11|X-12", false},
      {"numbers beyond the largest integer", "<< /Nums [0 << /S /D /St 2147483646 >>] >>", {},
       "2147483646|2147483647|2147483648|2147483649|2147483650|2147483651", true},
  };
}

// Six pages showing "PAGEk"; objects 1 catalogue, 2 page tree, 3-8 pages, 9-14 contents, 15 font,
// then the case's tree nodes.
std::vector<std::string> LabelledPdf(const LabelCase& c) {
  std::vector<std::string> o = {"<< /Type /Catalog /Pages 2 0 R /PageLabels " + c.labels + " >>",
                                "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>"};
  for (int k = 1; k <= 6; ++k)
    o.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 15 0 R >> >> /Contents " +
                std::to_string(8 + k) + " 0 R >>");
  for (int k = 1; k <= 6; ++k) o.push_back(Stream("", "BT /F1 24 Tf 72 700 Td (PAGE" + std::to_string(k) + ") Tj ET"));
  o.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  o.insert(o.end(), c.nodes.begin(), c.nodes.end());
  return o;
}

// Rearranged (pages 5, 6, 3, 1), each page shows the label it had, and a prefix only a page left
// out had is not in the file; split and combine make new documents, numbered from 1.
TEST_F(LeftOutCatalogue, RearrangedPagesKeepTheirLabels) {
  const fs::path script = dir / "labels.py";
  std::ofstream(script) << kLabels;
  const std::vector<int> order = {5, 6, 3, 1};
  int n = 0;
  for (const LabelCase& c : LabelCases()) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(++n);
    const fs::path source = dir / ("labelled" + tag + ".pdf"), out = dir / ("rearranged" + tag + ".pdf");
    ASSERT_TRUE(WritePdf(source, LabelledPdf(c)));
    const std::string before = Labels(source, script);
    ASSERT_EQ(before, c.source);
    ASSERT_TRUE(Rearrange(source, out, order));
    EXPECT_TRUE(QpdfCheck(out));
    ExpectRendersOf(source, order, out);
    std::vector<std::string> shown;
    std::istringstream parts(before);
    for (std::string part; std::getline(parts, part, '|');) shown.push_back(part);
    std::string expected;
    for (int p : order) expected += (expected.empty() ? "" : "|") + shown[p - 1];
    EXPECT_EQ(Labels(out, script), c.none ? "none" : expected);
    EXPECT_EQ(MarkersIn(out, {"LEFTOUTPREFIX"}), "");

    const fs::path split = dir / ("split" + tag + ".pdf"), combined = dir / ("combined" + tag + ".pdf");
    ASSERT_TRUE(SplitFile(W(source), W(split), "", kSplitListedPages, 1, "5,6,3,1")) << BriskPDFLastError();
    ASSERT_TRUE(Combine({{source, "5,6,3,1"}}, combined));
    EXPECT_EQ(Labels(split, script), "none");
    EXPECT_EQ(Labels(combined, script), "none");
  }
}

// The corpus's 76-page report is numbered i, ii, then 1 to 74: without its two front pages it reads
// 1 to 74.
TEST_F(LeftOutCatalogue, CorpusReportWithoutItsFrontPagesKeepsItsNumbers) {
  const fs::path corpus = brisktest::CorpusDir();
  const fs::path source = corpus / "real/failure-after-repair.pdf";
  if (corpus.empty() || !fs::exists(source)) GTEST_SKIP() << "no corpus";
  const fs::path script = dir / "labels.py", out = dir / "report.pdf";
  std::ofstream(script) << kLabels;
  std::string expected;
  std::vector<int> order;
  for (int p = 3; p <= 76; ++p) {
    order.push_back(p);
    expected += (expected.empty() ? "" : "|") + std::to_string(p - 2);
  }
  ASSERT_EQ(Labels(source, script), "i|ii|" + expected);
  ASSERT_TRUE(Rearrange(source, out, order));
  EXPECT_EQ(Labels(out, script), expected);
}

// ---- Widgets whose /Parent is no field -----------------------------------------------------------------

// The top-level fields of the form, by name ("?" for one without), in order.
const char kFields[] = R"PY(
import json, sys
d = json.load(sys.stdin)
objs = d['qpdf'][1]
def body(o): return o.get('value', o.get('stream', {}).get('dict'))
def res(v):
    if isinstance(v, str) and v.endswith(' R'): return body(objs.get('obj:' + v, {}))
    return v
form = res(res(objs['trailer']['value']['/Root']).get('/AcroForm')) or {}
print(' '.join((res(f) or {}).get('/T', 'u:?')[2:] for f in res(form.get('/Fields')) or []))
)PY";

struct ParentCase {
  const char* name;
  const char* parent;  // what the widget "Alone" and the field "Real" name as /Parent
};

// Two pages; page 1 has a widget of its own field "Alone", and a widget of the field "Real"; page 2
// draws a picture whose samples spell "PAGE2IMAGE..". The widget "Alone" and the field "Real" name
// the case's object as /Parent. Objects: 1 catalogue, 2 page tree, 3-4 pages, 5 page 1's resources,
// 6 its content, 7 page 2's resources, 8 its content, 9 font, 10 widget "Alone", 11 widget of
// "Real", 12 field "Real", 13 appearance, 14 page 2's picture, 15 a dictionary naming the picture.
std::vector<std::string> WidgetsPdf(const ParentCase& c) {
  const std::string parent = std::string(" /Parent ") + c.parent;
  return {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 12 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 5 0 R /Contents 6 0 R /Annots [10 0 R 11 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 7 0 R /Contents 8 0 R >>",
      "<< /Font << /F1 9 0 R >> >>",
      Stream("", "BT /F1 24 Tf 72 700 Td (PAGE1TEXT) Tj ET"),
      "<< /Font << /F1 9 0 R >> /XObject << /Pic 14 0 R >> >>",
      Stream("", "BT /F1 24 Tf 72 700 Td (PAGE2TEXT) Tj ET q 100 0 0 50 72 500 cm /Pic Do Q"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Alone) /Rect [72 600 272 630] /P 3 0 R /AP << /N 13 0 R >>" + parent + " >>",
      "<< /Type /Annot /Subtype /Widget /Rect [72 550 272 580] /P 3 0 R /Parent 12 0 R /AP << /N 13 0 R >> >>",
      "<< /FT /Tx /T (Real) /Kids [11 0 R]" + parent + " >>",
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 30]", "0 0 1 rg 0 0 200 30 re f"),
      Stream("/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8", "PAGE2IMAGE.."),
      "<< /Pic 14 0 R >>",
  };
}

TEST_F(LeftOutCatalogue, AWidgetsParentThatIsNoFieldIsNotFollowed) {
  const fs::path script = dir / "fields.py";
  std::ofstream(script) << kFields;
  const std::vector<ParentCase> cases = {
      {"the picture of a page left out", "14 0 R"},
      {"the resources of a page left out", "7 0 R"},
      {"the content of a page left out", "8 0 R"},
      {"a dictionary naming the picture of a page left out", "15 0 R"},
  };
  int n = 0;
  for (const ParentCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = std::to_string(++n);
    const fs::path source = dir / ("widgets" + tag + ".pdf");
    ASSERT_TRUE(WritePdf(source, WidgetsPdf(c)));
    ASSERT_EQ(MarkersIn(source, {"PAGE2IMAGE", "PAGE2TEXT"}), "PAGE2IMAGE PAGE2TEXT");
    const fs::path rearranged = dir / ("rearranged" + tag + ".pdf"), split = dir / ("split" + tag + ".pdf"),
                   combined = dir / ("combined" + tag + ".pdf");
    ASSERT_TRUE(Rearrange(source, rearranged, {1}));
    ASSERT_TRUE(SplitFile(W(source), W(split), "", kSplitListedPages, 1, "1")) << BriskPDFLastError();
    ASSERT_TRUE(Combine({{source, "1"}}, combined));
    for (const fs::path& out : {rearranged, split, combined}) {
      SCOPED_TRACE(out.filename().string());
      EXPECT_TRUE(QpdfCheck(out));
      EXPECT_EQ(MarkersIn(out, {"PAGE2IMAGE", "PAGE2TEXT"}), "");
      std::string fields;
      RunCommand("qpdf --json=2 " + Quote(out) + " | /usr/bin/python3 " + Quote(script), &fields);
      EXPECT_EQ(fields, "Alone Real\n");
      ExpectRendersOf(source, {1}, out);
    }
  }
}

}  // namespace
