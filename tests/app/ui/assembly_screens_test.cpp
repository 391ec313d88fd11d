// The file-list screens of the assembly tools in the main window: split (method rows, the page
// field, its check at Start, a whole job), unlock of a locked file opened with its password, and
// the image converter (image types only, the quality controls and their check, a whole job).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "Common/ImageCodec/ImageCodec.h"
#include "app/AppHelperQt.h"
#include "app/tools/AssemblyFileListViews.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/StateImageButton.h"

namespace {

using apptest::ToolScreenFixture;
namespace fs = std::filesystem;

class AssemblyScreens : public ToolScreenFixture {};

TEST_F(AssemblyScreens, SplitChecksThePageListWhateverTheMethodAndSplits) {
  auto* screen = Open<SplitPDFView>(&MainWndView::clickSplit, MainWndView::kSplit);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->methodButton(0)->isChecked());
  EXPECT_FALSE(screen->pagesField()->isEnabled());
  screen->methodButton(3)->click();
  EXPECT_TRUE(screen->pagesField()->isEnabled());
  screen->methodButton(1)->click();
  EXPECT_FALSE(screen->pagesField()->isEnabled());

  screen->addFiles({Pdf("report.pdf", 5)}, -1);
  // "1, 3" (a blank) is refused even with the odd-pages method selected: nothing starts.
  screen->pagesField()->setText("1, 3");
  screen->clickConvert();
  EXPECT_FALSE(screen->isConverting());
  ASSERT_NE(screen->lastAlert(), nullptr);
  EXPECT_TRUE(screen->lastAlert()->informativeText().startsWith(LoadQString("IDS_TIPSINVALIDPAGERANGE")));
  CloseAlerts();

  screen->methodButton(3)->click();
  screen->pagesField()->setText("5,1-2");
  screen->clickConvert();
  EXPECT_TRUE(screen->isConverting());
  EXPECT_FALSE(screen->pagesField()->isEnabled());
  ASSERT_TRUE(WaitForEnd(screen));
  EXPECT_TRUE(screen->pagesField()->isEnabled());
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone);
  EXPECT_EQ(screen->fileAt(0)->destFilePathName(), (outDir / "report-splitted.pdf").string());
  EXPECT_EQ(screen->cellText(0, 2), "report-splitted.pdf");
}

TEST_F(AssemblyScreens, UnlockUsesThePasswordThatOpenedTheFile) {
  auto* screen = Open<UnlockPDFView>(&MainWndView::clickUnlock, MainWndView::kUnlock);
  ASSERT_NE(screen, nullptr);
  screen->addFiles({Pdf("locked.pdf", 2, "user", "owner"), Pdf("plain.pdf")}, -1);
  CloseAlerts();
  ASSERT_EQ(screen->checkPassword(screen->fileAt(0), "owner"), 2);
  screen->clickConvert();
  ASSERT_TRUE(WaitForEnd(screen));
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone);
  EXPECT_EQ(screen->fileAt(1)->stateIndex(), kStateDone);
  EXPECT_TRUE(fs::exists(outDir / "locked-unlocked.pdf"));
  EXPECT_TRUE(fs::exists(outDir / "plain-unlocked.pdf"));
  EXPECT_EQ(screen->stateColumnWidth(), 196);
}

TEST_F(AssemblyScreens, ImageConverterTakesImagesAndChecksTheQuality) {
  auto* screen = Open<ImageConverterView>(&MainWndView::clickImageConverter, MainWndView::kImageConverter);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->formatBox()->currentText(), "JPG");
  EXPECT_EQ(screen->qualityField()->text(), "100");
  screen->formatBox()->setCurrentIndex(3);  // PNG: no quality
  EXPECT_FALSE(screen->qualityField()->isVisible());
  screen->formatBox()->setCurrentIndex(2);  // JPEG 2000
  EXPECT_TRUE(screen->qualityField()->isVisible());

  CRgbImage img;
  img.m_nWidth = 8;
  img.m_nHeight = 6;
  img.m_vecPixels.assign(8 * 6 * 3, 120);
  const fs::path png = dir / "photo.png";
  ASSERT_TRUE(WriteImageFile(png.string(), img, kImagePng, 100));
  // The add panel offers images; a PDF among the chosen files is named in the alert, not listed.
  screen->addButton()->click();
  chooser.answerFiles({QString::fromStdString(png.string()), Pdf("doc.pdf")});
  ASSERT_EQ(screen->fileCount(), 1);
  EXPECT_EQ(screen->cellText(0, 2), "png");
  ASSERT_NE(screen->lastAlert(), nullptr);
  EXPECT_TRUE(screen->lastAlert()->informativeText().contains("doc.pdf"));
  CloseAlerts();

  // The quality is checked whatever the format, also while its field is hidden.
  screen->formatBox()->setCurrentIndex(3);
  screen->qualityField()->setText("101");
  screen->clickConvert();
  EXPECT_FALSE(screen->isConverting());
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_TIPS_INVALID_IMAGEQUALITY"));
  CloseAlerts();

  screen->formatBox()->setCurrentIndex(5);  // GIF
  screen->qualityField()->setText("80");
  screen->clickConvert();
  ASSERT_TRUE(WaitForEnd(screen));
  EXPECT_EQ(screen->fileAt(0)->destFilePathName(), (outDir / "photo.gif").string());
  EXPECT_EQ(brisktest::ReadFileBytes(outDir / "photo.gif").substr(0, 4), "GIF8");
}

TEST(FieldIntegerTest, LeadingNumber) {
  EXPECT_EQ(FieldInteger("100"), 100);
  EXPECT_EQ(FieldInteger("  42abc"), 42);
  EXPECT_EQ(FieldInteger("-1"), -1);
  EXPECT_EQ(FieldInteger("abc"), 0);
  EXPECT_EQ(FieldInteger(""), 0);
  EXPECT_GT(FieldInteger("99999999999999999999"), 100);
}

}  // namespace
