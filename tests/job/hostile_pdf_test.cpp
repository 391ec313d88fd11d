// Crafted PDFs (tests/support/HostilePdfs.h) through the conversion job for every output kind:
// each file ends, within a bound generous for a sanitizer build, with a real output or a failure
// that says why, and the process survives. Objects MuPDF cannot read (an image it refuses to load,
// a shading it cannot load, drawn before the text or in an annotation's appearance) are left out of
// the page and the rest of the page is kept: every word pdftotext reads is in the Word file as
// python-docx reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "job/ImageCheck.h"
#include "job/JobHarness.h"
#include "reader/MuLimits.h"
#include "support/HostilePdfs.h"

namespace fs = std::filesystem;
using brisktest::EHostile;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kAllTargets[] = {kDestDocx, kDestPptx, kDestXlsx, kDestEpub,   kDestImages,
                               kDestDoc,  kDestPages, kDestNumbers, kDestKeynote};

// What a user reads in the Word file: its paragraphs, tables and text boxes as python-docx gives them.
std::string WordText(const fs::path& docx) { return jobtest::OutputText("docx", docx); }

// The words of a text: its runs of letters and digits, sorted.
std::vector<std::string> SortedWords(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  std::sort(words.begin(), words.end());
  return words;
}

// What pdftotext reads in the PDF.
std::string PdfText(const fs::path& pdf) {
  return jobtest::RunCommand("pdftotext -q " + jobtest::Quote(pdf.string()) + " - 2>/dev/null");
}

// The cases whose page holds an object MuPDF cannot read or refuses to decode beside its text.
// A page that runs past its run budget (a form drawing a form ten times, nine levels deep: 10^8
// fills) is read in part only: it fails with the reason in every target, never written in part.
bool CutByItsBudget(EHostile kind) { return kind == EHostile::FormFanOut; }

bool LeavesOutWhatCannotBeRead(EHostile kind) {
  switch (kind) {
    case EHostile::BrokenJpx:
    case EHostile::Jbig2OwnGlobals:
    case EHostile::JpxManyComponents:
    case EHostile::JpxInPattern:
    case EHostile::Type3DrawsItself:
    case EHostile::JpxAfterLongBox:
    case EHostile::JpxInAnnotation:
    case EHostile::JpxInWidgetStates:
    case EHostile::BrokenJpxInAnnotation:
    case EHostile::BadShading:
    case EHostile::BadShadingPattern:
    case EHostile::TwoFailures:
      return true;
    default:
      return false;
  }
}

class HostileJob : public ::testing::TestWithParam<brisktest::HostileCase> {};

}  // namespace

TEST_P(HostileJob, EveryTargetEndsWithAnOutputOrAReason) {
  const brisktest::HostileCase c = GetParam();
  brisktest::TempDir in;
  const fs::path pdf = in / (std::string(c.name) + ".pdf");
  ASSERT_TRUE(brisktest::WriteHostilePdf(c.kind, pdf));

  jobtest::CJobHarness h;
  for (int target : kAllTargets) h.Add(pdf, target);
  // The page count is the page tree's, never the claimed one.
  EXPECT_EQ(h.m_records[0]->pageCount(), 1);

  const auto begin = Clock::now();
  h.Run(std::chrono::seconds(900));
  const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  ASSERT_TRUE(h.m_delegate.m_bEnded) << c.name << " did not end";
  EXPECT_LT(seconds, 900) << c.name;
  std::printf("%s: %.1f s for %zu targets\n", c.name, seconds, std::size(kAllTargets));

  if (CutByItsBudget(c.kind)) {
    for (const auto& rec : h.m_records) {
      EXPECT_EQ(rec->stateIndex(), kStateFailed) << c.name << " target " << rec->destType();
      const std::string& why = rec->failReason();
      EXPECT_TRUE(why.find(nsMuLimits::StopReason(nsMuLimits::EStop::OutOfTime)) != std::string::npos ||
                  why.find(nsMuLimits::StopReason(nsMuLimits::EStop::TooLarge)) != std::string::npos)
          << c.name << " target " << rec->destType() << ": " << why;
      EXPECT_FALSE(fs::exists(rec->destFilePathName())) << c.name << " target " << rec->destType();
    }
    return;
  }
  for (const auto& rec : h.m_records) {
    const int state = rec->stateIndex();
    EXPECT_TRUE(state == kStateDone || state == kStateFailed) << c.name << " target " << rec->destType();
    if (state == kStateDone)
      EXPECT_TRUE(fs::exists(rec->destFilePathName())) << c.name << " target " << rec->destType();
    else
      EXPECT_FALSE(rec->failReason().empty()) << c.name << " target " << rec->destType();
    // Every kind that has a writer gives a real output: the page keeps what could be read.
    if (rec->destType() != kDestNumbers && rec->destType() != kDestKeynote) {
      EXPECT_EQ(state, kStateDone) << c.name << " target " << rec->destType() << ": " << rec->failReason();
    }
  }

  // Word keeps the page's text in every case: what could not be read is left out, not the page.
  const PDFFileInfo& word = *h.m_records[0];
  ASSERT_EQ(word.stateIndex(), kStateDone) << c.name << ": " << word.failReason();
  const std::string text = WordText(word.destFilePathName());
  EXPECT_NE(text.find("Survivor"), std::string::npos) << c.name << ": " << text;
  // Where an object that cannot be read is left out, every word that pdftotext reads in the PDF is
  // in the Word file.
  if (!LeavesOutWhatCannotBeRead(c.kind)) return;
  const std::vector<std::string> expected = SortedWords(PdfText(pdf)), got = SortedWords(text);
  std::vector<std::string> missing;
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
  EXPECT_TRUE(missing.empty()) << c.name << ": " << missing.size() << " of pdftotext's " << expected.size()
                               << " words missing, first " << missing.front() << "; Word: " << text;
}

INSTANTIATE_TEST_SUITE_P(Crafted, HostileJob, ::testing::ValuesIn(brisktest::HostileCases()),
                         [](const ::testing::TestParamInfo<brisktest::HostileCase>& info) {
                           return std::string(info.param.name);
                         });

// Every target that reads text, for the tables of huge pages and fonts without widths.
constexpr int kTextTargets[] = {kDestDocx, kDestPptx,  kDestXlsx,    kDestEpub,
                                kDestDoc,  kDestPages, kDestNumbers, kDestKeynote};

// Converts the PDF to every one of the targets: each is done, and the Word document (the first
// target) holds pdftotext's words, which are the words given.
template <size_t N>
void ExpectDoneWithWords(const fs::path& pdf, const int (&targets)[N], const std::string& expected) {
  jobtest::CJobHarness h;
  for (int target : targets) h.Add(pdf, target);
  h.Run(std::chrono::seconds(600));
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  for (const auto& rec : h.m_records)
    EXPECT_EQ(rec->stateIndex(), kStateDone) << rec->destType() << ": " << rec->failReason();
  if (h.m_records[0]->stateIndex() != kStateDone) return;
  const std::vector<std::string> words = SortedWords(WordText(h.m_records[0]->destFilePathName()));
  EXPECT_EQ(words, SortedWords(PdfText(pdf)));
  EXPECT_EQ(words, SortedWords(expected));
}

// Pages far beyond the largest page size through every target that reads text: each file is done
// with a Word document holding pdftotext's words, or, where the page cannot be kept whole, fails with
// the reason in every target, never as an empty or partial document.
TEST(HostileJobText, HugePagesKeepTheirTextOrFailAsTooLarge) {
  for (const brisktest::HugePageCase& c : brisktest::HugePageCases()) {
    SCOPED_TRACE(c.name);
    brisktest::TempDir in;
    const fs::path pdf = in / (std::string(c.name) + ".pdf");
    ASSERT_TRUE(brisktest::WriteHugePagePdf(c, pdf));
    jobtest::CJobHarness h;
    for (int target : kTextTargets) h.Add(pdf, target);
    h.Run(std::chrono::seconds(600));
    ASSERT_TRUE(h.m_delegate.m_bEnded);
    for (const auto& rec : h.m_records) {
      if (c.lines.empty()) {
        EXPECT_EQ(rec->stateIndex(), kStateFailed) << rec->destType();
        EXPECT_EQ(rec->failReason(), "page 1 could not be read: the page is too large") << rec->destType();
        EXPECT_FALSE(fs::exists(rec->destFilePathName())) << rec->destType();
      } else {
        EXPECT_EQ(rec->stateIndex(), kStateDone) << rec->destType() << ": " << rec->failReason();
      }
    }
    if (!c.lines.empty() && h.m_records[0]->stateIndex() == kStateDone) {
      EXPECT_EQ(SortedWords(WordText(h.m_records[0]->destFilePathName())), SortedWords(PdfText(pdf)));
    }
  }
}

// A font whose /Widths is no array: every target is done and the Word document holds pdftotext's
// words ("Annual Health Survey title line", not "AnualethSrvyi H").
TEST(HostileJobText, FontsWithoutWidthsKeepEveryLetter) {
  for (const brisktest::FontWidthsCase& c : brisktest::FontWidthsCases()) {
    SCOPED_TRACE(c.name);
    brisktest::TempDir in;
    const fs::path pdf = in / (std::string(c.name) + ".pdf");
    ASSERT_TRUE(brisktest::WriteFontWidthsPdf(c, pdf));
    ExpectDoneWithWords(pdf, kTextTargets, "Plain line in Helvetica Annual Health Survey title line Closing line");
  }
}

// A glyph whose /ActualText runs to a million characters (a real replacement text is a letter, a word
// or a line): the glyph keeps its own text, and the page its other text, in every target.
TEST(HostileJobText, OverlongActualTextLeavesTheGlyphsOwnText) {
  brisktest::TempDir in;
  const fs::path pdf = in / "long_actual_text.pdf";
  ASSERT_TRUE(brisktest::WriteLongActualTextPdf(1000000, pdf));
  jobtest::CJobHarness h;
  for (int target : kTextTargets) h.Add(pdf, target);
  h.Run(std::chrono::seconds(600));
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  for (const auto& rec : h.m_records)
    EXPECT_EQ(rec->stateIndex(), kStateDone) << rec->destType() << ": " << rec->failReason();
  if (h.m_records[0]->stateIndex() != kStateDone) return;
  // pdftotext writes the million characters: the page's own words are the reference.
  EXPECT_EQ(SortedWords(WordText(h.m_records[0]->destFilePathName())), SortedWords("Survivor Q"));
}

// A JPEG 2000 image with more colour components than a colour space holds (MuPDF gives up on it
// only after decoding all of it, which took the page's whole time in a sanitizer build): it is left
// out before anything decodes it, on the page, in a form and in a pattern, and every target is done
// with the text drawn after it ("Hello after the damage") in the Word document, as pdftotext reads it.
TEST(HostileJobText, JpegImagesWithMoreColoursThanAColourSpaceAreLeftOut) {
  using brisktest::EJpxPlace;
  const struct {
    EJpxPlace place;
    const char* name;
  } places[] = {{EJpxPlace::Page, "page"}, {EJpxPlace::Form, "form"}, {EJpxPlace::Pattern, "pattern"}};
  for (int components : {33, 120, 255}) {
    for (const auto& place : places) {
      SCOPED_TRACE(std::to_string(components) + " components, " + place.name);
      brisktest::TempDir in;
      const fs::path pdf = in / "jpx.pdf";
      ASSERT_TRUE(brisktest::WriteJpxColoursPdf(components, place.place, pdf));
      ExpectDoneWithWords(pdf, kAllTargets, "Before damage Hello after the damage");
    }
  }
}

// A font drawn by a stand-in program (TrueType Arial, not embedded) whose /Widths gives codes of the
// line no width, or none that makes sense: the array shorter than its range, a LastChar
// beyond 255, a FirstChar below 0 or far beyond 255 (MuPDF then ignores the whole array), entries
// negative, huge or no numbers. Those codes take the font program's widths, so the glyphs stand one after
// another and every target that reads text is done with the line whole ("Annual Health Survey
// title line", not "AnualethSrvyi H"), in the Word document, the workbook and the e-book. The
// control (the stand-in's own widths) reads pdftotext's words; in the others pdftotext, like
// MuPDF's own extraction of the file as it stands, drops a letter where two glyphs pile up.
TEST(HostileJobText, WidthsThatGiveCodesNoWidthTakeTheFontProgramsOwn) {
  auto repeat = [](const std::string& w, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += w + " ";
    return out;
  };
  const std::string helvetica =
      "278 278 355 556 556 889 667 191 333 333 389 584 278 333 278 278 556 556 556 556 556 556 556 556 556 556 278 "
      "278 584 584 584 556 1015 667 667 722 722 667 611 778 722 278 500 667 556 833 722 778 667 778 722 667 611 722 "
      "667 944 667 667 611 278 278 278 469 556 333 556 556 500 556 556 278 556 556 222 222 500 222 833 556 556 556 "
      "556 333 500 278 556 500 722 500 500 500 334 260 334 584";
  auto font = [](const std::string& first, const std::string& last, const std::string& widths) {
    return "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar " + first + " /LastChar " + last +
           " /Widths [" + widths + "] /Encoding /WinAnsiEncoding >>";
  };
  const brisktest::FontWidthsCase cases[] = {
      {"Control", font("32", "126", helvetica)},
      {"ShortArray", font("32", "126", "500 500 500")},
      {"LastCharHuge", font("32", "2000000000", repeat("500", 95))},
      {"FirstCharNegative", font("-1000", "126", repeat("500", 95))},
      {"FirstCharHuge", font("2000000000", "2000000094", repeat("500", 95))},
      {"NegativeWidths", font("32", "126", repeat("-500", 95))},
      {"HugeWidths", font("32", "126", repeat("1000000000", 95))},
      {"NamesForWidths", font("32", "126", repeat("/W", 95))},
  };
  brisktest::TempDir in;
  jobtest::CJobHarness h;
  for (const auto& c : cases) {
    ASSERT_TRUE(brisktest::WriteFontWidthsPdf(c, in / (std::string(c.name) + ".pdf")));
    for (int target : kTextTargets) h.Add(in / (std::string(c.name) + ".pdf"), target);
  }
  h.Run(std::chrono::seconds(600));
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  const std::string line = "Annual Health Survey title line";
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    for (size_t t = 0; t < std::size(kTextTargets); ++t) {
      const auto& rec = h.m_records[i * std::size(kTextTargets) + t];
      ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->destType() << ": " << rec->failReason();
      const char* kind = rec->destType() == kDestDocx   ? "docx"
                         : rec->destType() == kDestXlsx ? "xlsx"
                         : rec->destType() == kDestEpub ? "epub"
                                                        : nullptr;
      if (!kind) continue;
      const std::string text = jobtest::OutputText(kind, rec->destFilePathName());
      // The line's letters in order, its words apart (a space glyph the array makes wider than the
      // font's may read as two blanks).
      std::string spaced;
      for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)) || (!spaced.empty() && spaced.back() != ' '))
          spaced += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
      EXPECT_NE(spaced.find(line), std::string::npos) << kind << ": " << text;
      if (rec->destType() == kDestDocx) {
        EXPECT_EQ(SortedWords(text), SortedWords("Plain line in Helvetica " + line + " Closing line"));
        if (i == 0) {
          EXPECT_EQ(SortedWords(text), SortedWords(PdfText(in / "Control.pdf")));
        }
      }
    }
  }
}

// JPEG 2000 images whose data is a JP2 box chain the decoder reads whatever its first box (no
// signature box, the signature or every box with an extended length, a small codestream box inside
// the header box before the large one): the budget finds the 16,384-component codestream and the
// image is left out before anything decodes it, on the page, as a soft mask and in a stamp, so the
// Word document holds the text drawn after it as pdftotext reads it (every target is done for the
// first case). The controls: a whole small JP2 file is drawn (the Word document holds its
// picture), a whole large one refused. (An inline image MuPDF never decodes as JPEG 2000: it reads
// its data as raw samples; hostile_bench --jp2-boxes measures it.)
TEST(HostileJobText, JpegImagesInAnyBoxChainAreMeasuredBeforeDecoding) {
  using brisktest::EJp2Place;
  struct Case {
    brisktest::Jp2BoxesCase boxes;
    EJp2Place place;
    std::string name;
  };
  std::vector<Case> cases;
  for (const brisktest::Jp2BoxesCase& c : brisktest::Jp2BoxesCases())
    cases.push_back({c, EJp2Place::Page, std::string(c.name) + "_page"});
  const brisktest::Jp2BoxesCase noSignature = brisktest::Jp2BoxesCases().front();
  const brisktest::Jp2BoxesCase honestSmall = brisktest::Jp2BoxesCases()[5];
  ASSERT_EQ(honestSmall.kind, brisktest::EJp2Boxes::HonestSmall);
  for (const auto& [place, name] : {std::pair{EJp2Place::SoftMask, "_softmask"}, std::pair{EJp2Place::Stamp, "_stamp"}}) {
    cases.push_back({noSignature, place, noSignature.name + std::string(name)});
    cases.push_back({honestSmall, place, honestSmall.name + std::string(name)});
  }
  brisktest::TempDir in;
  jobtest::CJobHarness h;
  for (const Case& c : cases) {
    ASSERT_TRUE(brisktest::WriteJp2BoxesPdf(c.boxes.kind, c.place, in / (c.name + ".pdf")));
    h.Add(in / (c.name + ".pdf"), kDestDocx);
  }
  for (int target : kAllTargets)
    if (target != kDestDocx) h.Add(in / (cases[0].name + ".pdf"), target);
  h.Run(std::chrono::seconds(600));
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  for (const auto& rec : h.m_records)
    EXPECT_EQ(rec->stateIndex(), kStateDone) << rec->filePathName() << " to " << rec->destType() << ": "
                                             << rec->failReason();
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    if (h.m_records[i]->stateIndex() != kStateDone) continue;
    const fs::path docx = h.m_records[i]->destFilePathName();
    const std::vector<std::string> words = SortedWords(WordText(docx));
    EXPECT_EQ(words, SortedWords(PdfText(in / (c.name + ".pdf"))));
    EXPECT_EQ(words, SortedWords("Before damage Hello after the damage"));
    // A picture the page draws is in the Word document; one left out is not (with a refused soft
    // mask, the image it belongs to is left out too).
    const std::string media =
        jobtest::RunCommand("unzip -l " + jobtest::Quote(docx.string()) + " | grep -cE 'word/media/.+[.][a-z]+$'");
    EXPECT_EQ(std::atoi(media.c_str()) > 0, !c.boxes.refused) << media;
  }
}

// A font drawn by a stand-in program (TrueType Arial, not embedded) whose /Widths differ from the
// stand-in's own advances, narrower and wider, uniform and proportional, at 8 to 14 points: the
// words are told apart by the widths the PDF gives, as MuPDF places the glyphs, so the Word document
// holds pdftotext's words (not "Heal t h Sur vey" where a glyph is narrower than its width).
TEST(HostileJobText, StandInFontsKeepTheWordsTheirWidthsMake) {
  auto uniform = [](int w) {
    std::string out;
    for (int i = 0; i < 95; ++i) out += std::to_string(w) + " ";
    return out;
  };
  // Times-Roman's widths for codes 32 to 126: proportional, and narrower or wider than the
  // stand-in's glyph by glyph.
  const std::string times =
      "250 333 408 500 500 833 778 180 333 333 500 564 250 333 250 278 500 500 500 500 500 500 500 500 500 500 278 "
      "278 564 564 564 444 921 722 667 667 722 611 556 722 722 333 389 722 611 889 722 722 556 722 667 556 611 722 "
      "722 944 722 722 611 333 278 333 469 500 333 444 500 444 500 444 333 500 500 278 278 500 278 778 500 500 500 "
      "500 333 389 278 500 500 722 500 500 444 333 200 333 541";
  // The stand-in's own widths (Helvetica's) a third wider: proportional, every glyph narrower than
  // its width by its own share.
  const int helvetica[95] = {278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278, 556, 556,
                             556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556, 1015, 667, 667, 722,
                             722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778, 667, 778, 722, 667, 611, 722,
                             667, 944, 667, 667, 611, 278, 278, 278, 469, 556, 333, 556, 556, 500, 556, 556, 278, 556,
                             556, 222, 222, 500, 222, 833, 556, 556, 556, 556, 333, 500, 278, 556, 500, 722, 500, 500,
                             500, 334, 260, 334, 584};
  std::string wider;
  for (int w : helvetica) wider += std::to_string(w * 4 / 3) + " ";
  const struct {
    const char* name;
    std::string widths;
  } cases[] = {{"400", uniform(400)}, {"500", uniform(500)}, {"700", uniform(700)}, {"Times", times},
               {"HelveticaWider", wider}};
  brisktest::TempDir in;
  jobtest::CJobHarness h;
  std::vector<std::string> names;
  for (const auto& c : cases) {
    for (int size : {8, 11, 14}) {
      const std::string name = std::string(c.name) + "_" + std::to_string(size);
      ASSERT_TRUE(brisktest::WriteStandInWidthsPdf(c.widths, size, in / (name + ".pdf")));
      h.Add(in / (name + ".pdf"), kDestDocx);
      names.push_back(name);
    }
  }
  h.Run(std::chrono::seconds(600));
  ASSERT_TRUE(h.m_delegate.m_bEnded);
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const auto& rec = h.m_records[i];
    ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
    const std::vector<std::string> words = SortedWords(WordText(rec->destFilePathName()));
    EXPECT_EQ(words, SortedWords(PdfText(in / (names[i] + ".pdf"))));
    EXPECT_EQ(words, SortedWords("Plain line in Helvetica Annual Health Survey title line Closing line"));
  }
}

namespace {

class InterpreterBoundJob : public ::testing::TestWithParam<brisktest::InterpreterCase> {};

// The reason a case's page fails with; empty when its text is read.
std::string PageFailureReason(brisktest::EPageFailure failure) {
  switch (failure) {
    case brisktest::EPageFailure::Nesting:
      return nsMuLimits::StopReason(nsMuLimits::EStop::TooDeep);
    case brisktest::EPageFailure::Errors:
      return nsMuLimits::StopReason(nsMuLimits::EStop::TooManyErrors);
    case brisktest::EPageFailure::Memory:
      return CMuInterface::kPageNoMemory;
    case brisktest::EPageFailure::None:
      break;
  }
  return {};
}

}  // namespace

// A page whose content nests deeper than MuPDF's interpreter can run it (a tiling pattern that
// paints with itself, beside a form and a Type 3 glyph that draw themselves: MuPDF went on raising
// errors for minutes), raises errors beyond any real page, or on which memory runs out part way
// (the text after the inline image was lost and the file reported done) fails in every target,
// Excel by both methods, with the reason and the page, and the file ends; the same cycles without
// the pattern, which MuPDF stops itself, keep the page's text.
TEST_P(InterpreterBoundJob, EveryTargetFailsThePageWithTheReasonOrKeepsItsText) {
  const brisktest::InterpreterCase c = GetParam();
  brisktest::TempDir in;
  const fs::path pdf = in / (std::string(c.name) + ".pdf");
  ASSERT_TRUE(brisktest::WriteHostilePdf(c.kind, pdf));
  jobtest::CJobHarness h;
  for (int target : kAllTargets) h.AddTarget(pdf, target, target == kDestXlsx ? 1 : 0);
  h.AddTarget(pdf, kDestXlsx, 2);
  h.Run(std::chrono::seconds(600));
  ASSERT_TRUE(h.m_delegate.m_bEnded) << c.name << " did not end";

  const std::string reason = PageFailureReason(c.failure);
  for (const auto& rec : h.m_records) {
    SCOPED_TRACE(std::to_string(rec->destType()) + " method " + std::to_string(rec->excelOption().m_detectMethod));
    if (reason.empty()) {
      EXPECT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
      continue;
    }
    EXPECT_EQ(rec->stateIndex(), kStateFailed);
    EXPECT_EQ(rec->failReason(), "page 1 could not be read: " + reason);
    EXPECT_FALSE(fs::exists(rec->destFilePathName()));
  }
  if (!reason.empty()) {
    EXPECT_TRUE(h.OutputNames().empty());  // nothing half-written is left behind
    return;
  }
  const std::string text = WordText(h.m_records[0]->destFilePathName());
  EXPECT_NE(text.find("Survivor"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Crafted, InterpreterBoundJob, ::testing::ValuesIn(brisktest::InterpreterCases()),
                         [](const ::testing::TestParamInfo<brisktest::InterpreterCase>& info) {
                           return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Unreadable, HostileJob,
                         ::testing::Values(brisktest::HostileCase{EHostile::Jbig2OwnGlobals, "Jbig2OwnGlobals"}),
                         [](const ::testing::TestParamInfo<brisktest::HostileCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(HostileJobCancel, StopEndsTheFormFanOutPageUnderWay) {
  brisktest::TempDir in;
  const fs::path pdf = in / "fanout.pdf";
  ASSERT_TRUE(brisktest::WriteHostilePdf(EHostile::FormFanOut, pdf));
  jobtest::CJobHarness h;
  for (int i = 0; i < 4; ++i) h.Add(pdf, kDestDocx);
  std::atomic<bool> capturing{false};
  h.m_job->setCheckpointHook([&](const PDFFileInfo&, int, EJobCheckpoint point) {
    if (point == EJobCheckpoint::BeforeCapture) capturing = true;
  });
  h.m_job->start();
  while (!capturing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // well inside the page's run
  // A stop that waited for the page's run to end would leave the first file done.
  h.m_job->stop();
  h.m_queue.RunPending();
  EXPECT_FALSE(h.m_job->isStarted());
  EXPECT_EQ(h.m_records[0]->stateIndex(), kStateFailed);
  EXPECT_EQ(h.m_records[0]->failReason(), "cancelled");
  EXPECT_EQ(h.m_records[3]->stateIndex(), kStateWaiting);  // the files after it keep their states
}

TEST(HostileRecord, ACountBeyondAnyDocumentIsCappedAndTheListsFollow) {
  PDFFileInfo rec;
  rec.setPageCount(2147483647);
  EXPECT_LE(rec.pageCount(), 1'000'000);
  EXPECT_GT(rec.pageCount(), 0);
  rec.setPageImageRotation(rec.pageCount(), 90);
  EXPECT_EQ(rec.pageImageRotation(rec.pageCount()), 90);
  std::vector<int> pages;
  rec.getConvertPagesIndex(pages);
  EXPECT_EQ(static_cast<int>(pages.size()), rec.pageCount());
}
