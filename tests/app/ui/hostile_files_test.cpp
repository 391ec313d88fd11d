// Crafted PDFs added to the converter screen (offscreen): a page tree claiming 2147483647 pages is
// taken for the one page it has and the screen stays usable; cancelling a conversion of the form
// fan-out file gives the buttons back within a moment.
#include <gtest/gtest.h>

#include <QTest>
#include <atomic>
#include <chrono>

#include "app/PDFConverter/BriskPDFView.h"
#include "app/ui/ConverterFixture.h"
#include "app/widgets/StateImageButton.h"
#include "job/PDFConverterImp.h"
#include "support/HostilePdfs.h"

namespace {

using apptest::ConverterFixture;
using HostileFiles = ConverterFixture;

QString Hostile(const std::filesystem::path& dir, brisktest::EHostile kind, const char* name) {
  const std::filesystem::path path = dir / name;
  EXPECT_TRUE(brisktest::WriteHostilePdf(kind, path));
  return QString::fromStdString(path.string());
}

}  // namespace

TEST_F(HostileFiles, AHugeClaimedPageCountIsTheOnePageTheTreeHolds) {
  Open(1);
  screen->addFiles({Hostile(dir.path(), brisktest::EHostile::HugeCount, "count.pdf"),
                    Hostile(dir.path(), brisktest::EHostile::CountLoop, "loop.pdf")},
                   -1);
  Settle();
  ASSERT_EQ(screen->fileCount(), 2);
  EXPECT_EQ(screen->fileAt(0)->pageCount(), 1);
  EXPECT_EQ(screen->fileAt(1)->pageCount(), 1);
  EXPECT_EQ(screen->preview()->pageCount(), 1);
  EXPECT_TRUE(VisibleAlerts().empty());

  // Still usable: another file comes in and the conversion can start.
  screen->addFiles({Pdf("plain.pdf", 2)}, -1);
  Settle();
  ASSERT_EQ(screen->fileCount(), 3);
  EXPECT_EQ(screen->fileAt(2)->pageCount(), 2);
  EXPECT_TRUE(screen->startButton()->isEnabled());
  EXPECT_TRUE(screen->addButton()->isEnabled());
}

TEST_F(HostileFiles, CancellingTheFormFanOutGivesTheButtonsBackAtOnce) {
  Open(1);
  screen->addFiles({Hostile(dir.path(), brisktest::EHostile::FormFanOut, "fanout.pdf")}, -1);
  Settle();
  ASSERT_EQ(screen->fileCount(), 1);
  std::atomic<bool> capturing{false};
  screen->setJobCreatedHook([&capturing](PDFConverterImp& job) {
    job.setCheckpointHook([&capturing](const PDFFileInfo&, int, EJobCheckpoint point) {
      if (point == EJobCheckpoint::BeforeCapture) capturing = true;
    });
  });
  screen->clickConvert();
  ASSERT_TRUE(screen->isConverting());
  ASSERT_TRUE(QTest::qWaitFor([&] { return capturing.load(); }, 120000));
  QTest::qWait(50);
  const auto begin = std::chrono::steady_clock::now();
  // Cancel returns at once; the screen gives the buttons back when the job's thread has ended.
  screen->cancelButton()->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->isConverting(); }, 5000));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_LT(seconds, 5.0);
  EXPECT_FALSE(screen->isConverting());
  EXPECT_TRUE(screen->startButton()->isVisible());
  EXPECT_EQ(screen->fileAt(0)->stateIndex(), kStateFailed);
}
