// The rotate, encrypt, page-number and watermark workers on generated PDFs and a few corpus files,
// their outputs checked with qpdf, pdfinfo and pdftotext.
#include <gtest/gtest.h>

#include <fstream>

#include "pdftools/EncryptPDFImp.h"
#include "pdftools/PDFPageNumberImp.h"
#include "pdftools/PDFWatermarkImp.h"
#include "pdftools/PdfPageDocument.h"
#include "pdftools/RotatePDFImp.h"
#include "pdftools/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace tooltest;

// Asks pdfinfo about one page only and returns what follows that page's "rot:" label up to the end
// of the line, as text: "90" for a page turned by 90. An empty string means the label was not in
// the output, for example because the file did not open.
std::string PageRot(const fs::path& pdf, int page, const std::string& pw = "") {
  const std::string out = RunShell("pdfinfo -f " + std::to_string(page) + " -l " + std::to_string(page) +
                              (pw.empty() ? "" : " -upw " + Quote(pw)) + " " + Quote(pdf.string()));
  // pdfinfo pads the page number, so the key must carry the same spaces: three before one digit,
  // two before two digits, which makes the number four columns wide for pages 1 to 99.
  const std::string key = "Page " + std::string(page < 10 ? "   " : "  ") + std::to_string(page) + " rot:";
  const size_t at = out.find(key);
  if (at == std::string::npos) return "";
  size_t s = at + key.size();
  while (s < out.size() && out[s] == ' ') ++s;
  // On a last line without a newline, find gives npos; npos - s is still larger than what is left,
  // and substr stops at the end of the string.
  return out.substr(s, out.find('\n', s) - s);
}

// ---- Rotate ----

TEST(RotateTool, TurnsEveryPageAddingToItsOwnRotationAndMarksTheCreator) {
  brisktest::TempDir dir;
  fs::create_directory(dir / "out");
  ASSERT_TRUE(MarkedPdf(dir / "report.pdf", 2, 270));
  ASSERT_TRUE(MarkedPdf(dir / "locked.pdf", 1, 0, "user", "owner"));
  // The items keep the order of the Add calls, so items[0] is report.pdf and items[1] is
  // locked.pdf.
  Job job;
  job.Add(dir / "report.pdf");
  job.Add(dir / "locked.pdf", "user");
  RotatePDFImp rotate;
  rotate.setRotateAngle(180);
  job.RunWith(rotate, (dir / "out").string());
  const fs::path out = dir / "out" / "report-rotated.pdf";
  ASSERT_EQ(job.items[0]->stateIndex(), kStateDone) << job.items[0]->failReason();
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PageRot(out, 1), "90");  // 270 + 180 = 450, that is 90
  EXPECT_EQ(PageRot(out, 2), "90");
  EXPECT_EQ(PdfInfoField(out, "Creator"), "BriskPDF 2.1.0");
  EXPECT_NE(PdfText(out, 2).find("Page 2"), std::string::npos);

  // The locked source opened with its password: the output is not encrypted.
  const fs::path lockedOut = dir / "out" / "locked-rotated.pdf";
  ASSERT_EQ(job.items[1]->stateIndex(), kStateDone) << job.items[1]->failReason();
  // The field is read without a password, which already needs a file that opens without one.
  EXPECT_EQ(PdfInfoField(lockedOut, "Encrypted"), "no");
  EXPECT_EQ(PageRot(lockedOut, 1), "180");

  // A second run: the counter after the whole name.
  RotatePDFImp second;
  // The job runs again into the same folder, where the first run's outputs hold the plain names.
  // The angle is left unset because only the new name is checked here.
  job.RunWith(second, (dir / "out").string());
  EXPECT_TRUE(fs::exists(dir / "out" / "report-rotated.pdf(1).pdf"));
}

// The three bad inputs stand before the good one in the same job, so the last file can only be
// done if the worker goes on after each failure.
TEST(RotateTool, BrokenWrongPasswordAndUnwritableInputsFailTheirFileOnly) {
  brisktest::TempDir dir;
  fs::create_directory(dir / "out");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // job reads them. The text stops inside the first object, with no cross-reference table or
  // trailer.
  std::ofstream(dir / "cut.pdf") << "%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 2 0 R";
  std::ofstream(dir / "empty.pdf");
  ASSERT_TRUE(MarkedPdf(dir / "locked.pdf", 1, 0, "user", "owner"));
  ASSERT_TRUE(MarkedPdf(dir / "good.pdf", 1));
  Job job;
  job.Add(dir / "cut.pdf");
  job.Add(dir / "empty.pdf");
  job.Add(dir / "locked.pdf", "wrong");
  job.Add(dir / "good.pdf");
  RotatePDFImp rotate;
  job.RunWith(rotate, (dir / "out").string());
  EXPECT_EQ(job.items[0]->stateIndex(), kStateFailed);
  EXPECT_EQ(job.items[1]->stateIndex(), kStateFailed);
  EXPECT_EQ(job.items[2]->stateIndex(), kStateFailed);
  EXPECT_EQ(job.items[3]->stateIndex(), kStateDone);
  // Nothing but the good file's output, and no temporary files, in the output folder.
  std::vector<std::string> names;
  // Directory order is unspecified, but the list needs no sorting: it must equal a list of one
  // name, so an extra file of any kind breaks the comparison.
  for (const auto& e : fs::directory_iterator(dir / "out")) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"good-rotated.pdf"});
}

// Calls RotateFile directly with a destination that already exists. This stands for a file that
// appears after the job has picked a free name and before the output is put in place.
TEST(RotateTool, AnOutputNameTakenMeanwhileIsNeverReplaced) {
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "a.pdf", 1));
  std::ofstream(dir / "taken.pdf") << "mine";
  std::string reason;
  EXPECT_FALSE(RotatePDFImp::RotateFile((dir / "a.pdf").string(), (dir / "taken.pdf").string(), "", 90, reason));
  EXPECT_EQ(brisktest::ReadFileBytes(dir / "taken.pdf"), "mine");
  EXPECT_FALSE(reason.empty());
}

TEST(RotateTool, CorpusFilesKeepTheirPageCount) {
  const fs::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  std::vector<fs::path> pdfs;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.path().extension() == ".pdf" && fs::file_size(e.path()) < 3'000'000) pdfs.push_back(e.path());
  // Directory order can differ between machines and runs; sorting first makes the three files kept
  // below the same ones for the same corpus.
  std::sort(pdfs.begin(), pdfs.end());
  // The size test matters because resize also grows: with two files, resize(3) would add an empty
  // path to the job.
  if (pdfs.size() > 3) pdfs.resize(3);
  brisktest::TempDir dir;
  Job job;
  for (const fs::path& p : pdfs) job.Add(p);
  RotatePDFImp rotate;
  job.RunWith(rotate, dir.str());
  for (size_t i = 0; i < pdfs.size(); ++i) {
    SCOPED_TRACE(pdfs[i].string());
    if (job.items[i]->stateIndex() != kStateDone) continue;  // an encrypted corpus file is skipped or fails
    // The path is taken from the item, since the job chooses the output name and may have added a
    // counter to it.
    const fs::path out = job.items[i]->destFilePathName();
    EXPECT_TRUE(QpdfCheck(out));
    EXPECT_EQ(PdfInfoField(out, "Pages"), PdfInfoField(pdfs[i], "Pages"));
  }
}

// ---- Encrypt ----

struct EncryptCase {
  const char* name;
  const char* user;
  const char* owner;
  // The permissions asked for. What the written file really grants is in printAllowed and
  // copyAllowed, and the two differ when no owner password is set.
  bool print, copy;
  int requiresPassword;  // qpdf --requires-password: 0 needs one, 3 encrypted without one
  bool printAllowed, copyAllowed;
};

TEST(EncryptTool, PasswordsAndPermissionsAsChosen) {
  // In the first case printing and copying are switched off, yet both are expected to be allowed:
  // the switches take effect only with an owner password. The owner-only cases expect 3 because
  // such a file is encrypted but opens with the empty user password.
  const EncryptCase cases[] = {
      {"open only", "open", "", false, false, 0, true, true},
      {"owner only", "", "owner", false, false, 3, false, false},
      {"owner, printing allowed", "", "owner", true, false, 3, true, false},
      {"both", "open", "owner", false, true, 0, false, true},
  };
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "report.pdf", 2));
  for (const EncryptCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case keeps the output name at report-secured.pdf; in a shared folder
    // the second case would meet the first one's file and get a counter.
    brisktest::TempDir out;
    Job job;
    job.Add(dir / "report.pdf");
    EncryptPDFImp encrypt;
    encrypt.setUserPassword(c.user);
    encrypt.setOwnerPassword(c.owner);
    encrypt.setEnablePrinting(c.print);
    encrypt.setEnableCopying(c.copy);
    job.RunWith(encrypt, out.str());
    const fs::path pdf = out / "report-secured.pdf";
    ASSERT_EQ(job.items[0]->stateIndex(), kStateDone) << job.items[0]->failReason();
    // Starts at a value that no case expects, so a status that was not filled in cannot pass as 0
    // or 3.
    int status = -1;
    RunShell("qpdf --requires-password " + Quote(pdf.string()), &status);
    EXPECT_EQ(status, c.requiresPassword);
    // The strongest password the case has: the owner's, or the user's when the owner's is empty.
    // For "open only" that is "open".
    const std::string owner = *c.owner ? c.owner : c.user;
    EXPECT_TRUE(QpdfCheck(pdf, owner));
    const std::string enc = RunShell("qpdf --show-encryption --password=" + Quote(owner) + " " + Quote(pdf.string()));
    // Revision 6 of the standard security handler is the AES-256 encryption of PDF 2.0.
    EXPECT_NE(enc.find("R = 6"), std::string::npos) << enc;
    // The colon belongs to the search text: "resolution: allowed" does not occur inside
    // "resolution: not allowed", so the two answers cannot be confused.
    EXPECT_NE(enc.find(c.printAllowed ? "print high resolution: allowed" : "print high resolution: not allowed"),
              std::string::npos)
        << enc;
    EXPECT_NE(enc.find(c.copyAllowed ? "extract for any purpose: allowed" : "extract for any purpose: not allowed"),
              std::string::npos)
        << enc;
    EXPECT_EQ(PdfInfoField(pdf, "Creator", *c.user ? c.user : ""), "BriskPDF 2.1.0");
    // Without a user password the file opens for anybody, so a wrong password is tried only where
    // there is one to get wrong.
    if (*c.user) {
      EXPECT_NE(PdfText(pdf, 1, c.user).find("Page 1"), std::string::npos);
      EXPECT_EQ(PdfText(pdf, 1, "nope"), "");
    }
  }
}

TEST(EncryptTool, AProtectedSourceGetsTheNewPasswordsOnlyAndClashNamesCountBeforeTheExtension) {
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "report.pdf", 1, 0, "old", "oldowner"));
  fs::create_directory(dir / "out");
  // Only the existence of this file matters. It takes the plain output name and forces a counter,
  // which here goes before the extension, while the rotate tool puts it after the whole name.
  std::ofstream(dir / "out" / "report-secured.pdf") << "x";
  Job job;
  job.Add(dir / "report.pdf", "old");
  EncryptPDFImp encrypt;
  encrypt.setUserPassword("new");
  job.RunWith(encrypt, (dir / "out").string());
  const fs::path pdf = dir / "out" / "report-secured(1).pdf";
  ASSERT_EQ(job.items[0]->stateIndex(), kStateDone) << job.items[0]->failReason();
  EXPECT_NE(PdfText(pdf, 1, "new").find("Page 1"), std::string::npos);
  EXPECT_EQ(PdfText(pdf, 1, "old"), "");
}

TEST(EncryptTool, PasswordsTooLongForTheWriterFailInsteadOfBeingCut) {
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "a.pdf", 1));
  std::string reason;
  // 128 bytes is one more than the 127 a revision 6 password may have. MakeEncryption has no way
  // to report that, so the refusal is expected from EncryptFile, which must leave no output
  // behind.
  const CPdfEncryption e = EncryptPDFImp::MakeEncryption(std::string(128, 'x'), "", true, true);
  EXPECT_FALSE(EncryptPDFImp::EncryptFile((dir / "a.pdf").string(), (dir / "b.pdf").string(), "", e, reason));
  EXPECT_FALSE(fs::exists(dir / "b.pdf"));
  // With both permissions granted all bits are set, which is -1 in a signed integer.
  EXPECT_EQ(PdfPermissionBits(true, true), -1);
  // Bits 2 and 11, counted from zero, are printing and high-quality printing; both must be clear,
  // or a viewer could still print. Bit 4 below is copying.
  EXPECT_EQ(PdfPermissionBits(false, true) & ((1 << 2) | (1 << 11)), 0);
  EXPECT_EQ(PdfPermissionBits(true, false) & (1 << 4), 0);
}

// ---- Page numbers ----

TEST(PageNumberTool, NumbersTheRangeFromTheFirstNumber) {
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "six.pdf", 6));
  Job job;
  job.Add(dir / "six.pdf");
  PDFPageNumberImp numbers;
  // The range is inclusive and the count starts at its first page, not at page 1: page 3 gets 7,
  // page 4 gets 8 and page 5 gets 9, that is 7 + (page - 3).
  numbers.setStartPage(3);
  numbers.setEndPage(5);
  numbers.setFirstPageNumber(7);
  numbers.setFontSize(14);
  job.RunWith(numbers, dir.str());
  const fs::path out = dir / "six-page-number.pdf";
  ASSERT_EQ(job.items[0]->stateIndex(), kStateDone) << job.items[0]->failReason();
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PdfInfoField(out, "Creator"), "BriskPDF 2.1.0");
  // Indexed by page - 1; a null entry is a page outside the range, which must show none of the
  // numbers.
  const char* expected[] = {nullptr, nullptr, "7", "8", "9", nullptr};
  for (int page = 1; page <= 6; ++page) {
    const std::string text = PdfText(out, page);
    EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos);
    // Each number is looked for on each page, so one stamped on the wrong page fails too. The
    // labels "Page 1" to "Page 6" contain no 7, 8 or 9, so they cannot cause a false match.
    for (const char* n : {"7", "8", "9"}) {
      if (expected[page - 1] && std::string(expected[page - 1]) == n)
        EXPECT_NE(text.find(n), std::string::npos) << "page " << page;
      else
        EXPECT_EQ(text.find(n), std::string::npos) << "page " << page << " shows " << n;
    }
  }
}

TEST(PageNumberTool, TheNumberSitsWhereThePlaceSaysOnPlainAndTurnedPages) {
  // Bottom centre of a 612 x 792 page, margin 20, and of the same page turned by 90 degrees.
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "upright.pdf", 1, 0));
  ASSERT_TRUE(MarkedPdf(dir / "turned.pdf", 1, 90));
  for (const char* name : {"upright", "turned"}) {
    SCOPED_TRACE(name);
    PDFPageNumberImp numbers;
    numbers.setFirstPageNumber(42);
    numbers.setPosition(0);
    std::string reason;
    const fs::path out = dir / (std::string(name) + "-n.pdf");
    ASSERT_TRUE(numbers.AddPageNumber((dir / (std::string(name) + ".pdf")).string(), out.string(), "", reason))
        << reason;
    // pdftotext -bbox gives the word's box in the displayed page (y downward).
    const std::string xml = RunShell("pdftotext -bbox " + Quote(out.string()) + " -");
    // The brackets match the whole word 42 between its tags; the search then goes back to the
    // start of that element, where its coordinates are.
    const size_t at = xml.find(">42<");
    ASSERT_NE(at, std::string::npos) << xml;
    const size_t wordStart = xml.rfind("<word", at);
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    ASSERT_EQ(std::sscanf(xml.c_str() + wordStart, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &xMin,
                          &yMin, &xMax, &yMax),
              4);
    // A quarter turn swaps the displayed sides, so the expected centre is 306 on the upright page
    // and 396 on the turned one.
    const double pw = std::string(name) == "turned" ? 792 : 612;
    const double ph = std::string(name) == "turned" ? 612 : 792;
    EXPECT_NEAR((xMin + xMax) / 2, pw / 2, 2.0);
    // With y downward, the upright page's word must lie between 792 - 34 = 758 and 792 - 19 = 773,
    // the turned page's between 578 and 593.
    EXPECT_GT(yMin, ph - 20 - 14);  // within the bottom margin band
    EXPECT_LT(yMax, ph - 20 + 1);
  }
}

TEST(PageStampGeometry, NumberBoxesAndTheDisplayedPage) {
  double x = 0, y = 0;
  ASSERT_TRUE(PageNumberBox(0, 100, 200, 107, 10, 5, 7, x, y));
  EXPECT_EQ(x, -3);  // (100 - 107) / 2 = -3.5, truncated toward zero
  EXPECT_EQ(y, 7);
  // Place 5 is the top right corner, with y upward: x = 612 - 30 - 20 = 562 and y = 792 - 20 - 14
  // = 758.
  ASSERT_TRUE(PageNumberBox(5, 612, 792, 20, 14, 30, 20, x, y));
  EXPECT_EQ(x, 562);
  EXPECT_EQ(y, 758);
  // Places run from 0 to 5, so 6 is refused.
  EXPECT_FALSE(PageNumberBox(6, 612, 792, 20, 14, 30, 20, x, y));

  // A page turned by 90: displayed (x, y) lands on (W - y, x); the box origin is honoured.
  const CDisplayedPage d = DisplayedPage(10, 20, 610, 820, 90);
  // The box is 600 wide and 800 high, and the turn swaps the two. The displayed origin then lands
  // on (10 + 600 - 0, 20 + 0) = (610, 20).
  EXPECT_EQ(d.m_fWidth, 800);
  EXPECT_EQ(d.m_fHeight, 600);
  double px = 0, py = 0;
  d.m_toPage.Apply(0, 0, px, py);
  EXPECT_NEAR(px, 610, 1e-9);
  EXPECT_NEAR(py, 20, 1e-9);
  // A negative turn is brought into range, -90 + 360 = 270. There (x, y) lands on (y, H - x), so
  // (1, 2) gives (2, 800 - 1).
  const CDisplayedPage r270 = DisplayedPage(0, 0, 600, 800, -90);
  EXPECT_EQ(r270.m_nRotation, 270);
  r270.m_toPage.Apply(1, 2, px, py);
  EXPECT_NEAR(px, 2, 1e-9);
  EXPECT_NEAR(py, 799, 1e-9);

  // Rotated watermark squares.
  EXPECT_NEAR(RotatedWatermarkSide(300, 40), 240.42, 0.01);
  // The side of the square around a box turned by 45 degrees is (width + height) / √2: 340 /
  // 1.4142 = 240.42 above, 300 / 1.4142 = 212.13 here.
  EXPECT_NEAR(RotatedWatermarkSide(200, 100), 212.13, 0.01);
  const CStampMatrix m315 = RotatedWatermarkMatrix(315, 200, 100);
  // Turned clockwise by 45 degrees, the 200-long lower edge falls to the right, so its left end
  // must be raised by 200 × sin 45° = 141.42 to keep the stamp inside the square.
  m315.Apply(0, 0, px, py);
  EXPECT_NEAR(px, 0, 0.01);
  EXPECT_NEAR(py, 141.42, 0.01);
}

// The watermark cell: where the turned stamp's bounding box lands on the displayed page.
TEST(PageStampGeometry, WatermarkCellsForEveryTurn) {
  // Page and stamp both have unequal sides, so a mix-up of width and height in a quarter turn
  // shows in the result.
  const double PW = 600, PH = 800, fw = 100, fh = 50;
  for (int u : {0, 90, 180, 270}) {
    for (int p = 0; p < 9; ++p) {
      SCOPED_TRACE("u " + std::to_string(u) + " p " + std::to_string(p));
      const CStampMatrix m = WatermarkPlacement(u, p, PW, PH, fw, fh);
      double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
      // A turn changes which corner is lowest and leftmost, so the box is taken over all four.
      for (auto [cx, cy] : {std::pair{0.0, 0.0}, {fw, 0.0}, {0.0, fh}, {fw, fh}}) {
        double x, y;
        m.Apply(cx, cy, x, y);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
      const double bw = maxX - minX, bh = maxY - minY;
      // Cells count left to right from the top row: p = 5 is column 2, row 1, the middle of the
      // right edge.
      const int col = p % 3, row = p / 3;
      const double wantX = col == 0 ? 0 : col == 1 ? (PW - bw) / 2 : PW - bw;
      // y points upward, so the bottom row is at 0. An unturned stamp in the top row starts at 800
      // - 50 = 750; turned by 90 it is 100 high and starts at 700.
      const double wantY = row == 2 ? 0 : row == 1 ? (PH - bh) / 2 : PH - bh;
      EXPECT_NEAR(minX, wantX, 1e-6);
      EXPECT_NEAR(minY, wantY, 1e-6);
    }
  }
}

// ---- Watermark ----

TEST(WatermarkTool, TextWatermarkOnEveryPageWithTheDefaults) {
  brisktest::TempDir dir;
  ASSERT_TRUE(MarkedPdf(dir / "report.pdf", 3, 90));
  fs::create_directory(dir / "out");
  std::ofstream(dir / "out" / "report--watermark.pdf") << "x";
  Job job;
  job.Add(dir / "report.pdf");
  PDFWatermarkImp wm;
  wm.setWatermarkText("CONFIDENTIAL draft");
  ASSERT_TRUE(wm.createData());
  EXPECT_EQ(wm.rotation(), 0);  // 45 degrees (the default) is drawn into the square
  EXPECT_NEAR(wm.frameWidth(), wm.frameHeight(), 1e-6);
  EXPECT_GT(wm.frameWidth(), 100);
  // Text that pdftotext can read in one line: unturned, under the content.
  wm.setRealRotation(0);
  wm.setAboveContent(false);
  // The data is built again after the settings change; the frame, square before, now follows the
  // line of text and is wider than high.
  ASSERT_TRUE(wm.createData());
  EXPECT_GT(wm.frameWidth(), wm.frameHeight());
  job.RunWith(wm, (dir / "out").string());
  const fs::path out = dir / "out" / "report--watermark.pdf(1).pdf";
  ASSERT_EQ(job.items[0]->stateIndex(), kStateDone) << job.items[0]->failReason();
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(PdfInfoField(out, "Creator"), "BriskPDF 2.1.0");
  for (int page = 1; page <= 3; ++page) {
    const std::string text = PdfText(out, page);
    EXPECT_NE(text.find("CONFIDENTIAL"), std::string::npos) << text;
    EXPECT_NE(text.find("Page " + std::to_string(page)), std::string::npos);
  }
}

TEST(WatermarkTool, ImageWatermarkCarriesItsOpacityAndAnUnreadableImageMakesNoWatermark) {
  brisktest::TempDir dir;
  // A small PNG made with MuPDF's own writer through a one-image PDF is more than needed: write PPM
  // and convert it with ImageMagick when present.
  std::ofstream ppm(dir / "mark.ppm", std::ios::binary);
  ppm << "P6\n4 2\n255\n";
  for (int i = 0; i < 8; ++i) ppm << '\xff' << '\x00' << '\x00';
  // Closed by hand because the stream lives to the end of the test, and convert must find all the
  // bytes on disk.
  ppm.close();
  int status = -1;
  RunShell("convert " + Quote((dir / "mark.ppm").string()) + " " + Quote((dir / "mark.png").string()), &status);
  if (status != 0) GTEST_SKIP() << "ImageMagick is missing";
  ASSERT_TRUE(MarkedPdf(dir / "a.pdf", 1));
  PDFWatermarkImp wm;
  wm.setWatermarkImagePath((dir / "mark.png").string());
  wm.setRealRotation(0);
  wm.setTransparency(0.25f);
  ASSERT_TRUE(wm.createData());
  EXPECT_NEAR(wm.frameWidth(), 4, 1e-3);  // 72 pixels per inch: one point per pixel
  std::string reason;
  ASSERT_TRUE(wm.AddWatermark((dir / "a.pdf").string(), (dir / "b.pdf").string(), "", reason)) << reason;
  EXPECT_TRUE(QpdfCheck(dir / "b.pdf"));
  // Writes the file with its streams uncompressed and its objects outside object streams, so that
  // the graphics state dictionary can be found by a plain text search.
  const std::string raw = RunShell("qpdf --qdf --object-streams=disable " + Quote((dir / "b.pdf").string()) + " -");
  // /ca is the opacity for fills and images; a number may be written with or without its leading
  // zero, so both forms count.
  EXPECT_TRUE(raw.find("/ca 0.25") != std::string::npos || raw.find("/ca .25") != std::string::npos);
  const std::string images = RunShell("pdfimages -list " + Quote((dir / "b.pdf").string()));
  EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 3) << images;  // two header lines, one image
  EXPECT_NE(images.find("     4     2 "), std::string::npos) << images;

  PDFWatermarkImp bad;
  std::ofstream(dir / "bad.png") << "not an image";
  bad.setWatermarkImagePath((dir / "bad.png").string());
  EXPECT_FALSE(bad.createData());
  // Stamping without usable watermark data must fail as well, and must not leave an unstamped copy
  // under the output name.
  EXPECT_FALSE(bad.AddWatermark((dir / "a.pdf").string(), (dir / "c.pdf").string(), "", reason));
  EXPECT_FALSE(fs::exists(dir / "c.pdf"));
}

}  // namespace
