// The rearrange and split screens in the main window write what their workers write: a page deleted
// on the rearrange screen, or not listed on the split screen, leaves behind the picture it drew
// through the resource dictionary all pages share, and its text; the pages kept keep theirs.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "Common/FileHelper.h"
#include "app/tools/AssemblyFileListViews.h"
#include "app/tools/ThumbnailToolViews.h"
#include "app/ui/ToolScreenFixture.h"
#include "pdftools/ToolTestSupport.h"
#include "support/HostilePdfs.h"

namespace {

using apptest::ToolScreenFixture;
namespace fs = std::filesystem;

class LeftOutScreens : public ToolScreenFixture {
 protected:
  // Three pages naming one resource dictionary that lists the three pictures; page k shows
  // "PAGEkTEXT" and its picture, whose samples spell "PAGEkIMAGE..".
  QString SharedResources(const std::string& name) {
    // Objects: 1 catalogue, 2 page tree, 3-5 pages, 6-8 contents, 9-11 pictures, 12 font, 13 the
    // resource dictionary.
    std::vector<std::string> o = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
    };
    for (int k = 1; k <= 3; ++k)
      o.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 13 0 R /Contents " +
                  std::to_string(5 + k) + " 0 R >>");
    for (int k = 1; k <= 3; ++k) {
      const std::string content = "BT /F1 24 Tf 72 700 Td (PAGE" + std::to_string(k) +
                                  "TEXT) Tj ET q 100 0 0 50 72 500 cm /Im" + std::to_string(k) + " Do Q";
      o.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    for (int k = 1; k <= 3; ++k)
      o.push_back("<< /Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                  "/Length 12 >>\nstream\nPAGE" + std::to_string(k) + "IMAGE..\nendstream");
    o.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    o.push_back("<< /Font << /F1 12 0 R >> /XObject << /Im1 9 0 R /Im2 10 0 R /Im3 11 0 R >> >>");
    const std::string pdf = brisktest::AssemblePdf(o);
    const fs::path path = dir / name;
    EXPECT_TRUE(WriteBytesFile(path.string(), pdf.data(), pdf.size()));
    return QString::fromStdString(path.string());
  }
  // The page markers any object of `pdf` holds (streams uncompressed), as "PAGE1 PAGE3".
  static std::string Markers(const fs::path& pdf) {
    const std::string qdf = (pdf.parent_path() / "qdf.pdf").string();
    tooltest::RunShell("qpdf --qdf --object-streams=disable " + tooltest::Quote(pdf.string()) + " " + tooltest::Quote(qdf));
    std::string found;
    for (int k = 1; k <= 3; ++k) {
      const std::string marker = "PAGE" + std::to_string(k);
      if (tooltest::RunShell("grep -ac " + marker + " " + tooltest::Quote(qdf)).rfind("0", 0) != 0)
        found += (found.empty() ? "" : " ") + marker;
    }
    return found;
  }
};

TEST_F(LeftOutScreens, RearrangeAndSplitLeaveBehindWhatAPageLeftOutDrew) {
  const QString source = SharedResources("shared.pdf");
  ASSERT_EQ(Markers(source.toStdString()), "PAGE1 PAGE2 PAGE3");

  auto* rearrange = Open<RearrangePDFView>(&MainWndView::clickRearrangePDF, MainWndView::kRearrange);
  ASSERT_NE(rearrange, nullptr);
  rearrange->addFilesInBackground({source}, 0);
  ASSERT_TRUE(QTest::qWaitFor([rearrange] { return !rearrange->isLoading(); }, 60000));
  ASSERT_EQ(rearrange->itemCount(), 3);
  rearrange->deleteItem(1);
  rearrange->clickConvert();
  ASSERT_TRUE(QTest::qWaitFor([rearrange] { return !rearrange->isConverting(); }, 60000));
  CloseAlerts();
  const fs::path rearranged = outDir / "shared-rearranged.pdf";
  ASSERT_TRUE(fs::exists(rearranged));
  EXPECT_TRUE(tooltest::QpdfCheck(rearranged));
  EXPECT_EQ(Markers(rearranged), "PAGE1 PAGE3");

  auto* split = Open<SplitPDFView>(&MainWndView::clickSplit, MainWndView::kSplit);
  ASSERT_NE(split, nullptr);
  split->addFiles({source}, -1);
  split->methodButton(3)->click();
  split->pagesField()->setText("1,3");
  split->clickConvert();
  ASSERT_TRUE(WaitForEnd(split));
  const fs::path splitted = outDir / "shared-splitted.pdf";
  ASSERT_TRUE(fs::exists(splitted));
  EXPECT_TRUE(tooltest::QpdfCheck(splitted));
  EXPECT_EQ(Markers(splitted), "PAGE1 PAGE3");
}

}  // namespace
