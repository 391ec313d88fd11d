// Builders of hand-made page models (flows -> blocks -> paragraph groups -> lines -> words, as the
// Word layout passes leave them) and checks of generated WordprocessingML for the DOCX tests.
#pragma once

#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <zip.h>

#include <cstdlib>
#include <cwchar>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/BaseData/BaseData.h"
#include "Common/BaseData/TableData.h"
#include "Common/TextHelper.h"
#include "Common/ImageCodec/ImageCodec.h"
#include "reader/JpegWriter.h"

namespace docxtest {

using nsPDFData::CLayout;
using nsPDFData::CTextLine;
using nsPDFData::CTextPage;
using nsPDFData::CTextWord;

// The source tree's resources folder (it holds "Resource/DocxRes").
inline std::wstring ResourceFolder() {
  const std::string dir = BRISK_SOURCE_DIR;
  return std::wstring(dir.begin(), dir.end());
}

inline std::string Narrow(const std::wstring& s) { return WStringToUtf8Lossy(s); }
inline std::wstring Wide(const std::string& s) {
  std::wstring out;
  LocaleMbsToWString(s, out);
  return out;
}

inline CLayout Rect(float x, float y, float w, float h) {
  CLayout r;
  r.pos.x = x;
  r.pos.y = y;
  r.siz.sx = w;
  r.siz.sy = h;
  return r;
}

// A black word of the given size in Times New Roman followed by `spaceCount` blanks.
inline CTextWord* Word(const std::wstring& text, int spaceCount = 1, float size = 12) {
  auto* w = new CTextWord();
  w->m_strText = text;
  w->m_fontNames.m_strFamily = L"Times New Roman";
  w->m_fontNames.m_strName = L"Times New Roman";
  w->m_fFontSize = size;
  w->m_nSpaceCount = spaceCount;
  return w;
}

// A line of the given words (owned by the line).
inline CTextLine* Line(std::initializer_list<CTextWord*> words) {
  auto* line = new CTextLine(nsPDFData::emLine);
  for (CTextWord* w : words) line->m_lstWords.push_back(w);
  return line;
}

// A paragraph group with single spacing (rule 1) and the given left indent and space before.
inline CTextLine* Group(std::initializer_list<CTextLine*> lines, float leftIndent = 0, float spaceBefore = 0) {
  auto* group = new CTextLine(nsPDFData::emParagraph);
  for (CTextLine* l : lines) group->m_lstChildren.push_back(l);
  group->m_nLineSpacingRule = 1;
  group->m_fLineSpacing = 12;
  group->m_fLeftIndent = leftIndent;
  group->m_fSpaceBefore = spaceBefore;
  return group;
}

// A spacer line of the given height.
inline CTextLine* Spacer(float height, float leftIndent = 0) {
  auto* spacer = new CTextLine(nsPDFData::emLine);
  spacer->m_bSpaceLine = true;
  spacer->m_nLineSpacingRule = 2;
  spacer->m_fLineSpacing = height;
  spacer->m_fLeftIndent = leftIndent;
  return spacer;
}

// A block at the rectangle with the given children.
inline CTextLine* Block(const CLayout& rect, std::initializer_list<CTextLine*> children) {
  auto* block = new CTextLine(nsPDFData::emBlock);
  block->m_layout = rect;
  for (CTextLine* c : children) block->m_lstChildren.push_back(c);
  return block;
}

// A flow of the given blocks.
inline CTextLine* Flow(std::initializer_list<CTextLine*> blocks) {
  auto* flow = new CTextLine(nsPDFData::emFlow);
  for (CTextLine* b : blocks) flow->m_lstChildren.push_back(b);
  if (!flow->m_lstChildren.empty()) flow->m_layout = flow->m_lstChildren.front()->m_layout;
  return flow;
}

// A page of the given size (points).
inline std::unique_ptr<CTextPage> Page(float width, float height) {
  auto page = std::make_unique<CTextPage>();
  page->m_layout = Rect(0, 0, width, height);
  return page;
}

// A Letter page of text as the layout leaves it: `paragraphs` paragraphs of `lines` lines of
// `wordsPerLine` words in one block at x 72, the words named prefix + "w" + running number
// ("p3w0001"), single spacing and 6 pt before each paragraph. The words are appended to `words`.
inline std::unique_ptr<CTextPage> TextPage(const std::wstring& prefix, int paragraphs, int lines, int wordsPerLine,
                                           std::vector<std::wstring>* words = nullptr) {
  auto page = Page(612, 792);
  auto* block = new CTextLine(nsPDFData::emBlock);
  block->m_layout = Rect(72, 72, 468, 600);
  int n = 0;
  for (int p = 0; p < paragraphs; ++p) {
    auto* group = Group({}, 72, 6);
    group->m_fRightIndent = 72;
    group->m_layout = Rect(72, 72 + 60.0f * p, 468, 50);
    for (int l = 0; l < lines; ++l) {
      auto* line = new CTextLine(nsPDFData::emLine);
      for (int w = 0; w < wordsPerLine; ++w) {
        wchar_t name[32];
        swprintf(name, 32, L"w%04d", ++n);
        const bool lastOfParagraph = l == lines - 1 && w == wordsPerLine - 1;
        CTextWord* word = Word(prefix + name, lastOfParagraph ? 0 : 1);
        if (words != nullptr) words->push_back(word->m_strText);
        line->m_lstWords.push_back(word);
      }
      group->m_lstChildren.push_back(line);
    }
    block->m_lstChildren.push_back(group);
  }
  page->m_lstObjects.push_back(Flow({block}));
  return page;
}

// The bytes of a real JPEG of width x height pixels (a colour gradient); empty when encoding fails.
inline std::string JpegBytes(int width = 16, int height = 12) {
  std::string rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3, '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
      rgb[at] = static_cast<char>(x * 255 / width);
      rgb[at + 1] = static_cast<char>(y * 255 / height);
      rgb[at + 2] = static_cast<char>(128);
    }
  unsigned char* out = nullptr;
  size_t size = 0;
  if (!EncodeJpegToMemory(reinterpret_cast<const unsigned char*>(rgb.data()), width, height, 100, 72, &out, &size)) return {};
  std::string bytes(reinterpret_cast<const char*>(out), size);
  std::free(out);
  return bytes;
}

// A picture at the rectangle holding the given bytes.
inline nsPDFData::CImageObject* Picture(const CLayout& rect, const std::string& bytes, int paintOrder = 0) {
  auto* image = new nsPDFData::CImageObject();
  image->m_layout = rect;
  image->m_nNodeNum = paintOrder;
  image->SetData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return image;
}

// A straight segment from (x0, y0) to (x1, y1) (both control points at the start), stroked black
// 1 pt wide when `stroked`.
inline nsPDFData::CLineObject* Segment(float x0, float y0, float x1, float y1, bool stroked = true, int dash = 0) {
  auto* line = new nsPDFData::CLineObject();
  line->m_ptStart = {x0, y0};
  line->m_ptEnd = {x1, y1};
  line->m_ptCtrl1 = line->m_ptCtrl2 = line->m_ptStart;
  line->m_bStroked = stroked;
  line->m_fWidth = 1;
  line->m_nDashStyle = dash;
  return line;
}

// A path of the given segments (owned by the path) with the given bounding box.
inline nsPDFData::CPathObject* Path(const CLayout& box, std::initializer_list<nsPDFData::CLineObject*> segments,
                                    bool filled = false, int paintOrder = 0) {
  auto* path = new nsPDFData::CPathObject();
  path->m_layout = box;
  for (nsPDFData::CLineObject* s : segments) path->m_vecLines.push_back(s);
  path->m_bFilled = filled;
  path->m_nNodeNum = paintOrder;
  return path;
}

// A closed rectangle path of four segments.
inline nsPDFData::CPathObject* RectanglePath(const CLayout& r, bool filled, int paintOrder = 0) {
  const float x0 = r.pos.x, y0 = r.pos.y, x1 = r.pos.x + r.siz.sx, y1 = r.pos.y + r.siz.sy;
  return Path(r, {Segment(x0, y0, x1, y0), Segment(x1, y0, x1, y1), Segment(x1, y1, x0, y1), Segment(x0, y1, x0, y0)},
              filled, paintOrder);
}

// A logic cell over rows r1..r2 and columns c1..c2 holding one paragraph of one word (no content
// for an empty text), with solid black borders 1 pt wide.
inline nsPDFData::CLogicUnitCell* Cell(int r1, int c1, int r2, int c2, const std::wstring& text = L"") {
  auto* cell = new nsPDFData::CLogicUnitCell();
  cell->m_startUnitCell = {r1, c1};
  cell->m_endUnitCell = {r2, c2};
  for (nsPDFData::CColor* c : {&cell->m_leftBorderColor, &cell->m_rightBorderColor, &cell->m_topBorderColor,
                               &cell->m_bottomBorderColor})
    c->m_dAlpha = 255;
  cell->m_fLeftBorderWidth = cell->m_fRightBorderWidth = cell->m_fTopBorderWidth = cell->m_fBottomBorderWidth = 1;
  if (!text.empty()) cell->m_pContent = Block(Rect(0, 0, 10, 10), {Group({Line({Word(text, 0)})})});
  return cell;
}

// A table on the given grid lines with the given cells (owned by the table).
inline nsPDFData::CLogicTable* Table(std::vector<float> rowPos, std::vector<float> colPos,
                                     std::initializer_list<nsPDFData::CLogicUnitCell*> cells) {
  auto* table = new nsPDFData::CLogicTable();
  table->m_vecRowPos = std::move(rowPos);
  table->m_vecColPos = std::move(colPos);
  for (nsPDFData::CLogicUnitCell* c : cells) table->m_vecLogicCells.push_back(c);
  if (table->m_vecRowPos.size() > 1 && table->m_vecColPos.size() > 1)
    table->m_layout = Rect(table->m_vecColPos.front(), table->m_vecRowPos.front(),
                           table->m_vecColPos.back() - table->m_vecColPos.front(),
                           table->m_vecRowPos.back() - table->m_vecRowPos.front());
  return table;
}

// A paragraph group holding only the table.
inline CTextLine* TableGroup(nsPDFData::CLogicTable* table) {
  auto* group = new CTextLine(nsPDFData::emParagraph);
  group->m_layout = table->m_layout;
  group->m_lstChildren.push_back(table);
  return group;
}

// The problems of the Word tables below `root` (empty when sound): a row whose cells do not fill
// the grid's columns (each cell counting its w:gridSpan), a cell that does not end with a
// paragraph, a vertical merge that continues without a start above it in the same grid column.
inline std::vector<std::string> CheckTables(const pugi::xml_node& root) {
  std::vector<std::string> problems;
  for (pugi::xpath_node t : root.select_nodes("//w:tbl")) {
    const pugi::xml_node tbl = t.node();
    const size_t columns = tbl.child("w:tblGrid").select_nodes("w:gridCol").size();
    std::vector<bool> merging(columns, false);
    int rowNumber = 0;
    for (pugi::xml_node tr : tbl.children("w:tr")) {
      ++rowNumber;
      size_t column = 0;
      for (pugi::xml_node tc : tr.children("w:tc")) {
        const pugi::xml_node pr = tc.child("w:tcPr");
        const size_t span = pr.child("w:gridSpan") ? pr.child("w:gridSpan").attribute("w:val").as_uint() : 1;
        const pugi::xml_node merge = pr.child("w:vMerge");
        if (column < columns) {
          if (merge && std::string(merge.attribute("w:val").value()) != "restart" && !merging[column])
            problems.push_back("row " + std::to_string(rowNumber) + ": a merge continues without a start");
          merging[column] = static_cast<bool>(merge);
        }
        if (std::string(tc.last_child().name()) != "w:p")
          problems.push_back("row " + std::to_string(rowNumber) + ": a cell does not end with a paragraph");
        column += span;
      }
      if (column != columns)
        problems.push_back("row " + std::to_string(rowNumber) + " covers " + std::to_string(column) + " of " +
                           std::to_string(columns) + " columns");
    }
  }
  return problems;
}

inline const char* DocumentNamespaces() {
  return " xmlns:ve=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
         " xmlns:o=\"urn:schemas-microsoft-com:office:office\""
         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
         " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
         " xmlns:v=\"urn:schemas-microsoft-com:vml\""
         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
         " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
         " xmlns:wne=\"http://schemas.microsoft.com/office/word/2006/wordml\"";
}

// Parses a fragment of body XML inside a w:document with the namespaces of the document part.
// The result reports whether it is well-formed; `doc` receives the tree.
inline pugi::xml_parse_result ParseBody(const std::wstring& fragment, pugi::xml_document& doc) {
  const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document") + DocumentNamespaces() +
                          "><w:body>" + Narrow(fragment) + "</w:body></w:document>";
  return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata, pugi::encoding_utf8);
}

// Number of times `needle` occurs in `text`.
inline size_t Count(const std::wstring& text, const std::wstring& needle) {
  size_t n = 0;
  for (size_t pos = text.find(needle); pos != std::wstring::npos; pos = text.find(needle, pos + needle.size())) ++n;
  return n;
}

// The entries of a ZIP archive, name to bytes (folders have names ending in "/").
inline std::map<std::string, std::string> ReadZip(const std::filesystem::path& archive) {
  std::map<std::string, std::string> entries;
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (za == nullptr) return entries;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) break;
    std::string data(st.size, '\0');
    if (st.size > 0) {
      zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
      if (f == nullptr || zip_fread(f, data.data(), st.size) != static_cast<zip_int64_t>(st.size)) data = "<unreadable>";
      if (f != nullptr) zip_fclose(f);
    }
    entries[st.name] = std::move(data);
  }
  zip_close(za);
  return entries;
}

// The folder part of a part name ("word/document.xml" gives "word/").
inline std::string PartFolder(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Resolves a relative target against a folder ("word/" + "../x" gives "x").
inline std::string ResolveTarget(const std::string& folder, const std::string& target) {
  if (!target.empty() && target[0] == '/') return target.substr(1);
  std::vector<std::string> parts;
  std::string path = folder + target, name;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (name == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!name.empty() && name != ".") {
        parts.push_back(name);
      }
      name.clear();
    } else {
      name += path[i];
    }
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

inline bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The problems found in a WordprocessingML package (empty when it is sound): parts that are not
// well-formed XML, relationship targets that are missing, parts without a content type or content
// types naming missing parts, document references to unknown relationship ids, work files in the
// package, drawings or breaks outside runs, unsound tables (CheckTables), and a body that does not
// end with its own section.
inline std::vector<std::string> CheckPackage(const std::filesystem::path& archive) {
  std::vector<std::string> problems;
  const auto entries = ReadZip(archive);
  if (entries.empty()) return {"the archive cannot be read"};
  std::map<std::string, pugi::xml_document> xml;
  for (const auto& [name, data] : entries) {
    if (EndsWith(name, "/")) continue;
    if (name.find("PagesFile") != std::string::npos || name.find(".DS_Store") != std::string::npos)
      problems.push_back("work file in the package: " + name);
    if (EndsWith(name, ".xml") || EndsWith(name, ".rels")) {
      const auto result = xml[name].load_buffer(data.data(), data.size());
      if (!result) problems.push_back(name + " is not well-formed: " + result.description());
    }
  }
  // Content types.
  std::map<std::string, std::string> defaults, overrides;
  const pugi::xml_node types = xml["[Content_Types].xml"].child("Types");
  for (pugi::xml_node d : types.children("Default")) defaults[d.attribute("Extension").value()] = d.attribute("ContentType").value();
  for (pugi::xml_node o : types.children("Override")) overrides[o.attribute("PartName").value()] = o.attribute("ContentType").value();
  for (const auto& [name, data] : entries) {
    if (EndsWith(name, "/") || name == "[Content_Types].xml") continue;
    const std::string ext = name.substr(name.rfind('.') + 1);
    if (overrides.count("/" + name) == 0 && defaults.count(ext) == 0) problems.push_back("no content type for " + name);
  }
  for (const auto& [part, type] : overrides)
    if (entries.count(part.substr(1)) == 0) problems.push_back("content type for a missing part " + part);
  if (overrides["/word/document.xml"] != "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")
    problems.push_back("the document part has no main content type");
  // Relationships.
  std::map<std::string, std::string> documentRels;  // id -> type
  for (auto& [name, doc] : xml) {
    if (!EndsWith(name, ".rels")) continue;
    const std::string relsFolder = PartFolder(name);  // ".../_rels/"
    const std::string sourceFolder = relsFolder.substr(0, relsFolder.size() - std::string("_rels/").size());
    std::map<std::string, int> ids;
    for (pugi::xml_node rel : doc.child("Relationships").children("Relationship")) {
      const std::string id = rel.attribute("Id").value();
      if (++ids[id] > 1) problems.push_back(name + ": duplicate id " + id);
      if (name == "word/_rels/document.xml.rels") documentRels[id] = rel.attribute("Type").value();
      if (std::string(rel.attribute("TargetMode").value()) == "External") continue;
      const std::string target = ResolveTarget(sourceFolder, rel.attribute("Target").value());
      if (entries.count(target) == 0) problems.push_back(name + ": missing target " + target);
    }
  }
  // The document part.
  const pugi::xml_node body = xml["word/document.xml"].child("w:document").child("w:body");
  if (!body) {
    problems.push_back("no w:body");
    return problems;
  }
  if (std::string(body.last_child().name()) != "w:sectPr") problems.push_back("the body does not end with w:sectPr");
  for (pugi::xpath_node n : body.select_nodes("//*[@r:id]"))
    if (documentRels.count(n.node().attribute("r:id").value()) == 0)
      problems.push_back(std::string("unknown relationship id ") + n.node().attribute("r:id").value());
  for (const std::string& p : CheckTables(body)) problems.push_back(p);
  for (pugi::xpath_node n : body.select_nodes("//w:pict | //w:br | //w:tab[not(parent::w:tabs)]"))
    if (std::string(n.node().parent().name()) != "w:r") problems.push_back(std::string(n.node().name()) + " outside a run");
  for (pugi::xpath_node n : body.select_nodes("//w:sectPr")) {
    const pugi::xml_node parent = n.node().parent();
    if (parent == body ? n.node() != body.last_child() : std::string(parent.name()) != "w:pPr")
      problems.push_back("w:sectPr in a wrong place");
  }
  return problems;
}

}  // namespace docxtest
