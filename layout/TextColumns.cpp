#include "layout/TextColumns.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "layout/ModelHelpers.h"
#include "layout/RectHelper.h"
#include "layout/RulingLines.h"
#include "layout/TableCells.h"

namespace nsPDFData {

namespace {

// Words of one line stand in separate groups when the space between them exceeds this many times
// their height (a word space is about a quarter of it).
constexpr float kGroupGap = 0.3f;
// The resolution of the column search (points).
constexpr float kStep = 0.5f;
// Narrowest gap that can separate two columns (points).
constexpr float kMinGap = 1.5f;
// Cells of records hold at most about this many words on average.
constexpr float kMaxWordsPerCell = 2.5f;
// The cells of a column line up: this share of them agree on an edge or the middle within the
// tolerance (points).
constexpr float kAligned = 0.4f;
constexpr float kAlignTolerance = 1.5f;

// A word of leader characters (dots, underscores, ellipses, middle dots) only, at least minChars of them.
bool IsLeader(const CTextBase* node, size_t minChars = 3) {
  if (!node || node->m_type != emWord) return false;
  const auto* w = static_cast<const CTextWord*>(node);
  if (w->m_strText.size() < minChars) return false;
  return std::all_of(w->m_strText.begin(), w->m_strText.end(),
                     [](wchar_t c) { return c == L'.' || c == L'_' || c == 0x2026 || c == 0xB7 || c == 0x2024; });
}

// The words without the leaders that lead a label along its line to its figures: a word of three
// leader characters or more, or a run of three or more words of leader characters each standing
// closer than its height to the next on its line (dots set apart by spaces). A lone point or two
// (a figure not available) stays.
std::vector<const CTextBase*> WithoutLeaders(const std::vector<const CTextBase*>& words) {
  std::vector<const CTextBase*> dots;
  for (const CTextBase* w : words)
    if (IsLeader(w, 1) && !IsLeader(w)) dots.push_back(w);
  std::sort(dots.begin(), dots.end(),
            [](const CTextBase* a, const CTextBase* b) { return a->m_layout.pos.x < b->m_layout.pos.x; });
  std::vector<const CTextBase*> leaders;
  std::vector<char> taken(dots.size(), 0);
  for (size_t i = 0; i < dots.size(); ++i) {
    if (taken[i]) continue;
    std::vector<size_t> run{i};
    for (size_t j = i + 1; j < dots.size(); ++j) {
      const CLayout& a = dots[run.back()]->m_layout;
      const CLayout& b = dots[j]->m_layout;
      if (b.pos.x - RightOf(a) > std::max(a.siz.sy, b.siz.sy)) break;
      const float overlap = std::min(BottomOf(a), BottomOf(b)) - std::max(a.pos.y, b.pos.y);
      if (!taken[j] && overlap > 0.5f * std::min(a.siz.sy, b.siz.sy)) run.push_back(j);
    }
    if (run.size() < 3) continue;
    for (size_t k : run) {
      taken[k] = 1;
      leaders.push_back(dots[k]);
    }
  }
  std::sort(leaders.begin(), leaders.end());
  std::vector<const CTextBase*> out;
  for (const CTextBase* w : words)
    if (!IsLeader(w) && !std::binary_search(leaders.begin(), leaders.end(), w)) out.push_back(w);
  return out;
}

struct TextRow {
  float top = 0, bottom = 0;
  float coreTop = 0, coreBottom = 0;  // of its first word
  std::vector<CLayout> words;  // sorted by x
  std::vector<std::pair<float, float>> groups;  // left and right of each group of words, by x
};

// The words grouped into lines: a word joins the line it overlaps by half its height. Within a line,
// words stand in separate groups where the space between them is wide, or where a drawn column rule
// (of `columnRules`, vertical) stands between their middles, however close they are.
std::vector<TextRow> RowsOf(std::vector<CLayout> words, const std::vector<CLayout>& columnRules = {}) {
  std::sort(words.begin(), words.end(), [](const CLayout& a, const CLayout& b) {
    return a.pos.y + 0.5f * a.siz.sy < b.pos.y + 0.5f * b.siz.sy;
  });
  std::vector<TextRow> rows;
  for (const CLayout& w : words) {
    if (!rows.empty()) {
      TextRow& last = rows.back();
      const float overlap = std::min(last.coreBottom, BottomOf(w)) - std::max(last.coreTop, w.pos.y);
      if (overlap > 0.5f * std::min(w.siz.sy, last.coreBottom - last.coreTop)) {
        last.top = std::min(last.top, w.pos.y);
        last.bottom = std::max(last.bottom, BottomOf(w));
        last.words.push_back(w);
        continue;
      }
    }
    rows.push_back({w.pos.y, BottomOf(w), w.pos.y, BottomOf(w), {w}, {}});
  }
  std::sort(rows.begin(), rows.end(),
            [](const TextRow& a, const TextRow& b) { return a.top + a.bottom < b.top + b.bottom; });
  for (TextRow& row : rows) {
    std::sort(row.words.begin(), row.words.end(),
              [](const CLayout& a, const CLayout& b) { return a.pos.x < b.pos.x; });
    const float middle = 0.5f * (row.top + row.bottom);
    for (size_t i = 0; i < row.words.size(); ++i) {
      const CLayout& w = row.words[i];
      auto ruled = [&] {
        const CLayout& before = row.words[i - 1];
        const float a = before.pos.x + 0.5f * before.siz.sx, b = w.pos.x + 0.5f * w.siz.sx;
        return std::any_of(columnRules.begin(), columnRules.end(), [&](const CLayout& r) {
          return r.pos.x > a && r.pos.x < b && r.pos.y < middle && BottomOf(r) > middle;
        });
      };
      if (i == 0 || w.pos.x - row.groups.back().second > kGroupGap * std::min(w.siz.sy, row.words[i - 1].siz.sy) ||
          ruled())
        row.groups.emplace_back(w.pos.x, RightOf(w));
      else
        row.groups.back().second = std::max(row.groups.back().second, RightOf(w));
    }
  }
  return rows;
}

bool WordCrosses(const CLayout& w, float x) { return w.pos.x < x && RightOf(w) > x; }

float Nearest(float x, const std::vector<float>& xs) {
  float best = xs.front();
  for (float v : xs)
    if (std::fabs(v - x) < std::fabs(best - x)) best = v;
  return best;
}

// Whether the word runs across one of the column boundaries.
bool Spans(const CLayout& w, const std::vector<float>& bounds) {
  return std::any_of(bounds.begin(), bounds.end(), [&](float b) { return WordCrosses(w, b); });
}

// Whether the line runs across x: where one of its words does, or a group of its words that runs
// over a column boundary (a title, a heading over several columns; spans tells which groups do), so
// that such a line is not cut between two of its words that happen to stand at a boundary.
bool Crosses(const TextRow& row, const std::vector<char>& spans, float x) {
  for (const CLayout& w : row.words)
    if (WordCrosses(w, x)) return true;
  for (size_t g = 0; g < row.groups.size(); ++g)
    if (spans[g] && row.groups[g].first < x && row.groups[g].second > x) return true;
  return false;
}

// Whether a rule from a to b runs across the whole width from x0 to x1.
bool SpansWidth(float a, float b, float x0, float x1) {
  const float tol = std::max(4.0f, 0.02f * (x1 - x0));
  return a <= x0 + tol && b >= x1 - tol;
}

struct Bound {
  float x;
  int crossed;  // records that run across it
  float gap;    // the width of the gap it stands in
};

// The column (0 left of the first boundary) in which the word's middle stands.
size_t ColumnOf(const CLayout& w, const std::vector<Bound>& bounds) {
  const float cx = w.pos.x + 0.5f * w.siz.sx;
  size_t k = 0;
  while (k < bounds.size() && bounds[k].x < cx) ++k;
  return k;
}

// Whether the records' cells line up in every column: in each, their left edges, right edges or
// middles agree (within kAlignTolerance) for at least kAligned of the cells.
bool ColumnsAligned(const std::vector<const TextRow*>& records, const std::vector<Bound>& bounds) {
  const size_t columns = bounds.size() + 1;
  std::vector<std::vector<std::pair<float, float>>> cells(columns);  // left and right of each cell
  for (const TextRow* row : records) {
    std::vector<std::pair<float, float>> span(columns, {0, 0});
    std::vector<char> used(columns, 0);
    for (const CLayout& w : row->words) {
      const size_t k = ColumnOf(w, bounds);
      span[k] = used[k] ? std::make_pair(std::min(span[k].first, w.pos.x), std::max(span[k].second, RightOf(w)))
                        : std::make_pair(w.pos.x, RightOf(w));
      used[k] = 1;
    }
    for (size_t k = 0; k < columns; ++k)
      if (used[k]) cells[k].push_back(span[k]);
  }
  for (const auto& column : cells) {
    size_t best = 0;
    std::vector<float> at(column.size());
    for (int edge = 0; edge < 3; ++edge) {
      for (size_t i = 0; i < column.size(); ++i) {
        const auto& c = column[i];
        at[i] = edge == 0 ? c.first : edge == 1 ? c.second : 0.5f * (c.first + c.second);
      }
      // The most values within the tolerance above one of them.
      std::sort(at.begin(), at.end());
      for (size_t i = 0, j = 0; i < at.size(); ++i) {
        while (j < at.size() && at[j] - at[i] <= kAlignTolerance) ++j;
        best = std::max(best, j - i);
      }
    }
    if (static_cast<float>(best) < std::max(2.0f, kAligned * static_cast<float>(column.size()))) return false;
  }
  return true;
}

// The words whose middles stand inside the rectangle from (x0, y0) to (x1, y1).
std::vector<CLayout> WordsWithin(const std::vector<const CTextBase*>& words, float x0, float y0, float x1, float y1) {
  std::vector<CLayout> out;
  for (const CTextBase* w : words) {
    const CLayout& r = w->m_layout;
    if (!(r.siz.sx > 0 && r.siz.sy > 0)) continue;
    const float cx = r.pos.x + 0.5f * r.siz.sx, cy = r.pos.y + 0.5f * r.siz.sy;
    if (cx > x0 && cx < x1 && cy > y0 && cy < y1) out.push_back(r);
  }
  return out;
}

// The text of one line in one column.
struct LineCell {
  int words = 0;
  float left = 0, right = 0;
  float firstWidth = 0, height = 0;  // of its first word
  float top = 0, bottom = 0;
  CLayout first;  // the box of its first word

  // Takes in the next word of the line (left to right).
  void add(const CLayout& w) {
    if (!words++) {
      *this = {1, w.pos.x, RightOf(w), w.siz.sx, w.siz.sy, w.pos.y, BottomOf(w), w};
      return;
    }
    right = std::max(right, RightOf(w));
    top = std::min(top, w.pos.y);
    bottom = std::max(bottom, BottomOf(w));
  }
};

// Whether the text of a column on a line continues the wrapped text above it (from a to b the
// column): the line above holds several words, the two line up (left, right or middle) and the first
// word would not have fitted after the text above within the room the column leaves.
bool ContinuesWrap(const LineCell& above, const LineCell& cell, float a, float b) {
  if (above.words < 2 || !cell.words) return false;
  const bool aligned = std::fabs(cell.left - above.left) <= kAlignTolerance ||
                       std::fabs(cell.right - above.right) <= kAlignTolerance ||
                       std::fabs(cell.left + cell.right - above.left - above.right) <= 2 * kAlignTolerance;
  const float pad = std::max(0.0f, std::min(above.left - a, b - above.right));
  const float room = b - a - 2 * pad;
  return aligned && above.right - above.left + 0.2f * cell.height + cell.firstWidth > room;
}

// Whether the word is a figure (starts with a digit, a sign or a point).
bool IsFigure(const CTextBase* w) {
  if (!w || w->m_type != emWord) return false;
  const std::wstring& text = static_cast<const CTextWord*>(w)->m_strText;
  const wchar_t c = text.empty() ? 0 : text.front();
  return std::iswdigit(static_cast<wint_t>(c)) || c == L'-' || c == L'+' || c == L'.' || c == 0x2212;
}

// Whether the word of the page at the box is a figure.
bool IsFigureAt(const std::vector<const CTextBase*>& words, const CLayout& box) {
  for (const CTextBase* w : words)
    if (w->m_layout.pos.x == box.pos.x && w->m_layout.pos.y == box.pos.y && w->m_type == emWord) return IsFigure(w);
  return false;
}

}  // namespace

CGrid* GridWithTextColumns(const CLayout& area, const std::list<CLineObject*>& rules,
                           const std::vector<const CTextBase*>& words, const std::vector<CLayout>& columnRules) {
  const CLayout& g = area;
  const float x0 = g.pos.x, x1 = RightOf(g);
  if (!(g.siz.sx > 0 && g.siz.sy > 0) || g.siz.sx > 20000) return nullptr;

  std::vector<CLayout> inside;
  std::vector<float> leaders;  // the middles of the leader words
  for (const CTextBase* w : words) {
    const CLayout& r = w->m_layout;
    if (!(r.siz.sx > 0 && r.siz.sy > 0)) continue;
    const float cx = r.pos.x + 0.5f * r.siz.sx, cy = r.pos.y + 0.5f * r.siz.sy;
    if (!(cx > x0 && cx < x1 && cy > g.pos.y && cy < BottomOf(g))) continue;
    inside.push_back(r);
    if (IsLeader(w)) leaders.push_back(cy);
  }
  std::vector<TextRow> rows = RowsOf(std::move(inside), columnRules);
  // Leaders along a label (dots set apart by spaces) are no words of its cell.
  std::vector<std::pair<float, float>> dots;
  {
    std::vector<const CTextBase*> kept = WithoutLeaders(words);
    std::sort(kept.begin(), kept.end());
    for (const CTextBase* w : words)
      if (!IsLeader(w) && !std::binary_search(kept.begin(), kept.end(), w))
        dots.emplace_back(w->m_layout.pos.x, w->m_layout.pos.y);
    std::sort(dots.begin(), dots.end());
  }
  auto isDot = [&](const CLayout& r) {
    return std::binary_search(dots.begin(), dots.end(), std::make_pair(r.pos.x, r.pos.y));
  };

  // The records: lines of at least half as many word groups as the fullest line.
  int most = 0;
  for (const TextRow& row : rows) most = std::max(most, static_cast<int>(row.groups.size()));
  const int least = std::max(2, (most + 1) / 2);
  std::vector<const TextRow*> records;
  for (const TextRow& row : rows)
    if (static_cast<int>(row.groups.size()) >= least) records.push_back(&row);
  if (records.size() < 3) return nullptr;
  // Lines that lead the eye along dots to a number (contents, price lists) are a list, no table.
  size_t led = 0;
  for (const TextRow* row : records)
    led += std::any_of(leaders.begin(), leaders.end(), [&](float y) { return y > row->top && y < row->bottom; });
  if (2 * led >= records.size()) return nullptr;

  // Gaps that every record leaves clear, between the records' first and last words.
  const size_t cells = static_cast<size_t>((x1 - x0) / kStep) + 1;
  std::vector<int> crossed(cells, 0), crossedAll(cells, 0);
  auto cellX = [&](size_t c) { return x0 + (static_cast<float>(c) + 0.5f) * kStep; };
  auto mark = [&](const TextRow& row, std::vector<int>& count) {
    std::vector<char> covered(cells, 0);
    for (const auto& [left, right] : row.groups) {
      const float n = static_cast<float>(cells);
      const size_t a = static_cast<size_t>(std::clamp(std::round((left - x0) / kStep), 0.0f, n));
      const size_t b = static_cast<size_t>(std::clamp(std::round((right - x0) / kStep), 0.0f, n));
      for (size_t c = a; c < b; ++c) covered[c] = 1;
    }
    for (size_t c = 0; c < cells; ++c) count[c] += covered[c];
  };
  float textLeft = x1, textRight = x0;
  for (const TextRow* row : records) {
    mark(*row, crossed);
    textLeft = std::min(textLeft, row->words.front().pos.x);
    textRight = std::max(textRight, row->groups.back().second);
  }
  for (const TextRow& row : rows) mark(row, crossedAll);

  // A few records (a title, a header over two columns) may cross a gap; a place that more records
  // cross is no column boundary.
  const int allowed = static_cast<int>(records.size() / 10);
  std::vector<Bound> bounds;
  for (size_t c = 0; c < cells;) {
    if (crossed[c] > allowed || cellX(c) <= textLeft || cellX(c) >= textRight) {
      ++c;
      continue;
    }
    size_t end = c;
    while (end < cells && crossed[end] <= allowed && cellX(end) < textRight) ++end;
    if (cellX(end - 1) - cellX(c) + kStep >= kMinGap) {
      // Within the gap, the place that the fewest records, then the fewest other lines, cross,
      // nearest its middle.
      const float mid = 0.5f * (cellX(c) + cellX(end - 1));
      size_t best = c;
      for (size_t k = c; k < end; ++k) {
        const auto key = std::make_pair(crossed[k], crossedAll[k]);
        const auto bestKey = std::make_pair(crossed[best], crossedAll[best]);
        if (key < bestKey || (key == bestKey && std::fabs(cellX(k) - mid) < std::fabs(cellX(best) - mid))) best = k;
      }
      bounds.push_back({cellX(best), crossed[best], cellX(end - 1) - cellX(c) + kStep});
    }
    c = end;
  }

  // Every column holds text in half the records: a boundary that leaves a column with less goes
  // (of the column's two, the one more records cross; of two crossed alike, the one in the narrower
  // gap: a heading set in a gap of the body, centred over figures set right, joins the column it
  // stands nearer to).
  std::vector<int> filled;
  size_t cellWords = 0, cellCount = 0;
  for (;;) {
    if (bounds.empty()) return nullptr;
    filled.assign(bounds.size() + 1, 0);
    cellWords = cellCount = 0;
    for (const TextRow* row : records) {
      std::vector<int> inColumn(bounds.size() + 1, 0), dotsIn(bounds.size() + 1, 0);
      for (const CLayout& w : row->words) {
        ++inColumn[ColumnOf(w, bounds)];
        if (isDot(w)) ++dotsIn[ColumnOf(w, bounds)];
      }
      for (size_t k = 0; k < inColumn.size(); ++k) {
        if (!inColumn[k]) continue;
        ++filled[k];
        ++cellCount;
        cellWords += static_cast<size_t>(inColumn[k] - dotsIn[k]);
      }
    }
    size_t sparse = filled.size();
    for (size_t k = 0; k < filled.size() && sparse == filled.size(); ++k)
      if (2 * static_cast<size_t>(filled[k]) < records.size()) sparse = k;
    if (sparse == filled.size()) break;
    size_t drop = sparse == 0 ? 0 : sparse - 1;
    if (sparse > 0 && sparse < bounds.size()) {
      const Bound &left = bounds[sparse - 1], &right = bounds[sparse];
      if (right.crossed > left.crossed || (right.crossed == left.crossed && right.gap < left.gap)) drop = sparse;
    }
    bounds.erase(bounds.begin() + static_cast<long>(drop));
  }
  if (static_cast<float>(cellWords) > kMaxWordsPerCell * static_cast<float>(cellCount)) return nullptr;
  if (!ColumnsAligned(records, bounds)) return nullptr;

  std::vector<float> xs{x0};
  for (const Bound& b : bounds) xs.push_back(b.x);
  xs.push_back(x1);
  // The grid: its borders, the rules across it or across a column boundary (a rule within one column
  // divides a cell, not the rows), and the column boundaries.
  const float y0 = g.pos.y, y1 = BottomOf(g);
  auto* out = new CGrid;
  out->m_layout = g;
  out->m_pLeftLine = MakeGridLine(x0, y0, 1, g.siz.sy);
  out->m_pRightLine = MakeGridLine(x1, y0, 1, g.siz.sy);
  out->m_pTopLine = MakeGridLine(x0, y0, g.siz.sx, 1);
  out->m_pBottomLine = MakeGridLine(x0, y1, g.siz.sx, 1);
  out->m_lstVertLines = {out->m_pLeftLine, out->m_pRightLine};
  out->m_lstHoriLines = {out->m_pTopLine, out->m_pBottomLine};
  std::vector<float> levels{y0, y1};
  for (const CLineObject* l : rules) {
    const CLayout& r = TL(l);
    if (r.pos.y <= y0 + 2 || r.pos.y >= y1 - 2) continue;
    float a = std::max(x0, r.pos.x), b = std::min(x1, RightOf(r));
    const bool across = SpansWidth(a, b, x0, x1);
    if (!across && std::none_of(bounds.begin(), bounds.end(), [&](const Bound& d) { return a < d.x - 2 && b > d.x + 2; }))
      continue;
    // Its ends stand at the nearest column lines.
    a = Nearest(a, xs);
    b = Nearest(b, xs);
    if (b - a < 2) continue;
    out->m_lstHoriLines.push_back(MakeGridLine(a, r.pos.y, b - a, 1));
    if (across) levels.push_back(r.pos.y);
  }
  std::sort(levels.begin(), levels.end());

  // A band between two rules across the grid that holds several records, every line of it starting
  // in the first column, is cut into its lines.
  for (size_t b = 0; b + 1 < levels.size(); ++b) {
    std::vector<const TextRow*> band;
    bool starts = true;
    int recordsIn = 0;
    for (const TextRow& row : rows) {
      const float cy = 0.5f * (row.top + row.bottom);
      if (cy <= levels[b] || cy >= levels[b + 1]) continue;
      band.push_back(&row);
      starts = starts && row.words.front().pos.x + 0.5f * row.words.front().siz.sx < bounds.front().x;
      recordsIn += static_cast<int>(row.groups.size()) >= least;
    }
    if (band.size() < 2 || !starts || recordsIn < 2) continue;
    for (size_t i = 1; i < band.size(); ++i) {
      const float y = 0.5f * (band[i - 1]->bottom + band[i]->top);
      out->m_lstHoriLines.push_back(MakeGridLine(x0, y, x1 - x0, 1));
    }
  }
  out->m_lstHoriLines.sort(CompareLinesByY);

  // Column lines, from rule to rule, wherever no line of text crosses them and the text between
  // the rules keeps to the columns.
  xs.assign(xs.begin() + 1, xs.end() - 1);  // the boundaries alone
  // A line keeps to the columns when none of its words runs over a boundary, or when at least two
  // of its groups of words stay within a column (a header line with some headings over several
  // columns); a band without such a line (a title, a note, headings over columns) stays one cell.
  std::vector<std::vector<char>> spans(rows.size());  // per line, whether each group spans a boundary
  std::vector<char> keeps;
  for (size_t r = 0; r < rows.size(); ++r) {
    const TextRow& row = rows[r];
    int within = 0;
    size_t w = 0;
    for (const auto& group : row.groups) {
      bool over = false;
      for (; w < row.words.size() && row.words[w].pos.x < group.second; ++w) over = over || Spans(row.words[w], xs);
      spans[r].push_back(over);
      within += !over;
    }
    keeps.push_back(within == static_cast<int>(row.groups.size()) || within >= 2);
  }
  std::vector<float> centers;
  for (const TextRow& row : rows) centers.push_back(0.5f * (row.top + row.bottom));
  for (const Bound& bound : bounds) {
    const float x = bound.x;
    std::vector<float> ys;
    for (const CLineObject* l : out->m_lstHoriLines) {
      const CLayout& r = TL(l);
      if (r.pos.x < x - 2 && RightOf(r) > x + 2) ys.push_back(r.pos.y);  // rules that run on both sides
    }
    ys.push_back(g.pos.y);
    ys.push_back(BottomOf(g));
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end(), [](float a, float b) { return b - a < 0.5f; }), ys.end());
    float from = -1;
    size_t first = 0;  // the first line below the band's top (the lines go down the page)
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
      bool clear = true;
      // A band of text that keeps to no column (a title, a note) stays one cell.
      bool text = false, columns = false;
      while (first < rows.size() && centers[first] <= ys[k]) ++first;
      for (size_t r = first; r < rows.size() && centers[r] < ys[k + 1] && clear; ++r) {
        clear = !Crosses(rows[r], spans[r], x);
        text = true;
        columns = columns || keeps[r];
      }
      clear = clear && (!text || columns);
      if (clear && from < 0) from = ys[k];
      if (!clear && from >= 0) {
        out->m_lstVertLines.push_back(MakeGridLine(x, from, 1, ys[k] - from));
        from = -1;
      }
    }
    if (from >= 0) out->m_lstVertLines.push_back(MakeGridLine(x, from, 1, ys.back() - from));
  }
  out->m_lstVertLines.sort(CompareLinesByX);
  return out;
}

bool CutRowsAtTextLines(CGrid& grid, const CLogicTable& table, const std::vector<const CTextBase*>& words) {
  const std::vector<float>& ys = table.m_vecRowPos;
  const std::vector<float>& xs = table.m_vecColPos;
  if (ys.size() < 3 || xs.size() < 3) return false;
  const size_t columns = xs.size() - 1;
  const auto units = CellsByUnit(table);
  // Whether every column of band r is a cell of its own.
  auto plain = [&](size_t r) {
    for (size_t k = 0; k < columns; ++k) {
      const CLogicUnitCell* c = units[r][k];
      if (!c || c->m_startUnitCell.m_iRowNum != c->m_endUnitCell.m_iRowNum ||
          c->m_startUnitCell.m_iColNum != c->m_endUnitCell.m_iColNum)
        return false;
    }
    return true;
  };
  // The header runs down to the first band of plain cells (under a title or headings over
  // several columns, each one merged cell): its lines are headings stacked over each other.
  size_t header = 0;
  while (header + 2 < ys.size() && !plain(header)) ++header;
  // Under a title with no band of plain cells below the first, that band holds the header's line
  // and the records together.
  size_t bodyBands = 0;
  for (size_t r = header + 1; r + 1 < ys.size(); ++r) bodyBands += plain(r);
  // Above the first band of plain cells, a band of one cell a column (a label's header cell merged
  // down beside it) is the header's last line: the records start at the plain band.
  auto oneColumnEach = [&](size_t r) {
    for (size_t k = 0; k < columns; ++k) {
      const CLogicUnitCell* c = units[r][k];
      if (!c || c->m_startUnitCell.m_iColNum != c->m_endUnitCell.m_iColNum) return false;
    }
    return true;
  };
  const size_t firstCut = header > 0 && (bodyBands == 0 || oneColumnEach(header - 1)) ? header : header + 1;
  // Leaders along a label are no text of its own: the records are read without them.
  const std::vector<const CTextBase*> text = WithoutLeaders(words);
  // A band that is one record whose cells go on over several lines side by side shows that the
  // rules draw the rows one by one: then no band is cut.
  bool rowsRuled = false;
  std::vector<CLineObject*> pending;
  for (size_t r = firstCut; r + 1 < ys.size(); ++r) {
    if (!plain(r)) continue;
    std::vector<CLayout> inBand = WordsWithin(text, xs.front(), ys[r], xs.back(), ys[r + 1]);
    if (inBand.size() < 4) continue;
    const bool across = std::any_of(inBand.begin(), inBand.end(), [&](const CLayout& w) {
      return std::any_of(xs.begin() + 1, xs.end() - 1, [&](float x) { return w.pos.x < x - 1 && RightOf(w) > x + 1; });
    });
    if (across) continue;
    const std::vector<TextRow> lines = RowsOf(std::move(inBand));
    if (lines.size() < 2) continue;
    std::vector<std::vector<LineCell>> cells(lines.size(), std::vector<LineCell>(columns));
    for (size_t i = 0; i < lines.size(); ++i)
      for (const CLayout& w : lines[i].words) {  // left to right
        const float cx = w.pos.x + 0.5f * w.siz.sx;
        const size_t k = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), cx) - xs.begin());
        if (k < 1 || k > columns) continue;
        cells[i][k - 1].add(w);
      }
    // The records hold text in every column that the band's lines of several columns hold text
    // in (one may be empty when there are four or more); every other line continues the record
    // above it: text in one column only, or a wrapped text. A band with a line of neither kind
    // (cells set in the middle of their row beside a wrapped one) or that starts with no record is
    // left as it is.
    std::vector<int> filled(lines.size(), 0);
    for (size_t i = 0; i < lines.size(); ++i)
      for (const LineCell& c : cells[i]) filled[i] += c.words > 0;
    std::vector<char> used(columns, 0);
    for (size_t i = 0; i < lines.size(); ++i)
      for (size_t k = 0; k < columns; ++k) used[k] = used[k] || (filled[i] >= 2 && cells[i][k].words);
    const int inBandColumns = static_cast<int>(std::count(used.begin(), used.end(), 1));
    const int need = inBandColumns >= 4 ? inBandColumns - 1 : inBandColumns;
    // A text alone on its line that wraps on into a line of the record's other cells (a long
    // label with its figures on its last line) starts that record.
    auto wrapsOn = [&](size_t i) {
      if (filled[i] != 1 || i + 1 >= lines.size() || filled[i + 1] < need) return false;
      for (size_t k = 0; k < columns; ++k)
        if (cells[i][k].words)
          return ContinuesWrap(cells[i][k], cells[i + 1][k], xs[k], xs[k + 1]) &&
                 (i == 0 || !ContinuesWrap(cells[i - 1][k], cells[i][k], xs[k], xs[k + 1]));
      return false;
    };
    if (inBandColumns < 2 || (filled[0] < need && !wrapsOn(0))) continue;
    std::vector<size_t> starts{0};
    bool sound = true;
    for (size_t i = 1; i < lines.size() && sound; ++i) {
      // Under a full record, a line of several cells with a wrapped text continues it unless its
      // other cells are all figures (a short label under a long one that filled its line, level
      // with its own figures, starts a record).
      const bool wraps = wrapsOn(i);
      bool continues = filled[i] == 1 && !wraps;
      if (!continues && !wraps) {
        bool wrapped = false, figures = true;
        for (size_t k = 0; k < columns; ++k) {
          if (!cells[i][k].words) continue;
          if (ContinuesWrap(cells[i - 1][k], cells[i][k], xs[k], xs[k + 1]))
            wrapped = true;
          else
            figures = figures && IsFigureAt(words, cells[i][k].first);
        }
        continues = wrapped && (!figures || filled[i] < need || filled[i - 1] < need);
      }
      if (continues) continue;
      // A record may leave cells blank: a line starting in the first column with text in another.
      sound = filled[i] >= need || wraps || (cells[i][0].words && filled[i] >= 2);
      starts.push_back(i);
    }
    if (sound && starts.size() == 1)
      for (size_t i = 1; i < lines.size(); ++i) rowsRuled = rowsRuled || filled[i] >= 2;
    if (!sound || starts.size() < 2) continue;
    // Records of short cells (a few words each), as the columns of a table hold; rows of
    // paragraphs side by side are left whole.
    int recordWords = 0, recordCells = 0;
    for (size_t i : starts)
      for (const LineCell& c : cells[i]) {
        recordWords += c.words;
        recordCells += c.words > 0;
      }
    if (static_cast<float>(recordWords) > kMaxWordsPerCell * static_cast<float>(recordCells)) continue;
    // A text set off its record's line toward the next (a label in the middle of the rows it
    // names, on a line of its own or leaning off its record's line) keeps its column's cell whole
    // over the cut; the other columns are cut where their text leaves a gap.
    auto leans = [&](size_t i, size_t k, float dir) {
      const LineCell& c = cells[i][k];
      if (!c.words) return false;
      std::vector<float> mids;
      for (const LineCell& o : cells[i])
        if (o.words) mids.push_back(0.5f * (o.top + o.bottom));
      std::nth_element(mids.begin(), mids.begin() + static_cast<long>(mids.size() / 2), mids.end());
      return dir * (0.5f * (c.top + c.bottom) - mids[mids.size() / 2]) > 0.25f * (c.bottom - c.top);
    };
    // Of rows ruled one by one, a band of two records whose label stands level with the first and
    // none beside the second (a count over its share in every column): one row whose cells hold
    // two lines.
    bool laterLabel = false;
    for (size_t i = starts[1]; i < lines.size(); ++i) laterLabel = laterLabel || cells[i][0].words;
    if (bodyBands > 1 && starts.size() == 2 && cells[0][0].words && !laterLabel && !leans(0, 0, 1)) continue;
    std::vector<std::pair<float, std::vector<char>>> cuts;  // where, and which columns stay whole
    starts.push_back(lines.size());
    for (size_t n = 0; n + 2 < starts.size() && sound; ++n) {
      const size_t from = starts[n], next = starts[n + 1];
      std::vector<char> open(columns, 0);
      // Glyph boxes of lines set close (at little more than the type size apart) overlap: the cut
      // lies midway between the two texts' edges and between the middles of their lines.
      float bottom = -1e30f, top = 1e30f, lowMiddle = -1e30f, highMiddle = 1e30f;
      for (size_t k = 0; k < columns; ++k) {
        bool above = false;  // text in the column on an earlier line of the row
        for (size_t j = from; j < next && !open[k]; ++j) {
          open[k] = leans(j, k, 1) || (j > from && cells[j][k].words && !above && filled[j] == 1);
          above = above || cells[j][k].words;
        }
        open[k] = open[k] || leans(next, k, -1);
        if (open[k]) continue;
        for (size_t j = from; j < next; ++j)
          if (cells[j][k].words) {
            bottom = std::max(bottom, cells[j][k].bottom);
            lowMiddle = std::max(lowMiddle, 0.5f * (cells[j][k].top + cells[j][k].bottom));
          }
        for (size_t j = next; j < starts[n + 2]; ++j)
          if (cells[j][k].words) {
            top = std::min(top, cells[j][k].top);
            highMiddle = std::min(highMiddle, 0.5f * (cells[j][k].top + cells[j][k].bottom));
          }
      }
      const float y = 0.5f * (bottom + top);
      sound = bottom > -1e29f && top < 1e29f && y > lowMiddle && y < highMiddle;
      cuts.emplace_back(y, open);
    }
    if (!sound) continue;
    for (const auto& [y, open] : cuts)
      for (size_t a = 0; a < columns;) {
        if (open[a]) {
          ++a;
          continue;
        }
        size_t b = a;
        while (b < columns && !open[b]) ++b;
        pending.push_back(MakeGridLine(xs[a], y, xs[b] - xs[a], 1));
        a = b;
      }
  }
  if (rowsRuled || pending.empty()) {
    for (CLineObject* l : pending) delete l;
    return false;
  }
  grid.m_lstHoriLines.insert(grid.m_lstHoriLines.end(), pending.begin(), pending.end());
  grid.m_lstHoriLines.sort(CompareLinesByY);
  return true;
}

bool SplitCellsAtRowBands(CGrid& grid, const CLogicTable& table, const std::vector<const CTextBase*>& words) {
  const std::vector<float>& ys = table.m_vecRowPos;
  const std::vector<float>& xs = table.m_vecColPos;
  if (ys.size() < 3 || xs.size() < 2) return false;
  const int rows = static_cast<int>(ys.size()) - 1, cols = static_cast<int>(xs.size()) - 1;
  const auto units = CellsByUnit(table);
  bool added = false;
  for (const CLogicUnitCell* cell : table.m_vecLogicCells) {
    const int r0 = cell->m_startUnitCell.m_iRowNum, r1 = cell->m_endUnitCell.m_iRowNum;
    const int c0 = cell->m_startUnitCell.m_iColNum, c1 = cell->m_endUnitCell.m_iColNum;
    if (r1 <= r0 || r0 < 1 || r1 > rows || c0 < 1 || c1 > cols || c1 < c0) continue;
    const float x0 = xs[static_cast<size_t>(c0 - 1)], x1 = xs[static_cast<size_t>(c1)];
    const std::vector<TextRow> lines =
        RowsOf(WordsWithin(words, x0, ys[static_cast<size_t>(r0 - 1)], x1, ys[static_cast<size_t>(r1)]));
    if (lines.size() < 2) continue;
    std::vector<int> held(static_cast<size_t>(r1 - r0 + 1), 0);
    bool apart = true, figures = false;
    LineCell above;  // the text of the line above
    for (const TextRow& line : lines) {
      // A text wrapped over the rows (a note or a long label in a merged cell) stays one cell.
      LineCell here;
      for (const CLayout& w : line.words) here.add(w);
      if (ContinuesWrap(above, here, x0, x1)) {
        apart = false;
        break;
      }
      above = here;
      // The row band that holds the line, one line a band. In a label column over three rows or
      // more, the glyph boxes of lines set close run a little over their band's rules (by up to a
      // third of their height, the room that a line's ascent and descent leave above its capitals
      // and below its baseline); a header cell over two rows keeps its lines within them.
      const float over = 0.5f + (r1 - r0 >= 2 ? (line.bottom - line.top) / 3 : 0.0f);
      size_t b = 0;
      while (b < held.size() && !(line.top >= ys[static_cast<size_t>(r0 - 1) + b] - over &&
                                  line.bottom <= ys[static_cast<size_t>(r0) + b] + over))
        ++b;
      if (b == held.size() || held[b]++) {
        apart = false;
        break;
      }
      // Level with text of the rest of its row, in a cell of one column of that row (a heading over
      // several columns beside a header cell's first line is no figure of its own row).
      const size_t band = static_cast<size_t>(r0 - 1) + b;
      const float by0 = ys[band], by1 = ys[band + 1];
      auto levelWith = [&](const CTextBase* w) {
        const CLayout& r = w->m_layout;
        const float cx = r.pos.x + 0.5f * r.siz.sx, cy = r.pos.y + 0.5f * r.siz.sy;
        if (cy <= by0 || cy >= by1 || (cx > x0 && cx < x1) || cx <= xs.front() || cx >= xs.back()) return false;
        const size_t k = static_cast<size_t>(std::upper_bound(xs.begin(), xs.end(), cx) - xs.begin()) - 1;
        const CLogicUnitCell* own = units[band][k];
        if (!own || own->m_startUnitCell.m_iColNum != own->m_endUnitCell.m_iColNum) return false;
        const float overlap = std::min(BottomOf(r), line.bottom) - std::max(r.pos.y, line.top);
        return overlap > 0.5f * std::min(r.siz.sy, line.bottom - line.top);
      };
      bool level = false;
      for (const CTextBase* w : words)
        if (levelWith(w)) {
          level = true;
          figures = figures || IsFigure(w);
        }
      if (!level) {
        apart = false;
        break;
      }
    }
    // Every row band holds one line: a label of two lines in the middle of four rows is one text. The
    // labels of records stand level with their records' figures; a header cell whose lines stand
    // level with the headings of two header rows reads as one text.
    apart = apart && figures && std::count(held.begin(), held.end(), 1) == static_cast<long>(held.size());
    if (!apart) continue;
    for (int r = r0; r < r1; ++r)
      grid.m_lstHoriLines.push_back(MakeGridLine(x0, ys[static_cast<size_t>(r)], x1 - x0, 1));
    added = true;
  }
  if (added) grid.m_lstHoriLines.sort(CompareLinesByY);
  return added;
}

}  // namespace nsPDFData
