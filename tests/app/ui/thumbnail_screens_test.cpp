// The thumbnail screens in the main window: combine loads PDFs in the background (damaged and
// locked ones named in one alert), sorts and reorders them, merges them under the output name with
// a counter on a clash; images to PDF turns images, checks its options at Start and writes the PDF.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "Common/ImageCodec/ImageCodec.h"
#include "app/tools/ThumbnailToolViews.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/StateImageButton.h"
#include "reader/MuInterface.h"

namespace {

using apptest::ToolScreenFixture;
namespace fs = std::filesystem;

class ThumbnailScreens : public ToolScreenFixture {
 protected:
  static bool WaitLoaded(ThumbnailToolView* screen) {
    return QTest::qWaitFor([screen] { return !screen->isLoading(); }, 60000);
  }
  static bool WaitJob(ThumbnailToolView* screen) {
    return QTest::qWaitFor([screen] { return !screen->isConverting(); }, 60000);
  }
  static int Pages(const fs::path& pdf) { return CMuInterface::CheckPassword(pdf.wstring(), "", ""); }
  QString Png(const std::string& name, int w, int h) {
    CRgbImage img;
    img.m_nWidth = w;
    img.m_nHeight = h;
    img.m_vecPixels.assign(static_cast<size_t>(w) * h * 3, 90);
    const fs::path p = dir / name;
    EXPECT_TRUE(WriteImageFile(p.string(), img, kImagePng, 100));
    return QString::fromStdString(p.string());
  }
  QStringList Names(ThumbnailToolView* screen) {
    QStringList names;
    for (int i = 0; i < screen->itemCount(); ++i) names << screen->itemAt(i).name;
    return names;
  }
};

TEST_F(ThumbnailScreens, CombineLoadsMergesAndNamesItsOutput) {
  auto* screen = Open<CombinePDFView>(&MainWndView::clickCombine, MainWndView::kCombine);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->chooseFileButton()->isVisible());
  EXPECT_FALSE(screen->addMoreButton()->isVisible());
  EXPECT_EQ(screen->outputNameField()->text(), "Merged File");

  const QString broken = Damaged("broken.pdf"), locked = Pdf("locked.pdf", 1, "user", "owner");
  screen->addFilesInBackground({Pdf("a.pdf", 2), broken, Pdf("b.pdf", 1), locked, Pdf("owner.pdf", 1, "", "own")}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  EXPECT_EQ(Names(screen), (QStringList{"a.pdf", "b.pdf", "owner.pdf"}));
  EXPECT_EQ(screen->grid()->count(), 3);
  EXPECT_FALSE(screen->itemAt(0).image.isNull());
  EXPECT_TRUE(screen->addMoreButton()->isVisible());
  EXPECT_FALSE(screen->chooseFileButton()->isVisible());
  // One alert: the damaged part first, then the encrypted part.
  ASSERT_NE(screen->lastAlert(), nullptr);
  const QString text = screen->lastAlert()->informativeText();
  EXPECT_LT(text.indexOf("    " + broken), text.indexOf(LoadQString("IDS_NOTSUPPORT_ENCRYPTEDFILE")));
  EXPECT_TRUE(text.contains("    " + locked));
  CloseAlerts();

  // Drag item 0 behind the last one: order b, owner, a.
  EXPECT_FALSE(screen->moveItem(0, 1));  // onto the place right after itself: nothing changes
  EXPECT_TRUE(screen->moveItem(0, 3));
  EXPECT_EQ(Names(screen), (QStringList{"b.pdf", "owner.pdf", "a.pdf"}));

  screen->clickConvert();
  EXPECT_TRUE(screen->isConverting());
  EXPECT_TRUE(screen->cancelButton()->isVisible());
  EXPECT_FALSE(screen->outputNameField()->isEnabled());
  ASSERT_TRUE(WaitJob(screen));
  EXPECT_EQ(Pages(outDir / "Merged File.pdf"), 4);
  EXPECT_TRUE(screen->convertButton()->isVisible());
  // The second job with the same name gets the counter, and the field shows it.
  screen->clickConvert();
  ASSERT_TRUE(WaitJob(screen));
  EXPECT_TRUE(fs::exists(outDir / "Merged File(1).pdf"));
  EXPECT_EQ(screen->outputNameField()->text(), "Merged File(1)");

  // A name that would leave the output folder is refused.
  screen->outputNameField()->setText("../escape");
  screen->clickConvert();
  EXPECT_FALSE(screen->isConverting());
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_INVALID_OUTPUT_NAME"));
  CloseAlerts();

  // Deleting every item brings the choose-file button back.
  while (screen->itemCount() > 0) screen->deleteItem(0);
  EXPECT_TRUE(screen->chooseFileButton()->isVisible());
  EXPECT_FALSE(screen->convertButton()->isVisible());
}

// The output name is taken while the job runs: the output goes to the next free name, the user's
// file stays as it was, and the finished notice names the file written, not the user's.
TEST_F(ThumbnailScreens, TheFinishedNoticeNamesTheFileWritten) {
  auto* screen = Open<CombinePDFView>(&MainWndView::clickCombine, MainWndView::kCombine);
  ASSERT_NE(screen, nullptr);
  QStringList files;
  for (int k = 1; k <= 20; ++k) files << Pdf("part" + std::to_string(k) + ".pdf", 1);
  screen->addFilesInBackground(files, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  CloseAlerts();

  const fs::path planned = outDir / "Merged File.pdf";
  screen->clickConvert();
  ASSERT_NE(screen->worker(), nullptr);
  // Between two of the job's steps (it holds its lock for each one), the user's file appears.
  screen->worker()->lock();
  const bool written = fs::exists(planned);
  if (!written) std::ofstream(planned) << "the user's own file";
  screen->worker()->unlock();
  if (written) GTEST_SKIP() << "the job had written its output before its name could be taken";
  ASSERT_TRUE(WaitJob(screen));
  std::ifstream mine(planned);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(mine), {}), "the user's own file");
  const fs::path output = outDir / "Merged File(1).pdf";
  EXPECT_EQ(Pages(output), 20);
  ASSERT_NE(screen->lastAlert(), nullptr);
  const QString text = screen->lastAlert()->informativeText();
  EXPECT_TRUE(text.endsWith("    " + QString::fromStdString(output.string()))) << text.toStdString();
  CloseAlerts();
}

TEST_F(ThumbnailScreens, SortingComparesDigitRunsByValue) {
  auto* screen = Open<CombinePDFView>(&MainWndView::clickCombine, MainWndView::kCombine);
  screen->addFilesInBackground({Pdf("page10.pdf"), Pdf("page2.pdf"), Pdf("Page3.pdf"), Pdf("page1.pdf")}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  screen->sort(0, true);
  EXPECT_EQ(Names(screen), (QStringList{"Page3.pdf", "page1.pdf", "page2.pdf", "page10.pdf"}));
  screen->sort(0, false);
  EXPECT_EQ(Names(screen), (QStringList{"page10.pdf", "page2.pdf", "page1.pdf", "Page3.pdf"}));
  EXPECT_LT(CompareNatural("a2", "a10"), 0);
  EXPECT_GT(CompareNatural("b", "B"), 0);
  EXPECT_EQ(CompareNatural("x007", "x7"), 0);
}

TEST_F(ThumbnailScreens, ImagesToPdfTurnsChecksItsOptionsAndWrites) {
  auto* screen = Open<ImageToPDFView>(&MainWndView::clickFromImage, MainWndView::kImageToPDF);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->outputNameField()->text(), "images-to-pdf");
  EXPECT_TRUE(screen->baseOnImageButton()->isChecked());
  EXPECT_FALSE(screen->widthField()->isEnabled());
  // A PDF dropped among the images is named as not being an image; an image file that cannot be
  // read, as damaged.
  const QString notes = Pdf("notes.pdf"), broken = Damaged("broken.png");
  screen->addFilesInBackground({Png("wide.png", 40, 20), Png("tall.PNG", 10, 30), notes, broken}, 0);
  ASSERT_TRUE(WaitLoaded(screen));
  ASSERT_EQ(screen->itemCount(), 2);
  ASSERT_NE(screen->lastAlert(), nullptr);
  EXPECT_EQ(screen->lastAlert()->informativeText().toStdString(),
            (LoadQString("IDS_DAMAGEDFILES").replace("xx", "image") + "\r\n    " + broken + "\r\n\r\n" +
             LoadQString("IDS_NOT_IMAGE_FILES") + "\r\n    " + notes + "\r\n")
                .toStdString());
  EXPECT_EQ(LoadQString("IDS_NOT_IMAGE_FILES"), "The following files are not images:");
  CloseAlerts();

  // Turning: left adds 90, right 270; Rotate all with tag 0 adds 270.
  screen->rotateItem(0, 90);
  screen->rotateItem(0, 90);
  EXPECT_EQ(screen->itemAt(0).rotation, 180);
  screen->rotateItem(0, 270);
  screen->clickBtnRotateAll(0);
  EXPECT_EQ(screen->itemAt(0).rotation, 0);
  EXPECT_EQ(screen->itemAt(1).rotation, 270);

  // Option checks at Start, in order; nothing starts on a refusal.
  screen->scaleField()->setText("0");
  screen->clickConvert();
  EXPECT_FALSE(screen->isConverting());
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_TIPS_INVALID_SCALE"));
  CloseAlerts();
  screen->clickBtnCustomSize();
  EXPECT_TRUE(screen->widthField()->isEnabled());
  EXPECT_FALSE(screen->scaleField()->isEnabled());
  screen->widthField()->setText("2561");
  screen->marginField()->setText("257");
  screen->clickConvert();
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_INVALID_PAGEMARGIN"));
  CloseAlerts();
  screen->marginField()->setText("abc");  // counts as 0
  screen->clickConvert();
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_INVALID_PAGEWIDTH"));
  CloseAlerts();
  screen->widthField()->setText("300");
  screen->heightField()->setText("200");
  screen->clickConvert();
  ASSERT_TRUE(WaitJob(screen));
  const fs::path out = outDir / "images-to-pdf.pdf";
  EXPECT_EQ(Pages(out), 2);
  // After the job, custom mode: the scale stays disabled, width and height are enabled again.
  EXPECT_FALSE(screen->scaleField()->isEnabled());
  EXPECT_TRUE(screen->widthField()->isEnabled());
  EXPECT_TRUE(screen->retainQualityBox()->isEnabled());
}

}  // namespace
