// The conversion job's Excel branch: each record's detection method chooses the writer, a failed or
// cancelled Excel file leaves nothing behind, and the next Excel file starts afresh.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "Common/WorkDir.h"
#include "job/JobHarness.h"
#include "tests/xlsx/XlsxTestSupport.h"

using jobtest::CJobHarness;

namespace {

// The method is set on the record itself, so records of one job can differ in it whatever default
// the application settings give.
PDFFileInfo* AddExcel(CJobHarness& h, const std::filesystem::path& pdf, int method) {
  PDFFileInfo* rec = h.Add(pdf, kDestXlsx);
  ExcelConvertOption option;
  option.m_detectMethod = method;
  rec->setExcelOption(option);
  return rec;
}

// The path hangs on the process-wide work directory, not on a harness, so the answer only means
// something once no job is running.
bool WorkFolderLeft() {
  return std::filesystem::exists(std::filesystem::path(GetWorkDir()) / kWorkDirTempCreate);
}

}  // namespace

// All four files go through one job in the order added: the failing one sits between good ones, so
// anything it left behind would show in the file after it.
TEST(ExcelJob, EachRecordUsesTheWriterOfItsMethod) {
  const std::filesystem::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  const auto pdf = corpus / "tables" / "multiple_tables.pdf";
  CJobHarness h;
  PDFFileInfo* byLines = AddExcel(h, pdf, 1);
  PDFFileInfo* byData = AddExcel(h, pdf, 2);
  PDFFileInfo* broken = AddExcel(h, pdf, 1);
  // The raised count has to go with the selection: expanding a page range drops pages beyond the
  // count, so with a smaller one 9 would vanish and the file would succeed.
  broken->setPageCount(9);  // page 9 cannot be read: the file fails after its first page
  broken->setConvertPages("1,9");
  PDFFileInfo* again = AddExcel(h, pdf, 1);
  h.Run();

  EXPECT_EQ(byLines->stateIndex(), kStateDone);
  EXPECT_EQ(byData->stateIndex(), kStateDone);
  EXPECT_EQ(broken->stateIndex(), kStateFailed);
  EXPECT_EQ(again->stateIndex(), kStateDone);
  EXPECT_EQ(h.m_delegate.ValuesFor(1), (std::vector<int>{0, 5, 50, 95, 100}));
  // Four records give three names, because the failed file leaves no output and uses up no number:
  // the last record gets (2), not (3). The list is in text order, where "(" comes before ".".
  EXPECT_EQ(h.OutputNames(),
            (std::vector<std::string>{"multiple_tables(1).xlsx", "multiple_tables(2).xlsx", "multiple_tables.xlsx"}));
  EXPECT_FALSE(WorkFolderLeft());
  for (PDFFileInfo* rec : {byLines, byData, again})
    EXPECT_EQ(xlsxtest::CheckXlsxPackage(rec->destFilePathName()), std::vector<std::string>()) << rec->index();
  // The writer over ruling lines writes its parts without white space between elements, the one
  // over the position of the data one element per line.
  const auto compact = xlsxtest::Parts(byLines->destFilePathName());
  const auto indented = xlsxtest::Parts(byData->destFilePathName());
  EXPECT_EQ(compact.at("xl/workbook.xml").find("\n\t"), std::string::npos);
  EXPECT_NE(indented.at("xl/workbook.xml").find("\n\t<sheets>"), std::string::npos);
  // Equal string tables show that the strings of the failed file's first page did not leak into
  // the next workbook.
  EXPECT_EQ(xlsxtest::Parts(again->destFilePathName()).at("xl/sharedStrings.xml"), compact.at("xl/sharedStrings.xml"));
}

TEST(ExcelJob, CancelledFilesLeaveNothing) {
  const std::filesystem::path corpus = brisktest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  const auto pdf = corpus / "tables" / "good_energy.pdf";
  for (int method : {1, 2}) {
    for (EJobCheckpoint point : {EJobCheckpoint::BeforeWrite, EJobCheckpoint::BeforeFinish}) {
      SCOPED_TRACE("method " + std::to_string(method) + " point " + std::to_string(static_cast<int>(point)));
      CJobHarness h;
      PDFFileInfo* rec = AddExcel(h, pdf, method);
      std::promise<void> reached;
      std::atomic<bool> fired{false};
      PDFConverterImp* job = h.m_job.get();
      // The hook compares this with the position it is given: page 1 before writing, -1 before
      // finishing. A value that never matches would let the job run through and the wait below
      // time out.
      const int position = point == EJobCheckpoint::BeforeWrite ? 1 : -1;
      // The hook holds the job at the chosen point until the cancel arrives, so the cancel cannot
      // come too early or too late. The exchange comes last in the condition, so only a matching
      // call uses up the single shot; a second set_value on the promise would throw.
      job->setCheckpointHook([&](const PDFFileInfo& r, int at, EJobCheckpoint p) {
        if (&r != rec || p != point || at != position || fired.exchange(true)) return;
        reached.set_value();
        while (!job->isCanceled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      job->start();
      ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(120)), std::future_status::ready);
      // Stopping makes isCanceled true, which lets the hook return. The queue is then run by hand,
      // since this test starts the job directly instead of through Run.
      job->stop();
      h.m_queue.RunPending();
      EXPECT_EQ(rec->stateIndex(), kStateFailed);
      EXPECT_EQ(rec->failReason(), "cancelled");
      EXPECT_TRUE(h.OutputNames().empty());
      EXPECT_FALSE(WorkFolderLeft());

      // The next job converts the same file completely.
      CJobHarness next;
      // The first harness is still alive here, so the second job also shows that nothing shared in
      // the process stays marked as cancelled.
      PDFFileInfo* after = AddExcel(next, pdf, method);
      next.Run();
      EXPECT_EQ(after->stateIndex(), kStateDone);
      EXPECT_EQ(xlsxtest::CheckXlsxPackage(after->destFilePathName()), std::vector<std::string>());
    }
  }
}
