// Right-to-left text (Hebrew, Arabic) through the job to the RTF, EPUB, PowerPoint and iWork
// writers, read back with their clients: the text in logical order, right-to-left paragraphs and
// cells marked as such, a left-to-right paragraph quoting a Hebrew phrase left as it is, tables in
// the page's visual column order. The pages are printed by LibreOffice (the shared fixture
// rtl_text.py, a real producer); the test is skipped when the fixture or LibreOffice is absent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/JobHarness.h"

using jobtest::CJobHarness;
using jobtest::Quote;
using jobtest::RunCommand;

namespace {

const std::vector<std::string> kCases = {"arabic_paragraph", "arabic_table", "hebrew_paragraph", "hebrew_table",
                                         "mixed_line"};

std::string Script(const std::string& relative) { return std::string(BRISK_SOURCE_DIR) + "/" + relative; }

// Converts every fixture page to the target; the outputs' folder is the harness's.
void ConvertAll(CJobHarness& h, const brisktest::TempDir& fixtures, int destType) {
  std::vector<PDFFileInfo*> records;
  for (const std::string& name : kCases) records.push_back(h.Add(fixtures.path() / (name + ".pdf"), destType));
  h.Run();
  for (PDFFileInfo* rec : records) ASSERT_EQ(rec->stateIndex(), kStateDone) << rec->failReason();
}

}  // namespace

TEST(RtlTargets, WritersKeepLogicalOrderAndMarkDirection) {
  const std::string fixture = Script("../shared/fixtures/rtl_text.py");
  if (!std::filesystem::exists(fixture) || RunCommand("command -v soffice").empty())
    GTEST_SKIP() << "the right-to-left fixture or LibreOffice is absent";
  brisktest::TempDir fixtures;
  RunCommand("/usr/bin/python3 " + Quote(fixture) + " " + Quote(fixtures.str()) + " 2>&1");
  for (const std::string& name : kCases)
    ASSERT_TRUE(std::filesystem::exists(fixtures.path() / (name + ".pdf"))) << "the fixture made no " << name;

  // Each writer's output, read back by its client (rtl_outputs.py), reads "NAME: exact" for every
  // case: logical text, direction marks, the left-to-right guard, the table's cells.
  const struct {
    int dest;
    const char* kind;
  } targets[] = {{kDestDoc, "rtf"}, {kDestEpub, "epub"}, {kDestPptx, "pptx"}};
  for (const auto& target : targets) {
    SCOPED_TRACE(target.kind);
    CJobHarness h;
    ConvertAll(h, fixtures, target.dest);
    const std::string report = RunCommand("/usr/bin/python3 " + Quote(Script("tests/job/rtl_outputs.py")) + " " +
                                          Quote(fixtures.str()) + " " + target.kind + " " + Quote(h.m_out.str()) +
                                          " 2>&1");
    for (const std::string& name : kCases) {
      // An EPUB's ruled table is a picture; its alternative text is not checked here.
      if (target.dest == kDestEpub && name.find("table") != std::string::npos) continue;
      EXPECT_NE(report.find(name + ": exact"), std::string::npos) << report;
    }
  }

  // Keynote and Numbers set their text boxes' words apart by the gaps on the page: the words of a
  // right-to-left line, which follow each other leftwards, keep their blanks. The packages open in
  // libetonyek's readers, which print the text in logical order.
  const struct {
    int dest;
    const char* reader;
    const char* ext;
  } iwork[] = {{kDestKeynote, "key2text", ".key"}, {kDestNumbers, "numbers2csv", ".numbers"}, {kDestPages, "pages2text", ".pages"}};
  for (const auto& target : iwork) {
    SCOPED_TRACE(target.reader);
    if (RunCommand(std::string("command -v ") + target.reader).empty()) continue;
    CJobHarness h;
    ConvertAll(h, fixtures, target.dest);
    const std::string report = RunCommand("/usr/bin/python3 " + Quote(Script("tests/job/rtl_outputs.py")) + " " +
                                          Quote(fixtures.str()) + " " + target.reader + " " + Quote(h.m_out.str()) +
                                          " 2>&1");
    for (const std::string& name : {std::string("arabic_paragraph"), std::string("hebrew_paragraph"),
                                     std::string("mixed_line")})
      EXPECT_NE(report.find(name + ": exact"), std::string::npos) << report;
  }
}
