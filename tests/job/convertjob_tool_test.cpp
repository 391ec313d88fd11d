// The convertjob tool: its output lines, its exit status and its refusals.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <fstream>

#include <vector>

#include "job/ImageCheck.h"
#include "support/PdfFixture.h"
#include "support/TestDirs.h"

namespace {

// Holds what one run printed on standard output and its exit status. The status stays -1 when the
// shell cannot be started or does not exit normally, so it never matches an expected 0, 1 or 2.
struct ToolRun {
  std::string out;
  int status = -1;
};

// The shell parses args as given, so callers put paths in single quotes. Standard error is dropped
// and cannot disturb the exact comparison of the output.
ToolRun RunTool(const std::string& args) {
  ToolRun r;
  const std::string command = std::string("'") + BRISK_CONVERTJOB + "' " + args + " 2>/dev/null";
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Reading to the end first keeps the tool from blocking on a full pipe; pclose then waits for
    // it and gives its wait status.
    const int s = pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  }
  return r;
}

}  // namespace

TEST(ConvertJobTool, PrintsProgressAndStatesAndReportsFailures) {
  brisktest::TempDir dir;
  brisktest::PdfFixture pdf;
  for (int i = 1; i <= 5; ++i) pdf.page("BT /F1 12 Tf 72 720 Td (Tool page) Tj ET", 200, 100);
  ASSERT_TRUE(pdf.save(dir / "t.pdf"));
  brisktest::PdfFixture locked;
  locked.page("BT /F1 12 Tf 72 720 Td (Locked) Tj ET").encrypt("pw", "owner");
  ASSERT_TRUE(locked.save(dir / "l.pdf"));
  const std::string out = (dir / "out").string();

  ToolRun ok = RunTool("--to jpg --dpi 36 --quality 50 --pages 5,1-2 --out '" + out + "' '" + (dir / "t.pdf").string() + "'");
  EXPECT_EQ(ok.status, 0);
  // Three selected pages make six steps of 15 from 5 to 95.
  EXPECT_EQ(ok.out,
            "progress 1 0\nprogress 1 5\nprogress 1 20\nprogress 1 35\nprogress 1 50\nprogress 1 65\nprogress 1 80\n"
            "progress 1 95\nprogress 1 100\nstate 1 6 " + out + "/t\nprogress 0 101\n");
  if (jobtest::HaveIdentify()) {
    // 200 x 100 points at 36 dpi give 200 * 36 / 72 = 100 by 50 pixels.
    EXPECT_EQ(jobtest::Identify(out + "/t/1.jpg", "%w %h %m"), "100 50 JPEG");
  }

  ToolRun mixed = RunTool("--to docx --out '" + out + "' '" + (dir / "l.pdf").string() + "' '" +
                          (dir / "t.pdf").string() + "'");
  // One skipped file is enough for status 1, though the second converts. The skipped one has no
  // output path, so its state line ends in a blank.
  EXPECT_EQ(mixed.status, 1);
  EXPECT_NE(mixed.out.find("progress 1 1\nstate 1 3 \n"), std::string::npos) << mixed.out;
  EXPECT_NE(mixed.out.find("state 2 6 " + out + "/t.docx\n"), std::string::npos) << mixed.out;

  ToolRun unlocked = RunTool("--to tif --password pw --out '" + out + "' '" + (dir / "l.pdf").string() + "'");
  EXPECT_EQ(unlocked.status, 0);
  EXPECT_NE(unlocked.out.find("state 1 6 " + out + "/l\n"), std::string::npos) << unlocked.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "out" / "l" / "1.tiff"));

  { std::ofstream(dir / "junk.pdf") << "not a pdf at all"; }
  ToolRun failed = RunTool("--to numbers --out '" + out + "' '" + (dir / "junk.pdf").string() + "'");
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.out.find("state 1 7 \n"), std::string::npos) << failed.out;

  // Status 2 marks refused arguments, apart from 1 for files not converted. The last case asks for
  // page 9 of five.
  const std::vector<std::string> usageErrors = {
      "--to docx", "--to bogus --out x a.pdf", "--to png --dpi 0 --out x a.pdf", "--to docx --out '" + out + "'",
      "--to docx --pages 9 --out '" + out + "' '" + (dir / "t.pdf").string() + "'"};
  for (const std::string& bad : usageErrors)
    EXPECT_EQ(RunTool(bad).status, 2) << bad;
}
