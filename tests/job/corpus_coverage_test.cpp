// The whole corpus through the conversion job to each target, read back with the client a user
// would open the result with: the words a user finds there must cover at least 98 % of the words of
// the page models (the reader's text of every page, runs joined as the line keeps them, so a word
// set in several runs is one word). Office files that only LibreOffice reads are converted to PDF in
// one LibreOffice run per target and read with pdftotext.
//
// Every file is converted in a process of its own (the convertjob tool), several at a time, and so
// are the page models' texts (convertjob --words) and the read-backs.
//
// The Pages, Numbers and Keynote read-backs are also compared with the PDF's own words (pdftotext):
// no word of the PDF may read split by a blank or glued to its neighbour (BrokenWords).
//
// Words are compared in one normal form on both sides: punctuation dropped, CJK text as single
// characters (clients break CJK lines and runs anywhere), a word broken by a hyphen at the end of a
// line joined again (a reflowing client joins it, a client that keeps the lines does not: either
// form counts), so that a word that a writer glued to its neighbour or split in two counts as lost,
// and a comma that moved does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Common/TextHelper.h"
#include "job/JobHarness.h"
#include "tests/DocxLib/DocxGenerate/DocxConvertSupport.h"

namespace {

using docxtest::RunShell;
using docxtest::ShellQuote;

constexpr double kMinCoverage = 0.98;
const char* const kProtectedFile = "health_protected.pdf";
const char* const kProtectedPassword = "userpass";

bool IsCjk(wchar_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF10 && c <= 0xFFEF);
}

// Letters and digits of any script count; punctuation, symbols and blanks do not.
bool IsWordChar(wchar_t c) {
  if (c < 0x80) return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;
  if ((c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) ||
      (c >= 0xFF00 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || c == 0xFFFD || (c >= 0xE000 && c <= 0xF8FF))
    return false;
  return true;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == 0xA0 || c == 0x3000; }
bool IsHyphen(wchar_t c) { return c == L'-' || c == 0xAD || c == 0x2010; }
// Relations and operators stand between words: clients set them apart ("500≤Y<20000").
bool IsOperator(wchar_t c) {
  return c == L'<' || c == L'>' || c == L'=' || c == L'+' || c == L'|' || c == L'~' || (c >= 0x2190 && c <= 0x22FF) ||
         (c >= 0x2A00 && c <= 0x2AFF);
}

// The normal-form words of a text, and the words joined across a line-end hyphen with their parts.
struct CWords {
  std::map<std::wstring, int> counts;
  std::vector<std::wstring> sequence;  // the words in the order the text gives them
  // Positions in `sequence` of words that end with a hyphen at the end of a line, followed by the
  // next word after an empty line (a client that sets each line as a paragraph of its own).
  std::set<size_t> hyphenBreaks;
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> joined;
  long Total() const {
    long n = 0;
    for (const auto& [w, k] : counts) n += k;
    return n;
  }
};

CWords Words(const std::wstring& text) {
  CWords out;
  std::wstring word;
  std::vector<std::wstring> parts;
  auto flush = [&]() {
    if (!word.empty()) {
      ++out.counts[word];
      out.sequence.push_back(word);
      if (!parts.empty()) {
        parts.push_back(word.substr(parts.size() == 1 ? parts[0].size() : 0));
        out.joined.emplace_back(word, parts);
      }
    }
    word.clear();
    parts.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (IsCjk(c) && IsWordChar(c)) {
      flush();
      word = c;
      flush();
    } else if (c >= 0xFB00 && c <= 0xFB06) {
      // Ligatures read as their letters.
      static const wchar_t* const kLetters[] = {L"ff", L"fi", L"fl", L"ffi", L"ffl", L"st", L"st"};
      word += kLetters[c - 0xFB00];
    } else if (IsWordChar(c)) {
      word += c;
    } else if (IsHyphen(c) && !word.empty()) {
      // A hyphen ending a line (one line break at most, then a letter) joins the word with the next.
      size_t j = i + 1;
      int breaks = 0;
      while (j < text.size() && IsBlank(text[j])) breaks += text[j++] == L'\n';
      if (j > i + 1 && breaks <= 1 && j < text.size() && IsWordChar(text[j]) && !IsCjk(text[j])) {
        parts.assign(1, word);
        i = j - 1;
      } else if (breaks > 1 && j < text.size() && IsWordChar(text[j]) && parts.empty()) {
        out.hyphenBreaks.insert(out.sequence.size());
      }
    } else if (IsBlank(c) || IsOperator(c)) {
      flush();
    }
    // Punctuation inside a word is dropped without splitting it ("13.50" and "13,50" read alike).
  }
  flush();
  return out;
}

// Pieces of formulas in the corpus that pdftotext groups otherwise than the page does: a
// subscript or superscript set against its symbol, or a symbol run into the parenthesis before it.
// They are not words of the text, and no writer's blank decides them.
const std::pair<const char*, const wchar_t*> kFormulaPieces[] = {
    {"demo-issue-340.pdf", L"ρ T"}, {"demo-issue-340.pdf", L"r nr"}, {"demo-issue-340.pdf", L"2π l"},
    {"demo-issue-340.pdf", L"dr exp"}, {"demo.pdf", L"L p"},       {"demo.pdf", L"Dp Lp"}};

bool IsFormulaPiece(const std::string& file, const std::wstring& pieces) {
  for (const auto& [f, w] : kFormulaPieces)
    if (file == f && pieces == w) return true;
  return false;
}

// How many of the model's words the read-back holds; a word joined across a line-end hyphen is
// also found as its parts.
long CountFound(const CWords& model, const CWords& read) {
  std::map<std::wstring, int> left = read.counts;
  std::map<std::wstring, int> missing;
  long found = 0;
  for (const auto& [w, n] : model.counts) {
    int& have = left[w];
    const int k = std::min(n, have);
    found += k;
    have -= k;
    if (n > k) missing[w] = n - k;
  }
  for (const auto& [w, parts] : model.joined) {
    auto it = missing.find(w);
    if (it == missing.end() || it->second == 0) continue;
    bool all = true;
    for (const std::wstring& p : parts) all = all && left[p] > 0;
    if (!all) continue;
    for (const std::wstring& p : parts) --left[p];
    --it->second;
    ++found;
  }
  return found;
}

// Words of the PDF that a read-back shows split by a blank ("exis t", "A cci dental") or glued to
// a neighbour ("notsupported"), each with the read-back's form. A split word is two or three
// neighbouring read-back words that together make a word of the PDF, where the PDF itself never
// shows those pieces next to each other; a glued word is a read-back word that the PDF never shows
// but that two neighbouring words of the PDF make. Left out: single characters of CJK text (clients
// break CJK text anywhere); pieces that are all digits (the numbers of neighbouring table cells
// follow each other in any order); the words on either side of a hyphen kept at the end of a line
// (halves of the word it breaks, which pdftotext joins); and a word whose first piece is one
// character (pdftotext sets apart the initial of small capitals and a footnote mark where the font
// size changes, with no gap on the page).
struct CBrokenWords {
  std::vector<std::wstring> split, glued;
};

CBrokenWords BrokenWords(const CWords& pdf, const CWords& read) {
  std::map<std::wstring, int> pdfPairs;  // "a b" for neighbouring words of the PDF
  std::map<std::wstring, std::wstring> pairJoined;
  const std::vector<std::wstring>& p = pdf.sequence;
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    ++pdfPairs[p[i] + L" " + p[i + 1]];
    pairJoined[p[i] + p[i + 1]] = p[i] + L" " + p[i + 1];
  }
  auto isCjk = [](const std::wstring& w) { return w.size() == 1 && IsCjk(w[0]); };
  auto digits = [](const std::wstring& w) { return w.find_first_not_of(L"0123456789") == std::wstring::npos; };
  // A word pdftotext leaves broken at a hyphen ending a line that it sets apart from the next.
  std::set<std::wstring> brokenInPdf;
  for (size_t i : pdf.hyphenBreaks)
    if (i + 1 < p.size()) brokenInPdf.insert(p[i] + p[i + 1]);
  auto inPdf = [&](const std::wstring& w) { return pdf.counts.count(w) != 0 || brokenInPdf.count(w) != 0; };
  auto pdfShows = [&](const std::wstring& a, const std::wstring& b) { return pdfPairs.count(a + L" " + b) != 0; };
  // Words next to a hyphen kept at a line's end are halves of the word it breaks.
  auto atBreak = [&](size_t k) { return read.hyphenBreaks.count(k) != 0 || (k > 0 && read.hyphenBreaks.count(k - 1)); };
  CBrokenWords out;
  const std::vector<std::wstring>& r = read.sequence;
  for (size_t i = 0; i < r.size(); ++i) {
    if (isCjk(r[i])) continue;
    if (i + 1 < r.size() && !isCjk(r[i + 1]) && !atBreak(i + 1) && !(digits(r[i]) && digits(r[i + 1]))) {
      if (inPdf(r[i] + r[i + 1]) && !pdfShows(r[i], r[i + 1])) {
        out.split.push_back(r[i] + L" " + r[i + 1]);
        continue;
      }
      if (i + 2 < r.size() && !isCjk(r[i + 2]) && !atBreak(i + 2) && inPdf(r[i] + r[i + 1] + r[i + 2]) &&
          !pdfShows(r[i], r[i + 1]) && !pdfShows(r[i + 1], r[i + 2])) {
        out.split.push_back(r[i] + L" " + r[i + 1] + L" " + r[i + 2]);
        continue;
      }
    }
    if (!inPdf(r[i]) && !atBreak(i)) {
      const auto joined = pairJoined.find(r[i]);
      if (joined != pairJoined.end() && joined->second.find(L' ') > 1) out.glued.push_back(joined->second);
    }
  }
  return out;
}

std::wstring Wide(const std::string& utf8) {
  std::wstring w;
  Utf8ToWString(utf8, w);
  return w;
}

std::string Script() { return std::string(BRISK_SOURCE_DIR) + "/tests/job/output_words.py"; }

std::string PasswordArgs(const std::filesystem::path& pdf) {
  return pdf.filename() == kProtectedFile ? std::string(" --password ") + kProtectedPassword : std::string();
}

// Runs work(i) for i in [0, n) on a few threads; each call starts its own processes.
void RunParallel(size_t n, const std::function<void(size_t)>& work) {
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 4);
  std::atomic<size_t> next{0};
  std::vector<std::thread> pool;
  for (size_t t = 0; t < threads; ++t)
    pool.emplace_back([&]() {
      for (size_t i = next++; i < n; i = next++) work(i);
    });
  for (std::thread& t : pool) t.join();
}

// How a target's output is read back.
enum class EClient { Script, OfficePdf, Text };

struct CTarget {
  const char* name;  // convertjob's target name
  EClient client;
  const char* reader;  // output_words.py kind, or the text tool
  // Whether no word of the PDF (pdftotext's words) may read split or glued in the output.
  bool intact = false;
};

struct CFileResult {
  std::filesystem::path pdf;
  std::filesystem::path output;
  std::string failure;
  CWords model;
  CWords read;
  CWords pdfText;  // pdftotext's words of the PDF
};

// Converts the corpus to the target, reads every output back and checks the words' coverage.
void CheckCoverage(const CTarget& target) {
  // The documents and tables folders: real/ is read by the before/after comparison of every output.
  const auto pdfs = brisktest::CorpusPdfs({"docs", "tables"});
  if (pdfs.empty()) GTEST_SKIP() << "corpus not found";
  const std::string tool = target.client == EClient::Script    ? "/usr/bin/python3"
                           : target.client == EClient::OfficePdf ? "soffice"
                                                                 : target.reader;
  if (RunShell("command -v " + tool) != 0 || RunShell("command -v pdftotext") != 0)
    GTEST_SKIP() << tool << " not installed";
  if (target.client == EClient::Script && std::string(target.reader) == "numbers" &&
      RunShell("command -v numbers2csv") != 0)
    GTEST_SKIP() << "numbers2csv not installed";

  brisktest::TempDir work;
  std::vector<CFileResult> files(pdfs.size());
  const std::string convertjob = ShellQuote(BRISK_CONVERTJOB);
  RunParallel(pdfs.size(), [&](size_t i) {
    CFileResult& f = files[i];
    f.pdf = pdfs[i];
    std::string text;
    RunShell(convertjob + " --words" + PasswordArgs(f.pdf) + " " + ShellQuote(f.pdf), &text);
    f.model = Words(Wide(text.substr(std::min(text.size(), text.find('\n') + 1))));
    if (target.intact) {
      std::string pdfText;
      const std::string password = f.pdf.filename() == kProtectedFile ? std::string(" -upw ") + kProtectedPassword : "";
      RunShell("pdftotext -enc UTF-8" + password + " " + ShellQuote(f.pdf) + " -", &pdfText);
      f.pdfText = Words(Wide(pdfText));
    }
    const std::filesystem::path out = work.path() / std::to_string(i);
    std::string progress;
    RunShell(convertjob + " --to " + target.name + " --out " + ShellQuote(out) + PasswordArgs(f.pdf) + " " +
                 ShellQuote(f.pdf),
             &progress);
    // "state INDEX 6 PATH" when the file was converted.
    const size_t state = progress.find("state 1 6 ");
    if (state == std::string::npos) {
      f.failure = "not converted";
      return;
    }
    const size_t from = state + 10;
    f.output = progress.substr(from, progress.find('\n', from) - from);
  });

  // LibreOffice reads the whole batch in one run.
  const std::filesystem::path pdfDir = work.path() / "as-pdf";
  if (target.client == EClient::OfficePdf) {
    std::filesystem::create_directories(pdfDir);
    std::string batch;
    for (const CFileResult& f : files)
      if (f.failure.empty()) batch += " " + ShellQuote(f.output);
    RunShell("timeout 1500 soffice -env:UserInstallation=file://" + (work.path() / "lo-profile").string() +
             " --headless --norestore --convert-to pdf --outdir " + ShellQuote(pdfDir) + batch);
  }

  RunParallel(files.size(), [&](size_t i) {
    CFileResult& f = files[i];
    if (!f.failure.empty()) return;
    std::string text;
    int status = 0;
    switch (target.client) {
      case EClient::Script:
        status = RunShell("/usr/bin/python3 " + Script() + " " + target.reader + " " + ShellQuote(f.output), &text);
        break;
      case EClient::OfficePdf: {
        std::filesystem::path rendered = pdfDir / f.output.filename();
        rendered.replace_extension(".pdf");
        status = std::filesystem::exists(rendered)
                     ? RunShell("pdftotext -enc UTF-8 " + ShellQuote(rendered) + " -", &text)
                     : -1;
        break;
      }
      case EClient::Text: status = RunShell(std::string(target.reader) + " " + ShellQuote(f.output), &text); break;
    }
    if (status != 0) f.failure = "the client could not read the output";
    f.read = Words(Wide(text));
  });

  long total = 0, found = 0;
  std::string report, broken;
  size_t brokenCount = 0;
  for (const CFileResult& f : files) {
    EXPECT_TRUE(f.failure.empty()) << f.pdf << ": " << f.failure;
    if (target.intact && f.failure.empty()) {
      const CBrokenWords b = BrokenWords(f.pdfText, f.read);
      for (const auto& [kind, list] : {std::pair{"split", &b.split}, std::pair{"glued", &b.glued}})
        for (const std::wstring& w : *list) {
          if (IsFormulaPiece(f.pdf.filename().string(), w)) continue;
          broken += "\n  " + f.pdf.filename().string() + ": " + kind + " \"" + WStringToUtf8Lossy(w) + "\"";
          ++brokenCount;
        }
    }
    const long words = f.model.Total();
    if (words == 0) continue;
    const long matched = CountFound(f.model, f.read);
    total += words;
    found += matched;
    char line[96];
    std::snprintf(line, sizeof line, " %.3f (%ld of %ld)", static_cast<double>(matched) / static_cast<double>(words),
                  matched, words);
    report += "\n  " + f.pdf.filename().string() + line;
  }
  ASSERT_GT(total, 0);
  const double coverage = static_cast<double>(found) / static_cast<double>(total);
  std::printf("%s: coverage %.4f (%ld of %ld words)\n", target.name, coverage, found, total);
  EXPECT_GE(coverage, kMinCoverage) << "words found per file:" << report;
  if (target.intact) {
    std::printf("%s: %zu words of the PDF split or glued\n", target.name, brokenCount);
    EXPECT_EQ(brokenCount, 0u) << "words of the PDF split or glued:" << broken;
  }
}

}  // namespace

// The normal form itself: the cases that decide whether a writer's change counts as a loss.
TEST(CorpusCoverage, WordsCompareInOneNormalForm) {
  const CWords model = Words(L"Forster, Mark 13.50 con-\nstructed state-of-the-art 年10 a - b 5≤Y<20 \xFB01nd");
  EXPECT_EQ(model.counts.at(L"Forster"), 1);
  EXPECT_EQ(model.counts.at(L"1350"), 1);
  EXPECT_EQ(model.counts.at(L"constructed"), 1);
  EXPECT_EQ(model.counts.at(L"stateoftheart"), 1);
  EXPECT_EQ(model.counts.at(L"年"), 1);
  EXPECT_EQ(model.counts.at(L"10"), 1);
  EXPECT_EQ(model.counts.at(L"Y"), 1);
  EXPECT_EQ(model.counts.at(L"find"), 1);
  EXPECT_EQ(model.Total(), 13);
  // Glued or split words are lost; a reflowed or a kept line-end hyphen both count.
  EXPECT_EQ(CountFound(model, Words(L"Forster,Mark 13,50 constructed stateoftheart 年 10 a b 5 ≤ Y < 20 find")), 11);
  EXPECT_EQ(CountFound(model, Words(L"Forster Mark 1350 con-\n\nstructed state-of-the-art 年10 a b 5≤Y<20 \xFB01nd")), 13);
  EXPECT_EQ(CountFound(model, Words(L"Fors ter Mark 13.50 con structed")), 3);
}

// Split and glued words against the PDF's own words: pieces the PDF itself sets apart, words that
// merely moved, and CJK characters do not count.
TEST(CorpusCoverage, SplitAndGluedWordsAgainstThePdf) {
  const CWords pdf = Words(L"The existence of Rate of Accidental deaths not supported; to gether 年10 on-\nline");
  const CBrokenWords b =
      BrokenWords(pdf, Words(L"The exis tence of R ate of A cci dental deaths notsupported; to gether 年 10 online"));
  EXPECT_EQ(b.split, (std::vector<std::wstring>{L"exis tence", L"R ate", L"A cci dental"}));
  EXPECT_EQ(b.glued, (std::vector<std::wstring>{L"not supported"}));
  const CBrokenWords none = BrokenWords(pdf, Words(L"online of deaths Accidental Rate; not supported existence The"));
  EXPECT_TRUE(none.split.empty() && none.glued.empty());
  // A hyphen kept at a line's end, neighbouring numbers and a small-capital initial are not judged.
  const CWords heading = Words(L"R ECALL 12 3 How-\never we were to re-\nuse");
  const CBrokenWords kept = BrokenWords(heading, Words(L"RECALL 1 23 How-\n\n ever we were to we re-\n\n use"));
  EXPECT_TRUE(kept.split.empty() && kept.glued.empty());
}

TEST(CorpusCoverage, Word) { CheckCoverage({"docx", EClient::Script, "docx"}); }
TEST(CorpusCoverage, Rtf) { CheckCoverage({"doc", EClient::OfficePdf, ""}); }
TEST(CorpusCoverage, Excel) { CheckCoverage({"xlsx", EClient::Script, "xlsx"}); }
TEST(CorpusCoverage, PowerPoint) { CheckCoverage({"pptx", EClient::OfficePdf, ""}); }
TEST(CorpusCoverage, Epub) { CheckCoverage({"epub", EClient::Script, "epub"}); }
TEST(CorpusCoverage, Pages) { CheckCoverage({"pages", EClient::Text, "pages2text", true}); }
TEST(CorpusCoverage, Numbers) { CheckCoverage({"numbers", EClient::Script, "numbers", true}); }
TEST(CorpusCoverage, Keynote) { CheckCoverage({"key", EClient::Text, "key2text", true}); }
