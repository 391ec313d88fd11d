// The right-to-left pages of ../shared/rtl and its min/ folder (about thirty producers, each page beside its
// typed text) through convertjob to Word and EPUB, each output scored against the typed text as the
// comparison tool scores typed pages (tests/job/rtl_pages.py): a page that reads fewer of its right-to-left
// words exactly than its floor (tests/job/rtl_pages_floors.json) has lost words, and a page of min/ that reads
// fewer of its expected lines whole than its lines floor has lost a line. Raise a page's floor when a
// change reads it better (rtl_pages.py --write writes the floors of a build). Skipped when the folder is
// absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "job/JobHarness.h"
#include "support/TestDirs.h"

using jobtest::Quote;
using jobtest::RunCommand;

TEST(RtlPages, EveryPageReadsItsRightToLeftWordsToItsFloor) {
  const std::filesystem::path rtl = brisktest::SharedDir("rtl");
  if (rtl.empty()) GTEST_SKIP() << "../shared/rtl is absent";
  brisktest::TempDir work;
  const std::string source = BRISK_SOURCE_DIR;
  const std::string report = RunCommand("/usr/bin/python3 " + Quote(source + "/tests/job/rtl_pages.py") + " " +
                                        Quote(BRISK_CONVERTJOB) + " " + Quote(rtl.string()) + " " +
                                        Quote(work.path().string()) + " " +
                                        Quote(source + "/tests/job/rtl_pages_floors.json") + " --jobs 6 2>&1");
  std::istringstream in(report);
  size_t scored = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" floor ") != std::string::npos) ++scored;
    if (line.rfind("below: ", 0) == 0)
      ADD_FAILURE() << line.substr(7) << (line.find(" lines ") != std::string::npos ? " expected lines whole" : " right-to-left words exact");
    if (line.rfind("unlisted: ", 0) == 0 || line.rfind("absent: ", 0) == 0) std::printf("%s\n", line.c_str());
  }
  // Each page of the folder with its typed text is scored on both targets.
  size_t pages = 0;
  for (const std::filesystem::path& dir : {rtl, rtl / "min"})
    if (std::filesystem::is_directory(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".pdf" && std::filesystem::exists(std::filesystem::path(e.path()).replace_extension(".json")))
          ++pages;
  EXPECT_GT(pages, 0u);
  EXPECT_EQ(scored, 2 * pages) << report.substr(0, 3000);
}
