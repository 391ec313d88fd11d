/*
 * Puts together small PDFs as raw bytes, so that a page tree can hold a fault or shape chosen to
 * the byte, and keeps the results expected from a reader beside them. Both writers fill an Objects
 * with numbered bodies, where 1 is the catalog, 2 the root of the page tree and 3 the font, and
 * hand it to Assemble, which orders the bodies and works out their offsets. In the fault cases the
 * page contents and the expected lines come from the same Line helper, so they cannot drift apart.
 * The text helpers split or search what a tool extracted.
 */
#include "support/PageTreePdfs.h"

#include <cstdio>
#include <fstream>
#include <map>

namespace brisktest {

namespace {

// Line indexes this table and the next with the same k, so both need an entry for each page number
// in use; 0 to 13 are valid, and the largest fault case has 12 pages.
const char* const kWords[] = {"Alpha",  "Beta",  "Gamma",  "Delta",  "Epsilon", "Zeta",  "Eta",
                              "Theta",  "Iota",  "Kappa",  "Lambda", "Mu",      "Nu",    "Xi"};
const char* const kOrdinals[] = {"one",   "two",   "three", "four",   "five",   "six",     "seven",
                                 "eight", "nine",  "ten",   "eleven", "twelve", "thirteen", "fourteen"};

std::string Line(int k) { return std::string(kWords[k]) + " page " + kOrdinals[k]; }

// /Length is taken from the data as given, without the line break before endstream. Data that was
// cut short beforehand therefore still gets a length that fits it.
std::string Stream(const std::string& dict, const std::string& data) {
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

const char kFont[] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// The objects of a document: plain ones, and those kept in one object stream.
struct Objects {
  // The maps keep the numbers in ascending order. Assemble relies on this to find the highest
  // plain number and to number the packed objects from 0.
  std::map<int, std::string> plain;
  std::map<int, std::string> packed;
  int packedOffsetError = 0;  // added to every offset the object stream gives
  size_t packedCut = 0;       // bytes cut off the end of the object stream
};

// Page k (its line) as object `num` with its content as num + 1, below `parent`; with `picture`
// it also draws the picture of object 8.
void AddPage(Objects& o, int num, int parent, int k, bool picture = false) {
  // Objects 3 (font) and 8 (picture) are fixed numbers, so no node or page may use them. The
  // caller has to list the page in the /Kids of its parent.
  o.plain[num] = "<< /Type /Page /Parent " + std::to_string(parent) +
                 " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >>" +
                 (picture ? " /XObject << /Im1 8 0 R >>" : "") + " >> /Contents " + std::to_string(num + 1) + " 0 R >>";
  // The first page carries 20 KB of comment, which the compress tool's output leaves out.
  o.plain[num + 1] = Stream("", std::string(picture ? "q 100 0 0 100 72 400 cm /Im1 Do Q " : "") + "BT /F1 24 Tf 72 700 Td (" +
                                    Line(k) + ") Tj ET" + (k == 0 ? "\n%" + std::string(20000, 'x') : ""));
  // Four pixels of three bytes: red, green, blue, yellow. The explicit length of 12 is needed
  // because the data holds zero bytes, at which a plain C string would end.
  if (picture)
    o.plain[8] = Stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                        std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12));
}

std::string Ref(int num) { return std::to_string(num) + " 0 R"; }

// A file with a classic cross-reference table (gaps are free entries), or, when objects are packed,
// with a cross-reference stream.
std::string Assemble(const Objects& o) {
  // The four bytes above 127 in the second line mark the file as binary for tools that guess the
  // type from the first bytes.
  std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::map<int, size_t> offsets;
  int last = 0;
  for (const auto& [num, body] : o.plain) {
    offsets[num] = out.size();
    out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    // After the loop this is the highest plain number, as the map is sorted. It sets the size of
    // the table and the numbers of the two streams added below.
    last = num;
  }
  if (o.packed.empty()) {
    const size_t xref = out.size();
    // Each entry must be exactly 20 bytes, blank and line break included, since readers find an
    // entry by multiplying. Entry 0 is the head of the free list. With ThreeKids the highest
    // object is 15, so /Size is 16: object 6 is a free entry inside the table, while 99 lies
    // beyond it.
    out += "xref\n0 " + std::to_string(last + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (int num = 1; num <= last; ++num) {
      if (offsets.count(num))
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets[num]);
      else
        std::snprintf(line, sizeof line, "0000000000 65535 f \n");
      out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(last + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
  }
  // The object stream, then the cross-reference stream.
  std::string head, body;
  std::map<int, int> index;
  for (const auto& [num, text] : o.packed) {
    // The right side is evaluated before the new key is inserted, so the first packed object gets
    // index 0, the next 1.
    index[num] = static_cast<int>(index.size());
    // The header pairs a number with an offset counted from /First, the end of this header. With
    // an error of 3 the first object is said to start at 3, so a reader skips "<< " and finds the
    // name /Type where a dictionary should begin.
    head += std::to_string(num) + " " + std::to_string(body.size() + o.packedOffsetError) + " ";
    body += text + "\n";
  }
  // The two streams take the numbers after the last plain object, so packed numbers have to be
  // lower than that one. For four nodes of three pages the last plain object is 43, the object
  // stream 44 and the cross-reference stream 45.
  const int stm = last + 1, xrefNum = last + 2;
  offsets[stm] = out.size();
  const std::string data = head + body;
  // /N and /First describe the whole stream even when its end is cut off; only /Length follows the
  // shortened data. Cutting 30 bytes in the case of four nodes ends the last node inside its
  // /Kids, after "[38 0 ".
  out += std::to_string(stm) + " 0 obj\n" +
         Stream("/Type /ObjStm /N " + std::to_string(o.packed.size()) + " /First " + std::to_string(head.size()),
                data.substr(0, data.size() - o.packedCut)) +
         "\nendobj\n";
  const size_t xref = out.size();
  offsets[xrefNum] = xref;
  std::string rows;
  // Writes one entry of 7 bytes, high byte first, to match /W [1 4 2] below: an offset of 0x1234
  // becomes 00 00 12 34. The widths here and there must change together.
  auto row = [&rows](int type, size_t field2, int field3) {
    rows += static_cast<char>(type);
    for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field2 >> shift) & 0xFF);
    rows += static_cast<char>((field3 >> 8) & 0xFF);
    rows += static_cast<char>(field3 & 0xFF);
  };
  // Without an /Index the rows must cover every number from 0 up to /Size - 1, the stream's own
  // entry included. Type 1 gives a file offset, type 2 the object stream and the index within it,
  // type 0 a free entry.
  for (int num = 0; num <= xrefNum; ++num) {
    if (num == 0)
      row(0, 0, 0xFFFF);
    else if (offsets.count(num))
      row(1, offsets[num], 0);
    else if (index.count(num))
      row(2, static_cast<size_t>(stm), index[num]);
    else
      row(0, 0, 0);
  }
  out += std::to_string(xrefNum) + " 0 obj\n" +
         Stream("/Type /XRef /Size " + std::to_string(xrefNum + 1) + " /W [1 4 2] /Root 1 0 R", rows) +
         "\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// Pages 0, 1, 2 (objects 10, 12, 14 below node 2) with `middle` in place of the second kid.
Objects ThreeKids(const std::string& middle, const std::string& count = "3") {
  // Object 12 is not created here, so a `middle` that refers to it needs the caller to add that
  // page. The last page stays page 2 and has the picture in each case.
  Objects o;
  o.plain[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  o.plain[2] = "<< /Type /Pages /Kids [10 0 R " + middle + " 14 0 R] /Count " + count + " >>";
  o.plain[3] = kFont;
  AddPage(o, 10, 2, 0);
  AddPage(o, 14, 2, 2, true);
  return o;
}

// `groups` nodes of `per` pages each, the nodes (and with `rootToo` the root) packed in an object
// stream whose offsets are off by 3 bytes, or (with `cut`) whose last 30 bytes are missing.
Objects NodesInBrokenStream(int groups, int per, bool rootToo, bool cut = false) {
  Objects o;
  // One fault per file: either the stream is whole and its offsets are wrong, or the offsets are
  // right and its end is missing.
  if (cut)
    o.packedCut = 30;
  else
    o.packedOffsetError = 3;
  o.plain[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  o.plain[3] = kFont;
  std::string nodes;
  for (int g = 0; g < groups; ++g) {
    // Nodes start at 4, so more than four groups would run into the picture at 8. Pages take two
    // numbers each from 20: the third page of the second node (g = 1, k = 2) is 20 + 2 * 5 = 30,
    // with its content at 31.
    const int node = 4 + g;
    std::string kids;
    for (int k = 0; k < per; ++k) {
      const int page = 20 + 2 * (g * per + k);
      kids += Ref(page) + " ";
      AddPage(o, page, node, g * per + k, g == groups - 1 && k == per - 1);
    }
    (rootToo ? o.plain : o.packed)[node] =
        "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + std::to_string(per) + " >>";
    nodes += Ref(node) + " ";
  }
  (rootToo ? o.packed : o.plain)[2] = "<< /Type /Pages /Kids [" + nodes + "] /Count " + std::to_string(groups * per) + " >>";
  // Something for the broken offsets to land in when only the root is packed.
  if (rootToo) o.packed[9] = "<< /Unused true >>";
  return o;
}

std::vector<std::string> Lines(std::initializer_list<int> pages) {
  std::vector<std::string> out;
  for (int k : pages) out.push_back(Line(k));
  return out;
}

std::vector<std::string> FirstLines(int n) {
  std::vector<std::string> out;
  for (int k = 0; k < n; ++k) out.push_back(Line(k));
  return out;
}

}  // namespace

// Page numbers in the notes count from 1, those given to Lines from 0: Lines({0, 2}) expects
// "Alpha page one" and "Gamma page three". The cut stream's note counts 6 pages because two of its
// four nodes, with three pages each, are lost.
const std::vector<TreeCase>& TreeCases() {
  static const std::vector<TreeCase> cases = {
      {ETreeFault::KidMissing, "KidMissing", Lines({0, 2}),
       "the page tree lists a missing object (6 0 R) after page 1, which is left out"},
      {ETreeFault::KidBeyondTable, "KidBeyondTable", Lines({0, 2}),
       "the page tree lists a missing object (99 0 R) after page 1, which is left out"},
      {ETreeFault::KidNumber, "KidNumber", Lines({0, 2}),
       "the page tree lists a number after page 1, which is left out"},
      {ETreeFault::KidNull, "KidNull", Lines({0, 2}), "the page tree lists null after page 1, which is left out"},
      {ETreeFault::KidNotPage, "KidNotPage", Lines({0, 2}),
       "the page tree lists a dictionary that is not a page after page 1, which is left out"},
      {ETreeFault::CountTooLow, "CountTooLow", Lines({0, 1, 2}), ""},
      {ETreeFault::NodeCountWrong, "NodeCountWrong", Lines({0, 1, 2}), ""},
      {ETreeFault::NodesInBrokenStream, "NodesInBrokenStream", FirstLines(12),
       "12 pages were found by their parents, nodes of the page tree that cannot be read"},
      {ETreeFault::RootInBrokenStream, "RootInBrokenStream", FirstLines(4),
       "4 pages were found by their parents, nodes of the page tree that cannot be read"},
      {ETreeFault::NodeInCutStream, "NodeInCutStream", FirstLines(12),
       "6 pages were found by their parents, nodes of the page tree that cannot be read"},
  };
  return cases;
}

bool LinesInOrder(const std::string& text, const std::vector<std::string>& lines, std::string& missing) {
  size_t at = 0;
  for (const std::string& line : lines) {
    // The search goes on behind the previous match, so lines in the wrong order fail and a line
    // listed twice must occur twice. Extra text between the lines is accepted.
    at = text.find(line, at);
    if (at == std::string::npos) {
      missing = line;
      return false;
    }
    at += line.size();
  }
  return true;
}

bool WriteTreePdf(ETreeFault kind, const std::filesystem::path& path) {
  Objects o;
  switch (kind) {
    case ETreeFault::KidMissing:
      o = ThreeKids("6 0 R");
      break;
    case ETreeFault::KidBeyondTable:
      o = ThreeKids("99 0 R");
      break;
    case ETreeFault::KidNumber:
      o = ThreeKids("42");
      break;
    case ETreeFault::KidNull:
      o = ThreeKids("null");
      break;
    case ETreeFault::KidNotPage:
      o = ThreeKids("<< /Foo 1 >>");
      break;
    case ETreeFault::CountTooLow:
      // The page that `middle` names is added by hand, giving three real pages under a /Count of
      // 2.
      o = ThreeKids("12 0 R", "2");
      AddPage(o, 12, 2, 1);
      break;
    case ETreeFault::NodeCountWrong:
      o.plain[1] = "<< /Type /Catalog /Pages 2 0 R >>";
      o.plain[2] = "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 3 >>";
      o.plain[3] = kFont;
      o.plain[4] = "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 12 0 R] /Count 1 >>";
      o.plain[5] = "<< /Type /Pages /Parent 2 0 R /Kids [14 0 R] /Count 1 >>";
      AddPage(o, 10, 4, 0);
      AddPage(o, 12, 4, 1);
      AddPage(o, 14, 5, 2, true);
      break;
    case ETreeFault::NodesInBrokenStream:
      o = NodesInBrokenStream(4, 3, false);
      break;
    case ETreeFault::RootInBrokenStream:
      o = NodesInBrokenStream(2, 2, true);
      break;
    case ETreeFault::NodeInCutStream:
      o = NodesInBrokenStream(4, 3, false, true);
      break;
  }
  // Binary mode is needed because the offsets were counted on the string; a line break written as
  // two bytes would shift them.
  std::ofstream out(path, std::ios::binary);
  const std::string bytes = Assemble(o);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

namespace {

std::string LeafPage(int parent, int contents) {
  return "<< /Type /Page /Parent " + Ref(parent) + " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
         "/Contents " + Ref(contents) + " >>";
}

// The first page carries 20 KB of comment, which the compress tool's output leaves out.
std::string LeafText(int k) {
  return Stream("", "BT /F1 24 Tf 72 700 Td (Leaf " + std::to_string(k) + " of the tree) Tj ET" +
                        (k == 1 ? "\n%" + std::string(20000, 'x') : ""));
}

}  // namespace

const std::vector<TreeShape>& TreeShapes() {
  static const std::vector<TreeShape> shapes = {
      {"Deep65", 65, 1},
      {"Deep200", 200, 40},
      {"Flat150", 0, 1, 150},
      {"MislabelledPage", 0, 1, 0, 0, true},
  };
  return shapes;
}

// Turns "Leaf 1 \n\fLeaf 2\n\f" into "Leaf 1" and "Leaf 2". A blank page in the middle stays as an
// empty string, so the positions of later pages hold.
std::vector<std::string> PagesOfText(const std::string& text) {
  std::vector<std::string> pages(1);
  for (char c : text) {
    if (c == '\f') {
      pages.emplace_back();
    } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      // Drops blanks at the start of a page and folds a run into one space, which leaves at most
      // one blank at the end to trim.
      if (!pages.back().empty() && pages.back().back() != ' ') pages.back() += ' ';
    } else {
      pages.back() += c;
    }
  }
  // pdftotext ends every page with a form feed.
  if (pages.back().empty()) pages.pop_back();
  for (std::string& page : pages)
    if (!page.empty() && page.back() == ' ') page.pop_back();
  return pages;
}

bool WriteTreeShapePdf(const TreeShape& shape, const std::filesystem::path& path) {
  Objects o;
  o.plain[1] = "<< /Type /Catalog /Pages 2 0 R >>";
  o.plain[3] = kFont;
  int next = 10;  // the next free object number
  int k = 0;      // pages written
  // The first shape that applies wins: mislabelled, then depth, then pages.
  if (shape.mislabelled) {
    o.plain[2] = "<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R] /Count 3 >>";
    for (int i = 0; i < 3; ++i) {
      o.plain[10 + 2 * i] = LeafPage(2, 11 + 2 * i);
      o.plain[11 + 2 * i] = LeafText(++k);
    }
    // Both the search text and the replaced length are 12 characters, trailing blank included.
    // Only the type changes: the object keeps its /Contents and has no /Kids.
    o.plain[12].replace(o.plain[12].find("/Type /Page "), 12, "/Type /Pages ");
  } else if (shape.depth > 0) {
    // Node i (from 0) is object 2 for the root, else 1000 + i; its page lies at next, next + 1.
    std::vector<int> below(static_cast<size_t>(shape.depth) + 1, 0);
    auto hasPage = [&](int i) { return i % shape.pageEvery == 0 || i == shape.depth - 1; };
    // Counts from the deepest node upwards, the extra last slot being 0. With depth 200 and a page
    // every 40 levels, pages sit at 0, 40, 80, 120, 160 and 199, so below[160] is 2 and the root's
    // count 6.
    for (int i = shape.depth - 1; i >= 0; --i) below[i] = below[i + 1] + (hasPage(i) ? 1 : 0);
    auto node = [](int i) { return i == 0 ? 2 : 1000 + i; };
    // The highest node is 1000 + depth - 1, so the pages start right behind it.
    next = 1000 + shape.depth;
    for (int i = 0; i < shape.depth; ++i) {
      std::string kids;
      if (hasPage(i)) {
        o.plain[next] = LeafPage(node(i), next + 1);
        o.plain[next + 1] = LeafText(++k);
        kids += Ref(next) + " ";
        next += 2;
      }
      // The node's own page comes before the next node, so the leaf numbers rise in page order.
      if (i + 1 < shape.depth) kids += Ref(node(i + 1));
      o.plain[node(i)] = "<< /Type /Pages " + (i ? "/Parent " + Ref(node(i - 1)) + " " : std::string()) + "/Kids [" +
                         kids + "] /Count " + std::to_string(below[i]) + " >>";
    }
  } else {
    // Pages at 10, 12, ...; the nodes of `fan` pages after them.
    const int fan = shape.fan > 0 ? shape.fan : shape.pages;
    // With a `fan` of 0 one group takes all the pages and the root is their parent, so none of
    // these node numbers is used.
    const int firstNode = 10 + 2 * shape.pages;
    std::string rootKids;
    for (int g = 0; g * fan < shape.pages; ++g) {
      const int parent = shape.fan > 0 ? firstNode + g : 2;
      std::string kids;
      // The last group may be short, so its /Count comes from the pages really added: 5 pages with
      // a fan of 2 give nodes of 2, 2 and 1.
      int inGroup = 0;
      for (int i = g * fan; i < shape.pages && i < (g + 1) * fan; ++i, ++inGroup) {
        o.plain[10 + 2 * i] = LeafPage(parent, 11 + 2 * i);
        o.plain[11 + 2 * i] = LeafText(++k);
        kids += Ref(10 + 2 * i) + " ";
      }
      if (shape.fan > 0) {
        o.plain[parent] = "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + std::to_string(inGroup) + " >>";
        rootKids += Ref(parent) + " ";
      } else {
        rootKids += kids;
      }
    }
    o.plain[2] = "<< /Type /Pages /Kids [" + rootKids + "] /Count " + std::to_string(shape.pages) + " >>";
  }
  std::ofstream out(path, std::ios::binary);
  const std::string bytes = Assemble(o);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace brisktest
