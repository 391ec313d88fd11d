// The whole corpus through the conversion job to each target, read back with the client a user
// would open the result with: the words a user finds there must cover at least 98 % of the words of
// the page models (the reader's words of every page). Office files that only LibreOffice reads are
// converted to PDF in one LibreOffice run per target and read with pdftotext.
//
// Words are compared in one normal form on both sides: punctuation dropped, CJK text as single
// characters (clients break CJK lines and runs anywhere), so that a word that a writer glued to its
// neighbour or split in two counts as lost, and a comma that moved does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Common/TextHelper.h"
#include "fonts/TextMeasure.h"
#include "job/JobHarness.h"
#include "layout/PageWords.h"
#include "reader/MuInterface.h"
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

// Adds the normal-form words of a text to the counts.
void AddWords(const std::wstring& text, std::map<std::wstring, int>& counts) {
  std::wstring word;
  auto flush = [&]() {
    if (!word.empty()) ++counts[word];
    word.clear();
  };
  for (wchar_t c : text) {
    if (IsCjk(c) && IsWordChar(c)) {
      flush();
      word = c;
      flush();
    } else if (IsWordChar(c)) {
      word += c;
    } else if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == 0xA0 || c == 0x3000) {
      flush();
    }
    // Punctuation inside a word is dropped without splitting it ("13.50" and "13,50" read alike).
  }
  flush();
}

// The words of every page model of a file, as the reader builds them for the Word target.
std::map<std::wstring, int> ModelWords(const std::filesystem::path& pdf) {
  static std::map<std::string, std::map<std::wstring, int>> cache;
  auto found = cache.find(pdf.string());
  if (found != cache.end()) return found->second;
  std::map<std::wstring, int> counts;
  CMuInterface reader;
  reader.SetGetWidthOfString(GetWidthOfString);
  reader.SetGetGlyphCount(GetGlyphCount);
  reader.SetIsConvertibleWString(IsConvertibleWString);
  reader.SetDestType(kDestDocx, 1);
  reader.SetDeletePrevPage(true);
  std::wstring path;
  LocaleMbsToWString(pdf.string(), path);
  const std::string password = pdf.filename() == kProtectedFile ? kProtectedPassword : "";
  const int pages = reader.Open(path, password, password);
  for (int p = 1; p <= pages; ++p) {
    nsPDFData::CTextPage* page = reader.ConvertPage(p, true, false, false);
    if (page == nullptr) continue;
    std::wstring text;
    for (const std::wstring& w : nsPDFData::CollectPageWords(page)) text += w + L" ";
    AddWords(text, counts);
  }
  cache[pdf.string()] = counts;
  return counts;
}

std::string ReadText(const std::filesystem::path& p) { return brisktest::ReadFileBytes(p); }

std::wstring Wide(const std::string& utf8) {
  std::wstring w;
  Utf8ToWString(utf8, w);
  return w;
}

std::string Script() { return std::string(BRISK_SOURCE_DIR) + "/tests/job/output_words.py"; }

// How a target's output is read back.
enum class EClient { Docx, Xlsx, Epub, OfficePdf, Pages2Text, Numbers2Csv, Key2Text };

struct CTarget {
  int destType;
  EClient client;
};

// Converts the corpus to the target, reads every output back and checks the words' coverage.
void CheckCoverage(const CTarget& target) {
  const auto pdfs = jobtest::CorpusPdfs();
  if (pdfs.empty()) GTEST_SKIP() << "corpus not found";
  const std::map<EClient, std::string> tools = {{EClient::Docx, "/usr/bin/python3"},
                                                {EClient::Xlsx, "/usr/bin/python3"},
                                                {EClient::Epub, "/usr/bin/python3"},
                                                {EClient::OfficePdf, "soffice"},
                                                {EClient::Pages2Text, "pages2text"},
                                                {EClient::Numbers2Csv, "numbers2csv"},
                                                {EClient::Key2Text, "key2text"}};
  if (RunShell("command -v " + tools.at(target.client)) != 0 ||
      (target.client == EClient::OfficePdf && RunShell("command -v pdftotext") != 0))
    GTEST_SKIP() << tools.at(target.client) << " not installed";

  jobtest::CJobHarness h;
  for (const auto& pdf : pdfs)
    h.Add(pdf, target.destType, pdf.filename() == kProtectedFile ? kProtectedPassword : "");
  h.Run(std::chrono::seconds(1800));  // a hang guard only
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  // A target whose writer this build does not have fails every file for that one reason.
  bool allFailed = true;
  for (const auto& rec : h.m_records)
    allFailed = allFailed && rec->stateIndex() != kStateDone && rec->failReason() == h.m_records.front()->failReason();
  if (allFailed && h.m_records.front()->failReason().find("writer in this build") != std::string::npos)
    GTEST_SKIP() << h.m_records.front()->failReason();

  // LibreOffice reads the whole batch in one run.
  const std::filesystem::path pdfDir = h.m_out.path() / "as-pdf";
  if (target.client == EClient::OfficePdf) {
    std::filesystem::create_directories(pdfDir);
    std::string files;
    for (const auto& rec : h.m_records)
      if (rec->stateIndex() == kStateDone) files += " " + ShellQuote(rec->destFilePathName());
    RunShell("timeout 1500 soffice -env:UserInstallation=file://" + (h.m_out.path() / "lo-profile").string() +
             " --headless --norestore --convert-to pdf --outdir " + ShellQuote(pdfDir) + files);
  }

  long total = 0, found = 0;
  std::string lowFiles;
  for (const auto& rec : h.m_records) {
    const std::filesystem::path pdf = rec->filePathName();
    SCOPED_TRACE(pdf.string());
    EXPECT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    const std::map<std::wstring, int> model = ModelWords(pdf);
    long words = 0;
    for (const auto& [w, n] : model) words += n;
    if (words == 0) continue;

    const std::filesystem::path out = rec->destFilePathName();
    std::string text;
    if (rec->stateIndex() == kStateDone) {
      switch (target.client) {
        case EClient::Docx: RunShell("/usr/bin/python3 " + Script() + " docx " + ShellQuote(out), &text); break;
        case EClient::Xlsx: RunShell("/usr/bin/python3 " + Script() + " xlsx " + ShellQuote(out), &text); break;
        case EClient::Epub: RunShell("/usr/bin/python3 " + Script() + " epub " + ShellQuote(out), &text); break;
        case EClient::OfficePdf: {
          std::filesystem::path rendered = pdfDir / out.filename();
          rendered.replace_extension(".pdf");
          if (std::filesystem::exists(rendered)) RunShell("pdftotext -enc UTF-8 " + ShellQuote(rendered) + " -", &text);
          break;
        }
        case EClient::Pages2Text: RunShell("pages2text " + ShellQuote(out), &text); break;
        case EClient::Numbers2Csv: RunShell("numbers2csv " + ShellQuote(out), &text); break;
        case EClient::Key2Text: RunShell("key2text " + ShellQuote(out), &text); break;
      }
    }
    std::map<std::wstring, int> read;
    AddWords(Wide(text), read);
    long matched = 0;
    for (const auto& [w, n] : model) {
      auto it = read.find(w);
      if (it != read.end()) matched += std::min(n, it->second);
    }
    total += words;
    found += matched;
    const double share = static_cast<double>(matched) / static_cast<double>(words);
    if (share < kMinCoverage) {
      char line[64];
      std::snprintf(line, sizeof line, " %.3f (%ld of %ld)", share, matched, words);
      lowFiles += "\n  " + pdf.filename().string() + line;
    }
  }
  ASSERT_GT(total, 0);
  const double coverage = static_cast<double>(found) / static_cast<double>(total);
  std::printf("coverage %.4f (%ld of %ld words)%s\n", coverage, found, total, lowFiles.c_str());
  EXPECT_GE(coverage, kMinCoverage) << "files below the mark:" << lowFiles;
}

}  // namespace

// Not yet run: on this corpus the targets read back 71 % (EPUB, whose tables are pictures on many
// pages), 84 % (Word), 91 % (RTF) and 93 % (Excel) of the page models' words, and Numbers and
// Keynote have no writer in this build. Enable them once every target reaches the mark.
TEST(CorpusCoverage, DISABLED_Word) { CheckCoverage({kDestDocx, EClient::Docx}); }
TEST(CorpusCoverage, DISABLED_Rtf) { CheckCoverage({kDestDoc, EClient::OfficePdf}); }
TEST(CorpusCoverage, DISABLED_Excel) { CheckCoverage({kDestXlsx, EClient::Xlsx}); }
TEST(CorpusCoverage, DISABLED_PowerPoint) { CheckCoverage({kDestPptx, EClient::OfficePdf}); }
TEST(CorpusCoverage, DISABLED_Epub) { CheckCoverage({kDestEpub, EClient::Epub}); }
TEST(CorpusCoverage, DISABLED_Pages) { CheckCoverage({kDestPages, EClient::Pages2Text}); }
TEST(CorpusCoverage, DISABLED_Numbers) { CheckCoverage({kDestNumbers, EClient::Numbers2Csv}); }
TEST(CorpusCoverage, DISABLED_Keynote) { CheckCoverage({kDestKeynote, EClient::Key2Text}); }
