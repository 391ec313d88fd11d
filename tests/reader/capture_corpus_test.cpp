// The capture on real files: both passes run on the pages of every corpus PDF without errors, with
// consistent node identities, and the text pass finds the characters `mutool draw -F txt` finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "reader/CaptureHarness.h"
#include "support/TestDirs.h"

namespace {

namespace fs = std::filesystem;
using brisktest::CaptureHarness;
using namespace nsPDFCapture;

// Pages captured per file: the first few, which keeps the run short under the sanitizers while
// still covering every file.
constexpr int kPagesPerFile = 1000;  // every page: the whole corpus takes well under a minute under the sanitizers

const char* PasswordFor(const fs::path& file) {
  return file.filename() == "health_protected.pdf" ? "userpass" : nullptr;
}

std::u32string Utf8ToU32(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < s.size(); ++k) v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(v);
    i += n;
  }
  return out;
}

// Text of one page as mutool extracts it; false when mutool fails on the page (it gives up on a
// file whose colour space it cannot read), which leaves that page without a reference.
bool MutoolText(const fs::path& file, const char* password, int page, std::u32string& text) {
  std::string cmd = "mutool draw -q -F txt -o - ";
  if (password) cmd += std::string("-p ") + password + " ";
  cmd += "'" + file.string() + "' " + std::to_string(page) + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return false;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = pclose(p);
  if (rc != 0) return false;
  text = Utf8ToU32(out);
  return true;
}

// Character counts, with the text device's own mapping applied and spaces left out.
std::map<char32_t, int> Multiset(const std::u32string& text, bool mapLikeTextDevice) {
  static const std::map<char32_t, const char*> ligatures = {
      {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"}, {0xFB05, "st"}, {0xFB06, "st"}};
  std::map<char32_t, int> m;
  for (char32_t c : text) {
    if (mapLikeTextDevice) {
      if (auto it = ligatures.find(c); it != ligatures.end()) {
        for (const char* l = it->second; *l; ++l) ++m[static_cast<char32_t>(*l)];
        continue;
      }
      c = static_cast<char32_t>(MapTextChar(static_cast<int>(c)));
      if (c == 0xFFFD) continue;  // MuPDF's "unknown"; the text device gives such codes a space
    }
    if (c == 32 || c == '\n' || c == '\r' || c == '\t' || c == '\f') continue;
    ++m[c];
  }
  return m;
}

// Characters in one multiset that the other lacks (both directions).
int Difference(const std::map<char32_t, int>& a, const std::map<char32_t, int>& b) {
  int diff = 0;
  for (const auto& [c, n] : a) {
    auto it = b.find(c);
    diff += std::abs(n - (it == b.end() ? 0 : it->second));
  }
  for (const auto& [c, n] : b)
    if (!a.count(c)) diff += n;
  return diff;
}

int Total(const std::map<char32_t, int>& a) {
  int t = 0;
  for (const auto& [c, n] : a) t += n;
  return t;
}

// The characters of the text pass that mutool also reports: everything but the stroked twins of
// fake-bold pairs (mutool reports text painted twice at one place once) and the characters wholly
// outside the page (a spread's other half drawn off the page, which mutool leaves out as the
// converter's layout does).
std::u32string ComparableText(const CaptureHarness& h) {
  const fz_rect page = h.pageBounds();
  auto onPage = [&](const CRectF& b) { return b.x1 > page.x0 && b.x0 < page.x1 && b.y1 > page.y0 && b.y0 < page.y1; };
  std::u32string out;
  for (const auto& b : h.text.m_vecBlocks)
    for (const auto& l : b.m_vecLines)
      for (const auto& s : l.m_vecSpans) {
        const CNodeInfo* node = h.rec.Node(s.m_nNodeOrdinal);
        if (s.m_bDuplicate && node && node->m_nCommand != kCmdIgnoreText) continue;
        for (const auto& c : s.m_vecChars)
          if (onPage(c.m_rcBox)) out.push_back(static_cast<char32_t>(c.m_nCode));
      }
  return out;
}

TEST(CaptureCorpus, BothPassesRunOnEveryFileAndMatchMutoolText) {
  const auto files = brisktest::CorpusPdfs();
  if (files.empty()) GTEST_SKIP() << "shared corpus not present";
  const bool haveMutool = std::system("mutool -v >/dev/null 2>&1") == 0;
  int pagesRun = 0, pagesCompared = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    CaptureHarness h(file.string(), PasswordFor(file));
    if (file.filename() == "empty.pdf" && !h.ok()) continue;  // a file without pages
    ASSERT_TRUE(h.ok()) << "cannot open";
    const int pages = std::min(h.pageCount(), kPagesPerFile);
    for (int p = 0; p < pages; ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      ASSERT_TRUE(h.Record(p));
      ASSERT_EQ(h.TextPass(), kCaptureOk);
      ASSERT_EQ(h.CapturePass(), kCaptureOk);
      ++pagesRun;
      EXPECT_EQ(h.textStats.m_nMismatches, 0);
      EXPECT_EQ(h.captureStats.m_nMismatches, 0);
      EXPECT_EQ(h.textStats.m_nErrors, 0);
      EXPECT_EQ(h.captureStats.m_nErrors, 0);
      // Paint mode renders the same list again, recording nothing.
      CCapturePixmap painted;
      h.cc.m_nPaintMode = 1;
      CCaptureRecords none;
      EXPECT_EQ(RunCapturePass(CCaptureLock(), h.ctx(), h.rec, h.cc, &none, painted), kCaptureOk);
      EXPECT_TRUE(none.m_vecPaths.empty() && none.m_vecImages.empty());
      h.cc.m_nPaintMode = 0;
      // Span ids run 0, 1, 2 ... over the non-space spans; ordinals name text nodes of the list.
      int nextId = 0;
      for (const auto& b : h.text.m_vecBlocks)
        for (const auto& l : b.m_vecLines)
          for (const auto& s : l.m_vecSpans) {
            if (s.m_nSpanId < 0) continue;
            EXPECT_EQ(s.m_nSpanId, nextId++);
            const CNodeInfo* node = h.rec.Node(s.m_nNodeOrdinal);
            ASSERT_NE(node, nullptr);
            EXPECT_TRUE(node->m_nCommand >= kCmdFillText && node->m_nCommand <= kCmdIgnoreText);
          }
      if (!haveMutool) continue;
      std::u32string reference;
      if (!MutoolText(file, PasswordFor(file), p + 1, reference)) {
        std::printf("NO REFERENCE %s p%d: mutool failed\n", file.filename().c_str(), p + 1);
        continue;
      }
      const auto want = Multiset(reference, true);
      const auto got = Multiset(ComparableText(h), false);
      const int diff = Difference(want, got), total = std::max(Total(want), Total(got));
      ++pagesCompared;
      if (diff) std::printf("DIFF %s p%d: %d of %d\n", file.filename().c_str(), p + 1, diff, total);
      EXPECT_LE(diff, total / 50) << "characters: mutool " << Total(want) << ", text pass " << Total(got)
                                  << ", differing " << diff;
    }
  }
  std::printf("corpus: %zu files, %d pages captured, %d compared with mutool\n", files.size(), pagesRun, pagesCompared);
  EXPECT_GT(pagesRun, 30);
  if (haveMutool) {
    EXPECT_GT(pagesCompared, pagesRun * 9 / 10) << "mutool failed on too many pages to compare";
  }
}

}  // namespace
