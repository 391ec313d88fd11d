// A page the user leaves out - deleted before rearranging, not chosen for a split or a combine -
// leaves nothing in the written file, whatever led to it in the source: named destinations, a
// widget's /P, outline items, a link of a page kept, a node of the page tree, the open action, a
// reply to one of its notes. qpdf --json reads the output back: no object holds the page's
// content, its annotations or fields, or anything else made for it; no page object is left outside
// the page tree; and what the pages kept had (links re-pointed, fields, named destinations and
// outline items that lead to them) still works. A combine of several copies of one form gives
// each copy's fields names of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AssemblyTestSupport.h"
#include "Common/FileHelper.h"
#include "pdftools/BriskPDFLib.h"
#include "pdftools/RearrangePDFImp.h"
#include "support/HostilePdfs.h"
#include "support/TestDirs.h"

using namespace assemblytest;

namespace {

// What qpdf --json reads in a PDF, one line each:
//   gone:    objects holding the text "GONE" (in their dictionary, strings, names or stream data)
//   strays:  page objects that are not pages of the page tree
//   annots:  per page "Subtype" (links "->N" to output page N, "->?" to none; "!P" when /P is not
//            that page; "+irt" with an /IRT)
//   fields:  fully qualified field names with the page of their widget
//   dests:   named destinations (the catalogue's /Dests and the /Names tree) with their page
//   outline: "#count" of the outline and its items, "title@page" ("@-" with no destination), the
//            items below one in brackets
//   open:    the page of the open action, "-" when none
const char kSummary[] = R"PY(
import json, sys, base64
d = json.load(sys.stdin)
objs = d['qpdf'][1]
def body(o):
    return o.get('value', o.get('stream', {}).get('dict'))
def res(v):
    if isinstance(v, str) and v.endswith(' R'):
        return body(objs.get('obj:' + v, {}))
    return v
pages = [p['object'] for p in d['pages']]
root = res(objs['trailer']['value']['/Root'])
gone, strays = [], []
for k, o in objs.items():
    data = b''
    if 'stream' in o and 'data' in o['stream']:
        data = base64.b64decode(o['stream']['data'])
    if 'GONE' in json.dumps(o) or b'GONE' in data:
        gone.append(k)
    b = body(o)
    if isinstance(b, dict) and b.get('/Type') == '/Page' and k[4:] not in pages:
        strays.append(k)
def lookup_name(name):
    dests = res(root.get('/Dests'))
    if isinstance(dests, dict) and isinstance(name, str) and name.startswith('/'):
        return dests.get(name)
    def walk(node, depth):
        node = res(node)
        if not isinstance(node, dict) or depth > 200: return None
        names = res(node.get('/Names')) or []
        for i in range(0, len(names) - 1, 2):
            if names[i] == name: return names[i + 1]
        for kid in res(node.get('/Kids')) or []:
            found = walk(kid, depth + 1)
            if found is not None: return found
        return None
    return walk(res(root.get('/Names', {})).get('/Dests') if res(root.get('/Names')) else None, 0)
def page_of(dest):
    dest = res(dest)
    if isinstance(dest, str): dest = res(lookup_name(dest))
    if isinstance(dest, dict): dest = res(dest.get('/D'))
    if isinstance(dest, list) and dest:
        return str(pages.index(dest[0]) + 1) if dest[0] in pages else '?'
    return '-'
def target(item):
    if '/Dest' in item: return page_of(item['/Dest'])
    act = res(item.get('/A'))
    if isinstance(act, dict) and act.get('/S') == '/GoTo': return page_of(act.get('/D'))
    return '-'
annots = []
for n, pref in enumerate(pages):
    out = []
    for r in res(res(pref).get('/Annots', [])) or []:
        a = res(r)
        if not isinstance(a, dict):
            out.append('null'); continue
        st = a.get('/Subtype', '/?')[1:]
        s = st + ('' if a.get('/P', pref) == pref else '!P')
        if st == 'Link': s += '->' + target(a)
        if '/IRT' in a: s += '+irt'
        out.append(s)
    annots.append(str(n + 1) + ':' + ' '.join(out))
fields = [f['fullname'] + '@' + str(f['pageposfrom1']) for f in d.get('acroform', {}).get('fields', [])]
dests = []
for k, v in (res(root.get('/Dests')) or {}).items():
    dests.append(k[1:] + '@' + page_of(v))
def names(node, depth):
    node = res(node)
    if not isinstance(node, dict) or depth > 200: return
    lst = res(node.get('/Names')) or []
    for i in range(0, len(lst) - 1, 2):
        dests.append(lst[i][2:] + '@' + page_of(lst[i + 1]))
    for kid in res(node.get('/Kids')) or []: names(kid, depth + 1)
if res(root.get('/Names')): names(res(root['/Names']).get('/Dests'), 0)
def items(node, depth):
    out = []
    it = res(node).get('/First') if isinstance(res(node), dict) else None
    seen = 0
    while it is not None and seen < 100 and depth < 200:
        seen += 1
        v = res(it)
        s = v.get('/Title', 'u:?')[2:] + '@' + target(v)
        if '/Count' in v: s += '#' + str(v['/Count'])
        below = items(it, depth + 1)
        if below: s += '(' + below + ')'
        out.append(s)
        it = v.get('/Next')
    return ' '.join(out)
outline = ''
if isinstance(res(root.get('/Outlines')), dict):
    o = res(root['/Outlines'])
    outline = '#' + str(o.get('/Count', '')) + ' ' + items(root['/Outlines'], 0)
openaction = '-'
oa = res(root.get('/OpenAction'))
if isinstance(oa, list): openaction = page_of(oa)
elif isinstance(oa, dict): openaction = target({'/A': oa})
print('gone: ' + ' '.join(gone))
print('strays: ' + ' '.join(strays))
print('annots: ' + ' | '.join(annots))
print('fields: ' + ' '.join(fields))
print('dests: ' + ' '.join(sorted(dests)))
print('outline: ' + outline.strip())
print('open: ' + openaction)
)PY";

struct Summary {
  std::string gone, strays, annots, fields, dests, outline, open;
};

Summary Summarise(const fs::path& pdf, const fs::path& script) {
  std::string out;
  RunCommand("qpdf --json=2 --json-stream-data=inline " + Quote(pdf) + " | /usr/bin/python3 " + Quote(script), &out);
  Summary s;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon), value = line.substr(colon + 2);
    if (key == "gone") s.gone = value;
    else if (key == "strays") s.strays = value;
    else if (key == "annots") s.annots = value;
    else if (key == "fields") s.fields = value;
    else if (key == "dests") s.dests = value;
    else if (key == "outline") s.outline = value;
    else if (key == "open") s.open = value;
  }
  return s;
}

std::string Stream(const std::string& content) {
  return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
}

// One way to reach page 2 of the fixture, added to its three pages.
struct Reach {
  std::string catalogue;                 // entries added to the catalogue
  std::string annots[3];                 // references added to each page's /Annots
  std::vector<std::string> objects;      // objects 11, 12, ...
  bool node = false;                     // pages 1 and 2 under a node of their own (object 11)
};

// Three pages showing KEEPONE, GONEPAGE and KEEPTHREE (objects 3, 4, 5); page 2 has a note that
// says GONENOTE (object 9). Object 10 is the font.
std::string ReachPdf(const Reach& r) {
  std::vector<std::string> o(10);
  o[0] = "<< /Type /Catalog /Pages 2 0 R " + r.catalogue + " >>";
  o[1] = r.node ? "<< /Type /Pages /Kids [11 0 R 5 0 R] /Count 3 >>" : "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>";
  const char* texts[3] = {"KEEPONE", "GONEPAGE", "KEEPTHREE"};
  for (int p = 0; p < 3; ++p) {
    const std::string parent = r.node && p < 2 ? "11" : "2";
    o[2 + p] = "<< /Type /Page /Parent " + parent + " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 10 0 R >> >>"
               " /Contents " + std::to_string(6 + p) + " 0 R /Annots [" + (p == 1 ? "9 0 R " : "") + r.annots[p] + "] >>";
    o[5 + p] = Stream(std::string("BT /F1 24 Tf 72 700 Td (") + texts[p] + ") Tj ET");
  }
  o[8] = "<< /Type /Annot /Subtype /Text /Rect [400 700 420 720] /P 4 0 R /Contents (GONENOTE) >>";
  o[9] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  o.insert(o.end(), r.objects.begin(), r.objects.end());
  return brisktest::AssemblePdf(o);
}

const char kLink[] = "<< /Type /Annot /Subtype /Link /Rect [72 600 272 640] /P 3 0 R ";
const char kWidget[] = "<< /Type /Annot /Subtype /Widget /FT /Tx /Rect [72 300 272 320] ";

struct Case {
  const char* name;
  Reach reach;
  // What stays, as qpdf reads it: after the rearrange (page 3, then page 1), and after a split or a
  // combine of pages 1 and 3. Each as "annots / fields / dests / outline / open".
  std::string rearranged;
  std::string copied;
};

// The outline: one item on each of `levels` levels, each closed over the one below; the last
// leads to page 2 and says GONEITEM.
Reach DeepOutline(int levels) {
  Reach r{"/Outlines 11 0 R", {"", "", ""}, {"<< /Type /Outlines /First 12 0 R /Last 12 0 R /Count 1 >>"}};
  for (int i = 1; i <= levels; ++i) {
    const std::string self = std::to_string(11 + i), parent = std::to_string(10 + i), below = std::to_string(12 + i);
    if (i < levels)
      r.objects.push_back("<< /Title (Level" + std::to_string(i) + ") /Parent " + parent + " 0 R /First " + below +
                          " 0 R /Last " + below + " 0 R /Count -1 >>");
    else
      r.objects.push_back("<< /Title (GONEITEM) /Parent " + parent + " 0 R /Dest [4 0 R /Fit] >>");
  }
  return r;
}

// What the summary reads of that outline once its last item is gone: `levels` items, each over the
// next, the last with nothing below it.
std::string OutlineLevels(int levels) {
  std::string s;
  for (int i = levels; i >= 1; --i)
    s = "Level" + std::to_string(i) + "@-" + (i < levels ? "#-1(" + s + ")" : "");
  return "1: | 2: /  /  / #1 " + s + " / -";
}

// A name tree whose leaves lie `levels` nodes down (objects 11 ...): GONEDEST leads to page 2, kept
// to page 3.
std::vector<std::string> DeepNameTree(int levels) {
  std::vector<std::string> objects;
  for (int i = 1; i < levels; ++i) objects.push_back("<< /Kids [" + std::to_string(11 + i) + " 0 R] >>");
  objects.push_back("<< /Names [(GONEDEST) [4 0 R /Fit] (kept) [5 0 R /Fit]] >>");
  return objects;
}

// A chain of `levels` fields (objects 11 ...), the last named GONEFIELD with the value GONEVALUE and
// a widget on page 2.
Reach DeepField(int levels) {
  Reach r{"/AcroForm << /Fields [11 0 R] >>", {"", std::to_string(11 + levels) + " 0 R", ""}, {}};
  for (int i = 1; i <= levels; ++i) {
    const std::string parent = i > 1 ? " /Parent " + std::to_string(9 + i) + " 0 R" : "";
    const std::string name = i < levels ? "(f" + std::to_string(i) + ")" : "(GONEFIELD) /V (GONEVALUE)";
    r.objects.push_back("<< /FT /Tx /T " + name + parent + " /Kids [" + std::to_string(11 + i) + " 0 R] >>");
  }
  r.objects.push_back("<< /Type /Annot /Subtype /Widget /Rect [72 300 272 320] /P 4 0 R /Parent " +
                      std::to_string(10 + levels) + " 0 R >>");
  return r;
}

// `levels` direct dictionaries, one inside the other, the innermost holding `value` under /A.
std::string Nested(int levels, const std::string& value) {
  std::string s = value;
  for (int i = 0; i < levels; ++i) s = "<< /A " + s + " >>";
  return s;
}

std::vector<Case> Cases() {
  const std::string none = "1: | 2: /  /  /  / -";
  return {
      {"a named destination of the catalogue's /Dests",
       {"/Dests << /GONEDEST [4 0 R /Fit] /kept [5 0 R /Fit] >>", {"", "", ""}, {}},
       "1: | 2: /  / kept@1 /  / -",
       none},
      {"a named destination of the name tree, and links by name",
       {"/Names << /Dests 11 0 R >>",
        {"13 0 R 14 0 R", "", ""},
        {"<< /Kids [12 0 R 15 0 R] >>", "<< /Limits [(GONEDEST) (GONEDEST)] /Names [(GONEDEST) [4 0 R /Fit]] >>",
         std::string(kLink) + "/Dest (kept) >>", std::string(kLink) + "/Dest (GONEDEST) >>",
         "<< /Limits [(a) (kept)] /Names [(a) [4 0 R /Fit] (kept) << /D [5 0 R /XYZ 0 792 0] >>] >>"}},
       "1: | 2:Link->1 /  / kept@1 /  / -",
       "1:Link->2 | 2: /  /  /  / -"},
      {"a widget of the page, listed on it",
       {"/AcroForm << /Fields [11 0 R 12 0 R] >>",
        {"11 0 R", "12 0 R", ""},
        {std::string(kWidget) + "/T (kept) /V (one) /P 3 0 R >>",
         std::string(kWidget) + "/T (GONEFIELD) /V (GONEVALUE) /P 4 0 R >>"}},
       "1: | 2:Widget / kept@2 /  /  / -",
       "1:Widget | 2: / kept@1 /  /  / -"},
      {"a widget reached only through its /P",
       {"/AcroForm << /Fields [11 0 R 12 0 R] >>",
        {"11 0 R", "", ""},
        {std::string(kWidget) + "/T (kept) /V (one) /P 3 0 R >>",
         std::string(kWidget) + "/T (GONEFIELD) /V (GONEVALUE) /P 4 0 R >>"}},
       "1: | 2:Widget / kept@2 /  /  / -",
       "1:Widget | 2: / kept@1 /  /  / -"},
      {"a field with a widget on each page",
       {"/AcroForm << /Fields [11 0 R] /CO [11 0 R 13 0 R] >>",
        {"12 0 R", "13 0 R", ""},
        {"<< /FT /Tx /T (person) /Kids [12 0 R 13 0 R] >>",
         "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /T (first) /V (Ann) /Rect [72 250 272 270] /P 3 0 R >>",
         "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /T (GONEKID) /V (GONEVALUE) /Rect [72 250 272 270] /P 4 0 R >>"}},
       "1: | 2:Widget / person.first@2 /  /  / -",
       "1:Widget | 2: / person.first@1 /  /  / -"},
      {"an outline item's destination",
       {"/Outlines 11 0 R",
        {"", "", ""},
        {"<< /Type /Outlines /First 12 0 R /Last 14 0 R /Count 3 >>",
         "<< /Title (GONEITEM) /Parent 11 0 R /Next 13 0 R /Dest [4 0 R /Fit] >>",
         "<< /Title (Kept) /Parent 11 0 R /Prev 12 0 R /Next 14 0 R /Dest [5 0 R /Fit] >>",
         "<< /Title (GONELAST) /Parent 11 0 R /Prev 13 0 R /A << /S /GoTo /D [4 0 R /XYZ 0 0 0] >> >>"}},
       "1: | 2: /  /  / #1 Kept@1 / -",
       none},
      {"an outline item's go-to action, over an item of a page kept",
       {"/Outlines 11 0 R",
        {"", "", ""},
        {"<< /Type /Outlines /First 12 0 R /Last 12 0 R /Count 3 >>",
         "<< /Title (Section) /Parent 11 0 R /A << /S /GoTo /D [4 0 R /Fit] >> /First 13 0 R /Last 14 0 R /Count 2 >>",
         "<< /Title (Kept) /Parent 12 0 R /Next 14 0 R /Dest [5 0 R /Fit] >>",
         "<< /Title (GONEITEM) /Parent 12 0 R /Prev 13 0 R /Dest [4 0 R /Fit] >>"}},
       "1: | 2: /  /  / #2 Section@-#1(Kept@1) / -",
       none},
      {"links of a page kept",
       {"",
        {"11 0 R 12 0 R", "", ""},
        {std::string(kLink) + "/NM (GONELINK) /Dest [4 0 R /Fit] >>",
         std::string(kLink) + "/A << /S /GoTo /D [5 0 R /Fit] >> >>"}},
       "1: | 2:Link->1 /  /  /  / -",
       "1:Link->2 | 2: /  /  /  / -"},
      {"a node of the page tree named elsewhere",
       {"/BriskPagesNode 11 0 R", {"", "", ""}, {"<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 2 >>"}, true},
       none,
       none},
      {"the open action", {"/OpenAction [4 0 R /Fit]", {"", "", ""}, {}}, none, none},
      // Chains and nesting deeper than any fixed limit of a walk.
      {"an outline item 100 levels down", DeepOutline(100), OutlineLevels(99), none},
      {"a named destination 100 levels down the name tree",
       {"/Names << /Dests 11 0 R >>", {"", "", ""}, DeepNameTree(100)},
       "1: | 2: /  / kept@1 /  / -",
       none},
      {"a widget 70 fields down", DeepField(70), none, none},
      {"a reference to the page 100 direct dictionaries down the catalogue",
       {"/PieceInfo " + Nested(100, "4 0 R"), {"", "", ""}, {}},
       none,
       none},
      {"a reply on a page kept to a note of the page",
       {"",
        {"", "", "11 0 R"},
        {"<< /Type /Annot /Subtype /Text /Rect [400 700 420 720] /P 5 0 R /IRT 9 0 R /Contents (a reply) >>"}},
       "1:Text | 2: /  /  /  / -",
       "1: | 2:Text /  /  /  / -"},
  };
}

std::string Kept(const Summary& s) {
  return s.annots + " / " + s.fields + " / " + s.dests + " / " + s.outline + " / " + s.open;
}

class LeftOutPages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTool("qpdf") || !HaveTool("pdftotext")) GTEST_SKIP() << "qpdf or poppler-utils missing";
    std::ofstream(script) << kSummary;
  }
  // Rearranges `source` into `out` with the pages listed (numbers from 1); false when it failed.
  static bool Rearrange(const fs::path& source, const fs::path& out, const std::vector<int>& pages) {
    return assemblytest::RearrangeInto(source, out, pages);
  }
  static bool Combine(const fs::path& source, const fs::path& out, const std::string& pages) {
    return StartMergeFile() && AddPDFFile(W(source), pages) && EndMergeFile(W(out));
  }
  brisktest::TempDir dir;
  fs::path script = dir / "summary.py";
};

TEST_F(LeftOutPages, NothingOfAPageLeftOutStaysWhateverLedToIt) {
  int n = 0;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir / ("source" + std::to_string(++n) + ".pdf");
    const std::string pdf = ReachPdf(c.reach);
    ASSERT_TRUE(WriteBytesFile(source.string(), pdf.data(), pdf.size()));
    // The fixture reaches page 2 as the case says.
    ASSERT_NE(Summarise(source, script).gone, "");

    const fs::path rearranged = dir / ("rearranged" + std::to_string(n) + ".pdf");
    const fs::path split = dir / ("split" + std::to_string(n) + ".pdf");
    const fs::path combined = dir / ("combined" + std::to_string(n) + ".pdf");
    ASSERT_TRUE(Rearrange(source, rearranged, {3, 1}));
    ASSERT_TRUE(SplitFile(W(source), W(split), "", kSplitListedPages, 1, "1,3")) << BriskPDFLastError();
    ASSERT_TRUE(Combine(source, combined, "1,3")) << BriskPDFLastError();
    for (const fs::path& out : {rearranged, split, combined}) {
      SCOPED_TRACE(out.filename().string());
      EXPECT_TRUE(QpdfCheck(out));
      EXPECT_EQ(PdfInfoPages(out), 2);
      const Summary s = Summarise(out, script);
      EXPECT_EQ(s.gone, "");
      EXPECT_EQ(s.strays, "");
      EXPECT_EQ(Kept(s), out == rearranged ? c.rearranged : c.copied);
      std::string text;
      RunCommand("pdftotext " + Quote(out) + " -", &text);
      EXPECT_NE(text.find("KEEPONE"), std::string::npos);
      EXPECT_NE(text.find("KEEPTHREE"), std::string::npos);
    }
  }
}

// The corpus's documents with links and named destinations (LaTeX hyperref papers): with page 2
// left out by a rearrange, a split and a combine of a page range, no object of the output is an
// annotation or a content stream that only page 2 had, every link leads to a page of the output,
// and every named destination too.
TEST_F(LeftOutPages, CorpusDocumentsWithLinksKeepNothingOfAPageLeftOut) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  static const char kCompare[] = R"PY(
import json, sys, base64, hashlib
def load(path):
    return json.load(open(path))
src, out = load(sys.argv[1]), load(sys.argv[2])
def body(objs, o):
    return o.get('value', o.get('stream', {}).get('dict'))
def res(objs, v):
    if isinstance(v, str) and v.endswith(' R'):
        return body(objs, objs.get('obj:' + v, {}))
    return v
def contents(objs, page):
    c = res(objs, res(objs, page).get('/Contents'))
    refs = c if isinstance(c, list) else [res(objs, page).get('/Contents')]
    found = set()
    for r in refs:
        s = objs.get('obj:' + r, {}).get('stream', {})
        if 'data' in s: found.add(hashlib.sha1(base64.b64decode(s['data'])).hexdigest())
    return found
def annots(objs, page):
    found = set()
    for r in res(objs, res(objs, page).get('/Annots')) or []:
        a = dict(res(objs, r))
        for k in ('/P', '/Parent', '/Popup', '/IRT', '/StructParent'): a.pop(k, None)
        found.add(json.dumps(a, sort_keys=True))
    return found
so, oo = src['qpdf'][1], out['qpdf'][1]
spages = [p['object'] for p in src['pages']]
left = [int(x) - 1 for x in sys.argv[3].split(',')]
kept_c, kept_a, left_c, left_a = set(), set(), set(), set()
for i, p in enumerate(spages):
    (left_c if i in left else kept_c).update(contents(so, p))
    (left_a if i in left else kept_a).update(annots(so, p))
left_c -= kept_c
# Links are compared without what leads elsewhere (their destination), which differs once copied.
def link_key(a):
    a = json.loads(a)
    for k in ('/Dest', '/A'): a.pop(k, None)
    return json.dumps(a, sort_keys=True)
left_keys = {link_key(a) for a in left_a} - {link_key(a) for a in kept_a}
opages = [p['object'] for p in out['pages']]
bad = []
for k, o in oo.items():
    s = o.get('stream', {})
    if 'data' in s and hashlib.sha1(base64.b64decode(s['data'])).hexdigest() in left_c:
        bad.append('content ' + k)
    b = body(oo, o)
    if isinstance(b, dict) and b.get('/Type') == '/Annot' or isinstance(b, dict) and '/Rect' in b and '/Subtype' in b:
        a = dict(b)
        for x in ('/P', '/Parent', '/Popup', '/IRT', '/StructParent'): a.pop(x, None)
        if link_key(json.dumps(a, sort_keys=True)) in left_keys: bad.append('annotation ' + k)
    if isinstance(b, dict) and b.get('/Type') == '/Page' and k[4:] not in opages: bad.append('page ' + k)
root = res(oo, oo['trailer']['value']['/Root'])
names = {}
def walk(node, depth):
    node = res(oo, node)
    if not isinstance(node, dict) or depth > 30: return
    lst = res(oo, node.get('/Names')) or []
    for i in range(0, len(lst) - 1, 2): names[lst[i]] = lst[i + 1]
    for kid in res(oo, node.get('/Kids')) or []: walk(kid, depth + 1)
if res(oo, root.get('/Names')): walk(res(oo, root['/Names']).get('/Dests'), 0)
def leads(dest):
    dest = res(oo, dest)
    if isinstance(dest, str) and not dest.startswith('/'):
        if dest not in names: return 'a name not in the file'
        dest = res(oo, names[dest])
    if isinstance(dest, dict): dest = res(oo, dest.get('/D'))
    if isinstance(dest, list) and dest and dest[0] in opages: return None
    return 'no page of the file'
for n, v in names.items():
    why = leads(v)
    if why: bad.append('name ' + n + ': ' + why)
links = 0
for p in opages:
    for r in res(oo, res(oo, p).get('/Annots')) or []:
        a = res(oo, r)
        if a.get('/Subtype') != '/Link': continue
        act = res(oo, a.get('/A'))
        if '/Dest' in a: dest = a['/Dest']
        elif isinstance(act, dict) and act.get('/S') == '/GoTo': dest = act.get('/D')
        else: continue
        links += 1
        why = leads(dest)
        if why: bad.append('link ' + str(r) + ': ' + why)
print('left-out contents %d, annotations %d; links kept %d' % (len(left_c), len(left_keys), links))
for b in bad: print('BAD ' + b)
)PY";
  const fs::path compare = dir / "compare.py";
  std::ofstream(compare) << kCompare;
  struct File {
    const char* name;
    int pages;
  };
  for (const File& f : {File{"docs/demo-issue-340.pdf", 8}, File{"docs/demo-whisper_2_3.pdf", 28}}) {
    SCOPED_TRACE(f.name);
    const fs::path source = corpus / f.name;
    if (!fs::exists(source)) continue;
    std::vector<int> order;
    for (int p = f.pages; p >= 1; --p)
      if (p != 2) order.push_back(p);
    const fs::path rearranged = dir / "rearranged.pdf", split = dir / "split.pdf", combined = dir / "combined.pdf";
    fs::remove(rearranged);
    fs::remove(split);
    fs::remove(combined);
    ASSERT_TRUE(Rearrange(source, rearranged, order));
    ASSERT_TRUE(SplitFile(W(source), W(split), "", kSplitListedPages, 1, "1,3-N")) << BriskPDFLastError();
    ASSERT_TRUE(Combine(source, combined, "1,3-N")) << BriskPDFLastError();
    ASSERT_EQ(0, RunCommand("qpdf --json=2 --json-stream-data=inline " + Quote(source) + " > " + Quote(dir / "src.json")));
    for (const fs::path& out : {rearranged, split, combined}) {
      SCOPED_TRACE(out.filename().string());
      EXPECT_TRUE(QpdfCheck(out));
      ASSERT_EQ(0, RunCommand("qpdf --json=2 --json-stream-data=inline " + Quote(out) + " > " + Quote(dir / "out.json")));
      std::string report;
      RunCommand("/usr/bin/python3 " + Quote(compare) + " " + Quote(dir / "src.json") + " " + Quote(dir / "out.json") +
                     " 2",
                 &report);
      // The source's page 2 has a content stream and links of its own, and pages kept link elsewhere.
      EXPECT_EQ(report.find("left-out contents 0"), std::string::npos) << report;
      EXPECT_EQ(report.find("annotations 0;"), std::string::npos) << report;
      EXPECT_EQ(report.find("links kept 0"), std::string::npos) << report;
      EXPECT_EQ(report.find("BAD"), std::string::npos) << report;
    }
  }
}

// Three copies of one form combined: each copy's top-level fields get names of their own ("+1",
// "+2"), below which their kids keep theirs; the field with a widget on each page of the form stays
// one field within its copy.
TEST_F(LeftOutPages, CombinedCopiesOfAFormKeepFieldsOfTheirOwn) {
  const std::vector<std::string> o = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R 8 0 R 10 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Annots [7 0 R 11 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Annots [9 0 R 12 0 R] >>",
      Stream("0 0 m 10 10 l S"),
      Stream("0 0 m 10 10 l S"),
      std::string(kWidget) + "/T (name) /V (Alice) /P 3 0 R >>",
      "<< /FT /Tx /T (person) /Kids [9 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /T (first) /Rect [72 250 272 270] /P 4 0 R >>",
      "<< /FT /Tx /T (both) /Kids [11 0 R 12 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /Rect [72 200 272 220] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /Parent 10 0 R /Rect [72 200 272 220] /P 4 0 R >>",
  };
  const std::string pdf = brisktest::AssemblePdf(o);
  const fs::path form = dir / "form.pdf", out = dir / "forms.pdf";
  ASSERT_TRUE(WriteBytesFile(form.string(), pdf.data(), pdf.size()));
  ASSERT_TRUE(StartMergeFile());
  for (int copy = 0; copy < 3; ++copy) ASSERT_TRUE(AddPDFFile(W(form), "1-N")) << BriskPDFLastError();
  ASSERT_TRUE(EndMergeFile(W(out))) << BriskPDFLastError();
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(Summarise(out, script).fields,
            "name@1 both@1 person.first@2 both@2 name+1@3 both+1@3 person+1.first@4 both+1@4 "
            "name+2@5 both+2@5 person+2.first@6 both+2@6");
}

// Combined forms whose names begin below unnamed fields: a file whose unnamed top-level field has
// a kid "k" (and an unnamed one below that a kid "deep"), twice, then a file whose top-level field is
// named "k": every fully qualified name is the form's own.
TEST_F(LeftOutPages, CombinedFormsCompareFullyQualifiedNames) {
  const std::vector<std::string> unnamed = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [6 0 R 8 0 R] >>",
      Stream("0 0 m 10 10 l S"),
      "<< /FT /Tx /Kids [6 0 R 7 0 R] >>",
      std::string(kWidget) + "/Parent 5 0 R /T (k) /V (one) /P 3 0 R >>",
      "<< /Parent 5 0 R /Kids [8 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 7 0 R /T (deep) /Rect [72 250 272 270] /P 3 0 R >>",
  };
  const std::vector<std::string> named = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [5 0 R] >>",
      Stream("0 0 m 10 10 l S"),
      std::string(kWidget) + "/T (k) /V (three) /P 3 0 R >>",
  };
  const fs::path a = dir / "unnamed.pdf", b = dir / "named.pdf", out = dir / "fields.pdf";
  const std::string pa = brisktest::AssemblePdf(unnamed), pb = brisktest::AssemblePdf(named);
  ASSERT_TRUE(WriteBytesFile(a.string(), pa.data(), pa.size()));
  ASSERT_TRUE(WriteBytesFile(b.string(), pb.data(), pb.size()));
  ASSERT_TRUE(StartMergeFile());
  ASSERT_TRUE(AddPDFFile(W(a), "1-N")) << BriskPDFLastError();
  ASSERT_TRUE(AddPDFFile(W(a), "1-N")) << BriskPDFLastError();
  ASSERT_TRUE(AddPDFFile(W(b), "1-N")) << BriskPDFLastError();
  ASSERT_TRUE(EndMergeFile(W(out))) << BriskPDFLastError();
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(Summarise(out, script).fields, "k@1 deep@1 k+1@2 deep+1@2 k+2@3");
}

}  // namespace
