// The tool screens' limits at Start and the words the user reads when a value is refused: each
// boundary value is either taken (the job starts) or refused with a message that names the real
// limits. Also the texts beside the fields and the list's button row of the thumbnail screens.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <algorithm>

#include "Common/ImageCodec/ImageCodec.h"
#include "app/AppHelperQt.h"
#include "app/tools/AssemblyFileListViews.h"
#include "app/tools/CompressPDFView.h"
#include "app/tools/EncryptPDFView.h"
#include "app/tools/PDFPageNumberView.h"
#include "app/tools/PDFWatermarkView.h"
#include "app/tools/RotatePDFView.h"
#include "app/tools/ThumbnailToolViews.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/StateImageButton.h"
#include "shell/Settings.h"

namespace {

using apptest::ToolScreenFixture;
namespace fs = std::filesystem;

class ToolScreenTexts : public ToolScreenFixture {
 protected:
  QString Png(const std::string& name) {
    CRgbImage img;
    img.m_nWidth = 40;
    img.m_nHeight = 30;
    img.m_vecPixels.assign(static_cast<size_t>(40) * 30 * 3, 120);
    const fs::path p = dir / name;
    EXPECT_TRUE(WriteImageFile(p.string(), img, kImagePng, 100));
    return QString::fromStdString(p.string());
  }
  // Presses Start; returns the refusal's text, or "" when the job started (it is then run to its end).
  template <class Screen>
  QString StartAndTell(Screen* screen) {
    CloseAlerts();
    screen->clickConvert();
    if (!screen->isConverting()) {
      QMessageBox* box = screen->lastAlert();
      return box && box->isVisible() ? box->informativeText() : QString("(no alert)");
    }
    EXPECT_TRUE(QTest::qWaitFor([screen] { return !screen->isConverting(); }, 60000));
    CloseAlerts();
    return QString();
  }
};

TEST_F(ToolScreenTexts, ImagesToPdfTakesEachLimitAndNamesItWhenRefused) {
  auto* screen = Open<ImageToPDFView>(&MainWndView::clickFromImage, MainWndView::kImageToPDF);
  ASSERT_NE(screen, nullptr);
  screen->addFilesInBackground({Png("one.png")}, 0);
  ASSERT_TRUE(QTest::qWaitFor([screen] { return !screen->isLoading(); }, 60000));
  ASSERT_EQ(screen->itemCount(), 1);
  EXPECT_EQ(screen->marginRangeLabel()->text(), "(0-256)");

  const QString scale = "Please enter a scale between 1 and 100 percent.";
  const QString margin = "Please enter a page margin between 0 and 256.";
  const QString width = "Please enter a page width between 1 and 2560.";
  const QString height = "Please enter a page height between 1 and 2560.";
  const QString noRoom = "The margins leave no room on a page of this size. Please enter a smaller margin.";
  struct Case {
    bool custom;
    const char *scale, *width, *height, *margin;
    QString refusal;  // empty: the job starts
  };
  const Case cases[] = {
      {false, "0", "", "", "10", scale},          {false, "101", "", "", "10", scale},
      {false, "1", "", "", "0", ""},              {false, "100", "abc", "", "256", ""},
      {false, "50", "", "", "-1", margin},        {false, "50", "", "", "257", margin},
      {true, "0", "0", "10", "0", width},         {true, "0", "2561", "10", "0", width},
      {true, "0", "800", "", "0", height},        {true, "0", "800", "2561", "0", height},
      {true, "0", "1", "1", "0", ""},             {true, "0", "2560", "2560", "256", ""},
      {true, "0", "300", "200", "100", noRoom},   {true, "0", "300", "201", "100", ""},
      {true, "0", "2561", "10", "257", margin},  // the margin is tested first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.custom ? "custom " : "follow ") + c.scale + " / " + c.width + " x " + c.height +
                 " / " + c.margin);
    if (c.custom)
      screen->clickBtnCustomSize();
    else
      screen->clickBtnBaseOnImage();
    screen->scaleField()->setText(c.scale);
    screen->widthField()->setText(c.width);
    screen->heightField()->setText(c.height);
    screen->marginField()->setText(c.margin);
    EXPECT_EQ(StartAndTell(screen), c.refusal);
  }
}

TEST_F(ToolScreenTexts, PageNumbersRangeHelpSaysWhatTheFieldTakes) {
  auto* screen = Open<PDFPageNumberView>(&MainWndView::clickPageNumber, MainWndView::kPageNumber);
  ASSERT_NE(screen, nullptr);
  screen->addFiles({Pdf("a.pdf", 2)}, -1);
  // An empty field is refused, so the help must not offer it for all pages.
  const QString help = "The page range is not valid.\r\n"
                       "Enter one page or one range, for example 3, 2-5, or 1-N for all pages.";
  const QString size = "Please enter a font size between 6 and 24.";
  const QString margin = "Please enter a page margin between 0 and 256.";
  const QString beyond =
      "The page range starts at page 99999, but \"a.pdf\" has only 2 pages. Please enter a range within the file.";
  struct Case {
    const char *range, *size, *margin;
    QString refusal;
  };
  const Case cases[] = {
      {"", "12", "20", help},     {"N", "12", "20", help},      {"100000", "12", "20", help},
      {"99999", "12", "20", beyond}, {"2-N", "12", "20", ""},    {"1-N", "6", "0", ""},
      {"1-N", "24", "256", ""},
      {"1-N", "5", "20", size},   {"1-N", "25", "20", size},    {"1-N", "x", "20", size},
      {"1-N", "12", "-1", margin}, {"1-N", "12", "257", margin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " / " + c.size + " / " + c.margin);
    screen->rangeField()->setText(c.range);
    screen->sizeField()->setText(c.size);
    screen->marginField()->setText(c.margin);
    EXPECT_EQ(StartAndTell(screen), c.refusal);
  }
}

TEST_F(ToolScreenTexts, WatermarkTextAndSizeLimits) {
  auto* screen = Open<PDFWatermarkView>(&MainWndView::clickWatermark, MainWndView::kWatermark);
  ASSERT_NE(screen, nullptr);
  screen->addFiles({Pdf("a.pdf")}, -1);
  const QString text = "Please enter a watermark text of 1 to 120 characters.";
  const QString size = "Please enter a font size between 6 and 144.";
  struct Case {
    QString text;
    const char* size;
    QString refusal;
  };
  const Case cases[] = {
      {"", "42", text},
      {QString(121, 'x'), "42", text},
      {QString(120, 'x'), "6", ""},
      {"   ", "144", ""},  // blanks are a text
      {"DRAFT", "5", size},
      {"DRAFT", "145", size},
      {"DRAFT", "  42", ""},  // leading blanks are skipped
      {"DRAFT", "12.9", ""},  // read as 12
      {"", "0", text},        // the text is tested first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.left(8).toStdString() + " / " + c.size);
    screen->textField()->setText(c.text);
    screen->sizeField()->setText(c.size);
    EXPECT_EQ(StartAndTell(screen), c.refusal);
  }
  // The size field's hint names the same limits.
  EXPECT_EQ(screen->sizeTipLabel()->text(), "(6-144)");
}

TEST_F(ToolScreenTexts, WatermarkImageModeSaysWhichImagesAndUsesTheSharedChooser) {
  auto* screen = Open<PDFWatermarkView>(&MainWndView::clickWatermark, MainWndView::kWatermark);
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->imageFileTipLabel()->isVisible());
  screen->clickImageWatermark();
  EXPECT_TRUE(screen->imageFileTipLabel()->isVisible());
  EXPECT_EQ(screen->imageFileTipLabel()->text(), "A JPG or PNG image");
  // The hint sits right of the button and the path after it: nothing overlaps.
  const QRect button = screen->selectFileButton()->geometry();
  EXPECT_GE(screen->imageFileTipLabel()->x(), button.right());
  EXPECT_GT(screen->imagePathLabel()->x(), screen->imageFileTipLabel()->geometry().right());

  // A remembered folder that is gone: the chooser opens in the home folder, and choosing does not
  // move the remembered folder.
  AppSettings().SetString("Open Directory", (dir / "gone").string());
  screen->clickBtnSelectFile();
  EXPECT_EQ(chooser.lastStartFolder, QString::fromStdString(HomeDirectory()));
  // A path too long for the screen is shortened on it.
  const std::string folder(150, 'd');
  fs::create_directories(dir / folder);
  const QString png = Png(folder + "/mark.png");
  chooser.answerFiles({png});
  EXPECT_EQ(screen->imagePath(), png);
  EXPECT_EQ(screen->imagePathLabel()->toolTip(), png);
  EXPECT_LE(screen->imagePathLabel()->geometry().right(), screen->width());
  EXPECT_EQ(AppSettings().GetString("Open Directory"), (dir / "gone").string());
  screen->clickTextWatermark();
  EXPECT_FALSE(screen->imageFileTipLabel()->isVisible());
}

TEST_F(ToolScreenTexts, CompressAndConverterQualityAndResolutionLimits) {
  auto* compress = Open<CompressPDFView>(&MainWndView::clickCompress, MainWndView::kCompress);
  ASSERT_NE(compress, nullptr);
  compress->addFiles({Pdf("c.pdf")}, -1);
  compress->presetButton(4)->click();
  const QString quality = "Please enter an image quality between 1 and 100.";
  const QString dpi = "Please enter a resolution between 36 and 600 dpi.";
  struct Case {
    const char *quality, *dpi;
    QString refusal;
  };
  const Case compressCases[] = {
      {"0", "144", quality}, {"101", "144", quality}, {"1", "35", dpi}, {"100", "601", dpi},
      {"1", "36", ""},       {"100", "600", ""},      {"0", "0", quality},
  };
  for (const Case& c : compressCases) {
    SCOPED_TRACE(std::string("compress ") + c.quality + " / " + c.dpi);
    compress->qualityField()->setText(c.quality);
    compress->dpiField()->setText(c.dpi);
    EXPECT_EQ(StartAndTell(compress), c.refusal);
  }

  auto* converter = Open<ImageConverterView>(&MainWndView::clickImageConverter, MainWndView::kImageConverter);
  ASSERT_NE(converter, nullptr);
  // The third column shows each source's own type.
  converter->addFiles({Png("p.png")}, -1);
  EXPECT_EQ(converter->cellText(0, 2), "png");
  const Case converterCases[] = {{"0", "", quality}, {"101", "", quality}, {"1", "", ""}, {"100", "", ""}};
  for (const Case& c : converterCases) {
    SCOPED_TRACE(std::string("converter ") + c.quality);
    converter->qualityField()->setText(c.quality);
    EXPECT_EQ(StartAndTell(converter), c.refusal);
  }
}

TEST_F(ToolScreenTexts, SplitPageListLimitsAndItsHelp) {
  auto* screen = Open<SplitPDFView>(&MainWndView::clickSplit, MainWndView::kSplit);
  ASSERT_NE(screen, nullptr);
  screen->addFiles({Pdf("s.pdf", 3)}, -1);
  const QString help = "The page range is not valid.\r\n"
                       "In the Pages field, enter page numbers from 1 to 9999 or ranges of them, separated by "
                       "commas, for example 1,3,5-8.";
  struct Case {
    int method;
    QString pages;
    QString refusal;
  };
  const Case cases[] = {
      {3, "9999", ""},      {3, "10000", help},     {3, "0", help},   {3, "3-1", ""},
      {3, "all", ""},       {0, "", ""},            {3, "1 ,3", help}, {3, QString::fromUtf8("1\xEF\xBC\x8C" "3"), help},
      {1, "1-10000", help},  // checked whatever the method
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + " / " + c.pages.toStdString());
    screen->methodButton(c.method)->click();
    screen->pagesField()->setText(c.pages);
    EXPECT_EQ(StartAndTell(screen), c.refusal);
  }
}

// The list's buttons stand in one row from the grid's right edge, 16 apart, none hidden behind
// another, the hint ending before the leftmost; Start and Cancel share the rightmost place.
TEST_F(ToolScreenTexts, ThumbnailScreensButtonRowsLeaveNoGapsOrOverlaps) {
  auto* combine = Open<CombinePDFView>(&MainWndView::clickCombine, MainWndView::kCombine);
  combine->addFilesInBackground({Pdf("x.pdf")}, 0);
  ASSERT_TRUE(QTest::qWaitFor([combine] { return !combine->isLoading(); }, 60000));
  auto check = [](ThumbnailToolView* screen, int places) {
    std::vector<QRect> row;
    for (BriskPDFColorButton* b : screen->findChildren<BriskPDFColorButton*>())
      if (b->isVisible() && b->y() == screen->convertButton()->y()) row.push_back(b->geometry());
    ASSERT_EQ(static_cast<int>(row.size()), places);
    std::sort(row.begin(), row.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    for (size_t i = 1; i < row.size(); ++i) EXPECT_EQ(row[i].x() - (row[i - 1].x() + row[i - 1].width()), 16);
    EXPECT_EQ(row.back().x() + row.back().width(), screen->grid()->geometry().right());
    // There is room for all at the widest label's width: they all take it.
    for (const QRect& r : row) EXPECT_EQ(r.width(), row.front().width());
    EXPECT_EQ(screen->cancelButton()->geometry(), screen->convertButton()->geometry());
    EXPECT_LT(screen->listTipLabel()->geometry().right(), row.front().x());
  };
  check(combine, 4);
  auto* images = Open<ImageToPDFView>(&MainWndView::clickFromImage, MainWndView::kImageToPDF);
  images->addFilesInBackground({Png("y.png")}, 0);
  ASSERT_TRUE(QTest::qWaitFor([images] { return !images->isLoading(); }, 60000));
  check(images, 5);
  auto* rearrange = Open<RearrangePDFView>(&MainWndView::clickRearrangePDF, MainWndView::kRearrange);
  rearrange->addFilesInBackground({Pdf("z.pdf", 2)}, 0);
  ASSERT_TRUE(QTest::qWaitFor([rearrange] { return !rearrange->isLoading(); }, 60000));
  check(rearrange, 2);
  // The sort menu reads from the string table.
  QStringList titles;
  for (QAction* a : images->sortMenu()->actions())
    if (!a->isSeparator()) titles << a->text();
  EXPECT_EQ(titles, QStringList({"Name", "Date Created", "Date Modified", "Size", "Type", "Ascending", "Descending"}));
}

// The option rows of the file-list screens are disabled while a job runs: their titles must then
// look disabled, not keep the colour they have when they can be used.
TEST_F(ToolScreenTexts, DisabledOptionRowsLookDisabled) {
  auto darkest = [](QWidget* w) {
    const QImage image = w->grab().toImage();
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
    return least;
  };
  auto* rotate = Open<RotatePDFView>(&MainWndView::clickRotate, MainWndView::kRotate);
  ASSERT_NE(rotate, nullptr);
  QWidget* row = rotate->findChildren<QRadioButton*>().value(0);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->isEnabled());
  const int enabledRow = darkest(row);
  row->setEnabled(false);
  EXPECT_LT(enabledRow + 30, darkest(row));
  row->setEnabled(true);
}

}  // namespace
