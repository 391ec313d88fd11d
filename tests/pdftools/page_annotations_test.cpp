// Split and combine keep the annotations of the pages they copy, as qpdf reads them back: links
// to pages in the output lead there (named destinations too), links to pages left out go, web
// links, notes with their pop-ups and stamps stay with their appearance (pdftotext still reads a
// stamp's text on its page), and form field widgets stay fields of the output's form, under their
// parent fields. Every annotation points at its own page and every output passes qpdf --check.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AssemblyTestSupport.h"
#include "Common/FileHelper.h"
#include "pdftools/BriskPDFLib.h"
#include "support/HostilePdfs.h"

using namespace assemblytest;

namespace {

std::string FormStream(const std::string& content) {
  return "<< /Type /XObject /Subtype /Form /BBox [0 0 200 40] /Resources << /Font << /F1 7 0 R >> >> /Length " +
         std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

std::string PageText(int k) {
  const std::string content = "BT /F1 24 Tf 72 700 Td (PAGE" + std::to_string(k) + ") Tj ET";
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// Four pages. Page 1: links to pages 2 (/Dest), 4 (a go-to action) and 3 (a named destination), a
// web link, a note with its pop-up, a stamp that draws "STAMPONE", the text field "name" and the
// field "person.first" (a widget under the field "person"). Page 3: "person.last" and a stamp
// that draws "STAMPTHREE". Page 4: a link to page 1.
std::string AnnotatedPdf() {
  const std::string rect = " /Rect [72 600 272 640]";
  std::vector<std::string> o(27);
  o[0] = "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(chap3) [5 0 R /XYZ 0 792 0]] >> >>"
         " /AcroForm << /Fields [20 0 R 21 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 7 0 R >> >> >> >>";
  o[1] = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >>";
  o[2] = page + " /Contents 8 0 R /Annots [12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R 18 0 R 20 0 R 22 0 R] >>";
  o[3] = page + " /Contents 9 0 R >>";
  o[4] = page + " /Contents 10 0 R /Annots [23 0 R 25 0 R] >>";
  o[5] = page + " /Contents 11 0 R /Annots [27 0 R] >>";
  o[6] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  for (int k = 1; k <= 4; ++k) o[6 + k] = PageText(k);
  o[11] = "<< /Type /Annot /Subtype /Link" + rect + " /P 3 0 R /Dest [4 0 R /XYZ 0 792 0] >>";
  o[12] = "<< /Type /Annot /Subtype /Link" + rect + " /P 3 0 R /A << /S /GoTo /D [6 0 R /Fit] >> >>";
  o[13] = "<< /Type /Annot /Subtype /Link" + rect + " /P 3 0 R /Dest (chap3) >>";
  o[14] = "<< /Type /Annot /Subtype /Link" + rect + " /P 3 0 R /A << /S /URI /URI (https://example.com/) >> >>";
  o[15] = "<< /Type /Annot /Subtype /Text /Rect [400 700 420 720] /P 3 0 R /Contents (a note) /Popup 17 0 R >>";
  o[16] = "<< /Type /Annot /Subtype /Popup /Rect [420 600 560 700] /P 3 0 R /Parent 16 0 R >>";
  o[17] = "<< /Type /Annot /Subtype /Stamp /Rect [300 400 500 440] /P 3 0 R /AP << /N 19 0 R >> >>";
  o[18] = FormStream("BT /F1 14 Tf 4 12 Td (STAMPONE) Tj ET");
  o[19] = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Alice) /Rect [72 300 272 320] /P 3 0 R"
          " /AP << /N 24 0 R >> >>";
  o[20] = "<< /FT /Tx /T (person) /Kids [22 0 R 23 0 R] >>";
  o[21] = "<< /Type /Annot /Subtype /Widget /Parent 21 0 R /T (first) /V (Ann) /Rect [72 250 272 270] /P 3 0 R >>";
  o[22] = "<< /Type /Annot /Subtype /Widget /Parent 21 0 R /T (last) /V (Lee) /Rect [72 250 272 270] /P 5 0 R >>";
  o[23] = FormStream("BT /F1 10 Tf 2 4 Td (Alice) Tj ET");
  o[24] = "<< /Type /Annot /Subtype /Stamp /Rect [300 400 500 440] /P 5 0 R /AP << /N 26 0 R >> >>";
  o[25] = FormStream("BT /F1 14 Tf 4 12 Td (STAMPTHREE) Tj ET");
  o[26] = "<< /Type /Annot /Subtype /Link" + rect + " /P 6 0 R /Dest [3 0 R /Fit] >>";
  return brisktest::AssemblePdf(o);
}

// The annotations of each page as qpdf reads them: the subtype, "!P" when /P is not that page,
// "->N" for a link to output page N ("->?" to no page of the output), ":named" for one by name,
// ":uri" for a web link,
// "+popup" for a note whose pop-up names it as parent, and ":<full name>" for a widget found from
// the form's fields ("?" when the form does not reach it).
std::vector<std::string> AnnotationsPerPage(const fs::path& pdf) {
  static const char kScript[] = R"PY(
import json, sys
d = json.load(sys.stdin)
objs = d['qpdf'][1]
def res(v):
    if isinstance(v, str) and v.endswith(' R'):
        return objs.get('obj:' + v, {}).get('value')
    return v
pages = [p['object'] for p in d['pages']]
names = {f['annotation']['object']: f['fullname'] for f in d['acroform']['fields']}
for pref in pages:
    out = []
    for r in res(res(pref).get('/Annots', [])) or []:
        a = res(r)
        st = a.get('/Subtype', '/?')[1:]
        s = st + ('' if a.get('/P') == pref else '!P')
        if st == 'Link':
            dest = res(a.get('/Dest'))
            act = res(a.get('/A'))
            if dest is None and act:
                if act.get('/S') == '/URI': s += ':uri'
                dest = res(act.get('/D'))
            if isinstance(dest, str) and dest.startswith('u:'):
                s += ':named'
            if isinstance(dest, list):
                s += '->' + (str(pages.index(dest[0]) + 1) if dest[0] in pages else '?')
        if st == 'Text' and '/Popup' in a:
            s += '+popup' if res(a['/Popup']).get('/Parent') == r else '+stray'
        if st == 'Widget':
            s += ':' + names.get(r, '?')
        out.append(s)
    print(' '.join(out))
)PY";
  const fs::path script = pdf.string() + ".py";
  std::ofstream(script) << kScript;
  std::string out;
  RunCommand("qpdf --json=2 " + Quote(pdf) + " | /usr/bin/python3 " + Quote(script), &out);
  fs::remove(script);
  std::vector<std::string> pages;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) pages.push_back(line);
  return pages;
}

std::string Text(const fs::path& pdf, int page) {
  std::string text;
  RunCommand("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " " + Quote(pdf) + " -", &text);
  return text;
}

class PageAnnotations : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf") || !HaveTool("pdftotext")) GTEST_SKIP() << "qpdf or poppler-utils missing";
    const std::string pdf = AnnotatedPdf();
    ASSERT_TRUE(WriteBytesFile((dir / "annotated.pdf").string(), pdf.data(), pdf.size()));
    ASSERT_TRUE(WriteMarkerPdf(dir / "plain.pdf", 1));
  }
  brisktest::TempDir dir;
};

const std::string kPage1All = "Link->2 Link->4 Link->3 Link:uri Text+popup Popup Stamp Widget:name Widget:person.first";
const std::string kPage3 = "Widget:person.last Stamp";

TEST_F(PageAnnotations, TheSourceReadsAsTheCasesExpect) {
  const std::string page1 = "Link->2 Link->4 Link:named Link:uri Text+popup Popup Stamp Widget:name Widget:person.first";
  EXPECT_EQ(AnnotationsPerPage(dir / "annotated.pdf"), (std::vector<std::string>{page1, "", kPage3, "Link->1"}));
}

TEST_F(PageAnnotations, SplitKeepsTheAnnotationsOfThePagesItCopies) {
  struct Case {
    const char* name;
    unsigned method;
    const char* list;
    std::vector<std::string> pages;         // annotations per output page
    std::vector<std::string> stamps;        // text pdftotext reads per output page ("" for none)
  };
  const std::string page1Alone = "Link:uri Text+popup Popup Stamp Widget:name Widget:person.first";
  const std::vector<Case> cases = {
      {"every page", kSplitListedPages, "1-N", {kPage1All, "", kPage3, "Link->1"}, {"STAMPONE", "", "STAMPTHREE", ""}},
      // The links to pages 2 and 4 go; the named one leads to page 3, now the second.
      {"odd pages", kSplitOddPages, "", {"Link->2 " + page1Alone, kPage3}, {"STAMPONE", "STAMPTHREE"}},
      {"even pages: the link to page 1 goes", kSplitEvenPages, "", {"", ""}, {"", ""}},
      {"pages 4 and 1: the links lead to the new order", kSplitListedPages, "4,1",
       {"Link->2", "Link->1 " + page1Alone}, {"", "STAMPONE"}},
      {"page 1 twice: each copy has annotations of its own", kSplitListedPages, "1,1",
       {page1Alone, page1Alone}, {"STAMPONE", "STAMPONE"}},
      {"page 3 alone: its field keeps its parent", kSplitListedPages, "3", {kPage3}, {"STAMPTHREE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / (std::string(c.name).substr(0, 8) + ".pdf");
    ASSERT_TRUE(SplitFile(W(dir / "annotated.pdf"), W(out), "", c.method, 0, c.list)) << BriskPDFLastError();
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_EQ(AnnotationsPerPage(out), c.pages);
    for (size_t p = 0; p < c.stamps.size(); ++p) {
      if (!c.stamps[p].empty()) {
        EXPECT_NE(Text(out, static_cast<int>(p + 1)).find(c.stamps[p]), std::string::npos) << p + 1;
      }
    }
  }

  // One file per page: each keeps what does not lead to another page.
  const fs::path folder = dir / "pages";
  fs::create_directory(folder);
  ASSERT_TRUE(SplitFile(W(dir / "annotated.pdf"), W(folder), "", kSplitEveryPage, 0, "")) << BriskPDFLastError();
  const std::vector<std::string> alone = {page1Alone, "", kPage3, ""};
  for (int p = 1; p <= 4; ++p) {
    const fs::path file = folder / ("annotated-" + std::to_string(p) + ".pdf");
    EXPECT_TRUE(QpdfCheck(file)) << p;
    EXPECT_EQ(AnnotationsPerPage(file), std::vector<std::string>{alone[p - 1]}) << p;
  }
  EXPECT_NE(Text(folder / "annotated-3.pdf", 1).find("STAMPTHREE"), std::string::npos);
}

TEST_F(PageAnnotations, CombineKeepsTheAnnotationsOfEveryFile) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> pages;
  };
  const std::vector<Case> cases = {
      {"after a plain file: the links lead to the pages' new places",
       {"plain.pdf", "annotated.pdf"},
       {"", "Link->3 Link->5 Link->4 Link:uri Text+popup Popup Stamp Widget:name Widget:person.first", "", kPage3,
        "Link->2"}},
      {"the same file twice: each copy's links stay in it, its fields take names of their own",
       {"annotated.pdf", "annotated.pdf"},
       {kPage1All, "", kPage3, "Link->1",
        "Link->6 Link->8 Link->7 Link:uri Text+popup Popup Stamp Widget:name+1 Widget:person+1.first", "",
        "Widget:person+1.last Stamp", "Link->5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartMergeFile());
    for (const std::string& f : c.files) ASSERT_TRUE(AddPDFFile(W(dir / f), "1-N")) << f << ": " << BriskPDFLastError();
    const fs::path out = dir / ("merged-" + std::to_string(c.files.size()) + c.files[0] + ".pdf");
    ASSERT_TRUE(EndMergeFile(W(out))) << BriskPDFLastError();
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_EQ(AnnotationsPerPage(out), c.pages);
    const int first = c.files[0] == "plain.pdf" ? 2 : 1;
    EXPECT_NE(Text(out, first).find("STAMPONE"), std::string::npos);
    EXPECT_NE(Text(out, first + 2).find("STAMPTHREE"), std::string::npos);
  }
}

}  // namespace
