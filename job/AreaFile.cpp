#include "job/AreaFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "Common/FileHelper.h"
#include "job/PDFFileInfo.h"
#include "layout/RulingLines.h"
#include "reader/MuInterface.h"

using nsPDFData::CGrid;
using nsPDFData::CLayout;
using nsPDFData::CLineObject;
using nsPDFData::CLogicTable;
using nsPDFData::CLogicUnitCell;

namespace {

constexpr double kMaxCoordinate = 1.0e6;  // far outside any page
constexpr float kSamePosition = 0.1f;     // row or column positions closer than this are one

// ---- numbers -------------------------------------------------------------------------------------

std::string Fixed6(float v) {
  char buf[64];
  const double value = std::isfinite(v) ? static_cast<double>(v) : 0.0;
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("0.000000");
}

std::string FourNumbers(const CLayout& r) {
  return Fixed6(r.pos.x) + "," + Fixed6(r.pos.y) + "," + Fixed6(r.siz.sx) + "," + Fixed6(r.siz.sy);
}

// The comma-separated parts of a text.
std::vector<std::string> SplitParts(const char* text) {
  std::vector<std::string> parts;
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == ',' || *p == '\0') {
      parts.emplace_back(start, p);
      if (*p == '\0') break;
      start = p + 1;
    }
  }
  return parts;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number that the part's leading numeric characters spell after any blanks: an optional sign,
// digits with an optional fraction, an optional exponent; 0 when the part begins with none. False
// when the number is not finite or lies beyond `limit`.
bool ReadNumber(const std::string& part, double& value, double limit = kMaxCoordinate) {
  size_t i = 0;
  while (i < part.size() && IsBlank(part[i])) ++i;
  const size_t begin = i;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) ++i;
  const size_t digitsStart = i;
  while (i < part.size() && IsDigit(part[i])) ++i;
  size_t digits = i - digitsStart;
  if (i < part.size() && part[i] == '.') {
    const size_t fracStart = ++i;
    while (i < part.size() && IsDigit(part[i])) ++i;
    digits += i - fracStart;
  }
  if (digits == 0) {
    value = 0;
    return true;
  }
  if (i < part.size() && (part[i] == 'e' || part[i] == 'E')) {
    size_t j = i + 1;
    if (j < part.size() && (part[j] == '+' || part[j] == '-')) ++j;
    if (j < part.size() && IsDigit(part[j])) {
      while (j < part.size() && IsDigit(part[j])) ++j;
      i = j;
    }
  }
  const char* first = part.data() + begin;
  if (*first == '+') ++first;
  const auto res = std::from_chars(first, part.data() + i, value, std::chars_format::general);
  if (res.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > limit) return false;
  return true;
}

// Four numbers from the element's text; false when there are fewer than four parts or one of them
// is not a usable number.
bool ReadFour(const pugi::xml_node& node, double out[4], double limit = kMaxCoordinate) {
  const std::vector<std::string> parts = SplitParts(node.child_value());
  if (parts.size() < 4) return false;
  for (int i = 0; i < 4; ++i)
    if (!ReadNumber(parts[static_cast<size_t>(i)], out[i], limit)) return false;
  return true;
}

bool ReadRect(const pugi::xml_node& node, CLayout& r) {
  double v[4];
  if (!ReadFour(node, v) || v[2] < 0 || v[3] < 0) return false;
  r.pos.x = static_cast<float>(v[0]);
  r.pos.y = static_cast<float>(v[1]);
  r.siz.sx = static_cast<float>(v[2]);
  r.siz.sy = static_cast<float>(v[3]);
  return true;
}

// A cell number: the leading integer (fractions cut off), saturated to the int range.
int CellNumber(double v) {
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(v);
}

template <class F>
void ForEachElement(const pugi::xml_node& parent, F f) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) f(c);
}

bool HasElementChild(const pugi::xml_node& node) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return true;
  return false;
}

bool IsNamed(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Positions of one kind (rows or columns) as they are gathered: a new position closer than
// kSamePosition to one already taken is the same. Kept sorted, so each test looks only at the
// neighbours instead of at every position (an area of thousands of lines stays linear-logarithmic).
class CPositionSet {
 public:
  void add(float v) {
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), v - kSamePosition);
    for (auto near = it; near != m_sorted.end() && *near <= v + kSamePosition; ++near)
      if (std::fabs(*near - v) < kSamePosition) return;
    m_sorted.insert(it, v);
  }
  std::vector<float>& sorted() { return m_sorted; }

 private:
  std::vector<float> m_sorted;
};

// Builds one area of `page` from a grid element; null when the element is malformed or too large.
std::unique_ptr<CGrid> BuildArea(const pugi::xml_node& gridNode, int page) {
  auto area = std::make_unique<CGrid>();
  area->m_pageNum = page;
  area->m_gridType = 1;

  bool hasType = false;
  for (pugi::xml_node t = gridNode.child("Type"); t; t = t.next_sibling("Type")) {
    hasType = true;
    double v = 0;
    const bool image = ReadNumber(t.child_value(), v) && v >= 1 && v < 2;
    delete area->m_pLogicTable;
    area->m_pLogicTable = nullptr;
    area->m_gridType = image ? 2 : 1;
    if (!image) area->m_pLogicTable = new CLogicTable;
  }
  if (!hasType) return nullptr;

  CLogicTable* table = area->m_pLogicTable;
  CPositionSet rowPositions, colPositions;
  bool hasLayout = false;
  bool ok = true;
  size_t lines = 0;
  auto addLines = [&](const pugi::xml_node& group, bool rows) {
    ForEachElement(group, [&](const pugi::xml_node& lineNode) {
      if (!ok) return;
      CLayout r;
      if (!ReadRect(lineNode, r) || ++lines > kMaxAreaLines) {
        ok = false;
        return;
      }
      CLineObject* line = nsPDFData::MakeGridLine(r.pos.x, r.pos.y, r.siz.sx, r.siz.sy);
      (line->m_tableLine.m_bHori ? area->m_lstHoriLines : area->m_lstVertLines).push_back(line);
      (rows ? rowPositions : colPositions).add(rows ? r.pos.y : r.pos.x);
    });
  };
  ForEachElement(gridNode, [&](const pugi::xml_node& child) {
    if (!ok) return;
    if (IsNamed(child, "Layout")) {
      CLayout r;
      if (!ReadRect(child, r)) {
        ok = false;
        return;
      }
      area->m_layout = r;
      if (table) table->m_layout = r;
      hasLayout = true;
    } else if (IsNamed(child, "Horilize") && table) {
      addLines(child, true);
    } else if (IsNamed(child, "Vertical") && table) {
      addLines(child, false);
    } else if (IsNamed(child, "Cells") && table) {
      ForEachElement(child, [&](const pugi::xml_node& cellNode) {
        if (!ok) return;
        double v[4];
        if (!ReadFour(cellNode, v, 1.0e300) || table->m_vecLogicCells.size() >= kMaxAreaCells) {
          ok = false;
          return;
        }
        auto* cell = new CLogicUnitCell;
        cell->m_startUnitCell.m_iRowNum = CellNumber(v[0]);
        cell->m_startUnitCell.m_iColNum = CellNumber(v[1]);
        cell->m_endUnitCell.m_iRowNum = CellNumber(v[2]);
        cell->m_endUnitCell.m_iColNum = CellNumber(v[3]);
        table->m_vecLogicCells.push_back(cell);
      });
    }
  });
  if (!ok || !hasLayout) return nullptr;

  // The line lists in order, sorted once (stably) rather than after each line as the editor's line
  // operation does: the same order, without quadratic work on files with thousands of lines.
  area->m_lstHoriLines.sort(nsPDFData::CompareLinesByY);
  area->m_lstVertLines.sort(nsPDFData::CompareLinesByX);
  if (!area->m_lstHoriLines.empty()) {
    area->m_pTopLine = area->m_lstHoriLines.front();
    area->m_pBottomLine = area->m_lstHoriLines.back();
  }
  if (!area->m_lstVertLines.empty()) {
    area->m_pLeftLine = area->m_lstVertLines.front();
    area->m_pRightLine = area->m_lstVertLines.back();
  }
  if (table) {
    table->m_vecRowPos = std::move(rowPositions.sorted());
    table->m_vecColPos = std::move(colPositions.sorted());
    // Only cells inside the rows and columns the lines form survive, so that no later user of the
    // table indexes outside it.
    const int rows = static_cast<int>(table->m_vecRowPos.size()) - 1;
    const int cols = static_cast<int>(table->m_vecColPos.size()) - 1;
    auto outside = [&](const CLogicUnitCell* c) {
      const auto& s = c->m_startUnitCell;
      const auto& e = c->m_endUnitCell;
      return s.m_iRowNum < 1 || s.m_iColNum < 1 || e.m_iRowNum < s.m_iRowNum || e.m_iColNum < s.m_iColNum ||
             e.m_iRowNum > rows || e.m_iColNum > cols;
    };
    auto& cells = table->m_vecLogicCells;
    auto keep = std::stable_partition(cells.begin(), cells.end(), [&](const CLogicUnitCell* c) { return !outside(c); });
    for (auto it = keep; it != cells.end(); ++it) delete *it;
    cells.erase(keep, cells.end());
  }
  return area;
}

// Element name "<prefix><number>".
std::string NumberedName(const char* prefix, long n) { return std::string(prefix) + std::to_string(n); }

struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

}  // namespace

// ---- saving and loading --------------------------------------------------------------------------

std::unique_ptr<pugi::xml_document> PDFFileInfo::SaveArea(int page) const {
  auto doc = std::make_unique<pugi::xml_document>();
  pugi::xml_node root = doc->append_child("root");
  for (int i = 1; i <= areaPages(); ++i) {
    if (page >= 1 && i != page) continue;
    const std::list<CGrid*>& grids = m_vecGrids[static_cast<size_t>(i) - 1];
    if (grids.empty()) continue;
    pugi::xml_node pageNode = root.append_child(NumberedName("Page", i).c_str());
    long k = 0;
    for (const CGrid* g : grids) {
      pugi::xml_node gridNode = pageNode.append_child(NumberedName("Grid", ++k).c_str());
      const bool table = g->m_gridType != 2;
      gridNode.append_child("Type").text().set(table ? "0" : "1");
      gridNode.append_child("Layout").text().set(FourNumbers(g->m_layout).c_str());
      if (!table) continue;
      pugi::xml_node hori = gridNode.append_child("Horilize");
      for (const CLineObject* l : g->m_lstHoriLines)
        hori.append_child("Line").text().set(FourNumbers(l->m_tableLine.m_layout).c_str());
      pugi::xml_node vert = gridNode.append_child("Vertical");
      for (const CLineObject* l : g->m_lstVertLines)
        vert.append_child("Line").text().set(FourNumbers(l->m_tableLine.m_layout).c_str());
      pugi::xml_node cells = gridNode.append_child("Cells");
      if (!g->m_pLogicTable) continue;
      for (const CLogicUnitCell* c : g->m_pLogicTable->m_vecLogicCells) {
        const std::string text = std::to_string(c->m_startUnitCell.m_iRowNum) + "," +
                                 std::to_string(c->m_startUnitCell.m_iColNum) + "," +
                                 std::to_string(c->m_endUnitCell.m_iRowNum) + "," +
                                 std::to_string(c->m_endUnitCell.m_iColNum);
        cells.append_child("Cell").text().set(text.c_str());
      }
    }
  }
  return doc;
}

bool BuildAreaFileAreas(const pugi::xml_document& document, int page, int pageCount, const std::atomic<bool>* cancel,
                        CAreaFileAreas& out) {
  out = CAreaFileAreas();
  const pugi::xml_node root = document.document_element();
  if (!root || !IsNamed(root, "root")) return true;
  out.isAreaFile = true;
  const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };

  // For all pages: the page elements by name, gathered once.
  std::unordered_map<std::string, std::vector<pugi::xml_node>> pageElements;
  if (page == -1) ForEachElement(root, [&](const pugi::xml_node& n) { pageElements[n.name()].push_back(n); });

  for (int i = 1; i <= pageCount; ++i) {
    if (page != -1 && i != page) continue;
    if (!HasElementChild(root)) break;

    std::vector<pugi::xml_node> counted;
    if (page == -1) {
      auto it = pageElements.find(NumberedName("Page", i));
      if (it != pageElements.end()) counted = it->second;
    } else {
      // One page: every child counts, up to and including the first that holds elements.
      for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        counted.push_back(n);
        if (HasElementChild(n)) break;
      }
    }

    std::vector<std::unique_ptr<CGrid>> gathered;
    bool stop = false;
    for (const pugi::xml_node& pageNode : counted) {
      ForEachElement(pageNode, [&](const pugi::xml_node& gridNode) {
        if (stop || gathered.size() >= kMaxAreasPerPage) return;
        if (cancelled()) {
          stop = true;
          return;
        }
        if (std::unique_ptr<CGrid> area = BuildArea(gridNode, i))
          gathered.emplace_back(CMuInterface::CopyGridToPage(area.get(), i));
      });
    }
    if (stop) {
      out = CAreaFileAreas();
      return false;
    }
    if (!gathered.empty()) out.pages.emplace_back(i, std::move(gathered));
  }
  return true;
}

int PDFFileInfo::FileAreas(CAreaFileAreas&& areas) {
  int replaced = 0;
  for (auto& [page, grids] : areas.pages) {
    if (page < 1 || page > areaPages() || grids.empty()) continue;
    // Areas given to a page are what its conversion uses, as for areas drawn by hand: the page keeps
    // none of its own and no longer finds tables by itself while it has them.
    ++replaced;
    clearGrid(page);
    setAutoDetectTable(page, kAutoDetectOffForAreas);
    std::list<CGrid*>& target = m_vecGrids[static_cast<size_t>(page) - 1];
    for (auto& g : grids) {
      g->m_pageNum = page;
      target.push_back(g.release());
    }
  }
  areas.pages.clear();
  return replaced;
}

bool PDFFileInfo::LoadArea(int page, const pugi::xml_document& document, int* replacedPages) {
  if (replacedPages) *replacedPages = 0;
  CAreaFileAreas areas;
  BuildAreaFileAreas(document, page, areaPages(), nullptr, areas);
  if (!areas.isAreaFile) return false;
  const int replaced = FileAreas(std::move(areas));
  if (replacedPages) *replacedPages = replaced;
  return true;
}

// ---- files ---------------------------------------------------------------------------------------

bool ReadAreaFile(const std::string& path, pugi::xml_document& document) {
  document.reset();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<unsigned long long>(size) > kMaxAreaFileBytes) return false;
  in.seekg(0, std::ios::beg);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(bytes.data(), size)) return false;
  if (!document.load_buffer(bytes.data(), bytes.size())) {
    document.reset();
    return false;
  }
  return true;
}

bool WriteAreaFile(const std::string& path, const pugi::xml_document& document) {
  StringWriter writer;
  document.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
  return WriteStringFile(path, writer.out);
}
