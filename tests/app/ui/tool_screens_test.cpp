// The encrypt, page-number, watermark and compress screens: their option checks at Start and one
// job each from adding files to the done rows.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/tools/CompressPDFView.h"
#include "app/tools/EncryptPDFView.h"
#include "app/tools/PDFPageNumberView.h"
#include "app/tools/PDFWatermarkView.h"
#include "pdftools/CompressPDFImp.h"
#include "app/ui/ToolScreenFixture.h"
#include "app/widgets/StateImageButton.h"

namespace {

using apptest::ToolScreenFixture;
namespace fs = std::filesystem;

// Each test opens one screen through the main window, adds generated PDFs, sets the option fields
// and presses Start with clickConvert(). A refused start leaves an alert, whose text is compared,
// while an accepted one turns isConverting() true and is run to its end by WaitForEnd(). After a
// job the first row's state is checked and, where output is expected, its name in outDir. The
// screen stays open between attempts, so values left by one step are the starting point of the
// next, and each alert is closed before going on.
class ToolScreens : public ToolScreenFixture {};

// Each step cures only the fault just reported, so the next press can get as far as the following
// check: no box ticked, then an empty password, then one that is too long.
TEST_F(ToolScreens, EncryptChecksItsOptionsInOrderThenProtectsTheFiles) {
  auto* screen = Open<EncryptPDFView>(&MainWndView::clickEncrypt, MainWndView::kEncrypt);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->openPasswordField()->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(screen->noPrintingBox()->isChecked());
  // The box starts ticked but locked; it can be changed only after the owner password has been
  // switched on, as checked further down.
  EXPECT_FALSE(screen->noPrintingBox()->isEnabled());
  screen->addFiles({Pdf("report.pdf", 2)}, -1);

  screen->clickConvert();  // neither box
  ASSERT_NE(screen->lastAlert(), nullptr);
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_SELECTONE_ENCRYPTION_METHOD"));
  EXPECT_FALSE(screen->isConverting());
  CloseAlerts();

  // setChecked() does not emit clicked(), so the click handler is called by hand after it.
  screen->openPasswordBox()->setChecked(true);
  screen->clickBtnOpenPassword();
  screen->ownerPasswordBox()->setChecked(true);
  screen->clickBtnOwnerPassword();
  EXPECT_TRUE(screen->noPrintingBox()->isEnabled());
  // Only the open password is filled in, so the refusal must come from the owner field.
  screen->openPasswordField()->setText("open");
  screen->clickConvert();  // owner field empty
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_PASSWORD_EMPTY"));
  CloseAlerts();
  // An 'x' takes one byte in UTF-8, so this is 128 long whether characters or bytes are counted.
  screen->ownerPasswordField()->setText(QString(128, 'x'));
  screen->clickConvert();  // too long for the writer
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_PASSWORD_TOO_LONG"));
  CloseAlerts();

  screen->ownerPasswordField()->setText("owner");
  screen->noPrintingBox()->setChecked(false);
  screen->clickConvert();
  EXPECT_TRUE(screen->isConverting());
  // This has to be read before WaitForEnd(), because the field is usable again once the job is
  // over.
  EXPECT_FALSE(screen->ownerPasswordField()->isEnabled());
  ASSERT_TRUE(WaitForEnd(screen));
  EXPECT_TRUE(screen->ownerPasswordField()->isEnabled());
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone) << screen->fileAt(0)->failReason();
  EXPECT_TRUE(fs::exists(outDir / "report-secured.pdf"));
}

TEST_F(ToolScreens, PageNumbersRefuseBadRangesSizesAndMargins) {
  auto* screen = Open<PDFPageNumberView>(&MainWndView::clickPageNumber, MainWndView::kPageNumber);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->rangeField()->text(), "1-N");
  screen->addFiles({Pdf("a.pdf", 3)}, -1);
  struct Case {
    const char* range;
    const char* size;
    const char* margin;
    const char* alert;  // nullptr: the job starts
  };
  // The file has 3 pages. "5-3" also starts past its end but is reported as an invalid range, so
  // the form of the range is judged before the page count. The last row is the one that starts a
  // job, with a fractional size and the largest margin; the checks after the loop rely on it.
  const Case cases[] = {
      {"5-3", "12", "20", "IDS_TIPSINVALIDPAGERANGE"}, {" 1-N", "12", "20", "IDS_TIPSINVALIDPAGERANGE"},
      {"1,3", "12", "20", "IDS_TIPSINVALIDPAGERANGE"}, {"1-N", "25", "20", "IDS_TIPS_INVALID_FONTSIZE"},
      {"1-N", "5", "20", "IDS_TIPS_INVALID_FONTSIZE"},  {"1-N", "12", "257", "IDS_INVALID_PAGEMARGIN"},
      {"1-N", "12", "-1", "IDS_INVALID_PAGEMARGIN"},   {"4-N", "12", "20", "IDS_PAGERANGE_BEYOND_FILE"},
      {"30-40", "12", "20", "IDS_PAGERANGE_BEYOND_FILE"}, {"7", "12", "20", "IDS_PAGERANGE_BEYOND_FILE"},
      {"2-N", "12.5", "256", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " / " + c.size + " / " + c.margin);
    screen->rangeField()->setText(c.range);
    screen->sizeField()->setText(c.size);
    screen->marginField()->setText(c.margin);
    screen->clickConvert();
    if (c.alert) {
      // A fatal check, because the lines below dereference the alert.
      ASSERT_NE(screen->lastAlert(), nullptr);
      // The size message names this screen's own limits.
      // A range past the end names its first page, the file and the file's page count.
      const std::string key = c.alert;
      // The page put into the message is the part of the range before the first '-': "30-40" gives
      // 30, "4-N" gives 4, and "7", having no '-', gives 7. Each arg() call fills the
      // lowest-numbered place marker still left, so the order page, file name, page count matters.
      const QString expected = key == "IDS_TIPS_INVALID_FONTSIZE" ? LoadQString(c.alert).arg(6).arg(24)
                               : key == "IDS_PAGERANGE_BEYOND_FILE"
                                   ? LoadQString(c.alert).arg(QString(c.range).section('-', 0, 0)).arg("a.pdf").arg(3)
                                   : LoadQString(c.alert);
      // Only the beginning is compared, so a message may go on after the table's text.
      EXPECT_TRUE(screen->lastAlert()->informativeText().startsWith(expected))
          << screen->lastAlert()->informativeText().toStdString();
      // The expected text comes from the same string table as the message, so this literal is what
      // pins the wording and the filled-in count.
      if (key == "IDS_PAGERANGE_BEYOND_FILE") {
        EXPECT_TRUE(screen->lastAlert()->informativeText().contains("has only 3 pages"));
      }
      EXPECT_FALSE(screen->isConverting());
      CloseAlerts();
    } else {
      EXPECT_TRUE(screen->isConverting());
      ASSERT_TRUE(WaitForEnd(screen));
    }
  }
  // This reads the result of the job started by the last case.
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone) << screen->fileAt(0)->failReason();
  EXPECT_TRUE(fs::exists(outDir / "a-page-number.pdf"));
}

TEST_F(ToolScreens, WatermarkDefaultsChecksAndAJob) {
  auto* screen = Open<PDFWatermarkView>(&MainWndView::clickWatermark, MainWndView::kWatermark);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->textModeButton()->isChecked());
  EXPECT_EQ(screen->sizeField()->text(), "42");
  EXPECT_EQ(screen->selectedFontName(), "Helvetica");
  EXPECT_EQ(screen->positionCombo()->currentIndex(), 4);
  // The preselected item is compared by the opacity it maps to, not by its position in the list.
  EXPECT_FLOAT_EQ(PDFWatermarkView::OpacityOfItem(screen->transparencyCombo()->currentIndex()), 0.5f);
  // The items read as transparency: 75 % transparent is 0.25 opaque.
  EXPECT_FLOAT_EQ(PDFWatermarkView::OpacityOfItem(1), 0.25f);
  // The first item is the other end of the scale: 0 % transparent, fully opaque.
  EXPECT_FLOAT_EQ(PDFWatermarkView::OpacityOfItem(0), 1.0f);
  screen->addFiles({Pdf("a.pdf", 2)}, -1);

  // Text and size are both wrong here, so the alert shows which of them is tested first.
  screen->sizeField()->setText("5");
  screen->clickConvert();  // the empty text is refused first
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_INVALID_TEXT_WATERMARK_STRING"));
  CloseAlerts();
  screen->textField()->setText(QString(121, 'x'));
  // The size is made valid again, leaving the 121 characters as the only fault.
  screen->sizeField()->setText("42");
  screen->clickConvert();
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_INVALID_TEXT_WATERMARK_STRING"));
  CloseAlerts();
  screen->textField()->setText("DRAFT");
  // One above the upper limit of 144, now with a valid text.
  screen->sizeField()->setText("145");
  screen->clickConvert();
  EXPECT_EQ(screen->lastAlert()->informativeText(), "Please enter a font size between 6 and 144.");
  CloseAlerts();

  // Image mode without an image, then an unreadable image.
  screen->clickImageWatermark();
  EXPECT_FALSE(screen->textField()->isVisible());
  screen->clickConvert();
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_INVALID_IMAGE_WATERMARK_FILE"));
  CloseAlerts();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before setImagePath() reads it.
  std::ofstream(dir / "bad.png") << "no image";
  EXPECT_FALSE(screen->setImagePath(QString::fromStdString((dir / "bad.png").string())));
  CloseAlerts();

  screen->clickTextWatermark();
  // "DRAFT" is still in the text field, but the size was left at 145 and must be replaced before
  // the job can start.
  screen->sizeField()->setText("36");
  screen->clickConvert();
  EXPECT_TRUE(screen->isConverting());
  ASSERT_TRUE(WaitForEnd(screen));
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateDone) << screen->fileAt(0)->failReason();
  EXPECT_TRUE(fs::exists(outDir / "a--watermark.pdf"));
  EXPECT_EQ(settings.settings.GetString("default stroke color"), "#a8a8a8");
}

TEST_F(ToolScreens, CompressShowsSizesAndChecksTheCustomRow) {
  auto* screen = Open<CompressPDFView>(&MainWndView::clickCompress, MainWndView::kCompress);
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->presetButton(2)->isChecked());
  // The custom fields are locked until the custom row, button 4, is chosen.
  EXPECT_FALSE(screen->qualityField()->isEnabled());
  EXPECT_EQ(screen->stateColumnWidth(), 164);
  // The custom row names each field's range once, beside that field.
  QString customRow = screen->presetButton(4)->text();
  // Gathers the visible labels whose top lies less than 12 pixels from the custom button's. The
  // separator keeps neighbouring texts from running together into a false match.
  for (QLabel* label : screen->findChildren<QLabel*>())
    if (label->isVisible() && std::abs(label->y() - screen->presetButton(4)->y()) < 12) customRow += " | " + label->text();
  // A count of exactly 1 catches both a range that is not shown and one that is shown twice.
  EXPECT_EQ(customRow.count("36-600"), 1) << customRow.toStdString();
  EXPECT_EQ(customRow.count("1-100"), 1) << customRow.toStdString();
  screen->addFiles({Pdf("a.pdf"), Pdf("b.pdf"), Pdf("c.pdf")}, -1);
  // The expected size is taken from the file on disk, so the test does not depend on how large the
  // generated PDF is.
  EXPECT_EQ(screen->cellText(0, 2), QString::fromStdString(CompressSizeText(fs::file_size(dir / "a.pdf"))));
  EXPECT_EQ(screen->cellText(0, 3), "N/A");
  EXPECT_EQ(screen->cellText(0, 4), "0%");
  screen->addFiles({Pdf("d.pdf")}, -1);
  // With four rows the column is 15 narrower than it was with the empty list: 164 - 15 = 149.
  EXPECT_EQ(screen->stateColumnWidth(), 149);

  // Invalid custom text does not matter while a preset is chosen; in the custom row it does.
  screen->qualityField()->setText("0");
  screen->presetButton(4)->click();
  EXPECT_TRUE(screen->qualityField()->isEnabled());
  screen->clickConvert();
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_TIPS_INVALID_IMAGEQUALITY"));
  CloseAlerts();
  // 100 is the highest quality accepted, which leaves 601, one above the resolution limit, as the
  // only fault.
  screen->qualityField()->setText("100");
  screen->dpiField()->setText("601");
  screen->clickConvert();
  EXPECT_EQ(screen->lastAlert()->informativeText(), LoadQString("IDS_IMAGE_RESOLUTION_INVALID"));
  CloseAlerts();
  screen->dpiField()->setText("600");
  screen->clickConvert();
  EXPECT_TRUE(screen->isConverting());
  // WaitForEnd() tells only that the job is over; the rows tell how it went, and here they fail.
  ASSERT_TRUE(WaitForEnd(screen));
  // Text-only pages do not get smaller: every file fails with "N/A" and "0%".
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateFailed);
  EXPECT_EQ(screen->cellText(0, 3), "N/A");
  // The status says why.
  EXPECT_TRUE(screen->cellText(0, 5).startsWith(LoadQString("IDS_FAILED") + ": "));
  // Prefix and reason are checked separately, which ties the cell to the reason held by the file's
  // own row object.
  EXPECT_TRUE(screen->cellText(0, 5).endsWith(QString::fromStdString(screen->fileAt(0)->failReason())));
}

}  // namespace
