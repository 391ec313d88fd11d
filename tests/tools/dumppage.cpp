// Developer tool: prints one page's model as JSON after the destination passes.
//
//   dumppage FILE.pdf PAGE [--password PW] [--dest word|pptx|excel|epub|pages|numbers|keynote]
//
// Exit status 0 on success, 1 when the file or the page fails, 2 on bad arguments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "Common/TextHelper.h"
#include "Common/WorkDir.h"
#include "fonts/TextMeasure.h"
#include "reader/MuInterface.h"
#include "tests/support/ModelReader.h"

using namespace nsPDFData;

namespace {

std::string Json(const std::wstring& w) {
  std::string s = WStringToUtf8Lossy(w), out = "\"";
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and fall
  // into the control character branch.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Num(double v) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(v)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// The four numbers are position and then size, not two corners.
std::string Box(const CLayout& r) {
  return "[" + Num(r.pos.x) + "," + Num(r.pos.y) + "," + Num(r.siz.sx) + "," + Num(r.siz.sy) + "]";
}

std::string Color(const CColor& c) {
  return "[" + Num(c.m_dRed) + "," + Num(c.m_dGreen) + "," + Num(c.m_dBlue) + "," + Num(c.m_dAlpha) + "]";
}

// Declared ahead because Node and Children call each other to walk the tree.
void Node(const CTextBase* n, std::string& out);

void Children(const std::list<CTextBase*>& list, std::string& out) {
  out += "[";
  bool first = true;
  for (const CTextBase* c : list) {
    if (!first) out += ",";
    first = false;
    Node(c, out);
  }
  out += "]";
}

// Appends one model node as a JSON object, depth first. The kind comes from m_type but the
// remaining keys depend on the object's actual class, and the first cast that succeeds decides. A
// node matching none of the three classes shows only its kind and box. The pointer must not be
// null.
void Node(const CTextBase* n, std::string& out) {
  static const char* kinds[] = {"word", "line", "paragraph", "table", "block", "flow", "page"};
  out += "{\"kind\":\"";
  // The bounds must match the seven names above; other type values print "?" instead of reading
  // past the array.
  out += (n->m_type >= 0 && n->m_type <= 6) ? kinds[n->m_type] : "?";
  out += "\",\"box\":" + Box(n->m_layout);
  if (auto* w = dynamic_cast<const CTextWord*>(n)) {
    out += ",\"text\":" + Json(w->m_strText) + ",\"font\":" + Json(w->m_fontNames.m_strName) +
           ",\"pdfFont\":" + Json(w->m_fontNames.m_strPdfName) + ",\"size\":" + Num(w->m_fFontSize) +
           ",\"bold\":" + (w->m_bBold ? "true" : "false") + ",\"italic\":" + (w->m_bItalic ? "true" : "false") +
           ",\"color\":[" + Num(w->m_dRed) + "," + Num(w->m_dGreen) + "," + Num(w->m_dBlue) + "]";
    // Keys from here to the character boxes appear only when they apply, so whoever reads the
    // output must take a missing key as "not set".
    if (w->m_bUnderline) out += ",\"underline\":" + std::to_string(w->m_iUnderlineType);
    if (w->m_bStrikeOut) out += ",\"strike\":" + std::to_string(w->m_iStrikeType);
    if (w->m_bHighlight) out += ",\"highlight\":" + Color(w->m_highlightColor);
    if (w->m_iLinkType >= 0) out += ",\"link\":" + Json(w->m_strLink);
    // Level 0 is plain left-to-right text. Character boxes are printed only for other levels,
    // which keeps ordinary words short.
    if (w->m_nBidiLevel != 0) {
      out += ",\"bidiLevel\":" + std::to_string(w->m_nBidiLevel) + ",\"charBoxes\":[";
      for (size_t i = 0; i < w->m_vecCharRects.size(); ++i) out += (i ? "," : "") + Box(w->m_vecCharRects[i]);
      out += "]";
    }
    out += ",\"spaces\":" + std::to_string(w->m_nSpaceCount);
    // A negative count marks a word that is placed by a jump position, so the position is printed
    // only then.
    if (w->m_nSpaceCount < 0) out += ",\"jumpPos\":" + Num(w->m_fJumpPos);
  } else if (auto* t = dynamic_cast<const CLogicTable*>(n)) {
    // The vectors hold boundaries, one more than the rows or columns between them: four row
    // positions mean three rows. The empty case is handled apart because size() - 1 is unsigned
    // and would wrap to a huge number.
    out += ",\"rows\":" + std::to_string(t->m_vecRowPos.empty() ? 0 : t->m_vecRowPos.size() - 1) +
           ",\"cols\":" + std::to_string(t->m_vecColPos.empty() ? 0 : t->m_vecColPos.size() - 1) + ",\"cells\":[";
    bool first = true;
    for (const CLogicUnitCell* c : t->m_vecLogicCells) {
      if (!first) out += ",";
      first = false;
      out += "{\"from\":[" + std::to_string(c->m_startUnitCell.m_iRowNum) + "," +
             std::to_string(c->m_startUnitCell.m_iColNum) + "],\"to\":[" + std::to_string(c->m_endUnitCell.m_iRowNum) +
             "," + std::to_string(c->m_endUnitCell.m_iColNum) + "],\"fill\":" + Color(c->m_fillColor);
      // A cell without content has no "content" key, whereas a text box without text gets an
      // explicit null in main.
      if (c->m_pContent) {
        out += ",\"content\":";
        Node(c->m_pContent, out);
      }
      out += "}";
    }
    out += "]";
  } else if (auto* l = dynamic_cast<const CTextLine*>(n)) {
    if (l->m_bRightToLeft) out += ",\"rightToLeft\":true";
    // Words and child nodes are kept in separate lists, so a line can print either key, both or
    // neither.
    if (!l->m_lstWords.empty()) {
      out += ",\"words\":";
      Children(l->m_lstWords, out);
    }
    if (!l->m_lstChildren.empty()) {
      out += ",\"children\":";
      Children(l->m_lstChildren, out);
    }
  }
  out += "}";
}

// Turns a --dest name into its destination code; -1 means unknown, which main rejects as a usage
// error. The match is exact and case-sensitive.
int DestCode(const std::string& name) {
  static const std::map<std::string, int> codes = {{"word", kDestDocx},   {"pptx", kDestPptx},
                                                   {"excel", kDestXlsx},  {"epub", kDestEpub},
                                                   {"pages", kDestPages}, {"numbers", kDestNumbers},
                                                   {"keynote", kDestKeynote}, {"doc", kDestDoc}};
  auto it = codes.find(name);
  return it == codes.end() ? -1 : it->second;
}

}  // namespace

int main(int argc, char** argv) {
  // Like the application: a signal removes the work folder (and temporary outputs) first, and the
  // work folders of runs that were killed go now.
  InstallCleanupOnSignals();
  RemoveStaleWorkDirs();
  if (argc < 3) {
    std::fprintf(stderr, "usage: dumppage FILE.pdf PAGE [--password PW] [--dest TARGET]\n");
    return 2;
  }
  std::string file = argv[1], password;
  char* end = nullptr;
  long pageNumber = std::strtol(argv[2], &end, 10);
  // *end catches trailing characters, as in "12x", and the lower limit catches an empty argument,
  // which parses as 0. The upper limit also makes the later cast to int lossless.
  if (!end || *end || pageNumber < 1 || pageNumber > 1000000) {
    std::fprintf(stderr, "dumppage: bad page number\n");
    return 2;
  }
  int dest = kDestDocx;
  // Options are read as name and value pairs, hence the step of two. A repeated option overrides
  // the earlier one.
  for (int i = 3; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--password")) {
      password = argv[i + 1];
    } else if (!std::strcmp(argv[i], "--dest")) {
      dest = DestCode(argv[i + 1]);
      if (dest < 0) {
        std::fprintf(stderr, "dumppage: unknown destination %s\n", argv[i + 1]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "dumppage: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (dest == kDestPptx) SetFixedLineHeight(1);

  CMuInterface reader;
  brisktest::SetUpModelReader(reader, dest);
  std::wstring path;
  LocaleMbsToWString(file, path);
  // The one password is passed in both password positions, so the caller need not say which kind
  // it is. A negative result is an error code, printed below; otherwise it is the page count.
  int pages = reader.Open(path, password, password);
  if (pages < 0) {
    std::fprintf(stderr, "dumppage: cannot open %s (%d)\n", file.c_str(), pages);
    return 1;
  }
  CTextPage* page = reader.ConvertPage(static_cast<int>(pageNumber), true, false, false);
  if (!page) {
    std::fprintf(stderr, "dumppage: page %ld failed\n", pageNumber);
    return 1;
  }
  // The whole object is collected in a string and written once at the end. The failure exits above
  // come before any output, so a failed run leaves standard output empty and a script never gets
  // half an object.
  std::string out = "{\"page\":" + std::to_string(pageNumber) + ",\"pages\":" + std::to_string(pages) +
                    ",\"box\":" + Box(page->m_layout) + ",\"objects\":";
  Children(page->m_lstObjects, out);
  out += ",\"textBoxes\":[";
  bool first = true;
  for (const CTextBoxItem* b : page->m_vecTextBoxes) {
    if (!first) out += ",";
    first = false;
    out += "{\"angle\":" + std::to_string(b->m_iAngle) + ",\"box\":" + Box(b->m_layout) + ",\"text\":";
    if (b->m_pText)
      Node(b->m_pText, out);
    else
      out += "null";
    out += "}";
  }
  out += "],\"paths\":[";
  // The same flag serves each array in turn and must be reset before each one, or its first
  // element would get a leading comma.
  first = true;
  for (const CPathObject* p : page->m_vecPaths) {
    if (!first) out += ",";
    first = false;
    // Only the number of a path's segments is printed, not their coordinates.
    out += "{\"box\":" + Box(p->m_layout) + ",\"segments\":" + std::to_string(p->m_vecLines.size()) +
           ",\"filled\":" + (p->m_bFilled ? "true" : "false") + ",\"fill\":" + Color(p->m_fillColor) + "}";
  }
  out += "],\"images\":[";
  first = true;
  for (const CImageObject* im : page->m_lstImages) {
    if (!first) out += ",";
    first = false;
    // The image data itself stays out of the dump; its size is enough to compare two runs.
    out += "{\"box\":" + Box(im->m_layout) + ",\"jpegBytes\":" + std::to_string(im->m_nDataSize);
    if (im->m_iLinkType >= 0) out += ",\"link\":" + Json(im->m_strLink);
    out += "}";
  }
  out += "],\"links\":" + std::to_string(page->m_lstLinks.size()) + "}\n";
  // fputs rather than printf, because page text may contain percent signs.
  std::fputs(out.c_str(), stdout);
  return 0;
}
